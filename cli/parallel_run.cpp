#include "cli/parallel_run.h"

#include "app/core/output_names.h"
#include "cli/row_order.h"

#include <exception>
#include <string>
#include <system_error>
#include <thread>

namespace cli {

// One worker thread's run: files one at a time, each as a run of its own, whose row 0 is reported
// to the shared observer as the file's row.
class ParallelRun::Worker final : public app::BatchObserver {
public:
    Worker(ParallelRun &owner, std::unique_ptr<app::StampImageConverter> converter)
        : owner_(owner), run_(*this, std::move(converter))
    {
    }

    app::FileResult Stamp(std::size_t row, const app::FileEntry &entry, const app::BatchSettings &settings,
                          const app::FileEntry *sharesOutputNameWith)
    {
        row_ = row;
        // Each worker's run sees one file; which rows share an output name only the whole list shows.
        if (sharesOutputNameWith)
            return Failed(app::SharedOutputNameReason(*sharesOutputNameWith,
                                                      app::OutputCopyPath(settings.outputFolder, entry.path)));
        try {
            if (run_.Run({entry}, settings) && run_.Results().size() == 1)
                return run_.Results().front();
            return Failed("the file could not be started");
        } catch (const std::exception &e) {
            return Failed(e.what());
        }
    }

    std::thread thread;

private:
    app::FileResult Failed(std::string reason)
    {
        RowStatus(row_, app::kStatusFailed);
        return {app::FileOutcome::Failed, {}, std::move(reason), {}, app::kStatusFailed};
    }

    // The whole run's calls are made by ParallelRun itself.
    void RunningChanged(bool) override {}
    void RowSelected(std::size_t) override {}
    void Progress(int) override {}

    void RowStatus(std::size_t, std::string_view text) override
    {
        std::lock_guard lock(owner_.mutex_);
        owner_.observer_.RowStatus(row_, text);
    }
    void StampLeftOut(std::size_t, std::size_t stamp, std::string_view reason) override
    {
        std::lock_guard lock(owner_.mutex_);
        owner_.observer_.StampLeftOut(row_, stamp, reason);
    }

    ParallelRun &owner_;
    std::size_t row_ = 0;
    app::BatchRun run_;
};

ParallelRun::ParallelRun(app::BatchObserver &observer, std::size_t jobs, const ConverterFactory &makeConverter)
    : observer_(observer), jobs_(jobs > 0 ? jobs : 1), makeConverter_(makeConverter),
      sequential_(observer, makeConverter())
{
}

ParallelRun::~ParallelRun() = default;

void ParallelRun::RequestStop()
{
    stopRequested_ = true;
    sequential_.RequestStop();
}

const std::vector<app::FileResult> &ParallelRun::Results() const
{
    return parallel_ ? results_ : sequential_.Results();
}

void ParallelRun::Run(std::vector<app::FileEntry> files, app::BatchSettings settings)
{
    parallel_ = jobs_ > 1 && files.size() > 1;
    if (!parallel_) {
        sequential_.Run(std::move(files), std::move(settings));
        return;
    }
    waitFor_ = EarlierRowsToWaitFor(files, settings);
    sharedOutputNames_.clear();
    if (settings.mode == app::OutputMode::CopyToFolder)
        sharedOutputNames_ = app::SharedOutputNames(files, settings.outputFolder);
    files_ = std::move(files);
    settings_ = std::move(settings);
    results_.assign(files_.size(), app::FileResult{});
    started_.assign(files_.size(), false);
    done_.assign(files_.size(), false);
    firstNotStarted_ = 0;
    doneCount_ = 0;
    inProgress_ = 0;
    oneStamped_ = false;
    RunInParallel();
}

void ParallelRun::RunInParallel()
{
    const std::size_t count = files_.size();
    // The converters are made on this thread, so that whatever their library sets up once for
    // the process is done before any worker starts.
    const std::size_t workers = std::min(jobs_, count);
    while (workers_.size() < workers)
        workers_.push_back(std::make_unique<Worker>(*this, makeConverter_()));
    observer_.RunningChanged(true);
    // The calling thread is the first worker, so the run goes on with fewer threads when the
    // system refuses one.
    for (std::size_t i = 1; i < workers; ++i) {
        Worker &worker = *workers_[i];
        try {
            worker.thread = std::thread([this, &worker] { Work(worker); });
        } catch (const std::system_error &) {
            break;
        }
    }
    Work(*workers_[0]);
    for (std::size_t i = 1; i < workers; ++i) {
        if (workers_[i]->thread.joinable())
            workers_[i]->thread.join();
    }
    observer_.Progress(0);
    stopRequested_ = false;
    observer_.RunningChanged(false);
    observer_.RowSelected(0);
}

void ParallelRun::Work(Worker &worker)
{
    const std::size_t count = files_.size();
    for (;;) {
        std::size_t row = count;
        {
            std::unique_lock lock(mutex_);
            for (;;) {
                if (stopRequested_)
                    return;
                row = NextReadyRow();
                if (row != count)
                    break;
                if (firstNotStarted_ == count)
                    return;
                // Every row left waits for a file in progress, whose end wakes this worker.
                rowDone_.wait(lock);
            }
            started_[row] = true;
            ++inProgress_;
            observer_.RowSelected(row);
        }
        // files_ and settings_ stay as they are until every worker has ended.
        const app::FileEntry *sharesName =
            row < sharedOutputNames_.size() && sharedOutputNames_[row] ? &files_[*sharedOutputNames_[row]] : nullptr;
        app::FileResult result = worker.Stamp(row, files_[row], settings_, sharesName);
        {
            std::lock_guard lock(mutex_);
            done_[row] = true;
            ++doneCount_;
            --inProgress_;
            oneStamped_ = oneStamped_ || result.outcome == app::FileOutcome::Succeeded;
            results_[row] = std::move(result);
            observer_.FileDone(row, results_[row]);
            observer_.Progress(static_cast<int>(100 * doneCount_ / count));
        }
        rowDone_.notify_all();
    }
}

std::size_t ParallelRun::NextReadyRow()
{
    const std::size_t count = files_.size();
    while (firstNotStarted_ < count && started_[firstNotStarted_])
        ++firstNotStarted_;
    // One file at a time until one has been stamped: what the libraries set up on first use
    // (ImageMagick's coder and delegate lists, fontconfig's caches) is then in place before a
    // second thread reads it. Every file gets the same stamps, so one sets up what all need.
    if (!oneStamped_ && inProgress_ > 0)
        return count;
    for (std::size_t row = firstNotStarted_; row < count; ++row) {
        if (started_[row])
            continue;
        bool ready = true;
        for (std::size_t earlier : waitFor_[row])
            ready = ready && done_[earlier];
        if (ready)
            return row;
    }
    return count;
}

} // namespace cli
