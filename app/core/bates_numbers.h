// Bates numbers across a run: "\N[ABC000101]" in a text stamp numbers every stamped page of the
// whole run, continuing from file to file in the order of the list. The numbers are decided
// before anything is stamped, from the page counts found when the files were listed and the page
// selection, so that files stamped at the same time get the same numbers as one after the other,
// and a file that fails keeps its numbers (the files after it are not renumbered).
#pragma once

#include "app/core/batch_run.h"
#include "compose/dynamic_text.h"

#include <optional>
#include <string>
#include <vector>

namespace app {

class BatesPlan {
public:
    BatesPlan() = default;
    // The numbers of the files as listed; nothing to number when no enabled text stamp holds a
    // Bates token (the first one found decides the prefix and width shown in the log).
    BatesPlan(const std::vector<FileEntry> &files, const BatchSettings &settings);

    bool numbering() const { return token_.has_value(); }
    // How many pages the run numbers before row's first stamped page, and how many it numbers in row.
    long long Offset(std::size_t row) const { return row < offsets_.size() ? offsets_[row] : 0; }
    long long Pages(std::size_t row) const { return row < pages_.size() ? pages_[row] : 0; }
    // The numbers of row's first and last stamped pages as written ("ABC000101"); empty when the
    // row numbers no page.
    std::string FirstNumber(std::size_t row) const;
    std::string LastNumber(std::size_t row) const;
    // The number the next run starts at (after the last number this run reserves).
    long long NextStart() const;
    // The numbers the run reserves: "ABC000101 to ABC000109", or "none".
    std::string Range() const;
    // The number written for `number` ("ABC000110").
    std::string Written(long long number) const;

private:
    std::optional<compose::BatesToken> token_;
    long long first_ = 0;
    std::vector<long long> offsets_;
    std::vector<long long> pages_;
};

} // namespace app
