// The Writer: the context of one output document, either a new document written
// from scratch or an incremental update appended to an opened one.
//
// The Writer is a context record with plain functions that take it first; its members are
// private to the writer (writer_state.h). Every function does nothing for a null writer.
#pragma once

#include "writer/document_info.h"
#include "writer/format.h"
#include "writer/write_error.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace writer {

struct Writer;
struct SourceDocument;

// What the writer is doing: nothing (closed), a document, or a page of it.
enum class WriterState {
    NoDocument,
    Document,
    Page,
};

// Bates numbers ("\N[...]" in stamp texts) count the stamped pages of a whole run: the page
// being stamped is number `documentOffset + ordinal` of the run, counting from 0.
struct BatesNumbering {
    long long documentOffset = 0;     // the stamped pages of the run's earlier documents
    long long ordinal = 0;            // this page among the document's stamped pages
    std::optional<long long> start;   // the run's first number, instead of the token's own
};

// What pages imported from another document bring along.
struct ImportOptions {
    bool outlines = false, threads = false, forms = false, metadata = false;
    bool viewerPreferences = false, structure = false, annotations = false;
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

// ---- What the engine asks and sets ----
// The number of decimals of reals.
int FloatDigits(const Writer *writer);
void SetDocumentPath(Writer *writer, std::string path);
// An update of a source whose cross-reference information cannot be trusted (damaged, or
// pointing where its objects are not): the document is rebuilt instead.
bool SourceNeedsRebuild(const Writer *writer);
// The update has something to append, and a file to append it to.
bool Modified(const Writer *writer);
void MarkModified(Writer *writer);
bool HasOutputFile(const Writer *writer);
// Cuts the output file back to `length` (an update begun and not committed).
bool TruncateOutput(Writer *writer, std::int64_t length);
// The first object number an update writes.
long FirstNewObjectNumber(const Writer *writer);
// Whether stamps on existing pages go in as annotations (their drawing as the appearance)
// instead of page content; the pages' content streams then stay as they are.
void SetStampsAsAnnotations(Writer *writer, bool annotations);
bool StampsAsAnnotations(const Writer *writer);
// Whether FinishUpdate flushes the update to disk itself.
void SetSyncUpdate(Writer *writer, bool sync);
// Bates numbering of the run, and the page being stamped among the document's stamped pages.
void SetBatesNumbering(Writer *writer, long long documentOffset, std::optional<long long> start);
void SetBatesOrdinal(Writer *writer, long long ordinal);
void SetImportOptions(Writer *writer, const ImportOptions &options);
// The source object number and generation of the page being rewritten.
long CurrentPageObjectNumber(const Writer *writer);
int CurrentPageObjectGeneration(const Writer *writer);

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
    WriteText(writer, FormatDirectives(format, list, sizeof...(Args), FloatDigits(writer)));
}

// A real with the writer's number of decimals.
void WriteReal(Writer *writer, double value);

// ---- Objects ----
long NewObjectId(Writer *writer);
// Records the object's offset and writes "N 0 obj "; id 0 takes a new id.
long BeginObject(Writer *writer, long id);
// The number written for a local id.
long ObjectNumber(const Writer *writer, long id);
// "N G R " for a local id.
void WriteReference(Writer *writer, long id);

// Source objects (update route).
void SetSourceOffset(Writer *writer, long number, std::int64_t offset, int generation);
void TouchSourceObject(Writer *writer, long number);
int SourceGeneration(const Writer *writer, long number);

} // namespace writer
