#include "platform/private_folder.h"

#include "platform/opened_file.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr std::size_t kRandomLength = 6;
constexpr int kNameAttempts = 100;
constexpr char kNameCharacters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

std::string RandomSuffix()
{
    unsigned char random[kRandomLength] = {};
    std::size_t filled = 0;
    while (filled < sizeof random) {
        const ssize_t got = ::getrandom(random + filled, sizeof random - filled, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        filled += static_cast<std::size_t>(got);
    }
    std::string suffix;
    for (unsigned char byte : random)
        suffix.push_back(kNameCharacters[byte % (sizeof kNameCharacters - 1)]);
    return suffix;
}

bool IsOurName(std::string_view name, std::string_view prefix)
{
    if (name.size() != prefix.size() + kRandomLength || name.substr(0, prefix.size()) != prefix)
        return false;
    for (char c : name.substr(prefix.size())) {
        const bool letterOrDigit = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (!letterOrDigit)
            return false;
    }
    return true;
}

// Our folders may hold one of our own (a document rebuilt inside a staging folder), no deeper.
constexpr int kMaxNesting = 4;

bool IsOurFolder(int descriptor)
{
    struct stat st {};
    return ::fstat(descriptor, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 07777) == 0700;
}

// Removes the entries of the folder behind descriptor, not following links (a link goes, not
// what it names). A sub-folder goes only when it is one of ours that no living run holds.
// True when the folder is empty afterwards.
bool EmptyFolder(int descriptor, std::string_view prefix, int depth)
{
    const int listing = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
    if (listing < 0)
        return false;
    DIR *dir = ::fdopendir(listing);
    if (!dir) {
        ::close(listing);
        return false;
    }
    ::rewinddir(dir);
    bool empty = true;
    while (const dirent *entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        if (::unlinkat(descriptor, entry->d_name, 0) == 0)
            continue;
        bool removed = false;
        if (errno == EISDIR && depth < kMaxNesting && IsOurName(name, prefix)) {
            const int inner = ::openat(descriptor, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (inner >= 0) {
                removed = IsOurFolder(inner) && ::flock(inner, LOCK_EX | LOCK_NB) == 0 &&
                          EmptyFolder(inner, prefix, depth + 1) &&
                          ::unlinkat(descriptor, entry->d_name, AT_REMOVEDIR) == 0;
                ::close(inner);
            }
        }
        empty = empty && removed;
    }
    ::closedir(dir);
    return empty;
}

// A missing or forbidden parent folder is told apart from one that cannot take another folder.
ErrorKind KindOf(int code)
{
    switch (code) {
    case ENOENT:
    case ENOTDIR:
        return ErrorKind::NotFound;
    case EACCES:
    case EPERM:
    case EROFS:
        return ErrorKind::Access;
    default:
        return ErrorKind::Write;
    }
}

} // namespace

Result<PrivateFolder> PrivateFolder::Create(const std::filesystem::path &parent, std::string_view prefix)
{
    const int descriptor = ::open(parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) {
        const int code = errno;
        return Fail(KindOf(code), "cannot open the folder '" + parent.string() + "': " + std::strerror(code));
    }
    auto folder = CreateAt(descriptor, parent, prefix);
    ::close(descriptor);
    return folder;
}

Result<PrivateFolder> PrivateFolder::CreateAt(int parentDescriptor, const std::filesystem::path &parentPath,
                                              std::string_view prefix)
{
    PrivateFolder folder;
    folder.parentPath_ = parentPath;
    folder.prefix_ = prefix;
    folder.parent_ = ::fcntl(parentDescriptor, F_DUPFD_CLOEXEC, 0);
    int code = errno;
    for (int attempt = 0; folder.parent_ >= 0 && attempt < kNameAttempts; ++attempt) {
        std::string name = std::string(prefix) + RandomSuffix();
        if (::mkdirat(folder.parent_, name.c_str(), 0700) != 0) {
            code = errno;
            if (code == EEXIST)
                continue;
            break;
        }
        const int descriptor = ::openat(folder.parent_, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (descriptor < 0) {
            code = errno;
            continue; // removed at once by a sweep of another run
        }
        // Held while the folder lives: a sweep of another run leaves it alone. The name must
        // still be this folder once the lock is held (a sweep may have taken it in between).
        FileIdentity named;
        if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0 || !IdentityAt(folder.parent_, name, &named) ||
            !(named == IdentityOf(descriptor))) {
            code = EAGAIN;
            ::close(descriptor);
            continue;
        }
        folder.descriptor_ = descriptor;
        folder.name_ = std::move(name);
        return folder;
    }
    return Fail(KindOf(code), "cannot create a temporary folder in '" + parentPath.string() + "': " + std::strerror(code));
}

PrivateFolder::PrivateFolder(PrivateFolder &&other) noexcept
    : descriptor_(other.descriptor_), parent_(other.parent_), parentPath_(std::move(other.parentPath_)),
      name_(std::move(other.name_)), prefix_(std::move(other.prefix_))
{
    other.descriptor_ = -1;
    other.parent_ = -1;
}

PrivateFolder &PrivateFolder::operator=(PrivateFolder &&other) noexcept
{
    if (this != &other) {
        Remove();
        descriptor_ = other.descriptor_;
        parent_ = other.parent_;
        parentPath_ = std::move(other.parentPath_);
        name_ = std::move(other.name_);
        prefix_ = std::move(other.prefix_);
        other.descriptor_ = -1;
        other.parent_ = -1;
    }
    return *this;
}

PrivateFolder::~PrivateFolder() { Remove(); }

void PrivateFolder::Remove()
{
    if (descriptor_ >= 0) {
        // Only when the name is still this folder: never a folder someone put in its place.
        FileIdentity named;
        if (EmptyFolder(descriptor_, prefix_, 0) && IdentityAt(parent_, name_, &named) && named == IdentityOf(descriptor_))
            ::unlinkat(parent_, name_.c_str(), AT_REMOVEDIR);
        ::close(descriptor_);
    }
    if (parent_ >= 0)
        ::close(parent_);
    descriptor_ = -1;
    parent_ = -1;
}

int RemoveAbandonedFolders(const std::filesystem::path &parent, std::string_view prefix)
{
    const int parentDescriptor = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentDescriptor < 0)
        return 0;
    const int listing = ::fcntl(parentDescriptor, F_DUPFD_CLOEXEC, 0);
    DIR *dir = listing >= 0 ? ::fdopendir(listing) : nullptr;
    if (!dir) {
        if (listing >= 0)
            ::close(listing);
        ::close(parentDescriptor);
        return 0;
    }
    int removed = 0;
    while (const dirent *entry = ::readdir(dir)) {
        if (!IsOurName(entry->d_name, prefix))
            continue;
        const int descriptor =
            ::openat(parentDescriptor, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (descriptor < 0)
            continue;
        // A living run holds its folder's lock; a killed run's lock went with it.
        if (IsOurFolder(descriptor) && ::flock(descriptor, LOCK_EX | LOCK_NB) == 0 &&
            EmptyFolder(descriptor, prefix, 0) &&
            ::unlinkat(parentDescriptor, entry->d_name, AT_REMOVEDIR) == 0)
            ++removed;
        ::close(descriptor);
    }
    ::closedir(dir);
    ::close(parentDescriptor);
    return removed;
}

} // namespace platform
