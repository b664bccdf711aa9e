// Opening a document with the engine, trying its open password only when the document asks for
// one, and probing a file when it is listed (is it a PDF document, how many pages, is it locked).
#pragma once

#include "app/core/secret.h"
#include "engine/stamper.h"

#include <filesystem>
#include <memory>
#include <string>

namespace platform {
class OpenedFile;
}

namespace app {

// OpenDocument without a password; when the answer is -2 (a password is needed), again with
// password as both the owner and the user password: first its UTF-8 bytes as typed (what
// AES-256 documents expect), then, when they differ, its Windows-1252 bytes (what older
// documents made on Windows expect). Answers as OpenDocument: 1, 0, -1, -2.
// The file is opened once for all tries (stamping: locked, see Stamper::OpenDocument).
int OpenWithPassword(engine::Stamper &stamper, const std::filesystem::path &path, const Secret &password,
                     int openMode);
// The same on a file the caller has opened.
int OpenWithPassword(engine::Stamper &stamper, const std::shared_ptr<platform::OpenedFile> &file,
                     const Secret &password, int openMode);

struct ProbeResult {
    int open = -1;      // what OpenWithPassword answered (opened for reading only)
    int pageCount = 0;  // when it opened
    std::string problem; // why it did not open, when the engine said (else empty)
    bool stampedBefore = false; // it opened and already carries stamps of ours
};

// Opens the file for reading only, counts its pages and closes it; nothing is written.
ProbeResult ProbeFile(const std::filesystem::path &path, const Secret &password);

} // namespace app
