/*
 * Opens a log file up front and later writes it as CSV in one go; the stream passes from Open to
 * the object, whose Write closes it.
 */
#include "cli/bates_log.h"

#include "app/core/bates_log.h"

#include <cerrno>
#include <cstring>

namespace cli {

platform::Result<std::unique_ptr<BatesLog>> BatesLog::Open(const std::filesystem::path &path)
{
    std::FILE *file = std::fopen(path.c_str(), "w");
    if (!file)
        return platform::Fail(platform::ErrorKind::Write,
                              "cannot write the Bates log '" + path.string() + "': " + std::strerror(errno));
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
    std::vector<std::string> listingProblems;
    // Rows that did not fail add an empty string, which keeps the positions in step with rows.
    for (const RowNote &row : rows)
        listingProblems.push_back(row.status == app::kStatusFailed ? row.reason : std::string());
    const std::string text = app::BatesLogCsv(files, results, plan, listingProblems);
    const bool written = std::fwrite(text.data(), 1, text.size(), file_) == text.size();
    // Closing flushes the buffer, so a full disk may show only here. The stream is then gone, so
    // Write can be called only once.
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    return written && closed;
}

} // namespace cli
