// Shared by the batch run's and plattero-cli's file tests: an observer that records what a run
// reports, and the checks of stamped files.
#pragma once

#include "app/core/batch_run.h"
#include "app/core/document_open.h"
#include "tests/support/pdf_checks.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <sys/resource.h>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace batch_checks {

// Every call of the observer, in order.
class Recorder : public app::BatchObserver {
public:
    void RunningChanged(bool running) override { events.push_back(running ? "running" : "idle"); }
    void RowSelected(std::size_t row) override { events.push_back("select " + std::to_string(row)); }
    void RowStatus(std::size_t row, std::string_view text) override
    {
        events.push_back(std::to_string(row) + " " + std::string(text));
        statuses.resize(std::max(statuses.size(), row + 1));
        statuses[row].emplace_back(text);
    }
    void Progress(int percent) override { progress.push_back(percent); }
    void FileDone(std::size_t row, const app::FileResult &result) override
    {
        done.push_back(row);
        if (onFileDone)
            onFileDone(row, result);
    }
    void StampLeftOut(std::size_t row, std::size_t stamp, std::string_view reason) override
    {
        leftOut.push_back(std::to_string(row) + ":" + std::to_string(stamp) + " " + std::string(reason));
    }

    // The last status text of a row, "" when it got none.
    std::string Last(std::size_t row) const
    {
        return row < statuses.size() && !statuses[row].empty() ? statuses[row].back() : "";
    }

    std::vector<std::string> events;
    std::vector<std::vector<std::string>> statuses;
    std::vector<int> progress;
    std::vector<std::size_t> done;
    std::vector<std::string> leftOut;
    std::function<void(std::size_t, const app::FileResult &)> onFileDone;
};

// Writes stop past a size limit while it lives, as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(std::uintmax_t bytes)
    {
        previousHandler_ = signal(SIGXFSZ, SIG_IGN); // a write past the limit fails with EFBIG instead
        getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit limited = saved_;
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved_);
        signal(SIGXFSZ, previousHandler_);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    rlimit saved_{};
    sighandler_t previousHandler_ = SIG_DFL;
};

// A listed file as the desktop program lists it: probed for its page count with the password.
inline app::FileEntry Listed(const std::filesystem::path &path, const std::string &password = "")
{
    app::FileEntry entry;
    entry.path = path;
    entry.password = app::Secret(password);
    const app::ProbeResult probe = app::ProbeFile(path, entry.password);
    entry.pageCount = probe.opened ? probe.pageCount : 0;
    return entry;
}

// One text stamp of the profile's defaults with this text.
inline app::StampRecord TextStamp(const std::string &text)
{
    app::StampRecord stamp = app::DefaultStamp(app::StampDefaults::BatchRun);
    stamp.scheck = 1;
    stamp.stype = app::kTextStamp;
    stamp.stext = text;
    stamp.safont = "Helvetica";
    return stamp;
}

// The names in a folder, hidden ones included.
inline std::set<std::string> Names(const std::filesystem::path &folder)
{
    std::set<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// A stamped file: the old bytes unchanged in front, an update after them, and readers accept it.
inline void ExpectStampedUpdateOf(const std::filesystem::path &file, const std::string &original,
                                  const std::string &password = "")
{
    const std::string bytes = testing_support::ReadFile(file);
    EXPECT_GT(bytes.size(), original.size()) << file;
    EXPECT_EQ(bytes.compare(0, original.size(), original), 0) << file << ": the original bytes changed";
    std::string report;
    EXPECT_EQ(testing_support::QpdfCheck(file, password, &report), 0) << file << "\n" << report;
}

// The stamp's text is on exactly the given pages (1-based) among pages 1 to pageCount.
inline void ExpectStampTextOnPages(const std::filesystem::path &file, const std::string &text,
                                   const std::set<int> &pages, int pageCount, const std::string &password = "")
{
    for (int page = 1; page <= pageCount; ++page) {
        const bool found = testing_support::PdfText(file, page, password).find(text) != std::string::npos;
        EXPECT_EQ(found, pages.count(page) == 1) << file << " page " << page << ": '" << text << "'";
    }
}

} // namespace batch_checks
