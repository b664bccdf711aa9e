/*
 * Stamps a list of files one after the other, on the calling thread through Run or on a worker
 * through Start. Both pass through Begin, which claims running_ and fills the files, settings and
 * result slots that Execute then uses without a lock. Execute hands the rows in turn to StampFile,
 * which prepares the file or a staged copy, opens it in the engine, decides whether to leave it
 * alone, and only then installs a backup, stamps, closes and moves a copy into place. An exception
 * from StampFile ends its row, not the run.
 */
#include "app/core/batch_run.h"

#include "app/core/document_open.h"
#include "app/core/document_stamping.h"
#include "app/core/leftovers.h"
#include "app/core/output_names.h"
#include "app/core/page_range_parser.h"
#include "app/core/staging_folder.h"
#include "engine/poppler_globals.h"
#include "engine/stamper.h"
#include "platform/folders.h"
#include "platform/opened_file.h"
#include "writer/interrupted_update.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <exception>
#include <optional>
#include <sys/stat.h>

namespace app {

namespace {

// The note stays empty here, so notes gathered before a failure are not reported with it.
FileResult Failure(std::string reason) { return {FileOutcome::Failed, {}, std::move(reason), {}, kStatusFailed}; }

// Reached when no page flag is set. The custom range is parsed a second time, only to tell a range
// that cannot be read from one that names no existing page.
std::string NothingSelectedReason(const PageChoice &pages, int pageCount)
{
    const std::string count = std::to_string(pageCount) + (pageCount == 1 ? " page" : " pages");
    if (pages.selection == PageSelection::Custom) {
        PageRangeParser parser;
        if (!parser.Parse(pages.customPages, pageCount))
            return "the custom page range cannot be read (" + parser.Error() + "), so no page was stamped";
        return "the custom page range selects none of the document's " + count + ", so nothing was stamped";
    }
    return "the page selection holds none of the document's " + count + ", so nothing was stamped";
}

// result is the engine's open code, below 1 here. The password case is tested first, so it wins
// over whatever text the engine left in LastError.
std::string OpenFailure(int result, const engine::Stamper &stamper)
{
    if (result == engine::kOpenNeedsPassword)
        return "the document open password is missing or wrong";
    if (!stamper.LastError().empty())
        return "it cannot be opened for stamping: " + stamper.LastError();
    return "it cannot be opened for stamping (not a PDF document, damaged, or not writable)";
}

// Why a file could not be opened; another run's lock is said as it is.
std::string OpenedFileFailure(const platform::OpenedFile &file, const std::string &context)
{
    if (file.problem() == platform::OpenProblem::InUse)
        return file.Describe();
    return context + file.Describe();
}

std::filesystem::path FolderOf(const std::filesystem::path &file)
{
    // A bare name such as "a.pdf" has an empty parent path, which is turned into the current
    // folder.
    return file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
}

} // namespace

std::filesystem::path BackupPath(const std::filesystem::path &file)
{
    std::filesystem::path backup = file;
    // Appends to the whole name, so "a.pdf" gives "a.pdf.bak"; replacing the extension would make
    // "a.pdf" and "a.txt" share "a.bak".
    backup += ".bak";
    return backup;
}

std::filesystem::path OutputCopyPath(const std::filesystem::path &folder, const std::filesystem::path &file)
{
    // Only the last extension goes: "report.v2.PDF" becomes "report.v2.pdf". Files from different
    // folders can therefore end up with the same copy name, which Begin looks for through
    // SharedOutputNames.
    std::filesystem::path name = file.filename().stem();
    name += ".pdf";
    return folder / name;
}

// A null converter is replaced by the one that decodes nothing, so StampFile can dereference
// converter_ without a test.
BatchRun::BatchRun(BatchObserver &observer, std::unique_ptr<StampImageConverter> converter)
    : observer_(observer), converter_(converter ? std::move(converter) : std::make_unique<NoPictureDecoder>())
{
}

BatchRun::~BatchRun()
{
    // The stop request comes first, so the wait lasts no longer than the file in progress instead
    // of the rest of the list.
    RequestStop();
    Wait();
}

bool BatchRun::Begin(std::vector<FileEntry> files, BatchSettings settings)
{
    bool idle = false;
    // Test and claim are one atomic step: of two callers arriving together, one gets the run and
    // the other returns false with nothing changed.
    if (!running_.compare_exchange_strong(idle, true))
        return false;
    // A worker that has finished stays joinable until it is joined, and assigning a new thread
    // over a joinable one in Start would end the program.
    if (worker_.joinable()) {
        // The last worker's own final report cannot start the next run on that thread.
        if (worker_.get_id() == std::this_thread::get_id()) {
            // Gives back the claim made above; otherwise running_ would stay true and no later run
            // could begin.
            running_ = false;
            return false;
        }
        worker_.join(); // it has ended, or is about to
    }
    // The shared members are replaced only after the claim and the join, when no earlier run reads
    // them any more.
    files_ = std::move(files);
    settings_ = std::move(settings);
    if (settings_.temporaryFolder.empty())
        settings_.temporaryFolder = platform::TempFolder();
    // Every row starts as NotReached, so the rows behind a stop keep that outcome without further
    // work.
    results_.assign(files_.size(), FileResult{});
    // Stays empty in the in-place modes, where the output is the listed file itself.
    sharedOutputNames_.clear();
    if (settings_.mode == OutputMode::CopyToFolder)
        sharedOutputNames_ = SharedOutputNames(files_, settings_.outputFolder);
    // Sent from the caller's thread before Execute starts, so observers hear of the start before
    // any row is reported.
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
    // After a successful Begin worker_ is not joinable, which the assignment below relies on.
    if (!Begin(std::move(files), std::move(settings)))
        return false;
    worker_ = std::thread([this] { Execute(); });
    return true;
}

void BatchRun::Wait()
{
    // An observer callback on the worker may call this; a thread cannot join itself, so the call
    // then returns at once while the run is still going.
    if (worker_.joinable() && worker_.get_id() != std::this_thread::get_id())
        worker_.join();
}

void BatchRun::Execute()
{
    // Constructed before the first document is opened and kept until Execute returns, so it spans
    // all rows of the run.
    const engine::PopplerGlobalsScope popplerGlobals;
    RemoveLeftoversOnce(settings_.temporaryFolder, kPicturesPrefix);
    const std::size_t count = files_.size();
    // The stop request is looked at between files only, so a file that has been started is carried
    // through.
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
        // Integer division rounds down: with three files the reports are 33, 66 and 100. The loop
        // body runs only when count is above zero, so the division is defined.
        observer_.Progress(static_cast<int>(100 * (row + 1) / count));
    }
    observer_.Progress(0);
    // Cleared while running_ is still true. The other way round, a stop meant for a run that
    // begins right after running_ drops could be wiped out here.
    stopRequested_ = false;
    // From here another thread may begin a run and replace files_ and results_, so the lines below
    // use only the observer and the local count.
    running_ = false;
    observer_.RunningChanged(false);
    if (count > 0)
        observer_.RowSelected(0);
}

