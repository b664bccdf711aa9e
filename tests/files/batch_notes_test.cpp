// What a run says beside a row's status: a file with no page in the selection is left as it was
// and says so instead of "Succeed."; pages a range names beyond a document are noted; a file that
// already carries our stamps is noted, or left alone when the run skips such files; a run that
// could apply none of its stamps fails with their reasons and writes nothing.
#include "app/core/batch_run.h"
#include "app/core/magick_image_converter.h"
#include "tests/files/batch_checks.h"

#include <gtest/gtest.h>

namespace {

using namespace testing_support;
using batch_checks::Listed;
using batch_checks::Recorder;

// One way of writing the result; the name only labels the trace of a failing case.
struct ModeCase {
    const char *name;
    app::OutputMode mode;
};

// Each selection case below runs under all three modes, since each could leave a different trace
// on disk: a changed original, a backup or a copy.
const ModeCase kModes[] = {
    {"in place", app::OutputMode::InPlace},
    {"with backup", app::OutputMode::InPlaceWithBackup},
    {"to a folder", app::OutputMode::CopyToFolder},
};

// Builds the settings for the runs that use a text stamp. The stamp text is also what the page
// check in the range test looks for, so the two must change together. The custom pages are set
// whatever the selection is, and callers that write in place pass an empty output folder.
app::BatchSettings Settings(app::OutputMode mode, const std::filesystem::path &out, app::PageSelection selection,
                            const std::string &customPages = "1")
{
    app::BatchSettings settings;
    settings.mode = mode;
    settings.outputFolder = out;
    settings.pages.selection = selection;
    settings.pages.customPages = customPages;
    settings.stamps = {batch_checks::TextStamp("Noted run")};
    return settings;
}

TEST(BatchNotes, NoPageInTheSelectionLeavesTheFileAsItWasAndSaysSo)
{
    struct SelectionCase {
        const char *name;
        app::PageSelection selection;
        const char *customPages;
        const char *reason;
    };
    // Page 1 is odd, so the even pages of a one-page document are an empty set. In "1-x" the
    // leading 1 can be read, yet the range is expected to be refused as a whole instead of
    // stamping page 1. The range of commas names no number at all.
    const SelectionCase selections[] = {
        {"even pages of one page", app::PageSelection::Even, "1", "the page selection holds none of the document's 1 page"},
        {"a range that cannot be read", app::PageSelection::Custom, "1-x", "the custom page range cannot be read"},
        {"a range of commas", app::PageSelection::Custom, ",,", "the custom page range cannot be read"},
    };
    for (const ModeCase &mode : kModes) {
        for (const SelectionCase &selection : selections) {
            SCOPED_TRACE(std::string(mode.name) + ", " + selection.name);
            // A new folder for each combination keeps leftovers of one mode from showing up in the
            // listing of the next.
            TempDir dir;
            const auto out = dir.path() / "out";
            // Made for every mode, even those that write in place, so one expected listing fits
            // all and the emptiness check below has a folder to look at.
            std::filesystem::create_directories(out);
            const auto file = WritePlainPdf(dir.path(), "one.pdf");
            const std::string original = ReadFile(file);

            Recorder recorder;
            app::BatchRun run(recorder);
            // Run returns true although the only file is skipped; what became of the file is told
            // by its result alone.
            ASSERT_TRUE(run.Run({Listed(file)}, Settings(mode.mode, out, selection.selection, selection.customPages)));

            const app::FileResult &result = run.Results().at(0);
            EXPECT_EQ(result.outcome, app::FileOutcome::Skipped);
            EXPECT_EQ(recorder.Last(0), "Nothing stamped.");
            EXPECT_EQ(result.skip, app::SkipKind::NothingSelected);
            EXPECT_NE(result.reason.find(selection.reason), std::string::npos) << result.reason;
            EXPECT_EQ(ReadFile(file), original);
            EXPECT_EQ(batch_checks::Names(dir.path()), (std::set<std::string>{"one.pdf", "out"}))
                << "no backup, no staging folder";
            EXPECT_TRUE(std::filesystem::is_empty(out)) << "no copy";
        }
    }
}

TEST(BatchNotes, PagesNamedBeyondTheDocumentAreNotedAndCountAsItsLast)
{
    TempDir dir;
    const auto file = WritePlainPdf(dir.path(), "three.pdf", 3);
    Recorder recorder;
    app::BatchRun run(recorder);
    // On three pages, 2-10 is cut to 2-3: page 1 stays unstamped and page 3 is stamped.
    ASSERT_TRUE(run.Run({Listed(file)}, Settings(app::OutputMode::InPlace, {}, app::PageSelection::Custom, "2-10")));

    const app::FileResult &result = run.Results().at(0);
    ASSERT_EQ(result.outcome, app::FileOutcome::Succeeded) << result.reason;
    EXPECT_EQ(result.note, "the page range names page 10, but the document has 3 pages; numbers beyond it count as "
                           "its last page");
    batch_checks::ExpectStampTextOnPages(file, "Noted run", {2, 3}, 3);

    // A range within the document says nothing.
    const auto other = WritePlainPdf(dir.path(), "other.pdf", 3);
    // The same run object is used again. Index 0 must now describe this second file: had the
    // results piled up, it would still hold the note about page 10.
    ASSERT_TRUE(run.Run({Listed(other)}, Settings(app::OutputMode::InPlace, {}, app::PageSelection::Custom, "1,3")));
    EXPECT_EQ(run.Results().at(0).note, "");
}

TEST(BatchNotes, FilesStampedBeforeAreNotedOrSkipped)
{
    TempDir dir;
    const auto updated = WritePlainPdf(dir.path(), "updated.pdf", 2);
    // A document whose table is damaged takes the rebuild route: a whole new file of ours.
    const auto streamed = dir.path() / "damaged.pdf";
    WriteFile(streamed, ShiftedObjects(PlainPdf(2)));

    for (const auto &file : {updated, streamed}) {
        SCOPED_TRACE(file.filename().string());
        // Shows that the mark is absent at first, so finding it after the stamping means
        // something.
        EXPECT_FALSE(Listed(file).stampedBefore);
        Recorder first;
        app::BatchRun run(first);
        ASSERT_TRUE(run.Run({Listed(file)}, Settings(app::OutputMode::InPlace, {}, app::PageSelection::All)));
        ASSERT_EQ(run.Results().at(0).outcome, app::FileOutcome::Succeeded) << run.Results().at(0).reason;
        // Only the rebuilt file says how it was written.
        EXPECT_EQ(run.Results().at(0).note.empty(), file == updated) << run.Results().at(0).note;
        EXPECT_EQ(run.Results().at(0).route, file == updated ? engine::WriteRoute::Update : engine::WriteRoute::Rebuild);
        // Probed afresh from disk. The rest of the loop depends on this mark, hence the assertion
        // that stops the test.
        ASSERT_TRUE(app::ProbeFile(file, {}).stampedBefore);

        // Skipped when asked: the file stays as it is.
        const std::string once = ReadFile(file);
        app::BatchSettings skip = Settings(app::OutputMode::InPlace, {}, app::PageSelection::All);
        skip.skipStamped = true;
        Recorder skipped;
        app::BatchRun skipping(skipped);
        ASSERT_TRUE(skipping.Run({Listed(file)}, skip));
        EXPECT_EQ(skipping.Results().at(0).outcome, app::FileOutcome::Skipped);
        // The outcome is the same as for an empty page selection, but the status text differs:
        // "Skipped." here, "Nothing stamped." there.
        EXPECT_EQ(skipped.Last(0), "Skipped.");
        EXPECT_EQ(ReadFile(file), once);

        // Otherwise stamped again, with a note.
        Recorder again;
        app::BatchRun stampAgain(again);
        ASSERT_TRUE(stampAgain.Run({Listed(file)}, Settings(app::OutputMode::InPlace, {}, app::PageSelection::All)));
        EXPECT_EQ(again.Last(0), "Succeed.");
        EXPECT_EQ(stampAgain.Results().at(0).note, "stamped before: it already carried stamps of an earlier run");
        // Holds for both files: the one rebuilt by the first run is also expected to take an
        // update this time.
        batch_checks::ExpectStampedUpdateOf(file, once);
    }
}

} // namespace

