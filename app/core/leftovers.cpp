/*
 * Sweeps abandoned folders with a given prefix out of a folder, at most once per process for each
 * folder and prefix.
 */
#include "app/core/leftovers.h"

#include "platform/private_folder.h"

#include <mutex>
#include <set>
#include <string>
#include <system_error>
#include <sys/stat.h>

namespace app {

void RemoveLeftoversOnce(const std::filesystem::path &folder, std::string_view prefix)
{
    static std::mutex mutex;
    static std::set<std::string> swept; // "device:inode:prefix:path" (an inode number comes back for a new folder)
    struct stat st {};
    // A folder that cannot be examined is not recorded, so a later call tries again.
    if (::stat(folder.c_str(), &st) != 0)
        return;
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(folder, ec).lexically_normal();
    std::string key = std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" + std::string(prefix) + ":" +
                      absolute.string();
    {
        // Only the set is guarded: a second caller may return while the first is still sweeping.
        const std::lock_guard lock(mutex);
        if (!swept.insert(std::move(key)).second)
            return;
    }
    platform::RemoveAbandonedFolders(folder, prefix);
}

} // namespace app
