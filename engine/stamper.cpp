/*
 * Carries a document from opening to the finished file. An existing document has two sides:
 * reader_, poppler's view of the original bytes, and writer_, which appends the update; a new
 * document has only writer_. documentState_ tells the cases apart, and a second document is
 * refused until CloseDocument has saved and released the first. After a successful close, written_
 * may hold what RollBackClose needs to take the result back, until KeepClose or the next document
 * drops it.
 */
#include "engine/stamper.h"

#include "compose/document_resources.h"
#include "engine/poppler_globals.h"
#include "engine/progress.h"
#include "engine/result_check.h"
#include "engine/stamping_pass.h"
#include "engine/written_result.h"
#include "platform/core_dumps.h"
#include "platform/opened_file.h"
#include "writer/earlier_encryption.h"
#include "writer/encryption.h"
#include "writer/interrupted_update.h"
#include "writer/resources.h"
#include "writer/save.h"
#include "writer/source_bytes.h"
#include "writer/source_document.h"
#include "writer/source_view.h"
#include "writer/writer.h"

#include <Catalog.h>
#include <ErrorCodes.h>
#include <Object.h>
#include <PDFDoc.h>
#include <Page.h>
#include <Stream.h>
#include <XRef.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <string_view>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

namespace {

// Overwrites a secret before its memory is given back.
void Forget(std::optional<std::string> &secret)
{
    if (secret) {
        // Writing through volatile keeps the compiler from dropping stores to memory that is about
        // to be freed.
        volatile char *bytes = secret->data();
        for (std::size_t i = 0; i < secret->size(); ++i)
            bytes[i] = 0;
        secret.reset();
    }
}

} // namespace

// Each Stamper counts as one user of poppler's globals; the destructor gives its share back, and
// LivingCount reads the number.
Stamper::Stamper() { AcquirePopplerGlobals(); }

int Stamper::Failed(int result, std::string reason)
{
    lastError_ = std::move(reason);
    return result;
}

// Turns poppler's error code into a result and a reason. The header test comes first, so that a
// file of another kind is named as such rather than as a damaged PDF. A document that needs a
// password skips the test and leaves lastError_ empty; the result code alone tells the caller.
int Stamper::NotOpened(int popplerError, writer::SourceBytes &bytes)
{
    if (popplerError != errEncrypted) {
        // Readers look for the header in the first kilobyte.
        char head[1024];
        const std::size_t got = bytes.Read(0, head, sizeof head);
        // The view covers just the bytes read, so a file shorter than 1024 bytes is searched
        // correctly.
        if (std::string_view(head, got).find("%PDF-") == std::string_view::npos)
            return Failed(kOpenFailed, "it is not a PDF document: it does not begin with a PDF header");
    }
    switch (popplerError) {
    case errEncrypted:
        return kOpenNeedsPassword;
    case errOpenFile:
    case errFileIO:
        return Failed(kOpenFailed, "it cannot be read");
    case errBadCatalog:
        return Failed(kOpenFailed, "it is not a PDF document that can be read: its catalog is missing or broken");
    case errDamaged:
        return Failed(kOpenFailed, "it is not a PDF document that can be read: it is damaged beyond repair");
    default:
        return Failed(kOpenFailed, "it is not a PDF document that can be read (reader error " +
                                       std::to_string(popplerError) + ")");
    }
}

// A document that is still open is saved, as in any other close. The globals are released last,
// once the poppler objects that rely on them are gone.
Stamper::~Stamper()
{
    CloseDocument();
    written_.reset();
    ReleasePopplerGlobals();
}

int Stamper::LivingCount() { return PopplerGlobalsUsers(); }