// Takes one row from listed file to final result. Each early return relies on destructors for
// cleanup, so the order of the locals matters: staging, backup and document are declared before
// the stamper and are destroyed after it.
FileResult BatchRun::StampFile(std::size_t row)
{
    const FileEntry &entry = files_[row];
    // Only 0 means locked; kNotCounted (-1) goes on and is opened below. Returning before the
    // first RowStatus leaves the text the row already shows.
    if (entry.pageCount == 0)
        return {FileOutcome::Skipped, {}, "the document open password is missing or wrong", {}, {}};
    observer_.RowStatus(row, kStatusStamping1);

    // For failures before a backup is installed; once one is in place, failedStamping below must
    // be used instead.
    const auto failed = [&](std::string reason) {
        observer_.RowStatus(row, kStatusFailed);
        return Failure(std::move(reason));
    };

    // The file the engine stamps: the listed file itself (opened once, locked), or a copy of it
    // in a staging folder. Whatever is still in the staging folder when this function returns is
    // removed with it; the staging folder and the backup outlive the stamper.
    std::string error;
    std::string note;
    std::optional<StagingFolder> staging;
    std::optional<BackupInPlace> backup;
    std::shared_ptr<platform::OpenedFile> document;
    std::string stagedName;
    // The path reported as the result and shown in stamp texts; the folder mode replaces it with
    // the path of the copy.
    std::filesystem::path output = entry.path;
    switch (settings_.mode) {
    case OutputMode::InPlace:
    case OutputMode::InPlaceWithBackup: {
        RemoveLeftoversOnce(FolderOf(entry.path), kStagingPrefix);
        document = std::make_shared<platform::OpenedFile>(
            platform::OpenedFile::Open(entry.path, platform::FileAccess::Stamp));
        if (!document->ok()) {
            // In the backup mode a missing or unreadable file is reported as a backup failure, as
            // the backup would be the first thing to read it. Other problems, and the plain
            // in-place mode, speak of opening for stamping.
            const bool unreadable = document->problem() == platform::OpenProblem::Missing ||
                                    document->problem() == platform::OpenProblem::Failed;
            return failed(OpenedFileFailure(*document, settings_.mode == OutputMode::InPlaceWithBackup && unreadable
                                                           ? "the backup cannot be written: "
                                                           : "it cannot be opened for stamping: "));
        }
        // What an interrupted run left is cut off before anything is copied or stamped.
        const std::int64_t cut = writer::CutOffUnfinishedUpdate(document->descriptor());
        // Below zero the cut failed, zero means there was nothing to cut, and a positive value is
        // the number of bytes removed.
        if (cut < 0)
            return failed("the unfinished update of an interrupted run cannot be cut off its end");
        if (cut > 0)
            note = "the unfinished update of an interrupted run (" + std::to_string(cut) +
                   " bytes) was cut off its end first";
        if (settings_.mode == OutputMode::InPlaceWithBackup) {
            // Staged inside the document's own folder, where the finished backup is to stand.
            staging = StagingFolder::CreateAt(document->folder(), document->folderPath(), kStagingPrefix, &error);
            if (!staging)
                return failed("the backup cannot be written: " + error);
            stagedName = BackupPath(document->name()).string();
            struct stat st {};
            // The size is taken after the cut above, so the backup holds the document without the
            // unfinished tail. Asking the descriptor rather than the path keeps it tied to the
            // file that was opened.
            if (::fstat(document->descriptor(), &st) != 0 ||
                !CopyIntoFolder(document->descriptor(), st.st_size, staging->descriptor(), stagedName, st.st_mode,
                                &error))
                return failed("the backup cannot be written: " + error);
        }
        break;
    }
    case OutputMode::CopyToFolder: {
        output = OutputCopyPath(settings_.outputFolder, entry.path);
        // The entry is the index of another listed row whose copy would get the same name; that
        // row is named in the reason.
        if (row < sharedOutputNames_.size() && sharedOutputNames_[row])
            return failed(SharedOutputNameReason(files_[*sharedOutputNames_[row]], output));
        // For "/x/a.pdf" and output folder "/x" the copy's path would be the source itself.
        if (IsSameFolder(FolderOf(entry.path), settings_.outputFolder))
            return failed("the output folder is the folder the file is in, where the copy would replace it or "
                          "its neighbours; choose another output folder");
        RemoveLeftoversOnce(settings_.outputFolder, kStagingPrefix);
        // Read under a shared lock: no run stamps the file while it is copied.
        const platform::OpenedFile source = platform::OpenedFile::Open(entry.path, platform::FileAccess::ReadShared);
        if (!source.ok())
            return failed(OpenedFileFailure(source, "the copy cannot be written: "));
        struct stat st {};
        if (::fstat(source.descriptor(), &st) != 0)
            return failed("the copy cannot be written: " + std::string(std::strerror(errno)));
        // The source is not changed in this mode; a tail is dropped by copying fewer bytes. With
        // 5000 bytes and an unfinished update starting at 4200, the note says 800 bytes and 4200
        // are copied.
        std::int64_t length = st.st_size;
        if (const auto start = writer::FindUnfinishedUpdate(source.descriptor(), length)) {
            note = "the file ends with the unfinished update of an interrupted run (" +
                   std::to_string(length - *start) + " bytes), which its copy leaves out";
            length = *start;
        }
        // Made inside the output folder, so the finished copy only has to move up from there.
        staging = StagingFolder::Create(settings_.outputFolder, kStagingPrefix, &error);
        if (!staging)
            return failed("the copy cannot be written: " + error);
        // Under its final name, so that the stamps' file name fields show that name.
        stagedName = output.filename().string();
        // Owner read and write are added because the copy is opened for stamping next: a source
        // with mode 0444 gives a copy with 0644.
        if (!CopyIntoFolder(source.descriptor(), length, staging->descriptor(), stagedName,
                            st.st_mode | S_IRUSR | S_IWUSR, &error))
            return failed("the copy cannot be written: " + error);
        document = std::make_shared<platform::OpenedFile>(platform::OpenedFile::OpenAt(
            staging->descriptor(), staging->path(), stagedName, platform::FileAccess::Stamp));
        if (!document->ok())
            return failed(OpenedFileFailure(*document, "the copy cannot be written: "));
        break;
    }
    }

    engine::Stamper stamper;
    stamper.SetResultCheck(settings_.checkResults);
    const int opened = OpenWithPassword(stamper, document, entry.password, engine::kOpenForStamping);
    // Values below 1 are failures; the code itself tells OpenFailure whether a password was the
    // cause.
    if (opened < 1)
        return failed(OpenFailure(opened, stamper));
    // Stamp texts name the file where it ends up, not the private folder it is stamped in.
    stamper.SetShownPath(output.string());

    // Leaving a file alone closes it before anything is processed, so nothing is written (and
    // before a backup is made).
    const auto leaveAsItWas = [&](std::string_view status, std::string reason) {
        stamper.CloseDocument();
        observer_.RowStatus(row, status);
        return FileResult{FileOutcome::Skipped, {}, std::move(reason), note, status};
    };
    // Asked before the page selection, so a file that is both stamped before and without selected
    // pages reads as skipped when such files are to be left alone.
    if (stamper.StampedBefore()) {
        if (settings_.skipStampedBefore)
            return leaveAsItWas(kStatusSkipped, "it carries stamps of an earlier run");
        // Notes add up, parted by "; ", since one file may have had a tail cut off, carry earlier
        // stamps and lack some of the named pages.
        note += std::string(note.empty() ? "" : "; ") + "stamped before: it already carried stamps of an earlier run";
    }

    // Counted from the opened document, not taken from entry.pageCount, which may be kNotCounted.
    const int pageCount = stamper.GetPageCount();
    const std::vector<std::uint8_t> flags = PageFlags(settings_.pages.selection, settings_.pages.customPages, pageCount);
    const std::string beyond = PagesBeyondNote(settings_.pages.selection, settings_.pages.customPages, pageCount);
    if (!beyond.empty())
        note += std::string(note.empty() ? "" : "; ") + beyond;
    // The flags hold one byte per page. Without a single 1 there is nothing to stamp, and stopping
    // here keeps an older backup as it is.
    if (std::find(flags.begin(), flags.end(), std::uint8_t{1}) == flags.end())
        return leaveAsItWas(kStatusNothingStamped, NothingSelectedReason(settings_.pages, pageCount));

    if (settings_.mode == OutputMode::InPlaceWithBackup) {
        // The backup stands complete under its name before the file is touched.
        backup = BackupInPlace::Install(*staging, stagedName, &error);
        if (!backup) {
            stamper.CloseDocument(); // nothing stamped yet, so nothing is written
            return failed("the backup cannot be written: " + error);
        }
    }
    // From here on a failure gives an older backup its name back.
    const auto failedStamping = [&](std::string reason) {
        // Empty in the modes without a backup, where this does the same as failed.
        if (backup)
            backup->Restore();
        return failed(std::move(reason));
    };

    observer_.RowStatus(row, kStatusStamping2);
    if (settings_.stepPause.count() > 0)
        std::this_thread::sleep_for(settings_.stepPause);
    observer_.RowStatus(row, kStatusStamping3);
    // The engine gets a bare pointer to the flags; the vector lives on until well after the
    // document is closed.
    stamper.SetParameter(engine::kParamPageSelection, 0, 0, flags.data(), nullptr);

    // Declared outside the block because both are judged only after the document is closed and the
    // converted pictures are gone.
    int processed = 0;
    int closed = 0;
    {
        // The converted pictures stay until the engine has written the document.
        PictureFiles pictures(settings_.temporaryFolder);
        std::vector<LeftOutStamp> leftOut;
        std::vector<std::string> findings;
        processed = AddStamps(stamper, settings_.stamps, *converter_, pictures, leftOut, &findings);
        for (const std::string &finding : findings)
            note += (note.empty() ? "" : "; ") + finding;
        // Closed whatever AddStamps returned, so the document is no longer open in the stamper
        // when a failure below restores an older backup.
        closed = stamper.CloseDocument();
        // Left-out stamps are reported even if the row then fails, so the observer can get these
        // calls before a failed status.
        for (const LeftOutStamp &stamp : leftOut)
            observer_.StampLeftOut(row, stamp.stamp, stamp.reason);
    }
    // Below 0: the document had to be rebuilt and the new file could not be written whole.
    if (processed < 0)
        return failedStamping(stamper.LastError().empty() ? "the rebuilt document could not be written"
                                                          : stamper.LastError());
    // Zero means that nothing was applied, which counts as a failure, unlike an empty page
    // selection.
    if (processed < 1)
        return failedStamping(stamper.LastError().empty() ? "the stamps could not be applied" : stamper.LastError());
    // Stamps that were applied do not count until the close has written them; anything but 1 fails
    // the row.
    if (closed != 1) {
        return failedStamping(stamper.LastError().empty() ? "the stamped document could not be written"
                                                          : stamper.LastError());
    }
    // Until the stamper goes, stamper.RollBackClose() can still take the written result back
    // (and backup->Restore() the older backup).

    if (settings_.mode == OutputMode::CopyToFolder && !MoveIntoPlace(*staging, stagedName, &error))
        return failed("the copy cannot be written: " + error);
    // Reported only once the copy, if there is one, stands under its final name. A failed move
    // needs no Restore, since the folder mode makes no backup.
    observer_.RowStatus(row, kStatusSucceeded);
    return {FileOutcome::Succeeded, output, {}, note, kStatusSucceeded};
}

} // namespace app
