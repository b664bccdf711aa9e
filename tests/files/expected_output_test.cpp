// Repeatable output: with SOURCE_DATE_EPOCH set, plattero-cli stamping the same small documents
// gives exactly the files kept in tests/expected, byte for byte, in both routes and for a file
// stamped a second time. After a deliberate change of what the writer writes, regenerate them
// with scripts/update-expected-outputs.sh and look at the difference before committing it.
#include "tests/files/cli_program.h"
#include "tests/support/pdf_checks.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using namespace testing_support;
using cli_program::Home;
using cli_program::RunCli;

constexpr const char *kEpoch = "1700000000"; // 2023-11-14 22:13:20 UTC

std::filesystem::path ExpectedFile(const std::string &name)
{
    return std::filesystem::path(PLATTERO_SOURCE_DIR) / "tests" / "expected" / name;
}

bool Regenerating() { return std::getenv("PLATTERO_UPDATE_EXPECTED") != nullptr; }

// The first offset where the two differ, for the failure message.
std::size_t FirstDifference(const std::string &a, const std::string &b)
{
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    return i;
}

void ExpectSameAsKept(const std::filesystem::path &file, const std::string &name)
{
    const std::string bytes = ReadFile(file);
    if (Regenerating()) {
        WriteFile(ExpectedFile(name), bytes);
        return;
    }
    ASSERT_TRUE(std::filesystem::exists(ExpectedFile(name))) << ExpectedFile(name);
    const std::string kept = ReadFile(ExpectedFile(name));
    if (bytes != kept) {
        const std::size_t at = FirstDifference(bytes, kept);
        ADD_FAILURE() << name << ": " << bytes.size() << " bytes, kept " << kept.size()
                      << "; first difference at offset " << at << ": '" << bytes.substr(at, 40) << "' against '"
                      << kept.substr(at, 40) << "'";
    }
}

std::vector<std::string> StampArgs(const std::filesystem::path &file)
{
    return {"--text", "Page \\p of \\c, \\d \\t", "--font", "Helvetica", "--position", "bottom-center", "--mode",
            "overwrite", file.string()};
}

TEST(ExpectedOutput, SameInputSameBytes)
{
    Home home;
    TempDir dir;
    // Update route: a classic table.
    const auto updated = WritePlainPdf(dir.path(), "update.pdf", 2);
    // Update route after a cross-reference stream (qpdf writes it with an identifier of its content).
    const auto plain = WritePlainPdf(dir.path(), "plain.pdf", 2);
    const auto streamed = dir.path() / "stream-update.pdf";
    ASSERT_EQ(RunProgram({"qpdf", "--object-streams=generate", "--deterministic-id", plain.string(), streamed.string()})
                  .exitCode,
              0);
    // Rebuild route: a damaged table.
    const auto rebuilt = dir.path() / "rebuild.pdf";
    WriteFile(rebuilt, ShiftedObjects(PlainPdf(2)));
    const cli_program::Environment epoch{{"SOURCE_DATE_EPOCH", kEpoch}, {"TZ", "Pacific/Auckland"}};

    for (const auto &file : {updated, streamed, rebuilt}) {
        SCOPED_TRACE(file.filename().string());
        const auto result = RunCli(home, StampArgs(file), epoch);
        ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
        ExpectSameAsKept(file, file.filename().string());
        // The date and time fields show the given moment, in UTC whatever the time zone.
        EXPECT_NE(PdfText(file, 2).find("Page 2 of 2, 11-14-2023 22:13:20"), std::string::npos) << PdfText(file, 2);
    }

    // Stamped again: a second update of its own, with other resource names than the first.
    const auto result = RunCli(home, StampArgs(updated), epoch);
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    ExpectSameAsKept(updated, "update-twice.pdf");
    std::string report;
    EXPECT_EQ(QpdfCheck(updated, "", &report), 0) << report;
}

} // namespace
