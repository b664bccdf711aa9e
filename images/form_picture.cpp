#include "images/form_picture.h"

#include "images/image_table.h"
#include "writer/import.h"
#include "writer/resources.h"
#include "writer/writer.h"

namespace images {

std::optional<FormPicture> OpenFormPicture(writer::Writer *w, ImageTable &table, const std::string &path, int page)
{
    if (!writer::IsValid(w))
        return std::nullopt;
    for (const WrittenForm &form : table.forms) {
        if (form.path == path && form.page == page && form.documentPrefix == writer::ResourcePrefix(w))
            return FormPicture{form.xobjectIndex, form.width, form.height};
    }
    const auto imported = writer::ImportFilePageAsForm(w, path, page);
    if (!imported)
        return std::nullopt;
    const int entry = writer::RegisterXObject(w, imported->objectId);
    table.forms.push_back({path, page, writer::ResourcePrefix(w), entry, imported->width, imported->height});
    return FormPicture{entry, imported->width, imported->height};
}

} // namespace images
