// plattero-cli tried as a new user would: the help text, and command lines that cannot run,
// which must say what to do instead and touch nothing.
#include "tests/files/batch_checks.h"
#include "tests/files/cli_program.h"

#include <gtest/gtest.h>

namespace {

using namespace testing_support;
using cli_program::Contains;
using cli_program::Home;
using cli_program::RunCli;

// Both spellings of the flag have to exit with 0 and show the same topics. Each topic is looked
// for as a piece of the output, so the wording around it may change, but dropping an option name,
// a mode or the exit status section from the help fails here.
TEST(CliUsage, Help)
{
    Home home;
    for (const char *flag : {"--help", "-h"}) {
        const auto result = RunCli(home, {flag});
        EXPECT_EQ(result.exitCode, 0);
        for (const char *topic : {"Usage: plattero-cli", "--mode", "overwrite", "backup", "folder", "--output",
                                  "--pages", "--profile", "--text", "--font", "--size", "--color", "--position",
                                  "bottom-right", "--rotate", "--offset", "--underlay", "--no-embed", "--opacity", "--password-file",
                                  "PLATTERO_PASSWORD", "--quiet", "Exit status"})
            EXPECT_TRUE(Contains(result.out, topic)) << topic;
    }
}

TEST(CliUsage, ErrorsSayWhatToDoAndTouchNothing)
{
    Home home;
    // The input and output folders are separate so that the checks after the loop can be exact:
    // one must still hold its two files, the other must still be empty.
    TempDir in, out;
    const auto pdf = WritePlainPdf(in.path(), "report.pdf");
    const std::string original = ReadFile(pdf);
    const std::string file = pdf.string(), output = out.path().string();
    // This profile exists and can be read but defines no stamp, which takes a different error from
    // the profile path that does not exist.
    const std::string noStamps = (in / "empty.ini").string();
    WriteFile(noStamps, "[Set]\nmode=0\n");

    // Each row pairs a command line with a piece of the message it must produce. Most rows name
    // the good report.pdf, so the fault under test is what stops the run and not a missing file.
    // The row with a lone --text expects the complaint about its value, so that error comes before
    // "no files given". Limits are tried one step outside: 256 characters against 255, and -14401
    // against -14400.
    const struct {
        std::vector<std::string> args;
        std::string says;
    } cases[] = {
        {{}, "no files given"},
        {{"--text", "Draft"}, "no files given"},
        {{"--bogus", file}, "unknown option '--bogus'"},
        {{"--password", "secret", file}, "--password-file"},
        {{"--password=secret", file}, "PLATTERO_PASSWORD"},
        {{"--text"}, "--text needs a value"},
        {{"--quiet=yes", file}, "--quiet takes no value"},
        {{"--mode", "sideways", "--text", "X", file}, "use overwrite, backup or folder"},
        {{"--pages", "1;2", "--text", "X", file}, "Analysis syntax error,near by '1;2'"},
        {{"--text", "", file}, "--text is empty"},
        {{"--text", std::string(256, 'x'), file}, "longer than 255 characters"},
        {{"--text", "X", "--color", "red", file}, "six hex digits"},
        {{"--text", "X", "--position", "middle", file}, "bottom-right"},
        {{"--text", "X", "--offset", "-14401,3", file}, "from -14400 to 14400"},
        {{"--text", "X", "--offset", "5,99999", file}, "--offset -10,-5"},
        {{"--text", "X", "--offset", "5", file}, "--offset 20,10"},
        {{"--text", "X", "--size", "0", file}, "--size 24"},
        {{"--text", "X", "--rotate", "ninety", file}, "--rotate 45"},
        {{"--text", "X", "--opacity", "140", file}, "--opacity 40"},
        {{"--text", "X", "--opacity", "-1", file}, "from 0 (invisible) to 100 (opaque)"},
        {{"--text", "X", "--opacity", "half", file}, "--opacity 40"},
        {{"--font", "Courier", file}, "add --text TEXT"},
        {{"--underlay", file}, "add --text TEXT"},
        {{"--no-embed", file}, "add --text TEXT"},
        {{"--text", "X", "--mode", "overwrite", "--output", output, file}, "--output only applies to --mode folder"},
        {{"--text", "X", (in / "missing.pdf").string()}, "cannot find '" + (in / "missing.pdf").string() + "'"},
        {{"--profile", (in / "nowhere.ini").string(), file}, "does not exist. Leave out --profile"},
        {{file}, "has no enabled stamps"},
        {{"--profile", noStamps, file}, "give a quick text stamp with --text TEXT"},
        {{"--text", "X", "--output", (out / "missing").string(), file}, "Create it, or choose another folder"},
        {{"--text", "X", "--password-file", (in / "nowhere").string(), file}, "cannot read the password file"},
    };
    // The rows share one home and one report.pdf, so damage done by any of them is still visible
    // after the loop.
    for (const auto &c : cases) {
        std::string shown;
        // Arguments are cut to 20 characters for the failure text, which keeps the 256-character
        // row readable.
        for (const auto &a : c.args)
            shown += "'" + a.substr(0, 20) + "' ";
        const auto result = RunCli(home, c.args);
        EXPECT_EQ(result.exitCode, 2) << shown << "\n" << result.err;
        EXPECT_TRUE(Contains(result.err, c.says)) << shown << "\n" << result.err;
        EXPECT_TRUE(Contains(result.err, "plattero-cli: ")) << shown;
        // The complaint belongs in the error output alone, so a script that reads the normal
        // output gets nothing from a refused command.
        EXPECT_EQ(result.out, "") << shown;
    }
    EXPECT_EQ(ReadFile(pdf), original);
    EXPECT_TRUE(std::filesystem::is_empty(out.path()));
    // Comparing the whole set of names also catches a backup or temporary file left beside the
    // input.
    EXPECT_EQ(batch_checks::Names(in.path()),
              (std::set<std::string>{"report.pdf", "empty.ini"}));
}

TEST(CliUsage, EmptyFolderStampsNothing)
{
    Home home;
    TempDir in, out;
    WriteFile(in / "notes.txt", "no PDF here\n");
    // This command line is valid, and the folder simply holds no PDF. That is why the exit status
    // is 1 here, while the command lines refused above give 2.
    const auto result = RunCli(home, {"--text", "Draft", "--output", out.path().string(), in.path().string()});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(Contains(result.err, "no PDF documents found")) << result.err;
}

} // namespace
