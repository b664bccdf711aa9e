#include "fonts/installed_fonts.h"

#include "fonts/code_page_font.h"
#include "fonts/font_metrics.h"
#include "fonts/truetype_tables.h"
#include "fonts/type1_codes.h"
#include "platform/system_fonts.h"

#include <memory>
#include <utility>

namespace fonts {

namespace {

constexpr std::uint16_t kWindowsSymbolEncoding = 0;
constexpr std::uint16_t kWindowsUnicodeEncoding = 1;

bool HasFontSignature(const std::vector<std::uint8_t> &data)
{
    if (data.size() < 4)
        return false;
    const bool trueType = data[0] == 0 && data[1] == 1 && data[2] == 0 && data[3] == 0;
    const bool cff = data[0] == 'O' && data[1] == 'T' && data[2] == 'T' && data[3] == 'O';
    return trueType || cff;
}

std::string PostScriptName(const TrueTypeTables &tables)
{
    if (tables.names[6])
        return *tables.names[6];
    return tables.names[4].value_or(std::string());
}

// Settles the encoding of a standard-name load against the font's maps; false when the font
// lacks the map the encoding needs.
bool ReconcileEncoding(FontRecord &record, const TrueTypeTables &tables)
{
    const bool windowsSymbol =
        tables.windowsMap && tables.windowsMap->encodingId == kWindowsSymbolEncoding;
    switch (record.encoding) {
    case kBuiltinEncoding:
        if (windowsSymbol) {
            record.flags |= kFlagSymbolic;
        } else if (tables.windowsMap) {
            record.encoding = kWinAnsiIndex;
        } else if (tables.macRomanMap) {
            record.encoding = kMacRomanIndex;
        } else {
            return false;
        }
        return true;
    case kWinAnsiIndex:
        if (!tables.windowsMap)
            return false;
        if (windowsSymbol) {
            record.flags |= kFlagSymbolic;
            record.encoding = kBuiltinEncoding;
        }
        return true;
    case kMacRomanIndex:
        return tables.macRomanMap.has_value();
    default:
        return tables.windowsMap.has_value();
    }
}

} // namespace

std::optional<FontRecord> BuildInstalledType1Font(std::string_view faceName, std::span<const std::uint8_t> fontData)
{
    auto font = Type1Font::LoadShared(fontData);
    if (!font)
        return std::nullopt;
    const Type1Metrics &metrics = (*font)->Metrics();
    FontRecord record = NewInstalledFontRecord();
    record.kind = FontKind::Type1;
    record.name = std::string(faceName);
    record.encoding = kBuiltinEncoding; // codes are given to characters as the document uses them
    record.postScriptName = (*font)->PostScriptName();
    record.encodingScheme = metrics.latin ? "AdobeStandardEncoding" : "FontSpecific";
    record.italicAngle = metrics.italicAngle;
    record.fixedPitch = metrics.fixedPitch;
    record.boundingBox = {static_cast<double>(metrics.boundingBox[0]), static_cast<double>(metrics.boundingBox[1]),
                          static_cast<double>(metrics.boundingBox[2]), static_cast<double>(metrics.boundingBox[3])};
    record.ascender = metrics.ascent;
    record.descender = metrics.descent;
    record.capHeight = metrics.capHeight;
    record.xHeight = metrics.xHeight;
    record.stemV = metrics.stemV;
    ComputeFontFlags(record);
    if (metrics.bold)
        record.flags |= kFlagForceBold;
    record.type1 = std::make_unique<Type1Codes>(std::move(*font));
    return record;
}

std::optional<FontRecord> BuildInstalledFont(std::string_view faceName,
                                             std::vector<std::uint8_t> fontData, int charset,
                                             const EncodingTable &encodings)
{
    if (!HasFontSignature(fontData))
        return std::nullopt;
    auto tables = TrueTypeTables::Read(fontData, CharacterMapChoice::FirstWindows);
    if (!tables)
        return std::nullopt;

    FontRecord record = NewInstalledFontRecord();
    record.name = std::string(faceName);
    record.charset = charset;
    record.cjk = IsCjkCharset(charset);
    const std::uint16_t encodingId = tables->windowsMap->encodingId;
    if (encodingId == kWindowsSymbolEncoding) {
        record.flags |= kFlagSymbolic;
        record.encoding = kBuiltinEncoding;
    } else {
        record.encoding = kWinAnsiIndex;
    }
    record.postScriptName = PostScriptName(*tables);
    ApplyInstalledMetrics(record, *tables);
    record.encodingScheme =
        encodingId == kWindowsUnicodeEncoding ? "AdobeStandardEncoding" : "FontSpecific";
    ComputeInstalledWidths(record, *tables, encodings);
    ComputeFontFlags(record);
    if (record.cjk)
        record.codePage = CodePageFont::Create(charset, *tables);
    record.fontData = std::move(fontData);
    record.trueTypeTables = std::make_unique<TrueTypeTables>(std::move(*tables));
    return record;
}

std::optional<FontRecord> BuildInstalledFontForStandardName(std::string_view name,
                                                            std::vector<std::uint8_t> fontData,
                                                            int encoding,
                                                            const EncodingTable &encodings)
{
    if (!HasFontSignature(fontData))
        return std::nullopt;
    auto tables = TrueTypeTables::Read(fontData, CharacterMapChoice::WindowsAndMacRoman);
    if (!tables)
        return std::nullopt;

    FontRecord record = NewInstalledFontRecord();
    record.name = std::string(name);
    record.encoding = encoding;
    if (!ReconcileEncoding(record, *tables))
        return std::nullopt;
    if (tables->HasTable(TableTag("CFF ")))
        record.kind = FontKind::Cff;
    else if (!tables->HasTable(TableTag("glyf")) || !tables->HasTable(TableTag("loca")))
        return std::nullopt;
    record.postScriptName = PostScriptName(*tables);
    ApplyInstalledMetrics(record, *tables);
    const bool unicodeMap = record.encoding != kMacRomanIndex && tables->windowsMap &&
                            tables->windowsMap->encodingId == kWindowsUnicodeEncoding;
    record.encodingScheme = unicodeMap ? "AdobeStandardEncoding" : "FontSpecific";
    ComputeInstalledWidths(record, *tables, encodings);
    ComputeFontFlags(record);
    record.fontData = std::move(fontData);
    return record;
}

std::optional<FontRecord> LoadInstalledFont(std::string_view faceName,
                                            const EncodingTable &encodings)
{
    if (faceName.size() > kMaxFaceNameLength)
        return std::nullopt;
    auto face = platform::MatchFontFace(faceName);
    if (!face)
        return std::nullopt;
    if (LooksLikeType1(face->data)) {
        if (auto type1 = BuildInstalledType1Font(faceName, face->data))
            return type1;
        // A damaged file that fontconfig still lists (its cache predates the damage): the text
        // goes to fontconfig's choice of a font that stands in for the family.
        const platform::StyledName styled = platform::SplitStyle(faceName);
        face = platform::MatchFontForCharacter(U'A', styled.family, styled.style);
        if (!face)
            return std::nullopt;
    }
    const int charset = platform::WindowsCharset(face->data);
    return BuildInstalledFont(faceName, std::move(face->data), charset, encodings);
}

std::optional<FontRecord> LoadInstalledFontForStandardName(std::string_view name, int encoding,
                                                           const EncodingTable &encodings)
{
    if (name.size() > kMaxFaceNameLength)
        return std::nullopt;
    auto face = platform::MatchFontFace(name);
    if (!face)
        return std::nullopt;
    return BuildInstalledFontForStandardName(name, std::move(face->data), encoding, encodings);
}

} // namespace fonts
