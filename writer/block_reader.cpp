#include "writer/block_reader.h"

#include "writer/file_handle.h"

#include <algorithm>
#include <memory>

namespace writer {

BlockReader::BlockReader(FileHandle &file, std::int64_t length) : file_(file), length_(length < 0 ? 0 : length) {}

const BlockReader::Block *BlockReader::Fetch(std::int64_t index)
{
    for (auto it = blocks_.rbegin(); it != blocks_.rend(); ++it)
        if (it->index == index)
            return &*it;
    const std::int64_t start = index * static_cast<std::int64_t>(kBlockSize);
    if (start >= length_)
        return nullptr;
    const auto size = static_cast<std::size_t>(std::min<std::int64_t>(kBlockSize, length_ - start));
    // Uninitialised memory: filling a block with zeros first would cost as much as reading it.
    auto data = std::make_unique_for_overwrite<char[]>(size);
    const std::size_t read = file_.ReadAt(start, data.get(), size);
    if (blocks_.size() >= kMaxBlocks)
        blocks_.pop_front();
    blocks_.push_back(Block{index, std::move(data), read});
    return &blocks_.back();
}

std::string_view BlockReader::Read(std::int64_t offset, std::size_t count)
{
    if (offset < 0 || offset >= length_ || count == 0)
        return {};
    count = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(count), length_ - offset));
    const std::int64_t first = offset / static_cast<std::int64_t>(kBlockSize);
    const std::size_t within = static_cast<std::size_t>(offset - first * static_cast<std::int64_t>(kBlockSize));
    const Block *block = Fetch(first);
    if (!block || within >= block->size)
        return {};
    if (within + count <= block->size)
        return block->bytes().substr(within, count);

    if (block->size < kBlockSize)
        return block->bytes().substr(within);  // a short read: nothing further can be read
    // Spans blocks: copy out, since fetching the next block may drop this one.
    joined_.assign(block->bytes().substr(within));
    for (std::int64_t index = first + 1; joined_.size() < count; ++index) {
        const Block *next = Fetch(index);
        if (!next || next->size == 0)
            break;
        joined_.append(next->bytes().substr(0, count - joined_.size()));
        if (next->size < kBlockSize)
            break;  // a short read: nothing further can be read
    }
    return joined_;
}

} // namespace writer
