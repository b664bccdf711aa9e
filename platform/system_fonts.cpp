/*
 * Finds installed fonts through fontconfig and hands a face back as the bytes of a single font, or
 * lists the names it can be asked for. A match starts as a pattern of family and style, goes
 * through fontconfig's substitutions, and ends with the chosen file read whole; a face inside a
 * collection is cut out and given a directory of its own. Font bytes are parsed with
 * bounds-checked reads, so damaged tables give a fallback answer instead of a read outside the
 * data. Listed names may carry " Bold" and " Italic", which matching takes off again when the full
 * name finds no family.
 */
#include "platform/system_fonts.h"
#include "platform/text_encoding.h"

#include <fontconfig/fontconfig.h>

#include <array>
#include <cstring>
#include <fstream>
#include <memory>
#include <set>

namespace platform {

namespace {

// These deleters are for objects we own. Patterns inside a font set belong to the set, so they are
// passed around as plain pointers and must not outlive it.
struct PatternDeleter {
    void operator()(FcPattern *pattern) const { FcPatternDestroy(pattern); }
};
struct ObjectSetDeleter {
    void operator()(FcObjectSet *objects) const { FcObjectSetDestroy(objects); }
};
struct FontSetDeleter {
    void operator()(FcFontSet *fonts) const { FcFontSetDestroy(fonts); }
};
using PatternPtr = std::unique_ptr<FcPattern, PatternDeleter>;
using ObjectSetPtr = std::unique_ptr<FcObjectSet, ObjectSetDeleter>;
using FontSetPtr = std::unique_ptr<FcFontSet, FontSetDeleter>;

// Packs four characters with the first in the highest byte, so the result compares directly with a
// big-endian U32 from the file: "ttcf" gives 0x74746366. The array size of 5 counts the closing
// zero, so a literal of another length does not compile.
constexpr std::uint32_t Tag(const char (&text)[5])
{
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(text[0])) << 24) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(text[1])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(text[2])) << 8) |
           static_cast<unsigned char>(text[3]);
}

// Big-endian reads of untrusted bytes: a read outside the data gives 0 and clears ok().
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> data) : data_(data) {}

    bool Fits(std::size_t offset, std::size_t length) const
    {
        // Subtracting instead of adding offset and length keeps large values from wrapping round,
        // and the first test keeps the subtraction from going below zero. In 10 bytes, offset 8
        // with length 2 fits, with length 3 it does not.
        return offset <= data_.size() && length <= data_.size() - offset;
    }
    std::uint16_t U16(std::size_t offset)
    {
        if (!Fits(offset, 2)) {
            ok_ = false;
            return 0;
        }
        return static_cast<std::uint16_t>((data_[offset] << 8) | data_[offset + 1]);
    }
    std::uint32_t U32(std::size_t offset)
    {
        // When just the first half fits, the result holds that half with zeros below it, so a
        // caller that needs a whole value must ask ok().
        const std::uint32_t high = U16(offset);
        return (high << 16) | U16(offset + 2);
    }
    bool ok() const { return ok_; }

private:
    std::span<const std::uint8_t> data_;
    // Once cleared it stays cleared, so one check after a run of reads covers them together.
    bool ok_ = true;
};

// One 16-byte record of the table directory. The offset counts from the start of the whole file,
// also for a face inside a collection.
struct TableEntry {
    std::uint32_t tag = 0;
    std::uint32_t checksum = 0;
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
};

// The table directory of the face at `faceOffset`; empty when an entry lies outside the data.
std::optional<std::vector<TableEntry>> ReadDirectory(std::span<const std::uint8_t> font,
                                                     std::size_t faceOffset)
{
    Reader reader(font);
    const std::uint16_t count = reader.U16(faceOffset + 4);
    std::vector<TableEntry> entries;
    // Stopping at the first failed read keeps a false count in a short file from filling the list
    // with up to 65535 empty entries.
    for (std::size_t i = 0; i < count && reader.ok(); ++i) {
        const std::size_t record = faceOffset + 12 + 16 * i;
        TableEntry entry{reader.U32(record), reader.U32(record + 4), reader.U32(record + 8),
                         reader.U32(record + 12)};
        if (!reader.Fits(entry.offset, entry.length))
            return std::nullopt;
        entries.push_back(entry);
    }
    // A record cut off by the end of the data is read as zeros and can pass the Fits test above,
    // so the list counts as good only after this check.
    if (!reader.ok())
        return std::nullopt;
    return entries;
}

