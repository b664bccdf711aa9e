// Which version stamped a file: plattero-cli --version, and the version number in the comment line
// and default producer of every update (the number alone: a git revision there would change the
// stamped bytes with every commit).
#include "platform/version.h"
#include "tests/files/cli_program.h"
#include "tests/support/pdf_checks.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

using namespace testing_support;
using cli_program::Home;
using cli_program::RunCli;

TEST(Version, NamedByTheProgramAndInEveryUpdate)
{
    const std::string number(platform::Version());
    ASSERT_TRUE(std::regex_match(number, std::regex("[0-9]+\\.[0-9]+\\.[0-9]+"))) << number;

    Home home;
    const auto shown = RunCli(home, {"--version"});
    EXPECT_EQ(shown.exitCode, 0) << shown.err;
    // "plattero-cli 0.1.0", with " (git 5798ae9c1a2b)" or " (git 5798ae9c1a2b-dirty)" from a checkout.
    EXPECT_TRUE(std::regex_match(shown.out, std::regex("plattero-cli " + std::regex_replace(number, std::regex("\\."), "\\.") +
                                                       "( \\(git [0-9a-f]{12}(-dirty)?\\))?\n")))
        << shown.out;

    TempDir dir;
    const auto file = WritePlainPdf(dir.path(), "a.pdf");
    const std::string original = ReadFile(file);
    const auto stamped = RunCli(home, {"--text", "Draft", "--mode", "overwrite", file.string()});
    ASSERT_EQ(stamped.exitCode, 0) << stamped.err;
    const std::string bytes = ReadFile(file);
    ASSERT_EQ(bytes.compare(0, original.size(), original), 0) << "the original bytes stay a prefix";
    const std::string update = bytes.substr(original.size());
    const std::string startLine = "\r%Plattero update of the first " + std::to_string(original.size()) + " bytes\r";
    EXPECT_EQ(update.rfind(startLine + "%Corvane Plattero " + number + "\r", 0), 0u) << update.substr(0, 100);
    EXPECT_EQ(update.find("git"), std::string::npos);
    // A document without a producer gets ours, as every reader shows it.
    EXPECT_EQ(PdfinfoField(file, "Producer"), "Corvane Plattero " + number);
}

} // namespace
