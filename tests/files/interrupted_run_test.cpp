// Runs of plattero-cli ended while they write: killed (kill -9) at many points of a large
// document, in each output mode and on both routes (an update appended to the document, a
// damaged document rebuilt beside it); a second Ctrl-C; a file size limit. The document always
// keeps its original bytes, and the next run heals it: the unfinished update is cut off (never
// taken for damage), the document is stamped once, and nothing of the killed run is left.
#include "tests/files/batch_checks.h"
#include "tests/files/cli_program.h"
#include "tests/support/pdf_checks.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <set>
#include <thread>

namespace {

using namespace testing_support;
using namespace cli_program;
namespace fs = std::filesystem;

constexpr const char *kName = "big.pdf";
constexpr int kUpdatePages = 4000; // an update of a few megabytes, appended in many pieces
constexpr int kRebuildPages = 6000; // a rebuild of half a second

enum class Route { Update, Rebuild };

std::size_t Count(const std::string &text, const std::string &part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// One document in its folder, stamped by plattero-cli in one output mode.
struct Scene {
    Scene(Route route, std::string mode) : route(route), mode(std::move(mode))
    {
        original = FlatTreePdf(route == Route::Update ? kUpdatePages : kRebuildPages, route == Route::Rebuild);
        Reset();
    }

    // The document as it was, nothing beside it.
    void Reset() const
    {
        for (const fs::path &folder : {in.path(), out.path()})
            for (const auto &entry : fs::directory_iterator(folder))
                fs::remove_all(entry.path());
        WriteFile(document(), original);
    }

    std::vector<std::string> Arguments() const
    {
        std::vector<std::string> args = {"--text", "Stamp \\p", "--mode", mode};
        if (mode == "folder")
            args.insert(args.end(), {"--output", out.path().string()});
        args.push_back(document().string());
        return args;
    }

    fs::path document() const { return in / kName; }
    fs::path output() const { return mode == "folder" ? out / kName : document(); }

    // What the run has written so far: what the document grew by, and the files of its name in
    // our private folders (its copy, its rebuilt file).
    std::int64_t Written() const
    {
        std::int64_t total = 0;
        std::error_code ec;
        const auto size = static_cast<std::int64_t>(fs::file_size(document(), ec));
        if (!ec && size > static_cast<std::int64_t>(original.size()))
            total += size - static_cast<std::int64_t>(original.size());
        for (const fs::path &folder : {in.path(), out.path()}) {
            for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
                const std::string path = it->path().string();
                if (path.find("/.plattero-") == std::string::npos || it->path().filename() != kName)
                    continue;
                std::error_code sizeError;
                const auto staged = fs::file_size(it->path(), sizeError);
                if (!sizeError)
                    total += static_cast<std::int64_t>(staged);
            }
        }
        return total;
    }

    // Starts a run and kills it once it has written `bytes`; true when it was killed before it
    // ended by itself.
    bool RunAndKillAfter(std::int64_t bytes) const
    {
        RunningCli cli(home, Arguments());
        while (!cli.Ended()) {
            if (Written() >= bytes) {
                cli.Signal(SIGKILL);
                cli.Wait();
                return cli.terminatingSignal() == SIGKILL;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return false;
    }

    // The most a whole run writes at one time (measured by watching one).
    std::int64_t MostWritten() const
    {
        RunningCli cli(home, Arguments());
        std::int64_t most = 0;
        while (!cli.Ended()) {
            most = std::max(most, Written());
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        EXPECT_EQ(cli.Wait().exitCode, 0) << cli.Wait().out << cli.Wait().err;
        return most;
    }

    // Whether the run wrote its whole result (and was killed, if at all, only after that).
    bool Finished() const
    {
        if (mode == "folder")
            return fs::exists(out / kName);
        const std::string bytes = ReadFile(document());
        if (route == Route::Rebuild)
            return bytes != original;
        const std::string end = "%%EOF\r\n";
        return bytes.size() > original.size() && bytes.compare(bytes.size() - end.size(), end.size(), end) == 0;
    }

    // The folders hold the document (its backup, its copy) and nothing else.
    void ExpectNoLeftovers() const
    {
        std::set<std::string> input = {kName};
        if (mode == "backup")
            input.insert(std::string(kName) + ".bak");
        EXPECT_EQ(batch_checks::Names(in.path()), input);
        EXPECT_EQ(batch_checks::Names(out.path()),
                  mode == "folder" ? std::set<std::string>{kName} : std::set<std::string>{});
    }

    // Stamped once on its first and last pages, read by poppler and (when `thorough`: it takes
    // seconds) checked by qpdf.
    void ExpectStampedOnce(bool thorough = true) const
    {
        const int pages = route == Route::Update ? kUpdatePages : kRebuildPages;
        std::string report;
        if (thorough) {
            EXPECT_EQ(QpdfCheck(output(), "", &report), 0) << report;
        }
        EXPECT_EQ(PdfinfoPages(output()), pages);
        EXPECT_EQ(Count(PdfText(output(), 1), "Stamp 1"), 1u);
        EXPECT_EQ(Count(PdfText(output(), pages), "Stamp " + std::to_string(pages)), 1u);
        const std::string bytes = ReadFile(output());
        if (route == Route::Update) {
            EXPECT_EQ(bytes.compare(0, original.size(), original), 0) << "the original bytes are a prefix";
            EXPECT_EQ(Count(bytes, "startxref"), Count(original, "startxref") + 1) << "one update, no cut-off one";
        }
        if (mode == "backup") {
            EXPECT_TRUE(ReadFile(fs::path(document()) += ".bak") == original) << "the backup is the original";
        }
    }

    Route route;
    std::string mode;
    std::string original;
    Home home;
    TempDir in, out;
};

TEST(InterruptedRuns, KilledAtManyPointsAndHealedByTheNextRun)
{
    const struct {
        Route route;
        std::vector<double> killPoints; // parts of what a whole run writes
        std::size_t killedWhileWriting; // at least this many kills must have hit a run mid-write
    } routes[] = {
        {Route::Update, {0.0, 0.1, 0.3, 0.5, 0.7, 0.9, 0.99}, 4},
        {Route::Rebuild, {0.05, 0.4, 0.8}, 2},
    };
    for (const auto &route : routes) {
        for (const char *mode : {"overwrite", "backup", "folder"}) {
            SCOPED_TRACE(std::string(route.route == Route::Update ? "update, " : "rebuild, ") + mode);
            Scene scene(route.route, mode);
            const std::int64_t most = scene.MostWritten();
            ASSERT_GT(most, 0);
            std::size_t killed = 0;
            bool noted = false;
            for (double point : route.killPoints) {
                SCOPED_TRACE("killed after " + std::to_string(point));
                scene.Reset();
                const bool stopped =
                    scene.RunAndKillAfter(static_cast<std::int64_t>(point * static_cast<double>(most)) + 1);
                if (scene.Finished()) {
                    // Killed (if at all) after its result was complete: stamped, nothing to heal.
                    scene.ExpectStampedOnce(false);
                    continue;
                }
                killed += stopped ? 1 : 0;
                // The original bytes are intact: in front of an unfinished update, or untouched
                // while a rebuild or a copy was written beside them.
                const std::string left = ReadFile(scene.document());
                if (route.route == Route::Update && std::string(mode) != "folder") {
                    EXPECT_EQ(left.compare(0, scene.original.size(), scene.original), 0);
                } else {
                    EXPECT_TRUE(left == scene.original) << "the document itself is untouched";
                }

                const Result healed = RunCli(scene.home, scene.Arguments());
                EXPECT_EQ(healed.exitCode, 0) << healed.out << healed.err;
                EXPECT_TRUE(Contains(healed.out, ": Succeed.")) << healed.out;
                noted = noted || Contains(healed.err, "unfinished update of an interrupted run");
                scene.ExpectStampedOnce(point == route.killPoints.back());
                scene.ExpectNoLeftovers();
            }
            EXPECT_GE(killed, route.killedWhileWriting) << "too few runs were killed while they wrote";
            if (route.route == Route::Update && std::string(mode) != "folder") {
                EXPECT_TRUE(noted) << "the next run says that it cut an unfinished update off";
            }
        }
    }
}

TEST(InterruptedRuns, SecondCtrlCLeavesTheFileAsItWas)
{
    for (const char *mode : {"overwrite", "backup"}) {
        SCOPED_TRACE(mode);
        Scene scene(Route::Update, mode);
        const std::int64_t most = scene.MostWritten();
        scene.Reset();
        RunningCli cli(scene.home, scene.Arguments());
        while (!cli.Ended() && scene.Written() < most / 3)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        ASSERT_FALSE(cli.Ended()) << "the run ended before it could be interrupted";
        cli.Signal(SIGINT);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        cli.Signal(SIGINT);
        const Result result = cli.Wait();
        EXPECT_EQ(cli.terminatingSignal(), SIGINT) << result.out << result.err;
        EXPECT_TRUE(Contains(result.err, "left as they were")) << result.err;
        EXPECT_TRUE(ReadFile(scene.document()) == scene.original) << "the unfinished update was cut off";
        if (std::string(mode) == "backup") {
            EXPECT_TRUE(ReadFile(fs::path(scene.document()) += ".bak") == scene.original);
        }
    }
}

// A file size limit (ulimit -f) below what the update needs: the write fails, the row says so
// and the document is cut back; the program is not killed by the limit's signal.
TEST(InterruptedRuns, FileSizeLimitIsAWriteErrorWithItsRollback)
{
    for (const char *mode : {"overwrite", "backup"}) {
        SCOPED_TRACE(mode);
        Scene scene(Route::Update, mode);
        RunningCli cli(scene.home, scene.Arguments(), {}, scene.original.size() + 50000);
        const Result result = cli.Wait();
        EXPECT_EQ(cli.terminatingSignal(), 0) << "not ended by SIGXFSZ";
        EXPECT_EQ(result.exitCode, 1) << result.out << result.err;
        EXPECT_TRUE(Contains(result.out, ": Failed. (the stamped document could not be written")) << result.out;
        EXPECT_TRUE(ReadFile(scene.document()) == scene.original);
        if (std::string(mode) == "backup") {
            EXPECT_TRUE(ReadFile(fs::path(scene.document()) += ".bak") == scene.original);
        }
        scene.ExpectNoLeftovers();
        // The next run without the limit stamps it once.
        const Result next = RunCli(scene.home, scene.Arguments());
        EXPECT_EQ(next.exitCode, 0) << next.out << next.err;
        scene.ExpectStampedOnce();
    }
}

} // namespace
