// Text at the boundary between the engine (Windows-1252 bytes) and the user interface and
// Profile.ini (UTF-8). File paths are not converted: they stay UTF-8 bytes for the file system.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// Windows-1252 bytes as UTF-8. The five codes that Windows-1252 leaves undefined (0x81, 0x8D,
// 0x8F, 0x90, 0x9D) become the C1 control characters of the same value, as Windows converts
// them, so that they come back unchanged from Windows1252FromUtf8.
std::string Utf8FromWindows1252(std::string_view bytes);

// UTF-8 as Windows-1252 bytes. A character that Windows-1252 cannot hold becomes '?', and so
// does every byte that is not part of a well-formed UTF-8 sequence (overlong forms, surrogates,
// values above U+10FFFF, cut sequences). No "best fit" letters: 'ā' becomes '?', not 'a'.
std::string Windows1252FromUtf8(std::string_view text);

// Whether the bytes are well-formed UTF-8 throughout.
bool IsWellFormedUtf8(std::string_view text);

// The first maxChars characters of a UTF-8 text, never splitting a character. A character
// starts at every byte that is not a continuation byte (10xxxxxx), so malformed text is cut
// without reading past its end.
std::string_view Utf8Prefix(std::string_view text, std::size_t maxChars);

// Whether a and b are the same apart from the case of the ASCII letters A-Z (font and family
// names), independently of the locale.
bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b);

} // namespace platform
