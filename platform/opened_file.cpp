#include "platform/opened_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Opening a name that another process keeps replacing gives up after this many tries.
constexpr int kOpenAttempts = 3;

// Takes the lock of a run: exclusive to stamp, shared to read. Filesystems without locks are
// used without one; only a lock held elsewhere stops us.
bool Lock(int descriptor, FileAccess access, int *error)
{
    if (access == FileAccess::Read)
        return true;
    const int operation = (access == FileAccess::Stamp ? LOCK_EX : LOCK_SH) | LOCK_NB;
    for (;;) {
        if (::flock(descriptor, operation) == 0)
            return true;
        if (errno == EINTR)
            continue;
        if (errno == EWOULDBLOCK) {
            *error = errno;
            return false;
        }
        return true; // ENOLCK, EOPNOTSUPP: no locking on this filesystem
    }
}

} // namespace

FileIdentity IdentityOf(int descriptor)
{
    struct stat st {};
    if (descriptor < 0 || ::fstat(descriptor, &st) != 0)
        return {};
    return {st.st_dev, st.st_ino};
}

bool IdentityAt(int folderDescriptor, const std::string &name, FileIdentity *identity)
{
    struct stat st {};
    if (::fstatat(folderDescriptor, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    *identity = {st.st_dev, st.st_ino};
    return true;
}

OpenedFile OpenedFile::Open(const std::filesystem::path &path, FileAccess access)
{
    const std::filesystem::path folderPath = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    const std::string name = path.filename().string();
    OpenedFile failed;
    if (name.empty() || name == "." || name == "..") {
        failed.problem_ = OpenProblem::NotRegular;
        return failed;
    }
    const int folder = ::open(folderPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        failed.errno_ = errno;
        failed.problem_ = errno == ENOENT || errno == ENOTDIR ? OpenProblem::Missing : OpenProblem::Failed;
        return failed;
    }
    OpenedFile file = OpenAt(folder, folderPath, name, access);
    ::close(folder);
    return file;
}

OpenedFile OpenedFile::OpenAt(int folderDescriptor, const std::filesystem::path &folderPath, const std::string &name,
                              FileAccess access)
{
    OpenedFile file;
    file.folderPath_ = folderPath;
    file.name_ = name;
    file.folder_ = ::fcntl(folderDescriptor, F_DUPFD_CLOEXEC, 0);
    const auto fail = [&file](OpenProblem problem, int error) {
        file.Close();
        file.problem_ = problem;
        file.errno_ = error;
        return std::move(file);
    };
    if (file.folder_ < 0)
        return fail(OpenProblem::Failed, errno);
    const bool stamping = access == FileAccess::Stamp;
    const int followFlag = stamping ? AT_SYMLINK_NOFOLLOW : 0;
    const int flags = (stamping ? O_RDWR | O_NOFOLLOW : O_RDONLY) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        // What the name is decides whether it is opened at all: opening a device or a pipe can
        // have effects of its own, or wait for a writer.
        struct stat named {};
        if (::fstatat(file.folder_, name.c_str(), &named, followFlag) != 0)
            return fail(errno == ENOENT || errno == ENOTDIR ? OpenProblem::Missing : OpenProblem::Failed, errno);
        if (stamping && S_ISLNK(named.st_mode))
            return fail(OpenProblem::SymbolicLink, ELOOP);
        if (!S_ISREG(named.st_mode))
            return fail(OpenProblem::NotRegular, EINVAL);
        if (stamping && (named.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
            return fail(OpenProblem::ReadOnly, EACCES); // marked read-only: left alone, even by root

        const int descriptor = ::openat(file.folder_, name.c_str(), flags);
        if (descriptor < 0) {
            const int error = errno;
            if (error == ENOENT)
                return fail(OpenProblem::Missing, error);
            if (error == ELOOP && stamping)
                return fail(OpenProblem::SymbolicLink, error);
            if (error == EACCES || error == EPERM || error == EROFS || error == ETXTBSY)
                return fail(stamping ? OpenProblem::ReadOnly : OpenProblem::Failed, error);
            if (error == EISDIR)
                return fail(OpenProblem::NotRegular, error);
            return fail(OpenProblem::Failed, error);
        }
        file.descriptor_ = descriptor;
        struct stat opened {};
        if (::fstat(descriptor, &opened) != 0)
            return fail(OpenProblem::Failed, errno);
        if (!S_ISREG(opened.st_mode))
            return fail(OpenProblem::NotRegular, EINVAL);
        const int statusFlags = ::fcntl(descriptor, F_GETFL);
        if (statusFlags >= 0)
            ::fcntl(descriptor, F_SETFL, statusFlags & ~O_NONBLOCK);
        int lockError = 0;
        if (!Lock(descriptor, access, &lockError))
            return fail(OpenProblem::InUse, lockError);
        file.identity_ = {opened.st_dev, opened.st_ino};
        // Locked, but maybe a file that another run has just put another file in the place of.
        if (!stamping || file.StillNamed())
            return file;
        ::close(file.descriptor_);
        file.descriptor_ = -1;
    }
    return fail(OpenProblem::Replaced, EAGAIN);
}

OpenedFile::OpenedFile(OpenedFile &&other) noexcept
    : descriptor_(other.descriptor_), folder_(other.folder_), folderPath_(std::move(other.folderPath_)),
      name_(std::move(other.name_)), identity_(other.identity_), problem_(other.problem_), errno_(other.errno_)
{
    other.descriptor_ = -1;
    other.folder_ = -1;
}

OpenedFile &OpenedFile::operator=(OpenedFile &&other) noexcept
{
    if (this != &other) {
        Close();
        descriptor_ = other.descriptor_;
        folder_ = other.folder_;
        folderPath_ = std::move(other.folderPath_);
        name_ = std::move(other.name_);
        identity_ = other.identity_;
        problem_ = other.problem_;
        errno_ = other.errno_;
        other.descriptor_ = -1;
        other.folder_ = -1;
    }
    return *this;
}

OpenedFile::~OpenedFile() { Close(); }

void OpenedFile::Close()
{
    if (descriptor_ >= 0)
        ::close(descriptor_); // the lock goes with the last descriptor of this opening
    if (folder_ >= 0)
        ::close(folder_);
    descriptor_ = -1;
    folder_ = -1;
}

std::string OpenedFile::Describe() const
{
    switch (problem_) {
    case OpenProblem::None:
        return {};
    case OpenProblem::Missing:
        return "it does not exist";
    case OpenProblem::SymbolicLink:
        return "it is a symbolic link: list the file it points to instead";
    case OpenProblem::NotRegular:
        return "it is not a regular file";
    case OpenProblem::InUse:
        return "in use by another run";
    case OpenProblem::ReadOnly:
        return "it is read-only";
    case OpenProblem::Replaced:
        return "it was being replaced by another file";
    case OpenProblem::Failed:
        break;
    }
    return std::strerror(errno_);
}

std::int64_t OpenedFile::Size() const
{
    struct stat st {};
    if (descriptor_ < 0 || ::fstat(descriptor_, &st) != 0)
        return -1;
    return st.st_size;
}

bool OpenedFile::StillNamed() const
{
    FileIdentity named;
    return descriptor_ >= 0 && IdentityAt(folder_, name_, &named) && named == identity_;
}

int OpenRegularFileForReading(const std::filesystem::path &path)
{
    // Asked before opening: opening a device can do something of its own.
    struct stat named {};
    if (::stat(path.c_str(), &named) != 0)
        return -1;
    if (!S_ISREG(named.st_mode)) {
        errno = EINVAL;
        return -1;
    }
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0)
        return -1;
    struct stat opened {};
    if (::fstat(descriptor, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        ::close(descriptor);
        errno = EINVAL;
        return -1;
    }
    const int statusFlags = ::fcntl(descriptor, F_GETFL);
    if (statusFlags >= 0)
        ::fcntl(descriptor, F_SETFL, statusFlags & ~O_NONBLOCK);
    return descriptor;
}

bool SyncFolder(int folderDescriptor)
{
    // A folder opened as a path only cannot be flushed: open it for reading through itself.
    const int readable = ::openat(folderDescriptor, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (readable < 0)
        return false;
    const bool synced = ::fsync(readable) == 0;
    ::close(readable);
    return synced;
}

} // namespace platform
