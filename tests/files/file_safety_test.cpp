// What the batch run does with the files around it when others act at the same time, or when
// names and folders are not what they seem: another run holding a file, a symbolic link put in a
// file's place during a run, hard links, an older backup on a failed run, folder-mode names that
// collide, an output folder that is the input folder, what killed runs left behind, and the
// rebuilt file while it is written. Documents are generated: a plain one takes an update, one
// with a damaged table is rebuilt.
#include "app/core/batch_run.h"
#include "stamper/stamper.h"
#include "tests/files/batch_checks.h"
#include "tests/files/cli_program.h"
#include "tests/support/pdf_checks.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace testing_support;
using batch_checks::Listed;
using batch_checks::Names;
using batch_checks::Recorder;
using Mode = app::OutputMode;
namespace fs = std::filesystem;

enum class Route { Update, Rebuild };

std::string Document(Route route, int pages = 3) { return FlatTreePdf(pages, route == Route::Rebuild); }

const char *ModeName(Mode mode)
{
    return mode == Mode::InPlace ? "in place" : mode == Mode::InPlaceWithBackup ? "with backup" : "copy to folder";
}

// A batch run in process, as the desktop program runs it.
struct InProcessRun {
    InProcessRun(Mode mode, const fs::path &output)
    {
        settings.mode = mode;
        settings.outputFolder = output;
        settings.stamps = {batch_checks::TextStamp("Checked")};
        settings.temporaryFolder = temporary.path();
    }
    void operator()(const std::vector<app::FileEntry> &files)
    {
        app::BatchRun run(recorder);
        ASSERT_TRUE(run.Run(files, settings));
        results = run.Results();
    }

    TempDir temporary;
    app::BatchSettings settings;
    Recorder recorder;
    std::vector<app::FileResult> results;
};

bool Stamped(const fs::path &file) { return PdfText(file, 1).find("Checked") != std::string::npos; }

// A descriptor holding a lock as another run holds it.
class HeldLock {
public:
    HeldLock(const fs::path &path, int operation) : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC))
    {
        EXPECT_EQ(flock(fd_, operation | LOCK_NB), 0);
    }
    ~HeldLock() { close(fd_); }

private:
    int fd_;
};

TEST(FileSafety, FileHeldByAnotherRunIsLeftAlone)
{
    for (Route route : {Route::Update, Route::Rebuild}) {
        for (Mode mode : {Mode::InPlace, Mode::InPlaceWithBackup, Mode::CopyToFolder}) {
            SCOPED_TRACE(std::string(route == Route::Update ? "update, " : "rebuild, ") + ModeName(mode));
            TempDir in, out;
            WriteFile(in / "a.pdf", Document(route));
            const auto entry = Listed(in / "a.pdf");
            InProcessRun run(mode, out.path());
            {
                const HeldLock other(in / "a.pdf", LOCK_EX);
                run({entry});
            }
            EXPECT_EQ(run.recorder.Last(0), app::kStatusFailed);
            EXPECT_EQ(run.results[0].reason, "in use by another run");
            EXPECT_EQ(ReadFile(in / "a.pdf"), Document(route));
            EXPECT_EQ(Names(in.path()), (std::set<std::string>{"a.pdf"})) << "no backup, nothing left";
            EXPECT_TRUE(fs::is_empty(out.path()));
        }
    }
}

// Two plattero-cli runs on one file: the second starts while the first appends its update
// (held there, stopped), finds the file in use and leaves it; the file gets one update, whole.
TEST(FileSafety, TwoRunsOnOneFile)
{
    using namespace cli_program;
    Home home;
    TempDir in;
    const std::string original = FlatTreePdf(4000, false);
    WriteFile(in / "big.pdf", original);
    const std::vector<std::string> args = {"--mode", "overwrite", "--text", "Twice?", (in / "big.pdf").string()};
    RunningCli first(home, args);
    while (!first.Ended() && fs::file_size(in / "big.pdf") == original.size())
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    first.Signal(SIGSTOP);
    ASSERT_FALSE(first.Ended()) << "the first run ended before the second could start";
    const Result second = RunCli(home, args);
    first.Signal(SIGCONT);
    const Result firstResult = first.Wait();
    EXPECT_EQ(firstResult.out, (in / "big.pdf").string() + ": Succeed.\n") << firstResult.err;
    EXPECT_EQ(second.out, (in / "big.pdf").string() + ": Failed. (in use by another run)\n") << second.err;
    EXPECT_EQ(second.exitCode, 1);
    batch_checks::ExpectStampedUpdateOf(in / "big.pdf", original);
    const std::string bytes = ReadFile(in / "big.pdf");
    ASSERT_NE(bytes.find("startxref", original.size()), std::string::npos);
    EXPECT_EQ(bytes.find("startxref", original.size()), bytes.rfind("startxref")) << "one update";
}

