/*
 * Takes a document from opening or creation through stamping to the written file, and back if the
 * caller asks. Document is a thin handle; its Session owns the reader of the source, the writer
 * that collects the changes and the resources the writer's save hook points to. Opening fills the
 * reader first and builds the writer on it, the editing calls check the session's state and pass
 * the work on, and Commit writes, optionally checks, and releases all of these. What remains after
 * Commit is a record of the write, which RollBack uses and Keep drops.
 */
#include "engine/document.h"

#include "compose/document_resources.h"
#include "engine/poppler_globals.h"
#include "engine/signed_document.h"
#include "engine/session.h"
#include "engine/stamping_pass.h"
#include "engine/written_result.h"
#include "platform/core_dumps.h"
#include "platform/opened_file.h"
#include "writer/encryption.h"
#include "source/interrupted_update.h"
#include "source/result_check.h"
#include "writer/save.h"
#include "source/signatures.h"
#include "source/source_document.h"
#include "source/source_opening.h"
#include "writer/source_queries.h"
#include "writer/write_error.h"
#include "writer/writer.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

namespace {

// Overwrites a secret before its memory is given back.
void Forget(std::optional<std::string> &secret)
{
    if (secret) {
        // Through a volatile pointer the writes have to be carried out; plain ones could be left
        // out by the compiler, as the memory is not read again.
        volatile char *bytes = secret->data();
        for (std::size_t i = 0; i < secret->size(); ++i)
            bytes[i] = 0;
        secret.reset();
    }
}

// None and Failed have no kind of their own and end as a plain read error.
ErrorKind KindOf(platform::OpenProblem problem)
{
    switch (problem) {
    case platform::OpenProblem::Missing:
        return ErrorKind::NotFound;
    case platform::OpenProblem::InUse:
        return ErrorKind::InUse;
    case platform::OpenProblem::ReadOnly:
    case platform::OpenProblem::SymbolicLink:
    case platform::OpenProblem::Replaced:
        return ErrorKind::Access;
    case platform::OpenProblem::NotRegular:
        return ErrorKind::Unsupported;
    case platform::OpenProblem::None:
    case platform::OpenProblem::Failed:
        break;
    }
    return ErrorKind::Read;
}

// Reads the appended update back and compares it with the document as it was; on a fault cuts
// it off again.
Status CheckAppendedUpdate(Session &session, const std::vector<int> &stampedPages, int firstNewObject,
                           const std::optional<writer::AppendStart> &start)
{
    writer::SourceDocument &reader = *session.reader;
    // Without a descriptor there is nothing to read back, and the check counts as passed.
    if (reader.descriptor < 0)
        return {};
    struct stat st {};
    if (fstat(reader.descriptor, &st) != 0)
        return Error::FromErrno(ErrorKind::Check, "the stamped document cannot be read back", "fstat");
    // The session itself serves as the original unless another one was set to compare with.
    const Session &original = session.checkReference ? *session.checkReference : session;
    writer::ResultExpectation expected;
    expected.reference = original.reader.get();
    expected.stampedPages = stampedPages;
    expected.firstNewObject = firstNewObject;
    expected.ownerPassword = session.passwords.owner;
    expected.userPassword = session.passwords.user;
    expected.stampsAsAnnotations = session.stampsAsAnnotations;
    auto fault = writer::CheckWrittenResult(reader.descriptor, st.st_size, expected);
    if (!fault)
        return {};
    std::string message = "the stamped result failed its check: " + *fault;
    // The document goes back to exactly what it was, unless another program has changed it since.
    if (!start || !writer::CutBackAppend(reader.descriptor, *start, st.st_size))
        message += "; the update was not cut off again: the file is no longer as it was written";
    return Error{ErrorKind::Check, std::move(message)};
}

SignedState ReadSignedState(writer::SourceDocument &source)
{
    const writer::DocumentSignatures found = writer::ReadSignatures(source);
    SignedState state;
    for (const writer::SignatureFound &signature : found.signatures)
        state.signatures.push_back(SignatureInfo{signature.field, signature.signer, signature.signedAt});
    state.certification = found.certification;
    return state;
}

} // namespace

void WriterRelease::operator()(writer::Writer *writer) const { writer::DeleteWriter(writer); }

Session::Session() { AcquirePopplerGlobals(); }

Session::~Session()
{
    // Members are destroyed only after this body has run, so what may still use poppler is let go
    // by hand before its globals are released.
    Release();
    written.reset();
    ReleasePopplerGlobals();
}

bool Session::NeedsRebuild() const
{
    // The test for an opened session comes first because the reader is used below.
    if (!IsOpened() || !writer::IsValid(writer.get()))
        return false;
    return writer::SourceNeedsRebuild(writer.get()) || reader->xrefReconstructed;
}

