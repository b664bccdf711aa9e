// The program's version: one number, set in the project's CMakeLists.txt. The front ends add the git
// revision they were built from; what goes into documents is the number alone, so that stamped bytes
// do not change with every commit.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// "0.1.0"
std::string_view Version();

// "0.1.0 (git 5798ae9c1a2b)", or the number alone when the revision is empty (not built from a
// checkout).
std::string VersionWithRevision(std::string_view revision);

} // namespace platform
