#include "writer/short_deflate.h"

#include <zlib.h>

#include <array>
#include <cstdint>
#include <vector>

namespace writer {

namespace {

constexpr std::array<std::uint16_t, 29> kLengthBase = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                                       31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<std::uint8_t, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                       2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<std::uint16_t, 30> kDistanceBase = {1,    2,    3,    4,    5,    7,     9,     13,    17,  25,
                                                         33,   49,   65,   97,   129,  193,   257,   385,   513, 769,
                                                         1025, 1537, 2049, 3073, 4097, 6145,  8193,  12289, 16385, 24577};
constexpr std::array<std::uint8_t, 30> kDistanceExtra = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                         6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

constexpr std::size_t kMinMatch = 3;
constexpr std::size_t kMaxMatch = 258;
constexpr std::size_t kMaxDistance = 32768;
constexpr int kMaxChain = 32;

// Bits go out least significant first; Huffman codes most significant first.
class BitWriter {
public:
    explicit BitWriter(std::string &out) : out_(out) {}

    void Bits(std::uint32_t value, int count)
    {
        buffer_ |= static_cast<std::uint64_t>(value) << filled_;
        filled_ += count;
        while (filled_ >= 8) {
            out_.push_back(static_cast<char>(buffer_ & 0xFF));
            buffer_ >>= 8;
            filled_ -= 8;
        }
    }

    void Code(std::uint32_t code, int length)
    {
        std::uint32_t reversed = 0;
        for (int i = 0; i < length; ++i)
            reversed |= ((code >> i) & 1u) << (length - 1 - i);
        Bits(reversed, length);
    }

    void Finish()
    {
        if (filled_ > 0)
            out_.push_back(static_cast<char>(buffer_ & 0xFF));
        buffer_ = 0;
        filled_ = 0;
    }

private:
    std::string &out_;
    std::uint64_t buffer_ = 0;
    int filled_ = 0;
};

// A literal/length symbol (0 to 285) in the fixed code.
void Symbol(BitWriter &bits, unsigned symbol)
{
    if (symbol < 144)
        bits.Code(0x30 + symbol, 8);
    else if (symbol < 256)
        bits.Code(0x190 + (symbol - 144), 9);
    else if (symbol < 280)
        bits.Code(symbol - 256, 7);
    else
        bits.Code(0xC0 + (symbol - 280), 8);
}

template <std::size_t N>
std::size_t CodeIndex(const std::array<std::uint16_t, N> &bases, std::size_t value)
{
    std::size_t index = N - 1;
    while (index > 0 && bases[index] > value)
        --index;
    return index;
}

void Match(BitWriter &bits, std::size_t length, std::size_t distance)
{
    const std::size_t lengthCode = CodeIndex(kLengthBase, length);
    Symbol(bits, static_cast<unsigned>(257 + lengthCode));
    if (kLengthExtra[lengthCode] > 0)
        bits.Bits(static_cast<std::uint32_t>(length - kLengthBase[lengthCode]), kLengthExtra[lengthCode]);
    const std::size_t distanceCode = CodeIndex(kDistanceBase, distance);
    bits.Code(static_cast<std::uint32_t>(distanceCode), 5);
    if (kDistanceExtra[distanceCode] > 0)
        bits.Bits(static_cast<std::uint32_t>(distance - kDistanceBase[distanceCode]), kDistanceExtra[distanceCode]);
}

unsigned Hash(const unsigned char *p) { return (p[0] * 33u * 33u + p[1] * 33u + p[2]) & 0x3FFu; }

// The second header byte zlib writes for `level`; it makes the header a multiple of 31.
char HeaderLevelByte(int level)
{
    if (level <= 1)
        return 0x01;
    if (level <= 5)
        return 0x5E;
    if (level == 6)
        return static_cast<char>(0x9C);
    return static_cast<char>(0xDA);
}

} // namespace

std::string DeflateShort(std::string_view data, int level)
{
    std::string out;
    out.reserve(data.size() + data.size() / 8 + 16);
    out.push_back(0x78);
    out.push_back(HeaderLevelByte(level));

    BitWriter bits(out);
    bits.Bits(1, 1);  // the final block
    bits.Bits(1, 2);  // fixed Huffman codes

    const auto *bytes = reinterpret_cast<const unsigned char *>(data.data());
    const std::size_t size = data.size();
    std::array<int, 1024> head;
    head.fill(-1);
    std::vector<int> previous(size, -1);
    auto insert = [&](std::size_t at) {
        if (at + kMinMatch > size)
            return;
        const unsigned h = Hash(bytes + at);
        previous[at] = head[h];
        head[h] = static_cast<int>(at);
    };

    std::size_t at = 0;
    while (at < size) {
        std::size_t bestLength = 0, bestDistance = 0;
        if (at + kMinMatch <= size) {
            const std::size_t limit = std::min(kMaxMatch, size - at);
            int candidate = head[Hash(bytes + at)];
            for (int chain = 0; candidate >= 0 && chain < kMaxChain; ++chain) {
                const auto from = static_cast<std::size_t>(candidate);
                if (at - from > kMaxDistance)
                    break;
                std::size_t length = 0;
                while (length < limit && bytes[from + length] == bytes[at + length])
                    ++length;
                if (length > bestLength) {
                    bestLength = length;
                    bestDistance = at - from;
                    if (length == limit)
                        break;
                }
                candidate = previous[from];
            }
        }
        if (bestLength >= kMinMatch) {
            Match(bits, bestLength, bestDistance);
            for (std::size_t i = 0; i < bestLength; ++i)
                insert(at + i);
            at += bestLength;
        } else {
            Symbol(bits, bytes[at]);
            insert(at);
            ++at;
        }
    }
    Symbol(bits, 256);  // end of block
    bits.Finish();

    const uLong checksum = adler32(adler32(0L, Z_NULL, 0), reinterpret_cast<const Bytef *>(data.data()),
                                   static_cast<uInt>(size));
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((checksum >> shift) & 0xFF));
    return out;
}

} // namespace writer
