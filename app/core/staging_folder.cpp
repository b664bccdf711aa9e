/*
 * Writes files inside a private staging folder and moves them to their final names by rename, so a
 * reader of the final name does not meet a half-written file. CopyIntoFolder fills the staging
 * folder; MoveIntoPlace flushes and renames, while RenameIntoPlace leaves both flushes to its
 * caller. BackupInPlace exchanges names instead, which keeps an older backup in the staging folder
 * until Restore brings it back or the folder goes.
 */
#include "app/core/staging_folder.h"

#include "platform/opened_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace app {

namespace {

using platform::ErrorKind;

// "<what> '<name>': <errno text>".
platform::Error Failure(ErrorKind kind, const std::string &what, const std::string &name, int code)
{
    return platform::Fail(kind, what + " '" + name + "': " + std::strerror(code));
}

// write may take only part of the data: if it accepts 40000 of 65536 bytes, the loop goes on with
// the other 25536. On false, errno still holds the reason for the caller.
bool WriteAll(int fd, const char *data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// Also true when nothing has the name, so callers look at exists to tell the cases apart. A link
// is judged as itself, not by what it points to.
bool IsRegularOrLink(int folder, const std::string &name, bool *exists)
{
    struct stat st {};
    *exists = ::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    return !*exists || S_ISREG(st.st_mode) || S_ISLNK(st.st_mode);
}

} // namespace

platform::Status CopyIntoFolder(int source, std::int64_t length, int folder, const std::string &name, mode_t mode,
                                Flush flush)
{
    // O_EXCL makes an existing name an error, even if it is a link, so nothing is overwritten or
    // followed.
    const int out = ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0)
        return Failure(ErrorKind::Write, "cannot create", name, errno);
    // The error code is passed in as a value because close and unlinkat may change errno before
    // the message is built.
    const auto abandon = [&](ErrorKind kind, const char *what, int code) {
        ::close(out);
        ::unlinkat(folder, name.c_str(), 0);
        return Failure(kind, what, name, code);
    };

    std::vector<char> buffer(1 << 16);
    std::int64_t offset = 0;
    while (offset < length) {
        // With full reads, a length of 100000 is copied as 65536 and then 34464 bytes. pread takes
        // its own offset, so the file position of source does not matter and does not move.
        const auto want = static_cast<std::size_t>(std::min<std::int64_t>(length - offset, std::int64_t(buffer.size())));
        const ssize_t got = ::pread(source, buffer.data(), want, offset);
        if (got < 0 && errno == EINTR)
            continue;
        // Zero bytes here means that the source ended before length. errno is not set in that
        // case, so EIO stands in for it.
        if (got <= 0)
            return abandon(ErrorKind::Read, "cannot read the document for", got < 0 ? errno : EIO);
        if (!WriteAll(out, buffer.data(), static_cast<std::size_t>(got)))
            return abandon(ErrorKind::Write, "cannot write", errno);
        offset += got;
    }
    // Until the copy is complete only its owner may read it; then it takes its final permissions.
    if (::fchmod(out, mode & 07777) != 0)
        return abandon(ErrorKind::Write, "cannot set the permissions of", errno);
    // Comes after fchmod, so that the flush covers the final permissions as well.
    if (flush == Flush::Now && ::fsync(out) != 0)
        return abandon(ErrorKind::Write, "cannot flush", errno);
    // close can still report a write error. abandon is not used here, since it would close the
    // descriptor a second time.
    if (::close(out) != 0) {
        const int code = errno;
        ::unlinkat(folder, name.c_str(), 0);
        return Failure(ErrorKind::Write, "cannot write", name, code);
    }
    return {};
}

platform::Status CreateEmptyFile(const std::filesystem::path &target)
{
    const int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0)
        return Failure(ErrorKind::Write, "cannot create", target.string(), errno);
    ::close(out);
    return {};
}

