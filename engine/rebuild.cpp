#include "engine/rebuild.h"

#include "engine/session.h"
#include "engine/stamping_pass.h"
#include "platform/opened_file.h"
#include "platform/private_folder.h"
#include "source/source_document.h"
#include "writer/source_queries.h"
#include "writer/writer.h"

namespace engine {

namespace {

// The private folders of rebuilds share the prefix of the batch run's staging folders, so
// that the next run removes the ones a killed run left behind.
constexpr const char *kPrivateFolderPrefix = ".plattero-";

Error Because(std::string_view what, const Error &cause)
{
    return Error{cause.kind, std::string(what) + ": " + cause.message};
}

} // namespace

Result<Document> RebuildBeside(Session &source)
{
    writer::SourceDocument *reader = source.reader.get();
    if (!source.IsOpened() || !reader->file || !reader->file->ok())
        return Error{ErrorKind::Invalid, "the document is not open for stamping"};

    // The new file lies in a private folder beside the document (so that one rename can put it in
    // the document's place), under the document's own name, readable by us alone until it is
    // complete.
    auto folder =
        platform::PrivateFolder::CreateAt(reader->file->folder(), reader->file->folderPath(), kPrivateFolderPrefix);
    if (!folder)
        return Because("the rebuilt document cannot be created beside it", folder.error());
    writer::Replacement replacement{std::make_shared<platform::PrivateFolder>(std::move(*folder)),
                                    reader->file->name()};
    const int folderDescriptor = replacement.folder->descriptor();

    {
        auto created = Document::CreateIn(folderDescriptor, replacement.name, 14);
        if (!created)
            return Because("the rebuilt document cannot be created beside it", created.error());
        Document &copy = *created;
        Session &target = copy.session();
        writer::CopySourceEncryption(target.writer.get(), *reader, false);
        const int pages = writer::SourcePageCount(*reader);
        for (int i = 1; i <= pages; ++i) {
            Status imported = ImportPageFrom(target, source, i, ImportOptions::Everything());
            if (!imported)
                return Because("the document cannot be rebuilt", imported.error());
        }
        writer::CopySourceCatalogAndInfo(target.writer.get(), *reader);
        Status written = copy.Commit(); // an incomplete new file is removed by its commit
        if (!written)
            return Because("the rebuilt document could not be written", written.error());
    }

    auto file = std::make_shared<platform::OpenedFile>(platform::OpenedFile::OpenAt(
        folderDescriptor, replacement.folder->path(), replacement.name, platform::FileAccess::Stamp));
    OpenOptions options = source.options;
    options.access = Access::Stamp;
    options.syncOnCommit = true; // flushed before it replaces the document
    auto reopened = Document::Open(std::move(file), source.passwords, options);
    if (!reopened) {
        if (reopened.error().kind == ErrorKind::NeedsPassword)
            return Error{ErrorKind::Damaged, "the rebuilt document no longer opens with its password"};
        return Because("the rebuilt document cannot be read", reopened.error());
    }
    Session &copy = reopened->session();
    // Stamp texts name the document, not the file it is rebuilt in; the result is compared with
    // the document as it was, not with the rebuilt copy.
    const std::string &shown = writer::DocumentPath(source.writer.get());
    writer::SetDocumentPath(copy.writer.get(), shown.empty() ? reader->path : shown);
    copy.checkReference = &source;
    reader->replacement = std::move(replacement);
    return reopened;
}

Result<StampReport> RebuildAndStamp(Session &source, const stamps::Job &job, const BatesNumbering &bates)
{
    auto rebuilt = RebuildBeside(source);
    if (!rebuilt)
        return std::move(rebuilt).error();
    const PageFlags pages = source.pages;
    auto report = rebuilt->Stamp(job, pages, bates);
    if (!report) {
        source.reader->replacement = {};
        return report;
    }
    Status committed = rebuilt->Commit();
    if (!committed) {
        source.reader->replacement = {};
        return std::move(committed).error();
    }
    return report;
}

} // namespace engine
