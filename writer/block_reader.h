// Reads the original bytes of a document in large blocks and keeps the latest
// ones, so that looking at thousands of small objects costs a few reads instead
// of one system call each.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

namespace writer {

class FileHandle;

class BlockReader {
public:
    // Reads `file` below `length` only.
    BlockReader(FileHandle &file, std::int64_t length);

    // Up to `count` bytes at `offset` (fewer at the end of the bytes or on a read
    // error). The view stays valid until the next call.
    std::string_view Read(std::int64_t offset, std::size_t count);

private:
    struct Block {
        std::int64_t index;
        std::unique_ptr<char[]> data;
        std::size_t size;
        std::string_view bytes() const { return {data.get(), size}; }
    };
    const Block *Fetch(std::int64_t index);

    static constexpr std::size_t kBlockSize = 32 * 1024;
    static constexpr std::size_t kMaxBlocks = 64;  // at most 2 MiB kept

    FileHandle &file_;
    std::int64_t length_;
    std::deque<Block> blocks_;  // oldest first
    std::string joined_;        // a read that spans blocks
};

} // namespace writer
