// Runs from the window on documents of the test's own: every run starts with the rows back at
// their first status, ends with a summary line, and does not start without an enabled stamp; each
// row's Details say why it failed or was skipped and what was left out; files that cannot be
// listed and passwords that open nothing are named in the status line.
#include "app/gui/file_list_view.h"
#include "app/gui/main_window.h"
#include "app/gui/password_dialog.h"
#include "tests/gui/gui_fixture.h"

#include <QAbstractButton>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QMessageBox>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace gui_testing {
namespace {

using gui::FileListView;

// Drives the main window through runs over PDFs made for the test and reads the outcome back from
// the rows' status and details cells and from the summary label. A test first fills the profile
// with stamps and output settings, then opens the window with OpenWith, then clicks startButton,
// which starts a run and, while one is active, stops it. The click returns while the run is still
// going, so the final rows and the summary are read only after a wait for RunActive to turn false.
// Dialogs are answered by a ModalAnswerer that has to exist before the call that opens them.
class RunSummaryTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        out_ = temp_.path() / "out";
        std::filesystem::create_directories(out_);
        Profile().Ini().WriteString("Set", "path", out_.string() + "/");
    }

    // Stores a flag list with a single entry, so it fits a profile that holds no stamp yet; a test
    // that adds a second stamp has to store the flags again with one entry per stamp. A failed
    // ASSERT leaves only this helper, and the calling test goes on.
    void AddStamp(bool enabled)
    {
        app::StampRecord stamp = app::DefaultStamp(app::StampDefaults::TextEditor);
        stamp.stext = "Summary run";
        ASSERT_TRUE(Profile().CreateStamp(0, stamp));
        ASSERT_TRUE(Profile().StoreEnabledFlags({enabled}));
    }

    // The window with files listed; a password asked for is cancelled.
    std::unique_ptr<gui::MainWindow> OpenWith(const QStringList &files)
    {
        auto window = std::make_unique<gui::MainWindow>();
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // Set up before AddFiles, because a modal dialog holds that call until it is closed. The
        // cast is unchecked, so whatever modal appears while the files are added has to be a
        // QDialog.
        ModalAnswerer cancel([](QWidget *modal) { static_cast<QDialog *>(modal)->reject(); });
        window->AddFiles(files);
        return window;
    }

    // Writes an ordinary PDF and has the qpdf program encrypt it into a second file, so
    // "locked.pdf" also leaves "plain-locked.pdf" in temp_. The first password passed is the one
    // that opens the document, the second is the owner's. A failing qpdf is reported as a test
    // failure, but the path is returned all the same.
    QString Locked(const std::string &name) const
    {
        const auto plain = testing_support::WritePlainPdf(temp_.path(), "plain-" + name);
        const auto locked = temp_.path() / name;
        const auto result = testing_support::RunProgram(
            {"qpdf", "--encrypt", "secret", "owner", "256", "--", plain.string(), locked.string()});
        EXPECT_EQ(result.exitCode, 0) << result.output;
        return QFile::decodeName(locked.c_str());
    }

    // One entry per row in list order, so comparing the result with an expected list checks the
    // number of rows as well as their texts.
    static QStringList Statuses(FileListView *list)
    {
        QStringList statuses;
        for (int row = 0; row < list->RowCount(); ++row)
            statuses << list->Cell(row, FileListView::kStatusColumn);
        return statuses;
    }

    // The label is found by its object name, which therefore has to stay the same in the window.
    // Its text can be read while the label is hidden, so visibility is checked separately where it
    // matters.
    static QString Summary(QWidget *window) { return window->findChild<QLabel *>("summaryLabel")->text(); }
    static QString SummaryTip(QWidget *window) { return window->findChild<QLabel *>("summaryLabel")->toolTip(); }

    // Every call also checks that the tooltip on the row's Status cell equals the Details text, so
    // tests that read Details cover both places.
    static QString Details(FileListView *list, int row)
    {
        const QString text = list->Cell(row, FileListView::kDetailsColumn);
        EXPECT_EQ(list->topLevelItem(row)->toolTip(FileListView::kStatusColumn), text) << "the Status cell's tooltip";
        return text;
    }

    // Where runs put their stamped copies. SetUp creates it empty, so a file found here was
    // written by a run.
    std::filesystem::path out_;
};