int Stamper::OpenDocument(const char *path, const char *ownerPassword, const char *userPassword, int *progress,
                          int openMode)
{
    // The result 0 means the call itself was refused: no path, or a document is already open.
    // lastError_ is not touched.
    if (!path || !*path || documentState_ != kNoDocument)
        return 0;
    const auto access = openMode != kOpenForReading ? platform::FileAccess::Stamp : platform::FileAccess::Read;
    return OpenDocumentFile(std::make_shared<platform::OpenedFile>(platform::OpenedFile::Open(path, access)),
                            ownerPassword, userPassword, progress, openMode);
}

int Stamper::OpenDocumentFile(std::shared_ptr<platform::OpenedFile> file, const char *ownerPassword,
                              const char *userPassword, int *progress, int openMode)
{
    openMode_ = openMode;
    if (!file || documentState_ != kNoDocument)
        return 0;
    // From here on the previous document's close can no longer be rolled back.
    written_.reset();
    lastError_.clear();
    cutOffBytes_ = 0;
    Forget(ownerPassword_);
    Forget(userPassword_);
    // Done before the passwords are copied into the members, so that no copy exists without it.
    if (ownerPassword || userPassword)
        platform::KeepSecretsOutOfCoreDumps();
    if (ownerPassword)
        ownerPassword_ = ownerPassword;
    if (userPassword)
        userPassword_ = userPassword;
    progress_ = progress;
    SetProgress(progress, 3);

    if (!file->ok()) {
        lastError_ = file->Describe();
        return kOpenFailed;
    }
    auto source = std::make_unique<writer::SourceDocument>();
    source->path = file->path().string();
    const bool stamping = openMode != kOpenForReading;
    // A handle of its own, closed on exec, so that closing the OpenedFile's handle does not take
    // this one away.
    source->descriptor = fcntl(file->descriptor(), F_DUPFD_CLOEXEC, 0);
    if (source->descriptor < 0)
        return Failed(kOpenFailed, "no file handle is left (" + std::string(std::strerror(errno)) + ")");
    source->writable = stamping;
    source->file = std::move(file);
    struct stat st {};
    // Asks the open handle, not the path, so the answers are about this very file even if the name
    // has since been given to another.
    if (fstat(source->descriptor, &st) != 0)
        return Failed(kOpenFailed, "it cannot be examined (" + std::string(std::strerror(errno)) + ")");
    // Lengths and appending at the end, on which the update is built, have no meaning for a pipe
    // or a device.
    if (!S_ISREG(st.st_mode))
        return Failed(kOpenFailed, "it is not a regular file");
    // A file marked read-only is left alone, even by a user whom the system would let write it.
    if (stamping && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        lastError_ = "it is read-only";
        return kOpenFailed;
    }
    source->originalLength = st.st_size;
    // What an interrupted run of ours appended and did not finish is no part of the document.
    if (stamping) {
        const std::int64_t cut = writer::CutOffUnfinishedUpdate(source->descriptor);
        if (cut < 0) {
            lastError_ = "the unfinished update of an interrupted run cannot be cut off";
            return kOpenFailed;
        }
        cutOffBytes_ = cut;
        // The size was taken before the cut. A file of 10000 bytes with 1200 unfinished ones
        // counts as 8800 from here on.
        source->originalLength -= cut;
    } else if (auto start = writer::FindUnfinishedUpdate(source->descriptor, source->originalLength)) {
        // Opened for reading, the file itself is left untouched; just the length is shortened, so
        // the view ends before the unfinished part.
        cutOffBytes_ = source->originalLength - *start;
        source->originalLength = *start;
    }

    // poppler reads through a view limited to the original bytes, on its own handle,
    // so what the update appends can never change what it reads.
    const int readDescriptor = dup(source->descriptor);
    if (readDescriptor < 0)
        return Failed(kOpenFailed, "no file handle is left (" + std::string(std::strerror(errno)) + ")");
    source->bytes = std::make_shared<writer::SourceBytes>(readDescriptor, source->originalLength);
    // The callback gets the plain pointer because source is moved into reader_ later. The object
    // keeps its address in that move, so the pointer stays good.
    writer::SourceDocument *raw = source.get();
    source->doc = writer::OpenSourceView(source->bytes, source->originalLength, ownerPassword_, userPassword_,
                                         [raw] { raw->xrefReconstructed = true; });
    if (!source->doc->isOk())
        return NotOpened(source->doc->getErrorCode(), *source->bytes);
    // Encryption that only an earlier revision names: read as the producer meant it.
    if (auto section = writer::SectionNamingEarlierEncryption(source->descriptor, source->originalLength,
                                                              source->doc->getXRef())) {
        // The first view goes before its bytes change, and the flag is cleared so that it tells
        // about the second opening alone. The second view takes its length from bytes, while
        // originalLength remains the length of the file itself.
        source->doc.reset();
        raw->xrefReconstructed = false;
        source->bytes->AddVirtualSection(std::move(*section));
        source->doc = writer::OpenSourceView(source->bytes, source->bytes->length(), ownerPassword_, userPassword_,
                                             [raw] { raw->xrefReconstructed = true; });
        if (!source->doc->isOk())
            return NotOpened(source->doc->getErrorCode(), *source->bytes);
    }
    SetProgress(progress, 5);
    const int pages = source->doc->getNumPages();
    SetProgress(progress, 7);
    if (pages <= 0)
        return Failed(kOpenFailed, "it has no pages");
    for (int step = 8; step <= 15; ++step)
        SetProgress(progress, step);

    std::string problem;
    // A failure up to this point leaves documentState_ at kNoDocument and reader_ unset, so the
    // same Stamper can try another document.
    writer_ = writer::OpenForUpdate(*source, !stamping, progress, &problem);
    if (!writer_)
        return Failed(kOpenFailed, problem);
    AttachResources();
    reader_ = std::move(source);
    documentState_ = kOpenedDocument;
    return 1;
}

