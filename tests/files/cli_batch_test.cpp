// plattero-cli driven by other programs: lists of files (--files-from, -0, standard input), one
// JSON object per file (read back with Python's json module), --skip-stamped and the exit codes.
#include "tests/files/batch_checks.h"
#include "tests/files/cli_program.h"
#include "platform/version.h"
#include "tests/support/pdf_checks.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using namespace testing_support;
using cli_program::Contains;
using cli_program::Home;
using cli_program::Lines;
using cli_program::RunCli;
using cli_program::RunningCli;
namespace fs = std::filesystem;

// Text looked for in the raw bytes of a stamped file. Each stamping run is expected to append one
// update that contains it, so its count tells how often a file was stamped: 1 after the first run,
// 2 after a second run without --skip-stamped.
constexpr const char *kUpdateStart = "%Plattero update of the first ";

// Resumes the search one byte after the last match, so overlapping matches count as well: "aa" is
// found twice in "aaa".
std::size_t Count(const std::string &text, const std::string &part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// One JSON line as Python's json module reads it.
struct JsonRow {
    // skip, reason and output hold "-" when the JSON object lacks that key; status and version
    // must be present in it.
    std::string status, skip, reason, output, version;
    int pages = -1;
    bool seconds = false;  // a number of seconds, 0 or more
    int notes = -1;
};

// The JSON lines of a report, by path. Lines that are not JSON objects fail the test.
std::map<std::string, JsonRow> ReadJsonLines(const std::string &text)
{
    TempDir dir;
    WriteFile(dir / "report.jsonl", text);
    // Required keys are read with row[...], so a missing one raises an error and the exit code
    // check below fails; optional keys become "-". Fields are joined with the unit separator
    // because paths may hold spaces, quotes and backslashes, and line breaks become spaces so that
    // each row stays on one line.
    const std::string script = R"(
import json, sys
for line in open(sys.argv[1], encoding="utf-8"):
    row = json.loads(line)
    seconds = isinstance(row["seconds"], (int, float)) and row["seconds"] >= 0
    fields = [row["path"], row["status"], row.get("skip", "-"), str(row["pages_stamped"]),
              "1" if seconds else "0", str(len(row["notes"])), row.get("reason", "-"), row.get("output", "-"), row["version"]]
    print("\x1f".join(fields).replace("\n", " "))
)";
    const CommandResult parsed = RunProgram({"python3", "-c", script, (dir / "report.jsonl").string()});
    EXPECT_EQ(parsed.exitCode, 0) << parsed.output << "\n" << text;
    std::map<std::string, JsonRow> rows;
    for (const std::string &line : Lines(parsed.output)) {
        std::vector<std::string> f;
        std::size_t start = 0;
        // Takes the text before each separator; the push after the loop adds what follows the last
        // one. Eight separators thus give nine fields, even if the last is empty.
        for (std::size_t end; (end = line.find('\x1f', start)) != std::string::npos; start = end + 1)
            f.push_back(line.substr(start, end - start));
        f.push_back(line.substr(start));
        // The reads of f[0] to f[8] below rely on this check.
        if (f.size() != 9) {
            ADD_FAILURE() << "unexpected line: " << line;
            continue;
        }
        // A path reported twice keeps only its last row here, so a caller that cares about repeats
        // has to count the report's lines itself.
        JsonRow &row = rows[f[0]];
        row.status = f[1];
        row.skip = f[2];
        row.pages = std::stoi(f[3]);
        row.seconds = f[4] == "1";
        row.notes = std::stoi(f[5]);
        row.reason = f[6];
        row.output = f[7];
        row.version = f[8];
    }
    return rows;
}

