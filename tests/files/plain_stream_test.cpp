// Stream data read straight from a document's bytes must be exactly what poppler decodes from
// the same object, and every stream that does not read plainly must be left to poppler.
#include "engine/document.h"
#include "engine/session.h"
#include "stamper/stamper.h"
#include "tests/support/corpus.h"
#include "tests/support/test_files.h"
#include "source/plain_stream.h"
#include "source/source_document.h"

#include <Object.h>
#include <PDFDoc.h>
#include <Page.h>
#include <Stream.h>
#include <XRef.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace testing_support;
using writer::PlainStreamResult;

// Compresses `data` into the zlib format that /FlateDecode streams hold.
std::string Deflate(const std::string &data)
{
    // compressBound gives the worst-case size, so the buffer has room even when the data does not
    // shrink. compress then overwrites `size` with the number of bytes written, and the resize
    // below cuts off the unused zero bytes, which would otherwise be counted in /Length.
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    compress(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(data.data()),
             static_cast<uLong>(data.size()));
    out.resize(size);
    return out;
}

// What poppler decodes from object `ref`; nothing when it is no stream.
std::optional<std::string> PopplerData(writer::SourceDocument &source, const Ref &ref)
{
    Object object = source.xref()->fetch(ref);
    if (!object.isStream())
        return std::nullopt;
    std::string data;
    // The stream object carries its filters, so this collects decoded bytes and not the raw ones
    // from the file.
    object.getStream()->fillString(data);
    object.getStream()->close();
    return data;
}

// A one-page document whose objects 4 on are the given bodies ("<< ... >> stream ...").
std::string DocumentWithObjects(const std::vector<std::string> &bodies)
{
    std::map<int, std::string> objects = {
        {1, "<< /Type /Catalog /Pages 2 0 R >>"},
        {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
        {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>"},
    };
    for (std::size_t i = 0; i < bodies.size(); ++i)
        objects[static_cast<int>(i) + 4] = bodies[i];
    return ClassicPdf(objects);
}

// Adds no /Length of its own, so a caller can leave it out, give it twice or give a wrong one.
// `eol` is only the line break after the keyword "stream"; the one before "endstream" is not part
// of the data and must not be counted in /Length.
std::string StreamObject(const std::string &dictionary, const std::string &data, const std::string &eol = "\n")
{
    return "<< " + dictionary + " >>\nstream" + eol + data + "\nendstream";
}

TEST(PlainStream, ReadsWhatPopplerDecodesAndLeavesTheRestToIt)
{
    // The string inside holds ">>" and "endstream", so in the unfiltered case a reader that
    // searched for these markers instead of going by /Length would stop too early.
    const std::string content = "q 1 0 0 rg 10 10 50 50 re f Q (a string with >> and endstream) Tj\n";
    const std::string packed = Deflate(content);
    std::string damaged = packed;
    // The exclusive or with a nonzero value is sure to change the byte while the length stays the
    // same, so the dictionary still looks right and only decoding can show the damage.
    damaged[damaged.size() / 2] ^= 0x55;
    // Counts the packed bytes, because /Length describes the data as stored and not as decoded.
    const std::string length = std::to_string(packed.size());
    struct Case {
        const char *name;
        std::string body;
        PlainStreamResult expected;
    };
    // Objects are numbered from 4 in the order of this table; object 5 holds a length.
    const std::vector<Case> cases = {
        {"flate, direct length", StreamObject("/Length " + length + " /Filter /FlateDecode", packed),
         PlainStreamResult::Appended},
        {"length object", length, PlainStreamResult::NotPlain},
        {"flate, length by reference", StreamObject("/Filter /FlateDecode /Length 5 0 R", packed),
         PlainStreamResult::Appended},
        {"filter array, CR LF", StreamObject("/Length " + length + " /Filter [/FlateDecode]", packed, "\r\n"),
         PlainStreamResult::Appended},
        {"no filter", StreamObject("/Length " + std::to_string(content.size()), content),
         PlainStreamResult::Appended},
        {"decode parameters",
         StreamObject("/Length " + length + " /Filter /FlateDecode /DecodeParms << /Predictor 1 >>", packed),
         PlainStreamResult::NotPlain},
        {"length too short", StreamObject("/Length 5 /Filter /FlateDecode", packed), PlainStreamResult::NotPlain},
        {"real length", StreamObject("/Length " + length + ".0 /Filter /FlateDecode", packed),
         PlainStreamResult::NotPlain},
        {"length twice", StreamObject("/Length " + length + " /Length 3 /Filter /FlateDecode", packed),
         PlainStreamResult::NotPlain},
        {"escaped key", StreamObject("/Len#67th " + length + " /Filter /FlateDecode", packed),
         PlainStreamResult::NotPlain},
        {"other filter", StreamObject("/Length 4 /Filter /ASCIIHexDecode", "4142"), PlainStreamResult::NotPlain},
        {"damaged data", StreamObject("/Length " + length + " /Filter /FlateDecode", damaged),
         PlainStreamResult::NotPlain},
        {"not a stream", "<< /Length 3 >>", PlainStreamResult::NotPlain},
    };
    std::vector<std::string> bodies;
    for (const auto &c : cases)
        bodies.push_back(c.body);
    TempDir dir;
    const auto file = dir / "streams.pdf";
    WriteFile(file, DocumentWithObjects(bodies));

    auto document = engine::Document::Open(file, {});
    ASSERT_TRUE(document) << document.error().message;
    writer::SourceDocument &source = *document->session().reader;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        // Row 0 is object 4 and row 12 is object 16. The row "length object" has to stay second,
        // since the row after it refers to its number as "5 0 R".
        const Ref ref{static_cast<int>(i) + 4, 0};
        // Text already in the buffer shows that data is added behind it, and that a stream which
        // turns out not to be plain leaves nothing behind, even if decoding had begun.
        std::string data = "before|";
        EXPECT_EQ(writer::AppendPlainStreamData(source, ref, data, 1 << 20), cases[i].expected);
        if (cases[i].expected == PlainStreamResult::Appended) {
            const auto decoded = PopplerData(source, ref);
            ASSERT_TRUE(decoded.has_value());
            EXPECT_EQ(data, "before|" + *decoded);
            // Each row expected to be appended packs the same content, so this also catches both
            // readers being wrong in the same way.
            EXPECT_EQ(*decoded, content);
        } else {
            EXPECT_EQ(data, "before|") << "nothing appended when poppler is to read it";
        }
    }

    // A limit cuts the data short and says so.
    std::string data;
    // The limit counts decoded bytes: object 4 is compressed, and 10 bytes of its content are "q 1
    // 0 0 rg". Unlike with NotPlain, the part read so far stays in the buffer.
    EXPECT_EQ(writer::AppendPlainStreamData(source, Ref{4, 0}, data, 10), PlainStreamResult::TooLarge);
    EXPECT_EQ(data, content.substr(0, 10));
}

// Every content stream of the unencrypted corpus files that reads plainly decodes to what poppler
// decodes, and the common kinds of file do read plainly.
TEST(PlainStream, CorpusContentStreamsMatchPoppler)
{
    PLATTERO_NEEDS_CORPUS();
    // Counts the streams that were really compared. Without the check at the end, the test would
    // pass even if every stream were left to poppler.
    int plain = 0;
    for (const CorpusEntry &entry : LoadCorpusManifest()) {
        if (entry.encryption != "none" || entry.Damaged())
            continue;
        SCOPED_TRACE(entry.file);
        TempDir dir;
        const auto file = CopyCorpusFile(entry.file, dir.path());
        auto document = engine::Document::Open(file, {});
        if (!document)
            continue;
        writer::SourceDocument &source = *document->session().reader;
        // At most 30 pages of each file are looked at, which bounds the work on long documents.
        const int pages = std::min(source.doc->getNumPages(), 30);
        for (int page = 1; page <= pages; ++page) {
            Page *p = source.doc->getPage(page);
            // A page poppler cannot give becomes a null object, which the dictionary check below
            // skips.
            Object dict = p ? source.xref()->fetch(p->getRef()) : Object(objNull);
            if (!dict.isDict())
                continue;
            std::vector<Ref> refs;
            {
                // The lookup must not follow the reference, because the object number is what both
                // readers need. The result points into `dict`, so the references are copied out
                // while it is alive.
                const Object &entryValue = dict.dictLookupNF("Contents");
                if (entryValue.isRef()) {
                    // This may also name an array object instead of a stream. Such an object must
                    // not come back as Appended, or the check for a decoded value below fails.
                    refs.push_back(entryValue.getRef());
                } else if (entryValue.isArray()) {
                    for (int i = 0; i < entryValue.arrayGetLength(); ++i)
                        if (entryValue.arrayGetNF(i).isRef())
                            refs.push_back(entryValue.arrayGetNF(i).getRef());
                }
            }
            for (const Ref &ref : refs) {
                std::string data;
                // Streams that decode to more than 64 MiB are skipped here too, as TooLarge is not
                // Appended.
                if (writer::AppendPlainStreamData(source, ref, data, 64u << 20) != PlainStreamResult::Appended)
                    continue;
                ++plain;
                const auto decoded = PopplerData(source, ref);
                ASSERT_TRUE(decoded.has_value()) << "page " << page;
                EXPECT_EQ(data, *decoded) << "page " << page << ", object " << ref.num;
            }
        }
    }
    EXPECT_GT(plain, 100);
}

} // namespace

