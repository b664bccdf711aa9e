#include "images/data_sources.h"

#include <algorithm>

namespace images {

namespace {

unsigned char ReverseBits(unsigned char b)
{
    b = static_cast<unsigned char>((b & 0xF0) >> 4 | (b & 0x0F) << 4);
    b = static_cast<unsigned char>((b & 0xCC) >> 2 | (b & 0x33) << 2);
    b = static_cast<unsigned char>((b & 0xAA) >> 1 | (b & 0x55) << 1);
    return b;
}

} // namespace

RangeSource::RangeSource(std::unique_ptr<ByteSource> file, std::vector<std::vector<ByteRange>> strips,
                         std::size_t chunkSize, bool reverseBits)
    : file_(std::move(file)), strips_(std::move(strips)), chunkSize_(std::max<std::size_t>(chunkSize, 1)),
      reverseBits_(reverseBits)
{
}

bool RangeSource::Begin(int strip)
{
    if (!file_ || strip < 0 || static_cast<std::size_t>(strip) >= strips_.size())
        return false;
    ranges_ = &strips_[static_cast<std::size_t>(strip)];
    range_ = 0;
    done_ = 0;
    return true;
}

bool RangeSource::Next(std::vector<unsigned char> &chunk)
{
    if (!ranges_)
        return false;
    while (range_ < ranges_->size() && done_ >= (*ranges_)[range_].length) {
        ++range_;
        done_ = 0;
    }
    if (range_ >= ranges_->size())
        return false;
    const ByteRange &range = (*ranges_)[range_];
    std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(chunkSize_, range.length - done_));
    chunk.resize(want);
    if (!file_->Seek(range.offset + done_))
        return false;
    std::size_t got = file_->Read(chunk.data(), want);
    chunk.resize(got);
    if (got == 0)
        return false;
    done_ += got;
    if (reverseBits_)
        for (unsigned char &b : chunk)
            b = ReverseBits(b);
    return true;
}

BufferSource::BufferSource(std::vector<unsigned char> bytes, std::size_t chunkSize)
    : bytes_(std::move(bytes)), chunkSize_(std::max<std::size_t>(chunkSize, 1))
{
}

bool BufferSource::Begin(int)
{
    position_ = 0;
    return true;
}

bool BufferSource::Next(std::vector<unsigned char> &chunk)
{
    if (position_ >= bytes_.size())
        return false;
    std::size_t n = std::min(chunkSize_, bytes_.size() - position_);
    chunk.assign(bytes_.begin() + static_cast<std::ptrdiff_t>(position_),
                 bytes_.begin() + static_cast<std::ptrdiff_t>(position_ + n));
    position_ += n;
    return true;
}

std::vector<unsigned char> UpFilteredRows(const std::vector<unsigned char> &rows, std::size_t rowBytes)
{
    if (rowBytes == 0)
        return {};
    const std::size_t count = rows.size() / rowBytes;
    std::vector<unsigned char> filtered(count * (rowBytes + 1));
    for (std::size_t y = 0; y < count; ++y) {
        unsigned char *out = &filtered[y * (rowBytes + 1)];
        const unsigned char *row = &rows[y * rowBytes];
        const unsigned char *above = y > 0 ? &rows[(y - 1) * rowBytes] : nullptr;
        out[0] = 2;
        for (std::size_t i = 0; i < rowBytes; ++i)
            out[1 + i] = static_cast<unsigned char>(row[i] - (above ? above[i] : 0));
    }
    return filtered;
}

std::size_t CheckedProduct(std::initializer_list<std::uint64_t> factors, std::uint64_t limit)
{
    std::uint64_t product = 1;
    for (std::uint64_t f : factors) {
        if (f != 0 && product > limit / f)
            return 0;
        product *= f;
    }
    return product > limit ? 0 : static_cast<std::size_t>(product);
}

} // namespace images
