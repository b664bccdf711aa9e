/*
 * Takes a document from opening or creating through stamping, page import and encryption to the
 * commit, turning integer arguments into Document calls and their results into integers. What a
 * call may do hangs on state_: opening and creating need no document held, stamping and template
 * making need an opened one. Page selection, numbering and import settings wait in members until
 * Process uses them, while encryption goes straight to the document. CloseDocument commits and
 * moves the document to committed_, where RollBackClose or KeepClose settles it; opening or
 * creating another drops it.
 */
#include "stamper/stamper.h"

#include "engine/poppler_globals.h"
#include "platform/opened_file.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <string_view>

namespace engine {

namespace {

// Null means no password at all; an empty string is still passed on as a password.
std::optional<std::string> Secret(const char *password)
{
    return password ? std::optional<std::string>(password) : std::nullopt;
}

} // namespace

namespace {

void Raise(int *progress, int value)
{
    if (progress && *progress < value)
        *progress = value;
}

} // namespace

Stamper::Stamper() { AcquirePopplerGlobals(); }

Stamper::~Stamper()
{
    // Members are destroyed only after this body, so both documents are emptied here, before the
    // poppler globals are released.
    CloseDocument();
    committed_.reset();
    ReleasePopplerGlobals();
}

int Stamper::LivingCount() { return PopplerGlobalsUsers(); }

int Stamper::Failed(int result, const Error &error)
{
    lastError_ = error.message;
    return result;
}

int Stamper::OpenDocument(const char *path, const char *ownerPassword, const char *userPassword, int *progress,
                          int openMode)
{
    if (!path || !*path || state_ != kNoDocument)
        return 0;
    const auto access = openMode != kOpenForReading ? platform::FileAccess::Stamp : platform::FileAccess::Read;
    return OpenDocumentFile(std::make_shared<platform::OpenedFile>(platform::OpenedFile::Open(path, access)),
                            ownerPassword, userPassword, progress, openMode);
}

int Stamper::OpenDocumentFile(std::shared_ptr<platform::OpenedFile> file, const char *ownerPassword,
                              const char *userPassword, int *progress, int openMode)
{
    if (!file || state_ != kNoDocument)
        return 0;
    // Gives up the rollback of the previous close, even when the opening below fails.
    committed_.reset();
    lastError_.clear();
    openMode_ = openMode;
    OpenOptions options = options_;
    options.access = openMode == kOpenForReading ? Access::Read : Access::Stamp;
    // Copied now because `file` is moved into the document on the next line.
    const std::string path = file->path().string();
    auto opened = Document::Open(std::move(file), Passwords{Secret(ownerPassword), Secret(userPassword)}, options);
    if (!opened)
        return Failed(opened.error().kind == ErrorKind::NeedsPassword ? kOpenNeedsPassword : kOpenFailed,
                      opened.error());
    document_.emplace(std::move(opened).value());
    progress_ = progress;
    Raise(progress_, 18);
    // Ten selected pages with five done give 21 + 59 * 5 / 10 = 50, and all done gives 80, as does
    // an empty selection. The cap of 98 leaves 99 to CloseDocument. The observer reads progress_
    // at each call, so it does nothing once that is null.
    document_->SetPageObserver([this](int done, int selected) {
        Raise(progress_, std::min(98, 21 + (selected > 0 ? 59 * done / selected : 59)));
    });
    path_ = path;
    // Selection and Bates numbering belong to one document and must be set again after each
    // opening; the import options are reset by CreateDocument instead.
    pages_.clear();
    hasPages_ = false;
    bates_ = {};
    state_ = kOpenedDocument;
    return 1;
}

std::int64_t Stamper::cutOffBytes() const { return document_ ? document_->CutOffBytes() : 0; }

int Stamper::CreateDocument(const char *path, int version)
{
    if (!path || !*path || state_ != kNoDocument)
        return 0;
    committed_.reset();
    auto created = Document::Create(path, version);
    if (!created)
        return Failed(0, created.error());
    document_.emplace(std::move(created).value());
    imports_ = {};
    state_ = kNewDocument;
    return 1;
}

void Stamper::SetShownPath(const std::string &path)
{
    if (document_)
        document_->SetShownPath(path);
}

// A new document answers 0 however many pages were added to it.
int Stamper::GetPageCount() const { return state_ == kOpenedDocument ? document_->PageCount() : 0; }

bool Stamper::StampedBefore() const { return state_ == kOpenedDocument && document_->StampedBefore(); }

int Stamper::SetParameter(int id, std::intptr_t value, int flag, const unsigned char *data, const char *text)
{
    if (!document_)
        return 0;
    switch (id) {
    case kParamPageSelection:
        // Copies one byte per page, so `data` must hold at least as many bytes as the opened
        // document has pages. Null leaves an earlier selection in place.
        if (data) {
            const int count = GetPageCount();
            pages_.assign(data, data + (count > 0 ? count : 0));
            hasPages_ = true;
        }
        return 1;
    case kParamBatesOffset:
        if (value < 0)
            return 0;
        bates_.documentOffset = static_cast<long long>(value);
        return 1;
    case kParamBatesStart:
        // With `flag` 0 the start is cleared whatever `value` holds, so a negative value matters
        // only when it would be used.
        if (flag != 0 && value < 0)
            return 0;
        bates_.start = flag != 0 ? std::optional<long long>(static_cast<long long>(value)) : std::nullopt;
        return 1;
    case kParamImportOutlines: imports_.outlines = value != 0; return 1;
    case kParamImportThreads: imports_.threads = value != 0; return 1;
    case kParamImportForms: imports_.forms = value != 0; return 1;
    case kParamImportMetadata: imports_.metadata = value != 0; return 1;
    case kParamImportViewerPreferences: imports_.viewerPreferences = value != 0; return 1;
    case kParamImportStructure: imports_.structure = value != 0; return 1;
    case kParamImportAnnotations: imports_.annotations = value != 0; return 1;
    case kParamFreshImportMap:
        freshImportSource_ = data ? reinterpret_cast<const char *>(data) : "";
        return 1;
    case kParamCopyEncryption: {
        const auto *source = reinterpret_cast<const Stamper *>(value);
        if (source && source->state_ == kOpenedDocument)
            (void)document_->CopyEncryption(*source->document_, flag != 0);
        return 1;
    }
    case kParamSetEncryption: {
        const std::string_view first = data ? std::string_view(reinterpret_cast<const char *>(data)) : std::string_view();
        const std::string_view second = text ? std::string_view(text) : std::string_view();
        if (value == 0 && flag == 0 && first.empty() && second.empty())
            return document_->SetEncryption(0, 0, 0, {}, {}) ? 1 : 0;
        // Key lengths are in bytes: `value` 40 gives method 1 with 5 bytes (40 bits), 3 gives
        // method 3 with 16, and 2 falls through to method 1 with 16. Each password is cut to its
        // first 32 bytes.
        int method = 1, keyLength = 16;
        if (value == 1 || value == 5 || value == 40)
            keyLength = 5;
        else if (value == 3)
            method = 3;
        // The first password is the owner's, the second the user's.
        return document_->SetEncryption(method, flag, keyLength, first.substr(0, 32), second.substr(0, 32)) ? 1 : 0;
    }
    default:
        return 0;
    }
}

int Stamper::Process(StampJob &job, int mode, int page)
{
    if (!document_)
        return 0;
    // For a template job `mode`, `page` and the job's stamps play no part: the source page is
    // imported as it is.
    if (state_ == kNewDocument && job.templateSource_) {
        const Stamper &source = *job.templateSource_;
        if (!source.document_ || source.state_ != kOpenedDocument)
            return 0;
        // A copy, so that freshMap holds for this import alone.
        ImportOptions options = imports_;
        // A fresh map once for the file named by parameter 311, then that one.
        if (!freshImportSource_.empty() && freshImportSource_ == source.path_) {
            options.freshMap = true;
            freshImportSource_.clear();
        }
        Status imported = document_->ImportPage(*source.document_, job.templatePage_, options);
        return imported ? 1 : Failed(0, imported.error());
    }
    // Only a placeholder to give `report` a value; both branches below replace it.
    Result<StampReport> report = Error{ErrorKind::Invalid, "nothing to do"};
    if (state_ == kOpenedDocument && mode == 1) {
        PageFlags pages = pages_;
        if (!hasPages_) {
            // Without a selection only page `page` is stamped.
            if (page < 1 || page > GetPageCount())
                return 0;
            // The flags end at the wanted page: page 3 gives 0, 0, 1.
            pages.assign(static_cast<std::size_t>(page), 0);
            pages.back() = 1;
        }
        Raise(progress_, 21);
        report = document_->Stamp(job.job(), pages, bates_);
    } else {
        // Also reached by mode 1 on a new document. Passing -1 only reads the job's width and
        // height, since values below 1 set nothing.
        report = document_->AddPage(job.job(), PageSize{job.PageWidth(-1), job.PageHeight(-1)}, page);
    }
    if (!report)
        return Failed(state_ == kOpenedDocument ? -1 : 0, report.error());
    // Findings add up over repeated passes: resizing keeps the earlier ones and gives stamps added
    // since an empty entry.
    job.findings_.resize(job.job().stamps.size());
    for (std::size_t i = 0; i < report->findings.size() && i < job.findings_.size(); ++i)
        job.findings_[i].Add(report->findings[i]);
    return 1;
}

int Stamper::CloseDocument()
{
    if (!document_)
        return 0;
    Status committed = document_->Commit();
    // Moved whether or not the commit succeeded, so the stamper is free for another document
    // either way. The move leaves document_ engaged, hence the reset after it.
    committed_.emplace(std::move(*document_));
    document_.reset();
    state_ = kNoDocument;
    openMode_ = kOpenForStamping;
    template_.job_ = {};
    template_.findings_.clear();
    template_.templateSource_ = nullptr; // a template names a document no longer held
    // Taken out of the member so that nothing writes through the caller's pointer after this call;
    // the local copy serves for the final 99.
    int *progress = std::exchange(progress_, nullptr);
    if (!committed)
        return Failed(-1, committed.error());
    Raise(progress, 99);
    return 1;
}

bool Stamper::RollBackClose(std::string *reason)
{
    if (!committed_) {
        if (reason)
            *reason = "nothing was written that could be taken back";
        return false;
    }
    // A failed rollback keeps committed_, so the call can be repeated; a successful one drops it.
    Status rolledBack = committed_->RollBack();
    if (!rolledBack) {
        if (reason)
            *reason = rolledBack.error().message;
        return false;
    }
    committed_.reset();
    return true;
}

void Stamper::KeepClose()
{
    if (committed_)
        committed_->Keep();
    committed_.reset();
}

// The job returned belongs to the stamper, and there is just one: another call overwrites it, and
// closing the document turns it back into a plain job without stamps.
StampJob *Stamper::UseAsTemplate(int page)
{
    if (state_ != kOpenedDocument)
        return nullptr;
    const auto shape = document_->Shape(page);
    if (!shape)
        return nullptr;
    PageSetup setup;
    InitPageSetup(setup);
    setup.sizeCode = 0;
    // Rounds to the nearest whole point: 595.28 becomes 595 and 841.89 becomes 842. A quarter turn
    // then swaps them, so a page turned by 90 degrees is set up as 842 by 595.
    setup.width = static_cast<int>(std::floor(shape->width + 0.5));
    setup.height = static_cast<int>(std::floor(shape->height + 0.5));
    if (shape->rotation == 90 || shape->rotation == 270)
        std::swap(setup.width, setup.height);
    setup.rotation = shape->rotation;
    template_.setup_ = setup;
    template_.job_ = {};
    template_.findings_.clear();
    template_.templateSource_ = this;
    template_.templatePage_ = page;
    return &template_;
}

int Stamper::GetEncryptionKind() const
{
    if (state_ != kOpenedDocument)
        return 0;
    switch (document_->Encryption()) {
    case EncryptionKind::None: return 0;
    case EncryptionKind::Rc4Short: return 1;
    case EncryptionKind::Rc4: return 2;
    case EncryptionKind::Aes128: return 3;
    case EncryptionKind::Aes256: return 4;
    }
    // A kind not listed above is answered like none.
    return 0;
}

} // namespace engine