// A symbolic link put in the place of a listed file during the run (after the first file): in
// place it is refused and what it names is untouched; the folder mode only reads through it.
TEST(FileSafety, SymbolicLinkSwappedInDuringTheRun)
{
    for (Route route : {Route::Update, Route::Rebuild}) {
        for (Mode mode : {Mode::InPlace, Mode::InPlaceWithBackup, Mode::CopyToFolder}) {
            SCOPED_TRACE(std::string(route == Route::Update ? "update, " : "rebuild, ") + ModeName(mode));
            TempDir in, out, elsewhere;
            WriteFile(in / "a.pdf", Document(Route::Update));
            WriteFile(in / "b.pdf", Document(Route::Update, 2));
            const fs::path target = elsewhere / "private.pdf";
            WriteFile(target, Document(route, 5));
            chmod(target.c_str(), 0600);
            const std::vector<app::FileEntry> files = {Listed(in / "a.pdf"), Listed(in / "b.pdf")};
            InProcessRun run(mode, out.path());
            run.recorder.onFileDone = [&](std::size_t row, const app::FileResult &) {
                if (row == 0) {
                    fs::remove(in / "b.pdf");
                    fs::create_symlink(target, in / "b.pdf");
                }
            };
            run(files);
            EXPECT_EQ(run.recorder.Last(0), app::kStatusSucceeded);
            EXPECT_TRUE(fs::is_symlink(in / "b.pdf"));
            EXPECT_EQ(ReadFile(target), Document(route, 5)) << "what the link names is never written";
            if (mode == Mode::CopyToFolder) {
                EXPECT_EQ(run.recorder.Last(1), app::kStatusSucceeded) << run.results[1].reason;
                EXPECT_EQ(PdfinfoPages(out / "b.pdf"), 5) << "a copy of what the link names";
                EXPECT_TRUE(Stamped(out / "b.pdf"));
            } else {
                EXPECT_EQ(run.recorder.Last(1), app::kStatusFailed);
                EXPECT_EQ(run.results[1].reason,
                          "it cannot be opened for stamping: it is a symbolic link: list the file it points to instead");
                const std::set<std::string> names =
                    mode == Mode::InPlace ? std::set<std::string>{"a.pdf", "b.pdf"}
                                          : std::set<std::string>{"a.pdf", "a.pdf.bak", "b.pdf"};
                EXPECT_EQ(Names(in.path()), names);
            }
            EXPECT_EQ(Names(elsewhere.path()), (std::set<std::string>{"private.pdf"}));
        }
    }
}

// A hard link is another name of the same file: an update reaches it, a rebuild (a new file put
// in the document's place) leaves it with the document as it was.
TEST(FileSafety, HardLinksKeptByTheUpdateSplitByTheRebuild)
{
    for (Route route : {Route::Update, Route::Rebuild}) {
        SCOPED_TRACE(route == Route::Update ? "update" : "rebuild");
        TempDir in;
        WriteFile(in / "a.pdf", Document(route));
        fs::create_hard_link(in / "a.pdf", in / "other-name.pdf");
        InProcessRun run(Mode::InPlace, {});
        run({Listed(in / "a.pdf")});
        EXPECT_EQ(run.recorder.Last(0), app::kStatusSucceeded) << run.results[0].reason;
        EXPECT_TRUE(Stamped(in / "a.pdf"));
        if (route == Route::Update) {
            EXPECT_TRUE(fs::equivalent(in / "a.pdf", in / "other-name.pdf"));
        } else {
            EXPECT_FALSE(fs::equivalent(in / "a.pdf", in / "other-name.pdf"));
            EXPECT_EQ(ReadFile(in / "other-name.pdf"), Document(route));
        }
    }
}

