// Walks a file's cross-reference sections from startxref back along /Prev.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace writer {

struct XrefChain {
    bool valid = false;              // every section was found where it was named
    bool newestIsStream = false;     // the section startxref names is a cross-reference stream
    int sections = 0;
    // The text of the /Encrypt value ("12 0 R" or a dictionary) of the newest section
    // that has one, and whether that is the newest section itself.
    std::string encryptValue;
    bool encryptInNewest = false;
};

// Reads up to `count` bytes of the file at `offset`; the number read (0 at the end or on error).
using ReadAtFunction = std::function<std::size_t(std::int64_t offset, char *bytes, std::size_t count)>;

XrefChain ReadXrefChain(const ReadAtFunction &readAt, std::int64_t length, std::int64_t startOffset);

} // namespace writer
