#include "app/core/output_names.h"

#include <algorithm>
#include <map>
#include <sys/stat.h>

namespace app {

namespace {

std::string FoldedCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    });
    return text;
}

} // namespace

std::vector<std::optional<std::size_t>> SharedOutputNames(const std::vector<FileEntry> &files,
                                                          const std::filesystem::path &outputFolder)
{
    std::vector<std::optional<std::size_t>> earlier(files.size());
    std::map<std::string, std::size_t> firstRowOf;
    for (std::size_t row = 0; row < files.size(); ++row) {
        if (files[row].pageCount == 0)
            continue;
        const std::string name = FoldedCase(OutputCopyPath(outputFolder, files[row].path).filename().string());
        const auto [it, added] = firstRowOf.try_emplace(name, row);
        if (!added)
            earlier[row] = it->second;
    }
    return earlier;
}

std::string SharedOutputNameReason(const FileEntry &earlier, const std::filesystem::path &output)
{
    return "its copy would take the name '" + output.filename().string() + "' that the copy of '" +
           earlier.path.string() + "' takes in the output folder; rename one of them";
}

bool IsSameFolder(const std::filesystem::path &a, const std::filesystem::path &b)
{
    struct stat first {}, second {};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

} // namespace app
