#include "source/block_reader.h"

#include <algorithm>

namespace writer {

std::string_view BlockReader::Read(std::int64_t offset, std::size_t count)
{
    block_ = bytes_.BlockAt(offset);
    if (!block_ || count == 0)
        return {};
    const auto within = static_cast<std::size_t>(offset - block_->start);
    if (within + count <= block_->size)
        return {block_->data.get() + within, count};

    joined_.resize(count);
    joined_.resize(bytes_.Read(offset, joined_.data(), count));
    return joined_;
}

} // namespace writer