TEST_F(RunSummaryTest, StartWithNoEnabledStampSaysSoAndStampsNothing)
{
    // The order of the two passes matters: the first needs a profile without stamps, and the stamp
    // added in the second stays in the profile.
    for (const bool haveDisabledStamp : {false, true}) {
        SCOPED_TRACE(haveDisabledStamp ? "one stamp, disabled" : "no stamp");
        if (haveDisabledStamp)
            AddStamp(false);
        auto window = OpenWith({PlainFile("a.pdf")});
        QString said;
        // The text is copied out while the box is open, since the checks on it come after the
        // click has returned and the box has been closed.
        ModalAnswerer read([&said](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            ASSERT_NE(box, nullptr);
            said = box->text();
            box->accept();
        });
        Click(window->findChild<QToolButton *>("startButton"));
        EXPECT_EQ(read.Answered(), 1);
        EXPECT_TRUE(said.startsWith("No stamp is enabled")) << said.toStdString();
        EXPECT_FALSE(window->RunActive());
        EXPECT_EQ(Statuses(window->fileList()), QStringList{"Ready"});
        EXPECT_TRUE(std::filesystem::is_empty(out_)) << "nothing copied, nothing stamped";
        EXPECT_EQ(Summary(window.get()), "");
    }
}

TEST_F(RunSummaryTest, EachRunStartsFromReadyAndEndsWithASummary)
{
    AddStamp(true);
    const QString good = PlainFile("good.pdf");
    const QString locked = Locked("locked.pdf");
    const QString vanishing = PlainFile("vanishing.pdf");
    const QString last = PlainFile("last.pdf", 3);
    auto window = OpenWith({good, locked, vanishing, last});
    FileListView *list = window->fileList();
    auto *start = window->findChild<QToolButton *>("startButton");
    // The password prompt was cancelled in OpenWith, so the locked row starts with its own status.
    // That status is its starting point in both runs below, where the other rows start from Ready.
    ASSERT_EQ(Statuses(list), (QStringList{"Ready", "Incorrect password", "Ready", "Ready"}));

    // First run: one file is gone by then, so it fails.
    const std::string vanished = testing_support::ReadFile(temp_.path() / "vanishing.pdf");
    // Removed only after it was listed, so the row exists and it is the run that finds the file
    // gone. The bytes read just before are written back ahead of the second run.
    std::filesystem::remove(temp_.path() / "vanishing.pdf");
    Click(start);
    ASSERT_TRUE(WaitFor([&] { return !window->RunActive(); }));
    EXPECT_EQ(Statuses(list), (QStringList{"Succeed.", "Incorrect password", "Failed.", "Succeed."}));
    // The counts add up to the four rows: good.pdf and last.pdf stamped, vanishing.pdf failed,
    // locked.pdf skipped.
    EXPECT_EQ(Summary(window.get()), "Done: 2 stamped, 1 failed, 1 skipped");

    // Second run, stopped during the first file: the rows it did not reach read as before any run.
    testing_support::WriteFile(temp_.path() / "vanishing.pdf", vanished);
    Click(start);
    EXPECT_FALSE(window->findChild<QLabel *>("summaryLabel")->isVisible()) << "no old summary during a run";
    // Stop has to be pressed while the first file is in work, so the test waits for this exact
    // status. At that moment the third and fourth rows, which ended the first run as "Failed." and
    // "Succeed.", must already read Ready again.
    ASSERT_TRUE(WaitFor([&] { return list->Cell(0, FileListView::kStatusColumn) == "Stamping.."; }));
    EXPECT_EQ(Statuses(list), (QStringList{"Stamping..", "Incorrect password", "Ready", "Ready"}));
    Click(start); // Stop
    ASSERT_TRUE(WaitFor([&] { return !window->RunActive(); }));
    EXPECT_EQ(Statuses(list), (QStringList{"Succeed.", "Incorrect password", "Ready", "Ready"}));
    // The first file is finished in spite of Stop, which gives 1 stamped. The locked row counts as
    // not reached, not as skipped, because the run ended before it: 1 + 3 makes the four rows.
    EXPECT_EQ(Summary(window.get()), "Stopped: 1 stamped, 0 failed, 0 skipped, 3 not reached");
    EXPECT_TRUE(window->findChild<QLabel *>("summaryLabel")->isVisible());
}

