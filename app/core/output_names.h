// In the folder mode every listed file is stamped as a copy "<output folder>/<base name>.pdf".
// Two listed files with one base name (a/report.pdf and b/report.pdf, or a/report.pdf and
// a/report.PDF) would both be copied to one name, the later copy silently replacing the earlier
// one; and an output folder that is the file's own folder would put the copy over the original.
// Both are refused, with a reason.
#pragma once

#include "app/core/batch_run.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace app {

// For each row, the earlier row whose copy would have the same name in the output folder, also
// when the names differ only in the case of letters (as they do on filesystems that ignore it).
// Rows that are skipped (page count 0) take no name.
std::vector<std::optional<std::size_t>> SharedOutputNames(const std::vector<FileEntry> &files,
                                                          const std::filesystem::path &outputFolder);

// The reason of a row refused because its copy's name is taken by earlier's copy.
std::string SharedOutputNameReason(const FileEntry &earlier, const std::filesystem::path &output);

// Whether a and b are the same folder (by device and inode, so links and ".." count too).
bool IsSameFolder(const std::filesystem::path &a, const std::filesystem::path &b);

} // namespace app