int Stamper::CreateDocument(const char *path, int version)
{
    if (!path || !*path || documentState_ != kNoDocument)
        return 0;
    written_.reset();
    writer_ = writer::OpenOutputFile(path, version, false);
    if (!writer_)
        return 0;
    AttachResources();
    // Remembered so that CloseDocument can delete the file if saving fails; the path "-" is exempt
    // from that.
    newDocumentPath_ = path;
    documentState_ = kNewDocument;
    return 1;
}

// Like CreateDocument, but the name is taken relative to an open folder, so the file lands in that
// folder even if its path has changed meanwhile.
int Stamper::CreateDocumentIn(int folderDescriptor, const std::string &name, int version)
{
    if (name.empty() || documentState_ != kNoDocument)
        return 0;
    written_.reset();
    writer_ = writer::OpenOutputHandle(writer::CreateFileIn(folderDescriptor, name), name, version);
    if (!writer_)
        return 0;
    AttachResources();
    newDocumentPath_ = name;
    // A copy of the handle, so the caller may close its own before CloseDocument needs the folder
    // to remove an incomplete file.
    newDocumentFolder_ = fcntl(folderDescriptor, F_DUPFD_CLOEXEC, 0);
    documentState_ = kNewDocument;
    return 1;
}

// True when the cross-reference data cannot simply be extended by an appended update: its oldest
// part is a stream, it is not sound, or poppler had to reconstruct it. A new document never needs
// a rebuild.
bool Stamper::NeedsRebuild() const
{
    if (documentState_ != kOpenedDocument || !writer::IsValid(writer_) || !reader_)
        return false;
    return writer_->source.oldestXrefIsStream || !writer_->source.xrefSound || reader_->xrefReconstructed;
}

