/*
 * Decides the Bates numbers of a run before stamping. The constructor finds the token and builds
 * two parallel tables, the pages numbered before each file and within it; the other methods only
 * read them. Without a token the tables stay empty and the texts come out empty or "none".
 */
#include "app/core/bates_numbers.h"

#include "app/core/page_selection.h"

#include <algorithm>

namespace app {

BatesPlan::BatesPlan(const std::vector<FileEntry> &files, const BatchSettings &settings)
{
    for (const RunStamp &stamp : settings.stamps) {
        const auto *text = stamp.stamp ? std::get_if<stamps::TextStamp>(&*stamp.stamp) : nullptr;
        if (text && (token_ = compose::FindBatesToken(text->text)))
            break;
    }
    if (!token_)
        return;
    first_ = settings.batesStart.value_or(token_->start);
    long long total = 0;
    for (const FileEntry &file : files) {
        // A count of -1 (not counted) is raised to 0, so such a file gets no numbers.
        const std::vector<std::uint8_t> flags =
            PageFlags(settings.pages.selection, settings.pages.customPages, std::max(file.pageCount, 0));
        const auto pages = static_cast<long long>(std::count_if(flags.begin(), flags.end(), [](std::uint8_t f) {
            return f != 0;
        }));
        // Files with 3, 0 and 2 selected pages get offsets 0, 3 and 3.
        offsets_.push_back(total);
        pages_.push_back(pages);
        total += pages;
    }
}

std::string BatesPlan::Written(long long number) const
{
    return token_ ? token_->Format(number, 0) : std::string();
}

std::string BatesPlan::FirstNumber(std::size_t row) const
{
    if (!token_ || Pages(row) == 0)
        return {};
    return token_->Format(first_, Offset(row));
}

std::string BatesPlan::LastNumber(std::size_t row) const
{
    if (!token_ || Pages(row) == 0)
        return {};
    // Offsets count from zero, hence the minus one: offset 3 with 2 pages ends at 4.
    return token_->Format(first_, Offset(row) + Pages(row) - 1);
}

std::string BatesPlan::Range() const
{
    const long long total = offsets_.empty() ? 0 : offsets_.back() + pages_.back();
    if (!token_ || total == 0)
        return "none";
    return token_->Format(first_, 0) + " to " + token_->Format(first_, total - 1);
}

long long BatesPlan::NextStart() const
{
    if (!token_)
        return 0;
    const long long total = offsets_.empty() ? 0 : offsets_.back() + pages_.back();
    // With start 101, step 1 and five pages, the next run starts at 106.
    return first_ + token_->step * total;
}

} // namespace app
