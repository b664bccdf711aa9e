// The production log of a run with Bates numbers: CSV with one row per file: path, first
// number, last number, pages, status. A file that was not stamped keeps the numbers it was given
// (the files after it are not renumbered), and its status says so.
#pragma once

#include "app/core/bates_numbers.h"
#include "app/core/batch_run.h"

#include <string>
#include <vector>

namespace app {

// The log's text. listingProblems[row], when given and not empty, is why the row was refused
// when it was listed ("not a PDF document that can be opened").
std::string BatesLogCsv(const std::vector<FileEntry> &files, const std::vector<FileResult> &results,
                        const BatesPlan &plan, const std::vector<std::string> &listingProblems = {});

// A CSV field: quoted when it holds a comma, a quote or a line break (quotes doubled).
std::string CsvField(const std::string &text);

} // namespace app
