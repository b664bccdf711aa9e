// The production log of a run with Bates numbers (--bates-log FILE), as app/core/bates_log.h
// writes it, in a file opened before the run.
#pragma once

#include "app/core/bates_numbers.h"
#include "app/core/batch_run.h"
#include "cli/job.h"
#include "platform/result.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace cli {

class BatesLog {
public:
    // Opens (creates or empties) the log before the run, so that a log that cannot be written
    // stops the run before anything is stamped. Or why it cannot be opened.
    static platform::Result<std::unique_ptr<BatesLog>> Open(const std::filesystem::path &path);
    ~BatesLog();
    BatesLog(const BatesLog &) = delete;
    BatesLog &operator=(const BatesLog &) = delete;

    // Writes the heading and the rows; false when the log could not be written whole.
    // rows: what the listing found about each file.
    bool Write(const std::vector<app::FileEntry> &files, const std::vector<RowNote> &rows,
               const std::vector<app::FileResult> &results, const app::BatesPlan &plan);

private:
    explicit BatesLog(std::FILE *file) : file_(file) {}
    std::FILE *file_;
};

} // namespace cli
