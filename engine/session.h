// What a Document holds while it is open: the writer producing its output, the source side
// reading the original, and what commit and roll-back need.
#pragma once

#include "engine/document.h"
#include "source/signatures.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace writer {
struct Writer;
struct SourceDocument;
} // namespace writer

namespace compose {
struct DocumentResources;
}

namespace engine {

class WrittenResult;

enum class SessionKind { None, New, Opened };

// The signatures of an opened document, read once when it is opened for stamping.
struct SignedState {
    std::vector<SignatureInfo> signatures;
    std::optional<writer::CertifiedChanges> certification;
};

// Releases a writer through the writer's own function.
struct WriterRelease {
    void operator()(writer::Writer *writer) const;
};
using WriterPointer = std::unique_ptr<writer::Writer, WriterRelease>;

struct Session {
    Session();
    ~Session();
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    SessionKind kind = SessionKind::None;
    Access access = Access::Stamp;
    OpenOptions options;
    WriterPointer writer;
    // The fonts, pictures and opacity states of the document being written (written at its save).
    std::unique_ptr<compose::DocumentResources> resources;
    std::unique_ptr<writer::SourceDocument> reader;
    Passwords passwords;
    // A document that cannot take an update gets its blank pages in a rebuilt copy, committed with it.
    std::unique_ptr<Document> rebuilt;
    std::string newDocumentPath;
    int newDocumentFolder = -1;            // CreateIn: the folder of newDocumentPath
    std::int64_t cutOffBytes = 0;
    PageFlags pages;                       // the pages the last Stamp selected
    std::optional<SignedState> signatures;
    bool stampsAsAnnotations = false;      // the last Stamp added its stamps as annotations
    std::function<void(int, int)> pageObserver;
    std::unique_ptr<WrittenResult> written; // what the last Commit wrote
    // For a rebuilt copy: the document the result is compared with instead of the copy.
    const Session *checkReference = nullptr;

    bool IsOpened() const { return kind == SessionKind::Opened && reader && writer; }
    // The document cannot take an update: it is rebuilt instead.
    bool NeedsRebuild() const;
    // Throws away what the update wrote so far and starts it again.
    bool RestartUpdate();
    // Takes `fresh` as the writer, with fresh resources that it writes at its save.
    void UseWriter(WriterPointer fresh);
    // Lets go of the document and overwrites the passwords.
    void Release();
};

} // namespace engine
