#include "app/core/file_stamping.h"

#include "app/core/document_open.h"
#include "app/core/leftovers.h"
#include "app/core/output_names.h"
#include "app/core/page_range_parser.h"
#include "engine/document.h"
#include "platform/opened_file.h"
#include "source/interrupted_update.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace app {

namespace {

std::string OpenFailure(const platform::Error &error, bool counted)
{
    if (error.kind == platform::ErrorKind::NeedsPassword)
        return "the document open password is missing or wrong";
    // A file listed without being opened is found out only now: why it is no document.
    if (!counted)
        return error.message;
    return "it cannot be opened for stamping: " + error.message;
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
    return file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
}

// A copy written into the run's shared staging folder: removed again unless it is kept.
class StagedCopy {
public:
    StagedCopy() = default;
    StagedCopy(const StagedCopy &) = delete;
    StagedCopy &operator=(const StagedCopy &) = delete;
    ~StagedCopy()
    {
        if (folder_ >= 0)
            ::unlinkat(folder_, name_.c_str(), 0);
    }
    void Written(int folder, std::string name)
    {
        folder_ = folder;
        name_ = std::move(name);
    }
    void Keep() { folder_ = -1; }

private:
    int folder_ = -1;
    std::string name_;
};

void AddNote(std::string &notes, const std::string &note)
{
    if (!note.empty())
        notes += (notes.empty() ? "" : "; ") + note;
}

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

int StampedPages(const std::vector<std::uint8_t> &flags)
{
    int pages = 0;
    for (std::uint8_t flag : flags)
        pages += flag != 0 ? 1 : 0;
    return pages;
}

} // namespace

