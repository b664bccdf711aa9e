#include "cli/bates_log.h"

#include <cerrno>
#include <cstring>

namespace cli {

namespace {

std::string Status(const app::FileResult &result, const RowNote &row)
{
    switch (result.outcome) {
    case app::FileOutcome::Succeeded:
        return "stamped";
    case app::FileOutcome::Failed:
        return "failed, numbers reserved: " + result.reason;
    case app::FileOutcome::Skipped:
        if (result.skip == app::SkipKind::AlreadyStamped)
            return "skipped as already stamped, numbers reserved";
        // Found so when it was listed: its pages were not counted, so it has no numbers.
        if (row.status == app::kStatusFailed)
            return "failed: " + row.reason;
        return "skipped, locked: " + (row.status == app::kStatusReady ? row.ifLocked : row.reason);
    case app::FileOutcome::NotReached:
        break;
    }
    return "not reached (the run was stopped), numbers reserved";
}

} // namespace

std::string CsvField(const std::string &text)
{
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

std::unique_ptr<BatesLog> BatesLog::Open(const std::filesystem::path &path, std::string *error)
{
    std::FILE *file = std::fopen(path.c_str(), "w");
    if (!file) {
        if (error)
            *error = "cannot write the Bates log '" + path.string() + "': " + std::strerror(errno);
        return nullptr;
    }
    return std::unique_ptr<BatesLog>(new BatesLog(file));
}

BatesLog::~BatesLog()
{
    if (file_)
        std::fclose(file_);
}

bool BatesLog::Write(const std::vector<app::FileEntry> &files, const std::vector<RowNote> &rows,
                     const std::vector<app::FileResult> &results, const app::BatesPlan &plan)
{
    std::string text = "path,first number,last number,pages,status\n";
    for (std::size_t row = 0; row < files.size(); ++row) {
        const app::FileResult none;
        const app::FileResult &result = row < results.size() ? results[row] : none;
        text += CsvField(files[row].path.string()) + "," + CsvField(plan.FirstNumber(row)) + "," +
                CsvField(plan.LastNumber(row)) + "," + std::to_string(plan.Pages(row)) + "," +
                CsvField(Status(result, row < rows.size() ? rows[row] : RowNote{})) + "\n";
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), file_) == text.size();
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    return written && closed;
}

} // namespace cli
