#include "fonts/font_selection.h"

#include "fonts/installed_fonts.h"
#include "fonts/standard_metrics.h"
#include "fonts/type1_program.h"
#include "platform/system_fonts.h"
#include "platform/text_encoding.h"

#include <array>
#include <optional>
#include <string>
#include <utility>

namespace fonts {

namespace {

struct NamedCode {
    std::string_view name;
    int code;
};

constexpr std::array<NamedCode, 14> kStandardNames{{
    {"Times-Roman", kTimesRoman},
    {"Times-Bold", kTimesBold},
    {"Times-Italic", kTimesItalic},
    {"Times-BoldItalic", kTimesBoldItalic},
    {"Courier", kCourier},
    {"Courier-Bold", kCourierBold},
    {"Courier-Oblique", kCourierOblique},
    {"Courier-BoldOblique", kCourierBoldOblique},
    {"Helvetica", kHelvetica},
    {"Helvetica-Bold", kHelveticaBold},
    {"Helvetica-Oblique", kHelveticaOblique},
    {"Helvetica-BoldOblique", kHelveticaBoldOblique},
    {"Symbol", kSymbol},
    {"ZapfDingbats", kZapfDingbats},
}};

FontRecord RecordFromBuiltIn(const StandardFontMetrics &metrics)
{
    FontRecord record;
    record.name = std::string(metrics.name);
    record.encoding = metrics.encoding;
    record.flags = metrics.flags;
    record.kind = FontKind::Standard;
    record.encodingScheme = std::string(metrics.encodingScheme);
    record.italicAngle = metrics.italicAngle;
    record.fixedPitch = metrics.fixedPitch != 0;
    record.boundingBox = metrics.boundingBox;
    record.underlinePosition = metrics.underlinePosition;
    record.underlineThickness = metrics.underlineThickness;
    record.capHeight = metrics.capHeight;
    record.xHeight = metrics.xHeight;
    record.ascender = metrics.ascender;
    record.descender = metrics.descender;
    record.stemV = metrics.stemV;
    record.stemH = metrics.stemH;
    record.widths = metrics.widths;
    return record;
}

std::optional<FontRecord> BuiltInRecord(std::string_view name, int encoding)
{
    for (const auto &metrics : StandardFonts()) {
        if (metrics.name == name && metrics.encoding == encoding)
            return RecordFromBuiltIn(metrics);
    }
    return std::nullopt;
}

int AppendNew(FontTable &table, FontRecord record, const NewObjectIdFunction &newObjectId)
{
    record.objectId = newObjectId();
    return table.Append(std::move(record));
}

} // namespace

int ClassifyFontName(std::string_view name)
{
    for (const auto &standard : kStandardNames) {
        if (platform::EqualIgnoringAsciiCase(standard.name, name))
            return standard.code;
    }
    return kNotStandard;
}

int FindStandardFont(FontTable &table, const EncodingTable &encodings, std::string_view name,
                     std::string_view encodingName, const NewObjectIdFunction &newObjectId)
{
    if (name.empty() || encodingName.empty() || !newObjectId)
        return -1;
    const std::optional<int> encoding = ResolveEncodingName(encodings, encodingName);
    if (!encoding)
        return -1;
    for (int i = 0; i < table.Count(); ++i) {
        const FontRecord *record = table.At(i);
        if (record->name == name && record->encoding == *encoding)
            return i;
    }
    table.ReserveOne();
    std::optional<FontRecord> record = BuiltInRecord(name, *encoding);
    if (!record)
        record = LoadInstalledFontForStandardName(name, *encoding, encodings);
    if (!record)
        return -1;
    return AppendNew(table, std::move(*record), newObjectId);
}

int FindSystemFont(FontTable &table, const EncodingTable &encodings, std::string_view faceName,
                   const NewObjectIdFunction &newObjectId)
{
    if (!newObjectId)
        return -1;
    for (int i = 0; i < table.Count(); ++i) {
        if (table.At(i)->name == faceName && !table.At(i)->embedded)
            return i;
    }
    table.ReserveOne();
    std::optional<FontRecord> record = LoadInstalledFont(faceName, encodings);
    if (!record)
        return -1;
    return AppendNew(table, std::move(*record), newObjectId);
}

int SelectTextFont(FontTable &table, const EncodingTable &encodings, std::string_view name,
                   std::string_view encodingName, const NewObjectIdFunction &newObjectId)
{
    // Symbol and ZapfDingbats keep their own encodings and metrics: every reader has them, while
    // an installed stand-in may lack the character map the writer's encoding needs.
    if (name == "Symbol" || name == "ZapfDingbats")
        return FindStandardFont(table, encodings, name, "builtin", newObjectId);
    if (ClassifyFontName(name) != kNotStandard)
        return FindStandardFont(table, encodings, name, encodingName, newObjectId);
    return FindSystemFont(table, encodings, name, newObjectId);
}

namespace {

std::string SourceKey(const platform::FontFace &face) { return face.file + "#" + std::to_string(face.faceIndex); }

// An embedded record for a face that fontconfig delivered; reuses the record of the same file.
int AppendEmbedded(FontTable &table, std::string_view name, platform::FontFace face,
                   const NewObjectIdFunction &newObjectId)
{
    const std::string key = SourceKey(face);
    for (int i = 0; i < table.Count(); ++i) {
        if (table.At(i)->embedded && table.At(i)->embeddedSource == key)
            return i;
    }
    std::shared_ptr<EmbeddedFace> embedded = EmbeddedFace::Load(std::move(face.data));
    if (!embedded)
        return -1;
    table.ReserveOne();
    FontRecord record;
    record.name = std::string(name);
    record.kind = embedded->IsCff() ? FontKind::Cff : FontKind::TrueType;
    record.postScriptName = embedded->PostScriptName();
    record.encodingScheme = "FontSpecific";
    record.flags = kFlagSymbolic;
    record.italicAngle = embedded->italicAngle;
    record.fixedPitch = embedded->fixedPitch;
    if (record.fixedPitch)
        record.flags |= kFlagFixedPitch;
    if (record.italicAngle < 0)
        record.flags |= kFlagItalic;
    record.boundingBox = {static_cast<double>(embedded->boundingBox[0]), static_cast<double>(embedded->boundingBox[1]),
                          static_cast<double>(embedded->boundingBox[2]), static_cast<double>(embedded->boundingBox[3])};
    record.capHeight = embedded->capHeight;
    record.xHeight = embedded->xHeight;
    record.ascender = embedded->ascender;
    record.descender = embedded->descender;
    record.stemV = embedded->stemV;
    record.embedded = std::move(embedded);
    record.embeddedSource = key;
    return AppendNew(table, std::move(record), newObjectId);
}

// The generic family that stands in for a standard font's look.
std::string_view GenericFamilyOf(const FontRecord &font)
{
    const int code = ClassifyFontName(font.name);
    if (code >= kCourier && code <= kCourierBoldOblique)
        return "monospace";
    if (code >= kHelvetica && code <= kHelveticaBoldOblique)
        return "sans-serif";
    if (code >= kTimesRoman && code <= kTimesBoldItalic)
        return "serif";
    if (font.fixedPitch)
        return "monospace";
    return "sans-serif";
}

platform::FontStyle StyleOf(const FontRecord &font)
{
    const int code = ClassifyFontName(font.name);
    platform::FontStyle style;
    style.bold = (font.flags & kFlagForceBold) != 0 || code == kTimesBold || code == kTimesBoldItalic ||
                 code == kCourierBold || code == kCourierBoldOblique || code == kHelveticaBold ||
                 code == kHelveticaBoldOblique;
    style.italic = font.italicAngle < 0;
    return style;
}

} // namespace

int FindEmbeddedFont(FontTable &table, std::string_view faceName, const NewObjectIdFunction &newObjectId)
{
    if (!newObjectId || faceName.empty() || faceName.size() > kMaxFaceNameLength)
        return -1;
    for (int i = 0; i < table.Count(); ++i) {
        if (table.At(i)->embedded && table.At(i)->name == faceName)
            return i;
        // A Type 1 font is embedded whole as a simple font, never as a composite one.
        if (table.At(i)->type1 && table.At(i)->name == faceName)
            return -1;
    }
    auto face = platform::MatchFontFace(faceName);
    if (!face || LooksLikeType1(face->data))
        return -1;
    return AppendEmbedded(table, faceName, std::move(*face), newObjectId);
}

int FindFallbackFont(FontTable &table, int base, char32_t character, const NewObjectIdFunction &newObjectId)
{
    const FontRecord *font = table.At(base);
    if (!font || !newObjectId)
        return -1;
    const std::string family(GenericFamilyOf(*font));
    const platform::FontStyle style = StyleOf(*font);
    const std::uint64_t key = (static_cast<std::uint64_t>(character) << 8) |
                              (family == "serif" ? 1u : family == "monospace" ? 2u : 0u) |
                              (style.bold ? 4u : 0u) | (style.italic ? 8u : 0u);
    if (auto known = table.KnownFallback(key))
        return *known;
    int found = -1;
    if (auto face = platform::MatchFontForCharacter(character, family, style)) {
        const std::string name = face->family.empty() ? family : face->family;
        found = AppendEmbedded(table, name, std::move(*face), newObjectId);
        // The face fontconfig names may still lack the glyph (a character map that promises more).
        if (found >= 0 && !table.At(found)->embedded->HasCharacter(character))
            found = -1;
    }
    table.RememberFallback(key, found);
    return found;
}

} // namespace fonts
