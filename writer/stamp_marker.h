// Whether a document already carries stamps of ours: its newest trailer holds the /Zuruved entry
// that every update of ours writes (a rebuilt document gets its stamps as such an update too).
// A document we only wrote, without stamping it, does not count.
#pragma once

namespace writer {

struct SourceDocument;

bool CarriesOurStamps(SourceDocument &source);

} // namespace writer
