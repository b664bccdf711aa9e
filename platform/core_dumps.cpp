#include "platform/core_dumps.h"

#include <sys/resource.h>

namespace platform {

bool KeepSecretsOutOfCoreDumps()
{
    rlimit limit {};
    if (::getrlimit(RLIMIT_CORE, &limit) != 0)
        return false;
    if (limit.rlim_cur == 0)
        return true;
    // Only the soft limit: lowering it never needs a privilege, and nothing here raises it again.
    limit.rlim_cur = 0;
    return ::setrlimit(RLIMIT_CORE, &limit) == 0;
}

} // namespace platform