// Throws away what the update has written so far and begins it again on the same reader. The fresh
// writer is opened first, so if that fails the old one is still in place and usable.
bool Stamper::RestartUpdate()
{
    if (documentState_ != kOpenedDocument || !reader_)
        return false;
    writer::Writer *fresh = writer::OpenForUpdate(*reader_, false, nullptr);
    if (!fresh)
        return false;
    // Nothing of the old update stays in the file.
    if (writer::IsValid(writer_) && writer_->file)
        writer_->file->Truncate(reader_->originalLength);
    // The page selection was given by the caller through SetParameter, so it is carried over to
    // the fresh writer.
    std::vector<unsigned char> selection;
    bool hasSelection = false;
    if (writer::IsValid(writer_)) {
        selection = writer_->pageSelection;
        hasSelection = writer_->hasPageSelection;
        writer::DeleteWriter(writer_);
    }
    writer_ = fresh;
    // This destroys the old resources, to which the old writer's save hook points, so that writer
    // must be deleted before.
    AttachResources();
    writer_->pageSelection = std::move(selection);
    writer_->hasPageSelection = hasSelection;
    return true;
}

// The rebuilt file takes the document's place in one exchange of names, so there is no
// moment without a complete document under its name; the old file is kept until KeepClose.
bool Stamper::ReplaceWithRebuilt()
{
    if (!reader_->file)
        return false;
    std::string reason;
    // The replacement is moved out of the reader, so this can be tried once per close.
    written_ = ReplaceDocument(*reader_->file, std::move(reader_->replacement), &reason);
    if (!written_)
        lastError_ = reason;
    return written_ != nullptr;
}

bool Stamper::RollBackClose(std::string *reason)
{
    if (!written_) {
        if (reason)
            *reason = "nothing was written that could be taken back";
        return false;
    }
    // If the roll-back fails, written_ is kept and the call can be repeated; after a success there
    // is nothing left to take back.
    if (!written_->RollBack(reason))
        return false;
    written_.reset();
    return true;
}

void Stamper::KeepClose() { written_.reset(); }

bool Stamper::StampedBefore() const
{
    if (documentState_ != kOpenedDocument || !reader_)
        return false;
    // Looks at the end of the original bytes, so an update appended by the present run does not
    // count.
    return reader_->descriptor >= 0 && writer::EndsWithOurUpdate(reader_->descriptor, reader_->originalLength);
}

// Counts the pages of the opened document as poppler sees them; a new document gives 0, however
// many pages it has been given.
int Stamper::GetPageCount() const
{
    if (documentState_ != kOpenedDocument || !reader_ || !reader_->doc)
        return 0;
    return reader_->doc->getNumPages();
}