// The first entry wins when a tag occurs twice.
std::optional<TableEntry> FindTable(const std::vector<TableEntry> &entries, std::uint32_t tag)
{
    for (const auto &entry : entries) {
        if (entry.tag == tag)
            return entry;
    }
    return std::nullopt;
}

// Writes the low 16 bits of value, high byte first. The vector must already reach past offset + 1,
// as nothing is grown here.
void PutU16(std::vector<std::uint8_t> &out, std::size_t offset, std::uint32_t value)
{
    out[offset] = static_cast<std::uint8_t>(value >> 8);
    out[offset + 1] = static_cast<std::uint8_t>(value);
}

void PutU32(std::vector<std::uint8_t> &out, std::size_t offset, std::uint32_t value)
{
    PutU16(out, offset, value >> 16);
    PutU16(out, offset + 2, value & 0xFFFF);
}

std::optional<std::vector<std::uint8_t>> ReadWholeFile(const char *path)
{
    // Opening at the end makes tellg() give the file's size.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return std::nullopt;
    const std::streamoff size = in.tellg();
    if (size < 0)
        return std::nullopt;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    in.seekg(0);
    // A file that became shorter since its size was taken fails here, so a partly filled buffer is
    // not returned.
    if (!in.read(reinterpret_cast<char *>(bytes.data()), size))
        return std::nullopt;
    return bytes;
}

std::string PatternString(FcPattern *pattern, const char *object)
{
    // The string belongs to the pattern; returning a std::string copies it, so it may outlive the
    // match.
    FcChar8 *value = nullptr;
    if (FcPatternGetString(pattern, object, 0, &value) != FcResultMatch || value == nullptr)
        return {};
    return reinterpret_cast<const char *>(value);
}

// The face of a matched pattern: its file read whole, a collection's face extracted.
std::optional<FontFace> FaceOfPattern(FcPattern *match)
{
    FontFace face;
    face.file = PatternString(match, FC_FILE);
    face.family = PatternString(match, FC_FAMILY);
    // Without an index in the pattern the first face is taken. An index of 0x00020001 becomes face
    // 1.
    int index = 0;
    if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch)
        face.faceIndex = index & 0xFFFF; // the high bits select a named instance
    if (face.file.empty())
        return std::nullopt;
    auto bytes = ReadWholeFile(face.file.c_str());
    if (!bytes)
        return std::nullopt;
    // A file of fewer than four bytes cannot equal the tag and is passed on as it is.
    if (Reader(*bytes).U32(0) == Tag("ttcf")) {
        auto extracted = ExtractCollectionFace(*bytes, face.faceIndex);
        if (!extracted)
            return std::nullopt;
        face.data = std::move(*extracted);
    } else {
        face.data = std::move(*bytes);
    }
    return face;
}

void AddStyle(FcPattern *pattern, FontStyle style);

// The family fontconfig chooses for a name (a substitute's when none has it).
std::string FamilyOfMatch(const std::string &name)
{
    PatternPtr pattern(FcPatternCreate());
    if (!pattern)
        return {};
    // No style is added, so the answer depends on the name alone. MatchFontFace compares it with
    // the name to learn whether the family is really installed.
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8 *>(name.c_str()));
    // Both substitutions must come before the match: the first applies the configuration's rules,
    // such as aliases, and the second fills in properties still unset.
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    PatternPtr match(FcFontMatch(nullptr, pattern.get(), &result));
    return match ? PatternString(match.get(), FC_FAMILY) : std::string();
}

void AddStyle(FcPattern *pattern, FontStyle style)
{
    // A style that is not asked for adds nothing and is left to the substitutions, so this has to
    // be called before them.
    if (style.bold)
        FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_BOLD);
    if (style.italic)
        FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ITALIC);
}

} // namespace

