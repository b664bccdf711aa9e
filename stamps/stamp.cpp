/*
 * Merges one page's findings into a stamp's running total: flags once set stay set, and characters
 * are appended only when new.
 */
#include "stamps/stamp.h"

#include <string_view>

namespace stamps {

void StampFindings::Add(const StampFindings &page)
{
    defaultFontSize = defaultFontSize || page.defaultFontSize;
    skipped = skipped || page.skipped;
    underlayOnSigned = underlayOnSigned || page.underlayOnSigned;
    // The same text on a thousand pages names each character once.
    const std::string_view characters = page.leftOutCharacters;
    std::size_t i = 0;
    while (i < characters.size()) {
        // Continuation bytes have 10 as their top bits, so C3 A9 is taken as one character of
        // length 2.
        std::size_t length = 1;
        while (i + length < characters.size() && (characters[i + length] & 0xC0) == 0x80)
            ++length;
        const std::string_view character = characters.substr(i, length);
        if (leftOutCharacters.find(character) == std::string::npos)
            leftOutCharacters.append(character);
        i += length;
    }
}

} // namespace stamps