// Which of value, flag, data and text matter depends on the id. The result is 1 when the setting
// was taken and 0 for an unknown id, a refused value or no valid writer.
int Stamper::SetParameter(int id, std::intptr_t value, int flag, const unsigned char *data, const char *text)
{
    if (!writer::IsValid(writer_))
        return 0;
    writer::Writer &w = *writer_;
    switch (id) {
    case kParamPageSelection: {
        if (data) {
            const int count = GetPageCount();
            // data must hold one byte for each page of the opened document; a byte other than 0
            // selects the page, the first byte standing for page 1. Null data leaves the selection
            // as it was.
            w.pageSelection.assign(data, data + (count > 0 ? count : 0));
            w.hasPageSelection = true;
        }
        return 1;
    }
    case kParamBatesOffset:
        if (value < 0)
            return 0;
        w.bates.documentOffset = static_cast<long long>(value);
        return 1;
    case kParamBatesStart:
        if (flag != 0 && value < 0)
            return 0;
        // flag says whether there is a start at all: with 0 the start is cleared, whatever value
        // holds.
        w.bates.start = flag != 0 ? std::optional<long long>(static_cast<long long>(value)) : std::nullopt;
        return 1;
    case kParamImportOutlines: w.importOptions.outlines = value != 0; return 1;
    case kParamImportThreads: w.importOptions.threads = value != 0; return 1;
    case kParamImportForms: w.importOptions.forms = value != 0; return 1;
    case kParamImportMetadata: w.importOptions.metadata = value != 0; return 1;
    case kParamImportViewerPreferences: w.importOptions.viewerPreferences = value != 0; return 1;
    case kParamImportStructure: w.importOptions.structure = value != 0; return 1;
    case kParamImportAnnotations: w.importOptions.annotations = value != 0; return 1;
    case kParamFreshImportMap:
        // Here data is read as text that ends in a zero byte, and null as the empty text.
        w.freshImportSource = data ? reinterpret_cast<const char *>(data) : "";
        return 1;
    case kParamCopyEncryption: {
        // value carries the address of another Stamper, which must still exist. If that one has no
        // document open for reading, nothing is copied and the call still returns 1.
        auto *source = reinterpret_cast<Stamper *>(value);
        if (!source || !source->reader_ || !source->reader_->doc)
            return 1;
        writer::CopyEncryption(writer_, source->reader_->doc.get(), flag != 0);
        return 1;
    }
    case kParamSetEncryption: {
        std::string_view first = data ? std::string_view(reinterpret_cast<const char *>(data)) : std::string_view();
        std::string_view second = text ? std::string_view(text) : std::string_view();
        // Nothing asked for at all: zero value, zero flag and no password pass zeros on to the
        // writer instead of a method.
        if (value == 0 && flag == 0 && first.empty() && second.empty()) {
            writer::SetEncryption(writer_, 0, 0, 0, {}, {});
            return 1;
        }
        // value 40 gives method 1 with key length 5, value 3 gives method 3 with 16, and a value
        // not named here, such as 2, keeps method 1 with 16. Each password is cut to its first 32
        // bytes.
        int method = 1, keyLength = 16;
        if (value == 1 || value == 5 || value == 40)
            keyLength = 5;
        else if (value == 3)
            method = 3;
        // The first password is the owner's, the second the user's.
        writer::SetEncryption(writer_, method, flag, keyLength, first.substr(0, 32), second.substr(0, 32));
        return 1;
    }
    default:
        return 0;
    }
}

int Stamper::Process(StampJob &job, int mode, int page)
{
    return RunStampingPass(*this, job, mode, page);
}

// Returns 0 when nothing was open, 1 when the document was finished and -1 when saving, checking
// or replacing failed. The document is released in each case, so a failed close cannot be
// repeated; the reason stays in lastError_.
int Stamper::CloseDocument()
{
    int result = documentState_ == kNoDocument ? 0 : 1;
    writeFailure_.clear();
    if (documentState_ == kNewDocument) {
        if (const writer::SaveResult saved = writer::SaveNewDocument(writer_); !saved) {
            writeFailure_ = saved.error->Message();
            // An earlier reason is kept, since it is closer to the cause; writeFailure_ holds the
            // write error either way.
            if (lastError_.empty())
                lastError_ = "the document could not be written: " + writeFailure_;
            // An incomplete new file is of no use to anyone.
            if (newDocumentFolder_ >= 0)
                unlinkat(newDocumentFolder_, newDocumentPath_.c_str(), 0);
            else if (!newDocumentPath_.empty() && newDocumentPath_ != "-")
                unlink(newDocumentPath_.c_str());
            result = -1;
        }
        writer::DeleteWriter(writer_);
        writer_ = nullptr;
    } else if (documentState_ == kOpenedDocument) {
        std::vector<int> stampedPages;
        int firstNewObject = 0;
        bool appended = false;
        // Read from the writer now, because FinishUpdate has the last use of it. With an
        // objectBase of 120 the first new object is 121, and index 0 of the selection is page 1.
        if (writer::IsValid(writer_)) {
            appended = writer_->source.modified && writer_->file;
            firstNewObject = static_cast<int>(writer_->objectBase) + 1;
            for (std::size_t i = 0; i < writer_->pageSelection.size(); ++i)
                if (writer_->pageSelection[i])
                    stampedPages.push_back(static_cast<int>(i) + 1);
        }
        // Where the update starts: a roll-back cuts the file back only while it is as we left it.
        std::optional<writer::AppendStart> start;
        if (reader_ && reader_->writable)
            start = writer::RecordAppendStart(reader_->descriptor, reader_->originalLength);
        if (writer::IsValid(writer_))
            writer_->syncUpdate = syncOnClose_;
        const writer::SaveResult saved = writer_ && reader_ ? writer::FinishUpdate(writer_, *reader_) : writer::SaveResult{};
        if (!saved) {
            writeFailure_ = saved.error->Message();
            if (lastError_.empty())
                lastError_ = "the stamped document could not be written: " + writeFailure_;
            result = -1;
        } else if (appended && resultCheck_ && !CheckAppendedUpdate(stampedPages, firstNewObject, start)) {
            result = -1;
        }
        writer_ = nullptr;
        // The rebuilt document is closed first, so its file is complete before it takes the old
        // one's place. Its failure turns the result to -1, which also prevents the exchange below.
        if (rebuilt_) {
            if (rebuilt_->CloseDocument() == -1)
                result = -1;
            rebuilt_.reset();
        }
        if (reader_ && reader_->replacement.folder) {
            if (result == 1) {
                // poppler's view of the old file goes first; the exchange then replaces it.
                reader_->doc.reset();
                if (!ReplaceWithRebuilt())
                    result = -1;
            }
            reader_->replacement = {}; // a rebuilt file that is not used goes with its folder
        } else if (result == 1 && start) {
            struct stat st {};
            // If the file has not grown past its starting length, nothing was appended and no
            // record for a roll-back is made.
            if (fstat(reader_->descriptor, &st) == 0 && st.st_size > start->length)
                written_ = KeepAppendedUpdate(reader_->descriptor, std::move(*start), st.st_size);
        }
        if (result == 1)
            SetProgress(progress_, 99);
    }
    // Leaves written_, lastError_ and writeFailure_ alone, so the caller can still ask for the
    // reason or roll the close back.
    ReleaseDocument();
    return result;
}

