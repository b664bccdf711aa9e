// The batch run of plattero-cli, N files at a time. One file is stamped by one thread from start
// to end (the engine is single-threaded per document); each worker thread stamps its rows with
// its own picture converter (app::StampRow), and nothing of a document is shared. What the files
// of the run share (converted pictures, the staging folder in the output folder, the groups
// flushed to disk together) is one app::RunSession for all workers. With N = 1 the files are
// stamped one after the other by a single app::BatchRun on the calling thread, as the desktop
// program does.
//
// The observer sees the calls of one run over all files: RunningChanged(true), then per file
// RowSelected, its RowStatus texts, StampLeftOut and FileDone (a row held for its group's flush
// gets its final status and FileDone when the group ends), Progress after each file, and at
// the end Progress(0), RunningChanged(false) and RowSelected(0). With N > 1 the calls come from
// several threads, never two at a time, and the files' calls interleave in the order they happen.
// Rows that read or write a common file are stamped in row order (see row_order.h), and files
// are stamped one at a time until one has been stamped (see NextReadyRow).
//
// Threads rather than processes, because documents share nothing mutable in one process: the
// engine's state lives in each Stamper and Writer; poppler's parameters are made once under a
// lock (and its caches lock themselves); fontconfig and ImageMagick are thread-safe once set up,
// which the converters' construction and the first stamped file do with no second thread at work;
// nothing changes the locale, and numbers are written without it; temporary and staging folders
// get unique names (mkdtemp).
#pragma once

#include "app/core/batch_run.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace app {
class RunSession;
}

namespace cli {

class ParallelRun {
public:
    using ConverterFactory = std::function<std::unique_ptr<app::StampImageConverter>()>;

    // jobs: files stamped at a time, at least 1. makeConverter gives each worker its converter.
    ParallelRun(app::BatchObserver &observer, std::size_t jobs, const ConverterFactory &makeConverter);
    ~ParallelRun();
    ParallelRun(const ParallelRun &) = delete;
    ParallelRun &operator=(const ParallelRun &) = delete;

    // Runs on the calling thread until every file is done or a stop was requested.
    void Run(std::vector<app::FileEntry> files, app::BatchSettings settings);

    // The files in progress finish; no further file is started. One lock-free atomic store per
    // run, so a signal handler may call it.
    void RequestStop();

    std::size_t jobs() const { return jobs_; }

    // One result per file of the run; read it when Run has returned.
    const std::vector<app::FileResult> &Results() const;

private:
    class Worker;

    void RunInParallel();
    void Work(Worker &worker);
    // The final results of a group of held rows, to the observer.
    void Report(std::vector<std::pair<std::size_t, app::FileResult>> finished);
    // The first row not started yet whose earlier rows are all done; count when there is none,
    // or while no file has been stamped yet and one is in progress. Called with mutex_ held.
    std::size_t NextReadyRow();

    app::BatchObserver &observer_;
    std::size_t jobs_;
    ConverterFactory makeConverter_;
    app::BatchRun sequential_;
    std::vector<std::unique_ptr<Worker>> workers_;
    std::atomic<bool> stopRequested_{false};
    bool parallel_ = false;

    // The run in parallel: set before the workers start and only read while they run,
    std::vector<app::FileEntry> files_;
    app::BatchSettings settings_;
    std::vector<std::vector<std::size_t>> waitFor_;
    std::vector<std::optional<std::size_t>> sharedOutputNames_; // see app/core/output_names.h
    app::RunSession *session_ = nullptr; // shared by the workers while they run
    // and guarded by mutex_ (which also keeps the observer's calls apart).
    std::vector<app::FileResult> results_;
    std::vector<bool> started_;
    std::vector<bool> done_;
    std::size_t firstNotStarted_ = 0;
    std::size_t doneCount_ = 0;
    std::size_t inProgress_ = 0;
    bool oneStamped_ = false;
    std::mutex mutex_;
    std::condition_variable rowDone_;
};

} // namespace cli