// Builds a font of its own from one face, counted from 0. The tables are copied unchanged, so
// their checksums are kept and just their offsets are rewritten.
std::optional<std::vector<std::uint8_t>> ExtractCollectionFace(std::span<const std::uint8_t> ttc,
                                                               int index)
{
    Reader reader(ttc);
    if (reader.U32(0) != Tag("ttcf") || index < 0)
        return std::nullopt;
    const std::uint32_t faces = reader.U32(8);
    // Negative indexes are already refused, so the cast keeps the value; with 2 faces, 0 and 1
    // pass.
    if (!reader.ok() || static_cast<std::uint32_t>(index) >= faces)
        return std::nullopt;
    // The list of face offsets follows a 12-byte header, so face 2 has its offset at byte 20.
    const std::uint32_t faceOffset = reader.U32(12 + 4 * static_cast<std::size_t>(index));
    if (!reader.ok() || !reader.Fits(faceOffset, 12))
        return std::nullopt;
    // This also proves that each table lies inside the collection, which the copying below relies
    // on.
    auto entries = ReadDirectory(ttc, faceOffset);
    if (!entries)
        return std::nullopt;

    // The face keeps its header; its tables follow the directory, each padded to 4 bytes.
    const std::size_t directoryEnd = 12 + 16 * entries->size();
    // Lengths are widened before rounding so that one near the 32-bit limit cannot wrap: 5 becomes
    // 8, and 8 stays 8. Padding adds at most 3 bytes a table, which the 4 allowed below cover.
    // Entries that share the same bytes again and again are stopped there, before the memory is
    // taken.
    std::size_t total = directoryEnd;
    for (const auto &entry : *entries)
        total += (std::size_t{entry.length} + 3) & ~std::size_t{3};
    // The tables of one face are distinct parts of the file, so a larger face is malformed.
    if (total > ttc.size() + directoryEnd + 4 * entries->size())
        return std::nullopt;

    // The zeros serve as the padding between tables.
    std::vector<std::uint8_t> face(total, 0);
    std::memcpy(face.data(), ttc.data() + faceOffset, 12);
    std::size_t position = directoryEnd;
    for (std::size_t i = 0; i < entries->size(); ++i) {
        const TableEntry &entry = (*entries)[i];
        const std::size_t record = 12 + 16 * i;
        PutU32(face, record, entry.tag);
        PutU32(face, record + 4, entry.checksum);
        // Offsets now count from the start of the new face. With two tables the directory ends at
        // 44, so a first table of 5 bytes goes to 44 and the second to 52.
        PutU32(face, record + 8, static_cast<std::uint32_t>(position));
        PutU32(face, record + 12, entry.length);
        std::memcpy(face.data() + position, ttc.data() + entry.offset, entry.length);
        position += (std::size_t{entry.length} + 3) & ~std::size_t{3};
    }
    return face;
}

// Expects the bytes of a single face, since the directory is read at offset 0. A symbol cmap
// decides first, then the code pages in OS/2; a font that tells neither is taken as ANSI.
int WindowsCharset(std::span<const std::uint8_t> font)
{
    auto entries = ReadDirectory(font, 0);
    if (!entries)
        return kAnsiCharset;
    Reader reader(font);
    if (auto cmap = FindTable(*entries, Tag("cmap"))) {
        const std::uint16_t subtables = reader.U16(cmap->offset + 2);
        // A record counts when it ends inside the table: a cmap of 20 bytes has room for two,
        // whatever number it claims.
        for (std::size_t i = 0; i < subtables && 4 + 8 * (i + 1) <= cmap->length; ++i) {
            const std::size_t record = cmap->offset + 4 + 8 * i;
            // Platform 3 with encoding 0 is the Windows symbol encoding.
            if (reader.U16(record) == 3 && reader.U16(record + 2) == 0)
                return kSymbolCharset;
        }
    }
    // Version 0 of this table has no code page fields, and the field read next ends at byte 82.
    auto os2 = FindTable(*entries, Tag("OS/2"));
    if (!os2 || os2->length < 82 || reader.U16(os2->offset) < 1)
        return kAnsiCharset;
    const std::uint32_t codePages = reader.U32(os2->offset + 78);
    // ulCodePageRange1 bits 17 to 20, in bit order.
    constexpr std::array<int, 4> kCharsetOfBit{kShiftJisCharset, kGb2312Charset, kHangulCharset,
                                               kChineseBig5Charset};
    int first = kAnsiCharset;
    int count = 0;
    for (std::size_t bit = 0; bit < kCharsetOfBit.size(); ++bit) {
        if (codePages & (1u << (17 + bit))) {
            // The lowest bit set gives the charset, while the count goes on to tell fonts that
            // claim several.
            if (count++ == 0)
                first = kCharsetOfBit[bit];
        }
    }
    // Pan-CJK fonts claim all four code pages; GB2312 matches the character collection that
    // their composite font objects declare.
    if (count > 1 && (codePages & (1u << 18)))
        return kGb2312Charset;
    // Bit 19 alone gives kHangulCharset, none of the four gives kAnsiCharset, and bits 17 and 20
    // without 18 give kShiftJisCharset.
    return first;
}