// Reads the finished file back and compares it with the document it was made from. A fault makes
// the close fail and the appended part is cut off again. With no handle to read from, there is
// nothing to check and the result is true.
bool Stamper::CheckAppendedUpdate(const std::vector<int> &stampedPages, int firstNewObject,
                                  const std::optional<writer::AppendStart> &start)
{
    if (!reader_ || reader_->descriptor < 0)
        return true;
    // This size serves both the check and the cut, so the cut can tell whether the file is still
    // the one that was checked.
    struct stat st {};
    if (fstat(reader_->descriptor, &st) != 0) {
        lastError_ = "the stamped document cannot be read back (" + std::string(std::strerror(errno)) + ")";
        return false;
    }
    // checkReference_, when set, supplies the original in place of this Stamper, so it must still
    // have its document open now.
    const Stamper *original = checkReference_ ? checkReference_ : this;
    ResultExpectation expected;
    expected.reference = original->reader_ ? original->reader_->doc.get() : nullptr;
    expected.referenceBytes = original->reader_ ? original->reader_->bytes : nullptr;
    expected.stampedPages = stampedPages;
    expected.firstNewObject = firstNewObject;
    expected.ownerPassword = ownerPassword_;
    expected.userPassword = userPassword_;
    auto fault = CheckWrittenResult(reader_->descriptor, st.st_size, expected);
    if (!fault)
        return true;
    lastError_ = "the stamped result failed its check: " + *fault;
    // The document goes back to exactly what it was, unless another program has changed it since.
    if (!start || !writer::CutBackAppend(reader_->descriptor, *start, st.st_size))
        lastError_ += "; the update was not cut off again: the file is no longer as it was written";
    return false;
}

// Needed after each new writer: the save hook is given a plain pointer to resources_, which must
// therefore outlive the writer.
void Stamper::AttachResources()
{
    resources_ = std::make_unique<compose::DocumentResources>();
    writer::SetSaveHook(writer_, resources_.get());
}

