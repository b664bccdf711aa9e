// The Writer's members: private to the writer library, which alone reads and changes them.
#pragma once

#include "writer/writer.h"

#include "writer/file_handle.h"
#include "source/page_attributes.h"
#include "writer/page_state.h"
#include "writer/resources.h"
#include "security/encryption_state.h"
#include "security/md5.h"
#include "security/stream_encryptor.h"

#include <array>
#include <map>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <zlib.h>

class PDFDoc;

namespace writer {

class InheritanceLookup;

// Flag bits of Writer::flags.
enum : std::uint32_t {
    kFlushAfterPage = 1,       // flush at every page end and after font and image objects
    kFlushBeforeGrowing = 16,  // flush instead of growing the buffer
    kFlushBeyond5MiB = 32,     // flush instead of growing once the buffer holds 5 MiB
};

// Bytes handed to the file. While a stream is being compressed, appended bytes go
// through the compressor straight into `data`.
struct OutputBuffer {
    std::vector<char> data;          // capacity: the buffer size (starts at 64 KiB)
    std::size_t fill = 0;            // bytes in use
    std::int64_t flushed = 0;        // bytes already handed to the file
    bool compressing = false;
    bool streamActive = false;       // stream data is being written (no flush until it ends)
    bool streamEncrypted = false;    // the stream being written is encrypted (its crypt filter is not /Identity)
    std::size_t streamStart = 0;     // where the current stream's data began in the buffer
    z_stream zstream{};
    // The compressor is set up once and reset for each stream: setting it up costs
    // more than compressing a stamp.
    bool compressorReady = false;
    int compressorLevel = 0;
    int compressorMemLevel = 0;
    // A page's open content stream is collected here and written when it ends.
    bool collecting = false;
    std::string collected;
    std::unordered_map<std::string, std::string> compressedShortStreams;
    long objectNumber = 0;           // the object being written (for its key)
    int objectGeneration = 0;
};

// Data taken from the source document of an update.
struct SourceData {
    std::string catalogText;         // "N G obj << ... >> endobj "
    std::string rootNodeText;        // root page-tree node, same form
    long rootNumber = 0;
    int rootGeneration = 0;
    long pagesNumber = 0;            // the catalog's /Pages reference
    long infoNumber = 0;             // 0 = no Info dictionary
    int infoGeneration = 0;
    int pageCount = 0;               // /Count of the root page-tree node
    std::int64_t lastXrefOffset = 0; // for /Prev
    std::int64_t fileLength = 0;     // length before the update
    bool newestXrefIsStream = false; // the section the update follows is a stream: so is the update's
    bool xrefSound = false;          // every section and entry is where the file says
    // The trailer's /ID elements as they are: an encrypted document's key depends on
    // every byte of the first. Sixteen zero bytes each when the source has none.
    std::string id[2]{std::string(16, '\0'), std::string(16, '\0')};
    bool modified = false;
};

struct Writer {
    WriterState state = WriterState::NoDocument;
    int version = 14;

    std::unique_ptr<FileHandle> file;
    std::string fileName;            // "-" means standard output
    std::string documentPath;        // the document's own path, for "\f" and "\F" in stamp texts
    std::optional<WriteError> writeError; // the first write that failed: nothing is written after it
    // An update is flushed to disk before FinishUpdate answers; off when the caller makes many
    // files durable at once later (their file systems flushed together).
    bool syncUpdate = true;
    // Stamps on existing pages become annotations whose appearance is the stamp, and the pages'
    // content stays as it is (a signed document).
    bool stampsAsAnnotations = false;

    OutputBuffer output;
    std::uint32_t flags = kFlushAfterPage;
    int floatDigits = 4;
    int compressLevel = 6;

    // Objects of this writer, indexed by local id (index 0 unused).
    long lastId = 0;
    std::vector<std::int64_t> offsets;   // -1 while not written
    std::vector<int> generations;
    long objectBase = 0;

    // Source objects (update route), indexed by source object number.
    std::vector<std::int64_t> sourceOffsets;
    std::vector<int> sourceGenerations;
    std::vector<long> touchedObjects;    // source numbers rewritten by the update, in order

