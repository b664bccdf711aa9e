/*
 * Reads just enough of a CFF font program to tell whether it is CID-keyed and to give it a new
 * charset. Both public functions go through TopDictOf, which steps from the header over the name
 * INDEX to the first Top DICT and decodes it into a TopDict. WithCids then copies the program,
 * appends a charset table and overwrites the charset offset in place, so that nothing else in the
 * program moves. A malformed structure that the readers notice gives nullopt, which IsCidKeyed
 * answers as false.
 */
#include "fonts/cff_cids.h"

namespace fonts {

namespace {

constexpr int kCharsetOperator = 15;
constexpr int kCharStringsOperator = 17;
constexpr int kRosOperator = 0x0C1E; // escape 12, then 30

// An INDEX structure: where its elements lie and where the next structure starts.
struct Index {
    std::vector<std::pair<std::size_t, std::size_t>> elements; // [begin, end) in the program
    std::size_t end = 0;
};

std::optional<std::uint32_t> ReadUnsigned(std::span<const std::uint8_t> data, std::size_t at, int size)
{
    // The start is compared with the size before the subtraction, which would wrap around for a
    // start past the end.
    if (size < 1 || size > 4 || at > data.size() || data.size() - at < static_cast<std::size_t>(size))
        return std::nullopt;
    std::uint32_t value = 0;
    // Big-endian: the bytes 01 F4 give 0x01F4, 500.
    for (int i = 0; i < size; ++i)
        value = (value << 8) | data[at + static_cast<std::size_t>(i)];
    return value;
}

// Element offsets are checked against the program; `elementLimit` bounds how many are read.
std::optional<Index> ReadIndex(std::span<const std::uint8_t> data, std::size_t at, std::size_t elementLimit)
{
    const auto count = ReadUnsigned(data, at, 2);
    if (!count)
        return std::nullopt;
    Index index;
    // An empty INDEX is its two-byte count alone, with no offset size or offsets, so the next
    // structure follows directly.
    if (*count == 0) {
        index.end = at + 2;
        return index;
    }
    const auto offSize = ReadUnsigned(data, at + 2, 1);
    if (!offSize || *offSize < 1 || *offSize > 4)
        return std::nullopt;
    const std::size_t offsets = at + 3;
    // An INDEX has count + 1 offsets, counted from 1, so the base is the byte before the first
    // element. With one element, one-byte offsets and `at` 4, the offsets lie at 7 and 8,
    // `dataStart` is 8, and offset 1 leads to byte 9.
    const std::size_t dataStart = offsets + (*count + 1) * *offSize - 1;
    const auto last = ReadUnsigned(data, offsets + *count * *offSize, static_cast<int>(*offSize));
    if (!last || dataStart + *last > data.size())
        return std::nullopt;
    // The end comes from the last offset, not from the elements read, so it is right under any
    // `elementLimit`.
    index.end = dataStart + *last;
    const std::size_t read = std::min<std::size_t>(*count, elementLimit);
    for (std::size_t i = 0; i < read; ++i) {
        const auto begin = ReadUnsigned(data, offsets + i * *offSize, static_cast<int>(*offSize));
        const auto end = ReadUnsigned(data, offsets + (i + 1) * *offSize, static_cast<int>(*offSize));
        // Offsets may repeat (an empty element) but not run backwards or beyond the last one; this
        // keeps every stored range inside the program.
        if (!begin || !end || *begin < 1 || *begin > *end || *end > *last)
            return std::nullopt;
        index.elements.emplace_back(dataStart + *begin, dataStart + *end);
    }
    return index;
}

std::optional<std::uint32_t> IndexCount(std::span<const std::uint8_t> data, std::size_t at)
{
    return ReadUnsigned(data, at, 2);
}

// What the Top DICT says that matters here.
struct TopDict {
    bool cidKeyed = false;
    std::size_t charsetOperand = 0; // where the charset offset's five-byte integer starts; 0: none
    std::optional<std::uint32_t> charStrings;
};

std::optional<TopDict> ReadTopDict(std::span<const std::uint8_t> data, std::size_t begin, std::size_t end)
{
    TopDict dict;
    // A DICT puts operands before their operator. The two operators wanted here take one operand,
    // so remembering the last one is enough.
    std::size_t lastOperand = 0;     // where the last operand began
    std::size_t lastOperandSize = 0; // its length in bytes
    std::int64_t lastValue = -1; // the last integer operand; -1 after a real or an operator
    std::size_t at = begin;
    while (at < end) {
        const std::uint8_t b0 = data[at];
        if (b0 <= 21) { // an operator
            int op = b0;
            std::size_t length = 1;
            if (b0 == 12) {
                if (at + 1 >= end)
                    return std::nullopt;
                op = 0x0C00 | data[at + 1];
                length = 2;
            }
            if (op == kRosOperator)
                dict.cidKeyed = true;
            // Both tests are needed: a real can also be five bytes long, and only the integer form
            // with prefix 29 has four plain bytes that WithCids can overwrite.
            if (op == kCharsetOperator && lastOperandSize == 5 && data[lastOperand] == 29)
                dict.charsetOperand = lastOperand;
            if (op == kCharStringsOperator && lastValue >= 0)
                dict.charStrings = static_cast<std::uint32_t>(lastValue);
            at += length;
            // Operands belong to one operator; without this reset, an operator without operands
            // would take over the previous one's.
            lastOperandSize = 0;
            lastValue = -1;
            continue;
        }
        std::size_t length = 0;
        std::int64_t value = -1;
        if (b0 == 28) {
            length = 3;
            // An operand cut off by the end of the DICT is not read here; the length check after
            // the branches rejects it.
            if (at + length <= end)
                value = static_cast<std::int16_t>((data[at + 1] << 8) | data[at + 2]);
        } else if (b0 == 29) {
            length = 5;
            if (at + length <= end)
                value = static_cast<std::int32_t>((static_cast<std::uint32_t>(data[at + 1]) << 24) |
                                                  (static_cast<std::uint32_t>(data[at + 2]) << 16) |
                                                  (static_cast<std::uint32_t>(data[at + 3]) << 8) | data[at + 4]);
        } else if (b0 == 30) { // a real: nibbles up to an 0xF nibble
            // The value stays -1, so a real is never taken for an offset.
            length = 1;
            while (at + length < end) {
                const std::uint8_t nibbles = data[at + length++];
                if ((nibbles & 0x0F) == 0x0F || (nibbles >> 4) == 0x0F)
                    break;
            }
        } else if (b0 >= 32 && b0 <= 246) {
            length = 1;
            // One byte holds -107 to 107: 139 is 0, 246 is 107. The two-byte forms go on from
            // there: 247 followed by 0 is 108, 251 followed by 0 is -108.
            value = b0 - 139;
        } else if (b0 >= 247 && b0 <= 250) {
            length = 2;
            if (at + length <= end)
                value = (b0 - 247) * 256 + data[at + 1] + 108;
        } else if (b0 >= 251 && b0 <= 254) {
            length = 2;
            if (at + length <= end)
                value = -(b0 - 251) * 256 - data[at + 1] - 108;
        } else {
            return std::nullopt; // reserved
        }
        if (at + length > end)
            return std::nullopt;
        lastOperand = at;
        lastOperandSize = length;
        lastValue = value;
        at += length;
    }
    return dict;
}

// The Top DICT of the program's one font.
std::optional<TopDict> TopDictOf(std::span<const std::uint8_t> cff)
{
    if (cff.size() < 4 || cff[0] != 1)
        return std::nullopt;
    // The header gives its own length, so the name INDEX is looked for there and not at a fixed
    // offset.
    const std::size_t headerSize = cff[2];
    const auto names = ReadIndex(cff, headerSize, 1);
    if (!names)
        return std::nullopt;
    // With a limit of 1 the element count is 0 or 1, and 0 means that there is no Top DICT to
    // read.
    const auto topDicts = ReadIndex(cff, names->end, 1);
    if (!topDicts || topDicts->elements.size() != 1)
        return std::nullopt;
    return ReadTopDict(cff, topDicts->elements[0].first, topDicts->elements[0].second);
}

} // namespace

bool IsCidKeyed(std::span<const std::uint8_t> cff)
{
    const auto dict = TopDictOf(cff);
    return dict && dict->cidKeyed;
}

std::optional<std::vector<std::uint8_t>> WithCids(std::span<const std::uint8_t> cff,
                                                  std::span<const std::uint16_t> cids)
{
    const auto dict = TopDictOf(cff);
    if (!dict || !dict->cidKeyed || dict->charsetOperand == 0 || !dict->charStrings)
        return std::nullopt;
    const auto glyphs = IndexCount(cff, *dict->charStrings);
    // The count comparison comes before the size limit: it holds `cids` to 65535 entries, so the
    // subtraction cannot wrap. The limit keeps the new charset offset within a positive signed
    // 32-bit integer, the form the Top DICT stores it in.
    if (!glyphs || *glyphs == 0 || *glyphs != cids.size() || cff.size() > 0x7FFFFFFF - 2 * cids.size() ||
        !ReadIndex(cff, *dict->charStrings, 0)) // the glyphs' INDEX lies within the program
        return std::nullopt;
    std::vector<std::uint8_t> program(cff.begin(), cff.end());
    // The charset starts where the old program ended, so its offset is the old size. It takes 1 +
    // 2 * (glyphs - 1) bytes: 5 for three glyphs.
    const auto charset = static_cast<std::uint32_t>(program.size());
    program.push_back(0); // format 0: one CID per glyph after the first
    for (std::size_t glyph = 1; glyph < cids.size(); ++glyph) {
        program.push_back(static_cast<std::uint8_t>(cids[glyph] >> 8));
        program.push_back(static_cast<std::uint8_t>(cids[glyph] & 0xFF));
    }
    // The prefix byte 29 stays and the four bytes after it are replaced, highest first: an offset
    // of 0x00012345 is written as 00 01 23 45. The length of the Top DICT does not change.
    for (int i = 0; i < 4; ++i)
        program[dict->charsetOperand + 1 + static_cast<std::size_t>(i)] =
            static_cast<std::uint8_t>(charset >> (8 * (3 - i)));
    return program;
}

} // namespace fonts
