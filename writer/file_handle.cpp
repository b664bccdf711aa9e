#include "writer/file_handle.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace writer {

namespace {

// A failure whose call set no errno of its own: `error` says why.
bool Fail(int error)
{
    errno = error;
    return false;
}

// The last bytes of an original kept to recognise it again before an update is undone.
constexpr std::int64_t kTailLength = 64;

// Updates being appended, for CutOffUpdatesInProgress. A slot is free while its descriptor is
// -1; -2 marks one being filled. Lock-free atomics only, so a signal handler can read them.
struct UpdateSlot {
    std::atomic<int> descriptor{-1};
    std::atomic<std::int64_t> length{0};
    std::atomic<dev_t> device{0};
    std::atomic<ino_t> inode{0};
};
std::array<UpdateSlot, 64> g_updates;
std::atomic<int> g_nowhere{-1}; // /dev/null, where an update cut off by a signal goes on writing

UpdateSlot *RegisterUpdate(int fd, const AppendStart &start)
{
    if (g_nowhere.load() < 0) {
        const int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
        int none = -1;
        if (nowhere >= 0 && !g_nowhere.compare_exchange_strong(none, nowhere))
            close(nowhere);
    }
    for (UpdateSlot &slot : g_updates) {
        int free = -1;
        if (!slot.descriptor.compare_exchange_strong(free, -2))
            continue;
        slot.length = start.length;
        slot.device = start.identity.device;
        slot.inode = start.identity.inode;
        slot.descriptor = fd;
        return &slot;
    }
    return nullptr;
}

std::int64_t SizeOf(int fd)
{
    struct stat st {};
    return fd >= 0 && fstat(fd, &st) == 0 ? st.st_size : -1;
}

class DescriptorHandle final : public FileHandle {
public:
    explicit DescriptorHandle(int fd) : fd_(fd) {}
    ~DescriptorHandle() override { Close(); }

    bool WriteAt(std::int64_t offset, const char *bytes, std::size_t count) override
    {
        // A failure leaves errno saying why (the writer reports it).
        while (count > 0) {
            if (fd_ < 0)
                return Fail(EBADF);
            ssize_t n = pwrite(fd_, bytes, count, offset);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return false;
            if (n == 0)
                return Fail(EIO);
            bytes += n;
            count -= static_cast<std::size_t>(n);
            offset += n;
        }
        return true;
    }

    std::size_t ReadAt(std::int64_t offset, char *bytes, std::size_t count) override
    {
        std::size_t total = 0;
        while (total < count && fd_ >= 0) {
            ssize_t n = pread(fd_, bytes + total, count - total, offset + static_cast<std::int64_t>(total));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            total += static_cast<std::size_t>(n);
        }
        return total;
    }

    std::int64_t Size() override
    {
        struct stat st {};
        if (fd_ < 0 || fstat(fd_, &st) != 0)
            return -1;
        return st.st_size;
    }

    bool Truncate(std::int64_t length) override { return fd_ >= 0 && ftruncate(fd_, length) == 0; }

    bool Sync() override { return fd_ >= 0 && fsync(fd_) == 0; }

    bool Close() override
    {
        if (fd_ < 0)
            return true;
        int result = close(fd_);
        fd_ = -1;
        return result == 0;
    }

    int fd() const { return fd_; }
    // Gives the descriptor up without closing it (a handle that only borrowed it).
    void Release() { fd_ = -1; }

private:
    int fd_;
};

// An update appended to a document: remembers how far it wrote, so that undoing it can tell its
// own bytes from another program's.
class AppendHandle final : public FileHandle {
public:
    AppendHandle(int fd, AppendStart start)
        : file_(fd), start_(std::move(start)), writtenEnd_(start_.length), slot_(RegisterUpdate(fd, start_))
    {
    }
    ~AppendHandle() override { Close(); }

    bool WriteAt(std::int64_t offset, const char *bytes, std::size_t count) override
    {
        writtenEnd_ = std::max(writtenEnd_, offset + static_cast<std::int64_t>(count));
        return file_.WriteAt(offset, bytes, count);
    }
    std::size_t ReadAt(std::int64_t offset, char *bytes, std::size_t count) override
    {
        return file_.ReadAt(offset, bytes, count);
    }
    std::int64_t Size() override { return file_.Size(); }
    bool Truncate(std::int64_t length) override
    {
        if (length != start_.length)
            return false; // an update is only ever undone as a whole
        return CutBackAppend(fd(), start_, writtenEnd_);
    }
    bool Sync() override { return file_.Sync(); }
    bool Close() override
    {
        if (slot_) {
            slot_->descriptor = -1; // before the descriptor's number can be given to another file
            slot_ = nullptr;
        }
        return file_.Close();
    }

private:
    int fd() const { return file_.fd(); }

