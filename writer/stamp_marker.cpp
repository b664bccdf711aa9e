#include "writer/stamp_marker.h"

#include "writer/source_document.h"

#include <Object.h>
#include <XRef.h>

namespace writer {

bool CarriesOurStamps(SourceDocument &source)
{
    XRef *xref = source.xref();
    Object *trailer = xref ? xref->getTrailerDict() : nullptr;
    return trailer && trailer->isDict() && trailer->dictLookupNF("Zuruved").isString();
}

} // namespace writer
