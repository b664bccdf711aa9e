#include "writer/source_serializer.h"

#include "writer/pdf_format.h"
#include "source/source_bytes.h"
#include "source/source_document.h"
#include "writer/string_encryption.h"
#include "source/text_scan.h"
#include "writer/writer.h"
#include "writer/writer_state.h"

#include <Object.h>
#include <XRef.h>

namespace writer {

namespace {

constexpr int kMaxDepth = 128;
// Arrays given by reference that one serialisation inlines at most, and the text
// size after which it inlines no more. An array may hold dictionaries that refer
// to arrays again, so without a bound a few small objects could inline each
// other an exponential number of times. Beyond it references stay references.
constexpr int kMaxInlinedArrays = 256;
constexpr std::size_t kMaxInliningText = 16u << 20;

// A copied string as literal text. CR and LF are escaped so that a reader's
// end-of-line rules cannot turn one into the other.
void AppendSourceString(std::string &text, std::string_view bytes)
{
    text.push_back('(');
    for (char c : bytes) {
        switch (c) {
        case '(': case ')': case '\\': text.push_back('\\'); text.push_back(c); break;
        case '\r': text += "\\r"; break;
        case '\n': text += "\\n"; break;
        default: text.push_back(c);
        }
    }
    text.push_back(')');
}

struct InlineBudget {
    int arraysLeft = kMaxInlinedArrays;
};

void Serialize(Writer *writer, const Object &object, std::string &text, const SerializeOptions &options, int depth,
               InlineBudget &budget);

// Whether the object `ref` names may be an array, judged by the first bytes of its
// text in the document being updated; poppler is asked only when they begin with
// "[" or do not read plainly. Fetching each referenced value of a page (its parent
// node, its content stream) merely to learn it is no array cost more than the rest
// of the page's rewrite.
bool MayBeArray(Writer *writer, XRef *xref, const Ref &ref)
{
    if (!xref || !writer->sourceDocument || !writer->sourceDocument->bytes || ref.num < 0 || ref.num >= xref->getNumObjects())
        return true;
    XRefEntry *entry = xref->getEntry(ref.num, false);
    if (!entry || entry->type != xrefEntryUncompressed || entry->gen != ref.gen || entry->offset <= 0 ||
        entry->offset >= writer->source.fileLength)
        return true;
    char window[64];
    const std::size_t read = writer->sourceDocument->bytes->Read(entry->offset, window, sizeof window);
    const std::string_view text(window, read);
    long long number = -1, generation = -1;
    std::size_t pos = ReadNumber(text, SkipWhitespace(text, 0), &number);
    if (pos == kNotFound || number != ref.num)
        return true;
    pos = ReadNumber(text, pos, &generation);
    if (pos == kNotFound || generation != ref.gen)
        return true;
    pos = SkipWhitespace(text, pos);
    if (text.compare(pos, 3, "obj") != 0)
        return true;
    pos = SkipWhitespace(text, pos + 3);
    return pos >= text.size() || text[pos] == '[';
}

void SerializeDictEntries(Writer *writer, Dict *dict, std::string &text, const SerializeOptions &options, int depth,
                          bool topLevel, InlineBudget &budget)
{
    const int count = dict->getLength();
    for (int i = 0; i < count; ++i) {
        const char *key = dict->getKey(i);
        if (!key)
            continue;
        if (topLevel && options.mode == SerializeMode::SkipPages && std::string_view(key) == "Pages")
            continue;
        text.push_back('/');
        text += EscapeSourceName(key);
        text.push_back(' ');
        const Object &value = dict->getValNF(i);
        if (options.mode == SerializeMode::InlineArrays && value.isRef() && budget.arraysLeft > 0 &&
            text.size() < kMaxInliningText && MayBeArray(writer, options.xref, value.getRef())) {
            Object resolved = FetchChecked(options.xref, value.getRef());
            if (resolved.isArray()) {
                --budget.arraysLeft;
                Serialize(writer, resolved, text, options, depth + 1, budget);
                continue;
            }
        }
        Serialize(writer, value, text, options, depth + 1, budget);
    }
}

void Serialize(Writer *writer, const Object &object, std::string &text, const SerializeOptions &options, int depth,
               InlineBudget &budget)
{
    if (depth > kMaxDepth) {
        text += "null ";
        return;
    }
    switch (object.getType()) {
    case objBool:
        text += object.getBool() ? "true " : "false ";
        break;
    case objInt:
        text += std::to_string(object.getInt());
        text.push_back(' ');
        break;
    case objInt64:
        text += std::to_string(object.getInt64());
        text.push_back(' ');
        break;
    case objReal:
        text += FormatSourceReal(object.getReal());
        text.push_back(' ');
        break;
    case objString:
    case objHexString: {
        const GooString *string = object.getString();
        std::string_view bytes = string ? std::string_view(string->c_str(), static_cast<std::size_t>(string->getLength()))
                                        : std::string_view();
        if (IsOutputEncrypted(writer)) {
            text.push_back('<');
            text += HexString(EncryptString(writer, bytes, options.objectNumber, options.objectGeneration), false);
            text.push_back('>');
        } else if (bytes.find('\0') != std::string_view::npos) {
            text.push_back('<');
            text += HexString(bytes, false);
            text.push_back('>');
        } else {
            AppendSourceString(text, bytes);
        }
        text.push_back(' ');
        break;
    }
    case objName:
        text.push_back('/');
        text += EscapeSourceName(object.getName());
        text.push_back(' ');
        break;
    case objArray: {
        text += "[ ";
        const int count = object.arrayGetLength();
        for (int i = 0; i < count; ++i)
            Serialize(writer, object.arrayGetNF(i), text, options, depth + 1, budget);
        text += "] ";
        break;
    }
    case objDict:
        text += "<< ";
        SerializeDictEntries(writer, object.getDict(), text, options, depth, depth == 0, budget);
        text += ">> ";
        break;
    case objStream:
        text += "<< ";
        SerializeDictEntries(writer, object.streamGetDict(), text, options, depth, depth == 0, budget);
        text += ">> ";
        break;
    case objRef: {
        Ref ref = object.getRef();
        if (options.mode == SerializeMode::Copy && options.mapReference)
            ref = options.mapReference(ref);
        text += std::to_string(ref.num);
        text.push_back(' ');
        text += std::to_string(ref.gen);
        text += " R ";
        break;
    }
    default:
        text += "null ";
        break;
    }
}

} // namespace

void SerializeSourceObject(Writer *writer, const Object &object, std::string &text, const SerializeOptions &options)
{
    if (!IsValid(writer))
        return;
    InlineBudget budget;
    Serialize(writer, object, text, options, 0, budget);
}

} // namespace writer
