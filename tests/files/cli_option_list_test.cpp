// The one list of plattero-cli's options, which the parser and the generated shell completions
// read: every option is described in --help (which is also the manual page), and every word the
// completions offer is a value the program takes.
#include "cli/option_list.h"
#include "tests/files/cli_program.h"

#include <gtest/gtest.h>

namespace {

using cli_program::Contains;
using cli_program::Home;
using cli_program::RunCli;

TEST(CliOptionList, EveryOptionIsDescribedAndEveryOfferedWordIsTaken)
{
    Home home;
    const auto help = RunCli(home, {"--help"});
    ASSERT_EQ(help.exitCode, 0);
    for (const cli::OptionSpec &option : cli::OptionList()) {
        EXPECT_TRUE(Contains(help.out, std::string(option.name))) << option.name << " is not in --help";
        EXPECT_FALSE(option.summary.empty()) << option.name;

        // (The fonts offered are the very list the parser looks names up in.)
        for (const std::string_view word : option.words) {
            // No file given: the command line is refused for that reason alone, after the value was read.
            const auto result = RunCli(home, {std::string(option.name), std::string(word), "--text", "x"});
            EXPECT_EQ(result.exitCode, 2) << option.name << " " << word;
            EXPECT_TRUE(Contains(result.err, "no files given")) << option.name << " " << word << ": " << result.err;
        }
    }
}

} // namespace
