#include "app/core/document_open.h"

#include "platform/opened_file.h"
#include "platform/text_encoding.h"

namespace app {

int OpenWithPassword(engine::Stamper &stamper, const std::filesystem::path &path, const Secret &password,
                     int openMode)
{
    const auto access = openMode == engine::kOpenForReading ? platform::FileAccess::Read : platform::FileAccess::Stamp;
    return OpenWithPassword(stamper, std::make_shared<platform::OpenedFile>(platform::OpenedFile::Open(path, access)),
                            password, openMode);
}

int OpenWithPassword(engine::Stamper &stamper, const std::shared_ptr<platform::OpenedFile> &file,
                     const Secret &password, int openMode)
{
    int result = stamper.OpenDocumentFile(file, nullptr, nullptr, nullptr, openMode);
    if (result != engine::kOpenNeedsPassword || password.empty())
        return result;
    result = stamper.OpenDocumentFile(file, password.c_str(), password.c_str(), nullptr, openMode);
    if (result != engine::kOpenNeedsPassword)
        return result;
    std::string converted = platform::Windows1252FromUtf8(password.Reveal());
    const Secret legacy(converted);
    WipeString(converted);
    if (legacy.Reveal() == password.Reveal())
        return result;
    return stamper.OpenDocumentFile(file, legacy.c_str(), legacy.c_str(), nullptr, openMode);
}

ProbeResult ProbeFile(const std::filesystem::path &path, const Secret &password)
{
    engine::Stamper stamper;
    ProbeResult probe;
    probe.open = OpenWithPassword(stamper, path, password, engine::kOpenForReading);
    if (probe.open == 1) {
        probe.pageCount = stamper.GetPageCount();
        probe.stampedBefore = stamper.StampedBefore();
    }
    else
        probe.problem = stamper.LastError();
    stamper.CloseDocument();
    return probe;
}

} // namespace app
