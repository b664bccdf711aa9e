// The pass over a document's pages: each selected page opened for an update, the job's stamps
// drawn on it, the page closed again; blank and imported pages for new documents.
#pragma once

#include "engine/document.h"

namespace engine {

struct Session;

// Stamps the selected pages of an opened document, through an update or, for a document that
// cannot take one, a rebuilt copy.
Result<StampReport> StampDocument(Session &session, const stamps::Job &job, const PageFlags &pages,
                                  const BatesNumbering &bates);
// Draws the job's stamps on page `pageNumber` of the session's document; `ordinal` is the page
// among the document's stamped pages (for Bates numbers).
void StampPage(Session &session, const stamps::Job &job, int pageNumber, long long ordinal, StampReport &report);
// Adds a page of `size` at `position` with the job's stamps on it (a document that cannot take
// an update gets it in its rebuilt copy).
Result<StampReport> AddPageTo(Session &session, const stamps::Job &job, PageSize size, int position);
// Imports page `page` of source as the next page of the new document `target`.
Status ImportPageFrom(Session &target, const Session &source, int page, const ImportOptions &options);

} // namespace engine
