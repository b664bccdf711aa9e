#include "cli/row_order.h"

#include <map>
#include <string>
#include <sys/stat.h>
#include <system_error>

namespace cli {

namespace {

namespace fs = std::filesystem;

// The names under which a file may be met: its path with links and ".." resolved and, when it
// exists, its device and inode (a hard link has another path but the same inode).
std::vector<std::string> FileKeys(const fs::path &file)
{
    std::vector<std::string> keys;
    std::error_code ec;
    fs::path resolved = fs::weakly_canonical(file, ec);
    if (ec)
        resolved = fs::absolute(file, ec).lexically_normal();
    keys.push_back("path:" + resolved.string());
    struct stat st {};
    if (::stat(file.c_str(), &st) == 0)
        keys.push_back("inode:" + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino));
    return keys;
}

// The files a row reads or writes in the run's output mode.
std::vector<fs::path> FilesOfRow(const app::FileEntry &entry, const app::BatchSettings &settings)
{
    std::vector<fs::path> files = {entry.path};
    switch (settings.mode) {
    case app::OutputMode::InPlace:
        break;
    case app::OutputMode::InPlaceWithBackup:
        files.push_back(app::BackupPath(entry.path));
        break;
    case app::OutputMode::CopyToFolder:
        files.push_back(app::OutputCopyPath(settings.outputFolder, entry.path));
        break;
    }
    return files;
}

} // namespace

std::vector<std::vector<std::size_t>> EarlierRowsToWaitFor(const std::vector<app::FileEntry> &files,
                                                           const app::BatchSettings &settings)
{
    std::vector<std::vector<std::size_t>> waits(files.size());
    std::map<std::string, std::size_t> lastRowOf; // file key -> the last row so far that touches it
    for (std::size_t row = 0; row < files.size(); ++row) {
        for (const fs::path &file : FilesOfRow(files[row], settings)) {
            for (std::string &key : FileKeys(file)) {
                auto [it, added] = lastRowOf.try_emplace(std::move(key), row);
                if (added || it->second == row)
                    continue;
                waits[row].push_back(it->second);
                it->second = row;
            }
        }
    }
    return waits;
}

} // namespace cli
