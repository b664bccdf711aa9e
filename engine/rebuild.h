// Documents whose cross-reference information cannot be extended by an update (a
// cross-reference stream, or a table poppler had to reconstruct) are rebuilt into a new file
// with a classic table next to them, stamped there, and the new file takes the document's place
// when it is committed.
#pragma once

#include "engine/document.h"

namespace engine {

struct Session;

// Rebuilds the document beside it and reopens the copy for stamping (compared, at its commit,
// with the document as it was). Nothing is left behind on failure.
Result<Document> RebuildBeside(Session &source);

// Rebuilds the document, stamps the copy's selected pages (the source's page flags) and commits
// it; the source's commit then puts it in the document's place.
Result<StampReport> RebuildAndStamp(Session &source, const stamps::Job &job, const BatesNumbering &bates);

} // namespace engine
