// The file a Writer writes to: a new file, standard output, or the document being
// updated, which is appended to through a handle of our own (the reading library
// keeps its own read-only view of the original bytes).
#pragma once

#include "platform/opened_file.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace writer {

class FileHandle {
public:
    virtual ~FileHandle() = default;
    // Writes all bytes at `offset`; false when not everything could be written.
    virtual bool WriteAt(std::int64_t offset, const char *bytes, std::size_t count) = 0;
    // Reads up to `count` bytes at `offset`; returns the number read (0 at the end or on error).
    virtual std::size_t ReadAt(std::int64_t offset, char *bytes, std::size_t count) = 0;
    virtual std::int64_t Size() = 0;
    // Cuts the file back to `length` bytes (undoing a failed append).
    virtual bool Truncate(std::int64_t length) = 0;
    // Makes the written bytes durable.
    virtual bool Sync() = 0;
    // Closes the handle; false when closing reported an error.
    virtual bool Close() = 0;
};

// A file descriptor that this handle owns (closed on destruction).
std::unique_ptr<FileHandle> MakeDescriptorHandle(int fd);
// Standard output; seeking is not possible, so writes must be sequential.
std::unique_ptr<FileHandle> MakeStdoutHandle();

// Bytes kept in memory (`sink` must outlive the handle): for tests and fuzzing.
std::unique_ptr<FileHandle> MakeMemoryHandle(std::string *sink);

// What a document was when an update began to be appended to it: which file, how long, and its
// last bytes. Undoing the update must never touch a file that is no longer that one.
struct AppendStart {
    platform::FileIdentity identity;
    std::int64_t length = 0;
    std::string tail; // the last bytes before `length`
};

// The start of an update of the first `length` bytes of the file behind descriptor.
std::optional<AppendStart> RecordAppendStart(int descriptor, std::int64_t length);

// Cuts the file back to start.length, but only when it is still the same file (device and
// inode), its size lies between start.length and writtenEnd (nothing but our own appended bytes
// after the original ones) and its last original bytes are unchanged: a file that another program
// has shortened, rewritten or grown meanwhile is left as it is.
bool CutBackAppend(int descriptor, const AppendStart &start, std::int64_t writtenEnd);

// The handle an update is appended through (the descriptor is owned): Truncate cuts back only as
// CutBackAppend allows. While it lives, CutOffUpdatesInProgress can cut its update off.
std::unique_ptr<FileHandle> MakeAppendHandle(int fd, AppendStart start);

// For the handler of a signal that ends the program: every update still being appended is cut
// back to its document's original length, and what its writer writes after that goes nowhere.
// Only async-signal-safe calls. Updates beyond the first 64 at a time are not covered (an
// interrupted update is also cut off when its document is next opened for stamping).
void CutOffUpdatesInProgress();

// Creates `name` in the folder behind folderDescriptor for a new document: readable and writable
// by its owner only, refused when the name exists (also as a link). Null on failure.
std::unique_ptr<FileHandle> CreateFileIn(int folderDescriptor, const std::string &name);

// Opens `path` for a new document: created (0666 before umask) and truncated, or
// with `exclusive` refused when the name exists. Null on failure.
std::unique_ptr<FileHandle> CreateOutputFile(const std::string &path, bool exclusive);

} // namespace writer
