// A whole document stamped through the engine, as most file tests do it: opened (with the given
// passwords), every page selected, one job filled by the test, processed and closed.
#pragma once

#include "stamper/stamp_job.h"

#include <filesystem>
#include <functional>
#include <string>

namespace testing_support {

struct EveryPageOptions {
    std::string ownerPassword;  // empty: none given
    std::string userPassword;
    // Called with the job once it was processed (to read what it found).
    std::function<void(const engine::StampJob &)> processed{};
    // The stamper's last error once it was closed.
    std::string *lastError = nullptr;
};

// The open's answer when the document did not open, else Process's answer when it was not 1,
// else CloseDocument's.
int StampEveryPage(const std::filesystem::path &file, const std::function<void(engine::StampJob &)> &fill,
                   const EveryPageOptions &options = {});

} // namespace testing_support
