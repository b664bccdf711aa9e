// The original bytes of a document, read in large blocks and shared by every
// reader of the document: poppler's streams and our own text scans. poppler
// would otherwise read each object with system calls of 256 bytes, some twenty
// of them per page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace writer {

class SourceBytes {
public:
    struct Block {
        std::int64_t start = 0;
        std::size_t size = 0;  // fewer than kBlockSize at the end or after a short read
        std::unique_ptr<char[]> data;
    };

    // Takes over `descriptor` (closed on destruction); reads below `length` only, so
    // what an update appends to the file is never seen.
    SourceBytes(int descriptor, std::int64_t length);
    ~SourceBytes();
    SourceBytes(const SourceBytes &) = delete;
    SourceBytes &operator=(const SourceBytes &) = delete;

    std::int64_t length() const { return length_; }

    // Bytes that readers see after the file's own, never written to it: a last
    // cross-reference section that names what the file's newest section forgot.
    void AddVirtualSection(std::string bytes);

    // The block holding `offset`; null past the end or when nothing could be read.
    // A block handed out stays valid for as long as it is held, even once the
    // cache has let go of it.
    std::shared_ptr<const Block> BlockAt(std::int64_t offset);

    // Copies up to `count` bytes at `offset`; returns how many were copied.
    std::size_t Read(std::int64_t offset, char *bytes, std::size_t count);

    static constexpr std::size_t kBlockSize = 16 * 1024;

private:
    static constexpr std::size_t kMaxBlocks = 32;  // at most 512 KiB kept

    int descriptor_;
    std::int64_t length_;
    std::int64_t fileLength_;               // the bytes that come from the file
    std::shared_ptr<const Block> virtual_;  // what follows them, if anything
    std::vector<std::shared_ptr<const Block>> blocks_;  // most recently used last
};

} // namespace writer
