// plattero-cli --jobs: several files stamped at a time give the files and the report of one
// after the other; rows that share a file keep their order; Ctrl-C stops starting files.
#include "tests/files/batch_checks.h"
#include "tests/files/cli_program.h"
#include "tests/support/corpus.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <thread>

namespace {

using namespace testing_support;
using batch_checks::ExpectStampedUpdateOf;
using cli_program::Contains;
using cli_program::Home;
using cli_program::Lines;
using cli_program::RunCli;

// Classic and cross-reference-stream files, a damaged one (rebuilt), an encrypted one, rotated pages.
const std::vector<std::string> kBatch = {
    "chrome-skia-45p.pdf",      "latex-outline-links.pdf",       "openoffice-55p-shared-resources.pdf",
    "pdf10-damaged-3p.pdf",     "rotate-own-90-180-270-360.pdf", "enc-rc4-128-r3-userpw.pdf",
    "hybrid-word365.pdf",
};
constexpr const char *kPassword = "view"; // the user password of enc-rc4-128-r3-userpw.pdf

// Takes its list by value, so the caller's lines keep their order. With two jobs the report lines
// may come in the order the files finish, so such reports are compared sorted.
std::vector<std::string> Sorted(std::vector<std::string> lines)
{
    std::sort(lines.begin(), lines.end());
    return lines;
}

TEST(CliJobs, TwoAtATimeStampLikeOneAfterTheOther)
{
    PLATTERO_NEEDS_CORPUS();
    Home home;
    TempDir in, one, two;
    for (const auto &name : kBatch)
        CopyCorpusFile(name, in.path());
    // One password serves the whole batch; it goes through the environment so that both runs get
    // identical arguments apart from the job count and the output folder.
    const cli_program::Environment env = {{"PLATTERO_PASSWORD", kPassword}};
    const auto run = [&](const std::string &jobs, const TempDir &out) {
        return RunCli(home, {"--jobs", jobs, "--text", "Page \\p of \\c", "--position", "bottom-center", "--output",
                             out.path().string(), in.path().string()},
                      env);
    };
    const auto sequential = run("1", one);
    const auto parallel = run("2", two);
    // The sequential run is the yardstick for everything below, so its failure ends the test,
    // while a failure of the parallel run is recorded and the comparison goes on.
    ASSERT_EQ(sequential.exitCode, 0) << sequential.out << sequential.err;
    EXPECT_EQ(parallel.exitCode, 0) << parallel.out << parallel.err;

    // The same lines, each whole; one after the other they come in row order.
    const auto lines = Lines(sequential.out);
    ASSERT_EQ(lines.size(), kBatch.size()) << sequential.out;
    // All lines start with the same input folder, so sorted lines mean that the files were
    // reported in name order.
    EXPECT_TRUE(std::is_sorted(lines.begin(), lines.end()));
    std::vector<std::string> expected;
    // Turns each sequential line into the one expected from the parallel run by swapping the
    // output folder: "IN/a.pdf: Succeed. -> ONE/a.pdf" is cut at the arrow, and the name after the
    // last slash is joined to the second folder, giving "IN/a.pdf: Succeed. -> TWO/a.pdf".
    for (const auto &line : lines)
        expected.push_back(line.substr(0, line.find(" -> ")) + " -> " + (two / line.substr(line.rfind('/') + 1)).string());
    EXPECT_EQ(Sorted(Lines(parallel.out)), Sorted(expected)) << parallel.out;
    // Standard error is compared unsorted, so notes and summary must come out in the same order
    // and wording whatever the number of jobs.
    EXPECT_EQ(parallel.err, sequential.err);
    // The 7 is the size of kBatch written out; it has to follow when a file is added to the list.
    EXPECT_TRUE(Contains(parallel.err, "Stamped 7 of 7 files.")) << parallel.err;

    for (const auto &name : kBatch) {
        // rfind with position 0 can match only at the start, so this asks whether the name begins
        // with "enc-".
        const std::string password = name.rfind("enc-", 0) == 0 ? kPassword : "";
        std::string report;
        // Equal text does not prove a well-formed file, so the structure is checked on its own as
        // well.
        EXPECT_EQ(QpdfCheck(two / name, password, &report), 0) << name << "\n" << report;
        EXPECT_EQ(PdfinfoPages(two / name, password), PdfinfoPages(one / name, password)) << name;
        const std::string text = PdfText(two / name, 0, password);
        EXPECT_EQ(text, PdfText(one / name, 0, password)) << name;
        // The page count is left out of the expected text because it differs from file to file.
        EXPECT_TRUE(Contains(text, "Page 1 of ")) << name;
    }
}

TEST(CliJobs, FailuresAmongTheFilesAreReported)
{
    PLATTERO_NEEDS_CORPUS();
    Home home;
    TempDir in;
    const std::vector<std::string> good = {"chrome-skia-45p.pdf", "libreoffice-writer-simple.pdf", "pdf11-no-info.pdf"};
    std::map<std::string, std::string> original;
    // The bytes are kept before the run, since overwrite mode changes these files in place and
    // nothing else would hold the originals.
    for (const auto &name : good)
        original[name] = ReadFile(CopyCorpusFile(name, in.path()));
    // A file marked read-only is left alone; a file that is no PDF document; a file without its password.
    const auto readOnly = CopyCorpusFile("googledocs-skia.pdf", in.path());
    const std::string readOnlyBytes = ReadFile(readOnly);
    std::filesystem::permissions(readOnly, std::filesystem::perms::owner_read);
    WriteFile(in / "notes.txt", "not a PDF document\n");
    const auto locked = CopyCorpusFile("enc-rc4-128-r3-userpw.pdf", in.path());

    // Good and failing files alternate, so that a failure happens while other files are still
    // being stamped. No password is passed, and RunCli removes PLATTERO_PASSWORD from the
    // inherited environment, so the tester's own setting cannot open the locked file.
    const auto result = RunCli(home, {"--jobs", "2", "--mode", "overwrite", "--text", "Draft", (in / good[0]).string(),
                                      readOnly.string(), (in / "notes.txt").string(), (in / good[1]).string(),
                                      locked.string(), (in / good[2]).string()});
    // Exit code 1 means that some file was not stamped, even though others were; 2 is kept for a
    // command line that is refused.
    EXPECT_EQ(result.exitCode, 1) << result.out << result.err;
    const std::vector<std::string> expected = {
        (in / good[0]).string() + ": Succeed.",
        readOnly.string() + ": Failed. (it cannot be opened for stamping: it is read-only)",
        (in / "notes.txt").string() + ": Failed. (it is not a PDF document: it does not begin with a PDF header)",
        (in / good[1]).string() + ": Succeed.",
        locked.string() + ": Incorrect password (it needs a password: give it with --password-file FILE or PLATTERO_PASSWORD)",
        (in / good[2]).string() + ": Succeed.",
    };
    EXPECT_EQ(Sorted(Lines(result.out)), Sorted(expected)) << result.out;
    EXPECT_TRUE(Contains(result.err, "Stamped 3 of 6 files.")) << result.err;
    for (const auto &name : good)
        ExpectStampedUpdateOf(in / name, original[name]);
    EXPECT_EQ(ReadFile(readOnly), readOnlyBytes);
}

// Rows that write one file are stamped one after the other, in row order. The earlier row is the
// slower file, so that a later row started beside it would finish first. A first, unrelated file
// is stamped before them (the run goes parallel after one file).
TEST(CliJobs, RowsSharingAFileKeepTheirOrder)
{
    PLATTERO_NEEDS_CORPUS();
    Home home;
    TempDir first, second, out;
    const auto lead = CopyCorpusFile("pdf11-no-info.pdf", first.path());
    std::filesystem::copy_file(CorpusDir() / "big-352p-linearized-cropbox.pdf", first / "report.pdf");
    std::filesystem::copy_file(CorpusDir() / "libreoffice-writer-simple.pdf", second / "report.pdf");
    // Only the earlier row's bytes are kept: the surviving copy must be an update of this file and
    // not of the later one with the same name.
    const std::string earlier = ReadFile(first / "report.pdf");
    // Two copies of one name: the earlier row's copy stands, the later row is refused.
    const auto copies = RunCli(home, {"--jobs", "2", "--text", "Draft", "--output", out.path().string(), lead.string(),
                                      (first / "report.pdf").string(), (second / "report.pdf").string()});
    EXPECT_EQ(copies.exitCode, 1) << copies.out << copies.err;
    EXPECT_TRUE(Contains(copies.out, (second / "report.pdf").string() + ": Failed. (its copy would take the name "
                                                                         "'report.pdf' that the copy of '" +
                                         (first / "report.pdf").string()))
        << copies.out;
    ExpectStampedUpdateOf(out / "report.pdf", earlier);
    // The page count tells the two sources apart, as only the earlier one has 352 pages.
    EXPECT_EQ(PdfinfoPages(out / "report.pdf"), 352);
    EXPECT_EQ(batch_checks::Names(out.path()), (std::set<std::string>{"pdf11-no-info.pdf", "report.pdf"}))
        << "no staging folder is left";

    // One file named twice, and once more under another name (a hard link), is stamped three
    // times, one update after the other.
    TempDir in;
    const auto file = CopyCorpusFile("chrome-skia-45p.pdf", in.path());
    const std::string original = ReadFile(file);
    // Both names lead to the same file on disk, so comparing paths alone would not show that these
    // rows must wait for one another.
    std::filesystem::create_hard_link(file, in / "link.pdf");
    const auto twice = RunCli(home, {"--jobs", "2", "--mode", "overwrite", "--text", "Twice", lead.string(),
                                     file.string(), (in / "link.pdf").string(), file.string()});
    EXPECT_EQ(twice.exitCode, 0) << twice.out << twice.err;
    ExpectStampedUpdateOf(file, original);
    // Every incremental update of a PDF appends its own startxref, so counting the word counts the
    // updates. The search resumes one character past each hit, otherwise it would find the same
    // one forever.
    const auto updates = [](const std::string &bytes) {
        std::size_t count = 0;
        for (std::size_t at = bytes.find("startxref"); at != std::string::npos; at = bytes.find("startxref", at + 1))
            ++count;
        return count;
    };
    // A file that began with one startxref must end with four. If stamping had cut the hard link,
    // the update made through link.pdf would be missing here and the count would rise by only 2.
    EXPECT_EQ(updates(ReadFile(file)), updates(original) + 3);
    EXPECT_TRUE(Contains(PdfText(file, 1), "Twice"));
}

TEST(CliJobs, UsageOfJobs)
{
    Home home;
    TempDir in, out;
    const auto pdf = WritePlainPdf(in.path(), "report.pdf");
    const std::string original = ReadFile(pdf);
    // The values fail in different ways: a sign, a word, nothing at all, trailing letters in the
    // joined form, one above the limit of 256, a number too big for 32 bits, and a fraction.
    for (const std::vector<std::string> &jobs :
         std::vector<std::vector<std::string>>{{"--jobs", "-1"}, {"--jobs", "two"}, {"--jobs", ""}, {"--jobs=3x"},
                                               {"--jobs", "257"}, {"--jobs", "99999999999"}, {"--jobs", "1.5"}}) {
        // The list under test is constant, so the common arguments are added to a copy.
        auto args = jobs;
        args.insert(args.end(), {"--text", "X", "--output", out.path().string(), pdf.string()});
        const auto result = RunCli(home, args);
        EXPECT_EQ(result.exitCode, 2) << jobs.back() << "\n" << result.err;
        EXPECT_TRUE(Contains(result.err, "is not a number of files at a time: give 1 to 256, or 0 or auto")) << result.err;
    }
    // Here --jobs is the last argument and no value follows it, which has a message of its own; an
    // empty value, as in the list above, is refused as not being a number.
    EXPECT_TRUE(Contains(RunCli(home, {"--text", "X", pdf.string(), "--jobs"}).err, "--jobs needs a value"));
    // This must stay ahead of the accepted runs below, which do write to the folder.
    EXPECT_TRUE(std::filesystem::is_empty(out.path()));
    EXPECT_EQ(ReadFile(pdf), original);

    for (const std::string jobs : {"0", "auto", "1", "8"}) {
        const auto result = RunCli(home, {"--jobs=" + jobs, "--text", "X", "--output", out.path().string(), pdf.string()});
        EXPECT_EQ(result.exitCode, 0) << jobs << "\n" << result.err;
    }
    const auto help = RunCli(home, {"--help"});
    EXPECT_TRUE(Contains(help.out, "--jobs N")) << help.out;
    EXPECT_TRUE(Contains(help.out, "0 or auto: one per processor core")) << help.out;
}

// The program started with standard output in a file, as a terminal user would start it.
pid_t StartCli(const Home &home, std::vector<std::string> args, const std::filesystem::path &outFile)
{
    args.insert(args.begin(), PLATTERO_CLI);
    // The pointers lead into the strings of args, so args must not change between here and execv.
    std::vector<char *> argv;
    for (auto &arg : args)
        argv.push_back(arg.data());
    // execv finds the end of the argument list by this null pointer.
    argv.push_back(nullptr);
    const std::string homeVariable = "HOME=" + home.path().string();
    const std::string configVariable = "XDG_CONFIG_HOME=" + home.config().string();
    const pid_t pid = fork();
    if (pid == 0) {
        const int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Opened for reading and writing because the one descriptor serves as both standard input
        // and standard error.
        const int in = open("/dev/null", O_RDWR);
        if (out < 0 || in < 0)
            _exit(126);
        dup2(in, 0);
        dup2(out, 1);
        dup2(in, 2);
        // A session of its own has no controlling terminal, so a Ctrl-C typed by whoever runs the
        // tests does not reach the program; the interrupt comes only from the test's kill.
        setsid();
        setenv("HOME", home.path().c_str(), 1);
        setenv("XDG_CONFIG_HOME", home.config().c_str(), 1);
        unsetenv("PLATTERO_PASSWORD");
        execv(argv[0], argv.data());
        // Reached only when execv fails. _exit ends the child without running the exit handlers or
        // flushing the buffers it inherited from the test process.
        _exit(127);
    }
    // In the parent this is the child's id, or -1 when fork failed, so the caller checks it before
    // using it. The caller also has to wait for the child.
    return pid;
}

TEST(CliJobs, InterruptFinishesTheFilesInProgressAndStartsNoOther)
{
    PLATTERO_NEEDS_CORPUS();
    Home home;
    TempDir in;
    constexpr int kFiles = 24;
    const auto source = CopyCorpusFile("openoffice-55p-shared-resources.pdf", in.path());
    const std::string original = ReadFile(source);
    std::vector<std::string> args = {"--jobs", "2", "--mode", "overwrite", "--text", "Page \\p"};
    for (int i = 0; i < kFiles; ++i) {
        // Counting from 100 keeps the numbers at three digits, copy-100 to copy-123, so name order
        // and number order agree.
        const auto copy = in / ("copy-" + std::to_string(100 + i) + ".pdf");
        std::filesystem::copy_file(source, copy);
        args.push_back(copy.string());
    }
    // The source was only a template; with it gone the folder holds just the copies and the output
    // file, which the last check counts.
    std::filesystem::remove(source);

    const auto outFile = in / "out.txt";
    const pid_t pid = StartCli(home, args, outFile);
    ASSERT_GT(pid, 0);
    // Ctrl-C as soon as the first file is reported.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // A newline in the file means that one whole line was reported. The deadline keeps a program
    // that never reports from holding the test here; the signal is then sent all the same and the
    // checks below fail.
    while (!Contains(ReadFile(outFile), "\n") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    kill(pid, SIGINT);
    int status = 0;
    waitpid(pid, &status, 0);
    // A process killed by SIGINT would not count as exited, so this requires the program to handle
    // the signal and finish in its own way.
    ASSERT_TRUE(WIFEXITED(status)) << "the program ends by itself after the interrupt";
    EXPECT_EQ(WEXITSTATUS(status), 1);

    const auto lines = Lines(ReadFile(outFile));
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kFiles)) << "every file is reported once";
    int stamped = 0, notReached = 0;
    for (int i = 0; i < kFiles; ++i) {
        const auto copy = in / ("copy-" + std::to_string(100 + i) + ".pdf");
        // A row must have exactly one line of its kind: either it succeeded and the file is a
        // complete update, or it is listed as not reached. With 3 files stamped, for instance, the
        // other 21 must all be in the second group.
        if (std::count(lines.begin(), lines.end(), copy.string() + ": Succeed.") == 1) {
            ++stamped;
            ExpectStampedUpdateOf(copy, original);
        } else {
            ++notReached;
            EXPECT_EQ(std::count(lines.begin(), lines.end(), copy.string() + ": Ready (not stamped: the run was stopped)"), 1)
                << copy;
            EXPECT_EQ(ReadFile(copy), original) << copy << ": a file not reached is untouched";
        }
    }
    EXPECT_GE(stamped, 1);
    // This relies on timing: the 24 copies must take longer than the moment between the first
    // report and the signal. Fewer or smaller files could all be finished before the interrupt
    // arrives.
    EXPECT_GE(notReached, 1) << "the run stopped before its end";
    // The one extra name is out.txt, which lies in the same folder as the copies.
    EXPECT_EQ(batch_checks::Names(in.path()).size(), static_cast<std::size_t>(kFiles + 1)) << "nothing left behind";
}

} // namespace
