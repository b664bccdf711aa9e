// Views of a document's original bytes for text scans that look at thousands of
// small objects: the bytes come from the document's shared block cache, so they
// cost a few reads in all instead of one system call each.
#pragma once

#include "source/source_bytes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace writer {

class BlockReader {
public:
    explicit BlockReader(SourceBytes &bytes) : bytes_(bytes) {}

    // Up to `count` bytes at `offset` (fewer at the end of the bytes or on a read
    // error). The view stays valid until the next call.
    std::string_view Read(std::int64_t offset, std::size_t count);

private:
    SourceBytes &bytes_;
    std::shared_ptr<const SourceBytes::Block> block_;  // keeps the last view's bytes alive
    std::string joined_;                               // a read that spans blocks
};

} // namespace writer
