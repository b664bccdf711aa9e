#include "app/core/batch_run.h"

#include "app/core/document_open.h"
#include "app/core/document_stamping.h"
#include "app/core/staging_folder.h"
#include "engine/poppler_globals.h"
#include "engine/stamper.h"
#include "platform/folders.h"

#include <cstdint>
#include <exception>
#include <optional>

namespace app {

namespace {

// Staging folders lie beside the files they are moved to; the leading dot hides them.
constexpr const char *kStagingPrefix = ".plattero-";

FileResult Failure(std::string reason) { return {FileOutcome::Failed, {}, std::move(reason)}; }

std::string OpenFailure(int result)
{
    if (result == engine::kOpenNeedsPassword)
        return "the document open password is missing or wrong";
    return "it cannot be opened for stamping (not a PDF document, damaged, or not writable)";
}

std::filesystem::path FolderOf(const std::filesystem::path &file)
{
    return file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
}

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
    const std::size_t count = files_.size();
    for (std::size_t row = 0; row < count && !stopRequested_; ++row) {
        observer_.RowSelected(row);
        try {
            results_[row] = StampFile(row);
        } catch (const std::exception &e) {
            // Nothing may escape a worker thread; the staging folders are gone with the stack.
            results_[row] = Failure(e.what());
            observer_.RowStatus(row, kStatusFailed);
        }
        observer_.FileDone(row, results_[row]);
        observer_.Progress(static_cast<int>(100 * (row + 1) / count));
    }
    observer_.Progress(0);
    stopRequested_ = false;
    running_ = false;
    observer_.RunningChanged(false);
    if (count > 0)
        observer_.RowSelected(0);
}

FileResult BatchRun::StampFile(std::size_t row)
{
    const FileEntry &entry = files_[row];
    if (entry.pageCount == 0)
        return {FileOutcome::Skipped, {}, "the document open password is missing or wrong"};
    observer_.RowStatus(row, kStatusStamping1);

    const auto failed = [&](std::string reason) {
        observer_.RowStatus(row, kStatusFailed);
        return Failure(std::move(reason));
    };

    // The file the engine stamps: the listed file itself, or a copy of it in a staging folder.
    // Whatever is still in the staging folder when this function returns is removed with it.
    std::string error;
    std::optional<StagingFolder> staging;
    std::filesystem::path destination = entry.path;
    std::filesystem::path stagedBackup;
    std::filesystem::path output = entry.path;
    switch (settings_.mode) {
    case OutputMode::InPlace:
        break;
    case OutputMode::InPlaceWithBackup:
        staging = StagingFolder::Create(FolderOf(entry.path), kStagingPrefix, &error);
        if (!staging)
            return failed("the backup cannot be written: " + error);
        stagedBackup = staging->path() / BackupPath(entry.path).filename();
        if (!CopyFileDurably(entry.path, stagedBackup, std::filesystem::perms::none, &error))
            return failed("the backup cannot be written: " + error);
        break;
    case OutputMode::CopyToFolder:
        output = OutputCopyPath(settings_.outputFolder, entry.path);
        staging = StagingFolder::Create(settings_.outputFolder, kStagingPrefix, &error);
        if (!staging)
            return failed("the copy cannot be written: " + error);
        // Under its final name, so that the stamps' file name fields show that name.
        destination = staging->path() / output.filename();
        if (!CopyFileDurably(entry.path, destination,
                             std::filesystem::perms::owner_read | std::filesystem::perms::owner_write, &error))
            return failed("the copy cannot be written: " + error);
        break;
    }

    engine::Stamper stamper;
    stamper.SetResultCheck(settings_.checkResults);
    const int opened = OpenWithPassword(stamper, destination, entry.password, engine::kOpenForStamping);
    if (opened < 1)
        return failed(OpenFailure(opened));

    if (settings_.mode == OutputMode::InPlaceWithBackup) {
        // The backup stands complete under its name before the file is touched.
        const std::filesystem::path backup = BackupPath(entry.path);
        if (!MoveIntoPlace(stagedBackup, backup, &error) || !SyncFolderOf(backup, &error)) {
            stamper.CloseDocument(); // nothing stamped yet, so nothing is written
            return failed("the backup cannot be written: " + error);
        }
    }

    const std::vector<std::uint8_t> flags =
        PageFlags(settings_.pages.selection, settings_.pages.customPages, stamper.GetPageCount());
    observer_.RowStatus(row, kStatusStamping2);
    if (settings_.stepPause.count() > 0)
        std::this_thread::sleep_for(settings_.stepPause);
    observer_.RowStatus(row, kStatusStamping3);
    stamper.SetParameter(engine::kParamPageSelection, 0, 0, flags.data(), nullptr);

    int processed = 0;
    int closed = 0;
    {
        // The converted pictures stay until the engine has written the document.
        PictureFiles pictures(settings_.temporaryFolder);
        std::vector<LeftOutStamp> leftOut;
        processed = AddStamps(stamper, settings_.stamps, *converter_, pictures, leftOut);
        closed = stamper.CloseDocument();
        for (const LeftOutStamp &stamp : leftOut)
            observer_.StampLeftOut(row, stamp.stamp, stamp.reason);
    }
    // Below 0: the document had to be rebuilt and the new file could not be written whole.
    if (processed < 0)
        return failed(stamper.LastError().empty() ? "the rebuilt document could not be written" : stamper.LastError());
    if (processed < 1)
        return failed(stamper.LastError().empty() ? "the stamps could not be applied" : stamper.LastError());
    if (closed != 1)
        return failed(stamper.LastError().empty() ? "the stamped document could not be written" : stamper.LastError());

    if (settings_.mode == OutputMode::CopyToFolder) {
        if (!SyncFile(destination, &error) || !MoveIntoPlace(destination, output, &error))
            return failed("the copy cannot be written: " + error);
        SyncFolderOf(output, nullptr); // the copy is complete under its name either way
    }
    observer_.RowStatus(row, kStatusSucceeded);
    return {FileOutcome::Succeeded, output, {}};
}

} // namespace app
