// plattero-cli on small documents of its own: a custom page range in the profile that cannot be
// read refuses the run as --pages would, an unknown --font is a note, and negative offsets move
// the stamp left and up.
#include "tests/files/batch_checks.h"
#include "tests/files/cli_program.h"
#include "tests/support/pdf_checks.h"

#include <gtest/gtest.h>

namespace {

using namespace testing_support;
using cli_program::Contains;
using cli_program::Home;
using cli_program::RunCli;

// The text continues a [Set] section that the caller has opened, because stCount belongs there,
// and then opens [st0]. Page settings therefore go between "[Set]\n" and this constant, and each
// must end in a newline or it would run into stCount.
constexpr const char *kOneStamp = "stCount=1\n[st0]\nscheck=1\nstype=0\nstext=Checked\n";

TEST(CliChecks, ACustomRangeOfTheProfileThatCannotBeReadRefusesTheRun)
{
    Home home;
    TempDir in, out;
    const auto pdf = WritePlainPdf(in.path(), "report.pdf", 3);
    const std::string original = ReadFile(pdf);
    const struct {
        const char *settings;
        int exitCode;
        const char *says;
    } cases[] = {
        {"psel=5\ncpages=1;2\n", 2, "Analysis syntax error,near by '1;2'"},
        {"psel=5\ncpages=2 - 3\n", 2, "Analysis syntax error,near by '2 - 3'"},
        {"psel=5\ncpages=\n", 2, "Invalid custom pages range!"},
        {"psel=5\ncpages=,,\n", 2, "Analysis syntax error,near by ',,'"},
        // A range that is not the selection is not used, and not checked.
        {"psel=0\ncpages=1;2\n", 0, ""},
        {"psel=5\ncpages=2-\n", 0, ""},
    };
    // The rows share one output folder, so their order matters: the refused rows come first and
    // expect it to be empty, while an accepted row leaves a report.pdf there. A new refused row
    // belongs above the accepted ones.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.settings);
        home.WriteProfile(std::string("[Set]\n") + c.settings + kOneStamp);
        const auto result = RunCli(home, {"--output", out.path().string(), pdf.string()});
        EXPECT_EQ(result.exitCode, c.exitCode) << result.out << result.err;
        EXPECT_TRUE(Contains(result.err, c.says)) << result.err;
        if (c.exitCode == 2) {
            EXPECT_TRUE(Contains(result.err, "--pages")) << "says what to do instead: " << result.err;
            EXPECT_EQ(result.out, "");
            EXPECT_TRUE(std::filesystem::is_empty(out.path()));
        }
    }
    // --pages overrides the profile's range, and the run goes ahead.
    home.WriteProfile(std::string("[Set]\npsel=5\ncpages=1;2\n") + kOneStamp);
    // Page 2 is a range the profile does not name, so a stamp on page 2 alone can only come from
    // the option. The unreadable "1;2" is still in the profile during this run.
    const auto given = RunCli(home, {"--pages", "2", "--output", out.path().string(), pdf.string()});
    EXPECT_EQ(given.exitCode, 0) << given.err;
    batch_checks::ExpectStampTextOnPages(out / "report.pdf", "Checked", {2}, 3);
    EXPECT_EQ(ReadFile(pdf), original);
}

TEST(CliChecks, AnUnknownFontIsANoteAndTheRunGoesOn)
{
    Home home;
    TempDir in, out;
    const auto pdf = WritePlainPdf(in.path(), "report.pdf");
    const auto unknown = RunCli(home, {"--text", "Substituted", "--font", "NoSuchFont", "--output", out.path().string(),
                                    pdf.string()});
    EXPECT_EQ(unknown.exitCode, 0) << unknown.err;
    // The message is checked in two pieces because the font named between them depends on what the
    // machine has installed.
    EXPECT_TRUE(Contains(unknown.err, "plattero-cli: note: the font 'NoSuchFont' is not installed;")) << unknown.err;
    EXPECT_TRUE(Contains(unknown.err, "is used in its place.")) << unknown.err;
    // This has to be read before the next run, which writes its copy under the same name.
    EXPECT_TRUE(Contains(PdfText(out / "report.pdf"), "Substituted"));

    // The lower-case spelling checks that an installed font is found whatever the case of its
    // name. The machine running the test needs DejaVu Sans, or the note appears and the check
    // fails.
    const auto installed = RunCli(home, {"--text", "Installed", "--font", "dejavu sans", "--output",
                                      out.path().string(), pdf.string()});
    EXPECT_EQ(installed.exitCode, 0) << installed.err;
    EXPECT_FALSE(Contains(installed.err, "note:")) << installed.err;
    const auto standard = RunCli(home, {"--text", "Standard", "--font", "Courier", "--output", out.path().string(),
                                     pdf.string()});
    EXPECT_FALSE(Contains(standard.err, "note:")) << standard.err;
    // This is the same missing font as in the first run, so the note would be due here and only
    // --quiet holds it back.
    const auto quiet = RunCli(home, {"--quiet", "--text", "Quiet", "--font", "NoSuchFont", "--output",
                                  out.path().string(), pdf.string()});
    EXPECT_EQ(quiet.exitCode, 0);
    EXPECT_EQ(quiet.err, "");
}

TEST(CliChecks, NegativeOffsetsMoveTheStampLeftAndUp)
{
    Home home;
    TempDir in;
    const auto pdf = WritePlainPdf(in.path(), "report.pdf");
    // The red text at the bottom right, first flush with the corner, then moved.
    const auto redBoxWith = [&](const std::string &offset) {
        TempDir out;
        const auto result = RunCli(home, {"--text", "MMMM", "--size", "30", "--color", "FF0000", "--position",
                                       "bottom-right", "--offset", offset, "--output", out.path().string(), pdf.string()});
        EXPECT_EQ(result.exitCode, 0) << offset << ": " << result.err;
        return RedBox(out / "report.pdf", 1, 72);
    };
    const ColorBox flush = redBoxWith("0,0");
    const ColorBox moved = redBoxWith("-40,-25");
    // Without a box found in both copies the differences below would mean nothing, so the test
    // stops here.
    ASSERT_TRUE(flush.found);
    ASSERT_TRUE(moved.found);
    // Both edges of each axis are compared, so the stamp must move as a whole and not be cut or
    // resized: a box from x 420 to 500 has to land at 380 to 460. Y counts downward here, so -25
    // is a move up.
    EXPECT_NEAR(moved.xMax - flush.xMax, -40, 1);
    EXPECT_NEAR(moved.xMin - flush.xMin, -40, 1);
    EXPECT_NEAR(moved.yMax - flush.yMax, -25, 1);
    EXPECT_NEAR(moved.yMin - flush.yMin, -25, 1);
}

} // namespace
