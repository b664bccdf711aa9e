#include "images/image_table.h"

#include "images/image_loaders.h"
#include "images/image_object.h"
#include "writer/resources.h"
#include "writer/writer.h"

#include "platform/opened_file.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <unistd.h>

namespace images {

namespace {

std::string LowerCase(std::string_view text)
{
    std::string lower(text);
    for (char &c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// Everything about a written image except its data source and buffers.
ImageRecord Describe(const ImageRecord &r)
{
    ImageRecord d;
    d.name = r.name;
    d.width = r.width;
    d.height = r.height;
    d.bitsPerComponent = r.bitsPerComponent;
    d.components = r.components;
    d.filter = r.filter;
    d.colorSpace = r.colorSpace;
    d.invert = r.invert;
    d.hasTransparentColor = r.hasTransparentColor;
    d.transparentColor = r.transparentColor;
    d.predictor = r.predictor;
    d.paletteSize = r.paletteSize;
    d.palette = r.palette;
    d.resolutionX = r.resolutionX;
    d.resolutionY = r.resolutionY;
    d.stripCount = r.stripCount;
    d.paletteObjectId = r.paletteObjectId;
    d.copied = r.copied;
    d.dataStart = r.dataStart;
    d.rowsPerStrip = r.rowsPerStrip;
    d.xobjectIndex = r.xobjectIndex;
    d.extraDecodeParameters = r.extraDecodeParameters;
    d.predicted = r.predicted;
    return d;
}

// The frame number only tells written images apart when the option uses it.
int PageKey(std::string_view options, int page) { return options == "page" ? page : 0; }

bool Prepare(writer::Writer *w, ImageRecord &r, const std::string &kind, const std::string &path,
             std::string_view options, int page)
{
    if (kind == "jpeg")
        return PrepareJpeg(r, path, writer::PdfVersion(w));
    if (kind == "png")
        return PreparePng(r, path);
    if (kind == "gif")
        return PrepareGif(r, path);
    if (kind == "tiff") {
        if (options == "page")
            return page >= 1 && PrepareTiff(r, path, page - 1);
        return PrepareTiff(r, path, 0);
    }
    return false;
}

} // namespace

ImageTable::ImageTable() : slots_(kInitialSlots) {}

ImageRecord *ImageTable::At(int index)
{
    return index >= 0 && static_cast<std::size_t>(index) < slots_.size() ? &slots_[static_cast<std::size_t>(index)]
                                                                          : nullptr;
}

const ImageRecord *ImageTable::At(int index) const
{
    return index >= 0 && static_cast<std::size_t>(index) < slots_.size() ? &slots_[static_cast<std::size_t>(index)]
                                                                          : nullptr;
}

int ImageTable::FirstFreeSlot()
{
    auto free = std::find_if(slots_.begin(), slots_.end(), [](const ImageRecord &r) { return !r.inUse; });
    if (free != slots_.end())
        return static_cast<int>(free - slots_.begin());
    std::size_t used = slots_.size();
    slots_.resize(used * 2);
    return static_cast<int>(used);
}

void ImageTable::Release(int index)
{
    if (ImageRecord *r = At(index))
        *r = ImageRecord();
}

std::string FileSignature(const writer::Writer *w, ImageTable &table, const std::string &path, std::size_t count)
{
    const std::string key = writer::ResourcePrefix(w) + '\n' + path;
    auto known = table.signatures.find(key);
    if (known != table.signatures.end() && known->second.size() >= count)
        return known->second.substr(0, count);
    // A pipe or a device is no picture: it would be waited on or read without end.
    std::string bytes(count, '\0');
    std::size_t got = 0;
    if (const int fd = platform::OpenRegularFileForReading(path); fd >= 0) {
        while (got < bytes.size()) {
            const ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += static_cast<std::size_t>(n);
        }
        close(fd);
    }
    bytes.resize(got);
    table.signatures[key] = bytes;
    return bytes;
}

int OpenImageFile(writer::Writer *w, ImageTable &table, std::string_view kind, const std::string &path,
                  std::string_view options, int page)
{
    if (!writer::IsValid(w))
        return -1;
    int index = table.FirstFreeSlot();
    ImageRecord &r = *table.At(index);
    std::string lowerKind = LowerCase(kind);
    bool prepared = false;
    try {
        prepared = Prepare(w, r, lowerKind, path, options, page);
    } catch (const std::bad_alloc &) {
        prepared = false; // dimensions the machine cannot hold
    }
    if (!prepared) {
        table.Release(index);
        return -1;
    }
    r.inUse = true;
    r.name = path;
    int strips = std::max(r.stripCount, 1);
    for (int strip = 0; strip < strips; ++strip) {
        r.currentStrip = strip;
        if (!WriteImageObject(w, table, index, strip == 0)) {
            if (strip == 0) {
                table.Release(index);
                return -1;
            }
            r.stripCount = strip; // draw what was written
            break;
        }
    }
    r.currentStrip = 0;
    r.source.reset(); // closes the file
    r.chunk = {};
    table.written.push_back({lowerKind, path, std::string(options), PageKey(options, page), writer::ResourcePrefix(w),
                             writer::XObjectId(w, r.xobjectIndex), Describe(r)});
    return index;
}

void CloseImage(ImageTable &table, int index) { table.Release(index); }

const ImageRecord *FindImage(const ImageTable &table, int index)
{
    const ImageRecord *r = table.At(index);
    return r && r->inUse ? r : nullptr;
}

float ImageWidth(const ImageTable &table, int index)
{
    const ImageRecord *r = FindImage(table, index);
    return r ? r->width : 0;
}

float ImageHeight(const ImageTable &table, int index)
{
    const ImageRecord *r = FindImage(table, index);
    return r ? r->height : 0;
}

int ReuseWrittenImage(const writer::Writer *w, ImageTable &table, std::string_view kind, const std::string &path,
                      std::string_view options, int page)
{
    if (!writer::IsValid(w))
        return -1;
    std::string lowerKind = LowerCase(kind);
    int key = PageKey(options, page);
    for (const WrittenImage &image : table.written) {
        if (image.kind != lowerKind || image.path != path || image.options != options || image.page != key)
            continue;
        // A writer reset for another document has dropped its XObjects.
        int entry = image.description.xobjectIndex;
        if (image.documentPrefix != writer::ResourcePrefix(w) || writer::XObjectId(w, entry) != image.firstObjectId)
            continue;
        int index = table.FirstFreeSlot();
        ImageRecord &r = *table.At(index);
        r = Describe(image.description);
        r.inUse = true;
        return index;
    }
    return -1;
}

int OpenImageOnce(writer::Writer *w, ImageTable &table, std::string_view kind, const std::string &path,
                  std::string_view options, int page)
{
    int index = ReuseWrittenImage(w, table, kind, path, options, page);
    return index >= 0 ? index : OpenImageFile(w, table, kind, path, options, page);
}

} // namespace images
