/*
 * Holds back the results of stamped files until one flush has covered their whole group. Worker
 * threads add rows with Hold, GroupDue says when the group is large or old enough, and FinishGroup
 * takes the group, flushes once, and then either renames the copies into place or turns the rows
 * into failures. FinishGroup locks finishMutex_ before heldMutex_, while Hold and GroupDue take
 * heldMutex_ alone, so the locks cannot deadlock.
 */
#include "app/core/run_session.h"

#include "platform/opened_file.h"

#include <fcntl.h>
#include <unistd.h>

namespace app {

namespace {

// InPlace leaves the switch for the general message at the end, because it has neither a copy nor
// a backup to report on.
std::string FlushFailure(OutputMode mode, const std::string &problem)
{
    const std::string flushed = "it was stamped, but the file system reported an error when the run flushed it to "
                                "disk (" + problem + ")";
    switch (mode) {
    case OutputMode::CopyToFolder:
        return flushed + "; the copy was not put in the output folder";
    case OutputMode::InPlaceWithBackup:
        return flushed + "; the stamps may be lost if the system goes down, and the older backup was put back";
    case OutputMode::InPlace:
        break;
    }
    return flushed + "; the stamps may be lost if the system goes down";
}

} // namespace

// Only a reference to settings is kept, so the caller's object must outlive the session.
RunSession::RunSession(const BatchSettings &settings, const std::vector<FileEntry> &files)
    : settings_(settings), pictures_(settings.temporaryFolder), bates_(files, settings),
      groupStart_(std::chrono::steady_clock::now())
{
}

platform::Result<const StagingFolder *> RunSession::OutputStaging()
{
    // Held while the folder is created, so two threads cannot each make one. A failure is
    // remembered too: later calls get the same error without another try.
    const std::lock_guard lock(stagingMutex_);
    if (!outputStaging_ && !outputStagingError_) {
        auto created = StagingFolder::Create(settings_.outputFolder, kStagingPrefix);
        if (created) {
            outputStaging_ = std::move(*created);
            // Watched before the pointer is handed out, because the flush in FinishGroup counts on
            // that order.
            fileSystems_.Watch(outputStaging_->descriptor());
        } else {
            outputStagingError_ = std::move(created).error();
        }
    }
    if (outputStagingError_)
        return *outputStagingError_;
    return &*outputStaging_;
}

void RunSession::Hold(std::size_t row, HeldResult held)
{
    const std::lock_guard lock(heldMutex_);
    // The clock starts with the group's first file, so idle time between groups does not count.
    if (held_.empty())
        groupStart_ = std::chrono::steady_clock::now();
    held_.emplace_back(row, std::move(held));
}

bool RunSession::GroupDue() const
{
    // With 256 rows held the group is due at once; a single row is due after 1000 ms. No timer
    // runs here, so a smaller last group waits until FinishGroup is called.
    const std::lock_guard lock(heldMutex_);
    return !held_.empty() &&
           (held_.size() >= kGroupFiles || std::chrono::steady_clock::now() - groupStart_ >= kGroupTime);
}

std::vector<std::pair<std::size_t, FileResult>> RunSession::FinishGroup()
{
    const std::lock_guard finishing(finishMutex_);
    std::vector<std::pair<std::size_t, HeldResult>> group;
    {
        // Locked for the swap alone: other threads can go on holding rows during the slow flush,
        // and those rows join the next group.
        const std::lock_guard lock(heldMutex_);
        group.swap(held_);
    }
    std::vector<std::pair<std::size_t, FileResult>> finished;
    if (group.empty())
        return finished;
    // Everything of the group was written before this point, through descriptors watched before
    // it was written, so one flush per file system covers it (and reports its write errors).
    const std::string problem = fileSystems_.FlushAll();
    bool moved = false;
    for (auto &[row, held] : group) {
        FileResult result = std::move(held.result);
        const auto fail = [&](std::string reason) {
            result.outcome = FileOutcome::Failed;
            result.reason = std::move(reason);
            result.pagesStamped = 0;
        };
        // The flush gives one answer for the whole group, so a problem fails every row in it.
        if (!problem.empty()) {
            fail(FlushFailure(settings_.mode, problem));
            if (held.backup)
                held.backup->Restore();
        } else if (!held.stagedName.empty()) {
            // The copy's bytes are on disk: the rename may now replace a file of that name.
            const platform::Status renamed = RenameIntoPlace(*outputStaging_, held.stagedName);
            if (renamed)
                moved = true;
            else
                fail("the copy cannot be written: " + renamed.error().message);
        }
        // Reached after a failed flush or rename, and for a row that was held without having
        // succeeded.
        if (!held.stagedName.empty() && result.outcome != FileOutcome::Succeeded)
            ::unlinkat(outputStaging_->descriptor(), held.stagedName.c_str(), 0);
        finished.emplace_back(row, std::move(result));
        // An older backup kept in the file's staging folder goes with it now.
        held.backup.reset();
        // Released after the backup, which points into this folder.
        held.staging.reset();
    }
    // One folder flush serves all renames of the group.
    if (moved)
        platform::SyncFolder(outputStaging_->parent()); // the new names survive a crash
    return finished;
}

} // namespace app
