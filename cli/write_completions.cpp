// Writes the bash, zsh and fish completions of plattero-cli into the folder given, at build time.
#include "cli/completion_scripts.h"
#include "cli/option_list.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Checks the stream once, after close: a failed open makes the later steps fail too, and buffered
// text may meet a full disk only when close flushes it.
bool WriteFile(const std::filesystem::path &path, const std::string &text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
        std::fprintf(stderr, "write_completions: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fputs("Usage: write_completions FOLDER\n", stderr);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::error_code error;
    // The error is not looked at here: if the folder could not be made, the first WriteFile fails
    // and names the path.
    std::filesystem::create_directories(folder, error);
    const auto options = cli::OptionList();
    // The chain stops at the first file that fails, so the ones after it are not written.
    const bool written = WriteFile(folder / "plattero-cli", cli::BashCompletion(options)) &&
                         WriteFile(folder / "_plattero-cli", cli::ZshCompletion(options)) &&
                         WriteFile(folder / "plattero-cli.fish", cli::FishCompletion(options));
    return written ? 0 : 1;
}
