// What the command line asks for, parsed but not yet checked against the file system.
#pragma once

#include "app/core/profile.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace cli {

struct Options {
    bool help = false;
    bool quiet = false;
    bool checkResults = true;  // --no-check switches the reading back of every result off
    std::vector<std::filesystem::path> inputs;  // files and folders, in the order given
    std::optional<std::filesystem::path> profile;
    std::optional<app::OutputMode> mode;
    std::optional<std::filesystem::path> output;
    std::optional<app::PageChoice> pages;
    std::optional<app::StampRecord> textStamp;  // --text and its companions: replaces the profile's stamps
    std::optional<std::int32_t> opacity;  // --opacity: every stamp of this run, in percent
    std::optional<std::filesystem::path> passwordFile;
    std::size_t jobs = 1;  // files stamped at a time; 0: one per processor core (ProcessorCount)
};

// The most files stamped at a time that --jobs takes.
inline constexpr std::size_t kMaxJobs = 256;

// The processor cores this process may run on (at least 1, at most kMaxJobs).
std::size_t ProcessorCount();

// A command line that cannot be run: what is wrong and what to do instead.
struct UsageError {
    std::string message;
};

std::variant<Options, UsageError> ParseOptions(const std::vector<std::string> &args);

std::string HelpText();

} // namespace cli