namespace {

TEST(PlainStream, DictionaryTextCopiedOnlyWhenItReadsPlainly)
{
    // Each pair holds an object body and the text expected back, byte for byte, or nothing when it
    // must not be copied. The ">>" inside the string of the first row must not end the dictionary,
    // while in the last row the only ">>" closes the inner dictionary and leaves the outer one
    // open.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"<< /Font << /F1 9 0 R >> /ProcSet [/PDF /Text] /Note (a >> b) >>",
         "<< /Font << /F1 9 0 R >> /ProcSet [/PDF /Text] /Note (a >> b) >>"},
        {"<< /Font << /F1 9 0 R >> % a comment\n>>", std::nullopt},
        {"<< /F#6fnt << /F1 9 0 R >> >>", std::nullopt},
        {"<< /Length 3 >>\nstream\nabc\nendstream", std::nullopt},
        {"[ /PDF /Text ]", std::nullopt},
        {"<< /Font << /F1 9 0 R >>", std::nullopt},
    };
    std::vector<std::string> bodies;
    for (const auto &c : cases)
        bodies.push_back(c.first);
    TempDir dir;
    const auto file = dir / "dictionaries.pdf";
    WriteFile(file, DocumentWithObjects(bodies));
    auto document = engine::Document::Open(file, {});
    ASSERT_TRUE(document) << document.error().message;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].first);
        // Comparing optionals covers both outcomes: an empty result equals only an expected
        // nullopt, never an empty string.
        EXPECT_EQ(writer::PlainDictionaryText(*document->session().reader, Ref{static_cast<int>(i) + 4, 0}), cases[i].second);
    }
}

} // namespace
