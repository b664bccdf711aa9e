#include "images/form_picture.h"

#include "images/image_table.h"
#include "platform/opened_file.h"
#include "writer/import.h"
#include "writer/resources.h"
#include "writer/source_bytes.h"
#include "writer/source_view.h"
#include "writer/writer.h"

#include <PDFDoc.h>

#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace images {

namespace {

std::unique_ptr<PDFDoc> OpenPdf(const std::string &path)
{
    const int fd = platform::OpenRegularFileForReading(path);
    if (fd < 0)
        return nullptr;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_size <= 0) {
        ::close(fd);
        return nullptr;
    }
    auto doc = writer::OpenSourceView(std::make_shared<writer::SourceBytes>(fd, st.st_size), st.st_size);
    if (!doc->isOk())
        return nullptr;
    return doc;
}

} // namespace

std::optional<FormPicture> OpenFormPicture(writer::Writer *w, ImageTable &table, const std::string &path, int page)
{
    if (!writer::IsValid(w))
        return std::nullopt;
    for (const WrittenForm &form : table.forms) {
        if (form.path == path && form.page == page && form.documentPrefix == writer::ResourcePrefix(w))
            return FormPicture{form.xobjectIndex, form.width, form.height};
    }
    std::unique_ptr<PDFDoc> doc = OpenPdf(path);
    if (!doc)
        return std::nullopt;
    const auto imported = writer::ImportPageAsForm(w, doc.get(), path, page);
    if (!imported)
        return std::nullopt;
    const int entry = writer::RegisterXObject(w, imported->objectId);
    table.forms.push_back({path, page, writer::ResourcePrefix(w), entry, imported->width, imported->height});
    return FormPicture{entry, imported->width, imported->height};
}

} // namespace images
