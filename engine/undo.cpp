/*
 * Takes the newest update off a stamped file by shortening the file in place. The file is opened
 * once, and the search for the update, the cut, the flush and the optional read-back all work on
 * that opened file. The search has to come before the cut, because the removed bytes are not kept
 * and no later step can bring them back.
 */
#include "engine/undo.h"

#include "platform/opened_file.h"
#include "source/interrupted_update.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

namespace {

// The cut-back file read as a reader would: it opens as it is, without repairs, and every page
// has its shape.
Status CheckCutBack(const std::shared_ptr<platform::OpenedFile> &file)
{
    OpenOptions options;
    options.access = Access::Read;
    auto opened = Document::Open(file, Passwords{}, options);
    // An encrypted document cannot be read without its password: its structure was checked.
    if (!opened && opened.error().kind == ErrorKind::NeedsPassword)
        return {};
    if (!opened)
        return Error{ErrorKind::Check, "the file taken back cannot be read: " + opened.error().message};
    const int pages = opened->PageCount();
    // A count of 0 would skip the loop below and let the file pass without a page being read.
    if (pages <= 0)
        return Error{ErrorKind::Check, "the file taken back has no page that can be read"};
    for (int page = 1; page <= pages; ++page)
        if (!opened->Shape(page))
            return Error{ErrorKind::Check, "page " + std::to_string(page) + " of the file taken back cannot be read"};
    return {};
}

} // namespace

Result<UndoReport> UndoNewestUpdate(const std::filesystem::path &path, bool check)
{
    auto file = std::make_shared<platform::OpenedFile>(platform::OpenedFile::Open(path, platform::FileAccess::Stamp));
    if (!file->ok())
        return Error{ErrorKind::Access, "it cannot be opened to take its stamping back: " + file->Describe()};
    struct stat st {};
    if (fstat(file->descriptor(), &st) != 0)
        return Error::FromErrno(ErrorKind::Read, "it cannot be examined", "fstat");
    if (!S_ISREG(st.st_mode))
        return Error{ErrorKind::Unsupported, "it is not a regular file"};
    const writer::UndoableUpdate undoable = writer::FindUndoableUpdate(file->descriptor(), st.st_size);
    if (!undoable.start)
        return Error{ErrorKind::Nothing, "nothing was taken back: " + undoable.problem};
    // A signal can interrupt the call, so EINTR alone repeats it; another error ends the undo.
    while (ftruncate(file->descriptor(), *undoable.start) != 0) {
        if (errno != EINTR)
            return Error::FromErrno(ErrorKind::Write, "its newest update cannot be cut off", "ftruncate");
    }
    // EINVAL means that this kind of file does not support syncing, which is accepted.
    if (fsync(file->descriptor()) != 0 && errno != EINVAL)
        return Error::FromErrno(ErrorKind::Write, "the file taken back cannot be flushed to disk", "fsync");
    // The cut has already been made here, so an error from the check describes the shortened file
    // and does not restore the update.
    if (check) {
        if (Status checked = CheckCutBack(file); !checked)
            return std::move(checked).error();
    }
    // A file of 1000 bytes whose update starts at 800 gives removedBytes 200 and length 800.
    return UndoReport{st.st_size - *undoable.start, *undoable.start};
}

} // namespace engine
