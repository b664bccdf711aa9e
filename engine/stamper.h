// The Stamper: the one object through which callers drive the engine. It holds at
// most one document at a time, opened for stamping or created new, takes numbered
// settings, runs the stamping pass of a StampJob, and has the writer produce the
// result when the document is closed.
#pragma once

#include "engine/stamp_job.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class OpenedFile;
} // namespace platform

namespace compose {
struct DocumentResources;
} // namespace compose

namespace writer {
struct AppendStart;
struct Writer;
struct SourceDocument;
class SourceBytes;
} // namespace writer

namespace engine {

class WrittenResult;

enum DocumentState : int {
    kNoDocument = 0,
    kNewDocument = 1,
    kOpenedDocument = 2,
};

enum OpenMode : int {
    kOpenForStamping = 0,
    kOpenForReading = 1,
};

// Results of OpenDocument.
enum OpenResult : int {
    kOpenFailed = -1,
    kOpenNeedsPassword = -2,
};

// SetParameter ids.
enum ParameterId : int {
    kParamCopyEncryption = 177,
    kParamImportOutlines = 301,
    kParamImportThreads = 302,
    kParamImportForms = 303,
    kParamImportMetadata = 304,
    kParamImportViewerPreferences = 305,
    kParamImportStructure = 306,
    kParamImportAnnotations = 307,
    kParamFreshImportMap = 311,
    kParamPageSelection = 312,
    kParamSetEncryption = 313,
    // Bates numbers: `value` is how many pages the run stamped in documents before this one;
    kParamBatesOffset = 314,
    // the run's first number (instead of the one in the token) when `flag` is 1; none when 0.
    kParamBatesStart = 315,
};

class Stamper : public StampJob {
public:
    Stamper();
    ~Stamper() override;
    Stamper(const Stamper &) = delete;
    Stamper &operator=(const Stamper &) = delete;

    // 1 opened; 0 nothing done (no path, or a document is held); -1 failure (also a
    // file that cannot be opened for writing when stamping); -2 a password is needed
    // or the given one is wrong.
    //
    // To stamp, the file is opened once: a symbolic link as its last component is refused, and
    // it is locked against other runs (another run's lock makes it fail). An update that an
    // interrupted run left unfinished at its end is cut off first (see cutOffBytes); opened for
    // reading, the document is read without it.
    int OpenDocument(const char *path, const char *ownerPassword, const char *userPassword, int *progress,
                     int openMode);
    // The same on a file the caller has opened (for stamping: with FileAccess::Stamp, and thus
    // locked), which the stamper shares while it holds the document.
    int OpenDocumentFile(std::shared_ptr<platform::OpenedFile> file, const char *ownerPassword,
                         const char *userPassword, int *progress, int openMode);
    // The bytes of an unfinished update cut off when the document was opened (0: none).
    std::int64_t cutOffBytes() const { return cutOffBytes_; }
    int CreateDocument(const char *path, int version);
    // The path that "\f" and "\F" of stamp texts name, when it is not the file being stamped (a
    // copy stamped in a private folder before it takes its place). Nothing without a document.
    void SetShownPath(const std::string &path);
    int GetPageCount() const;
    // The open document's newest revision is an update of ours (an earlier run stamped it).
    bool StampedBefore() const;
    int SetParameter(int id, std::intptr_t value, int flag, const unsigned char *data, const char *text);
    int Process(StampJob &job, int mode, int page);
    // 1 written (or nothing to write), 0 no document held, -1 the result could not be
    // written: the document is left exactly as it was.
    int CloseDocument();
    // After CloseDocument answered 1 for an opened document: puts it back as it was when it was
    // opened. An appended update is cut off (only while the file is still the same file, with the
    // same original bytes and the length we left it); a rebuilt document gives its name back to
    // the document's old file. False, with the reason, when that is no longer possible; nothing
    // is changed then. Possible until KeepClose, the next OpenDocument or the destruction.
    bool RollBackClose(std::string *reason = nullptr);
    // Lets go of what RollBackClose needs: the result stays.
    void KeepClose();
    Stamper *UseAsTemplate(int page);
    int GetEncryptionKind() const;

