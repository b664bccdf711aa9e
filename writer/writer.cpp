/*
 * Gathers a document's output in a growing buffer, hands it to the file, and keeps the tables of
 * where objects went. WriteBytes sends bytes to the page's collected content, through zlib, or
 * straight into the buffer, and Flush moves the buffer to the file. Positions are bytes flushed
 * plus bytes buffered, so a flush does not change them. ResetWriter must run before object ids are
 * handed out, and Flush before DeleteWriter, which drops what is still buffered.
 */
#include "writer/writer.h"
#include "writer/writer_state.h"

#include "writer/pdf_format.h"
#include "writer/resource_names.h"
#include "writer/stream_output.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <cerrno>
#include <memory>

namespace writer {

namespace {

constexpr std::size_t kInitialBufferSize = 0x10000;
constexpr std::size_t kFlushThreshold = 0x500000;
constexpr std::size_t kInitialObjectCapacity = 2048;
constexpr std::size_t kInitialSourceCapacity = 10240;

// Makes `count` bytes free after `fill`: it flushes first when the flags allow it, then grows if
// that is not enough. Either step may change `fill` or move the storage, so pointers and offsets
// into the buffer must be taken after this call.
void EnsureRoom(Writer *writer, std::size_t count)
{
    OutputBuffer &out = writer->output;
    auto freeSpace = [&] { return out.data.size() - out.fill; };
    if (freeSpace() >= count)
        return;
    // A stream's data stays in the buffer until it ends (its cipher may replace it).
    if (!out.streamActive &&
        ((writer->flags & kFlushBeforeGrowing) || ((writer->flags & kFlushBeyond5MiB) && out.fill > kFlushThreshold)))
        Flush(writer);
    // With 65,536 bytes, 60,000 in use and 10,000 wanted, one doubling to 131,072 is enough. The
    // lower bound keeps the doubling from starting at zero, where it would never end.
    std::size_t size = std::max<std::size_t>(out.data.size(), kInitialBufferSize);
    while (size - out.fill < count)
        size *= 2;
    if (size != out.data.size())
        out.data.resize(size);
}

void AppendRaw(Writer *writer, const char *bytes, std::size_t count)
{
    EnsureRoom(writer, count);
    std::memcpy(writer->output.data.data() + writer->output.fill, bytes, count);
    // Reported before `fill` advances, so that `fill` is still the offset at which the new bytes
    // begin.
    StreamDataProduced(writer, writer->output.fill, count);
    writer->output.fill += count;
}

void AppendCompressed(Writer *writer, const char *bytes, std::size_t count)
{
    OutputBuffer &out = writer->output;
    z_stream &z = out.zstream;
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes));
    z.avail_in = static_cast<uInt>(count);
    while (z.avail_in > 0) {
        // A first guess, not a bound: 1,000 input bytes ask for 266. If that fills up, the loop
        // comes round and asks again, and `next_out` is set anew because growing may have moved
        // the buffer.
        EnsureRoom(writer, count / 4 + 16);
        std::size_t room = out.data.size() - out.fill;
        z.next_out = reinterpret_cast<Bytef *>(out.data.data() + out.fill);
        z.avail_out = static_cast<uInt>(std::min<std::size_t>(room, 0x40000000));
        uInt before = z.avail_out;
        int result = deflate(&z, Z_NO_FLUSH);
        std::size_t produced = before - z.avail_out;
        StreamDataProduced(writer, out.fill, produced);
        out.fill += produced;
        if (result != Z_OK && result != Z_BUF_ERROR)
            break;
    }
}

} // namespace

Writer *CreateWriter()
{
    auto writer = std::make_unique<Writer>();
    writer->output.data.resize(kInitialBufferSize);
    return writer.release(); // DeleteWriter deletes it
}

WriterState CurrentState(const Writer *writer) { return IsValid(writer) ? writer->state : WriterState::NoDocument; }

void SetState(Writer *writer, WriterState state)
{
    if (IsValid(writer))
        writer->state = state;
}

