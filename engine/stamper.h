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

namespace writer {
struct Writer;
struct SourceDocument;
} // namespace writer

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
    int OpenDocument(const char *path, const char *ownerPassword, const char *userPassword, int *progress,
                     int openMode);
    int CreateDocument(const char *path, int version);
    int GetPageCount() const;
    int SetParameter(int id, std::intptr_t value, int flag, const unsigned char *data, const char *text);
    int Process(StampJob &job, int mode, int page);
    // 1 written (or nothing to write), 0 no document held, -1 the result could not be
    // written: the document is left exactly as it was.
    int CloseDocument();
    Stamper *UseAsTemplate(int page);
    int GetEncryptionKind() const;

    int documentState() const { return documentState_; }
    int openMode() const { return openMode_; }

    // For the engine's own parts.
    writer::Writer *writer() const { return writer_; }
    writer::SourceDocument *reader() const { return reader_.get(); }
    int *progress() const { return progress_; }

    // Number of living stampers (the poppler globals live while it is above 0).
    static int LivingCount();

    // For the rebuild: a new document under a name that must not exist yet.
    int CreateDocumentExclusive(const char *path, int version);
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
    void SetLastError(std::string error) { lastError_ = std::move(error); }
    // Whether a written result is read back and compared with the document before
    // CloseDocument reports it as written (on unless switched off).
    void SetResultCheck(bool on) { resultCheck_ = on; }
    bool resultCheck() const { return resultCheck_; }
    // For a rebuilt copy: the document the result is compared with instead of the copy.
    void SetCheckReference(Stamper *original) { checkReference_ = original; }

private:
    void ReleaseDocument();
    int CreateNewDocument(const char *path, int version, bool exclusive);
    bool ReplaceWithRebuilt();
    // Reads the appended update back; on a fault cuts it off again. False on a fault.
    bool CheckAppendedUpdate(const std::vector<int> &stampedPages, int firstNewObject);

    int documentState_ = kNoDocument;
    int openMode_ = kOpenForStamping;
    writer::Writer *writer_ = nullptr;          // owned; released with DeleteWriter
    std::unique_ptr<writer::SourceDocument> reader_;
    std::optional<std::string> ownerPassword_;
    std::optional<std::string> userPassword_;
    std::unique_ptr<Stamper> rebuilt_;
    int *progress_ = nullptr;
    std::string newDocumentPath_;
    std::string lastError_;
    bool resultCheck_ = true;
    Stamper *checkReference_ = nullptr;  // not owned; outlives this stamper's document

    double templateScaleX_ = 1.0;
    double templateScaleY_ = 1.0;
    int templateRotation_ = 0;
    int templateWidth_ = 0;
    int templateHeight_ = 0;
};

} // namespace engine