// Sends the same six names through both ways of passing a list. Four are PDF files that must be
// stamped into the output folder, one is no PDF and one does not exist; the two failures must
// neither stop the others nor go unreported.
TEST(CliBatch, ListedFilesWithJsonLines)
{
    Home home;
    TempDir in, out, lists;
    // Names a list must carry as they are: spaces, a quote, a backslash, a byte that is not UTF-8.
    const std::vector<std::string> names = {"plain.pdf", "with space.pdf", "quote\"back\\slash.pdf",
                                            std::string("latin-\xE9.pdf")};
    std::vector<std::string> paths;
    // File i gets i + 1 pages, so a row or a stamp that belongs to another file shows up as a
    // wrong page count: plain.pdf has 1 page, the Latin-1 name has 4.
    for (std::size_t i = 0; i < names.size(); ++i)
        paths.push_back(WritePlainPdf(in.path(), names[i], static_cast<int>(i) + 1).string());
    WriteFile(in / "notes.pdf", "not a PDF document\n");
    const std::string notes = (in / "notes.pdf").string();
    const std::string missing = (in / "missing.pdf").string();

    const struct {
        const char *how;
        std::string list;
        std::vector<std::string> args;
        bool fromStandardInput;
    } cases[] = {
        {"lines in a file", "", {"--files-from", (lists / "list.txt").string()}, false},
        {"NUL bytes on standard input", "", {"-0", "--files-from", "-"}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.how);
        // Both cases write copies of the same names, so copies left by the first would satisfy the
        // file checks of the second.
        for (const auto &entry : fs::directory_iterator(out.path()))
            fs::remove(entry.path());
        std::string list;
        // The case's first argument decides the separator: -0 calls for NUL bytes, otherwise each
        // name ends in a newline.
        const char separator = c.args.front() == "-0" ? '\0' : '\n';
        for (const std::string &path : paths)
            list += path + separator;
        list += notes + separator + missing + separator + separator; // an empty name is passed over
        WriteFile(lists / "list.txt", list);

        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--json", "--text", "Stamped \\p/\\c", "--output", out.path().string()});
        // The list file was written for both cases: the first names it in --files-from, the second
        // passes "-" there and gets the file as standard input.
        RunningCli cli(home, args, {}, std::nullopt,
                       c.fromStandardInput ? std::optional<fs::path>(lists / "list.txt") : std::nullopt);
        const auto result = cli.Wait();
        EXPECT_EQ(result.exitCode, 1) << "two files were not stamped\n" << result.err;
        // Four stamped files and two failures make 6 lines. They are counted in the raw output
        // because the map would hide a path reported twice.
        EXPECT_EQ(Lines(result.out).size(), paths.size() + 2) << result.out;

        const auto rows = ReadJsonLines(result.out);
        for (std::size_t i = 0; i < paths.size(); ++i) {
            // The byte that is not UTF-8 comes back as U+FFFD.
            const std::string shown = i == 3 ? (in / "latin-\xEF\xBF\xBD.pdf").string() : paths[i];
            // Stops the test before at(), which throws for a path that has no row.
            ASSERT_EQ(rows.count(shown), 1u) << shown << "\n" << result.out;
            const JsonRow &row = rows.at(shown);
            EXPECT_EQ(row.status, "stamped") << shown;
            EXPECT_EQ(row.pages, static_cast<int>(i) + 1) << shown;
            EXPECT_TRUE(row.seconds) << shown;
            EXPECT_EQ(row.notes, 0) << shown;
            // Which program stamped it: the version number, and the git revision when built from a checkout.
            EXPECT_EQ(row.version.rfind(std::string(platform::Version()), 0), 0u) << row.version;
            // On disk the copy keeps the raw byte of its name, and only the report shows U+FFFD.
            // The file is therefore opened through this path, while the reported output is
            // compared with the replaced form.
            const fs::path copy = out / fs::path(paths[i]).filename();
            EXPECT_EQ(row.output, i == 3 ? (out / "latin-\xEF\xBF\xBD.pdf").string() : copy.string());
            const int pages = static_cast<int>(i) + 1;
            // Looks at the last page, where page number and page count agree: for i = 2, page 3
            // must carry "Stamped 3/3" exactly once.
            EXPECT_EQ(Count(PdfText(copy, pages), "Stamped " + std::to_string(pages) + "/" + std::to_string(pages)), 1u)
                << copy;
        }
        ASSERT_EQ(rows.count(notes), 1u);
        EXPECT_EQ(rows.at(notes).status, "failed");
        EXPECT_EQ(rows.at(notes).reason, "it is not a PDF document: it does not begin with a PDF header");
        EXPECT_EQ(rows.at(notes).pages, 0);
        ASSERT_EQ(rows.count(missing), 1u);
        EXPECT_EQ(rows.at(missing).status, "failed");
        EXPECT_TRUE(Contains(rows.at(missing).reason, "it does not exist")) << rows.at(missing).reason;
        EXPECT_EQ(batch_checks::Names(out.path()).size(), paths.size()) << "the copies and nothing else";
    }
}

