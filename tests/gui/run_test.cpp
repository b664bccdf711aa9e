// A run started from the window: the controls while it runs, the rows updated from the worker,
// the end state, and Stop.
#include "app/gui/file_list_view.h"
#include "app/gui/main_window.h"
#include "tests/gui/gui_fixture.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace gui_testing {
namespace {

using gui::FileListView;

// Starts runs from the window over copies of corpus documents and checks the window both while the
// worker is busy and after it has ended. SetUp points the output path at a folder under temp_ and
// creates one text stamp, which has to be done before a window is opened. Checks made right after
// the click see the active run; the end state is read once RunActive has turned false.
class RunTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        PLATTERO_NEEDS_CORPUS(); // every run here is over real documents
        out_ = temp_.path() / "out";
        std::filesystem::create_directories(out_);
        app::Profile profile = Profile();
        profile.Ini().WriteString("Set", "path", out_.string() + "/");
        app::StampRecord stamp = app::DefaultStamp(app::StampDefaults::TextEditor);
        stamp.stext = "Plattero run \\p";
        // No enabled flags are stored after this, and the runs below start all the same, so a
        // newly created stamp counts as enabled.
        ASSERT_TRUE(profile.CreateStamp(0, stamp));
    }

    std::unique_ptr<gui::MainWindow> OpenWith(const std::vector<std::string> &corpusFiles)
    {
        auto window = std::make_unique<gui::MainWindow>();
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        QStringList files;
        // Copies are named by position, in0.pdf, in1.pdf and so on, which lets a test list the
        // same document several times and find each result by its number.
        for (std::size_t i = 0; i < corpusFiles.size(); ++i)
            files << CorpusCopy(corpusFiles[i], "in" + std::to_string(i) + ".pdf");
        window->AddFiles(files);
        return window;
    }

    // Both the type and the object name have to match, otherwise findChild gives null, and the
    // callers use the result without checking it.
    template <typename T> static T *Child(QWidget *window, const char *name)
    {
        return window->findChild<T *>(QLatin1String(name));
    }

    // The controls a run disables, and whether each is enabled now.
    static std::vector<bool> RunControlsEnabled(QWidget *window)
    {
        // The callers compare this with a vector of seven equal values, so a control added here
        // means changing that number in both checks.
        return {Child<QPushButton>(window, "addButton")->isEnabled(),
                Child<QPushButton>(window, "addFolderButton")->isEnabled(),
                Child<QPushButton>(window, "removeButton")->isEnabled(),
                Child<QPushButton>(window, "settingsButton")->isEnabled(),
                Child<QComboBox>(window, "modeCombo")->isEnabled(),
                Child<QPushButton>(window, "browseButton")->isEnabled(),
                Child<QPushButton>(window, "exploreButton")->isEnabled()};
    }

    std::filesystem::path out_;
};

TEST_F(RunTest, ThreeFilesEndSucceededWithTheControlsRestored)
{
    auto window = OpenWith({"libreoffice-writer-simple.pdf", "rotate-own-90-180-270-360.pdf", "googledocs-skia.pdf"});
    FileListView *list = window->fileList();
    ASSERT_EQ(list->RowCount(), 3);
    auto *start = Child<QToolButton>(window.get(), "startButton");
    auto *progress = Child<QProgressBar>(window.get(), "progressBar");

    Click(start);
    EXPECT_TRUE(window->RunActive());
    EXPECT_EQ(start->text(), "Stop Stamping");
    // Start is left out of RunControlsEnabled because it has to stay usable during a run: it is
    // then the Stop button.
    EXPECT_TRUE(start->isEnabled());
    EXPECT_TRUE(progress->isVisible());
    EXPECT_EQ(RunControlsEnabled(window.get()), std::vector<bool>(7, false));
    EXPECT_EQ(Child<QLabel>(window.get(), "selectedLabel")->text(), "Selected: 1");
    // The window stays while a run is active, and takes no new files.
    EXPECT_FALSE(window->close());
    // Dropped files are refused for good, not put off: late.pdf does not turn up after the run
    // either.
    window->AddDroppedFiles({CorpusCopy("libreoffice-writer-simple.pdf", "late.pdf")});
    EXPECT_EQ(list->RowCount(), 3);
    // Files a later start hands over ("Open With") wait for the end of the run.
    const QString given = CorpusCopy("libreoffice-writer-simple.pdf", "given.pdf");
    window->AddGivenFiles({given});
    EXPECT_EQ(list->RowCount(), 3);

    // The worker's steps show in the rows.
    EXPECT_TRUE(WaitFor([&] { return list->Cell(0, FileListView::kStatusColumn).startsWith("Stamping"); }));
    ASSERT_TRUE(WaitFor([&] { return !window->RunActive(); }));

    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(list->Cell(row, FileListView::kStatusColumn), "Succeed.") << row;
    // Three rows plus given.pdf, which was held back during the run. It reads Ready because it
    // joined the list after the run and was not stamped by it.
    ASSERT_EQ(list->RowCount(), 4);
    EXPECT_EQ(list->Cell(3, FileListView::kFileColumn), given);
    EXPECT_EQ(list->Cell(3, FileListView::kStatusColumn), "Ready");
    EXPECT_EQ(start->text(), "Start Stamping");
    EXPECT_FALSE(progress->isVisible());
    EXPECT_EQ(progress->value(), 0);
    EXPECT_EQ(RunControlsEnabled(window.get()), std::vector<bool>(7, true));
    // Waited for instead of read at once, so the selection may return to the first row shortly
    // after the run has ended.
    EXPECT_TRUE(WaitFor([&] { return list->SelectedRows() == std::vector<int>{0}; }));
    for (int i = 0; i < 3; ++i) {
        const std::filesystem::path copy = out_ / ("in" + std::to_string(i) + ".pdf");
        ASSERT_TRUE(std::filesystem::exists(copy)) << copy;
        // The copy has the same file name as its input in temp_, and the added stamp must make it
        // larger.
        EXPECT_GT(std::filesystem::file_size(copy), std::filesystem::file_size(temp_.path() / copy.filename()));
    }
    // Idle again: the window closes and keeps the output settings.
    EXPECT_TRUE(window->close());
    EXPECT_EQ(Key("Set", "mode"), "2");
}

