/*
 * Splits a Type 1 font file into its cleartext and its encrypted part and can join them again with
 * a fresh trailer. ReadType1Program checks the first bytes and the size, then hands the file to
 * ReadSegments when it starts with a segment marker and to ReadPlain otherwise. Both find the end
 * of the cleartext with ClearTextEnd and deliver the encrypted part as binary, so callers need not
 * know which form the file had. The encryption itself is left untouched.
 */
#include "fonts/type1_program.h"

#include "fonts/hex_digit.h"

#include <algorithm>
#include <optional>

namespace fonts {

namespace {

using platform::ErrorKind;
using platform::Fail;

// A segment header is this marker, a type byte and a four-byte length; the end segment has no
// length.
constexpr std::uint8_t kSegmentMarker = 0x80;
constexpr std::uint8_t kAsciiSegment = 1;
constexpr std::uint8_t kBinarySegment = 2;
constexpr std::uint8_t kEndSegment = 3;
constexpr std::size_t kTrailerZeros = 512;
// The encrypted part starts with four random bytes; anything shorter holds no font.
constexpr std::size_t kMinEncryptedSize = 4;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

// The view shares the memory of the bytes, so it must not be used after they are gone.
std::string_view AsText(std::span<const std::uint8_t> bytes)
{
    return {reinterpret_cast<const char *>(bytes.data()), bytes.size()};
}

// The end of the cleartext: just past "eexec" and the white space after it (the first byte of
// the encrypted part is never white space, so that this boundary is unambiguous).
std::optional<std::size_t> ClearTextEnd(std::string_view text)
{
    const std::size_t eexec = text.find("eexec");
    if (eexec == std::string_view::npos)
        return std::nullopt;
    // 5 is the length of "eexec". Found at 100 and followed by CR and LF, it gives 105 and then
    // 107.
    std::size_t end = eexec + 5;
    while (end < text.size() && IsSpace(text[end]))
        ++end;
    return end;
}

// Where the encrypted part of a file without segments ends: before the trailer's zeros (at most
// 512 of them, line ends between them skipped) that precede the last "cleartomark".
std::size_t EncryptedEnd(std::string_view text, std::size_t start)
{
    // The search runs from the back, since encrypted bytes could hold the same word by chance. A
    // match before start lies in the cleartext and does not count; the encrypted part then runs to
    // the end of the file, less any zeros and white space there.
    std::size_t end = text.rfind("cleartomark");
    if (end == std::string_view::npos || end < start)
        end = text.size();
    std::size_t zeros = 0;
    // Zeros can also be the last digits of a hexadecimal encrypted part. Stopping at 512 leaves
    // those in front of a full trailer alone.
    while (end > start && zeros < kTrailerZeros) {
        const char c = text[end - 1];
        if (c == '0')
            ++zeros;
        else if (!IsSpace(c))
            break;
        --end;
    }
    return end;
}

// Joins digits in pairs, even across line ends: 4 and F give 4 * 16 + 15 = 79. A last digit
// without a partner adds no byte.
platform::Result<std::string> DecodeHex(std::string_view hex)
{
    std::string out;
    out.reserve(hex.size() / 2);
    // The first digit of a pair while it waits for the second; -1 when none is waiting.
    int high = -1;
    for (char c : hex) {
        if (IsSpace(c))
            continue;
        const int value = HexDigitValue(c);
        if (value < 0)
            return Fail(ErrorKind::Damaged, "the encrypted part of the Type 1 font holds a character that is not hexadecimal");
        if (high < 0) {
            high = value;
        } else {
            out.push_back(static_cast<char>(high * 16 + value));
            high = -1;
        }
    }
    return out;
}

// Walks the segments in file order. Several text segments before the binary part are joined, and
// so are several binary ones. The walk ends at an end segment or exactly at the end of the file.
platform::Result<Type1Program> ReadSegments(std::span<const std::uint8_t> file)
{
    Type1Program program;
    bool afterBinary = false;
    std::size_t position = 0;
    while (position < file.size()) {
        if (file.size() - position < 2 || file[position] != kSegmentMarker)
            return Fail(ErrorKind::Damaged, "a segment of the Type 1 font file lacks its header");
        const std::uint8_t type = file[position + 1];
        // Tested before the check for six bytes, because an end segment is only two bytes long.
        if (type == kEndSegment)
            break;
        if (file.size() - position < 6)
            return Fail(ErrorKind::Damaged, "a segment header of the Type 1 font file is cut off");
        // The length is stored with its lowest byte first: 00 10 00 00 is 0x1000, or 4096 bytes.
        const std::size_t length = static_cast<std::size_t>(file[position + 2]) |
                                   static_cast<std::size_t>(file[position + 3]) << 8 |
                                   static_cast<std::size_t>(file[position + 4]) << 16 |
                                   static_cast<std::size_t>(file[position + 5]) << 24;
        position += 6;
        // Comparing with the bytes that remain, instead of adding length to position, cannot
        // overflow.
        if (length > file.size() - position)
            return Fail(ErrorKind::Damaged, "a segment of the Type 1 font file runs past its end");
        const std::string_view data = AsText(file.subspan(position, length));
        position += length;
        if (type == kAsciiSegment) {
            if (!afterBinary)
                program.clearText.append(data);
            // Text after the binary part is the trailer, which is written anew.
        } else if (type == kBinarySegment) {
            if (program.clearText.empty())
                return Fail(ErrorKind::Damaged, "the Type 1 font file begins with its encrypted part");
            afterBinary = true;
            program.encrypted.append(data);
        } else {
            return Fail(ErrorKind::Damaged, "the Type 1 font file has a segment of an unknown type");
        }
    }
    // Searched only now, over the joined text, so that an "eexec" split between two segments is
    // still found.
    const auto end = ClearTextEnd(program.clearText);
    if (!end)
        return Fail(ErrorKind::Damaged, "the Type 1 font file has no \"eexec\"");
    // Whatever the cleartext segment holds after "eexec" is not part of the font.
    program.clearText.resize(*end);
    return program;
}

// Reads a file without segment headers, where the boundaries have to be found in the text itself:
// "eexec" in front and the trailer behind.
platform::Result<Type1Program> ReadPlain(std::span<const std::uint8_t> file)
{
    const std::string_view text = AsText(file);
    const auto clearEnd = ClearTextEnd(text);
    if (!clearEnd)
        return Fail(ErrorKind::Damaged, "the Type 1 font file has no \"eexec\"");
    Type1Program program;
    program.clearText.assign(text.substr(0, *clearEnd));
    const std::size_t start = *clearEnd;
    const std::size_t end = EncryptedEnd(text, start);
    const std::string_view body = text.substr(start, end - start);
    // The encrypted part is hexadecimal when its first four characters are hex digits.
    const bool hex = body.size() >= 4 && std::all_of(body.begin(), body.begin() + 4, [](char c) { return HexDigitValue(c) >= 0; });
    // Both forms end up as binary, so a hexadecimal part shrinks to about half its size here.
    if (hex) {
        auto decoded = DecodeHex(body);
        if (!decoded)
            return std::move(decoded).error();
        program.encrypted = std::move(*decoded);
    } else {
        program.encrypted.assign(body);
    }
    return program;
}

} // namespace

// Built on the first call and kept until the program ends, so the returned view stays valid. It
// has eight lines of 64 zeros, each with a line end.
std::string_view Type1Program::Trailer()
{
    static const std::string trailer = [] {
        std::string text;
        for (int line = 0; line < 8; ++line)
            text += std::string(64, '0') + "\n";
        return text + "cleartomark\n";
    }();
    return trailer;
}

// The order is fixed: WriteType1Font states the lengths of these three parts one by one, and Load
// gives the same bytes to FreeType.
std::string Type1Program::Joined() const
{
    std::string joined;
    joined.reserve(clearText.size() + encrypted.size() + Trailer().size());
    joined.append(clearText).append(encrypted).append(Trailer());
    return joined;
}

// Looks at two bytes only, so true does not mean that the file can be read. It does mean that
// there are at least two bytes.
bool LooksLikeType1(std::span<const std::uint8_t> file)
{
    if (file.size() >= 2 && file[0] == kSegmentMarker && file[1] == kAsciiSegment)
        return true;
    return file.size() >= 2 && file[0] == '%' && file[1] == '!';
}

// The order of the checks matters: LooksLikeType1 turns down an empty file before file[0] is read,
// and the size limit comes before anything is copied.
platform::Result<Type1Program> ReadType1Program(std::span<const std::uint8_t> file)
{
    if (!LooksLikeType1(file))
        return Fail(ErrorKind::Unsupported, "the font file is not a Type 1 font");
    if (file.size() > kMaxType1FileSize)
        return Fail(ErrorKind::Unsupported, "the Type 1 font file is too large");
    auto program = file[0] == kSegmentMarker ? ReadSegments(file) : ReadPlain(file);
    // Covers both ways of reading, including a segmented file without a binary segment. An
    // encrypted part of exactly four bytes still passes.
    if (program && program->encrypted.size() < kMinEncryptedSize)
        return Fail(ErrorKind::Damaged, "the Type 1 font file has no encrypted part");
    return program;
}

} // namespace fonts