// Starts a document on an existing writer. The output buffer, the file, the recorded write error
// and settings such as the flags are not touched, so the position goes on from where it stands.
void ResetWriter(Writer *writer)
{
    if (!IsValid(writer))
        return;
    writer->lastId = 0;
    // Index 0 is a placeholder, so that local ids, which start at 1, index `offsets` and
    // `generations` directly.
    writer->offsets.assign(1, -1);
    writer->offsets.reserve(kInitialObjectCapacity);
    writer->generations.assign(1, 0);
    writer->generations.reserve(kInitialObjectCapacity);
    writer->objectBase = 0;
    writer->sourceOffsets.clear();
    writer->sourceGenerations.clear();
    writer->touchedObjects.clear();
    writer->pageIds.assign(1, 0);
    writer->pageGenerations.assign(1, 0);
    writer->pageCount = 0;
    writer->pageNodes.clear();
    writer->pagesInNode = 0;
    writer->rewrittenObjects.clear();
    writer->pagesAdded = false;
    writer->rewrittenSourceTexts.clear();
    writer->inheritance.reset();
    writer->pageHolds.clear();
    writer->leafPagesToRewrite.clear();
    writer->rootId = 0;
    writer->infoId = 0;
    writer->info.Clear();
    writer->encryption = security::EncryptionState();
    writer->copiedEncryptDictionary.clear();
    writer->encryptDictionaryInTrailer = false;
    writer->xobjects.clear();
    for (auto &family : writer->pageResources)
        family.clear();
    writer->sharedContentStreams.clear();
    writer->sharedResources.clear();
    writer->previousPageStreams.clear();
    writer->page = PageRecord();
    writer->source = SourceData();
    writer->digest = security::Md5();
    writer->resourcePrefix = DrawResourcePrefix(writer);
    writer->state = WriterState::Document;
}

void DeleteWriter(Writer *writer)
{
    if (!IsValid(writer))
        return;
    if (writer->output.compressorReady) {
        deflateEnd(&writer->output.zstream);
        writer->output.compressorReady = false;
        writer->output.compressing = false;
    }
    if (writer->file) {
        writer->file->Close();
        writer->file.reset();
    }
    delete writer;
}

// Collecting takes precedence over compressing. Collected bytes do not enter the buffer here, so
// CurrentPosition stands still while they gather.
void WriteBytes(Writer *writer, const void *bytes, std::size_t count)
{
    if (!IsValid(writer) || count == 0)
        return;
    if (writer->output.collecting)
        writer->output.collected.append(static_cast<const char *>(bytes), count);
    else if (writer->output.compressing)
        AppendCompressed(writer, static_cast<const char *>(bytes), count);
    else
        AppendRaw(writer, static_cast<const char *>(bytes), count);
}

void WriteText(Writer *writer, std::string_view text) { WriteBytes(writer, text.data(), text.size()); }

void WriteChar(Writer *writer, char c) { WriteBytes(writer, &c, 1); }

void WriteDecimal(Writer *writer, long long value, int width)
{
    std::array<char, 32> digits;
    const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), value);
    const auto count = static_cast<int>(result.ptr - digits.data());
    // Zeros put in front, as below, would turn -42 at width 5 into "00-42"; the formatter gives
    // "-0042".
    if (value < 0 && width > 0) {
        // The sign and the zeros as the formatter places them.
        WriteFormatted(writer, "%0" + std::to_string(width) + "ld", static_cast<long>(value));
        return;
    }
    static constexpr std::string_view kZeros = "00000000000000000000";
    // 42 at width 5 has two digits, so three zeros go first: "00042".
    if (width > count)
        WriteText(writer, kZeros.substr(0, std::min<std::size_t>(kZeros.size(), static_cast<std::size_t>(width - count))));
    WriteBytes(writer, digits.data(), static_cast<std::size_t>(count));
}

void WriteReal(Writer *writer, double value)
{
    if (IsValid(writer))
        WriteText(writer, FormatReal(value, writer->floatDigits));
}

std::int64_t CurrentPosition(const Writer *writer)
{
    if (!IsValid(writer))
        return 0;
    return writer->output.flushed + static_cast<std::int64_t>(writer->output.fill);
}

void WriteRewrittenSourceObject(Writer *writer, long number, int generation, std::string_view text)
{
    if (!IsValid(writer))
        return;
    // Taken before the text goes out, as writing moves it. The text must go straight to the
    // buffer: while collecting or compressing, this position and the size would not describe the
    // bytes written.
    const std::int64_t position = CurrentPosition(writer);
    SetSourceOffset(writer, number, position, generation);
    TouchSourceObject(writer, number);
    writer->rewrittenSourceTexts[number] = Writer::WrittenText{position, text.size()};
    WriteText(writer, text);
}

