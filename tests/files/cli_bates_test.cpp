// Bates numbers across a batch: "\N[ABC000101]" numbers every stamped page of the run, from file to
// file in the order of the list, the same with one job or two; the production log's rows; numbers
// read back with pdftotext.
#include "tests/files/cli_program.h"
#include "tests/support/pdf_checks.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using namespace testing_support;
using cli_program::Contains;
using cli_program::Home;
using cli_program::Lines;
using cli_program::RunCli;
namespace fs = std::filesystem;

// The numbers on each page of a file, read back with pdftotext ("-" for a page without one).
std::vector<std::string> NumbersOn(const fs::path &file, int pages)
{
    std::vector<std::string> numbers;
    for (int page = 1; page <= pages; ++page) {
        const std::string text = PdfText(file, page);
        // Only the first "Bates " on a page is read, so a second number on the same page would not
        // be noticed here.
        const std::size_t at = text.find("Bates ");
        // Skips the 6 characters of "Bates " and stops at the next space, line break or form feed:
        // with the label at 0 and a line break at 15, the length is 15 - 0 - 6 = 9, which gives
        // "ABC000101". Without such an end the length is huge and substr cuts it off at the end of
        // the text.
        numbers.push_back(at == std::string::npos ? "-" : text.substr(at + 6, text.find_first_of(" \n\f", at + 6) - at - 6));
    }
    return numbers;
}

// A new set of three PDF files and a log folder for one run. Stamping overwrites the files, so a
// test that runs the program once per job count needs a new set each time.
struct Documents {
    Documents()
    {
        // The page counts differ, so numbers given out in another file order would fall on other
        // pages. Index 0, 1 and 2 in files stand for 2, 3 and 4 pages.
        for (int pages : {2, 3, 4})
            files.push_back(WritePlainPdf(in.path(), "doc" + std::to_string(pages) + ".pdf", pages));
    }
    // Adds the files last and in the order of the member list, which is the order the expected
    // numbers follow.
    std::vector<std::string> Arguments(std::vector<std::string> extra) const
    {
        extra.insert(extra.end(), {"--text", "Bates \\N[ABC000101]", "--mode", "overwrite", "--bates-log",
                                   (logs / "log.csv").string()});
        for (const fs::path &file : files)
            extra.push_back(file.string());
        return extra;
    }
    std::string Log() const { return ReadFile(logs / "log.csv"); }

    // The log has its own folder, apart from the documents.
    TempDir in, logs;
    std::vector<fs::path> files;
};

// The first file takes 101 and 102, the second 103 to 105, the third 106 to 109. With two jobs the
// result must be the same, so numbers have to follow the list and not the order in which files are
// finished.
TEST(CliBates, NumbersContinueFromFileToFileWithOneJobOrTwo)
{
    for (const char *jobs : {"1", "2"}) {
        SCOPED_TRACE(std::string("--jobs ") + jobs);
        Home home;
        Documents documents;
        const auto result = RunCli(home, documents.Arguments({"--jobs", jobs}));
        EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
        EXPECT_EQ(NumbersOn(documents.files[0], 2), (std::vector<std::string>{"ABC000101", "ABC000102"}));
        EXPECT_EQ(NumbersOn(documents.files[1], 3), (std::vector<std::string>{"ABC000103", "ABC000104", "ABC000105"}));
        EXPECT_EQ(NumbersOn(documents.files[2], 4),
                  (std::vector<std::string>{"ABC000106", "ABC000107", "ABC000108", "ABC000109"}));
        // Comparing the whole log also fixes the header, the order of the rows and that there are
        // no others.
        EXPECT_EQ(documents.Log(), "path,first number,last number,pages,status\n" +
                                       documents.files[0].string() + ",ABC000101,ABC000102,2,stamped\n" +
                                       documents.files[1].string() + ",ABC000103,ABC000105,3,stamped\n" +
                                       documents.files[2].string() + ",ABC000106,ABC000109,4,stamped\n");
        EXPECT_TRUE(Contains(result.err, "Bates numbers: ABC000101 to ABC000109; the next run starts at ABC000110"))
            << result.err;
    }
}