TEST_F(RunTest, BackupModeKeepsTheOriginalAndOutsideTheFolderModeTheFolderControlsStayOff)
{
    auto window = OpenWith({"libreoffice-writer-simple.pdf"});
    // One step up from the mode the combo starts with selects the backup mode, so this depends on
    // the order of the combo's entries.
    QTest::keyClick(Child<QComboBox>(window.get(), "modeCombo"), Qt::Key_Up);
    const std::string before = testing_support::ReadFile(temp_.path() / "in0.pdf");
    Click(Child<QToolButton>(window.get(), "startButton"));
    ASSERT_TRUE(WaitFor([&] { return !window->RunActive(); }));
    EXPECT_EQ(window->fileList()->Cell(0, FileListView::kStatusColumn), "Succeed.");
    EXPECT_EQ(testing_support::ReadFile(temp_.path() / "in0.pdf.bak"), before);
    const std::string after = testing_support::ReadFile(temp_.path() / "in0.pdf");
    // The original bytes must stand unchanged at the start of the stamped file, with the new
    // content after them. The original was read before the click because this mode writes to the
    // input file itself.
    EXPECT_EQ(after.compare(0, before.size(), before), 0) << "the update is appended";
    EXPECT_GT(after.size(), before.size());
    // The end of a run must not simply switch on everything it had switched off: in this mode the
    // two folder controls stay disabled.
    EXPECT_FALSE(Child<QPushButton>(window.get(), "browseButton")->isEnabled());
    EXPECT_FALSE(Child<QPushButton>(window.get(), "exploreButton")->isEnabled());
}

TEST_F(RunTest, StopLetsTheCurrentFileFinishAndLeavesTheRestReady)
{
    auto window = OpenWith({"libreoffice-writer-simple.pdf", "libreoffice-writer-simple.pdf",
                            "libreoffice-writer-simple.pdf", "libreoffice-writer-simple.pdf"});
    FileListView *list = window->fileList();
    auto *start = Child<QToolButton>(window.get(), "startButton");
    Click(start);
    // Pressed again while the first file is in its pause between the steps.
    ASSERT_TRUE(WaitFor([&] { return list->Cell(0, FileListView::kStatusColumn) == "Stamping.."; }));
    // Stop does not cut the current file short. The button still says "Stop Stamping" after the
    // press, because the run stays active until the first file is done.
    Click(start);
    EXPECT_EQ(start->text(), "Stop Stamping");
    ASSERT_TRUE(WaitFor([&] { return !window->RunActive(); }));

    EXPECT_EQ(list->Cell(0, FileListView::kStatusColumn), "Succeed.");
    for (int row = 1; row < 4; ++row)
        EXPECT_EQ(list->Cell(row, FileListView::kStatusColumn), "Ready") << row;
    EXPECT_EQ(start->text(), "Start Stamping");
    // The last of the four files was never reached, so no copy of it may exist.
    EXPECT_FALSE(std::filesystem::exists(out_ / "in3.pdf"));
}

TEST_F(RunTest, LockedRowsAreSkippedUnchanged)
{
    auto window = std::make_unique<gui::MainWindow>();
    window->show();
    {
        // Lives only while the files are added, so it cannot answer a dialog opened by the run
        // itself.
        ModalAnswerer cancel([](QWidget *modal) { static_cast<QDialog *>(modal)->reject(); });
        window->AddFiles({CorpusCopy("enc-rc4-128-r3-libreoffice.pdf", "locked.pdf"),
                          CorpusCopy("libreoffice-writer-simple.pdf", "open.pdf")});
    }
    Click(Child<QToolButton>(window.get(), "startButton"));
    ASSERT_TRUE(WaitFor([&] { return !window->RunActive(); }));
    // The locked file stands first on purpose of the check: the run must pass over it, keep its
    // status and still stamp the file after it.
    EXPECT_EQ(window->fileList()->Cell(0, FileListView::kStatusColumn), "Incorrect password");
    EXPECT_EQ(window->fileList()->Cell(1, FileListView::kStatusColumn), "Succeed.");
    EXPECT_FALSE(std::filesystem::exists(out_ / "locked.pdf"));
}

} // namespace
} // namespace gui_testing
