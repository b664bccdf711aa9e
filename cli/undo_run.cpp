/*
 * Gathers the named files first, from the arguments and then from the list file, and only when the
 * whole list stands hands them one by one to the engine, printing a row after each. A command line
 * that needs fixing is therefore refused before any file is changed, while a file that fails does
 * not keep the later ones from their turn.
 */
#include "cli/undo_run.h"

#include "cli/job.h"
#include "cli/json_text.h"
#include "engine/undo.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace cli {

namespace {

// Quiet drops only the plain line of a success: failures still print, and JSON rows print whatever
// quiet says.
void PrintRow(const Options &options, const std::filesystem::path &file, const engine::Result<engine::UndoReport> &undone)
{
    if (options.json) {
        std::string line = "{\"path\":" + JsonString(file.string()) + ",\"status\":" +
                           (undone ? std::string("\"undone\",\"bytes_removed\":") + std::to_string(undone->removedBytes)
                                   : std::string("\"failed\",\"reason\":") + JsonString(undone.error().message)) +
                           "}\n";
        std::fputs(line.c_str(), stdout);
    } else if (undone) {
        if (!options.quiet)
            std::printf("%s: Undone. (%lld bytes of the newest update removed)\n", file.c_str(),
                        static_cast<long long>(undone->removedBytes));
    } else {
        std::printf("%s: Failed. %s\n", file.c_str(), undone.error().message.c_str());
    }
    // Standard output into a pipe is buffered in blocks; flushing per row lets a reading program
    // follow the run file by file.
    std::fflush(stdout);
}

} // namespace

int RunUndo(const Options &options)
{
    std::vector<std::filesystem::path> files;
    for (const std::filesystem::path &input : options.inputs) {
        std::error_code ec;
        // With an error code the test does not throw: a missing path counts as no folder, stays in
        // the list and is left to the engine.
        if (std::filesystem::is_directory(input, ec)) {
            std::fprintf(stderr, "plattero-cli: --undo takes files, not folders: '%s'\n", input.c_str());
            return 2;
        }
        files.push_back(input);
    }
    if (options.filesFrom) {
        auto listed = ReadFileList(*options.filesFrom, options.nulSeparated);
        if (!listed) {
            std::fprintf(stderr, "plattero-cli: %s\n", listed.error().message.c_str());
            return 2;
        }
        files.insert(files.end(), listed->begin(), listed->end());
    }
    if (files.empty()) {
        std::fprintf(stderr, "plattero-cli: --undo needs the files whose newest stamping to take back\n");
        return 2;
    }
    int status = 0;
    for (const std::filesystem::path &file : files) {
        const auto undone = engine::UndoNewestUpdate(file, options.checkResults);
        if (!undone)
            status = 1;
        PrintRow(options, file, undone);
    }
    return status;
}

} // namespace cli
