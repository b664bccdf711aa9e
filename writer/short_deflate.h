// Compresses a short stream (a stamp's few operators) into a zlib stream with one
// block of the fixed Huffman codes. zlib builds and weighs dynamic code tables for
// every block, which for a hundred bytes costs ten times the compression itself,
// and then picks the fixed codes anyway: a dynamic table does not pay for itself
// on so little data.
#pragma once

#include <string>
#include <string_view>

namespace writer {

// Streams up to this size are compressed here; longer ones by zlib.
inline constexpr std::size_t kShortDeflateLimit = 1024;

// The zlib stream (header, one final fixed-code block, Adler-32) of `data`; `level`
// (1 to 9) only sets the header's level field, as zlib's own header would.
std::string DeflateShort(std::string_view data, int level);

} // namespace writer
