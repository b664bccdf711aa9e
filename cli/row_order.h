// Which rows of a run touch the same file, so that stamping several files at a time keeps the
// outcome of one after the other: two rows that read or write a common file (the document, its
// backup, its copy in the output folder) are stamped in row order, the later one starting only
// when the earlier one is done. A file listed twice is thus never stamped by two threads at once.
// (Two inputs of one base name in the folder mode are refused; see app/core/output_names.h.)
#pragma once

#include "app/core/batch_run.h"

#include <cstddef>
#include <vector>

namespace cli {

// For each row, the earlier rows that must be done before it starts (the last earlier row per
// shared file; waiting for it waits for the ones before it too).
std::vector<std::vector<std::size_t>> EarlierRowsToWaitFor(const std::vector<app::FileEntry> &files,
                                                           const app::BatchSettings &settings);

} // namespace cli
