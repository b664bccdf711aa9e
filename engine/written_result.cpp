/*
 * Puts a rebuilt file in the document's place, and keeps what is needed to reverse that or an
 * appended update. An appended update is remembered by its start and end and reversed by cutting
 * it off; a rebuilt file swaps names with the document and is reversed by swapping them again.
 * Both kinds of result hold duplicated descriptors, so they do not depend on the caller's staying
 * open. A reversal that finds the file changed is refused with a reason.
 */
#include "engine/written_result.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

namespace {

// A caller that does not want the reason passes null.
void Say(std::string *reason, std::string text)
{
    if (reason)
        *reason = std::move(text);
}

// Closes a descriptor on every way out.
class Descriptor {
public:
    // A negative fd is accepted and not closed, so a failed duplication can be stored here and
    // noticed later.
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    ~Descriptor()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    int get() const { return fd_; }

private:
    int fd_;
};

class AppendedUpdate final : public WrittenResult {
public:
    AppendedUpdate(int descriptor, writer::AppendStart start, std::int64_t end)
        : file_(descriptor), start_(std::move(start)), end_(end)
    {
    }

    bool RollBack(std::string *reason) override
    {
        // Negative when the duplication in KeepAppendedUpdate failed: the update stays in the
        // file, but this object cannot cut it off.
        if (file_.get() < 0) {
            Say(reason, "the stamped file cannot be reached any more");
            return false;
        }
        if (!writer::CutBackAppend(file_.get(), start_, end_)) {
            Say(reason, "the file was changed by another program after it was stamped, so it is left as it is");
            return false;
        }
        return true;
    }

private:
    Descriptor file_;
    writer::AppendStart start_;
    std::int64_t end_;
};

// Names swapped in one step; false with errno when the filesystem cannot.
bool Exchange(int fromFolder, const std::string &from, int toFolder, const std::string &to)
{
    return renameat2(fromFolder, from.c_str(), toFolder, to.c_str(), RENAME_EXCHANGE) == 0;
}

class ReplacedDocument final : public WrittenResult {
public:
    ReplacedDocument(writer::Replacement kept, int documentFolder, std::string documentName,
                     platform::FileIdentity oldFile, int newFile, std::int64_t newLength)
        : kept_(std::move(kept)), documentFolder_(documentFolder), documentName_(std::move(documentName)),
          oldFile_(oldFile), newFile_(newFile), newLength_(newLength)
    {
    }

    bool RollBack(std::string *reason) override
    {
        platform::FileIdentity named, keptFile;
        const platform::FileIdentity written = platform::IdentityOf(newFile_.get());
        // The folder is null when ReplaceDocument fell back to a plain rename, which left no old
        // file to swap back.
        if (!kept_.folder) {
            Say(reason, "the document's old file is gone (the filesystem cannot exchange names)");
            return false;
        }
        struct stat now {};
        // The written file must still have its length, the document's name must still lead to it,
        // and the kept name must still lead to the old file. After a successful roll-back the two
        // names are the other way round, so a second call is refused here.
        if (fstat(newFile_.get(), &now) != 0 || now.st_size != newLength_ ||
            !platform::IdentityAt(documentFolder_.get(), documentName_, &named) || !(named == written) ||
            !platform::IdentityAt(kept_.folder->descriptor(), kept_.name, &keptFile) || !(keptFile == oldFile_)) {
            Say(reason, "the file was changed or replaced by another program after it was stamped, so it is left "
                        "as it is");
            return false;
        }
        if (!Exchange(kept_.folder->descriptor(), kept_.name, documentFolder_.get(), documentName_)) {
            Say(reason, std::string("the document's old file cannot be put back: ") + std::strerror(errno));
            return false;
        }
        platform::SyncFolder(documentFolder_.get());
        return true;
    }

private:
    writer::Replacement kept_; // holds the old file, or after a roll-back the rebuilt one
    Descriptor documentFolder_;
    std::string documentName_;
    platform::FileIdentity oldFile_;
    Descriptor newFile_; // locked, so that no other run takes it before it is kept or rolled back
    std::int64_t newLength_;
};

} // namespace

std::unique_ptr<WrittenResult> KeepAppendedUpdate(int descriptor, writer::AppendStart start, std::int64_t end)
{
    return std::make_unique<AppendedUpdate>(fcntl(descriptor, F_DUPFD_CLOEXEC, 0), std::move(start), end);
}

