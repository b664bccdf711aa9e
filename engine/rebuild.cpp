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

#include "platform/opened_file.h"
#include "platform/private_folder.h"

#include <cerrno>
#include <cstring>

namespace engine {

namespace {

// The private folders of rebuilds share the prefix of the batch run's staging folders, so
// that the next run removes the ones a killed run left behind.
constexpr const char *kPrivateFolderPrefix = ".plattero-";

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

    // The new file lies in a private folder beside the document (so that one rename can put
    // it in the document's place), under the document's own name, readable by us alone until
    // it is complete.
    if (!reader->file || !reader->file->ok())
        return 0;
    std::string error;
    auto folder = platform::PrivateFolder::CreateAt(reader->file->folder(), reader->file->folderPath(),
                                                    kPrivateFolderPrefix, &error);
    if (!folder) {
        source.SetLastError("the rebuilt document cannot be created beside it: " + error);
        return 0;
    }
    writer::Replacement replacement{std::make_shared<platform::PrivateFolder>(std::move(*folder)),
                                    reader->file->name()};
    const int folderDescriptor = replacement.folder->descriptor();
    Stamper temporary;
    if (temporary.CreateDocumentIn(folderDescriptor, replacement.name, 14) != 1) {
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
        const std::string &cause = temporary.WriteFailure();
        source.SetLastError("the rebuilt document could not be written" + (cause.empty() ? "" : ": " + cause));
        return -1; // an incomplete new file is removed by its close
    }
    SetProgress(progress, 52);

    auto reopened = std::make_unique<Stamper>();
    auto file = std::make_shared<platform::OpenedFile>(platform::OpenedFile::OpenAt(
        folderDescriptor, replacement.folder->path(), replacement.name, platform::FileAccess::Stamp));
    int opened = reopened->OpenDocumentFile(std::move(file), Password(source.ownerPassword()),
                                            Password(source.userPassword()), nullptr, kOpenForStamping);
    if (opened < 1) {
        source.SetLastError(opened == kOpenNeedsPassword ? "the rebuilt document no longer opens with its password"
                                                         : "the rebuilt document cannot be read");
        return opened; // the new file goes with its folder
    }
    SetProgress(progress, 53);
    // Stamp texts name the document, not the file it is rebuilt in.
    reopened->writer()->documentPath = sourceWriter->documentPath.empty() ? reader->path : sourceWriter->documentPath;

    // The result is compared with the document as it was, not with the rebuilt copy.
    reopened->SetCheckReference(&source);
    reopened->SetResultCheck(source.resultCheck());

    if (page == kRebuildForStamping) {
        ProgressSteps stampSteps(progress, reopened->GetPageCount(), 27);
        const auto &selection = sourceWriter->pageSelection;
        reopened->writer()->bates = sourceWriter->bates;
        long long stamped = 0;
        for (int i = 1; i <= reopened->GetPageCount() && static_cast<std::size_t>(i) <= selection.size(); ++i) {
            if (!selection[static_cast<std::size_t>(i - 1)])
                continue;
            reopened->writer()->bates.ordinal = stamped++;
            StampPage(*reopened, job, i);
            stampSteps.PageDone(i);
        }
        reopened->writer()->source.modified = true;
        if (reopened->CloseDocument() != 1) {
            source.SetLastError(reopened->LastError());
            return -1;
        }
        reopened.reset();
    } else {
        AddBlankPage(*reopened, job, page);
        source.SetRebuilt(std::move(reopened));
    }
    reader->replacement = std::move(replacement);
    return 1;
}

} // namespace engine
