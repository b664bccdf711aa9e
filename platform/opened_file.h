// A file opened once and from then on handled through its descriptor. A document that is
// stamped in place is opened relative to its folder without following a link in its last
// component, locked against other runs, and every later check (is it still the file under its
// name, is it still the length we left it) asks the descriptor, never the name alone.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <sys/types.h>

namespace platform {

// Which file a descriptor or a name stands for.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    friend bool operator==(const FileIdentity &, const FileIdentity &) = default;
};

enum class FileAccess {
    Read,       // read only, no lock (listing a file); a link is followed
    ReadShared, // read only under a shared lock, so that no run stamps it meanwhile; a link is followed
    Stamp,      // read and write under an exclusive lock; a link in the last component is refused
};

enum class OpenProblem {
    None,
    Missing,       // no such file or folder
    SymbolicLink,  // Stamp: the name is a symbolic link
    NotRegular,    // a folder, a device, a pipe...
    InUse,         // another run holds its lock
    ReadOnly,      // Stamp: marked read-only (no write permission bit), or not writable for us
    Replaced,      // Stamp: the name kept naming another file while it was being opened
    Failed,        // any other error (see errorNumber)
};

class OpenedFile {
public:
    // Opens path for access. Check ok(); problem() and Describe() say why not.
    static OpenedFile Open(const std::filesystem::path &path, FileAccess access);
    // Opens name inside the folder behind folderDescriptor (kept as a duplicate); folderPath is
    // only for messages and for naming the file to others.
    static OpenedFile OpenAt(int folderDescriptor, const std::filesystem::path &folderPath, const std::string &name,
                             FileAccess access);

    OpenedFile(OpenedFile &&other) noexcept;
    OpenedFile &operator=(OpenedFile &&other) noexcept;
    OpenedFile(const OpenedFile &) = delete;
    OpenedFile &operator=(const OpenedFile &) = delete;
    ~OpenedFile();

    bool ok() const { return descriptor_ >= 0; }
    OpenProblem problem() const { return problem_; }
    int errorNumber() const { return errno_; }
    // Why the file could not be opened, in words for a row's reason.
    std::string Describe() const;

    int descriptor() const { return descriptor_; }
    // The folder that holds the file, opened as a path only (enough to name files in it).
    int folder() const { return folder_; }
    const std::filesystem::path &folderPath() const { return folderPath_; }
    const std::string &name() const { return name_; }
    std::filesystem::path path() const { return folderPath_ / name_; }
    FileIdentity identity() const { return identity_; }

    // The file's size now; -1 when it cannot be asked.
    std::int64_t Size() const;
    // Whether its name in its folder still names this very file (links not followed).
    bool StillNamed() const;

private:
    OpenedFile() = default;
    void Close();

    int descriptor_ = -1;
    int folder_ = -1;
    std::filesystem::path folderPath_;
    std::string name_;
    FileIdentity identity_;
    OpenProblem problem_ = OpenProblem::None;
    int errno_ = 0;
};

// The identity of a descriptor's file; {} when it cannot be asked.
FileIdentity IdentityOf(int descriptor);
// The identity of name in a folder, the name itself when it is a link; nothing when it is missing.
bool IdentityAt(int folderDescriptor, const std::string &name, FileIdentity *identity);

// Opens a file that is only read (a picture, a font), for reading only when it is a regular file:
// a pipe, a device or a folder gives -1 with errno set (EINVAL for the kinds refused), and opening
// never waits for a writer. The caller closes the descriptor.
int OpenRegularFileForReading(const std::filesystem::path &path);

// Flushes a folder so that a name just given in it survives a crash; false when it cannot.
bool SyncFolder(int folderDescriptor);

} // namespace platform
