// Taking a stamping back: a file whose newest revision is exactly one complete update of ours is
// cut back to the bytes it had before that update.
#pragma once

#include "engine/document.h"

#include <cstdint>
#include <filesystem>

namespace engine {

struct UndoReport {
    std::int64_t removedBytes = 0;
    std::int64_t length = 0;  // the file's length now
};

// Opens `path` for stamping (locked against runs), checks that its tail is one complete update
// of ours that nothing followed, cuts it off and flushes the file; then, with `check`, opens the
// cut-back file and reads its pages as a reader would. On any refusal the file is untouched.
Result<UndoReport> UndoNewestUpdate(const std::filesystem::path &path, bool check = true);

} // namespace engine
