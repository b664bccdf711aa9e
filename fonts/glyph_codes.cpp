#include "fonts/glyph_codes.h"

#include "fonts/font_streams.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace fonts {

namespace {

// One-byte codes: every byte below 0x80 but 0 (CID 0 is the missing glyph's) and those a literal
// string must escape (line ends, parentheses, the backslash).
constexpr std::array<std::uint8_t, 6> kPassedOverBytes{0x00, 0x0A, 0x0D, 0x28, 0x29, 0x5C};
constexpr std::uint32_t kOneByteCodes = 0x80 - kPassedOverBytes.size();
constexpr std::uint32_t kFirstTwoByteCode = 0x8000;
constexpr std::uint32_t kTwoByteCodes = 0x10000 - kFirstTwoByteCode;

constexpr std::string_view kCMapTail = "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";

std::string Hex(const GlyphCode &code)
{
    char hex[16];
    if (code.length == 1)
        std::snprintf(hex, sizeof hex, "<%02X>", static_cast<unsigned>(code.value));
    else
        std::snprintf(hex, sizeof hex, "<%04X>", static_cast<unsigned>(code.value));
    return hex;
}

std::string CodeSpace(GlyphCoding coding)
{
    if (coding == GlyphCoding::Identity)
        return "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    return "2 begincodespacerange\n<00> <7F>\n<8000> <FFFF>\nendcodespacerange\n";
}

std::string CMapHead(std::string_view ordering, std::string_view name, int type, GlyphCoding coding)
{
    return "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
           "/CIDSystemInfo << /Registry (Adobe) /Ordering (" +
           std::string(ordering) + ") /Supplement 0 >> def\n/CMapName /" + std::string(name) +
           " def\n/CMapType " + std::to_string(type) + " def\n" + CodeSpace(coding);
}

} // namespace

std::optional<GlyphCode> ShortGlyphCode(std::uint32_t index)
{
    if (index < kOneByteCodes) {
        std::uint32_t byte = index;
        for (std::uint8_t passed : kPassedOverBytes) // ascending: each one at or below moves it up
            byte += byte >= passed ? 1 : 0;
        return GlyphCode{byte, 1};
    }
    index -= kOneByteCodes;
    if (index < kTwoByteCodes)
        return GlyphCode{kFirstTwoByteCode + index, 2};
    return std::nullopt;
}

std::string GlyphCodeBytes(const GlyphCode &code)
{
    std::string bytes;
    if (code.length == 2)
        bytes.push_back(static_cast<char>((code.value >> 8) & 0xFF));
    bytes.push_back(static_cast<char>(code.value & 0xFF));
    return bytes;
}

std::string ShortCodesCMap(std::string_view name)
{
    return CMapHead("Identity", name, 1, GlyphCoding::Short) +
           "2 begincidrange\n<00> <7F> 0\n<8000> <FFFF> 32768\nendcidrange\n" + std::string(kCMapTail);
}

std::string GlyphCodeToUnicode(GlyphCoding coding,
                               const std::vector<std::pair<GlyphCode, const std::u32string *>> &texts)
{
    std::string cmap = CMapHead("UCS", "Adobe-Identity-UCS", 2, coding);
    std::vector<std::string> entries;
    for (const auto &[code, text] : texts) {
        if (!text || text->empty())
            continue;
        std::string entry = Hex(code) + " <";
        for (char32_t c : *text)
            AppendUtf16Hex(entry, c);
        entries.push_back(entry + ">\n");
    }
    // Sections of at most 100 entries, as CMap readers expect.
    for (std::size_t first = 0; first < entries.size(); first += 100) {
        const std::size_t count = std::min<std::size_t>(100, entries.size() - first);
        cmap += std::to_string(count) + " beginbfchar\n";
        for (std::size_t i = first; i < first + count; ++i)
            cmap += entries[i];
        cmap += "endbfchar\n";
    }
    return cmap + std::string(kCMapTail);
}

} // namespace fonts