TEST_F(RunSummaryTest, RowsSayWhyTheyFailedOrWereSkippedAndWhatWasLeftOut)
{
    AddStamp(true);
    // A second stamp: a picture that the run cannot decode (the file changed after it was chosen).
    testing_support::WriteFile(temp_.path() / "logo.png", "not a picture");
    app::StampRecord picture = app::DefaultStamp(app::StampDefaults::ImageEditor);
    // For a picture stamp stext holds the path of the image, where the text stamp holds its
    // wording.
    picture.stext = (temp_.path() / "logo.png").string();
    ASSERT_TRUE(Profile().CreateStamp(1, picture));
    // Replaces the one-entry list stored by AddStamp. The picture has index 1 here but is called
    // "stamp 2" in the Details, which count from one.
    ASSERT_TRUE(Profile().StoreEnabledFlags({true, true}));

    const QString good = PlainFile("good.pdf");
    const QString locked = Locked("locked.pdf");
    const QString vanishing = PlainFile("vanishing.pdf");
    auto window = OpenWith({good, locked, vanishing});
    FileListView *list = window->fileList();
    EXPECT_EQ(Details(list, 0), "");
    EXPECT_TRUE(Details(list, 1).contains("Enter Open Password")) << Details(list, 1).toStdString();

    std::filesystem::remove(temp_.path() / "vanishing.pdf");
    Click(window->findChild<QToolButton *>("startButton"));
    ASSERT_TRUE(WaitFor([&] { return !window->RunActive(); }));
    // A stamp that is left out does not fail the file: good.pdf still gets the text stamp and
    // reads "Succeed.", and only its Details tell of the picture.
    ASSERT_EQ(Statuses(list), (QStringList{"Succeed.", "Incorrect password", "Failed."}));
    EXPECT_TRUE(Details(list, 0).startsWith("stamp 2 left out: ")) << Details(list, 0).toStdString();
    EXPECT_TRUE(Details(list, 1).contains("Enter Open Password")) << Details(list, 1).toStdString();
    EXPECT_TRUE(Details(list, 2).contains("does not exist")) << Details(list, 2).toStdString();

    // The next run says what it did, not what the last one did.
    const std::string bytes = testing_support::ReadFile(temp_.path() / "good.pdf");
    // Puts a valid PDF under the missing name, so this row goes from failed to stamped and its
    // "does not exist" reason has to give way to the note about stamp 2.
    testing_support::WriteFile(temp_.path() / "vanishing.pdf", bytes);
    Click(window->findChild<QToolButton *>("startButton"));
    ASSERT_TRUE(WaitFor([&] { return !window->RunActive(); }));
    EXPECT_EQ(list->Cell(2, FileListView::kStatusColumn), "Succeed.");
    EXPECT_TRUE(Details(list, 2).startsWith("stamp 2 left out: ")) << Details(list, 2).toStdString();
}

