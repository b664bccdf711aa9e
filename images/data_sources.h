// The two kinds of stream data the readers hand over: byte ranges copied from the
// file (JPEG, PNG IDAT chunks, TIFF strips) and samples already in memory.
#pragma once

#include "images/byte_source.h"
#include "images/image_record.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace images {

struct ByteRange {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
};

// Per strip, a list of ranges of the file, copied in order.
class RangeSource final : public DataSource {
public:
    RangeSource(std::unique_ptr<ByteSource> file, std::vector<std::vector<ByteRange>> strips, std::size_t chunkSize,
                bool reverseBits = false);

    bool Begin(int strip) override;
    bool Next(std::vector<unsigned char> &chunk) override;

private:
    std::unique_ptr<ByteSource> file_;
    std::vector<std::vector<ByteRange>> strips_;
    std::size_t chunkSize_;
    bool reverseBits_;
    const std::vector<ByteRange> *ranges_ = nullptr;
    std::size_t range_ = 0;
    std::uint64_t done_ = 0; // bytes of the current range already handed over
};

// Bytes in memory, handed over `chunkSize` at a time (one row of samples, say).
class BufferSource final : public DataSource {
public:
    BufferSource(std::vector<unsigned char> bytes, std::size_t chunkSize);

    bool Begin(int strip) override;
    bool Next(std::vector<unsigned char> &chunk) override;

private:
    std::vector<unsigned char> bytes_;
    std::size_t chunkSize_;
    std::size_t position_ = 0;
};

// Rows of `rowBytes` bytes, each put behind the PNG filter byte 2 ("Up": every byte less the
// one above it), which flat and smooth pictures compress far better with.
std::vector<unsigned char> UpFilteredRows(const std::vector<unsigned char> &rows, std::size_t rowBytes);

// Guards sample buffers against sizes from a file: the product of the factors, or
// 0 when it overflows or passes `limit`.
std::size_t CheckedProduct(std::initializer_list<std::uint64_t> factors, std::uint64_t limit);

// The most bytes of decoded samples a reader holds for one image.
constexpr std::uint64_t kMaxDecodedBytes = std::uint64_t(1) << 30;

} // namespace images
