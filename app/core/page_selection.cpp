/*
 * Turns a stored page selection into one flag byte per page and words the note for custom ranges
 * that overshoot the document. PageSelectionFromValue bounds the raw number, PageFlags marks pages
 * in a zeroed vector, and PagesBeyondNote scans the expression on its own, without the parser. The
 * functions share no state and need no order of calls.
 */
#include "app/core/page_selection.h"

#include "app/core/page_range_parser.h"

namespace app {

PageSelection PageSelectionFromValue(int value)
{
    // The test relies on All and Custom being the lowest and highest enumerators: 5 passes, 7
    // gives All.
    if (value < static_cast<int>(PageSelection::All) || value > static_cast<int>(PageSelection::Custom))
        return PageSelection::All;
    return static_cast<PageSelection>(value);
}

std::vector<std::uint8_t> PageFlags(PageSelection selection, std::string_view customPages, int pageCount)
{
    if (pageCount < 1)
        return {};
    std::vector<std::uint8_t> flags(static_cast<std::size_t>(pageCount), 0);
    // Flag i belongs to page i + 1: even pages have odd indices.
    const auto selectEvery = [&](std::size_t firstIndex, std::size_t step) {
        for (std::size_t i = firstIndex; i < flags.size(); i += step)
            flags[i] = 1;
    };
    switch (selection) {
    case PageSelection::First:
        flags.front() = 1;
        break;
    case PageSelection::Last:
        flags.back() = 1;
        break;
    case PageSelection::Even:
        selectEvery(1, 2);
        break;
    case PageSelection::Odd:
        selectEvery(0, 2);
        break;
    case PageSelection::Custom: {
        PageRangeParser parser;
        if (parser.Parse(customPages, pageCount)) {
            for (int page : parser.Pages()) {
                // Page 1 lands at index 0; the test keeps the index inside flags whatever the
                // parser returned.
                if (page >= 1 && page <= pageCount)
                    flags[static_cast<std::size_t>(page - 1)] = 1;
            }
        }
        break;
    }
    case PageSelection::All:
    default:
        selectEvery(0, 1);
        break;
    }
    return flags;
}

std::string PagesBeyondNote(PageSelection selection, std::string_view customPages, int pageCount)
{
    if (selection != PageSelection::Custom || pageCount < 1)
        return {};
    // The highest number in the expression, saturated: digits are all it can name pages with.
    long long highest = 0;
    // -1 means that no digits are pending, so a run of separators leaves highest alone.
    long long number = -1;
    const auto endNumber = [&] {
        if (number > highest)
            highest = number;
        number = -1;
    };
    for (char c : customPages) {
        if (c >= '0' && c <= '9') {
            number = (number < 0 ? 0 : number) * 10 + (c - '0');
            // Capping after each digit keeps the next multiplication by ten far inside long long.
            if (number > 1'000'000'000)
                number = 1'000'000'000;
        } else {
            endNumber();
        }
    }
    // Closes a number that runs to the end of the text: "2-12" yields 2 at the hyphen and 12 here,
    // so a document of 10 pages gets the note.
    endNumber();
    if (highest <= pageCount)
        return {};
    return "the page range names page " + std::to_string(highest) + ", but the document has " +
           std::to_string(pageCount) + (pageCount == 1 ? " page" : " pages") +
           "; numbers beyond it count as its last page";
}

} // namespace app
