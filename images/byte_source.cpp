#include "images/byte_source.h"

#include <algorithm>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/opened_file.h"

namespace images {

int ByteSource::ReadByte()
{
    unsigned char byte = 0;
    return Read(&byte, 1) == 1 ? byte : -1;
}

bool ByteSource::ReadExact(void *buffer, std::size_t count) { return Read(buffer, count) == count; }

bool ByteSource::Skip(std::uint64_t count)
{
    std::uint64_t here = Position();
    if (count > Size() || here > Size() - count)
        return false;
    return Seek(here + count);
}

std::unique_ptr<FileSource> FileSource::Open(const std::string &path)
{
    // Regular files only, opened without waiting for a writer (a pipe) or reading without end (a device).
    const int descriptor = platform::OpenRegularFileForReading(path);
    if (descriptor < 0)
        return nullptr;
    std::FILE *file = fdopen(descriptor, "rb");
    if (!file) {
        close(descriptor);
        return nullptr;
    }
    struct stat status {};
    if (fstat(fileno(file), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < 0) {
        std::fclose(file);
        return nullptr;
    }
    return std::unique_ptr<FileSource>(new FileSource(file, static_cast<std::uint64_t>(status.st_size)));
}

std::size_t FileSource::Read(void *buffer, std::size_t count)
{
    return count == 0 ? 0 : std::fread(buffer, 1, count, file_.get());
}

bool FileSource::Seek(std::uint64_t position)
{
    if (position > size_)
        return false;
    return fseeko(file_.get(), static_cast<off_t>(position), SEEK_SET) == 0;
}

std::uint64_t FileSource::Position() const
{
    off_t here = ftello(file_.get());
    return here < 0 ? size_ : static_cast<std::uint64_t>(here);
}

std::size_t MemorySource::Read(void *buffer, std::size_t count)
{
    if (position_ >= bytes_.size())
        return 0;
    std::size_t available = bytes_.size() - static_cast<std::size_t>(position_);
    std::size_t n = std::min(count, available);
    std::memcpy(buffer, bytes_.data() + position_, n);
    position_ += n;
    return n;
}

bool MemorySource::Seek(std::uint64_t position)
{
    if (position > bytes_.size())
        return false;
    position_ = position;
    return true;
}

} // namespace images
