// Opening a document with the engine, trying its open password only when the document asks for
// one, and probing a file when it is listed (is it a PDF document, how many pages, is it locked).
#pragma once

#include "app/core/secret.h"
#include "engine/document.h"

#include <filesystem>
#include <memory>
#include <string>

namespace platform {
class OpenedFile;
}

namespace app {

// Opens the document without a password; when it needs one, again with password as both the
// owner and the user password: first its UTF-8 bytes as typed (what AES-256 documents expect),
// then, when they differ, its Windows-1252 bytes (what older documents made on Windows expect).
// The file is opened once for all tries (stamping: locked).
platform::Result<engine::Document> OpenWithPassword(const std::shared_ptr<platform::OpenedFile> &file,
                                                    const Secret &password, const engine::OpenOptions &options);
platform::Result<engine::Document> OpenWithPassword(const std::filesystem::path &path, const Secret &password,
                                                    const engine::OpenOptions &options);

struct ProbeResult {
    bool opened = false;
    bool needsPassword = false;  // a password is needed, or the one given is wrong
    int pageCount = 0;           // when it opened
    std::string problem;         // why it did not open
    bool stampedBefore = false;  // it opened and already carries stamps of ours
};

// Opens the file for reading only, counts its pages and closes it; nothing is written.
ProbeResult ProbeFile(const std::filesystem::path &path, const Secret &password);

} // namespace app
