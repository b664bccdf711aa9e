// Whether a document already carries stamps of ours: its newest trailer holds the /Zuruved entry
// every update of ours writes, or it is a document we wrote whole (a rebuilt one), whose second
// line names us.
#pragma once

namespace writer {

struct SourceDocument;

bool CarriesOurStamps(SourceDocument &source);

} // namespace writer
