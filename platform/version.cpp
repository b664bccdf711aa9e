#include "platform/version.h"

namespace platform {

// PLATTERO_VERSION is defined for this file alone, so that a new version recompiles nothing else.
std::string_view Version() { return PLATTERO_VERSION; }

std::string VersionWithRevision(std::string_view revision)
{
    std::string text(Version());
    if (!revision.empty()) {
        text += " (git ";
        text += revision;
        text += ')';
    }
    return text;
}

} // namespace platform
