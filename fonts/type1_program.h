// The parts of a Type 1 font program as a PDF embeds it: the cleartext up to and including
// "eexec", and the encrypted part as binary. Read from the segments of a .pfb file, or from a
// .pfa/.t1 file whose encrypted part is hexadecimal text or raw binary.
#pragma once

#include "platform/result.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace fonts {

struct Type1Program {
    std::string clearText; // ends with "eexec" and the line end that follows it
    std::string encrypted; // binary, without the zeros and "cleartomark" of the trailer

    // What follows the encrypted part in an embedded program: 512 zeros and "cleartomark".
    static std::string_view Trailer();
    // The whole program in the form readers take: cleartext, binary, trailer.
    std::string Joined() const;
};

// Font files beyond this size are not read as Type 1 fonts.
inline constexpr std::size_t kMaxType1FileSize = 32u << 20;

// True when the bytes begin like a Type 1 font file (a .pfb segment header or "%!").
bool LooksLikeType1(std::span<const std::uint8_t> file);

// The two parts of a Type 1 font file. Fails (Damaged) on a segment that runs past the end of
// the file, a missing "eexec", hexadecimal text with other characters, or an encrypted part too
// short to hold anything; (Unsupported) on bytes that are not a Type 1 font file.
platform::Result<Type1Program> ReadType1Program(std::span<const std::uint8_t> file);

} // namespace fonts
