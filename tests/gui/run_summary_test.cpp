// Runs from the window on documents of the test's own: every run starts with the rows back at
// their first status, ends with a summary line, and does not start without an enabled stamp.
#include "app/gui/file_list_view.h"
#include "app/gui/main_window.h"
#include "tests/gui/gui_fixture.h"

#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace gui_testing {
namespace {

using gui::FileListView;

class RunSummaryTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        out_ = temp_.path() / "out";
        std::filesystem::create_directories(out_);
        Profile().Ini().WriteString("Set", "path", out_.string() + "/");
    }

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
        ModalAnswerer cancel([](QWidget *modal) { static_cast<QDialog *>(modal)->reject(); });
        window->AddFiles(files);
        return window;
    }

    QString Locked(const std::string &name) const
    {
        const auto plain = testing_support::WritePlainPdf(temp_.path(), "plain-" + name);
        const auto locked = temp_.path() / name;
        const auto result = testing_support::RunProgram(
            {"qpdf", "--encrypt", "secret", "owner", "256", "--", plain.string(), locked.string()});
        EXPECT_EQ(result.exitCode, 0) << result.output;
        return QFile::decodeName(locked.c_str());
    }

    static QStringList Statuses(FileListView *list)
    {
        QStringList statuses;
        for (int row = 0; row < list->RowCount(); ++row)
            statuses << list->Cell(row, FileListView::kStatusColumn);
        return statuses;
    }

    static QString Summary(QWidget *window) { return window->findChild<QLabel *>("summaryLabel")->text(); }

    std::filesystem::path out_;
};

TEST_F(RunSummaryTest, StartWithNoEnabledStampSaysSoAndStampsNothing)
{
    for (const bool haveDisabledStamp : {false, true}) {
        SCOPED_TRACE(haveDisabledStamp ? "one stamp, disabled" : "no stamp");
        if (haveDisabledStamp)
            AddStamp(false);
        auto window = OpenWith({PlainFile("a.pdf")});
        QString said;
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
    ASSERT_EQ(Statuses(list), (QStringList{"Ready", "Incorrect password", "Ready", "Ready"}));

    // First run: one file is gone by then, so it fails.
    const std::string vanished = testing_support::ReadFile(temp_.path() / "vanishing.pdf");
    std::filesystem::remove(temp_.path() / "vanishing.pdf");
    Click(start);
    ASSERT_TRUE(WaitFor([&] { return !window->RunActive(); }));
    EXPECT_EQ(Statuses(list), (QStringList{"Succeed.", "Incorrect password", "Failed.", "Succeed."}));
    EXPECT_EQ(Summary(window.get()), "Done: 2 stamped, 1 failed, 1 skipped");

    // Second run, stopped during the first file: the rows it did not reach read as before any run.
    testing_support::WriteFile(temp_.path() / "vanishing.pdf", vanished);
    Click(start);
    EXPECT_FALSE(window->findChild<QLabel *>("summaryLabel")->isVisible()) << "no old summary during a run";
    ASSERT_TRUE(WaitFor([&] { return list->Cell(0, FileListView::kStatusColumn) == "Stamping.."; }));
    EXPECT_EQ(Statuses(list), (QStringList{"Stamping..", "Incorrect password", "Ready", "Ready"}));
    Click(start); // Stop
    ASSERT_TRUE(WaitFor([&] { return !window->RunActive(); }));
    EXPECT_EQ(Statuses(list), (QStringList{"Succeed.", "Incorrect password", "Ready", "Ready"}));
    EXPECT_EQ(Summary(window.get()), "Stopped: 1 stamped, 0 failed, 0 skipped, 3 not reached");
    EXPECT_TRUE(window->findChild<QLabel *>("summaryLabel")->isVisible());
}

} // namespace
} // namespace gui_testing
