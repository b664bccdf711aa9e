// A batch spread by GNU parallel, as docs/MANY_FILES.md shows it: the list of files cut into
// pieces, each piece given to a plattero-cli on its standard input (--files-from -), four job
// slots at a time; the JSON lines of all the runs gathered into one report. On one machine here;
// --sshlogin spreads the same command line over machines.
#include "tests/files/cli_program.h"
#include "tests/support/pdf_checks.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace testing_support;
using cli_program::Home;
using cli_program::Lines;
namespace fs = std::filesystem;

constexpr int kFiles = 200;

std::size_t Count(const std::string &text, const std::string &part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

TEST(GnuParallel, FourJobSlotsStampEveryFileOnceAndTheirJsonLinesMakeOneReport)
{
    if (RunProgram({"parallel", "--version"}).exitCode != 0)
        GTEST_SKIP() << "GNU parallel is not installed (Debian package 'parallel', which scripts/install-deps.sh "
                        "installs); the run over several job slots is not tested";
    Home home;
    TempDir in, work;
    std::string list;
    std::vector<fs::path> files;
    for (int i = 0; i < kFiles; ++i) {
        files.push_back(WritePlainPdf(in.path(), "doc-" + std::to_string(1000 + i) + ".pdf", 2));
        list += files.back().string() + "\n";
    }
    WriteFile(work / "list.txt", list);

    // 25 names per job, 4 jobs at a time; -q hands the words to plattero-cli as they are.
    const std::string script = "cd '" + work.path().string() + "' && HOME='" + home.path().string() +
                               "' XDG_CONFIG_HOME='" + home.config().string() +
                               "' parallel --will-cite --jobs 4 --pipe -N 25 --joblog jobs.log -q '" PLATTERO_CLI
                               "' --files-from - --json --quiet --mode overwrite --text 'Stamp \\p' "
                               "< list.txt > report.jsonl 2> errors.txt";
    const CommandResult ran = RunProgram({"sh", "-c", script});
    ASSERT_EQ(ran.exitCode, 0) << ran.output << ReadFile(work / "errors.txt");
    EXPECT_EQ(ReadFile(work / "errors.txt"), "");

    // Eight jobs, each a plattero-cli that ended with 0.
    const auto jobs = Lines(ReadFile(work / "jobs.log"));
    ASSERT_EQ(jobs.size(), 9u) << ReadFile(work / "jobs.log"); // a heading and one line per job

    // One report of 200 lines, read by Python's json module: every file once, stamped.
    const std::string check = R"(
import json, sys
seen = {}
for line in open(sys.argv[1], encoding="utf-8"):
    row = json.loads(line)
    seen[row["path"]] = seen.get(row["path"], 0) + 1
    assert row["status"] == "stamped" and row["pages_stamped"] == 2, line
print(len(seen), sum(seen.values()))
)";
    const CommandResult report = RunProgram({"python3", "-c", check, (work / "report.jsonl").string()});
    EXPECT_EQ(report.exitCode, 0) << report.output;
    EXPECT_EQ(report.output, std::to_string(kFiles) + " " + std::to_string(kFiles) + "\n");

    // Each file holds one update of ours, and its pages one stamp each.
    for (const fs::path &file : files) {
        const std::string bytes = ReadFile(file);
        EXPECT_EQ(Count(bytes, "%Plattero update of the first "), 1u) << file;
        EXPECT_EQ(Count(PdfText(file), "Stamp "), 2u) << file;
    }
}

} // namespace
