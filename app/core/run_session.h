// What the files of one run share, so that each file costs only its own work: the converted
// pictures (each picture converted once per run), the Bates numbers of every file, the private
// staging folder in the output folder
// (one per run instead of one per file), the file systems written to, and the results that wait
// for the flush of their group (Durability::Grouped). Files stamped at the same time by several
// threads share one session; every call may come from any of them.
#pragma once

#include "app/core/bates_numbers.h"
#include "app/core/batch_run.h"
#include "app/core/document_stamping.h"
#include "app/core/staging_folder.h"
#include "platform/file_system_sync.h"

#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace app {

// A group of Durability::Grouped ends after this many files or this long after its first file.
inline constexpr std::size_t kGroupFiles = 256;
inline constexpr std::chrono::milliseconds kGroupTime{1000};

// A file stamped and checked whose result is not final yet: it waits for the flush of its group.
struct HeldResult {
    FileResult result;
    // CopyToFolder: the checked copy in the run's staging folder, moved into place after the flush.
    std::string stagedName;
    // InPlaceWithBackup: the file's own staging folder, which holds an older backup until the row
    // is final; backup points into it.
    std::unique_ptr<StagingFolder> staging;
    std::optional<BackupInPlace> backup;
};

class RunSession {
public:
    RunSession(const BatchSettings &settings, const std::vector<FileEntry> &files);
    RunSession(const RunSession &) = delete;
    RunSession &operator=(const RunSession &) = delete;

    const BatchSettings &settings() const { return settings_; }
    bool grouped() const { return settings_.durability == Durability::Grouped; }
    PictureFiles &pictures() { return pictures_; }
    const BatesPlan &bates() const { return bates_; }
    platform::FileSystemSync &fileSystems() { return fileSystems_; }

    // CopyToFolder: the run's staging folder inside the output folder, made on first use, or why
    // it cannot be made.
    platform::Result<const StagingFolder *> OutputStaging();

    // Keeps a stamped file's result until its group is flushed.
    void Hold(std::size_t row, HeldResult held);
    // Whether the group held so far is to be flushed now.
    bool GroupDue() const;
    // Flushes the file systems, then puts the held copies in place and flushes their folder:
    // the final results of the rows held so far, in the order they were held.
    std::vector<std::pair<std::size_t, FileResult>> FinishGroup();

private:
    const BatchSettings &settings_;
    PictureFiles pictures_;
    BatesPlan bates_;
    platform::FileSystemSync fileSystems_;

    std::mutex stagingMutex_;
    std::optional<StagingFolder> outputStaging_;
    std::optional<platform::Error> outputStagingError_;

    mutable std::mutex heldMutex_;
    std::vector<std::pair<std::size_t, HeldResult>> held_;
    std::chrono::steady_clock::time_point groupStart_;
    // One group is finished at a time, so that the copies of one are in place before the next.
    std::mutex finishMutex_;
};

} // namespace app