namespace {

TEST(BatchNotes, EveryStampLeftOutFailsWithTheReasonsAndWritesNothing)
{
    TempDir dir;
    const auto file = WritePlainPdf(dir.path(), "plain.pdf", 2);
    const std::string original = ReadFile(file);
    // The file exists and has a picture's extension, but holds plain text, so the stamp fails on
    // its content and not on a missing path.
    WriteFile(dir.path() / "logo.png", "not a picture\n");
    app::StampRecord picture = app::DefaultStamp(app::StampDefaults::BatchRun);
    picture.scheck = 1;
    picture.stype = app::kImageStamp;
    picture.stext = (dir.path() / "logo.png").string();

    app::BatchSettings settings;
    settings.mode = app::OutputMode::InPlace;
    // The bad picture is the only stamp, so leaving it out leaves nothing to apply.
    settings.stamps = {picture};
    Recorder recorder;
    // Ownership of the converter passes to the run. The text stamp tests above construct theirs
    // without one.
    app::BatchRun run(recorder, std::make_unique<app::MagickImageConverter>());
    ASSERT_TRUE(run.Run({Listed(file)}, settings));

    const app::FileResult &result = run.Results().at(0);
    EXPECT_EQ(result.outcome, app::FileOutcome::Failed);
    EXPECT_EQ(recorder.Last(0), "Failed.");
    // Searching backwards from position 0 can only match at the start, so this is a prefix test: 0
    // if the reason begins this way, npos otherwise. The prefix stops at the opening quote, and
    // what follows is not compared.
    EXPECT_EQ(result.reason.rfind("no stamp could be applied (the picture '", 0), 0u) << result.reason;
    EXPECT_EQ(ReadFile(file), original) << "not even an empty update";
}

} // namespace
