#include "writer/stamp_marker.h"

#include "writer/source_bytes.h"
#include "writer/source_document.h"

#include <Object.h>
#include <XRef.h>

#include <array>
#include <string_view>

namespace writer {

namespace {

// The identification line a whole document of ours carries after its "%PDF-1.x" line.
constexpr std::string_view kOurIdentification = " Plattero\r";

bool WrittenWholeByUs(SourceDocument &source)
{
    if (!source.bytes)
        return false;
    std::array<char, 32> head{};
    const std::size_t got = source.bytes->Read(0, head.data(), head.size());
    return std::string_view(head.data(), got).find(kOurIdentification) != std::string_view::npos;
}

} // namespace

bool CarriesOurStamps(SourceDocument &source)
{
    XRef *xref = source.xref();
    if (Object *trailer = xref ? xref->getTrailerDict() : nullptr; trailer && trailer->isDict()) {
        const Object marker = trailer->dictLookupNF("Zuruved").copy();
        if (marker.isString())
            return true;
    }
    return WrittenWholeByUs(source);
}

} // namespace writer