// Stamps done.pdf in place, then runs over it and an unstamped file with --skip-stamped, then
// stamps it again without the option. The steps build on each other, as each expects the number of
// updates left by the one before.
TEST(CliBatch, SkipStampedLeavesFilesOfAnEarlierRunAlone)
{
    Home home;
    TempDir in;
    const auto done = WritePlainPdf(in.path(), "done.pdf", 2);
    const auto fresh = WritePlainPdf(in.path(), "fresh.pdf", 2);
    const std::vector<std::string> stamp = {"--mode", "overwrite", "--text", "Stamp \\p"};
    // Puts the common stamp options first, then the extra ones, then the files. The extra
    // arguments are taken by value, so each call extends its own copy.
    const auto run = [&](std::vector<std::string> extra, const std::vector<fs::path> &files) {
        extra.insert(extra.begin(), stamp.begin(), stamp.end());
        for (const fs::path &file : files)
            extra.push_back(file.string());
        return RunCli(home, extra);
    };
    ASSERT_EQ(run({}, {done}).exitCode, 0);
    // The bytes after exactly one run. They serve to show that skipping changes nothing, and later
    // as the base of theirs.pdf, when done.pdf itself already carries a second update.
    const std::string once = ReadFile(done);
    ASSERT_EQ(Count(once, kUpdateStart), 1u);

    const auto skipping = run({"--skip-stamped", "--json"}, {done, fresh});
    EXPECT_EQ(skipping.exitCode, 0) << "a file skipped as already stamped is no failure\n" << skipping.out << skipping.err;
    const auto rows = ReadJsonLines(skipping.out);
    ASSERT_EQ(rows.count(done.string()), 1u) << skipping.out;
    EXPECT_EQ(rows.at(done.string()).status, "skipped");
    EXPECT_EQ(rows.at(done.string()).skip, "already stamped");
    ASSERT_EQ(rows.count(fresh.string()), 1u);
    EXPECT_EQ(rows.at(fresh.string()).status, "stamped");
    // Compared inside EXPECT_TRUE so that a failure does not print two whole PDF files.
    EXPECT_TRUE(ReadFile(done) == once) << "left as it was";
    EXPECT_EQ(Count(ReadFile(fresh), kUpdateStart), 1u);
    EXPECT_EQ(Count(PdfText(done, 2), "Stamp 2"), 1u);

    // The status lines say it too; without --skip-stamped the file is stamped again.
    const auto lines = run({"--skip-stamped"}, {done});
    EXPECT_EQ(lines.exitCode, 0);
    EXPECT_TRUE(Contains(lines.out, done.string() + ": Skipped. (stamped before: it already carries stamps of an earlier run)"))
        << lines.out;
    EXPECT_TRUE(Contains(lines.err, "1 already stamped")) << lines.err;
    EXPECT_EQ(run({}, {done}).exitCode, 0);
    EXPECT_EQ(Count(ReadFile(done), kUpdateStart), 2u);

    // Only our own complete update counts: one written after ours by another program, or a
    // trailer that merely names our marker, is not ours.
    const std::string theirs = once + "\n1 0 obj\n<< /Type /Catalog >>\nendobj\nxref\n0 1\n0000000000 65535 f \n"
                                      "trailer\n<< /Size 1 >>\nstartxref\n" +
                               std::to_string(once.size() + 40) + "\n%%EOF\n";
    const std::string forged = PlainPdf(1) + "\ntrailer\n<< /Size 1 /Zuruved (hm) >>\nstartxref\n9\n%%EOF\n";
    // Both files are written only now, so neither has been through an earlier run of this test.
    // The map goes through them by name, forged.pdf first.
    for (const auto &[name, bytes] : std::map<std::string, std::string>{{"theirs.pdf", theirs}, {"forged.pdf", forged}}) {
        WriteFile(in / name, bytes);
        const auto result = run({"--skip-stamped", "--json"}, {in / name});
        const auto row = ReadJsonLines(result.out);
        ASSERT_EQ(row.count((in / name).string()), 1u) << result.out << result.err;
        // Only "skipped" is ruled out; whether the program stamps such a file or reports it as
        // failed is left open.
        EXPECT_NE(row.at((in / name).string()).status, "skipped") << name;
    }
}

// Each faulty command line must end with exit code 2, unlike the 1 for files that could not be
// stamped, and explain itself on the error stream.
TEST(CliBatch, UsageOfTheListOptions)
{
    Home home;
    TempDir in;
    const auto file = WritePlainPdf(in.path(), "a.pdf");
    const struct {
        std::vector<std::string> args;
        const char *says;
    } cases[] = {
        {{"-0", "--text", "x", file.string()}, "-0 reads the list of --files-from"},
        {{"--files-from", (in / "no-such-list").string(), "--text", "x"}, "cannot read the list of files"},
        {{"--files-from", "", "--text", "x"}, "--files-from is empty"},
        {{"--json=yes", "--text", "x", file.string()}, "--json takes no value"},
    };
    for (const auto &c : cases) {
        const auto result = RunCli(home, c.args);
        EXPECT_EQ(result.exitCode, 2) << result.err;
        EXPECT_TRUE(Contains(result.err, c.says)) << result.err;
    }
    // Two of the cases name this file along with a valid --text, so unchanged bytes show that the
    // options were refused before any stamping began.
    EXPECT_EQ(ReadFile(file), PlainPdf(1)) << "nothing was stamped";

    // Help is expected on standard output, while the usage errors above go to the error stream.
    const auto help = RunCli(home, {"--help"});
    for (const char *part : {"--files-from FILE", "-0, --null", "--json", "--skip-stamped", "Exit status:",
                             "0  every file was stamped", "1  some file was not stamped", "2  the command line"})
        EXPECT_TRUE(Contains(help.out, part)) << part;
}

} // namespace
