// Resource names and temporary names drawn from the writer's alphabet.
#pragma once

#include <cstdint>
#include <string>

namespace writer {

struct Writer;

// The order of letters that names are drawn from; index 0 is X.
inline constexpr char kNameAlphabet[] = "XVUTEQYONMLGIHJZFSDCBARKWP";

// The system's millisecond tick count.
std::uint64_t TickCount();

// Five capital letters from the digest of the tick count; one prefix per writer.
std::string DrawResourcePrefix(Writer *writer);
std::string ResourcePrefixFromTicks(std::uint64_t ticks);
// Under SOURCE_DATE_EPOCH: the prefix of an update drawn from the length of the document it is
// appended to instead of the clock, so the same input gives the same names and a second update
// other names than the first. Does nothing otherwise.
void SetRepeatableResourcePrefix(Writer *writer, std::int64_t documentLength);

// Five capital letters for a temporary file name: the last five digits of the
// tick count, last first, each mapped through the alphabet.
std::string NewFileName();
std::string FileNameFromTicks(std::uint64_t ticks);

} // namespace writer
