// The engine's one way in: open a document, stamp it with a job, commit the result (or take it
// back). Every step answers with a Result whose Error says what failed and why: which file,
// which system call and its errno text, which check.
//
// A document opened for stamping is locked against other runs and is written to in one of two
// ways: an incremental update appended to the file (the original bytes stay an unchanged
// prefix), or, for a file whose cross-reference information cannot take an update, a rebuilt
// copy that takes its place with one rename at commit.
#pragma once

#include "platform/result.h"
#include "stamps/stamp.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class OpenedFile;
} // namespace platform

namespace engine {

using platform::Error;
using platform::ErrorKind;
using platform::Result;
using platform::Status;

struct Session;

// The passwords of an encrypted document; the document overwrites its copies when it lets go.
struct Passwords {
    std::optional<std::string> owner;
    std::optional<std::string> user;
};

enum class Access {
    Stamp, // locked against other runs, written at commit
    Read,  // only read (page counts, previews)
};

// Where stamps go on pages that exist: into the pages' content, or in annotations whose
// appearance is the stamp (the pages' content stays as it is, which signature validators count
// as an allowed change).
enum class StampsAs {
    Content,
    Annotations,
    AnnotationsOnSigned, // annotations on signed documents, content on all others
};

struct OpenOptions {
    Access access = Access::Stamp;
    // A written result is read back and compared with the document before Commit answers.
    bool checkResult = true;
    // Commit flushes an appended update to disk itself; off when the caller flushes the file
    // system of many files at once later. A rebuilt document is always flushed before it
    // replaces the old one.
    bool syncOnCommit = true;
    StampsAs stampsAs = StampsAs::AnnotationsOnSigned;
    // A certified document whose certification forbids the change is stamped all the same (the
    // certification then no longer holds) instead of refused.
    bool allowSignedChanges = false;
};

// A signature the document carries.
struct SignatureInfo {
    std::string field;     // the signature field's full name
    std::string signer;    // as the signature names it, else its certificate's common name; may be empty
    std::string signedAt;  // when, as the signature says; may be empty
};

// How the result is written: an update appended to the file, or a new file rebuilt from it
// (only for files whose cross-reference data cannot be trusted).
enum class WriteRoute { Update, Rebuild };

enum class EncryptionKind { None, Rc4Short, Rc4, Aes128, Aes256 };

// Pages of a document, each one flag: page p is stamped when selected[p - 1] is set.
using PageFlags = std::vector<std::uint8_t>;

// Bates numbers ("\N[...]" in stamp texts) count the stamped pages of a whole run.
struct BatesNumbering {
    long long documentOffset = 0;   // the stamped pages of the run's earlier documents
    std::optional<long long> start; // the run's first number, instead of the token's own
};

// What a Stamp call did.
struct StampReport {
    int pagesStamped = 0;
    // One per stamp of the job, in order.
    std::vector<stamps::StampFindings> findings;
    WriteRoute route = WriteRoute::Update;
    // What the document itself asked of the stamping (its signatures, how it was written).
    std::vector<std::string> notes;
};

// The size of a page added to a document, in points.
struct PageSize {
    int width = 612;
    int height = 792;
};

// What pages imported from another document bring along.
struct ImportOptions {
    bool outlines = false, threads = false, forms = false, metadata = false;
    bool viewerPreferences = false, structure = false, annotations = false;
    // The source's objects are mapped afresh instead of reusing the copies of an earlier import.
    bool freshMap = false;

    static ImportOptions Everything() { return {true, true, true, true, true, true, true, false}; }
};

// A page as readers display it: its crop box (the media box when it has none) and /Rotate.
struct PageShape {
    double width = 0;
    double height = 0;
    int rotation = 0;
};

class Document {
public:
    // Opens the document at `path` (stamping: opened once, its last component no symbolic link,
    // locked against other runs). An unfinished update an interrupted run of ours left at its
    // end is cut off first when stamping, and read past when reading. NeedsPassword when a
    // password is needed or the one given is wrong.
    static Result<Document> Open(const std::filesystem::path &path, const Passwords &passwords,
                                 const OpenOptions &options = {});
    // The same on a file the caller has opened (for stamping: with FileAccess::Stamp, and thus
    // locked), which the document shares while it lives.
    static Result<Document> Open(std::shared_ptr<platform::OpenedFile> file, const Passwords &passwords,
                                 const OpenOptions &options = {});
    // A new, empty document written to `path` ("-": standard output) at commit.
    static Result<Document> Create(const std::string &path, int version = 14);
    // A new document `name` in the folder behind folderDescriptor, which must not exist yet;
    // readable by its owner only.
    static Result<Document> CreateIn(int folderDescriptor, const std::string &name, int version = 14);

    Document(Document &&) noexcept;
    Document &operator=(Document &&) noexcept;
    ~Document();

    int PageCount() const;
    // The displayed shape of page `page` (from 1); nothing for a page the document lacks.
    std::optional<PageShape> Shape(int page) const;
    EncryptionKind Encryption() const;
    // The document's newest revision is an update of ours (an earlier run stamped it).
    bool StampedBefore() const;
    // The signatures the document carries (signature fields with a value).
    std::vector<SignatureInfo> Signatures() const;
    // The bytes of an unfinished update cut off when the document was opened (0: none).
    std::int64_t CutOffBytes() const;
    // The path that "\f" and "\F" of stamp texts name, when it is not the file being stamped.
    void SetShownPath(const std::string &path);
    // Called after each page Stamp draws on, with the pages done and the pages selected.
    void SetPageObserver(std::function<void(int done, int selected)> observer);

    // Draws the job on the pages selected by `pages` (pages past its end are not stamped).
    // A document that cannot take an update is rebuilt beside it first.
    Result<StampReport> Stamp(const stamps::Job &job, const PageFlags &pages, const BatesNumbering &bates = {});
    // Adds a page of `size` holding the job's stamps at `position` (from 1; past the end: last).
    Result<StampReport> AddPage(const stamps::Job &job, PageSize size, int position);
    // Adds page `page` of `source` as the next page of this new document.
    Status ImportPage(const Document &source, int page, const ImportOptions &options);
    // A new document encrypted like `source`: the same key, so its passwords open it (with
    // takeKind, or when no kind is set yet, its kind too).
    Status CopyEncryption(const Document &source, bool takeKind);
    // Encrypts a new document with the standard handler (the Parts' method numbers); nothing
    // given switches encryption off.
    Status SetEncryption(int method, int permissions, int keyLength, std::string_view ownerPassword,
                         std::string_view userPassword);

    // Writes the result: a new document, an appended update, or a rebuilt copy put in the
    // document's place. On failure the document is exactly as it was. The document is closed
    // either way.
    Status Commit();
    // After a successful Commit: puts the document back as it was when it was opened, only while
    // the file is still the one written (see WrittenResult). Possible until Keep or destruction.
    Status RollBack();
    // Lets go of what RollBack needs: the result stays.
    void Keep();

    // For the engine's own parts.
    Session &session() const { return *session_; }

private:
    explicit Document(std::unique_ptr<Session> session);
    std::unique_ptr<Session> session_;
};

} // namespace engine