TEST_F(RunSummaryTest, FilesThatCannotBeListedAreNamedWithTheirReason)
{
    testing_support::WriteFile(temp_.path() / "notes.txt", "not a PDF document");
    // A folder whose name ends in .pdf shows that the ending alone does not get a path listed.
    std::filesystem::create_directories(temp_.path() / "folder.pdf");
    auto window = OpenWith({Path("notes.txt"), PlainFile("a.pdf"), Path("folder.pdf")});
    EXPECT_EQ(window->fileList()->RowCount(), 1);
    // The refused files appear in the order they were passed, although a good one stood between
    // them. The label joins them with semicolons, the tooltip puts each on a line of its own.
    EXPECT_EQ(Summary(window.get()),
              "2 files not added: notes.txt: it is not a PDF document: it does not begin with a PDF header; folder.pdf: not a file");
    EXPECT_EQ(SummaryTip(window.get()),
              "Not added:\nnotes.txt: it is not a PDF document: it does not begin with a PDF header\nfolder.pdf: not a file");

    // An add where every file is listed says nothing new.
    window->findChild<QLabel *>("summaryLabel")->clear();
    // The label was cleared just before, so the earlier message cannot be mistaken for one from
    // this add.
    window->AddFiles({PlainFile("b.pdf")});
    EXPECT_EQ(Summary(window.get()), "");
}

TEST_F(RunSummaryTest, APasswordThatOpensNothingIsNamedAndChangesNothing)
{
    auto window = OpenWith({Locked("locked.pdf")});
    FileListView *list = window->fileList();
    ASSERT_EQ(list->RowCount(), 1);
    const QPoint where = list->visualItemRect(list->topLevelItem(0)).center();
    {
        MenuReader reader; // makes row 0 the context row and closes the menu
        // The event goes to the viewport, which is where a Qt item view receives its mouse and
        // menu events, and the position is in viewport coordinates to match. It has to come before
        // OnEnterOpenPassword, which is called without a row.
        QContextMenuEvent event(QContextMenuEvent::Mouse, where, list->viewport()->mapToGlobal(where));
        QCoreApplication::sendEvent(list->viewport(), &event);
    }
    // Returns the answerer by pointer so that each block below owns one and drops it at its end;
    // the one typing the wrong password is gone before the next dialog opens.
    const auto answer = [](const char *password) {
        return std::make_unique<ModalAnswerer>([password](QWidget *modal) {
            auto *dialog = qobject_cast<gui::PasswordDialog *>(modal);
            ASSERT_NE(dialog, nullptr);
            QTest::keyClicks(dialog->passwordField(), QString::fromUtf8(password));
            Click(dialog->okButton());
        });
    };
    {
        auto typed = answer("wrong");
        window->OnEnterOpenPassword();
        // Exactly one dialog: a wrong password ends the command with a message and does not ask
        // again.
        EXPECT_EQ(typed->Answered(), 1);
    }
    EXPECT_EQ(Summary(window.get()), "The password does not open locked.pdf.");
    EXPECT_EQ(list->Cell(0, FileListView::kStatusColumn), "Incorrect password");
    {
        auto typed = answer("secret");
        window->OnEnterOpenPassword();
    }
    EXPECT_EQ(list->Cell(0, FileListView::kStatusColumn), "Ready");
    EXPECT_EQ(Details(list, 0), "") << "nothing left to say once it opens";
}

