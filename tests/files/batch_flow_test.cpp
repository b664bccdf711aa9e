// What a run reports while it goes: statuses, selection, progress, the running state, a stop
// request, and a run on a worker thread.
#include "app/core/batch_run.h"
#include "tests/files/batch_checks.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <thread>

namespace {

using namespace testing_support;
using batch_checks::Listed;
using batch_checks::Recorder;

// Row i is file<i>.pdf. Each file is written before it is listed, because Listed probes the file
// on disk for the page count that decides whether a run stamps or skips the row.
std::vector<app::FileEntry> Copies(const std::filesystem::path &dir, int count)
{
    std::vector<app::FileEntry> files;
    for (int i = 0; i < count; ++i) {
        const auto path = WritePlainPdf(dir, "file" + std::to_string(i) + ".pdf");
        files.push_back(Listed(path));
    }
    return files;
}

// One text stamp and otherwise default settings. The grouped test starts from these and then
// overrides the mode, the output folder and the durability.
app::BatchSettings InPlace()
{
    app::BatchSettings settings;
    settings.mode = app::OutputMode::InPlace;
    settings.stamps = {batch_checks::TextStamp("Approved")};
    return settings;
}

TEST(BatchRunFlow, ReportsEveryStepInOrder)
{
    TempDir dir;
    auto files = Copies(dir.path(), 3);
    // Listed gives 0 for a file that the probe cannot open, so setting 0 by hand stands for a
    // locked file without needing an encrypted one.
    files[1].pageCount = 0; // a locked row is skipped without a word

    Recorder recorder;
    app::BatchRun run(recorder);
    ASSERT_TRUE(run.Run(files, InPlace()));

    // Row 1 is still selected but gets no status text. The selection returns to row 0 only after
    // the run has reported that it is idle.
    const std::vector<std::string> expected = {
        "running",
        "select 0", "0 Stamping.", "0 Stamping..", "0 Stamping...", "0 Succeed.",
        "select 1",
        "select 2", "2 Stamping.", "2 Stamping..", "2 Stamping...", "2 Succeed.",
        "idle", "select 0",
    };
    EXPECT_EQ(recorder.events, expected);
    // The percentage is rows done over rows listed, rounded down: 1 of 3 gives 33, 2 of 3 gives
    // 66. The skipped row counts as done here and in the FileDone calls below, and the final 0
    // resets the display.
    EXPECT_EQ(recorder.progress, (std::vector<int>{33, 66, 100, 0}));
    EXPECT_EQ(recorder.done, (std::vector<std::size_t>{0, 1, 2}));
    EXPECT_FALSE(run.running());
}

TEST(BatchRunFlow, StopLetsTheFileInProgressFinish)
{
    TempDir dir;
    auto files = Copies(dir.path(), 5);
    const std::string original = ReadFile(files[0].path);

    // "Stop Stamping" pressed while the second file is stamped.
    class StopAtSecond : public Recorder {
    public:
        // The run's constructor takes the observer, so the observer must exist first and gets its
        // pointer to the run afterwards.
        app::BatchRun *run = nullptr;
        void RowStatus(std::size_t row, std::string_view text) override
        {
            Recorder::RowStatus(row, text);
            // The request comes from inside the run's own callback, at the first of row 1's three
            // stamping statuses, so the file still has most of its work ahead.
            if (row == 1 && text == app::kStatusStamping1)
                run->RequestStop();
        }
    } stopper;
    app::BatchRun stopped(stopper);
    // This has to be set before Run, since RowStatus dereferences the pointer as soon as row 1
    // starts.
    stopper.run = &stopped;
    ASSERT_TRUE(stopped.Run(files, InPlace()));

    EXPECT_EQ(stopper.Last(0), "Succeed.");
    EXPECT_EQ(stopper.Last(1), "Succeed.");
    // The bytes of file 0 are compared with every later row, which relies on WritePlainPdf writing
    // the same content whatever the file name.
    for (std::size_t row = 2; row < files.size(); ++row) {
        EXPECT_EQ(stopper.Last(row), "") << "row " << row << " keeps its status";
        EXPECT_EQ(stopped.Results()[row].outcome, app::FileOutcome::NotReached);
        EXPECT_EQ(ReadFile(files[row].path), original) << "row " << row;
    }
    // Each of the five rows is worth 20 percent. Two finished rows give 20 and 40, and the reset
    // to 0 follows after a stop as well.
    EXPECT_EQ(stopper.progress, (std::vector<int>{20, 40, 0}));
    EXPECT_FALSE(stopped.running());
    EXPECT_FALSE(stopped.stopRequested()) << "cleared for the next run";
}

TEST(BatchRunFlow, WorkerThread)
{
    TempDir dir;
    auto files = Copies(dir.path(), 2);

    Recorder recorder;
    app::BatchRun run(recorder);
    std::vector<std::thread::id> threads;
    std::vector<bool> secondStart;
    // The handler runs on the worker and fills both vectors without a lock. The test reads them
    // only after Wait has returned.
    recorder.onFileDone = [&](std::size_t, const app::FileResult &) {
        threads.push_back(std::this_thread::get_id());
        secondStart.push_back(run.Start(files, InPlace())); // refused while the run is active
        EXPECT_TRUE(run.running());
    };
    ASSERT_TRUE(run.Start(files, InPlace()));
    run.Wait();

    EXPECT_FALSE(run.running());
    ASSERT_EQ(threads.size(), 2u);
    EXPECT_NE(threads[0], std::this_thread::get_id());
    EXPECT_EQ(secondStart, (std::vector<bool>{false, false}));
    EXPECT_EQ(recorder.Last(0), "Succeed.");
    EXPECT_EQ(recorder.Last(1), "Succeed.");

    // The next run starts once the first has ended.
    recorder.onFileDone = nullptr;
    // The same files are stamped in place a second time, so this run also has to accept documents
    // that already carry an update.
    ASSERT_TRUE(run.Start(files, InPlace()));
    run.Wait();
    EXPECT_EQ(run.Results()[1].outcome, app::FileOutcome::Succeeded);
}

// Durability::Grouped: the rows of a group are final (their last status, their FileDone, their
// copies in the output folder) only once the group has been flushed to disk, here at the run's end.
TEST(BatchRunFlow, GroupedRowsAreFinalOnceTheirGroupIsFlushed)
{
    // The output folder starts empty and apart from the input, so every name seen in it was put
    // there by the run.
    TempDir in, out;
    auto files = Copies(in.path(), 3);
    app::BatchSettings settings = InPlace();
    settings.mode = app::OutputMode::CopyToFolder;
    settings.outputFolder = out.path();
    settings.durability = app::Durability::Grouped;

    std::vector<std::string> seenWhileStamping;
    class Watching : public Recorder {
    public:
        std::function<void()> atLastRow;
        void RowStatus(std::size_t row, std::string_view text) override
        {
            Recorder::RowStatus(row, text);
            // At the third status of the last row, rows 0 and 1 have been stamped but their group
            // has not been flushed. A copy published too early would show up now.
            if (row == 2 && text == app::kStatusStamping3)
                atLastRow();
        }
    } recorder;
    recorder.atLastRow = [&] {
        // Only our private staging folder, which holds the copies stamped so far.
        for (const auto &entry : std::filesystem::directory_iterator(out.path()))
            seenWhileStamping.push_back(entry.path().filename().string());
    };
    app::BatchRun run(recorder);
    ASSERT_TRUE(run.Run(files, settings));

    ASSERT_EQ(seenWhileStamping.size(), 1u);
    // Searching backwards from position 0 can only match at the start, so this tests the prefix
    // and leaves the rest of the folder's name open.
    EXPECT_EQ(seenWhileStamping[0].rfind(".plattero-", 0), 0u) << seenWhileStamping[0];
    // Compared with an ungrouped run, the stamping statuses keep their places while all "Succeed."
    // texts move behind the last row's stamping.
    const std::vector<std::string> expected = {
        "running",
        "select 0", "0 Stamping.", "0 Stamping..", "0 Stamping...",
        "select 1", "1 Stamping.", "1 Stamping..", "1 Stamping...",
        "select 2", "2 Stamping.", "2 Stamping..", "2 Stamping...",
        "0 Succeed.", "1 Succeed.", "2 Succeed.",
        "idle", "select 0",
    };
    EXPECT_EQ(recorder.events, expected);
    EXPECT_EQ(recorder.done, (std::vector<std::size_t>{0, 1, 2}));
    EXPECT_EQ(recorder.progress, (std::vector<int>{33, 66, 100, 0}));
    std::set<std::string> copies;
    for (std::size_t row = 0; row < files.size(); ++row) {
        EXPECT_EQ(run.Results()[row].outcome, app::FileOutcome::Succeeded);
        EXPECT_EQ(run.Results()[row].pagesStamped, 1);
        // The listed files are untouched in this mode, so they still supply the original bytes
        // that each copy must begin with.
        batch_checks::ExpectStampedUpdateOf(run.Results()[row].output, ReadFile(files[row].path));
        copies.insert(files[row].path.filename().string());
    }
    EXPECT_EQ(batch_checks::Names(out.path()), copies) << "the copies, and no staging folder";
}

} // namespace
