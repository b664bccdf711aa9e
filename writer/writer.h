// The Writer: the context of one output document, either a new document written
// from scratch or an incremental update appended to an opened one.
//
// The Writer is a context record with plain functions that take it first. Every
// function does nothing for a null writer.
#pragma once

#include "writer/document_info.h"
#include "writer/file_handle.h"
#include "writer/format.h"
#include "writer/page_attributes.h"
#include "writer/page_state.h"
#include "writer/resources.h"
#include "writer/write_error.h"
#include "security/encryption_state.h"
#include "security/md5.h"
#include "security/stream_encryptor.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <zlib.h>

class PDFDoc;

namespace writer {

struct Writer;
struct SourceDocument;
class InheritanceLookup;

// What the writer is doing: nothing (closed), a document, or a page of it.
enum class WriterState {
    NoDocument,
    Document,
    Page,
};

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
    bool oldestXrefIsStream = false; // the oldest cross-reference section is a stream
    bool xrefSound = false;          // every section and entry is where the file says
    // The trailer's /ID elements as they are: an encrypted document's key depends on
    // every byte of the first. Sixteen zero bytes each when the source has none.
    std::string id[2]{std::string(16, '\0'), std::string(16, '\0')};
    bool modified = false;
};

// Bates numbers ("\N[...]" in stamp texts) count the stamped pages of a whole run: the page
// being stamped is number `documentOffset + ordinal` of the run, counting from 0.
struct BatesNumbering {
    long long documentOffset = 0;     // the stamped pages of the run's earlier documents
    long long ordinal = 0;            // this page among the document's stamped pages
    std::optional<long long> start;   // the run's first number, instead of the token's own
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

    // What pages imported from another document bring along.
    struct ImportOptions {
        bool outlines = false, threads = false, forms = false, metadata = false;
        bool viewerPreferences = false, structure = false, annotations = false;
    } importOptions;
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

// ---- Creation and release ----
Writer *CreateWriter();
void ResetWriter(Writer *writer);
void DeleteWriter(Writer *writer);
inline bool IsValid(const Writer *writer) { return writer != nullptr; }
WriterState CurrentState(const Writer *writer);
void SetState(Writer *writer, WriterState state);

// ---- The document and its settings ----
// "%PDF-1.x": x as a number from 10 to 17.
int PdfVersion(const Writer *writer);
// The zlib level of the streams written next (0: stored as they are).
int CompressLevel(const Writer *writer);
void SetCompressLevel(Writer *writer, int level);
// Whether the bytes go to the file after every page and every picture.
bool FlushesAfterEachPage(const Writer *writer);
// The five capital letters that make this document's resource names its own.
const std::string &ResourcePrefix(const Writer *writer);
// The document's own path, for "\f" and "\F" in stamp texts.
const std::string &DocumentPath(const Writer *writer);
// Its information entries as the output will hold them.
const DocumentInfo &Info(const Writer *writer);
const BatesNumbering &Bates(const Writer *writer);

// ---- Output primitives ----
void WriteBytes(Writer *writer, const void *bytes, std::size_t count);
void WriteText(Writer *writer, std::string_view text);
void WriteChar(Writer *writer, char c);
// A decimal integer, as "%ld" writes it, or with `width` as "%0<width>ld" does. The
// formatter's general path costs more than the rest of an object header.
void WriteDecimal(Writer *writer, long long value, int width = 0);
std::int64_t CurrentPosition(const Writer *writer);
// Writes the new version `text` of source object `number` at the current position
// (its table entry and touched mark included) and remembers where it went.
void WriteRewrittenSourceObject(Writer *writer, long number, int generation, std::string_view text);
// The text last written for source object `number` by this update; nothing when
// it was not rewritten (or cannot be read back).
std::optional<std::string> RewrittenSourceText(Writer *writer, long number);
// Hands the buffered bytes to the file. Returns false once any write has failed.
bool Flush(Writer *writer);
// The first write, sync or close of the document that failed; nothing while all succeeded.
const std::optional<WriteError> &WriteFailure(const Writer *writer);
// Records that `call` has just failed (errno tells why), unless an earlier failure is recorded.
void NoteWriteFailure(Writer *writer, WriteCall call);
// The flush at the end of a page: the bytes go to the file once the buffer is
// half full, not after every page. A system call per page of a thousand small
// pages cost as much as composing their stamps; the buffer still never grows.
void FlushAtPageEnd(Writer *writer);

template <typename... Args>
void WriteFormatted(Writer *writer, std::string_view format, const Args &...args)
{
    if (!IsValid(writer))
        return;
    const FormatArg list[] = {FormatArg(args)..., FormatArg()};
    WriteText(writer, FormatDirectives(format, list, sizeof...(Args), writer->floatDigits));
}

// A real with the writer's number of decimals.
void WriteReal(Writer *writer, double value);

// ---- Objects ----
long NewObjectId(Writer *writer);
// Records the object's offset and writes "N 0 obj "; id 0 takes a new id.
long BeginObject(Writer *writer, long id);
// The number written for a local id.
inline long ObjectNumber(const Writer *writer, long id) { return id + writer->objectBase; }
// "N G R " for a local id.
void WriteReference(Writer *writer, long id);

// Source objects (update route).
void SetSourceOffset(Writer *writer, long number, std::int64_t offset, int generation);
void TouchSourceObject(Writer *writer, long number);
int SourceGeneration(const Writer *writer, long number);

} // namespace writer