void Stamper::ReleaseDocument()
{
    // The writer goes before the resources its save hook points to.
    if (writer_) {
        writer::DeleteWriter(writer_);
        writer_ = nullptr;
    }
    resources_.reset();
    reader_.reset();
    rebuilt_.reset();
    Forget(ownerPassword_);
    Forget(userPassword_);
    progress_ = nullptr;
    newDocumentPath_.clear();
    if (newDocumentFolder_ >= 0)
        close(newDocumentFolder_);
    newDocumentFolder_ = -1;
    documentState_ = kNoDocument;
    // Mode and template scale return to their defaults, so the next document does not inherit
    // them.
    openMode_ = kOpenForStamping;
    templateScaleX_ = templateScaleY_ = 1.0;
    templateRotation_ = templateWidth_ = templateHeight_ = 0;
}

// Makes this Stamper's own job start afresh with the size of the given page, counted from 1, and
// returns this, or null when there is no such page. Stamps added to the job before are dropped by
// ResetJob.
Stamper *Stamper::UseAsTemplate(int page)
{
    if (documentState_ != kOpenedDocument || page < 1 || page > GetPageCount())
        return nullptr;
    Page *p = reader_->doc->getPage(page);
    if (!p)
        return nullptr;
    const PDFRectangle *box = p->getCropBox(); // the media box when the page has no crop box
    int rotation = p->getRotate();
    // The corners may come in any order, hence the absolute value. A crop box of 595.28 by 841.89
    // at scale 1 rounds to 595 by 842, and a page turned by 90 degrees is swapped to 842 by 595.
    double width = std::fabs(box->x2 - box->x1) * templateScaleX_;
    double height = std::fabs(box->y2 - box->y1) * templateScaleY_;
    templateRotation_ = rotation;
    templateWidth_ = static_cast<int>(std::floor(width + 0.5));
    templateHeight_ = static_cast<int>(std::floor(height + 0.5));
    if (rotation == 90 || rotation == 270)
        std::swap(templateWidth_, templateHeight_);
    PageSetup setup;
    InitPageSetup(setup);
    // Without a size code the width and height set here are the ones that count.
    setup.sizeCode = 0;
    setup.width = templateWidth_;
    setup.height = templateHeight_;
    ResetJob(setup);
    // Must follow ResetJob, which clears the template.
    SetTemplate(this, page);
    return this;
}

// Gives 0 for no encryption or an unknown algorithm, 1 and 2 for RC4, 3 for AES and 4 for AES-256.
int Stamper::GetEncryptionKind() const
{
    if (documentState_ != kOpenedDocument || !reader_ || !reader_->doc)
        return 0;
    XRef *xref = reader_->doc->getXRef();
    if (!xref || !xref->isEncrypted())
        return 0;
    unsigned char *key = nullptr;
    CryptAlgorithm algorithm = cryptNone;
    int keyLength = 0;
    xref->getEncryptionParameters(&key, &algorithm, &keyLength);
    switch (algorithm) {
    case cryptRC4: {
        // poppler reports one algorithm for all RC4 documents, so the V entry of the encryption
        // dictionary separates them. If it cannot be read, v stays 0 and the kind is 2.
        Object *trailer = xref->getTrailerDict();
        int v = 0;
        if (trailer && trailer->isDict()) {
            Object encrypt = trailer->dictLookup("Encrypt");
            if (encrypt.isDict()) {
                Object version = encrypt.dictLookup("V");
                if (version.isInt())
                    v = version.getInt();
            }
        }
        return v == 1 ? 1 : 2;
    }
    case cryptAES:
        return 3;
    case cryptAES256:
        return 4;
    default:
        return 0;
    }
}

// Changes just the path the writer holds as documentPath; the open handles, and so the file
// written to, stay the same. Without an open document the call does nothing.
void Stamper::SetShownPath(const std::string &path)
{
    if (writer::IsValid(writer_) && documentState_ != kNoDocument)
        writer_->documentPath = path;
}

} // namespace engine
