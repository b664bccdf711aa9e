// Durability for many files at once: instead of flushing every file on its own (one journal
// commit each), a run notes the file systems it writes to and flushes each of them once
// (syncfs) when a group of files is done. A file system reports, through a descriptor, the write
// errors that happened since that descriptor was opened, so each one is watched from before the
// first write the flush has to cover.
#pragma once

#include <sys/types.h>

#include <mutex>
#include <string>
#include <vector>

namespace platform {

class FileSystemSync {
public:
    FileSystemSync() = default;
    FileSystemSync(const FileSystemSync &) = delete;
    FileSystemSync &operator=(const FileSystemSync &) = delete;
    ~FileSystemSync();

    // Notes the file system that holds the file or folder behind descriptor (a duplicate is kept
    // for the first descriptor seen on each). False when the descriptor cannot be asked.
    bool Watch(int descriptor);
    // Flushes every file system noted so far, one syncfs each. Empty when everything written to
    // them is on disk; otherwise why not (the first error).
    std::string FlushAll();

    std::size_t fileSystems() const;

private:
    struct Watched {
        dev_t device = 0;
        int descriptor = -1;
    };
    mutable std::mutex mutex_;
    std::vector<Watched> watched_;
};

} // namespace platform
