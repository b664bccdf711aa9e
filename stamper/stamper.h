// The Stamper: the integer interface to the engine, kept for callers written against it. It
// holds at most one engine::Document, opened for stamping or created new, takes numbered
// settings, processes StampJobs and commits the document when it is closed. Everything it does
// is one call of the typed engine (engine/document.h); nothing in the engine calls it.
#pragma once

#include "engine/document.h"
#include "stamper/stamp_job.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace platform {
class OpenedFile;
} // namespace platform

namespace engine {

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

class Stamper {
public:
    Stamper();
    ~Stamper();
    Stamper(const Stamper &) = delete;
    Stamper &operator=(const Stamper &) = delete;

    // 1 opened; 0 nothing done (no path, or a document is held); -1 failure; -2 a password is
    // needed or the given one is wrong. `progress`, when given, follows the document's handling
    // until it is closed: 18 once opened, 21 to 80 over the stamped pages, 99 once written; it never
    // goes down.
    int OpenDocument(const char *path, const char *ownerPassword, const char *userPassword, int *progress,
                     int openMode);
    // The same on a file the caller has opened (for stamping: with FileAccess::Stamp, and thus
    // locked), which the stamper shares while it holds the document.
    int OpenDocumentFile(std::shared_ptr<platform::OpenedFile> file, const char *ownerPassword,
                         const char *userPassword, int *progress, int openMode);
    // The bytes of an unfinished update cut off when the document was opened (0: none).
    std::int64_t cutOffBytes() const;
    int CreateDocument(const char *path, int version);
    void SetShownPath(const std::string &path);
    int GetPageCount() const;
    bool StampedBefore() const;
    // 1 taken; 0 unknown id, no document, or a value out of range. Copying encryption (177) takes
    // a pointer to the source Stamper in `value`.
    int SetParameter(int id, std::intptr_t value, int flag, const unsigned char *data, const char *text);
    // Mode 1 stamps the selected pages (or page `page` without a selection); any other mode adds
    // a blank page at `page` (new documents: the template's page when the job is a template).
    // 1 done, 0 nothing done, -1 failure (LastError says why).
    int Process(StampJob &job, int mode, int page);
    // 1 written (or nothing to write), 0 no document held, -1 the result could not be written:
    // the document is left exactly as it was.
    int CloseDocument();
    // After CloseDocument answered 1 for an opened document: puts it back as it was (see
    // engine::Document::RollBack). False, with the reason, when that is no longer possible.
    bool RollBackClose(std::string *reason = nullptr);
    void KeepClose();
    // A job that imports page `page` of this stamper's document when processed into a new
    // document; its page setup is that page's size (and /Rotate). Null without such a page.
    StampJob *UseAsTemplate(int page);
    // 0 none, 1 RC4 40 bits, 2 RC4 128 bits, 3 AES 128 bits, 4 AES 256 bits.
    int GetEncryptionKind() const;

    int documentState() const { return state_; }
    int openMode() const { return openMode_; }

    // Number of living documents (the poppler globals live while it is above 0).
    static int LivingCount();

    // Why the last OpenDocument, Process or CloseDocument failed, when known.
    const std::string &LastError() const { return lastError_; }
    // Whether a written result is read back and compared before CloseDocument answers 1.
    void SetResultCheck(bool on) { options_.checkResult = on; }
    // Whether CloseDocument flushes an appended update to disk itself.
    void SetSyncOnClose(bool on) { options_.syncOnCommit = on; }

private:
    int Failed(int result, const Error &error);

    std::optional<Document> document_;
    std::optional<Document> committed_; // what RollBackClose can take back
    OpenOptions options_;
    int state_ = kNoDocument;
    int openMode_ = kOpenForStamping;
    std::string path_;
    PageFlags pages_;
    bool hasPages_ = false;
    BatesNumbering bates_;
    ImportOptions imports_;
    std::string freshImportSource_;
    std::string lastError_;
    int *progress_ = nullptr;
    StampJob template_;
};

} // namespace engine
