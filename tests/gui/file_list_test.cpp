// The main window's file list on documents of the test's own: a file is listed once however it
// is added (and its password is not asked again), the window grows with the list taking the room,
// and long paths keep the file's name in sight with the whole path as the tooltip.
#include "app/gui/file_list_view.h"
#include "app/gui/main_window.h"
#include "app/gui/password_dialog.h"
#include "tests/gui/gui_fixture.h"

#include <QFile>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <QUrl>

#include <memory>

namespace gui_testing {
namespace {

using gui::FileListView;

// Drives a real main window with small PDF files written for each test. The helpers open the
// window, make a password-protected document with qpdf, and imitate a drop from a file manager.
// The tests call the window's own methods or send it events, then read the result back from the
// list, the labels and the widgets' geometry. Since a password dialog blocks the call that opens
// it, a ModalAnswerer has to be in place before protected files are added.
class FileListTest : public GuiTest {
protected:
    // Waits until the window is exposed, so that sizes and positions read afterwards are those of
    // a laid-out window. EXPECT is used because ASSERT cannot return from a function with a
    // result.
    std::unique_ptr<gui::MainWindow> Open()
    {
        auto window = std::make_unique<gui::MainWindow>();
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return window;
    }

    // A document that asks for the open password "secret".
    QString LockedFile(const std::string &name) const
    {
        // qpdf gets separate input and output files. The plain copy goes away afterwards, so only
        // the protected file stays in the folder.
        const auto plain = testing_support::WritePlainPdf(temp_.path(), "plain-" + name);
        const auto locked = temp_.path() / name;
        const auto result = testing_support::RunProgram(
            {"qpdf", "--encrypt", "secret", "owner", "256", "--", plain.string(), locked.string()});
        EXPECT_EQ(result.exitCode, 0) << result.output;
        std::filesystem::remove(plain);
        return QFile::decodeName(locked.c_str());
    }

    // Sends the enter and drop events in the order of a real drag. The events only point to the
    // data, which therefore has to outlive both sends; sendEvent is synchronous, so the drop has
    // been handled on return.
    static void Drop(QWidget *window, const QStringList &paths)
    {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString &path : paths)
            urls << QUrl::fromLocalFile(path);
        data.setUrls(urls);
        const QPoint where = window->rect().center();
        QDragEnterEvent enter(where, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &enter);
        QDropEvent drop(where, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &drop);
    }
};

TEST_F(FileListTest, AFileIsListedOnceHoweverItIsAddedAndItsPasswordIsNotAskedAgain)
{
    const std::filesystem::path folder = temp_.path() / "in";
    std::filesystem::create_directories(folder);
    testing_support::WritePlainPdf(folder, "a.pdf");
    testing_support::WritePlainPdf(folder, "b.pdf");
    const QString a = QFile::decodeName((folder / "a.pdf").c_str());
    const QString b = QFile::decodeName((folder / "b.pdf").c_str());
    // The link and the protected file lie outside "in", so adding that folder meets just a.pdf and
    // b.pdf.
    std::filesystem::create_symlink(folder / "a.pdf", temp_.path() / "link-to-a.pdf");
    const QString locked = LockedFile("locked.pdf");

    auto window = Open();
    int asked = 0;
    // Every password dialog is counted and cancelled, so the protected file is listed without
    // being opened. The object must live through all steps, or a dialog would wait forever.
    ModalAnswerer cancel([&asked](QWidget *modal) {
        ASSERT_NE(qobject_cast<gui::PasswordDialog *>(modal), nullptr);
        ++asked;
        static_cast<QDialog *>(modal)->reject();
    });
    FileListView *list = window->fileList();
    // The steps build on one another, and both numbers are totals. The first lists a and locked (2
    // rows, 1 question), the second adds only b (3 rows), and the others name files already
    // listed, by a detour, a symbolic link, their folder or a drop.
    const struct {
        const char *how;
        std::function<void()> add;
        int rows;
        int asked;
    } steps[] = {
        {"Add: two files", [&] { window->AddFiles({a, locked}); }, 2, 1},
        {"Add: the same again, and a new one", [&] { window->AddFiles({a, b, locked}); }, 3, 1},
        {"Add: another spelling of a path", [&] { window->AddFiles({Path("in/../in/a.pdf"), Path("link-to-a.pdf")}); }, 3, 1},
        {"Add Folder over listed files", [&] { window->AddFolder(QFile::decodeName(folder.c_str())); }, 3, 1},
        {"drop of listed files", [&] { Drop(window.get(), {b, locked}); }, 3, 1},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.how);
        step.add();
        EXPECT_EQ(list->RowCount(), step.rows);
        EXPECT_EQ(asked, step.asked) << "the locked file's password is asked once";
        EXPECT_EQ(window->findChild<QLabel *>("filesCountLabel")->text(), QString("Files Count: %1").arg(step.rows));
    }
    // Removed, it may be added again.
    list->SelectOnly(0);
    window->OnRemove();
    window->AddFiles({a});
    EXPECT_EQ(list->RowCount(), 3);
    EXPECT_EQ(list->Cell(2, FileListView::kFileColumn), a);
    window->OnClearAll();
    // After clearing, both files count as new again, this time by way of a drop.
    Drop(window.get(), {a, b});
    EXPECT_EQ(list->RowCount(), 2);
}

