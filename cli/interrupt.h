// Ctrl-C during a run acts as the desktop program's stop button: the files in progress are
// finished (never left half-written) and no further file is touched. A second Ctrl-C
// ends the program at once; the updates being appended are cut off first, so every file in
// progress is left as it was (a rebuild in progress never touched its document; its private
// folder is removed by the next run).
#pragma once

#include "cli/parallel_run.h"

namespace cli {

class StopOnInterrupt {
public:
    explicit StopOnInterrupt(ParallelRun &run);
    ~StopOnInterrupt();
    StopOnInterrupt(const StopOnInterrupt &) = delete;
    StopOnInterrupt &operator=(const StopOnInterrupt &) = delete;
};

} // namespace cli