    DescriptorHandle file_;
    AppendStart start_;
    std::int64_t writtenEnd_;
    UpdateSlot *slot_;
};

class StdoutHandle final : public FileHandle {
public:
    bool WriteAt(std::int64_t offset, const char *bytes, std::size_t count) override
    {
        if (offset != written_)
            return Fail(ESPIPE); // a pipe cannot seek back
        while (count > 0) {
            ssize_t n = write(STDOUT_FILENO, bytes, count);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return false;
            if (n == 0)
                return Fail(EIO);
            bytes += n;
            count -= static_cast<std::size_t>(n);
            written_ += n;
        }
        return true;
    }
    std::size_t ReadAt(std::int64_t, char *, std::size_t) override { return 0; }
    std::int64_t Size() override { return written_; }
    bool Truncate(std::int64_t) override { return false; }
    bool Sync() override { return true; }
    bool Close() override { return true; }

private:
    std::int64_t written_ = 0;
};

class MemoryHandle final : public FileHandle {
public:
    explicit MemoryHandle(std::string *sink) : sink_(sink) {}
    bool WriteAt(std::int64_t offset, const char *bytes, std::size_t count) override
    {
        if (offset < 0)
            return false;
        auto at = static_cast<std::size_t>(offset);
        if (sink_->size() < at + count)
            sink_->resize(at + count, '\0');
        sink_->replace(at, count, bytes, count);
        return true;
    }
    std::size_t ReadAt(std::int64_t offset, char *bytes, std::size_t count) override
    {
        if (offset < 0 || static_cast<std::size_t>(offset) >= sink_->size())
            return 0;
        std::size_t n = std::min(count, sink_->size() - static_cast<std::size_t>(offset));
        sink_->copy(bytes, n, static_cast<std::size_t>(offset));
        return n;
    }
    std::int64_t Size() override { return static_cast<std::int64_t>(sink_->size()); }
    bool Truncate(std::int64_t length) override
    {
        if (length < 0)
            return false;
        sink_->resize(static_cast<std::size_t>(length));
        return true;
    }
    bool Sync() override { return true; }
    bool Close() override { return true; }

private:
    std::string *sink_;
};

} // namespace

std::unique_ptr<FileHandle> MakeMemoryHandle(std::string *sink) { return std::make_unique<MemoryHandle>(sink); }

std::unique_ptr<FileHandle> MakeDescriptorHandle(int fd)
{
    if (fd < 0)
        return nullptr;
    return std::make_unique<DescriptorHandle>(fd);
}

std::optional<AppendStart> RecordAppendStart(int descriptor, std::int64_t length)
{
    const platform::FileIdentity identity = platform::IdentityOf(descriptor);
    if (length < 0 || identity == platform::FileIdentity{})
        return std::nullopt;
    AppendStart start;
    start.identity = identity;
    start.length = length;
    const std::int64_t tail = std::min(length, kTailLength);
    start.tail.resize(static_cast<std::size_t>(tail));
    DescriptorHandle reader(descriptor);
    const bool read = reader.ReadAt(length - tail, start.tail.data(), start.tail.size()) == start.tail.size();
    reader.Release();
    if (!read)
        return std::nullopt;
    return start;
}

bool CutBackAppend(int descriptor, const AppendStart &start, std::int64_t writtenEnd)
{
    if (!(platform::IdentityOf(descriptor) == start.identity))
        return false;
    const std::int64_t size = SizeOf(descriptor);
    if (size < start.length || size > std::max(writtenEnd, start.length))
        return false;
    std::string tail(start.tail.size(), '\0');
    DescriptorHandle reader(descriptor);
    const bool same = reader.ReadAt(start.length - static_cast<std::int64_t>(tail.size()), tail.data(), tail.size()) ==
                          tail.size() &&
                      tail == start.tail;
    reader.Release();
    if (!same)
        return false;
    if (size == start.length)
        return true;
    while (ftruncate(descriptor, start.length) != 0) {
        if (errno != EINTR)
            return false;
    }
    return fsync(descriptor) == 0 || errno == EINVAL;
}

std::unique_ptr<FileHandle> MakeAppendHandle(int fd, AppendStart start)
{
    if (fd < 0)
        return nullptr;
    return std::make_unique<AppendHandle>(fd, std::move(start));
}

void CutOffUpdatesInProgress()
{
    const int nowhere = g_nowhere.load();
    for (UpdateSlot &slot : g_updates) {
        const int fd = slot.descriptor.load();
        if (fd < 0)
            continue;
        struct stat st {};
        if (fstat(fd, &st) != 0 || st.st_dev != slot.device.load() || st.st_ino != slot.inode.load())
            continue;
        const std::int64_t length = slot.length.load();
        // The writer may still be writing on another thread: from now on into /dev/null.
        const int kept = dup(fd);
        if (kept < 0)
            continue;
        if (nowhere >= 0)
            dup2(nowhere, fd);
        if (st.st_size > length && ftruncate(kept, length) == 0)
            fsync(kept);
        close(kept);
    }
}

std::unique_ptr<FileHandle> MakeStdoutHandle() { return std::make_unique<StdoutHandle>(); }

std::unique_ptr<FileHandle> CreateOutputFile(const std::string &path, bool exclusive)
{
    int flags = O_RDWR | O_CREAT | O_CLOEXEC | (exclusive ? O_EXCL : O_TRUNC);
    int fd = open(path.c_str(), flags, 0666);
    return MakeDescriptorHandle(fd);
}

std::unique_ptr<FileHandle> CreateFileIn(int folderDescriptor, const std::string &name)
{
    int fd = openat(folderDescriptor, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    return MakeDescriptorHandle(fd);
}

} // namespace writer