std::optional<std::string> RewrittenSourceText(Writer *writer, long number)
{
    if (!IsValid(writer))
        return std::nullopt;
    const auto found = writer->rewrittenSourceTexts.find(number);
    if (found == writer->rewrittenSourceTexts.end())
        return std::nullopt;
    const auto [position, size] = found->second;
    const OutputBuffer &out = writer->output;
    std::string text(size, '\0');
    // AppendRaw makes room before copying a text whole, and Flush empties the whole buffer, so a
    // text lies entirely in the buffer or entirely in the file. With 1,000 bytes flushed, position
    // 1,200 is buffer index 200.
    if (position >= out.flushed) {
        const auto start = static_cast<std::size_t>(position - out.flushed);
        if (start + size > out.fill)
            return std::nullopt;
        text.assign(out.data.data() + start, size);
        return text;
    }
    // Written out already: read it back from the file.
    if (!writer->file || writer->file->ReadAt(position, text.data(), size) != size)
        return std::nullopt;
    return text;
}

void FlushAtPageEnd(Writer *writer)
{
    if (!IsValid(writer) || !(writer->flags & kFlushAfterPage))
        return;
    const OutputBuffer &out = writer->output;
    if (out.fill >= std::max<std::size_t>(out.data.size(), kInitialBufferSize) / 2)
        Flush(writer);
}

// Writes the whole buffer at `flushed` and empties it. It does not look at `streamActive`, so
// callers must not flush in the middle of a stream, whose data has to stay until it ends.
bool Flush(Writer *writer)
{
    if (!IsValid(writer))
        return false;
    OutputBuffer &out = writer->output;
    if (out.fill > 0) {
        // After a failed write nothing more is written; offsets keep counting so
        // the caller can still finish its bookkeeping and then undo the append.
        if (!writer->writeError) {
            if (!writer->file) {
                // No system call ran here, so there is no errno to take and EBADF is set directly.
                // Without a file name the bytes are just counted and dropped.
                if (!writer->fileName.empty())
                    writer->writeError = WriteError{WriteCall::Write, EBADF};
            } else if (!writer->file->WriteAt(out.flushed, out.data.data(), out.fill)) {
                NoteWriteFailure(writer, WriteCall::Write);
            }
        }
        out.flushed += static_cast<std::int64_t>(out.fill);
        out.fill = 0;
    }
    return !writer->writeError;
}

const std::optional<WriteError> &WriteFailure(const Writer *writer)
{
    static const std::optional<WriteError> kNone;
    return IsValid(writer) ? writer->writeError : kNone;
}

// Call it right after the failing call, before anything else can change errno.
void NoteWriteFailure(Writer *writer, WriteCall call)
{
    if (IsValid(writer) && !writer->writeError)
        writer->writeError = LastSystemError(call);
}

// Keeps both tables at `lastId + 1` entries, which holds only once ResetWriter has put in entry 0.
// The offset stays -1 until BeginObject.
long NewObjectId(Writer *writer)
{
    if (!IsValid(writer))
        return 0;
    ++writer->lastId;
    writer->offsets.push_back(-1);
    writer->generations.push_back(0);
    return writer->lastId;
}

// An id outside 1 to `lastId` is replaced by a new one, so callers must go on with the returned
// id. With `objectBase` 100, id 3 of generation 0 gives "103 0 obj ".
long BeginObject(Writer *writer, long id)
{
    if (!IsValid(writer))
        return 0;
    if (id <= 0 || id > writer->lastId)
        id = NewObjectId(writer);
    writer->offsets[static_cast<std::size_t>(id)] = CurrentPosition(writer);
    WriteDecimal(writer, ObjectNumber(writer, id));
    WriteChar(writer, ' ');
    WriteDecimal(writer, writer->generations[static_cast<std::size_t>(id)]);
    WriteText(writer, " obj ");
    return id;
}

void WriteReference(Writer *writer, long id)
{
    if (!IsValid(writer))
        return;
    // A source page's id is its number minus `objectBase`, so it can be negative: with base 100,
    // object 12 is id -88. It has no entry in `generations` and is written as "12 0 R ".
    int generation = (id > 0 && id <= writer->lastId) ? writer->generations[static_cast<std::size_t>(id)] : 0;
    WriteFormatted(writer, "%ld %d R ", ObjectNumber(writer, id), generation);
}

void SetSourceOffset(Writer *writer, long number, std::int64_t offset, int generation)
{
    if (!IsValid(writer) || number < 0)
        return;
    auto index = static_cast<std::size_t>(number);
    if (index >= writer->sourceOffsets.size()) {
        // Grow to the next multiple of the current capacity above the number.
        std::size_t capacity = std::max(writer->sourceOffsets.size(), kInitialSourceCapacity);
        // For 25,000 as the first number, 25,001 / 10,240 is 2, plus 1 gives 3 capacities, or
        // 30,720 entries. Number 40,000 then counts in steps of 30,720 and gives 61,440.
        std::size_t size = ((index + 1) / capacity + 1) * capacity;
        writer->sourceOffsets.resize(size, -1);
        writer->sourceGenerations.resize(size, -1);
    }
    writer->sourceOffsets[index] = offset;
    writer->sourceGenerations[index] = generation;
}