bool Session::RestartUpdate()
{
    if (!IsOpened())
        return false;
    // The new writer is made before the old one is touched, so a failure here leaves the session
    // as it was.
    WriterPointer fresh(writer::OpenForUpdate(*reader, false, nullptr));
    if (!fresh)
        return false;
    // Nothing of the old update stays in the file; stamp texts still name what they named.
    if (writer::IsValid(writer.get())) {
        writer::TruncateOutput(writer.get(), reader->originalLength);
        writer::SetDocumentPath(fresh.get(), writer::DocumentPath(writer.get()));
    }
    UseWriter(std::move(fresh));
    return true;
}

void Session::UseWriter(WriterPointer fresh)
{
    // The old writer goes before its resources: its save hook holds a plain pointer to them, which
    // must not outlive them. The new writer gets resources of its own, and a null one leaves the
    // session with neither.
    writer = std::move(fresh);
    resources.reset();
    if (!writer)
        return;
    resources = std::make_unique<compose::DocumentResources>();
    writer::SetSaveHook(writer.get(), resources.get());
}

// May be called more than once, as after Commit the destructor calls it again: pointers are null
// by then, the folder is -1 and the kind is None. `written` is left alone, so that a commit can
// still be rolled back.
void Session::Release()
{
    // An update that was begun and never committed leaves nothing in the file.
    if (kind == SessionKind::Opened && writer && reader && reader->writable)
        writer::TruncateOutput(writer.get(), reader->originalLength);
    // From the user to the used: the writer has a pointer to the resources and was opened on the
    // reader.
    writer.reset();
    resources.reset();
    reader.reset();
    rebuilt.reset();
    Forget(passwords.owner);
    Forget(passwords.user);
    newDocumentPath.clear();
    if (newDocumentFolder >= 0)
        close(newDocumentFolder);
    // Without this a second call would close the same number again, which may belong to another
    // file by then.
    newDocumentFolder = -1;
    kind = SessionKind::None;
}

Document::Document(std::unique_ptr<Session> session) : session_(std::move(session)) {}
// Defaulted here, where Session is a complete type, as the unique_ptr must be able to delete it.
Document::Document(Document &&) noexcept = default;
Document &Document::operator=(Document &&) noexcept = default;
Document::~Document() = default;

Result<Document> Document::Open(const std::filesystem::path &path, const Passwords &passwords,
                                const OpenOptions &options)
{
    if (path.empty())
        return Error{ErrorKind::Invalid, "no file was named"};
    const auto access = options.access == Access::Stamp ? platform::FileAccess::Stamp : platform::FileAccess::Read;
    // A file that could not be opened is not noticed here; the overload below asks the opened file
    // and turns its problem into an error.
    return Open(std::make_shared<platform::OpenedFile>(platform::OpenedFile::Open(path, access)), passwords, options);
}

// Builds the session step by step and returns at the first failure, when the session's destructor
// cleans up what was made so far.
Result<Document> Document::Open(std::shared_ptr<platform::OpenedFile> file, const Passwords &passwords,
                                const OpenOptions &options)
{
    if (!file)
        return Error{ErrorKind::Invalid, "no file was given"};
    if (!file->ok())
        return Error{KindOf(file->problem()), file->Describe()};
    auto session = std::make_unique<Session>();
    session->options = options;
    session->access = options.access;
    session->passwords = passwords;
    // Done before the passwords are handed on to open the source.
    if (passwords.owner || passwords.user)
        platform::KeepSecretsOutOfCoreDumps();

    const bool stamping = options.access == Access::Stamp;
    // The file is moved away here and must not be used further down.
    auto opened = writer::OpenSource(std::move(file), {passwords.owner, passwords.user}, stamping);
    if (!opened)
        return std::move(opened).error();
    session->cutOffBytes = opened->cutOffBytes;
    std::unique_ptr<writer::SourceDocument> source = std::move(opened->source);

    std::string problem;
    session->UseWriter(WriterPointer(writer::OpenForUpdate(*source, !stamping, nullptr, &problem)));
    if (!session->writer)
        return Error{ErrorKind::Damaged, problem.empty() ? "it cannot take an update" : problem};
    session->reader = std::move(source);
    // Set only when reader and writer both exist. Until then the kind is None, so a failed opening
    // ends in a Release that does not touch the length of the file.
    session->kind = SessionKind::Opened;
    // Read at opening, so the list shows the signatures as they were before any stamping.
    session->signatures = ReadSignedState(*session->reader);
    return Document(std::move(session));
}

