// Walks a file's cross-reference sections from startxref back along /Prev.
#pragma once

#include <cstdint>
#include <string>

namespace writer {

class FileHandle;

struct XrefChain {
    bool valid = false;              // every section was found where it was named
    bool newestIsStream = false;     // the section startxref names is a cross-reference stream
    int sections = 0;
    // The text of the /Encrypt value ("12 0 R" or a dictionary) of the newest section
    // that has one, and whether that is the newest section itself.
    std::string encryptValue;
    bool encryptInNewest = false;
};

XrefChain ReadXrefChain(FileHandle &file, std::int64_t length, std::int64_t startOffset);

} // namespace writer