TEST_F(FileListTest, TheWindowGrowsAndTheListTakesTheRoom)
{
    auto window = Open();
    FileListView *list = window->fileList();
    auto *start = window->findChild<QToolButton *>("startButton");
    auto *add = window->findChild<QPushButton *>("addButton");
    const QSize least = window->size();
    // The window opens at its minimum size, which makes this size the base for growing and for the
    // lower limit at the end.
    EXPECT_EQ(window->minimumSize(), least);
    const QRect listBefore = list->geometry();
    const QRect startBefore = start->geometry();
    const QRect addBefore = add->geometry();
    const int fileColumnBefore = list->columnWidth(FileListView::kFileColumn);
    const int sizeColumnBefore = list->columnWidth(FileListView::kSizeColumn);

    window->resize(least + QSize(300, 200));
    // The layout may follow the resize only when events are handled, so the other geometry is read
    // once the list has its new width.
    ASSERT_TRUE(WaitFor([&] { return list->width() == listBefore.width() + 300; }));
    EXPECT_EQ(list->height(), listBefore.height() + 200);
    EXPECT_EQ(list->pos(), listBefore.topLeft());
    // The button moves by the whole growth, 300 right and 200 down, and keeps its size.
    EXPECT_EQ(start->geometry(), startBefore.translated(300, 200)) << "Start stays at the bottom right";
    EXPECT_EQ(start->size(), startBefore.size());
    EXPECT_EQ(add->geometry(), addBefore) << "the top buttons stay";
    // The File column takes at least the full 300 pixels, while the Size column stays as it was.
    EXPECT_GE(list->columnWidth(FileListView::kFileColumn), fileColumnBefore + 300) << "the File column widens";
    EXPECT_EQ(list->columnWidth(FileListView::kSizeColumn), sizeColumnBefore);

    // Qt holds a resize to the minimum size, so asking for 50 less each way ends at the old size.
    window->resize(least - QSize(50, 50));
    EXPECT_EQ(window->size(), least) << "not below the laid-out size";
}

TEST_F(FileListTest, LongPathsKeepTheFileNameInSightAndShowWholeInATooltip)
{
    std::filesystem::path deep = temp_.path();
    // Each folder name has 27 characters, so eight of them with their separators add 224 to the
    // path, while each name stays well within a file system's limit.
    for (int i = 0; i < 8; ++i)
        deep /= "a-rather-long-folder-name-" + std::to_string(i);
    std::filesystem::create_directories(deep);
    testing_support::WritePlainPdf(deep, "quarterly-report-final.pdf");
    const QString path = QFile::decodeName((deep / "quarterly-report-final.pdf").c_str());

    auto window = Open();
    window->AddFiles({path});
    FileListView *list = window->fileList();
    ASSERT_EQ(list->RowCount(), 1);
    EXPECT_EQ(list->textElideMode(), Qt::ElideMiddle);
    const int column = list->columnWidth(FileListView::kFileColumn);
    // A precondition: if the path fitted, nothing would be left out and the checks below would
    // prove nothing.
    ASSERT_LT(column, list->fontMetrics().horizontalAdvance(path)) << "the path does not fit its column";
    // What the column shows: the start and the file's name, the middle left out.
    const QString shown = list->fontMetrics().elidedText(path, list->textElideMode(), column);
    // Worked out from the font and the column width, not read from the painted cell. Eliding in
    // the middle keeps the end of the path, where the file's name is.
    EXPECT_TRUE(shown.endsWith("final.pdf")) << shown.toStdString();

    // Hovering over the cell shows the whole path.
    const QPoint cell = list->visualItemRect(list->topLevelItem(0)).topLeft() + QPoint(10, 3);
    // Item views handle tooltips through their viewport, so the position is in viewport
    // coordinates, a little inside the first cell; the global position says where the tip appears.
    QHelpEvent hover(QEvent::ToolTip, cell, list->viewport()->mapToGlobal(cell));
    QCoreApplication::sendEvent(list->viewport(), &hover);
    EXPECT_TRUE(WaitFor([&] { return QToolTip::isVisible(); }));
    EXPECT_EQ(QToolTip::text(), path);
    // The tip is a window of its own and would otherwise stay open into the next test.
    QToolTip::hideText();
}

} // namespace
} // namespace gui_testing
