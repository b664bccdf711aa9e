#include "engine/rebuild.h"

#include "engine/progress.h"
#include "engine/stamper.h"
#include "engine/stamping_pass.h"
#include "writer/document_info_writer.h"
#include "writer/import.h"
#include "writer/resource_names.h"
#include "writer/source_document.h"
#include "writer/writer.h"

#include <Catalog.h>
#include <PDFDoc.h>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace engine {

namespace {

constexpr int kNameAttempts = 20;

const char *Password(const std::optional<std::string> &password) { return password ? password->c_str() : nullptr; }

} // namespace

int ImportTemplatePage(Stamper &target, StampJob &job)
{
    writer::Writer *w = target.writer();
    Stamper *source = job.templateSource();
    if (!writer::IsValid(w) || !source || !source->reader() || !source->reader()->doc)
        return 0;
    PDFDoc *doc = source->reader()->doc.get();
    const int version = doc->getPDFMajorVersion() * 10 + doc->getPDFMinorVersion();
    if (version > w->version)
        w->version = version;
    const std::string &path = source->reader()->path;
    // A fresh map once for the file named by parameter 311, then that one.
    bool fresh = !w->freshImportSource.empty() && w->freshImportSource == path;
    if (fresh)
        w->freshImportSource.clear();
    writer::RegisterImportSource(w, doc, path, fresh);
    const Ref *pageRef = doc->getCatalog()->getPageRef(job.templatePage());
    if (!pageRef)
        return 0;
    return writer::ImportPage(w, *pageRef) ? 1 : 0;
}

int RebuildAndStamp(Stamper &source, StampJob &job, int page)
{
    writer::SourceDocument *reader = source.reader();
    writer::Writer *sourceWriter = source.writer();
    if (!reader || !writer::IsValid(sourceWriter))
        return 0;
    int *progress = source.progress();

    // The new file lies next to the document, under a name nobody else has.
    Stamper temporary;
    std::string temporaryName;
    int created = 0;
    for (int attempt = 0; attempt < kNameAttempts && created != 1; ++attempt) {
        temporaryName = reader->path + writer::NewFileName() + ".pdf";
        created = temporary.CreateDocumentExclusive(temporaryName.c_str(), 14);
        if (created != 1 && errno != EEXIST)
            break;
        if (created != 1)
            usleep(1000); // the name comes from the clock
    }
    if (created != 1) {
        source.SetLastError("the rebuilt document cannot be created beside it (" + std::string(std::strerror(errno)) +
                            ")");
        return 0;
    }

    temporary.SetParameter(kParamCopyEncryption, reinterpret_cast<std::intptr_t>(&source), 0, nullptr, nullptr);
    for (int id = kParamImportOutlines; id <= kParamImportAnnotations; ++id)
        temporary.SetParameter(id, 1, 0, nullptr, nullptr);

    const int pages = source.GetPageCount();
    ProgressSteps importSteps(progress, pages, 28);
    for (int i = 1; i <= pages; ++i) {
        Stamper *templateJob = source.UseAsTemplate(i);
        if (templateJob)
            temporary.Process(*templateJob, -1, -1);
        importSteps.PageDone(i);
    }
    writer::Writer *w = temporary.writer();
    writer::ImportCatalog(w);
    writer::ReadSourceInfo(w, reader->doc.get(), true);
    SetProgress(progress, 51);
    if (temporary.CloseDocument() != 1) {
        source.SetLastError("the rebuilt document could not be written (" + std::string(std::strerror(errno)) + ")");
        return -1; // an incomplete new file is removed by its close
    }
    SetProgress(progress, 52);

    auto reopened = std::make_unique<Stamper>();
    int opened = reopened->OpenDocument(temporaryName.c_str(), Password(source.ownerPassword()),
                                        Password(source.userPassword()), nullptr, kOpenForStamping);
    if (opened < 1) {
        source.SetLastError(opened == kOpenNeedsPassword ? "the rebuilt document no longer opens with its password"
                                                         : "the rebuilt document cannot be read");
        reopened.reset();
        unlink(temporaryName.c_str());
        return opened;
    }
    SetProgress(progress, 53);
    // Stamp texts name the document, not the file it is rebuilt in.
    reopened->writer()->documentPath = reader->path;

    // The result is compared with the document as it was, not with the rebuilt copy.
    reopened->SetCheckReference(&source);
    reopened->SetResultCheck(source.resultCheck());

    if (page == kRebuildForStamping) {
        ProgressSteps stampSteps(progress, reopened->GetPageCount(), 27);
        const auto &selection = sourceWriter->pageSelection;
        for (int i = 1; i <= reopened->GetPageCount() && static_cast<std::size_t>(i) <= selection.size(); ++i) {
            if (!selection[static_cast<std::size_t>(i - 1)])
                continue;
            StampPage(*reopened, job, i);
            stampSteps.PageDone(i);
        }
        reopened->writer()->source.modified = true;
        if (reopened->CloseDocument() != 1) {
            source.SetLastError(reopened->LastError());
            reopened.reset();
            unlink(temporaryName.c_str());
            return -1;
        }
        reopened.reset();
    } else {
        AddBlankPage(*reopened, job, page);
        source.SetRebuilt(std::move(reopened));
    }
    reader->replacementName = temporaryName;
    return 1;
}

} // namespace engine
