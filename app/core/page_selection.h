// Which pages of a document a run stamps: the page selection of the profile ("psel" and, for
// custom pages, the range expression "cpages") turned into one flag byte per page.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace app {

// The values of "psel".
enum class PageSelection {
    All = 0,
    First = 1,
    Last = 2,
    Even = 3,
    Odd = 4,
    Custom = 5,
};

// The selection of a "psel" value; a value outside 0..5 selects all pages.
PageSelection PageSelectionFromValue(int value);

// The flags handed to the engine: pageCount bytes, byte p - 1 is 1 when page p is stamped and 0
// otherwise. Custom pages are evaluated for this page count with duplicates removed; an expression
// that does not parse selects no page. A page count below 1 gives no flags.
std::vector<std::uint8_t> PageFlags(PageSelection selection, std::string_view customPages, int pageCount);

// What a row notes about custom pages that reach beyond a document of pageCount pages (such a
// number counts as the last page); empty when every named page is in the document or the
// selection is not custom.
std::string PagesBeyondNote(PageSelection selection, std::string_view customPages, int pageCount);

} // namespace app