// Permissions, flush and the first name check are done while the document's name still leads to
// the old file, so a failure in them leaves the document in place. Only the exchange or the rename
// changes what that name leads to.
std::unique_ptr<WrittenResult> ReplaceDocument(const platform::OpenedFile &original, writer::Replacement replacement,
                                               std::string *reason)
{
    if (!original.ok() || !replacement.folder) {
        Say(reason, "the rebuilt document is missing");
        return nullptr;
    }
    const int folder = replacement.folder->descriptor();
    const int newFile = openat(folder, replacement.name.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (newFile < 0) {
        Say(reason, std::string("the rebuilt document cannot be opened: ") + std::strerror(errno));
        return nullptr;
    }
    // Closes newFile on each return below; the result gets a duplicate of its own.
    Descriptor keepNewFile(newFile);
    // A flock lock belongs to the open file description, which dup shares, so it outlasts the
    // closing of newFile and ends when the result's duplicate is closed too.
    flock(newFile, LOCK_EX | LOCK_NB);

    // The document's permissions, and its owner and group where we may give them; set before
    // the rebuilt file is seen under the document's name (until now only its owner could read it).
    struct stat document {};
    if (fstat(original.descriptor(), &document) != 0) {
        Say(reason, std::string("the document cannot be examined: ") + std::strerror(errno));
        return nullptr;
    }
    // Comes before fchmod because a change of owner can clear the set-user-ID and set-group-ID
    // bits, which fchmod then sets again.
    if (fchown(newFile, document.st_uid, document.st_gid) != 0) {
        // Only the owner's own files can keep their group; the permissions are what matter.
    }
    struct stat rebuilt {};
    // The mask drops the file type and keeps the mode bits: 0100640 becomes 0640. The flush
    // precedes the exchange so that the document's name does not lead to contents still waiting to
    // be written. The size read last is the length RollBack compares with.
    if (fchmod(newFile, document.st_mode & 07777) != 0 || fsync(newFile) != 0 || fstat(newFile, &rebuilt) != 0) {
        Say(reason, std::string("the rebuilt document cannot be finished: ") + std::strerror(errno));
        return nullptr;
    }

    const int documentFolder = fcntl(original.folder(), F_DUPFD_CLOEXEC, 0);
    if (documentFolder < 0) {
        Say(reason, std::string("the document's folder cannot be reached: ") + std::strerror(errno));
        return nullptr;
    }
    Descriptor keepFolder(documentFolder);
    // Catches a replaced document before anything is swapped. The name can still change hands
    // between this test and the exchange, so the identity is compared again afterwards.
    if (!original.StillNamed()) {
        Say(reason, "the document was replaced by another file during the run");
        return nullptr;
    }
    if (Exchange(folder, replacement.name, documentFolder, original.name())) {
        platform::FileIdentity swapped;
        // The private name must now lead to the document that was opened. If another file B had
        // taken the document's name just before the exchange, B is found here instead, and the
        // second exchange returns the name to it.
        if (!platform::IdentityAt(folder, replacement.name, &swapped) || !(swapped == original.identity())) {
            // Another file had taken the document's name in the meantime: it gets it back.
            Exchange(folder, replacement.name, documentFolder, original.name());
            Say(reason, "the document was replaced by another file during the run");
            return nullptr;
        }
    } else if (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) {
        // A filesystem without exchanges: a plain rename, and no way back afterwards.
        if (renameat(folder, replacement.name.c_str(), documentFolder, original.name().c_str()) != 0) {
            Say(reason, std::string("the rebuilt document cannot be moved into place: ") + std::strerror(errno));
            return nullptr;
        }
        // The rename took the document's name from the old file, so there is nothing to swap back;
        // the null folder makes RollBack refuse.
        replacement.folder.reset();
    } else {
        Say(reason, std::string("the rebuilt document cannot be moved into place: ") + std::strerror(errno));
        return nullptr;
    }
    platform::SyncFolder(documentFolder);
    return std::make_unique<ReplacedDocument>(std::move(replacement), fcntl(documentFolder, F_DUPFD_CLOEXEC, 0),
                                              original.name(), original.identity(), dup(newFile), rebuilt.st_size);
}

} // namespace engine
