#include "writer/source_object_text.h"

#include "source/source_bytes.h"
#include "source/source_document.h"
#include "source/text_scan.h"
#include "writer/writer.h"
#include "writer/writer_state.h"

#include <algorithm>

namespace writer {

namespace {

constexpr std::size_t kMaxObjectRead = 0x50000;

} // namespace

std::string ReadSourceObjectText(Writer *writer, long number)
{
    if (!IsValid(writer) || !writer->file || number < 0 ||
        static_cast<std::size_t>(number) >= writer->sourceOffsets.size())
        return {};
    std::int64_t offset = writer->sourceOffsets[static_cast<std::size_t>(number)];
    if (offset < 0 || offset >= writer->source.fileLength)
        return {};
    std::size_t want = static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(kMaxObjectRead), writer->source.fileLength - offset));
    std::string bytes(want, '\0');
    const SourceDocument *source = writer->sourceDocument;
    bytes.resize(source && source->bytes ? source->bytes->Read(offset, bytes.data(), want)
                                         : writer->file->ReadAt(offset, bytes.data(), want));
    std::size_t end = FindKeyword(bytes, 0, "endobj", false);
    if (end == kNotFound)
        return {};
    bytes.resize(end + 6);
    return bytes;
}

} // namespace writer
