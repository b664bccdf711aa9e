// What a run prints with --json: one JSON object per file on standard output, a line of its own
// as soon as the file's result is final, so that the lines of several runs (several machines)
// can be gathered into one report. Errors and the summary still go to standard error.
#pragma once

#include "app/core/batch_run.h"
#include "cli/job.h"
#include "cli/report.h"

#include <map>
#include <string>
#include <vector>

namespace cli {

class JsonReport final : public RunReport {
public:
    // version goes into every line (which program stamped the file); quiet leaves out the summary
    // on standard error.
    JsonReport(const std::vector<app::FileEntry> &files, std::vector<RowNote> rows, std::string version, bool quiet);

    void RunningChanged(bool) override {}
    void RowSelected(std::size_t) override {}
    void RowStatus(std::size_t, std::string_view) override {}
    void Progress(int) override {}
    void FileDone(std::size_t row, const app::FileResult &result) override;
    void StampLeftOut(std::size_t row, std::size_t stamp, std::string_view reason) override;

    int Finish(const std::vector<app::FileResult> &results) override;

private:
    std::vector<std::string> names_;
    std::vector<RowNote> rows_;
    std::string version_;
    bool quiet_;
    std::map<std::size_t, std::vector<std::string>> leftOut_; // per row, until its line is printed
    std::vector<bool> printed_;
};

} // namespace cli
