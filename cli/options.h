// What the command line asks for, parsed but not yet checked against the file system.
#pragma once

#include "app/core/profile.h"
#include "platform/result.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace cli {

struct Options {
    bool help = false;
    bool version = false;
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
    std::optional<std::filesystem::path> filesFrom;  // a list of files to stamp; "-": standard input
    bool nulSeparated = false;  // -0: the list's names end with NUL bytes, not line breaks
    bool json = false;          // one JSON object per file on standard output
    bool skipStamped = false;   // leave files whose newest revision is an update of ours alone
    std::optional<long long> batesStart;          // the run's first Bates number
    std::optional<std::filesystem::path> batesLog; // the production log (CSV)
    std::optional<engine::StampsAs> stampsAs;     // --stamps-as: instead of the profile's setting
    bool allowSignedChanges = false;              // --allow-signed-changes
    bool undo = false;                            // --undo: take the newest update of ours back
};

// The most files stamped at a time that --jobs takes.
inline constexpr std::size_t kMaxJobs = 256;

// The processor cores this process may run on (at least 1, at most kMaxJobs).
std::size_t ProcessorCount();

// The options, or an Error of kind Usage saying what is wrong and what to do instead.
platform::Result<Options> ParseOptions(const std::vector<std::string> &args);

std::string HelpText();

} // namespace cli