TEST_F(RunSummaryTest, FilesStampedBeforeAreMarkedAndTheRunAsksOnce)
{
    AddStamp(true);
    Profile().Ini().WriteInt("Set", "mode", static_cast<int>(app::OutputMode::InPlace));
    const QString first = PlainFile("first.pdf");
    const QString second = PlainFile("second.pdf");
    auto window = OpenWith({first, second});
    FileListView *list = window->fileList();
    auto *start = window->findChild<QToolButton *>("startButton");
    EXPECT_EQ(Details(list, 0), "");

    // The first run stamps both in place without asking.
    Click(start);
    ASSERT_TRUE(WaitFor([&] { return !window->RunActive(); }));
    ASSERT_EQ(Statuses(list), (QStringList{"Succeed.", "Succeed."}));

    // A file added now is marked; the next run asks once, for all of them.
    const QString third = PlainFile("third.pdf");
    // first.pdf is passed a second time and adds no row, so two rows and the new third.pdf make
    // three.
    window->AddFiles({QFile::decodeName((temp_.path() / "first.pdf").c_str()), third});
    EXPECT_EQ(list->RowCount(), 3) << "first.pdf is listed already";
    // Builds an answerer that checks the box's exact text and clicks the button with the given
    // caption. The ampersand marking a shortcut key is removed before comparing; if no caption
    // matches, nothing is clicked.
    const auto answer = [](const QString &button, int stampedBefore = 2) {
        return std::make_unique<ModalAnswerer>([button, stampedBefore](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->text(),
                      QString("%1 files in the list already carry stamps of an earlier run.").arg(stampedBefore));
            for (QAbstractButton *choice : box->buttons()) {
                if (QString(choice->text()).remove(QLatin1Char('&')) == button)
                    Click(choice);
            }
        });
    };
    {
        auto cancel = answer("Cancel");
        Click(start);
        EXPECT_EQ(cancel->Answered(), 1);
    }
    EXPECT_FALSE(window->RunActive()) << "Cancel starts no run";
    // The first two rows keep the result of the first run: rows go back to Ready when a run
    // starts, not when Start is merely pressed.
    EXPECT_EQ(Statuses(list), (QStringList{"Succeed.", "Succeed.", "Ready"}));

    // Taken after the first stamping, as the measure for both answers: skipping must leave these
    // bytes as they are, stamping again must change them.
    const std::string once = testing_support::ReadFile(temp_.path() / "first.pdf");
    {
        auto skip = answer("Skip Them");
        Click(start);
        EXPECT_EQ(skip->Answered(), 1);
    }
    ASSERT_TRUE(WaitFor([&] { return !window->RunActive(); }));
    EXPECT_EQ(Statuses(list), (QStringList{"Skipped.", "Skipped.", "Succeed."}));
    EXPECT_EQ(testing_support::ReadFile(temp_.path() / "first.pdf"), once);
    EXPECT_EQ(Summary(window.get()), "Done: 1 stamped, 0 failed, 2 skipped");
    EXPECT_TRUE(Details(list, 0).contains("earlier run")) << Details(list, 0).toStdString();

    {
        auto again = answer("Stamp Again", 3); // third.pdf was stamped in place by the last run
        Click(start);
        EXPECT_EQ(again->Answered(), 1);
    }
    ASSERT_TRUE(WaitFor([&] { return !window->RunActive(); }));
    EXPECT_EQ(Statuses(list), (QStringList{"Succeed.", "Succeed.", "Succeed."}));
    EXPECT_TRUE(Details(list, 2).startsWith("stamped before")) << Details(list, 2).toStdString();
    EXPECT_NE(testing_support::ReadFile(temp_.path() / "first.pdf"), once);
}

TEST_F(RunSummaryTest, AFileWithNoPageInTheSelectionSaysNothingWasStamped)
{
    AddStamp(true);
    Profile().Ini().WriteInt("Set", "psel", static_cast<int>(app::PageSelection::Even));
    // With even pages selected, one.pdf has only page 1 and nothing to stamp, while two.pdf has
    // page 2. The first is counted as skipped in the summary and gets no copy in the output
    // folder.
    auto window = OpenWith({PlainFile("one.pdf"), PlainFile("two.pdf", 2)});
    FileListView *list = window->fileList();
    Click(window->findChild<QToolButton *>("startButton"));
    ASSERT_TRUE(WaitFor([&] { return !window->RunActive(); }));
    EXPECT_EQ(Statuses(list), (QStringList{"Nothing stamped.", "Succeed."}));
    EXPECT_TRUE(Details(list, 0).startsWith("the page selection holds none of the document's 1 page"))
        << Details(list, 0).toStdString();
    EXPECT_EQ(Summary(window.get()), "Done: 1 stamped, 0 failed, 1 skipped");
    EXPECT_TRUE(std::filesystem::exists(out_ / "two.pdf"));
    EXPECT_FALSE(std::filesystem::exists(out_ / "one.pdf"));
}

} // namespace
} // namespace gui_testing
