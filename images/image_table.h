// A document's loaded images and the interface the stamps use: open a picture file
// (which writes its image object at once), ask its size, close it again.
//
// Reuse within one document: every image written is remembered by its kind, path
// and loading options (and the frame number for TIFF's "page" option), together
// with its XObject entry, width, height and strips. `ReuseWrittenImage` gives a
// slot that describes such an image without writing anything, so that a logo drawn
// on 1000 pages is written once and every page draws the same object;
// `OpenImageOnce` tries that first and loads the file otherwise. `OpenImageFile`
// itself always writes a new object.
#pragma once

#include "images/image_record.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace writer {
struct Writer;
}

namespace images {

// An image object already in the output, as a later load of the same file finds it.
struct WrittenImage {
    std::string kind;      // lower case
    std::string path;
    std::string options;
    int page = 0;          // only with the option "page"
    // The document it was written into: the writer's resource prefix (drawn anew for
    // every document) and the object of its XObject.
    std::string documentPrefix;
    long firstObjectId = 0;
    ImageRecord description; // without data source or buffers
};

// A page of a PDF file already written as a form XObject of a document.
struct WrittenForm {
    std::string path;
    int page = 0;
    std::string documentPrefix;
    int xobjectIndex = -1;
    double width = 0;
    double height = 0;
};

class ImageTable {
public:
    static constexpr std::size_t kInitialSlots = 128;

    ImageTable();

    std::size_t Capacity() const { return slots_.size(); }
    // The slot at an index, or nullptr outside the table.
    ImageRecord *At(int index);
    const ImageRecord *At(int index) const;
    // The first slot not in use, doubling the table when all are taken.
    int FirstFreeSlot();
    // Back to the free state with every default restored.
    void Release(int index);

    std::vector<WrittenImage> written;
    std::vector<WrittenForm> forms;
    // The first bytes of picture files, by document prefix and path (see FileSignature).
    std::unordered_map<std::string, std::string> signatures;

private:
    std::vector<ImageRecord> slots_;
};

// The first `count` bytes of the file at `path` (fewer when it is shorter or cannot
// be read), read once per document: a picture stamped on every page would
// otherwise have its file opened again for each page.
std::string FileSignature(const writer::Writer *writer, ImageTable &table, const std::string &path, std::size_t count);

// Loads `path` as `kind` ("jpeg", "png", "gif", "tiff", any case) and writes its
// image object (strips: one object each, consecutive XObject entries). `options`
// is empty, or "page" for TIFF with the frame number `page` counted from 1.
// Returns the image index, or -1 with nothing written.
int OpenImageFile(writer::Writer *writer, ImageTable &table, std::string_view kind, const std::string &path, std::string_view options,
                  int page);
// Frees the slot; the written object and its XObject entry stay.
void CloseImage(ImageTable &table, int index);
// Pixel size of an image in use; 0 for any other index.
float ImageWidth(const ImageTable &table, int index);
float ImageHeight(const ImageTable &table, int index);
// The slot of an image in use, or nullptr.
const ImageRecord *FindImage(const ImageTable &table, int index);

// A slot describing the object written earlier in this document for the same kind,
// path and options; -1 when there is none. Nothing is written.
int ReuseWrittenImage(const writer::Writer *writer, ImageTable &table, std::string_view kind, const std::string &path,
                      std::string_view options, int page);
// ReuseWrittenImage, or OpenImageFile when nothing can be reused.
int OpenImageOnce(writer::Writer *writer, ImageTable &table, std::string_view kind, const std::string &path, std::string_view options,
                  int page);

} // namespace images