std::optional<FontFace> MatchFontFace(std::string_view faceName, FontStyle style)
{
    // A zero inside the name would end it early for fontconfig, which would then match another
    // name.
    if (faceName.find('\0') != std::string_view::npos || !FcInit())
        return std::nullopt;
    PatternPtr pattern(FcPatternCreate());
    if (!pattern)
        return std::nullopt;
    const std::string family(faceName);
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8 *>(family.c_str()));
    AddStyle(pattern.get(), style);
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    PatternPtr match(FcFontMatch(nullptr, pattern.get(), &result));
    if (!match)
        return std::nullopt;
    // "Family Bold" names no family of its own: it is that family's bold face.
    const StyledName styled = SplitStyle(faceName);
    // Splitting needs all three: the name ends in a style word, the direct match is of another
    // family, and the shorter family answers to its own name. A family really called "Something
    // Bold" is thus kept whole, and an unknown name keeps its substitute.
    if (styled.family != faceName && !EqualIgnoringAsciiCase(PatternString(match.get(), FC_FAMILY), faceName) &&
        EqualIgnoringAsciiCase(FamilyOfMatch(styled.family), styled.family)) {
        // A style asked for separately is joined to the one in the name: "Something Bold" with
        // italic set looks for the bold italic face. The name gets shorter with each call, so the
        // recursion ends.
        const FontStyle combined{style.bold || styled.style.bold, style.italic || styled.style.italic};
        return MatchFontFace(styled.family, combined);
    }
    return FaceOfPattern(match.get());
}

// Family and style decide the order in which fonts are tried; the character and the format decide
// which one is taken.
std::optional<FontFace> MatchFontForCharacter(char32_t character, std::string_view family, FontStyle style)
{
    if (family.find('\0') != std::string_view::npos || character == 0 || character > 0x10FFFF || !FcInit())
        return std::nullopt;
    PatternPtr pattern(FcPatternCreate());
    std::unique_ptr<FcCharSet, void (*)(FcCharSet *)> wanted(FcCharSetCreate(), FcCharSetDestroy);
    if (!pattern || !wanted || !FcCharSetAddChar(wanted.get(), character))
        return std::nullopt;
    const std::string name(family);
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8 *>(name.c_str()));
    FcPatternAddCharSet(pattern.get(), FC_CHARSET, wanted.get());
    AddStyle(pattern.get(), style);
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    // FcFalse keeps fonts that add no new characters. Trimmed, the list could lose a usable font
    // because an earlier one of a refused format has the same characters.
    FontSetPtr sorted(FcFontSort(nullptr, pattern.get(), FcFalse, nullptr, &result));
    if (!sorted)
        return std::nullopt;
    for (int i = 0; i < sorted->nfont; ++i) {
        FcPattern *candidate = sorted->fonts[i];
        FcCharSet *charset = nullptr;
        // The character set in the pattern influences the order but promises nothing, so each
        // candidate is asked for the character itself.
        if (FcPatternGetCharSet(candidate, FC_CHARSET, 0, &charset) != FcResultMatch || !charset ||
            !FcCharSetHasChar(charset, character))
            continue;
        // Type 1 fonts are passed over here although the lists of installed names include them.
        const std::string format = PatternString(candidate, FC_FONTFORMAT);
        if (format != "TrueType" && format != "CFF")
            continue;
        // A file that cannot be read or extracted does not end the search; the next candidate is
        // tried.
        if (auto face = FaceOfPattern(candidate))
            return face;
    }
    return std::nullopt;
}

namespace {

// The formats a stamp can name: TrueType and CFF (OpenType) fonts, and Type 1 fonts, which are
// embedded as simple fonts.
bool IsListedFormat(std::string_view format)
{
    return format == "TrueType" || format == "CFF" || format == "Type 1";
}

} // namespace