StampedRow StampRow(std::size_t row, const FileEntry &entry, RunSession &session, StampImageConverter &converter,
                    BatchObserver &observer)
{
    const BatchSettings &settings = session.settings();
    const bool grouped = session.grouped();
    const Flush flush = grouped ? Flush::Later : Flush::Now;
    const auto started = std::chrono::steady_clock::now();
    const auto timed = [&](FileResult result) {
        result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        return result;
    };

    if (entry.pageCount == 0)
        return FileResult{FileOutcome::Skipped, {}, "the document open password is missing or wrong", {}};
    observer.RowStatus(row, kStatusStamping1);

    const auto failed = [&](std::string reason) {
        observer.RowStatus(row, kStatusFailed);
        return timed(FileResult{FileOutcome::Failed, {}, std::move(reason), {}});
    };
    const auto alreadyStamped = [&](std::string note) {
        observer.RowStatus(row, kStatusSkipped);
        FileResult result{FileOutcome::Skipped, {}, "stamped before: it already carries stamps of an earlier run", std::move(note)};
        result.skip = SkipKind::AlreadyStamped;
        return timed(std::move(result));
    };

    // The file the engine stamps: the listed file itself (opened once, locked), or a copy of it
    // in the run's staging folder. The backup's staging folder and the backup outlive the stamper.
    std::string note;
    std::unique_ptr<StagingFolder> backupStaging;
    std::optional<BackupInPlace> backup;
    const StagingFolder *outputStaging = nullptr;
    StagedCopy stagedCopy;
    std::shared_ptr<platform::OpenedFile> document;
    std::string stagedName;
    std::filesystem::path output = entry.path;
    switch (settings.mode) {
    case OutputMode::InPlace:
    case OutputMode::InPlaceWithBackup: {
        RemoveLeftoversOnce(FolderOf(entry.path), kStagingPrefix);
        document = std::make_shared<platform::OpenedFile>(
            platform::OpenedFile::Open(entry.path, platform::FileAccess::Stamp));
        if (!document->ok()) {
            const bool unreadable = document->problem() == platform::OpenProblem::Missing ||
                                    document->problem() == platform::OpenProblem::Failed;
            return failed(OpenedFileFailure(*document, settings.mode == OutputMode::InPlaceWithBackup && unreadable
                                                           ? "the backup cannot be written: "
                                                           : "it cannot be opened for stamping: "));
        }
        // What an interrupted run left is cut off before anything is copied or stamped.
        const std::int64_t cut = writer::CutOffUnfinishedUpdate(document->descriptor());
        if (cut < 0)
            return failed("the unfinished update of an interrupted run cannot be cut off its end");
        if (cut > 0)
            note = "the unfinished update of an interrupted run (" + std::to_string(cut) +
                   " bytes) was cut off its end first";
        if (settings.skipStamped && writer::EndsWithOurUpdate(document->descriptor(), document->Size()))
            return alreadyStamped(std::move(note));
        // Flushed with its file system: watched from before anything is written to it.
        if (grouped)
            session.fileSystems().Watch(document->folder());
        if (settings.mode == OutputMode::InPlaceWithBackup) {
            auto staging = StagingFolder::CreateAt(document->folder(), document->folderPath(), kStagingPrefix);
            if (!staging)
                return failed("the backup cannot be written: " + staging.error().message);
            backupStaging = std::make_unique<StagingFolder>(std::move(*staging));
            stagedName = BackupPath(document->name()).string();
            struct stat st {};
            if (::fstat(document->descriptor(), &st) != 0)
                return failed("the backup cannot be written: ");
            const platform::Status copied = CopyIntoFolder(document->descriptor(), st.st_size,
                                                           backupStaging->descriptor(), stagedName, st.st_mode, flush);
            if (!copied)
                return failed("the backup cannot be written: " + copied.error().message);
        }
        break;
    }
    case OutputMode::CopyToFolder: {
        output = OutputCopyPath(settings.outputFolder, entry.path);
        if (IsSameFolder(FolderOf(entry.path), settings.outputFolder))
            return failed("the output folder is the folder the file is in, where the copy would replace it or "
                          "its neighbours; choose another output folder");
        RemoveLeftoversOnce(settings.outputFolder, kStagingPrefix);
        // Read under a shared lock: no run stamps the file while it is copied.
        const platform::OpenedFile source = platform::OpenedFile::Open(entry.path, platform::FileAccess::ReadShared);
        if (!source.ok())
            return failed(OpenedFileFailure(source, "the copy cannot be written: "));
        struct stat st {};
        if (::fstat(source.descriptor(), &st) != 0)
            return failed("the copy cannot be written: " + std::string(std::strerror(errno)));
        std::int64_t length = st.st_size;
        if (const auto start = writer::FindUnfinishedUpdate(source.descriptor(), length)) {
            note = "the file ends with the unfinished update of an interrupted run (" +
                   std::to_string(length - *start) + " bytes), which its copy leaves out";
            length = *start;
        }
        if (settings.skipStamped && writer::EndsWithOurUpdate(source.descriptor(), length))
            return alreadyStamped(std::move(note));
        const auto staging = session.OutputStaging();
        if (!staging)
            return failed("the copy cannot be written: " + staging.error().message);
        outputStaging = *staging;
        // Under its final name, so that the stamps' file name fields show that name.
        stagedName = output.filename().string();
        const platform::Status copied = CopyIntoFolder(source.descriptor(), length, outputStaging->descriptor(),
                                                       stagedName, st.st_mode | S_IRUSR | S_IWUSR, flush);
        if (!copied)
            return failed("the copy cannot be written: " + copied.error().message);
        stagedCopy.Written(outputStaging->descriptor(), stagedName);
        document = std::make_shared<platform::OpenedFile>(platform::OpenedFile::OpenAt(
            outputStaging->descriptor(), outputStaging->path(), stagedName, platform::FileAccess::Stamp));
        if (!document->ok())
            return failed(OpenedFileFailure(*document, "the copy cannot be written: "));
        break;
    }
    }

    engine::OpenOptions options;
    options.checkResult = settings.checkResults;
    options.syncOnCommit = !grouped;
    options.stampsAs = settings.stampsAs;
    options.allowSignedChanges = settings.allowSignedChanges;
    auto opened = OpenWithPassword(document, entry.password, options);
    if (!opened) {
        if (opened.error().kind == platform::ErrorKind::NeedsPassword && entry.pageCount == FileEntry::kNotCounted) {
            // As a file found locked when it was listed: skipped, with the status it would have had.
            observer.RowStatus(row, kStatusIncorrectPassword);
            return timed(FileResult{FileOutcome::Skipped, {}, OpenFailure(opened.error(), false), std::move(note)});
        }
        return failed(OpenFailure(opened.error(), entry.pageCount != FileEntry::kNotCounted));
    }
    engine::Document &stamped = *opened;
    const std::vector<engine::SignatureInfo> signatures = stamped.Signatures();
    // Stamp texts name the file where it ends up, not the private folder it is stamped in.
    stamped.SetShownPath(output.string());

    const int pageCount = stamped.PageCount();
    const engine::PageFlags flags = PageFlags(settings.pages.selection, settings.pages.customPages, pageCount);
    if (stamped.StampedBefore())
        AddNote(note, "stamped before: it already carried stamps of an earlier run");
    AddNote(note, PagesBeyondNote(settings.pages.selection, settings.pages.customPages, pageCount));
    if (StampedPages(flags) == 0) {
        // Let go before anything is stamped (and before a backup is made): nothing is written.
        observer.RowStatus(row, kStatusNothingStamped);
        FileResult result{FileOutcome::Skipped, {}, NothingSelectedReason(settings.pages, pageCount), note};
        result.skip = SkipKind::NothingSelected;
        return timed(std::move(result));
    }
    if (backupStaging) {
        // The backup stands complete under its name before the file is touched.
        auto installed = BackupInPlace::Install(*backupStaging, stagedName, flush);
        if (!installed)
            return failed("the backup cannot be written: " + installed.error().message);
        backup.emplace(std::move(*installed));
    }
    // From here on a failure gives an older backup its name back.
    const auto failedStamping = [&](std::string reason) {
        if (backup)
            backup->Restore();
        FileResult result = failed(std::move(reason));
        result.signatures = signatures;
        return result;
    };

    observer.RowStatus(row, kStatusStamping2);
    if (settings.stepPause.count() > 0)
        std::this_thread::sleep_for(settings.stepPause);
    observer.RowStatus(row, kStatusStamping3);
    // This file's Bates numbers follow the pages the run numbers in the files listed before it.
    engine::BatesNumbering bates;
    if (session.bates().numbering()) {
        bates.documentOffset = session.bates().Offset(row);
        bates.start = settings.batesStart;
    }

    // The converted pictures stay until the run ends, past the engine's writing of the document.
    std::vector<LeftOutStamp> leftOut;
    std::vector<std::string> findings;
    const auto stampedPages =
        AddStamps(stamped, settings.stamps, flags, bates, converter, session.pictures(), leftOut, &findings);
    for (const std::string &finding : findings)
        AddNote(note, finding);
    for (const LeftOutStamp &stamp : leftOut)
        observer.StampLeftOut(row, stamp.stamp, stamp.reason);
    if (!stampedPages)
        return failedStamping(stampedPages.error().message); // nothing was written
    if (const platform::Status committed = stamped.Commit(); !committed)
        return failedStamping(committed.error().message);

    FileResult result{FileOutcome::Succeeded, output, {}, note};
    result.pagesStamped = StampedPages(flags);
    result.route = stampedPages->route;
    result.signatures = signatures;
    if (grouped) {
        HeldResult held;
        held.result = timed(std::move(result));
        if (outputStaging) {
            held.stagedName = stagedName;
            stagedCopy.Keep(); // the group's end puts it in place, or removes it
        }
        held.staging = std::move(backupStaging);
        held.backup = std::move(backup);
        return held;
    }
    if (outputStaging) {
        if (const platform::Status moved = MoveIntoPlace(*outputStaging, stagedName); !moved)
            return failed("the copy cannot be written: " + moved.error().message);
        stagedCopy.Keep();
    }
    observer.RowStatus(row, kStatusSucceeded);
    return timed(std::move(result));
}

} // namespace app
