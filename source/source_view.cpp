/*
 * Wraps the shared bytes in a SourceStream limited to [0, length) and hands it to a new PDFDoc
 * together with the passwords, so poppler's reads stop at length.
 */
#include "source/source_view.h"

#include "source/source_stream.h"

#include <PDFDoc.h>

namespace writer {

namespace {

std::optional<GooString> Password(const std::optional<std::string> &password)
{
    // No password stays distinct from an empty one, which is passed on as a password.
    if (!password)
        return std::nullopt;
    return GooString(password->c_str());
}

} // namespace

std::unique_ptr<PDFDoc> OpenSourceView(std::shared_ptr<SourceBytes> bytes, std::int64_t length,
                                       const std::optional<std::string> &ownerPassword,
                                       const std::optional<std::string> &userPassword,
                                       std::function<void()> onReconstructed)
{
    // poppler owns the stream it is given.
    auto *stream = new SourceStream(std::move(bytes), 0, true, length, Object(objNull));
    return std::make_unique<PDFDoc>(stream, Password(ownerPassword), Password(userPassword), nullptr,
                                    std::move(onReconstructed));
}

} // namespace writer