Result<Document> Document::Create(const std::string &path, int version)
{
    if (path.empty())
        return Error{ErrorKind::Invalid, "no file was named"};
    auto session = std::make_unique<Session>();
    session->UseWriter(WriterPointer(writer::OpenOutputFile(path, version, false)));
    // The error is built straight from errno, so no other call may come between the failed
    // creation and this line.
    if (!session->writer)
        return Error::FromErrno(ErrorKind::Write, "'" + path + "' cannot be created", "open");
    session->newDocumentPath = path;
    session->kind = SessionKind::New;
    return Document(std::move(session));
}

Result<Document> Document::CreateIn(int folderDescriptor, const std::string &name, int version)
{
    if (name.empty())
        return Error{ErrorKind::Invalid, "no file was named"};
    auto session = std::make_unique<Session>();
    session->UseWriter(
        WriterPointer(writer::OpenOutputHandle(writer::CreateFileIn(folderDescriptor, name), name, version)));
    if (!session->writer)
        return Error::FromErrno(ErrorKind::Write, "'" + name + "' cannot be created", "openat");
    session->newDocumentPath = name;
    // The session keeps a descriptor of its own, so the caller may close theirs. Commit needs it
    // to remove an incomplete file from the right folder, and Release closes it.
    session->newDocumentFolder = fcntl(folderDescriptor, F_DUPFD_CLOEXEC, 0);
    session->kind = SessionKind::New;
    return Document(std::move(session));
}

// A new document counts 0 pages here, whatever was added to it, because only an opened source is
// asked.
int Document::PageCount() const { return session_->IsOpened() ? writer::SourcePageCount(*session_->reader) : 0; }

std::optional<PageShape> Document::Shape(int page) const
{
    if (!session_->IsOpened())
        return std::nullopt;
    const auto shape = writer::PageShapeOf(*session_->reader, page);
    if (!shape)
        return std::nullopt;
    return PageShape{shape->width, shape->height, shape->rotation};
}

// The switch has no default label, so that a compiler can warn when a kind is added and not
// handled. The last return serves values outside the enumeration.
EncryptionKind Document::Encryption() const
{
    if (!session_->IsOpened())
        return EncryptionKind::None;
    switch (writer::EncryptionOf(*session_->reader)) {
    case writer::SourceEncryption::None:
        return EncryptionKind::None;
    case writer::SourceEncryption::Rc4Short:
        return EncryptionKind::Rc4Short;
    case writer::SourceEncryption::Rc4:
        return EncryptionKind::Rc4;
    case writer::SourceEncryption::Aes128:
        return EncryptionKind::Aes128;
    case writer::SourceEncryption::Aes256:
        return EncryptionKind::Aes256;
    }
    return EncryptionKind::None;
}

bool Document::StampedBefore() const
{
    if (!session_->IsOpened())
        return false;
    const writer::SourceDocument &reader = *session_->reader;
    // Looks at the length the file had when opened, so an update begun since then does not change
    // the answer.
    return reader.descriptor >= 0 && writer::EndsWithOurUpdate(reader.descriptor, reader.originalLength);
}

// Answers from the list taken at opening, which Release does not clear, so it still works after
// Commit.
std::vector<SignatureInfo> Document::Signatures() const
{
    return session_->signatures ? session_->signatures->signatures : std::vector<SignatureInfo>{};
}

std::int64_t Document::CutOffBytes() const { return session_->cutOffBytes; }

void Document::SetShownPath(const std::string &path)
{
    // Without a writer, as after Commit, the path is ignored.
    if (session_->writer)
        writer::SetDocumentPath(session_->writer.get(), path);
}

void Document::SetPageObserver(std::function<void(int, int)> observer) { session_->pageObserver = std::move(observer); }

Result<StampReport> Document::Stamp(const stamps::Job &job, const PageFlags &pages, const BatesNumbering &bates)
{
    if (!session_->IsOpened() || session_->access != Access::Stamp)
        return Error{ErrorKind::Invalid, "the document is not open for stamping"};
    return StampDocument(*session_, job, pages, bates);
}

Result<StampReport> Document::AddPage(const stamps::Job &job, PageSize size, int position)
{
    // Asks for a writer only, not for an opened source as Stamp does.
    if (!session_->writer || session_->access != Access::Stamp)
        return Error{ErrorKind::Invalid, "the document is not open for stamping"};
    return AddPageTo(*session_, job, size, position);
}

Status Document::ImportPage(const Document &source, int page, const ImportOptions &options)
{
    if (session_->kind != SessionKind::New)
        return Error{ErrorKind::Invalid, "pages are imported into new documents only"};
    return ImportPageFrom(*session_, *source.session_, page, options);
}

Status Document::CopyEncryption(const Document &source, bool takeKind)
{
    // The two sides need different things: this document a writer to receive the settings, the
    // source an opened file to take them from.
    if (!session_->writer || !source.session_->IsOpened())
        return Error{ErrorKind::Invalid, "there is no encryption to copy"};
    writer::CopySourceEncryption(session_->writer.get(), *source.session_->reader, takeKind);
    return {};
}

