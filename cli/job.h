// A run as the command line asks for it: the settings from the profile with the options laid
// over them, and the listed files with their passwords.
#pragma once

#include "app/core/batch_run.h"
#include "cli/options.h"

#include <string>
#include <variant>
#include <vector>

namespace cli {

// What the command line knows about a row that the run does not stamp.
struct RowNote {
    std::string_view status = app::kStatusReady;  // the row's text before the run
    std::string reason;                           // why such a row is not stamped
    std::string ifLocked;  // a row listed unopened: why, should the run find it locked
};

struct Job {
    std::vector<app::FileEntry> files;
    std::vector<RowNote> rows;  // one per file
    app::BatchSettings settings;
    std::vector<std::string> notes;  // worth knowing before the run, not stopping it
};

// Reads the profile, checks the output folder and lists the files: a file as given, a folder
// as the PDF documents directly in it (in name order), then the files of --files-from. A folder's
// files are opened for reading to see which are documents; so is a named or listed file when
// there is a terminal to ask for a password (a protected one is tried with the password, the user
// is asked for one, which is then tried for the files after it); otherwise the run opens it once,
// to stamp it. An Error of kind Usage when a path, the profile, the list or the password file
// needs fixing; then nothing has been written.
platform::Result<Job> PrepareJob(const Options &options);

// The names in a list of files (--files-from).
platform::Result<std::vector<std::filesystem::path>> ReadFileList(const std::filesystem::path &list, bool nulSeparated);

} // namespace cli