    int documentState() const { return documentState_; }
    int openMode() const { return openMode_; }

    // For the engine's own parts.
    writer::Writer *writer() const { return writer_; }
    // The fonts, pictures and opacity states of the document being written.
    compose::DocumentResources *resources() const { return resources_.get(); }
    writer::SourceDocument *reader() const { return reader_.get(); }
    int *progress() const { return progress_; }

    // Number of living stampers (the poppler globals live while it is above 0).
    static int LivingCount();

    // For the rebuild: a new document `name` in the folder behind folderDescriptor, which must
    // not exist yet; readable by its owner only.
    int CreateDocumentIn(int folderDescriptor, const std::string &name, int version);
    const std::optional<std::string> &ownerPassword() const { return ownerPassword_; }
    const std::optional<std::string> &userPassword() const { return userPassword_; }
    Stamper *rebuilt() const { return rebuilt_.get(); }
    void SetRebuilt(std::unique_ptr<Stamper> rebuilt) { rebuilt_ = std::move(rebuilt); }
    // The document cannot take an update: it is rebuilt instead.
    bool NeedsRebuild() const;
    // Throws away what the update wrote so far and starts it again.
    bool RestartUpdate();

    // Why the last OpenDocument, Process or CloseDocument failed, when known.
    const std::string &LastError() const { return lastError_; }
    // The system call that failed when CloseDocument could not write the document, and why
    // ("No space left on device (write)"); empty when it could.
    const std::string &WriteFailure() const { return writeFailure_; }
    void SetLastError(std::string error) { lastError_ = std::move(error); }
    // Whether a written result is read back and compared with the document before
    // CloseDocument reports it as written (on unless switched off).
    void SetResultCheck(bool on) { resultCheck_ = on; }
    bool resultCheck() const { return resultCheck_; }
    // Whether CloseDocument flushes an appended update to disk itself (on unless switched off: the
    // caller then flushes the file system later). A rebuilt document is always flushed before
    // it replaces the old one.
    void SetSyncOnClose(bool on) { syncOnClose_ = on; }
    // For a rebuilt copy: the document the result is compared with instead of the copy.
    void SetCheckReference(Stamper *original) { checkReference_ = original; }

private:
    void ReleaseDocument();
    // Fresh resources for the document of a new writer_, which writes their fonts at its save.
    void AttachResources();
    bool ReplaceWithRebuilt();
    // Keeps why the document could not be opened and answers result.
    int Failed(int result, std::string reason);
    // The answer to a document poppler could not open, and why.
    int NotOpened(int popplerError, writer::SourceBytes &bytes);
    // Reads the appended update back; on a fault cuts it off again. False on a fault.
    bool CheckAppendedUpdate(const std::vector<int> &stampedPages, int firstNewObject,
                             const std::optional<writer::AppendStart> &start);

    bool syncOnClose_ = true;
    int documentState_ = kNoDocument;
    int openMode_ = kOpenForStamping;
    writer::Writer *writer_ = nullptr;          // owned; released with DeleteWriter
    std::unique_ptr<compose::DocumentResources> resources_; // of writer_'s document
    std::unique_ptr<writer::SourceDocument> reader_;
    std::optional<std::string> ownerPassword_;
    std::optional<std::string> userPassword_;
    std::unique_ptr<Stamper> rebuilt_;
    int *progress_ = nullptr;
    std::string newDocumentPath_;
    int newDocumentFolder_ = -1;                // CreateDocumentIn: the folder of newDocumentPath_
    std::int64_t cutOffBytes_ = 0;
    std::unique_ptr<WrittenResult> written_;   // what the last CloseDocument wrote
    std::string lastError_;
    std::string writeFailure_;
    bool resultCheck_ = true;
    Stamper *checkReference_ = nullptr;  // not owned; outlives this stamper's document

    double templateScaleX_ = 1.0;
    double templateScaleY_ = 1.0;
    int templateRotation_ = 0;
    int templateWidth_ = 0;
    int templateHeight_ = 0;
};

} // namespace engine
