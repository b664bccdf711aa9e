// Loading installed fonts into font records: through fontconfig by name, or from font bytes
// already in memory.
#pragma once

#include "fonts/encodings.h"
#include "fonts/font_record.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace fonts {

// Face names are limited to 31 bytes, like the face name of a Windows logical font.
inline constexpr std::size_t kMaxFaceNameLength = 31;

// A font loaded by face name: `fontData` is the face's font file and `charset` its Windows
// character set. Kind TrueType, also for CFF outlines. Empty when the data is not a TrueType or
// OpenType font, or its tables are malformed or lack a format 4 Windows character map.
std::optional<FontRecord> BuildInstalledFont(std::string_view faceName,
                                             std::vector<std::uint8_t> fontData, int charset,
                                             const EncodingTable &encodings);

// A Type 1 font (.pfb, .pfa, .t1 file) loaded by face name: kind Type1, written as a simple font
// with its program embedded; byte codes are given to characters as text uses them. Empty when
// the file cannot be read as a Type 1 font.
std::optional<FontRecord> BuildInstalledType1Font(std::string_view faceName, std::span<const std::uint8_t> fontData);

// An installed font that stands in for a standard font `name` requested with `encoding`. The
// encoding may change to what the font's character maps offer: a Windows Symbol map makes it
// kBuiltinEncoding, a request for the built-in encoding takes "winansi" from a Unicode map or
// "macroman" from a Mac Roman map. Kind Cff with a "CFF " table, else TrueType (which needs
// "glyf" and "loca"). Charset 0. Empty when the font can't serve the encoding.
std::optional<FontRecord> BuildInstalledFontForStandardName(std::string_view name,
                                                            std::vector<std::uint8_t> fontData,
                                                            int encoding,
                                                            const EncodingTable &encodings);

// BuildInstalledFont on the face that fontconfig chooses for `faceName`, with its charset.
std::optional<FontRecord> LoadInstalledFont(std::string_view faceName,
                                            const EncodingTable &encodings);

// BuildInstalledFontForStandardName on the face that fontconfig chooses for `name`.
std::optional<FontRecord> LoadInstalledFontForStandardName(std::string_view name, int encoding,
                                                           const EncodingTable &encodings);

} // namespace fonts
