// Files that must never be seen half-written under their final names: they are written and
// finished inside a private folder (see platform/private_folder.h) and then moved into place
// with one rename. Everything is done relative to folder descriptors, so that a folder renamed
// or replaced by a link meanwhile cannot redirect a write.
#pragma once

#include "platform/opened_file.h"
#include "platform/private_folder.h"
#include "platform/result.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>

namespace app {

using StagingFolder = platform::PrivateFolder;

// The prefix of the batch run's staging folders and of the engine's rebuilds, beside the files
// they are moved to; the leading dot hides them.
inline constexpr const char *kStagingPrefix = ".plattero-";
// The prefix of the private folders of converted pictures in the temporary folder.
inline constexpr const char *kPicturesPrefix = "plattero-pictures-";

// Whether a file's bytes are flushed to disk as soon as it is written, or later with its whole
// file system (see Durability).
enum class Flush { Now, Later };

// Creates `name` in the folder behind folder (it must not exist yet) as a copy of the first
// `length` bytes of the file behind source, readable by its owner only while it is written, and
// gives it the permission bits `mode`; with Flush::Now its bytes are durable (fsync) before it
// answers. On failure the partial file is removed and the error says why.
platform::Status CopyIntoFolder(int source, std::int64_t length, int folder, const std::string &name, mode_t mode,
                                Flush flush);

// Creates an empty file that must not exist yet, readable and writable by its owner only.
platform::Status CreateEmptyFile(const std::filesystem::path &target);

// Renames `name` of the staging folder to the same name in the folder it lies in, replacing a
// file of that name in one step, and flushes that folder.
platform::Status MoveIntoPlace(const StagingFolder &staging, const std::string &name);
// The rename alone, for a file whose bytes are already on disk; the caller flushes the folder.
platform::Status RenameIntoPlace(const StagingFolder &staging, const std::string &name);

// The backup "<file>.bak", moved from the staging folder into place before the document is
// touched. An older backup of that name changes places with it (one exchange of names) and waits
// in the staging folder: when the run fails, Restore puts it back; when the staging folder goes,
// it goes with it.
class BackupInPlace {
public:
    // Moves `name` (written complete in staging) into place. An older backup is replaced only
    // once the new one's bytes are on disk (flushed first unless `flushed` says they are). The
    // reason when it cannot be; nothing has changed then.
    static platform::Result<BackupInPlace> Install(const StagingFolder &staging, const std::string &name,
                                                   Flush flushed);

    // The run failed: an older backup returns to its name. Without one the new backup stays (a
    // complete copy of the unchanged document).
    void Restore();

private:
    BackupInPlace(const StagingFolder &staging, std::string name, bool olderKept, platform::FileIdentity backup)
        : staging_(&staging), name_(std::move(name)), olderKept_(olderKept), backup_(backup)
    {
    }

    const StagingFolder *staging_;
    std::string name_;
    bool olderKept_;
    platform::FileIdentity backup_;
};

} // namespace app
