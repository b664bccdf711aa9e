#include "app/core/batch_run.h"

#include "app/core/file_stamping.h"
#include "app/core/leftovers.h"
#include "app/core/output_names.h"
#include "app/core/run_session.h"
#include "engine/poppler_globals.h"
#include "platform/folders.h"

#include <exception>

namespace app {

namespace {

FileResult Failure(std::string reason) { return {FileOutcome::Failed, {}, std::move(reason), {}}; }

} // namespace

std::filesystem::path BackupPath(const std::filesystem::path &file)
{
    std::filesystem::path backup = file;
    backup += ".bak";
    return backup;
}

std::filesystem::path OutputCopyPath(const std::filesystem::path &folder, const std::filesystem::path &file)
{
    std::filesystem::path name = file.filename().stem();
    name += ".pdf";
    return folder / name;
}

BatchRun::BatchRun(BatchObserver &observer, std::unique_ptr<StampImageConverter> converter)
    : observer_(observer), converter_(converter ? std::move(converter) : std::make_unique<NoPictureDecoder>())
{
}

BatchRun::~BatchRun()
{
    RequestStop();
    Wait();
}

bool BatchRun::Begin(std::vector<FileEntry> files, BatchSettings settings)
{
    bool idle = false;
    if (!running_.compare_exchange_strong(idle, true))
        return false;
    if (worker_.joinable()) {
        // The last worker's own final report cannot start the next run on that thread.
        if (worker_.get_id() == std::this_thread::get_id()) {
            running_ = false;
            return false;
        }
        worker_.join(); // it has ended, or is about to
    }
    files_ = std::move(files);
    settings_ = std::move(settings);
    if (settings_.temporaryFolder.empty())
        settings_.temporaryFolder = platform::TempFolder();
    results_.assign(files_.size(), FileResult{});
    sharedOutputNames_.clear();
    if (settings_.mode == OutputMode::CopyToFolder)
        sharedOutputNames_ = SharedOutputNames(files_, settings_.outputFolder);
    observer_.RunningChanged(true);
    return true;
}

bool BatchRun::Run(std::vector<FileEntry> files, BatchSettings settings)
{
    if (!Begin(std::move(files), std::move(settings)))
        return false;
    Execute();
    return true;
}

bool BatchRun::Start(std::vector<FileEntry> files, BatchSettings settings)
{
    if (!Begin(std::move(files), std::move(settings)))
        return false;
    worker_ = std::thread([this] { Execute(); });
    return true;
}

void BatchRun::Wait()
{
    if (worker_.joinable() && worker_.get_id() != std::this_thread::get_id())
        worker_.join();
}

void BatchRun::Execute()
{
    const engine::PopplerGlobalsScope popplerGlobals;
    RemoveLeftoversOnce(settings_.temporaryFolder, kPicturesPrefix);
    const std::size_t count = files_.size();
    {
        // The converted pictures and the staging folder are removed when the session goes.
        RunSession session(settings_, files_);
        const auto report = [&](std::size_t row, FileResult result) {
            results_[row] = std::move(result);
            if (results_[row].outcome == FileOutcome::Succeeded)
                observer_.RowStatus(row, kStatusSucceeded);
            else if (results_[row].outcome == FileOutcome::Failed)
                observer_.RowStatus(row, kStatusFailed);
            observer_.FileDone(row, results_[row]);
        };
        for (std::size_t row = 0; row < count && !stopRequested_; ++row) {
            observer_.RowSelected(row);
            StampedRow stamped = StampOne(row, session);
            if (auto *held = std::get_if<HeldResult>(&stamped)) {
                session.Hold(row, std::move(*held));
            } else {
                results_[row] = std::move(std::get<FileResult>(stamped));
                observer_.FileDone(row, results_[row]);
            }
            if (session.GroupDue()) {
                for (auto &[done, result] : session.FinishGroup())
                    report(done, std::move(result));
            }
            observer_.Progress(static_cast<int>(100 * (row + 1) / count));
        }
        for (auto &[done, result] : session.FinishGroup())
            report(done, std::move(result));
    }
    observer_.Progress(0);
    stopRequested_ = false;
    running_ = false;
    observer_.RunningChanged(false);
    if (count > 0)
        observer_.RowSelected(0);
}

StampedRow BatchRun::StampOne(std::size_t row, RunSession &session)
{
    try {
        if (row < sharedOutputNames_.size() && sharedOutputNames_[row]) {
            observer_.RowStatus(row, kStatusStamping1);
            observer_.RowStatus(row, kStatusFailed);
            return FileResult{FileOutcome::Failed, {},
                              SharedOutputNameReason(files_[*sharedOutputNames_[row]],
                                                     OutputCopyPath(settings_.outputFolder, files_[row].path)),
                              {}};
        }
        return StampRow(row, files_[row], session, *converter_, observer_);
    } catch (const std::exception &e) {
        // Nothing may escape a worker thread; what the row made is gone with the stack.
        observer_.RowStatus(row, kStatusFailed);
        return Failure(e.what());
    }
}

} // namespace app