    // Page tree: page ids (index 1 = first page; source pages carry number - objectBase),
    // their generations, and the leaf nodes of ten pages each.
    std::vector<long> pageIds{0};
    std::vector<int> pageGenerations{0};
    int pageCount = 0;
    std::vector<long> pageNodes;
    int pagesInNode = 0;

    // Blank pages' dictionaries kept as text until the save: (object number, text).
    std::vector<std::pair<long, std::string>> rewrittenObjects;
    bool pagesAdded = false;             // an update gained blank pages
    // Where the latest text written for a source object rewritten by this update
    // lies (stamped pages, shared resource objects), so later edits build on it.
    // The text is read back from the output when needed, not kept: an update of
    // thousands of pages would hold all their dictionaries.
    struct WrittenText {
        std::int64_t position = 0;
        std::size_t size = 0;
    };
    std::unordered_map<long, WrittenText> rewrittenSourceTexts;
    // Which nodes of the source's tree give its pages their inherited attributes; made
    // when first needed (see page_inheritance.h).
    std::unique_ptr<InheritanceLookup, void (*)(InheritanceLookup *)> inheritance{nullptr, nullptr};
    // The inheritable attributes (InheritableBit) that each rewritten source page holds
    // itself, by object number: a leaf node of ours may pass on only what they lack.
    std::unordered_map<long, unsigned> pageHolds;
    // Source pages of the leaf being written that get their inherited attributes given
    // to them, since the leaf cannot pass them on (list indexes).
    std::vector<int> leafPagesToRewrite;
    SourceDocument *sourceDocument = nullptr; // the update's source (borrowed)
    SourcePageTree sourcePageTree;

    // Pages selected for stamping: one byte per page, page 1 first.
    std::vector<unsigned char> pageSelection;
    bool hasPageSelection = false;

    BatesNumbering bates;

    ImportOptions importOptions;
    std::string freshImportSource;       // a file whose imports start a fresh object map
    struct ImportedDocument {
        std::string fileName;
        std::vector<long> map;           // source object number -> local id, -1 not copied
        std::unordered_set<int> pageNumbers; // object numbers of the source's pages
        // The nodes above its pages, kept while its pages are copied: the parent of a flat tree
        // (thousands of kids) is not read again for every page.
        std::shared_ptr<InheritanceLookup> inheritance;
    };
    std::vector<ImportedDocument> importedDocuments;
    int currentImport = -1;
    PDFDoc *importSource = nullptr;      // the current source document (borrowed)
    std::string copiedCatalog;           // the source's catalog as the new document's, without /Pages

    long rootId = 0;
    long infoId = 0;
    DocumentInfo info;
    SourceData source;

    PageRecord page;                     // the page being stamped
    BorderSettings border;               // copied into every link that is added
    // Content streams written so far, by their bytes: pages that draw the same share one.
    std::unordered_map<std::string, long> sharedContentStreams;
    // Rewritten pages' resource dictionaries by their text: 0 while one page has it inline, else
    // the object the pages share.
    std::unordered_map<std::string, long> sharedResources;
    // What each drawn stream of the last page held, in order: the next page's same stream shares
    // the beginning they have in common.
    std::vector<std::string> previousPageStreams;
    std::vector<long> xobjects;          // local ids of the document's XObjects, by number
    // The resources the current page uses, per ResourceFamily: number -> local id.
    std::array<std::map<int, long>, 3> pageResources;
    SaveHook *saveHook = nullptr;        // writes the document's fonts at the save (borrowed)

    // Encryption of everything written (strings and stream data), and the stream
    // cipher of the stream being written.
    security::EncryptionState encryption;
    int encryptionGeneration = 0;        // generation of the source's /Encrypt object
    std::string copiedEncryptDictionary; // the source's /Encrypt dictionary, carried over as text
    bool encryptDictionaryInTrailer = false; // the source gives it directly in its trailer, not by reference
    security::StreamEncryptor streamEncryptor;

    std::string resourcePrefix;          // five capital letters
    security::Md5 digest;                // fed with information values; gives the file identifier
};


} // namespace writer
