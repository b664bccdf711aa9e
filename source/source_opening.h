// Opening a document's source side: the file examined, an unfinished update of an interrupted
// run cut off (stamping) or read past (reading), and poppler's reader set up over the original
// bytes only. Every failure says why the document does not open.
#pragma once

#include "platform/result.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace platform {
class OpenedFile;
}

namespace writer {

struct SourceDocument;

struct SourcePasswords {
    std::optional<std::string> owner;
    std::optional<std::string> user;
};

struct OpenedSource {
    std::unique_ptr<SourceDocument> source;
    std::int64_t cutOffBytes = 0; // an unfinished update's bytes cut off or read past
};

// NeedsPassword when the document needs a password or the one given is wrong.
platform::Result<OpenedSource> OpenSource(std::shared_ptr<platform::OpenedFile> file, const SourcePasswords &passwords,
                                          bool stamping);

} // namespace writer