// An older "<file>.bak" stays as it was whenever the run fails, and is replaced when it succeeds.
TEST(FileSafety, FailedBackupRunKeepsTheOlderBackup)
{
    const std::string older = "an older backup\n";
    const struct {
        const char *name;
        Route route;
        std::string document;                 // what the listed file holds when it is stamped
        std::optional<std::uintmax_t> extra; // a file size limit: the document's size plus this
        bool succeeds;
    } cases[] = {
        {"stamped", Route::Update, Document(Route::Update, 400), std::nullopt, true},
        {"not a document any more", Route::Update, "%PDF-1.4 nothing more\n", std::nullopt, false},
        {"update that does not fit", Route::Update, Document(Route::Update, 400), 2000, false},
        {"rebuild that does not fit", Route::Rebuild, Document(Route::Rebuild, 400), 2000, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempDir in;
        WriteFile(in / "a.pdf", Document(c.route, 400));
        WriteFile(in / "a.pdf.bak", older);
        const auto entry = Listed(in / "a.pdf");
        WriteFile(in / "a.pdf", c.document);
        InProcessRun run(Mode::InPlaceWithBackup, {});
        {
            std::optional<batch_checks::FileSizeLimit> limit;
            if (c.extra)
                limit.emplace(c.document.size() + *c.extra);
            run({entry});
        }
        EXPECT_EQ(run.recorder.Last(0), c.succeeds ? app::kStatusSucceeded : app::kStatusFailed)
            << run.results[0].reason;
        EXPECT_EQ(ReadFile(in / "a.pdf.bak"), c.succeeds ? c.document : older);
        if (!c.succeeds) {
            EXPECT_EQ(ReadFile(in / "a.pdf"), c.document);
        }
        EXPECT_EQ(Names(in.path()), (std::set<std::string>{"a.pdf", "a.pdf.bak"}));
    }

    // A folder where the backup goes is not replaced.
    TempDir in;
    WriteFile(in / "a.pdf", Document(Route::Update));
    fs::create_directory(in / "a.pdf.bak");
    WriteFile(in / "a.pdf.bak" / "kept.txt", "kept");
    InProcessRun run(Mode::InPlaceWithBackup, {});
    run({Listed(in / "a.pdf")});
    EXPECT_EQ(run.recorder.Last(0), app::kStatusFailed);
    EXPECT_NE(run.results[0].reason.find("the backup cannot be written"), std::string::npos) << run.results[0].reason;
    EXPECT_EQ(ReadFile(in / "a.pdf.bak" / "kept.txt"), "kept");
    EXPECT_EQ(ReadFile(in / "a.pdf"), Document(Route::Update));
}

TEST(FileSafety, FolderModeRefusesCollidingNamesAndItsOwnFolder)
{
    TempDir a, b, out;
    WriteFile(a / "report.pdf", Document(Route::Update, 1));
    WriteFile(b / "report.pdf", Document(Route::Update, 2));
    WriteFile(a / "report.PDF", Document(Route::Update, 3));
    WriteFile(b / "Report.pdf", Document(Route::Update, 4));
    WriteFile(b / "other.pdf", Document(Route::Update, 5));
    const std::vector<app::FileEntry> files = {Listed(a / "report.pdf"), Listed(b / "report.pdf"),
                                               Listed(a / "report.PDF"), Listed(b / "Report.pdf"),
                                               Listed(b / "other.pdf")};
    InProcessRun run(Mode::CopyToFolder, out.path());
    run(files);
    EXPECT_EQ(run.recorder.Last(0), app::kStatusSucceeded);
    for (std::size_t row : {1u, 2u, 3u}) {
        SCOPED_TRACE(files[row].path);
        EXPECT_EQ(run.recorder.Last(row), app::kStatusFailed);
        EXPECT_EQ(run.results[row].reason, "its copy would take the name '" +
                                               app::OutputCopyPath(out.path(), files[row].path).filename().string() +
                                               "' that the copy of '" + (a / "report.pdf").string() +
                                               "' takes in the output folder; rename one of them");
    }
    EXPECT_EQ(run.recorder.Last(4), app::kStatusSucceeded);
    EXPECT_EQ(Names(out.path()), (std::set<std::string>{"report.pdf", "other.pdf"}));
    EXPECT_EQ(PdfinfoPages(out / "report.pdf"), 1) << "the first row's copy";

    // The output folder is the file's own folder.
    InProcessRun same(Mode::CopyToFolder, b.path());
    same({Listed(b / "other.pdf")});
    EXPECT_EQ(same.recorder.Last(0), app::kStatusFailed);
    EXPECT_NE(same.results[0].reason.find("the output folder is the folder the file is in"), std::string::npos);
    EXPECT_EQ(ReadFile(b / "other.pdf"), Document(Route::Update, 5));
    EXPECT_EQ(Names(b.path()), (std::set<std::string>{"report.pdf", "Report.pdf", "other.pdf"}));
}

// Private folders that killed runs left are removed; the ones a living run holds, other users'
// folders and names that are not ours stay.
TEST(FileSafety, LeftoversOfKilledRunsAreRemoved)
{
    const auto folder = [](const fs::path &path, mode_t mode) {
        fs::create_directory(path);
        chmod(path.c_str(), mode);
        WriteFile(path / "big.pdf", "a copy of a document");
    };
    for (Mode mode : {Mode::InPlace, Mode::CopyToFolder}) {
        SCOPED_TRACE(ModeName(mode));
        TempDir in, out;
        const fs::path swept = mode == Mode::CopyToFolder ? out.path() : in.path();
        WriteFile(in / "a.pdf", Document(Route::Update));
        folder(swept / ".plattero-Ab12Cd", 0700);
        folder(swept / ".plattero-Outer1", 0700);
        folder(swept / ".plattero-Outer1" / ".plattero-Inner1", 0700);
        folder(swept / ".plattero-Held99", 0700);
        folder(swept / ".plattero-Other1", 0700);
        // Only root can give a folder away; anyone else's own folder of that name is theirs to sweep.
        const bool givenAway = chown((swept / ".plattero-Other1").c_str(), 65534, 65534) == 0;
        folder(swept / ".plattero-short", 0700);
        folder(swept / ".plattero-Open12", 0755);
        InProcessRun run(mode, out.path());
        folder(run.temporary / "plattero-pictures-Zz9Yy8", 0700);
        {
            const HeldLock living(swept / ".plattero-Held99", LOCK_EX);
            run({Listed(in / "a.pdf")});
        }
        EXPECT_EQ(run.recorder.Last(0), app::kStatusSucceeded) << run.results[0].reason;
        std::set<std::string> left = {"a.pdf", ".plattero-Held99", ".plattero-short", ".plattero-Open12"};
        if (givenAway)
            left.insert(".plattero-Other1");
        EXPECT_EQ(Names(swept), left);
        EXPECT_TRUE(fs::is_empty(run.temporary.path()));
    }
}

// While the rebuilt document is written, only its owner can read it (even under umask 000); it
// gets the document's permissions when it takes the document's place.
TEST(FileSafety, RebuiltFileIsPrivateUntilItTakesThePlace)
{
    TempDir in;
    WriteFile(in / "a.pdf", Document(Route::Rebuild, 6000));
    chmod((in / "a.pdf").c_str(), 0640);
    const auto entry = Listed(in / "a.pdf");
    struct stat before {};
    ASSERT_EQ(stat((in / "a.pdf").c_str(), &before), 0);
    std::atomic<bool> done{false};
    std::atomic<int> seenPrivate{0};
    std::atomic<mode_t> widestFolder{0};
    std::thread watcher([&] {
        while (!done) {
            std::error_code ec;
            for (fs::recursive_directory_iterator it(in.path(), ec), end; !ec && it != end; it.increment(ec)) {
                struct stat st {};
                if (it->path().string().find("/.plattero-") == std::string::npos ||
                    lstat(it->path().c_str(), &st) != 0 || st.st_ino == before.st_ino)
                    continue; // the document itself waits there once it has been replaced
                if (S_ISDIR(st.st_mode))
                    widestFolder = widestFolder | (st.st_mode & 077);
                else if (S_ISREG(st.st_mode) && (st.st_mode & 077) == 0)
                    ++seenPrivate;
            }
        }
    });
    const mode_t mask = umask(0);
    InProcessRun run(Mode::InPlace, {});
    run({entry});
    umask(mask);
    done = true;
    watcher.join();
    EXPECT_EQ(run.recorder.Last(0), app::kStatusSucceeded) << run.results[0].reason;
    EXPECT_GT(seenPrivate.load(), 0) << "the rebuilt file was never seen, readable by its owner only";
    EXPECT_EQ(widestFolder.load(), 0u) << "others could reach the private folder";
    struct stat st {};
    ASSERT_EQ(stat((in / "a.pdf").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(Names(in.path()), (std::set<std::string>{"a.pdf"}));
}

// What the engine wrote can still be taken back after CloseDocument, but never from a file that
// has changed since.
TEST(FileSafety, RollBackAfterClose)
{
    for (Route route : {Route::Update, Route::Rebuild}) {
        for (bool changedSince : {false, true}) {
            SCOPED_TRACE(std::string(route == Route::Update ? "update" : "rebuild") +
                         (changedSince ? ", changed since" : ""));
            TempDir in;
            const fs::path file = in / "a.pdf";
            WriteFile(file, Document(route));
            std::string after;
            {
                engine::Stamper stamper;
                ASSERT_EQ(stamper.OpenDocument(file.c_str(), nullptr, nullptr, nullptr, engine::kOpenForStamping), 1);
                std::vector<unsigned char> pages(static_cast<std::size_t>(stamper.GetPageCount()), 1);
                stamper.SetParameter(engine::kParamPageSelection, 0, 0, pages.data(), nullptr);
                engine::TextStampParams text;
                engine::InitTextStampParams(text);
                text.text = "Checked";
                engine::StampJob job;
                job.AddTextStamp(text);
                ASSERT_EQ(stamper.Process(job, 1, 0), 1);
                ASSERT_EQ(stamper.CloseDocument(), 1);
                EXPECT_TRUE(Stamped(file));
                if (changedSince) {
                    const int other = open(file.c_str(), O_WRONLY | O_APPEND);
                    ASSERT_EQ(write(other, "% more\n", 7), 7);
                    close(other);
                }
                after = ReadFile(file);
                std::string reason;
                EXPECT_EQ(stamper.RollBackClose(&reason), !changedSince) << reason;
                EXPECT_EQ(reason.empty(), !changedSince);
            }
            EXPECT_EQ(ReadFile(file), changedSince ? after : Document(route));
            EXPECT_EQ(Names(in.path()), (std::set<std::string>{"a.pdf"}));
        }
    }
}

// Another program rewrites the document shorter while an update is appended and the update then
// fails: the file is left as that program wrote it, not cut or padded back to our length.
TEST(FileSafety, FailedUpdateNeverPadsAFileAnotherProgramRewrote)
{
    TempDir in;
    const fs::path file = in / "a.pdf";
    WriteFile(file, Document(Route::Update, 400));
    engine::Stamper stamper;
    ASSERT_EQ(stamper.OpenDocument(file.c_str(), nullptr, nullptr, nullptr, engine::kOpenForStamping), 1);
    std::vector<unsigned char> pages(static_cast<std::size_t>(stamper.GetPageCount()), 1);
    stamper.SetParameter(engine::kParamPageSelection, 0, 0, pages.data(), nullptr);
    engine::TextStampParams text;
    engine::InitTextStampParams(text);
    text.text = "Checked";
    engine::StampJob job;
    job.AddTextStamp(text);
    const std::string rewritten = "%PDF-1.4\n% written by another program\n";
    {
        // The other program's handle, as it rewrites the file in place.
        const int other = open(file.c_str(), O_WRONLY | O_TRUNC);
        ASSERT_EQ(write(other, rewritten.data(), rewritten.size()), static_cast<ssize_t>(rewritten.size()));
        close(other);
        const batch_checks::FileSizeLimit limit(rewritten.size() + 100);
        stamper.Process(job, 1, 0);
        EXPECT_EQ(stamper.CloseDocument(), -1);
    }
    EXPECT_EQ(ReadFile(file), rewritten);
}

} // namespace