Status Document::SetEncryption(int method, int permissions, int keyLength, std::string_view ownerPassword,
                               std::string_view userPassword)
{
    if (!session_->writer)
        return Error{ErrorKind::Invalid, "no document is open"};
    writer::SetEncryption(session_->writer.get(), method, permissions, keyLength, ownerPassword, userPassword);
    return {};
}

// A new document is saved whole; an opened one gets its update finished, checked if asked, and
// then either replaced by a rebuilt file or kept as an appended update. The first error is the one
// returned. The session is released either way, so a second call finds nothing to do and reports
// success.
Status Document::Commit()
{
    Session &s = *session_;
    Status result;
    if (s.kind == SessionKind::New) {
        if (const writer::SaveResult saved = writer::SaveNewDocument(s.writer.get()); !saved) {
            result = Error{ErrorKind::Write, "the new document could not be written: " + saved.error->Message()};
            // An incomplete new file is of no use to anyone.
            if (s.newDocumentFolder >= 0)
                unlinkat(s.newDocumentFolder, s.newDocumentPath.c_str(), 0);
            else if (!s.newDocumentPath.empty() && s.newDocumentPath != "-")
                unlink(s.newDocumentPath.c_str());
        }
        s.writer.reset();
    } else if (s.kind == SessionKind::Opened) {
        std::vector<int> stampedPages;
        int firstNewObject = 0;
        bool appended = false;
        // The writer is asked now because it is handed over for good further down, while the check
        // still needs these facts.
        if (writer::IsValid(s.writer.get())) {
            appended = writer::Modified(s.writer.get()) && writer::HasOutputFile(s.writer.get());
            firstNewObject = static_cast<int>(writer::FirstNewObjectNumber(s.writer.get()));
            // The flags count pages from 0 and the list from 1: flags set at 0 and 2 give pages 1
            // and 3.
            for (std::size_t i = 0; i < s.pages.size(); ++i)
                if (s.pages[i])
                    stampedPages.push_back(static_cast<int>(i) + 1);
            writer::SetSyncUpdate(s.writer.get(), s.options.syncOnCommit);
        }
        // Where the update starts: a roll-back cuts the file back only while it is as we left it.
        std::optional<writer::AppendStart> start;
        if (s.reader->writable)
            start = writer::RecordAppendStart(s.reader->descriptor, s.reader->originalLength);
        // release() hands the writer over and leaves the session without one. That matters for the
        // Release at the end, which cuts the file back to its original length as long as it finds
        // a writer.
        if (const writer::SaveResult saved = writer::FinishUpdate(s.writer.release(), *s.reader); !saved) {
            result = Error{ErrorKind::Write, "the stamped document could not be written: " + saved.error->Message()};
        } else if (appended && s.options.checkResult) {
            result = CheckAppendedUpdate(s, stampedPages, firstNewObject, start);
        }
        // The rebuilt document is committed even after an error, but its own error counts only if
        // there was none before.
        if (s.rebuilt) {
            Status rebuilt = s.rebuilt->Commit();
            if (result && !rebuilt)
                result = std::move(rebuilt).error();
            s.rebuilt.reset();
        }
        if (s.reader->replacement.folder) {
            if (result) {
                // poppler's view of the old file goes first; the exchange then replaces it.
                writer::CloseReader(*s.reader);
                // Filled in when the exchange fails. A null `written` is the sign of that failure,
                // also when there is no opened file to replace.
                std::string reason;
                s.written = s.reader->file ? ReplaceDocument(*s.reader->file, std::move(s.reader->replacement), &reason)
                                           : nullptr;
                if (!s.written)
                    result = Error{ErrorKind::Write, reason.empty() ? "the rebuilt document cannot take its place"
                                                                    : reason};
            }
            s.reader->replacement = {}; // a rebuilt file that is not used goes with its folder
        } else if (result && start) {
            struct stat st {};
            // Only a file that has grown past the recorded start holds an update that could be
            // taken back; otherwise `written` stays empty and RollBack refuses.
            if (fstat(s.reader->descriptor, &st) == 0 && st.st_size > start->length)
                s.written = KeepAppendedUpdate(s.reader->descriptor, std::move(*start), st.st_size);
        }
    }
    s.Release();
    return result;
}

Status Document::RollBack()
{
    if (!session_->written)
        return Error{ErrorKind::Invalid, "nothing was written that could be taken back"};
    std::string reason;
    // On failure the record is kept, so the caller may try again. After success it is dropped, and
    // a second call is refused.
    if (!session_->written->RollBack(&reason))
        return Error{ErrorKind::Write, reason};
    session_->written.reset();
    return {};
}

// Gives up the way back: after this RollBack has nothing to work with.
void Document::Keep() { session_->written.reset(); }

} // namespace engine
