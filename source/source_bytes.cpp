/*
 * Serves bytes at any offset from a small cache of aligned blocks, filled from the file on demand.
 * Read copies piece by piece from the blocks that BlockAt finds, caches or loads. Offsets from
 * fileLength_ up to length_ are answered from the virtual section instead, which is held in memory
 * outside the cache.
 */
#include "source/source_bytes.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace writer {

SourceBytes::SourceBytes(int descriptor, std::int64_t length)
    : descriptor_(descriptor), length_(std::max<std::int64_t>(length, 0)), fileLength_(length_)
{
}

void SourceBytes::AddVirtualSection(std::string bytes)
{
    auto block = std::make_shared<Block>();
    // With 1000 file bytes and a section of 50, offset 1000 is the section's first byte and
    // length_ becomes 1050. A second call replaces the earlier section.
    block->start = fileLength_;
    block->size = bytes.size();
    block->data = std::make_unique<char[]>(bytes.size());
    std::memcpy(block->data.get(), bytes.data(), bytes.size());
    virtual_ = std::move(block);
    length_ = fileLength_ + static_cast<std::int64_t>(bytes.size());
}

SourceBytes::~SourceBytes()
{
    if (descriptor_ >= 0)
        close(descriptor_);
}

std::shared_ptr<const SourceBytes::Block> SourceBytes::BlockAt(std::int64_t offset)
{
    if (offset < 0 || offset >= length_)
        return nullptr;
    if (offset >= fileLength_)
        return virtual_;
    // Rounds down to a block boundary: offset 40000 lies in the block starting at 32768.
    const std::int64_t start = offset - offset % static_cast<std::int64_t>(kBlockSize);
    for (auto it = blocks_.rbegin(); it != blocks_.rend(); ++it) {
        if ((*it)->start != start)
            continue;
        if (offset - start >= static_cast<std::int64_t>((*it)->size))
            return nullptr;  // a short read: nothing further can be read
        // Moves the block found to the back and keeps the order of the rest, so the front stays
        // the least recently used.
        if (it != blocks_.rbegin())
            std::rotate(std::prev(it.base()), it.base(), blocks_.end());
        return blocks_.back();
    }

    auto block = std::make_shared<Block>();
    block->start = start;
    const auto want = static_cast<std::size_t>(std::min<std::int64_t>(kBlockSize, fileLength_ - start));
    // Uninitialised memory: filling a block with zeros first would cost as much as reading it.
    block->data = std::make_unique_for_overwrite<char[]>(want);
    // pread may deliver less than asked, so it is repeated until the block is full, the file ends
    // or an error occurs.
    while (block->size < want && descriptor_ >= 0) {
        const ssize_t n = pread(descriptor_, block->data.get() + block->size, want - block->size,
                                start + static_cast<std::int64_t>(block->size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        block->size += static_cast<std::size_t>(n);
    }
    if (blocks_.size() >= kMaxBlocks)
        blocks_.erase(blocks_.begin());
    // A short or empty block is cached as well, so asking again beyond its end does not read the
    // file again.
    blocks_.push_back(std::move(block));
    if (offset - start >= static_cast<std::int64_t>(blocks_.back()->size))
        return nullptr;
    return blocks_.back();
}

std::size_t SourceBytes::Read(std::int64_t offset, char *bytes, std::size_t count)
{
    std::size_t total = 0;
    while (total < count) {
        const std::int64_t at = offset + static_cast<std::int64_t>(total);
        const auto block = BlockAt(at);
        if (!block)
            break;
        const auto within = static_cast<std::size_t>(at - block->start);
        // Limited to what is left in this block; a request that crosses the boundary goes on with
        // the next one.
        const std::size_t n = std::min(count - total, block->size - within);
        std::memcpy(bytes + total, block->data.get() + within, n);
        total += n;
    }
    return total;
}

} // namespace writer
