/*
 * Opens a document in up to three tries on one opened file, moving on only while the engine's
 * error is NeedsPassword; success or any other error ends the tries. The path overload opens the
 * file in the mode the options' access asks for and hands over to the file overload. ProbeFile
 * takes the same route with read access and turns the result into plain fields.
 */
#include "app/core/document_open.h"

#include "platform/opened_file.h"
#include "platform/text_encoding.h"

namespace app {

namespace {

engine::Passwords Both(const Secret &password)
{
    return engine::Passwords{std::string(password.Reveal()), std::string(password.Reveal())};
}

bool NeedsPassword(const platform::Result<engine::Document> &result)
{
    return !result && result.error().kind == platform::ErrorKind::NeedsPassword;
}

} // namespace

platform::Result<engine::Document> OpenWithPassword(const std::filesystem::path &path, const Secret &password,
                                                    const engine::OpenOptions &options)
{
    const auto access =
        options.access == engine::Access::Read ? platform::FileAccess::Read : platform::FileAccess::Stamp;
    return OpenWithPassword(std::make_shared<platform::OpenedFile>(platform::OpenedFile::Open(path, access)), password,
                            options);
}

platform::Result<engine::Document> OpenWithPassword(const std::shared_ptr<platform::OpenedFile> &file,
                                                    const Secret &password, const engine::OpenOptions &options)
{
    auto result = engine::Document::Open(file, {}, options);
    // With an empty password the caller gets the NeedsPassword error of the first try.
    if (!NeedsPassword(result) || password.empty())
        return result;
    result = engine::Document::Open(file, Both(password), options);
    if (!NeedsPassword(result))
        return result;
    // A password of ASCII characters has the same bytes in both encodings, so a third try would
    // repeat the second. "é" differs: C3 A9 in UTF-8, E9 in Windows-1252.
    std::string converted = platform::Windows1252FromUtf8(password.Reveal());
    const Secret legacy(converted);
    WipeString(converted);
    if (legacy.Reveal() == password.Reveal())
        return result;
    return engine::Document::Open(file, Both(legacy), options);
}

ProbeResult ProbeFile(const std::filesystem::path &path, const Secret &password)
{
    ProbeResult probe;
    engine::OpenOptions options;
    options.access = engine::Access::Read;
    auto opened = OpenWithPassword(path, password, options);
    if (opened) {
        probe.opened = true;
        probe.pageCount = opened->PageCount();
        probe.stampedBefore = opened->StampedBefore();
    } else {
        // pageCount stays 0 on this path.
        probe.needsPassword = opened.error().kind == platform::ErrorKind::NeedsPassword;
        probe.problem = opened.error().message;
    }
    return probe;
}

} // namespace app
