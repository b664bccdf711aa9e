// The two ways a document is saved: a new file written from scratch, or an
// incremental update appended to the opened document.
#pragma once

#include "writer/file_handle.h"
#include "writer/write_error.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace writer {

struct Writer;
struct SourceDocument;

// ---- New document ----
// Creates the file (truncating an existing one, or refusing an existing name when
// `exclusive`), writes the header and returns the writer; null on failure.
// An empty name writes no file; "-" writes to standard output.
Writer *OpenOutputFile(const std::string &fileName, int version, bool exclusive = false);
// The same on a file already created (see CreateFileIn); `fileName` names it in the identifier.
Writer *OpenOutputHandle(std::unique_ptr<FileHandle> file, const std::string &fileName, int version);
// Writes the rest of the document and closes the file. The error of the first call that failed
// when anything could not be written; the caller then removes the incomplete file.
SaveResult SaveNewDocument(Writer *writer);

// ---- Update ----
// A writer for an update of `source` (opened by poppler); with `readOnly` it has
// no source data and can only be released. `progress` receives stage values.
// Null when the source cannot be taken over (no page tree, unreadable pages).
// null, with the reason in `problem` when given, when the document cannot take an update.
Writer *OpenForUpdate(SourceDocument &source, bool readOnly, int *progress = nullptr, std::string *problem = nullptr);
// Appends the update when the document was modified, then closes the writer's
// file and releases the writer. When a write fails the file is cut back to its
// original length and the result holds the error: the document is exactly as it was.
SaveResult FinishUpdate(Writer *writer, SourceDocument &source);

// The header: "%PDF-1.x " and a fixed 16-byte identification text.
std::string HeaderText(int version);

} // namespace writer
