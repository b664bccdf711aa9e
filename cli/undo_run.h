// plattero-cli --undo: each named file's newest update of ours taken back.
#pragma once

#include "cli/options.h"

namespace cli {

// Takes back the newest update of every file named (arguments and --files-from); one line per
// file ("Undone." or "Failed." and the reason; a JSON object with --json). The exit status: 0
// when every file was taken back, 1 when one was not, 2 for a command line that needs fixing.
int RunUndo(const Options &options);

} // namespace cli
