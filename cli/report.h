// What a run shows on the terminal: one status line per file on standard output, a progress
// line on standard error when that is a terminal, warnings and a summary on standard error.
#pragma once

#include "app/core/batch_run.h"
#include "cli/job.h"
#include "platform/result.h"

#include <vector>

namespace cli {

// The exit status of a run (and kUsageError when the command line needs fixing).
inline constexpr int kAllStamped = 0;
inline constexpr int kSomeNotStamped = 1;
inline constexpr int kUsageError = 2;

// kAllStamped when every file was stamped or skipped as already stamped, else kSomeNotStamped.
int ExitStatus(const std::vector<app::FileResult> &results);
// The exit status of a run that stopped before stamping anything: kUsageError for a command line,
// profile or named file that needs fixing, kSomeNotStamped for any other failure.
int ExitStatus(platform::ErrorKind kind);

// What a run shows, and the exit status it ends with.
class RunReport : public app::BatchObserver {
public:
    // Prints the rows the run did not reach and the summary; answers the exit status.
    virtual int Finish(const std::vector<app::FileResult> &results) = 0;
};

class TerminalReport final : public RunReport {
public:
    // quiet leaves out the status lines, the progress and the summary.
    TerminalReport(std::vector<app::FileEntry> const &files, std::vector<RowNote> rows, app::OutputMode mode,
                   bool quiet);

    void RunningChanged(bool running) override;
    void RowSelected(std::size_t row) override;
    void RowStatus(std::size_t row, std::string_view text) override;
    void Progress(int percent) override;
    void FileDone(std::size_t row, const app::FileResult &result) override;
    void StampLeftOut(std::size_t row, std::size_t stamp, std::string_view reason) override;

    // Prints the rows the run did not reach and the summary; answers the exit status:
    // 0 when every file was stamped, 1 otherwise.
    int Finish(const std::vector<app::FileResult> &results) override;

private:
    void ShowProgress();
    void ClearProgress();

    std::vector<std::string> names_;
    std::vector<RowNote> rows_;
    app::OutputMode mode_;
    bool quiet_;
    bool progressShown_ = false;
    bool progressWanted_ = false;
    bool running_ = false;
    std::size_t current_ = 0;
    int percent_ = 0;
};

} // namespace cli