int SourceGeneration(const Writer *writer, long number)
{
    if (!IsValid(writer) || number < 0 || static_cast<std::size_t>(number) >= writer->sourceGenerations.size())
        return 0;
    int generation = writer->sourceGenerations[static_cast<std::size_t>(number)];
    // -1 marks a gap in the table, read as generation 0 like a number beyond its end.
    return generation < 0 ? 0 : generation;
}

void TouchSourceObject(Writer *writer, long number)
{
    if (!IsValid(writer))
        return;
    if (std::find(writer->touchedObjects.begin(), writer->touchedObjects.end(), number) == writer->touchedObjects.end())
        writer->touchedObjects.push_back(number);
}

namespace {

// A default Writer that lasts to the end of the program, so the getters below can return
// references into it. A null writer thus reads as version 14, level 6 and flushing after each
// page.
const Writer &NoWriter()
{
    static const Writer kNone;
    return kNone;
}

const Writer &Or(const Writer *writer) { return IsValid(writer) ? *writer : NoWriter(); }

} // namespace

int PdfVersion(const Writer *writer) { return Or(writer).version; }
int CompressLevel(const Writer *writer) { return Or(writer).compressLevel; }

void SetCompressLevel(Writer *writer, int level)
{
    if (IsValid(writer))
        writer->compressLevel = level;
}

bool FlushesAfterEachPage(const Writer *writer) { return (Or(writer).flags & kFlushAfterPage) != 0; }
const std::string &ResourcePrefix(const Writer *writer) { return Or(writer).resourcePrefix; }
const std::string &DocumentPath(const Writer *writer) { return Or(writer).documentPath; }
const DocumentInfo &Info(const Writer *writer) { return Or(writer).info; }
const BatesNumbering &Bates(const Writer *writer) { return Or(writer).bates; }

} // namespace writer

namespace writer {

int FloatDigits(const Writer *writer) { return writer ? writer->floatDigits : 4; }

long ObjectNumber(const Writer *writer, long id) { return id + (writer ? writer->objectBase : 0); }

void SetDocumentPath(Writer *writer, std::string path)
{
    if (writer)
        writer->documentPath = std::move(path);
}

// `xrefSound` starts out false and ResetWriter puts it back, so the answer is true until something
// sets it.
bool SourceNeedsRebuild(const Writer *writer)
{
    return writer && !writer->source.xrefSound;
}

bool Modified(const Writer *writer) { return writer && writer->source.modified; }

void MarkModified(Writer *writer)
{
    if (writer)
        writer->source.modified = true;
}

bool HasOutputFile(const Writer *writer) { return writer && writer->file; }

// Only the file is cut. `flushed` and the buffer stay as they are, so a later Flush of buffered
// bytes would write at the old position.
bool TruncateOutput(Writer *writer, std::int64_t length)
{
    return writer && writer->file && writer->file->Truncate(length);
}

long FirstNewObjectNumber(const Writer *writer) { return writer ? writer->objectBase + 1 : 1; }

void SetStampsAsAnnotations(Writer *writer, bool annotations)
{
    if (writer)
        writer->stampsAsAnnotations = annotations;
}

bool StampsAsAnnotations(const Writer *writer) { return writer && writer->stampsAsAnnotations; }

void SetSyncUpdate(Writer *writer, bool sync)
{
    if (writer)
        writer->syncUpdate = sync;
}

// The ordinal is set separately: offset 12 and ordinal 3 make page 15 of the run, counting from 0.
void SetBatesNumbering(Writer *writer, long long documentOffset, std::optional<long long> start)
{
    if (!writer)
        return;
    writer->bates.documentOffset = documentOffset;
    writer->bates.start = start;
}

void SetBatesOrdinal(Writer *writer, long long ordinal)
{
    if (writer)
        writer->bates.ordinal = ordinal;
}

void SetImportOptions(Writer *writer, const ImportOptions &options)
{
    if (writer)
        writer->importOptions = options;
}

long CurrentPageObjectNumber(const Writer *writer) { return writer ? writer->page.objectNumber : 0; }

int CurrentPageObjectGeneration(const Writer *writer) { return writer ? writer->page.objectGeneration : 0; }

} // namespace writer
