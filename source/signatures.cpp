/*
 * Lists the signatures a document carries and reads what its certification permits. ReadSignatures
 * goes from the catalog to the form's fields, and WalkField descends each field tree, passing the
 * full name and the inherited field type down to the kids. ReadSignatureValue adds an entry for
 * each signature value it accepts. One FieldWalk carries the limits, the visited references and
 * the results through the whole walk. References are followed through FetchChecked, so a dangling
 * one reads as null and ends that branch. The certification is looked up only once a signature has
 * been found.
 */
#include "source/signatures.h"

#include "platform/text_encoding.h"
#include "security/cms_signer.h"
#include "source/source_document.h"

#include <Object.h>
#include <PDFDoc.h>
#include <XRef.h>

#include <set>

namespace writer {

namespace {

// Top-level fields have depth 0, so depth 32 is still read and anything below it is dropped.
constexpr int kDeepestField = 32;
// Counts every entry the walk reaches within the depth limit, including repeated ones and ones
// that are not dictionaries.
constexpr int kMostFields = 20000;

// The value of `key`, followed when it is a reference the table holds.
Object Lookup(XRef *xref, const Object &dict, const char *key)
{
    // Null for anything but a dictionary lets callers chain lookups without a check between them,
    // as ReadCertification does for /TransformParams and /P.
    if (!dict.isDict())
        return Object(objNull);
    // The NF lookup returns the reference itself, unfollowed, so that FetchChecked can decide
    // whether to fetch it.
    const Object &value = dict.dictLookupNF(key);
    if (value.isRef())
        return FetchChecked(xref, value.getRef());
    return value.copy();
}

std::string StringOf(const Object &object)
{
    if (!object.isString())
        return {};
    const GooString *text = object.getString();
    // The length is passed because UTF-16 text and binary signature contents may hold zero bytes,
    // where a plain C string would end.
    return std::string(text->c_str(), static_cast<std::size_t>(text->getLength()));
}

// "D:YYYYMMDDHHmmSS+hh'mm'" as "YYYY-MM-DD HH:MM:SS +hh:mm"; the text itself when it reads otherwise.
std::string DateText(std::string date)
{
    if (date.rfind("D:", 0) == 0)
        date.erase(0, 2);
    // A date without all fourteen digits comes back as it stands, though already without its "D:".
    if (date.size() < 14)
        return date;
    for (std::size_t i = 0; i < 14; ++i)
        if (date[i] < '0' || date[i] > '9')
            return date;
    std::string text = date.substr(0, 4) + "-" + date.substr(4, 2) + "-" + date.substr(6, 2) + " " + date.substr(8, 2) +
                       ":" + date.substr(10, 2) + ":" + date.substr(12, 2);
    // The minutes sit behind an apostrophe, hence offset 4: "+05'30'" becomes "+05:30", and a bare
    // "+05" becomes "+05:00".
    const std::string zone = date.substr(14);
    if (!zone.empty() && zone[0] == 'Z')
        text += " UTC";
    else if (zone.size() >= 3 && (zone[0] == '+' || zone[0] == '-'))
        text += " " + zone.substr(0, 3) + ":" + (zone.size() >= 6 ? zone.substr(4, 2) : std::string("00"));
    return text;
}

// Holds the number and generation of each reference already followed, so kids that point back to
// an ancestor cannot loop and a field listed twice is read once.
struct FieldWalk {
    XRef *xref;
    std::set<std::pair<int, int>> visited;
    int fields = 0;
    std::vector<SignatureFound> found;
};

void ReadSignatureValue(FieldWalk &walk, const Object &value, const std::string &name)
{
    if (!value.isDict())
        return;
    const Object contents = Lookup(walk.xref, value, "Contents");
    const Object range = Lookup(walk.xref, value, "ByteRange");
    // A field not yet signed has no value and ends above; a dictionary lacking either of these
    // entries is not counted as a signature.
    if (!contents.isString() || !range.isArray())
        return;
    SignatureFound signature;
    signature.field = name;
    signature.signer = Utf8FromPdfText(StringOf(Lookup(walk.xref, value, "Name")));
    signature.signedAt = DateText(StringOf(Lookup(walk.xref, value, "M")));
    // The embedded CMS data is parsed only when the dictionary leaves a gap, and it fills only
    // that gap. If it cannot be read, the signature is still listed with the empty text.
    if (signature.signer.empty() || signature.signedAt.empty()) {
        if (auto cms = security::ReadCmsSigner(StringOf(contents))) {
            if (signature.signer.empty())
                signature.signer = cms->commonName;
            if (signature.signedAt.empty())
                signature.signedAt = cms->signingTime;
        }
    }
    walk.found.push_back(std::move(signature));
}

void WalkField(FieldWalk &walk, const Object &reference, const std::string &parentName, bool parentIsSig, int depth)
{
    if (depth > kDeepestField || ++walk.fields > kMostFields)
        return;
    if (reference.isRef() && !walk.visited.insert({reference.getRefNum(), reference.getRefGen()}).second)
        return;
    const Object field = reference.isRef() ? FetchChecked(walk.xref, reference.getRef()) : reference.copy();
    if (!field.isDict())
        return;
    const std::string partial = Utf8FromPdfText(StringOf(Lookup(walk.xref, field, "T")));
    // A kid without /T keeps its parent's name: "form" with a kid "sig" gives "form.sig", and an
    // unnamed kid below that is still "form.sig".
    const std::string name = parentName.empty() ? partial : partial.empty() ? parentName : parentName + "." + partial;
    const Object type = Lookup(walk.xref, field, "FT");
    // /FT is inheritable: a field's own type wins, otherwise the nearest ancestor's applies.
    const bool isSig = type.isName() ? type.isName("Sig") : parentIsSig;
    if (isSig)
        ReadSignatureValue(walk, Lookup(walk.xref, field, "V"), name);
    const Object kids = Lookup(walk.xref, field, "Kids");
    if (!kids.isArray())
        return;
    // The count is tested here too, so a huge /Kids array stops at the limit instead of making a
    // useless call for each remaining entry.
    for (int i = 0; i < kids.arrayGetLength() && walk.fields <= kMostFields; ++i)
        WalkField(walk, kids.arrayGetNF(i), name, isSig, depth + 1);
}

std::optional<CertifiedChanges> ReadCertification(XRef *xref, const Object &catalog)
{
    const Object perms = Lookup(xref, catalog, "Perms");
    const Object signature = Lookup(xref, perms, "DocMDP");
    if (!signature.isDict())
        return std::nullopt;
    const Object references = Lookup(xref, signature, "Reference");
    if (references.isArray()) {
        for (int i = 0; i < references.arrayGetLength() && i < 64; ++i) {
            const Object &item = references.arrayGetNF(i);
            const Object reference = item.isRef() ? FetchChecked(xref, item.getRef()) : item.copy();
            // The first reference with the DocMDP method decides; others are passed over, and at
            // most 64 are looked at.
            if (!Lookup(xref, reference, "TransformMethod").isName("DocMDP"))
                continue;
            const Object p = Lookup(xref, Lookup(xref, reference, "TransformParams"), "P");
            // The range check comes before the cast, so only 1 to 3 can become a CertifiedChanges
            // value.
            if (p.isInt() && p.getInt() >= 1 && p.getInt() <= 3)
                return static_cast<CertifiedChanges>(p.getInt());
            return CertifiedChanges::FormsAndSignatures; // the default when /P is missing or odd
        }
    }
    // A DocMDP signature with no matching reference still certifies the document, with the same
    // default.
    return CertifiedChanges::FormsAndSignatures;
}

} // namespace

std::string Utf8FromPdfText(const std::string &bytes)
{
    std::string text;
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE && static_cast<unsigned char>(bytes[1]) == 0xFF) {
        // Starts behind the byte order mark; an odd last byte is ignored.
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
            // Without the unsigned casts, bytes from 0x80 up could be sign-extended and spoil the
            // upper bits.
            unsigned code = (static_cast<unsigned char>(bytes[i]) << 8) | static_cast<unsigned char>(bytes[i + 1]);
            if (code >= 0xD800 && code < 0xDC00 && i + 3 < bytes.size()) {
                const unsigned low = (static_cast<unsigned char>(bytes[i + 2]) << 8) | static_cast<unsigned char>(bytes[i + 3]);
                if (low >= 0xDC00 && low < 0xE000) {
                    // A surrogate pair joins into one code point: D83D DE00 gives 0x10000 + 0xF400
                    // + 0x200 = 0x1F600. The extra step of 2 skips the low half.
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                    i += 2;
                }
            }
            // Control characters become spaces, and so do unpaired surrogates, which have no valid
            // UTF-8 form.
            if (code < 0x20 || (code >= 0xD800 && code < 0xE000))
                code = ' ';
            if (code < 0x80) {
                text.push_back(static_cast<char>(code));
            } else if (code < 0x800) {
                // For example 0xE9 gives the two bytes C3 A9.
                text.push_back(static_cast<char>(0xC0 | (code >> 6)));
                text.push_back(static_cast<char>(0x80 | (code & 0x3F)));
            } else if (code < 0x10000) {
                text.push_back(static_cast<char>(0xE0 | (code >> 12)));
                text.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
                text.push_back(static_cast<char>(0x80 | (code & 0x3F)));
            } else {
                text.push_back(static_cast<char>(0xF0 | (code >> 18)));
                text.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
                text.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
                text.push_back(static_cast<char>(0x80 | (code & 0x3F)));
            }
        }
        return text;
    }
    std::string plain = bytes;
    for (char &c : plain)
        if (static_cast<unsigned char>(c) < 0x20)
            c = ' ';
    return platform::Utf8FromWindows1252(plain);
}

DocumentSignatures ReadSignatures(SourceDocument &source)
{
    DocumentSignatures result;
    XRef *xref = source.xref();
    if (!xref)
        return result;
    const Object catalog = FetchChecked(xref, Ref{xref->getRootNum(), xref->getRootGen()});
    const Object form = Lookup(xref, catalog, "AcroForm");
    const Object fields = Lookup(xref, form, "Fields");
    // One walk serves all top-level fields, so the field limit and the visited set hold for the
    // document as a whole.
    FieldWalk walk{xref, {}, 0, {}};
    if (fields.isArray()) {
        for (int i = 0; i < fields.arrayGetLength() && walk.fields <= kMostFields; ++i)
            WalkField(walk, fields.arrayGetNF(i), "", false, 0);
    }
    // Must come before the test below, since Signed() looks at this list.
    result.signatures = std::move(walk.found);
    if (result.Signed())
        result.certification = ReadCertification(xref, catalog);
    return result;
}

} // namespace writer
