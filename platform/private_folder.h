// Folders of our own, for files that must not be seen before they are complete (a backup, a
// copy, a rebuilt document) or that nobody else may read (converted pictures): mode 0700, a
// random name after a known prefix, and locked while in use. A run that is killed leaves its
// folder behind; the next run recognises it (our prefix, our owner, nobody holding its lock) and
// removes it.
#pragma once

#include "platform/result.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class PrivateFolder {
public:
    // A new folder "<prefix>XXXXXX" inside parent, or why it cannot be made.
    static Result<PrivateFolder> Create(const std::filesystem::path &parent, std::string_view prefix);
    // The same inside the folder behind parentDescriptor (kept as a duplicate); parentPath names it.
    static Result<PrivateFolder> CreateAt(int parentDescriptor, const std::filesystem::path &parentPath,
                                          std::string_view prefix);

    PrivateFolder(PrivateFolder &&other) noexcept;
    PrivateFolder &operator=(PrivateFolder &&other) noexcept;
    PrivateFolder(const PrivateFolder &) = delete;
    PrivateFolder &operator=(const PrivateFolder &) = delete;
    // Removes the folder with the files in it (and the folders of ours with the same prefix in it).
    ~PrivateFolder();

    // The folder itself (open for reading, holding its lock) and the folder it lies in.
    int descriptor() const { return descriptor_; }
    int parent() const { return parent_; }
    const std::string &name() const { return name_; }
    std::filesystem::path path() const { return parentPath_ / name_; }

private:
    PrivateFolder() = default;
    void Remove();

    int descriptor_ = -1;
    int parent_ = -1;
    std::filesystem::path parentPath_;
    std::string name_;
    std::string prefix_;
};

// Removes the folders of runs that ended without removing them (killed): the folders in parent
// whose names are prefix and six letters or digits, owned by this user with mode 0700, that no
// living run holds. Their files go with them, and folders of ours in them; a folder holding any
// other sub-folder is left as it is.
// Answers how many were removed.
int RemoveAbandonedFolders(const std::filesystem::path &parent, std::string_view prefix);

} // namespace platform
