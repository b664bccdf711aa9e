#include "platform/file_system_sync.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

FileSystemSync::~FileSystemSync()
{
    for (const Watched &w : watched_)
        ::close(w.descriptor);
}

bool FileSystemSync::Watch(int descriptor)
{
    struct stat st {};
    if (descriptor < 0 || ::fstat(descriptor, &st) != 0)
        return false;
    const std::lock_guard lock(mutex_);
    for (const Watched &w : watched_)
        if (w.device == st.st_dev)
            return true;
    // syncfs needs a descriptor opened on the file system: a folder opened as a path only will not
    // do, so one that can be read is opened through it.
    int kept = ::openat(descriptor, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (kept < 0)
        kept = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
    if (kept < 0)
        return false;
    watched_.push_back({st.st_dev, kept});
    return true;
}

std::string FileSystemSync::FlushAll()
{
    const std::lock_guard lock(mutex_);
    std::string problem;
    for (const Watched &w : watched_) {
        if (::syncfs(w.descriptor) == 0 || !problem.empty())
            continue;
        problem = std::strerror(errno);
    }
    return problem;
}

std::size_t FileSystemSync::fileSystems() const
{
    const std::lock_guard lock(mutex_);
    return watched_.size();
}

} // namespace platform
