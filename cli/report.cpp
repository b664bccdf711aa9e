#include "cli/report.h"

#include "cli/printable.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace cli {

namespace {

void PrintLine(std::FILE *stream, const std::string &line)
{
    std::fputs(Printable(line).c_str(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

} // namespace

TerminalReport::TerminalReport(const std::vector<app::FileEntry> &files, std::vector<RowNote> rows,
                               app::OutputMode mode, bool quiet)
    : rows_(std::move(rows)), mode_(mode), quiet_(quiet)
{
    for (const app::FileEntry &file : files)
        names_.push_back(file.path.string());
    progressWanted_ = !quiet_ && isatty(STDERR_FILENO) == 1;
}

void TerminalReport::RunningChanged(bool running)
{
    running_ = running;
    if (!running)
        ClearProgress();
}

void TerminalReport::RowSelected(std::size_t row)
{
    current_ = row;
    ShowProgress();
}

void TerminalReport::RowStatus(std::size_t, std::string_view) {}

void TerminalReport::Progress(int percent)
{
    percent_ = percent;
}

void TerminalReport::FileDone(std::size_t row, const app::FileResult &result)
{
    if (quiet_ || row >= names_.size())
        return;
    std::string line = names_[row] + ": ";
    switch (result.outcome) {
    case app::FileOutcome::Succeeded:
        line += app::kStatusSucceeded;
        if (mode_ == app::OutputMode::CopyToFolder)
            line += " -> " + result.output.string();
        break;
    case app::FileOutcome::Failed:
        line += std::string(app::kStatusFailed) + " (" + result.reason + ")";
        break;
    case app::FileOutcome::Skipped:
        if (result.skip == app::SkipKind::AlreadyStamped)
            line += std::string(app::kStatusSkipped) + " (" + result.reason + ")";
        else if (result.skip == app::SkipKind::NothingSelected)
            line += std::string(app::kStatusNothingStamped) + " (" + result.reason + ")";
        else if (rows_[row].status == app::kStatusReady)
            line += std::string(app::kStatusIncorrectPassword) + " (" + rows_[row].ifLocked + ")";
        else
            line += std::string(rows_[row].status) + " (" + rows_[row].reason + ")";
        break;
    case app::FileOutcome::NotReached:
        line += std::string(rows_[row].status) + " (not stamped: the run was stopped)";
        break;
    }
    ClearProgress();
    PrintLine(stdout, line);
    if (!result.note.empty())
        PrintLine(stderr, "plattero-cli: note: " + names_[row] + ": " + result.note);
}

void TerminalReport::StampLeftOut(std::size_t row, std::size_t stamp, std::string_view reason)
{
    ClearProgress();
    PrintLine(stderr, "plattero-cli: warning: " + names_[row] + ": stamp " + std::to_string(stamp + 1) +
                          " left out: " + std::string(reason));
}

int ExitStatus(const std::vector<app::FileResult> &results)
{
    const auto fine = [](const app::FileResult &result) {
        return result.outcome == app::FileOutcome::Succeeded ||
               (result.outcome == app::FileOutcome::Skipped && result.skip == app::SkipKind::AlreadyStamped);
    };
    return !results.empty() && std::all_of(results.begin(), results.end(), fine) ? kAllStamped : kSomeNotStamped;
}

int ExitStatus(platform::ErrorKind kind)
{
    return kind == platform::ErrorKind::Usage ? kUsageError : kSomeNotStamped;
}

int TerminalReport::Finish(const std::vector<app::FileResult> &results)
{
    std::size_t stamped = 0;
    std::size_t alreadyStamped = 0;
    for (std::size_t row = 0; row < results.size(); ++row) {
        if (results[row].outcome == app::FileOutcome::Succeeded)
            ++stamped;
        else if (results[row].outcome == app::FileOutcome::Skipped && results[row].skip == app::SkipKind::AlreadyStamped)
            ++alreadyStamped;
        else if (results[row].outcome == app::FileOutcome::NotReached)
            FileDone(row, results[row]);
    }
    ClearProgress();
    if (results.empty()) {
        PrintLine(stderr, "plattero-cli: no PDF documents found in the given folders; nothing was stamped.");
    } else if (!quiet_) {
        std::string summary = "Stamped " + std::to_string(stamped) + " of " + std::to_string(results.size()) +
                              (results.size() == 1 ? " file" : " files");
        if (alreadyStamped > 0)
            summary += "; " + std::to_string(alreadyStamped) + " already stamped";
        PrintLine(stderr, summary + ".");
    }
    return ExitStatus(results);
}

void TerminalReport::ShowProgress()
{
    if (!progressWanted_ || !running_ || current_ >= names_.size())
        return;
    std::string line = "\r\033[K[" + std::to_string(percent_) + "%] " + std::to_string(current_ + 1) + "/" +
                       std::to_string(names_.size()) + " " + Printable(names_[current_]);
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    progressShown_ = true;
}

void TerminalReport::ClearProgress()
{
    if (!progressShown_)
        return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    progressShown_ = false;
}

} // namespace cli
