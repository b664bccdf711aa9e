// Ctrl-C during a run acts as the desktop program's stop button: the files in progress are
// finished (never left half-written) and no further file is touched. A second Ctrl-C
// ends the program at once.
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
