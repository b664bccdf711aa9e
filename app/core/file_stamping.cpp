#include "app/core/file_stamping.h"

#include "app/core/document_open.h"
#include "app/core/leftovers.h"
#include "app/core/output_names.h"
#include "app/core/page_range_parser.h"
#include "engine/stamper.h"
#include "platform/opened_file.h"
#include "writer/interrupted_update.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace app {

namespace {

std::string OpenFailure(int result, const engine::Stamper &stamper, bool counted)
{
    if (result == engine::kOpenNeedsPassword)
        return "the document open password is missing or wrong";
    // A file listed without being opened is found out only now: why it is no document.
    if (!counted)
        return stamper.LastError().empty() ? "not a PDF document that can be opened" : stamper.LastError();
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
    std::string error;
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
            auto staging = StagingFolder::CreateAt(document->folder(), document->folderPath(), kStagingPrefix, &error);
            if (!staging)
                return failed("the backup cannot be written: " + error);
            backupStaging = std::make_unique<StagingFolder>(std::move(*staging));
            stagedName = BackupPath(document->name()).string();
            struct stat st {};
            if (::fstat(document->descriptor(), &st) != 0 ||
                !CopyIntoFolder(document->descriptor(), st.st_size, backupStaging->descriptor(), stagedName,
                                st.st_mode, flush, &error))
                return failed("the backup cannot be written: " + error);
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
        outputStaging = session.OutputStaging(&error);
        if (!outputStaging)
            return failed("the copy cannot be written: " + error);
        // Under its final name, so that the stamps' file name fields show that name.
        stagedName = output.filename().string();
        if (!CopyIntoFolder(source.descriptor(), length, outputStaging->descriptor(), stagedName,
                            st.st_mode | S_IRUSR | S_IWUSR, flush, &error))
            return failed("the copy cannot be written: " + error);
        stagedCopy.Written(outputStaging->descriptor(), stagedName);
        document = std::make_shared<platform::OpenedFile>(platform::OpenedFile::OpenAt(
            outputStaging->descriptor(), outputStaging->path(), stagedName, platform::FileAccess::Stamp));
        if (!document->ok())
            return failed(OpenedFileFailure(*document, "the copy cannot be written: "));
        break;
    }
    }

    engine::Stamper stamper;
    stamper.SetResultCheck(settings.checkResults);
    stamper.SetSyncOnClose(!grouped);
    const int opened = OpenWithPassword(stamper, document, entry.password, engine::kOpenForStamping);
    if (opened == engine::kOpenNeedsPassword && entry.pageCount == FileEntry::kNotCounted) {
        // As a file found locked when it was listed: skipped, with the status it would have had.
        observer.RowStatus(row, kStatusIncorrectPassword);
        return timed(FileResult{FileOutcome::Skipped, {}, OpenFailure(opened, stamper, false), std::move(note)});
    }
    if (opened < 1)
        return failed(OpenFailure(opened, stamper, entry.pageCount != FileEntry::kNotCounted));
    // Stamp texts name the file where it ends up, not the private folder it is stamped in.
    stamper.SetShownPath(output.string());

    const int pageCount = stamper.GetPageCount();
    const std::vector<std::uint8_t> flags = PageFlags(settings.pages.selection, settings.pages.customPages, pageCount);
    if (stamper.StampedBefore())
        AddNote(note, "stamped before: it already carried stamps of an earlier run");
    AddNote(note, PagesBeyondNote(settings.pages.selection, settings.pages.customPages, pageCount));
    if (StampedPages(flags) == 0) {
        // Closed before anything is processed (and before a backup is made): nothing is written.
        stamper.CloseDocument();
        observer.RowStatus(row, kStatusNothingStamped);
        FileResult result{FileOutcome::Skipped, {}, NothingSelectedReason(settings.pages, pageCount), note};
        result.skip = SkipKind::NothingSelected;
        return timed(std::move(result));
    }
    if (backupStaging) {
        // The backup stands complete under its name before the file is touched.
        backup = BackupInPlace::Install(*backupStaging, stagedName, flush, &error);
        if (!backup) {
            stamper.CloseDocument(); // nothing stamped yet, so nothing is written
            return failed("the backup cannot be written: " + error);
        }
    }
    // From here on a failure gives an older backup its name back.
    const auto failedStamping = [&](std::string reason) {
        if (backup)
            backup->Restore();
        return failed(std::move(reason));
    };

    observer.RowStatus(row, kStatusStamping2);
    if (settings.stepPause.count() > 0)
        std::this_thread::sleep_for(settings.stepPause);
    observer.RowStatus(row, kStatusStamping3);
    stamper.SetParameter(engine::kParamPageSelection, 0, 0, flags.data(), nullptr);
    // This file's Bates numbers follow the pages the run numbers in the files listed before it.
    if (session.bates().numbering()) {
        stamper.SetParameter(engine::kParamBatesOffset, static_cast<std::intptr_t>(session.bates().Offset(row)), 0,
                             nullptr, nullptr);
        if (settings.batesStart)
            stamper.SetParameter(engine::kParamBatesStart, static_cast<std::intptr_t>(*settings.batesStart), 1,
                                 nullptr, nullptr);
    }

    // The converted pictures stay until the run ends, past the engine's writing of the document.
    std::vector<LeftOutStamp> leftOut;
    std::vector<std::string> findings;
    const int processed = AddStamps(stamper, settings.stamps, converter, session.pictures(), leftOut, &findings);
    for (const std::string &finding : findings)
        AddNote(note, finding);
    const int closed = stamper.CloseDocument();
    for (const LeftOutStamp &stamp : leftOut)
        observer.StampLeftOut(row, stamp.stamp, stamp.reason);
    // Below 0: the document had to be rebuilt and the new file could not be written whole.
    if (processed < 0)
        return failedStamping(stamper.LastError().empty() ? "the rebuilt document could not be written"
                                                          : stamper.LastError());
    if (processed < 1 && !leftOut.empty() && leftOut.size() == settings.stamps.size()) {
        std::string reasons;
        for (const LeftOutStamp &stamp : leftOut)
            reasons += (reasons.empty() ? "" : "; ") + stamp.reason;
        return failedStamping("no stamp could be applied (" + reasons + ")");
    }
    if (processed < 1)
        return failedStamping(stamper.LastError().empty() ? "the stamps could not be applied" : stamper.LastError());
    if (closed != 1) {
        return failedStamping(stamper.LastError().empty() ? "the stamped document could not be written"
                                                          : stamper.LastError());
    }

    FileResult result{FileOutcome::Succeeded, output, {}, note};
    result.pagesStamped = StampedPages(flags);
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
        if (!MoveIntoPlace(*outputStaging, stagedName, &error))
            return failed("the copy cannot be written: " + error);
        stagedCopy.Keep();
    }
    observer.RowStatus(row, kStatusSucceeded);
    return timed(std::move(result));
}

} // namespace app
