// What CloseDocument wrote, kept until the caller has checked it, so that it can still be taken
// back: an appended update is cut off again, a rebuilt file gives the document's name back to
// the document's old file. Neither ever touches a file that is no longer the one written.
#pragma once

#include "platform/opened_file.h"
#include "writer/file_handle.h"
#include "source/source_document.h"

#include <cstdint>
#include <memory>
#include <string>

namespace engine {

class WrittenResult {
public:
    virtual ~WrittenResult() = default;
    // Puts the document back as it was before. False, with the reason, when that is no longer
    // possible (the file was changed or replaced since); then nothing is changed.
    virtual bool RollBack(std::string *reason) = 0;
};

// An update appended to the file behind descriptor (a duplicate is kept), which now ends at `end`.
std::unique_ptr<WrittenResult> KeepAppendedUpdate(int descriptor, writer::AppendStart start, std::int64_t end);

// Puts the rebuilt file in the place of the document (opened and locked as `original`) with one
// exchange of names, after giving it the document's permissions (and owner and group, where we
// may) and flushing it. The document's name must still name the opened file; the old file stays
// in the replacement's private folder while the answer lives, so that RollBack can return it.
// Null, with the reason, when nothing was replaced.
std::unique_ptr<WrittenResult> ReplaceDocument(const platform::OpenedFile &original, writer::Replacement replacement,
                                               std::string *reason);

} // namespace engine