platform::Status MoveIntoPlace(const StagingFolder &staging, const std::string &name)
{
    int code = 0;
    // A read-only descriptor is enough, as fsync flushes the file's data whichever descriptor
    // wrote it.
    const int readable = ::openat(staging.descriptor(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (readable < 0 || ::fsync(readable) != 0)
        code = errno;
    if (readable >= 0)
        ::close(readable);
    if (code != 0)
        return Failure(ErrorKind::Write, "cannot flush", name, code);
    // Only after the flush: otherwise a crash could leave the final name on a file whose bytes
    // never reached the disk.
    platform::Status renamed = RenameIntoPlace(staging, name);
    if (!renamed)
        return renamed;
    platform::SyncFolder(staging.parent()); // the file is complete under its name either way
    return {};
}

platform::Status RenameIntoPlace(const StagingFolder &staging, const std::string &name)
{
    // Both names are resolved from descriptors; the path serves the error message alone.
    if (::renameat(staging.descriptor(), name.c_str(), staging.parent(), name.c_str()) != 0)
        return Failure(ErrorKind::Write, "cannot move the finished file to",
                       (staging.path().parent_path() / name).string(), errno);
    return {};
}

platform::Result<BackupInPlace> BackupInPlace::Install(const StagingFolder &staging, const std::string &name,
                                                       Flush flushed)
{
    const int from = staging.descriptor();
    const int to = staging.parent();
    platform::FileIdentity backup;
    // Noted before the move, so that Restore can later tell whether the name still belongs to this
    // backup.
    if (!platform::IdentityAt(from, name, &backup)) {
        return Failure(ErrorKind::NotFound, "cannot find", name, errno);
    }
    bool exists = false;
    if (!IsRegularOrLink(to, name, &exists)) {
        return Failure(ErrorKind::Write, "cannot replace", name, EISDIR);
    }
    // These codes mean that the kernel or file system lacks the requested kind of rename, which
    // leads to the next method instead of a failure.
    const auto unsupported = [](int code) { return code == EINVAL || code == ENOSYS || code == EOPNOTSUPP; };
    bool olderKept = false;
    bool placed = false;
    // With no older backup a plain move is enough, but it must not replace one that appears after
    // the check. EEXIST reports that case and leads on to the exchange.
    if (!exists) {
        if (::renameat2(from, name.c_str(), to, name.c_str(), RENAME_NOREPLACE) == 0) {
            placed = true;
        } else if (errno != EEXIST && !unsupported(errno)) {
            return Failure(ErrorKind::Write, "cannot move the finished file to", name, errno);
        }
    }
    if (!placed && flushed == Flush::Later) {
        // An older backup is about to be replaced: the new one's bytes go to disk first.
        const int readable = ::openat(from, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        // code is read before close can change errno.
        const bool synced = readable >= 0 && ::fsync(readable) == 0;
        const int code = errno;
        if (readable >= 0)
            ::close(readable);
        if (!synced) {
            return Failure(ErrorKind::Write, "cannot flush", name, code);
        }
    }
    // The exchange is one step, so the name is never without a file, and the older backup lands in
    // staging under the same name.
    if (!placed && ::renameat2(from, name.c_str(), to, name.c_str(), RENAME_EXCHANGE) == 0) {
        // What came into the staging folder must be a file, not a folder that took the name
        // after it was looked at.
        if (!IsRegularOrLink(from, name, &exists)) {
            ::renameat2(from, name.c_str(), to, name.c_str(), RENAME_EXCHANGE);
            return Failure(ErrorKind::Write, "cannot replace", name, EISDIR);
        }
        olderKept = true;
        placed = true;
    }
    if (!placed) {
        // errno still comes from the failed exchange. ENOENT means that the older backup vanished
        // in the meantime, so a plain rename will do. olderKept stays false on this path, and
        // Restore then does nothing.
        if (errno != ENOENT && !unsupported(errno)) {
            return Failure(ErrorKind::Write, "cannot move the finished file to", name, errno);
        }
        // A filesystem that cannot exchange names: an older backup is replaced at once.
        if (::renameat(from, name.c_str(), to, name.c_str()) != 0) {
            return Failure(ErrorKind::Write, "cannot move the finished file to", name, errno);
        }
    }
    platform::SyncFolder(to); // the backup is complete under its name either way
    // The result keeps a pointer to staging, so that folder object must outlive it and stay at the
    // same address.
    return BackupInPlace(staging, name, olderKept, backup);
}

void BackupInPlace::Restore()
{
    if (!olderKept_ || !staging_)
        return;
    // Cleared before the checks, so a second call does nothing, whatever the first one achieved.
    olderKept_ = false;
    // Only while our backup still has the name, and the older one is still a file where we put it.
    platform::FileIdentity named;
    bool exists = false;
    // If another file has taken the backup's name since, it is left alone.
    if (!platform::IdentityAt(staging_->parent(), name_, &named) || !(named == backup_) ||
        !IsRegularOrLink(staging_->descriptor(), name_, &exists) || !exists)
        return;
    // The exchange also moves the new backup into the staging folder, where it goes when the
    // folder does.
    if (::renameat2(staging_->descriptor(), name_.c_str(), staging_->parent(), name_.c_str(), RENAME_EXCHANGE) == 0)
        platform::SyncFolder(staging_->parent());
}

} // namespace app