// "2-" leaves out each first page, so the files use 1, 2 and 3 numbers: 7, then 8 and 9, then 10
// to 12. --bates-start replaces the 101 of the text but keeps its prefix and six digits, giving
// ABC000007.
TEST(CliBates, PagesNotStampedGetNoNumber)
{
    Home home;
    Documents documents;
    const auto result = RunCli(home, documents.Arguments({"--pages", "2-", "--bates-start", "7"}));
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    EXPECT_EQ(NumbersOn(documents.files[0], 2), (std::vector<std::string>{"-", "ABC000007"}));
    EXPECT_EQ(NumbersOn(documents.files[1], 3), (std::vector<std::string>{"-", "ABC000008", "ABC000009"}));
    EXPECT_EQ(NumbersOn(documents.files[2], 4), (std::vector<std::string>{"-", "ABC000010", "ABC000011", "ABC000012"}));
    // The pages column counts the numbered pages: 3 for this file of 4 pages.
    EXPECT_TRUE(Contains(documents.Log(), documents.files[2].string() + ",ABC000010,ABC000012,3,stamped\n"))
        << documents.Log();
}

// The middle file fails, so both neighbours can be checked: the last file must still start at 106,
// leaving 103 to 105 unused and recorded in the log.
TEST(CliBates, AFailingFileKeepsItsNumbersAndTheLogSaysSo)
{
    for (const char *jobs : {"1", "2"}) {
        SCOPED_TRACE(std::string("--jobs ") + jobs);
        Home home;
        Documents documents;
        const std::string middle = ReadFile(documents.files[1]);
        chmod(documents.files[1].c_str(), 0444); // listed and counted, but it cannot be stamped in place
        const auto result = RunCli(home, documents.Arguments({"--jobs", jobs}));
        EXPECT_EQ(result.exitCode, 1) << result.out << result.err;
        EXPECT_TRUE(ReadFile(documents.files[1]) == middle);
        EXPECT_EQ(NumbersOn(documents.files[0], 2), (std::vector<std::string>{"ABC000101", "ABC000102"}));
        EXPECT_EQ(NumbersOn(documents.files[2], 4),
                  (std::vector<std::string>{"ABC000106", "ABC000107", "ABC000108", "ABC000109"}))
            << "not renumbered";
        const auto rows = Lines(documents.Log());
        // The header and three files; rows[2] is the middle file and is only safe to read once the
        // size is known.
        ASSERT_EQ(rows.size(), 4u) << documents.Log();
        // Only the start of the row is compared, which leaves the cause of the failure open. The
        // status contains a comma, hence the opening quote of a CSV field.
        EXPECT_EQ(rows[2].rfind(documents.files[1].string() + ",ABC000103,ABC000105,3,\"failed, numbers reserved: ", 0),
                  0u)
            << rows[2];
    }
}

TEST(CliBates, UsageOfTheBatesOptions)
{
    Home home;
    Documents documents;
    for (const auto &[args, says] : std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{"--bates-start", "-4"}, "is not a Bates number"},
             {{"--bates-start", "12x"}, "is not a Bates number"},
             {{"--bates-log", (documents.in / "no-such-folder" / "log.csv").string()}, "cannot write the Bates log"},
         }) {
        // The case's own arguments are const, so the text and the file are added to a copy.
        std::vector<std::string> all = args;
        all.insert(all.end(), {"--text", "\\N[A1]", documents.files[0].string()});
        const auto result = RunCli(home, all);
        EXPECT_EQ(result.exitCode, 2) << result.err;
        EXPECT_TRUE(Contains(result.err, says)) << result.err;
    }
    EXPECT_TRUE(Contains(RunCli(home, {"--help"}).out, "\\N[ABC000101+2] counts in steps of 2"));
}

} // namespace