std::vector<std::string> InstalledFontFamilies()
{
    if (!FcInit())
        return {};
    // An empty pattern matches all fonts, and the object set names the properties to be returned.
    PatternPtr pattern(FcPatternCreate());
    ObjectSetPtr objects(FcObjectSetBuild(FC_FAMILY, FC_FONTFORMAT, nullptr));
    if (!pattern || !objects)
        return {};
    FontSetPtr fonts(FcFontList(nullptr, pattern.get(), objects.get()));
    if (!fonts)
        return {};
    // Fonts of one family come as separate entries; the set merges them and sorts the names by
    // byte value.
    std::set<std::string> families;
    for (int i = 0; i < fonts->nfont; ++i) {
        if (!IsListedFormat(PatternString(fonts->fonts[i], FC_FONTFORMAT)))
            continue;
        std::string family = PatternString(fonts->fonts[i], FC_FAMILY);
        if (!family.empty())
            families.insert(std::move(family));
    }
    return {families.begin(), families.end()};
}

// Takes each style word off the end at most once, in either order: "Something Bold Italic" and
// "Something Italic Bold" both give "Something" with both styles set. Upper and lower case must
// match exactly.
StyledName SplitStyle(std::string_view faceName)
{
    StyledName styled{std::string(faceName), {}};
    for (;;) {
        const std::string &name = styled.family;
        auto endsWith = [&](std::string_view word) {
            // A space and at least one character must come before the word, so a family called
            // just "Bold" stays whole.
            return name.size() > word.size() + 1 && name.compare(name.size() - word.size(), word.size(), word) == 0 &&
                   name[name.size() - word.size() - 1] == ' ';
        };
        if (!styled.style.italic && endsWith("Italic")) {
            styled.style.italic = true;
            // Seven characters are " Italic" with its space, as five are " Bold" below.
            styled.family.resize(name.size() - 7);
        } else if (!styled.style.bold && !styled.style.italic && endsWith("Bold")) {
            styled.style.bold = true;
            styled.family.resize(name.size() - 5);
        } else if (styled.style.italic && !styled.style.bold && endsWith("Bold")) {
            styled.style.bold = true;
            styled.family.resize(name.size() - 5);
        } else {
            return styled;
        }
    }
}

std::vector<std::string> InstalledFaceNames()
{
    if (!FcInit())
        return {};
    PatternPtr pattern(FcPatternCreate());
    ObjectSetPtr objects(FcObjectSetBuild(FC_FAMILY, FC_FONTFORMAT, FC_WEIGHT, FC_SLANT, nullptr));
    if (!pattern || !objects)
        return {};
    FontSetPtr fonts(FcFontList(nullptr, pattern.get(), objects.get()));
    if (!fonts)
        return {};
    std::set<std::string> names;
    for (int i = 0; i < fonts->nfont; ++i) {
        if (!IsListedFormat(PatternString(fonts->fonts[i], FC_FONTFORMAT)))
            continue;
        const std::string family = PatternString(fonts->fonts[i], FC_FAMILY);
        if (family.empty())
            continue;
        // These values stand when the pattern has no weight or slant to give.
        int weight = FC_WEIGHT_REGULAR;
        int slant = FC_SLANT_ROMAN;
        FcPatternGetInteger(fonts->fonts[i], FC_WEIGHT, 0, &weight);
        FcPatternGetInteger(fonts->fonts[i], FC_SLANT, 0, &slant);
        std::string name = family;
        // Heavier weights count as bold too, and below any slant other than roman, oblique
        // included, counts as italic.
        if (weight >= FC_WEIGHT_BOLD)
            name += " Bold";
        if (slant != FC_SLANT_ROMAN)
            name += " Italic";
        // The plain family is listed even if its installed faces are all bold or italic. For a
        // regular face both strings are equal and the set keeps one.
        for (const std::string &candidate : {family, name}) {
            // The length is counted in bytes and for each form by itself: a family of 28 bytes is
            // listed, but with " Bold" it has 33 and is left out.
            if (candidate.size() <= 31)
                names.insert(candidate);
        }
    }
    return {names.begin(), names.end()};
}

} // namespace platform
