// A file whose newest revision forgot the /Encrypt entry that an earlier revision's
// trailer gives: its objects are encrypted, yet readers take the newest trailer
// alone and see no encryption. The engine reads such a file through one more
// cross-reference section, never written to the file, that names it again, and the
// update's own trailer then names it for every reader.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

class XRef;

namespace writer {

// The bytes of that section, to follow the file's `length` bytes; nothing when the
// newest section names /Encrypt or no section does.
std::optional<std::string> SectionNamingEarlierEncryption(int descriptor, std::int64_t length, XRef *xref);

} // namespace writer
