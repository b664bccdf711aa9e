// What runs that were killed left behind: staging folders with a copy of a document in them,
// half-rebuilt documents, converted pictures. They are recognised by their names and owner and
// by no living run holding them (see platform/private_folder.h), and removed when a run first
// works in their folder.
#pragma once

#include <filesystem>
#include <string_view>

namespace app {

// Removes the abandoned private folders named prefix... in folder, the first time it is asked
// for that folder and prefix in the life of the program.
void RemoveLeftoversOnce(const std::filesystem::path &folder, std::string_view prefix);

} // namespace app
