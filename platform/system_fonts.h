// Installed fonts through fontconfig: the font file of a face name, its Windows character set,
// and the families the stamp editor offers.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Windows character sets as fonts report them.
inline constexpr int kAnsiCharset = 0;
inline constexpr int kSymbolCharset = 2;
inline constexpr int kShiftJisCharset = 128;
inline constexpr int kHangulCharset = 129;
inline constexpr int kGb2312Charset = 134;
inline constexpr int kChineseBig5Charset = 136;

struct FontStyle {
    bool bold = false;
    bool italic = false;
};

struct FontFace {
    // The font file of the chosen face. A face of a TrueType collection (.ttc) is extracted
    // into a standalone font file that holds that face's tables only; any other file is
    // delivered unchanged, whatever its format (callers check the format).
    std::vector<std::uint8_t> data;
    std::string file;  // the file fontconfig chose
    int faceIndex = 0; // the face's index in that file
    std::string family;
};

// The installed font that fontconfig chooses for a face name. Like the Windows font mapper it
// substitutes a font for an unknown name. Empty when nothing matches or the file can't be read.
std::optional<FontFace> MatchFontFace(std::string_view faceName, FontStyle style = {});

// The installed face that fontconfig chooses to show `character` in the generic `family`
// ("serif", "sans-serif", "monospace"): the best match whose character map holds it. Only
// TrueType and CFF faces count. Empty when no installed font has the character.
std::optional<FontFace> MatchFontForCharacter(char32_t character, std::string_view family, FontStyle style = {});

// The Windows character set of a standalone font file: kSymbolCharset when it has a Windows
// Symbol (3,0) character map; else the double-byte set its OS/2 code page bits name (bits 17,
// 18, 19, 20: Shift-JIS, GB2312, Hangul, Big5); else kAnsiCharset. Fonts that claim several of
// those code pages get GB2312 when it is among them, else the first claimed.
int WindowsCharset(std::span<const std::uint8_t> font);

// Face `index` of a TrueType collection as a standalone font file. Empty for data that is not a
// well-formed collection, or an index outside it.
std::optional<std::vector<std::uint8_t>> ExtractCollectionFace(std::span<const std::uint8_t> ttc,
                                                               int index);

// Family names of the installed TrueType, CFF (OpenType) and Type 1 fonts, sorted, without
// duplicates.
std::vector<std::string> InstalledFontFamilies();

// The face names a stamp may name: every family, and "<family> Bold", "<family> Italic" and
// "<family> Bold Italic" where the family has that style; names of more than 31 bytes are left
// out (no face name that long is found). Sorted, without duplicates.
std::vector<std::string> InstalledFaceNames();

// A face name split into its family and the style words at its end ("Liberation Serif Bold
// Italic" is "Liberation Serif", bold and italic).
struct StyledName {
    std::string family;
    FontStyle style;
};
StyledName SplitStyle(std::string_view faceName);

} // namespace platform
