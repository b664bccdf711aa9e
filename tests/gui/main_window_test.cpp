// The main window: its controls and states, adding files (with the password prompt), the
// counters, the output-mode rule, removing, the context menu and what is written to the profile.
#include "app/gui/file_list_view.h"
#include "app/gui/main_window.h"
#include "app/gui/password_dialog.h"
#include "tests/gui/gui_fixture.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include <memory>

namespace gui_testing {
namespace {

using gui::FileListView;

// Exercises the main window as a user would, with clicks, keys, drops and context menus, and
// compares the list's cells, its entries, the labels and the enabled state of the buttons. Tests
// of passwords and page counts copy documents from the corpus; the others write small PDF files of
// their own. Modal dialogs and menus block the code that opens them, so the object that answers or
// reads them is made first and works from inside their event loop. What the window stores is
// checked by reading the test's own Profile.ini.
constexpr const char *kPlain = "libreoffice-writer-simple.pdf";  // 1 page
constexpr const char *kFourPages = "rotate-own-90-180-270-360.pdf";
constexpr const char *kProtected = "enc-rc4-128-r3-libreoffice.pdf"; // 1 page, "openpassword"
constexpr const char *kProtectedPassword = "openpassword";

class MainWindowTest : public GuiTest {
protected:
    // Tests that depend on stored settings write them to the profile before calling this.
    std::unique_ptr<gui::MainWindow> Open()
    {
        auto window = std::make_unique<gui::MainWindow>();
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        return window;
    }

    // Finds a control by its object name at any depth. A wrong name or type is reported with the
    // name, through EXPECT because the function returns a value.
    template <typename T> static T *Child(QWidget *window, const char *name)
    {
        T *child = window->findChild<T *>(QLatin1String(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    static QString Text(QWidget *window, const char *labelName) { return Child<QLabel>(window, labelName)->text(); }

    // Item rectangles are in viewport coordinates, so the click goes to the viewport and not to
    // the list widget around it. Without a modifier the click leaves just this row selected.
    static void ClickRow(FileListView *list, int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const QRect rect = list->visualItemRect(list->topLevelItem(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, rect.center());
    }

    // A right-click on the list: what the context menu offers.
    static std::map<QString, bool> RightClickMenu(FileListView *list, QPoint where)
    {
        // The reader has to exist before the event is sent: it polls from within the menu's event
        // loop, notes the items and closes the menu. The items are returned as a copy, since the
        // reader ends with this function.
        MenuReader reader;
        QContextMenuEvent event(QContextMenuEvent::Mouse, where, list->viewport()->mapToGlobal(where));
        QCoreApplication::sendEvent(list->viewport(), &event);
        return reader.Items();
    }

    // Answers every password dialog with text (or Cancel when text is null) and counts them.
    static std::unique_ptr<ModalAnswerer> AnswerPasswords(const char *text)
    {
        // The caller keeps the returned object for as long as dialogs are expected, because
        // destroying it ends the watch. Only the pointer to the text is captured, so the text must
        // live as long; the tests pass constants. A failed ASSERT leaves just this lambda, not the
        // test.
        return std::make_unique<ModalAnswerer>([text](QWidget *modal) {
            auto *dialog = qobject_cast<gui::PasswordDialog *>(modal);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->windowTitle(), "Password");
            EXPECT_EQ(dialog->passwordField()->echoMode(), QLineEdit::Password);
            if (!text) {
                dialog->reject();
                return;
            }
            // The text is typed key by key and confirmed with OK, so the dialog takes its normal
            // path, not a shortcut through its methods.
            QTest::keyClicks(dialog->passwordField(), QString::fromUtf8(text));
            Click(dialog->okButton());
        });
    }
};

TEST_F(MainWindowTest, OpensWithEveryControlInItsStartState)
{
    auto window = Open();
    EXPECT_EQ(window->windowTitle(), "Corvane Plattero");
    EXPECT_TRUE(window->windowFlags() & Qt::WindowMaximizeButtonHint) << "the window may be resized";

    const std::pair<const char *, const char *> buttons[] = {
        {"addButton", "Add"}, {"addFolderButton", "Add Folder"}, {"removeButton", "Remove"},
        {"settingsButton", "Settings"}, {"browseButton", "Browse..."}, {"exploreButton", "Explore..."}};
    for (const auto &[name, text] : buttons)
        EXPECT_EQ(Child<QPushButton>(window.get(), name)->text(), text);
    // With no file listed there is nothing to remove or to stamp, so both buttons start disabled.
    EXPECT_FALSE(Child<QPushButton>(window.get(), "removeButton")->isEnabled());
    auto *start = Child<QToolButton>(window.get(), "startButton");
    EXPECT_EQ(start->text(), "Start Stamping");
    EXPECT_FALSE(start->isEnabled());
    EXPECT_FALSE(start->icon().isNull());
    EXPECT_TRUE(Child<QToolButton>(window.get(), "helpButton")->text().isEmpty());

    FileListView *list = window->fileList();
    ASSERT_EQ(list->columnCount(), 5);
    const char *columns[] = {"File", "Size", "Pages", "Status", "Details"};
    for (int column = 0; column < 5; ++column)
        EXPECT_EQ(list->headerItem()->text(column), columns[column]);
    EXPECT_EQ(list->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(list->RowCount(), 0);

    auto *mode = Child<QComboBox>(window.get(), "modeCombo");
    ASSERT_EQ(mode->count(), 3);
    EXPECT_EQ(mode->itemText(0), "Stamp and overwrite original files");
    EXPECT_EQ(mode->itemText(1), "Stamp and backup original files (.bak)");
    EXPECT_EQ(mode->itemText(2), "Save to following directory");

    // No profile: save to ~/My Doc/, which is made on disk.
    EXPECT_EQ(mode->currentIndex(), 2);
    // The home folder is the one the fixture put into HOME, and the field shows the folder with
    // its closing slash.
    EXPECT_EQ(Child<QLineEdit>(window.get(), "folderField")->text(), QString::fromStdString((home_ / "My Doc/").string()));
    EXPECT_TRUE(std::filesystem::is_directory(home_ / "My Doc"));
    EXPECT_TRUE(Child<QLineEdit>(window.get(), "folderField")->isReadOnly());

    EXPECT_EQ(Text(window.get(), "filesCountLabel"), "Files Count: 0");
    EXPECT_EQ(Text(window.get(), "selectedLabel"), "Selected: 0");
    // The window itself is visible here, so false means that the bar is hidden on its own account.
    EXPECT_FALSE(Child<QProgressBar>(window.get(), "progressBar")->isVisible());
}

TEST_F(MainWindowTest, OutputModeRuleEnablesTheFolderControlsOnlyForTheFolderMode)
{
    auto window = Open();
    auto *mode = Child<QComboBox>(window.get(), "modeCombo");
    auto *field = Child<QLineEdit>(window.get(), "folderField");
    auto *browse = Child<QPushButton>(window.get(), "browseButton");
    auto *explore = Child<QPushButton>(window.get(), "exploreButton");
    // A fresh profile starts in the folder mode, so this is the folder text that has to come back
    // at the end.
    const QString folder = field->text();

    struct Case {
        Qt::Key key;
        int mode;
        bool folderControls;
    };
    // From mode 2: up to 1, up to 0, down to 1, down to 2.
    const Case cases[] = {{Qt::Key_Up, 1, false}, {Qt::Key_Up, 0, false}, {Qt::Key_Down, 1, false}, {Qt::Key_Down, 2, true}};
    // Each key press starts from the mode the one before left: 2, 1, 0, 1 and back to 2. The order
    // of the cases therefore matters.
    for (const Case &c : cases) {
        QTest::keyClick(mode, c.key);
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(mode->currentIndex(), c.mode);
        EXPECT_EQ(field->isEnabled(), c.folderControls);
        EXPECT_EQ(browse->isEnabled(), c.folderControls);
        EXPECT_EQ(explore->isEnabled(), c.folderControls);
        // The field is emptied in the other modes and shows the same folder again on return, so
        // the window has to remember the folder apart from the field.
        EXPECT_EQ(field->text(), c.folderControls ? folder : QString());
    }
}

TEST_F(MainWindowTest, AddsFilesWithSizePagesAndStatusAndAsksForAnUnknownPassword)
{
    // Stands before the first CorpusCopy, which throws when the file to copy does not exist.
    PLATTERO_NEEDS_CORPUS();
    const QString plain = CorpusCopy(kPlain);
    const QString four = CorpusCopy(kFourPages);
    const QString locked = CorpusCopy(kProtected);
    auto window = Open();
    // Made before AddFiles, which does not return while a password dialog is open.
    auto answerer = AnswerPasswords("not-the-password");
    window->AddFiles({plain, locked, four});
    // One wrong answer is enough: the file is listed as locked and the question is not repeated.
    EXPECT_EQ(answerer->Answered(), 1);

    FileListView *list = window->fileList();
    ASSERT_EQ(list->RowCount(), 3);
    struct Row {
        QString file;
        QString pages;
        QString status;
    };
    // Rows keep the order in which the files were given. The protected one stays between the
    // others, with 0 pages.
    const Row rows[] = {{plain, "1", "Ready"}, {locked, "0", "Incorrect password"}, {four, "4", "Ready"}};
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(list->Cell(row, FileListView::kFileColumn), rows[row].file);
        const qint64 bytes = QFileInfo(rows[row].file).size();
        // Adds 0.9 and cuts off the fraction: 102 bytes over a whole kilobyte give .9996 and are
        // dropped, 103 give 1.0006 and count as one more.
        EXPECT_EQ(list->Cell(row, FileListView::kSizeColumn), QString("%1 KB").arg(static_cast<qint64>(bytes / 1024.0 + 0.9)));
        EXPECT_EQ(list->Cell(row, FileListView::kPagesColumn), rows[row].pages);
        EXPECT_EQ(list->Cell(row, FileListView::kStatusColumn), rows[row].status);
        // Entries and rows run in parallel, so the same index must lead to the same file in both.
        EXPECT_EQ(list->Entries()[row].path.string(), rows[row].file.toStdString());
    }
    EXPECT_EQ(list->Entries()[1].pageCount, 0);
    EXPECT_EQ(Text(window.get(), "filesCountLabel"), "Files Count: 3");
    // Adding to an empty list selects row 0, which is what enables Remove.
    EXPECT_EQ(Text(window.get(), "selectedLabel"), "Selected: 1");
    EXPECT_EQ(list->SelectedRows(), std::vector<int>{0});
    EXPECT_TRUE(Child<QPushButton>(window.get(), "removeButton")->isEnabled());
    EXPECT_TRUE(Child<QToolButton>(window.get(), "startButton")->isEnabled());
    // Holds the last file of the call, and is already written while the window is open.
    EXPECT_EQ(Key("Set", "AddFile"), four.toStdString());
    // The typed password is never written.
    EXPECT_EQ(Key("Set", "password"), "<missing>");
}

TEST_F(MainWindowTest, APasswordTypedOnceOpensTheNextProtectedFilesWithoutAsking)
{
    PLATTERO_NEEDS_CORPUS();
    // Two copies of one document: different paths, so both are listed, but the same password.
    const QString first = CorpusCopy(kProtected, "first.pdf");
    const QString second = CorpusCopy(kProtected, "second.pdf");
    auto window = Open();
    auto answerer = AnswerPasswords(kProtectedPassword);
    window->AddFiles({first, second});
    // The password typed for the first file is tried on the second, which opens without a dialog.
    EXPECT_EQ(answerer->Answered(), 1);
    for (int row = 0; row < 2; ++row) {
        EXPECT_EQ(window->fileList()->Cell(row, FileListView::kPagesColumn), "1");
        EXPECT_EQ(window->fileList()->Cell(row, FileListView::kStatusColumn), "Ready");
        // Each entry carries the password that opened it, including the file for which nobody was
        // asked.
        EXPECT_EQ(window->fileList()->Entries()[row].password.Reveal(), kProtectedPassword);
    }
}

TEST_F(MainWindowTest, TheProfilePasswordIsTriedBeforeAsking)
{
    PLATTERO_NEEDS_CORPUS();
    // Written before the window is made, so that it is there from the start.
    Profile().Ini().WriteString("Set", "password", kProtectedPassword);
    const QString locked = CorpusCopy(kProtected);
    auto window = Open();
    // Would cancel if a dialog came up. The row would then read "Incorrect password", so a
    // needless question shows in the status as well as in the count.
    auto answerer = AnswerPasswords(nullptr);
    EXPECT_TRUE(window->AddPdfFile(locked));
    EXPECT_EQ(answerer->Answered(), 0);
    EXPECT_EQ(window->fileList()->Cell(0, FileListView::kStatusColumn), "Ready");
}

TEST_F(MainWindowTest, CancelledPasswordListsTheFileAsLocked)
{
    PLATTERO_NEEDS_CORPUS();
    const QString locked = CorpusCopy(kProtected);
    auto window = Open();
    auto answerer = AnswerPasswords(nullptr);
    // True means that the file was listed, not that it could be opened.
    EXPECT_TRUE(window->AddPdfFile(locked));
    EXPECT_EQ(answerer->Answered(), 1);
    EXPECT_EQ(window->fileList()->Cell(0, FileListView::kPagesColumn), "0");
    EXPECT_EQ(window->fileList()->Cell(0, FileListView::kStatusColumn), "Incorrect password");
}

TEST_F(MainWindowTest, SizeIsKilobytesRoundedUpFromNineTenths)
{
    // A PDF file followed by padding still opens, so its size can be set to the byte.
    const std::string pdf = testing_support::PlainPdf();
    // Two kilobytes above the rounded-down size is more than the document itself, so the padding
    // below is never negative. A document of 600 bytes, for example, gives 0 + 2 = 2, a target of
    // 2048 bytes.
    const qint64 whole = static_cast<qint64>(pdf.size() / 1024 + 2);
    struct Case {
        qint64 bytes;
        qint64 kilobytes;
    };
    // Both sides of the rounding step: 102 / 1024 is 0.0996 and with 0.9 stays below 1, while 103
    // / 1024 is 0.1006 and passes it.
    const Case cases[] = {{whole * 1024, whole}, {whole * 1024 + 102, whole}, {whole * 1024 + 103, whole + 1}};
    auto window = Open();
    for (const Case &c : cases) {
        // The size is part of the name, so each case is a new path and gets a row of its own.
        const std::string name = "padded-" + std::to_string(c.bytes) + ".pdf";
        testing_support::WriteFile(temp_.path() / name, pdf + std::string(static_cast<std::size_t>(c.bytes) - pdf.size(), '\n'));
        ASSERT_TRUE(window->AddPdfFile(Path(name))) << name;
        // A new file goes to the end of the list, so the last row belongs to this case.
        EXPECT_EQ(window->fileList()->Cell(window->fileList()->RowCount() - 1, FileListView::kSizeColumn),
                  QString("%1 KB").arg(c.kilobytes));
    }
}

TEST_F(MainWindowTest, AddFolderListsOnlyTheFilesThatOpenAsPdfWhateverTheirNames)
{
    const std::filesystem::path folder = temp_.path() / "in";
    std::filesystem::create_directories(folder / "sub");
    testing_support::WritePlainPdf(folder, "a.pdf");
    // A PDF document under another ending must be listed, while the text named notes.pdf must not.
    // The document in "sub" shows that subfolders are not searched.
    testing_support::WritePlainPdf(folder, "b.dat", 4);
    testing_support::WritePlainPdf(folder / "sub", "c.pdf");
    testing_support::WriteFile(folder / "notes.pdf", "not a PDF document");
    auto window = Open();
    window->AddFolder(QFile::decodeName(folder.c_str()));
    FileListView *list = window->fileList();
    ASSERT_EQ(list->RowCount(), 2);
    // The rows are expected in the order of the names, a before b.
    EXPECT_TRUE(list->Cell(0, FileListView::kFileColumn).endsWith("/in/a.pdf"));
    EXPECT_TRUE(list->Cell(1, FileListView::kFileColumn).endsWith("/in/b.dat"));
    EXPECT_EQ(Text(window.get(), "filesCountLabel"), "Files Count: 2");
}

TEST_F(MainWindowTest, DroppedFilesAreAddedAndFoldersAndTextFilesIgnored)
{
    const QString pdf = PlainFile("plain.pdf");
    testing_support::WriteFile(temp_.path() / "readme.txt", "text");
    auto window = Open();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(pdf), QUrl::fromLocalFile(Path("readme.txt")),
                  QUrl::fromLocalFile(QFile::decodeName(temp_.path().c_str()))});
    const QPoint where = window->rect().center();
    QDragEnterEvent enter(where, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window.get(), &enter);
    // The drag is accepted although only one of its three items can be listed; the others are left
    // out at the drop.
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(where, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window.get(), &drop);
    ASSERT_EQ(window->fileList()->RowCount(), 1);
    EXPECT_EQ(window->fileList()->Cell(0, FileListView::kFileColumn), pdf);
    EXPECT_EQ(Text(window.get(), "filesCountLabel"), "Files Count: 1");
}

TEST_F(MainWindowTest, RemovingRowsTwoAndFourOfFiveSelectsRowOne)
{
    QStringList files;
    for (int i = 0; i < 5; ++i)
        files << PlainFile("file" + std::to_string(i) + ".pdf");
    auto window = Open();
    window->AddFiles(files);
    FileListView *list = window->fileList();
    // Rows count from 0, so these two clicks pick file2 and file4. Control adds to the selection,
    // where a plain click would replace it.
    ClickRow(list, 2);
    ClickRow(list, 4, Qt::ControlModifier);
    EXPECT_EQ(Text(window.get(), "selectedLabel"), "Selected: 2");
    Click(Child<QPushButton>(window.get(), "removeButton"));

    ASSERT_EQ(list->RowCount(), 3);
    ASSERT_EQ(list->Entries().size(), 3u);
    const char *left[] = {"file0.pdf", "file1.pdf", "file3.pdf"};
    // The visible rows and the entries are checked together, because removing from one and not the
    // other would pair files with the wrong data.
    for (int row = 0; row < 3; ++row) {
        EXPECT_TRUE(list->Cell(row, FileListView::kFileColumn).endsWith(left[row]));
        EXPECT_EQ(list->Entries()[row].path.filename(), left[row]);
    }
    // The selection moves to the row just before the first removed one: 2 - 1 = 1.
    EXPECT_EQ(list->SelectedRows(), std::vector<int>{1});
    EXPECT_EQ(Text(window.get(), "filesCountLabel"), "Files Count: 3");
    EXPECT_EQ(Text(window.get(), "selectedLabel"), "Selected: 1");
}

TEST_F(MainWindowTest, DeleteKeyRemovesAndCtrlASelectsAllWithoutCounting)
{
    auto window = Open();
    window->AddFiles({PlainFile("a.pdf"), PlainFile("b.pdf"), PlainFile("c.pdf")});
    FileListView *list = window->fileList();
    QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(list->SelectedRows().size(), 3u);
    // The label still shows the one row selected by adding the files; selecting all with the
    // keyboard does not update it.
    EXPECT_EQ(Text(window.get(), "selectedLabel"), "Selected: 1");

    // Reduces the selection to one row, so that Delete takes away only that one. With row 0 gone
    // there is no row before it, and the new row 0 is selected.
    ClickRow(list, 0);
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(list->RowCount(), 2);
    EXPECT_EQ(list->SelectedRows(), std::vector<int>{0});

    QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
    // Delete goes by the rows really selected, so both remaining rows disappear and the buttons
    // return to their start state.
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(list->RowCount(), 0);
    EXPECT_FALSE(Child<QPushButton>(window.get(), "removeButton")->isEnabled());
    EXPECT_FALSE(Child<QToolButton>(window.get(), "startButton")->isEnabled());
    EXPECT_EQ(Text(window.get(), "filesCountLabel"), "Files Count: 0");
    EXPECT_EQ(Text(window.get(), "selectedLabel"), "Selected: 0");
}

TEST_F(MainWindowTest, ContextMenuEnablesItemsBySelection)
{
    PLATTERO_NEEDS_CORPUS();
    auto window = Open();
    FileListView *list = window->fileList();
    // The menu's items are looked up by their full text, so the spaces before "Del" have to match
    // exactly.
    const QString deleteItem = "Delete Selected Items            Del";

    // Empty list.
    auto items = RightClickMenu(list, QPoint(5, 5));
    // Checked before any lookup, because reading an unknown text from the map adds it as false and
    // would change the size.
    ASSERT_EQ(items.size(), 6u);
    EXPECT_TRUE(items["Add File(s)..."]);
    EXPECT_TRUE(items["Add Folder..."]);
    EXPECT_FALSE(items[deleteItem]);
    EXPECT_FALSE(items["Clear All Items"]);
    EXPECT_FALSE(items["Enter Open Password"]);
    EXPECT_FALSE(items["View Original File"]);

    // Cancelling leaves the protected file in row 1 with 0 pages, the state that the password item
    // depends on.
    auto answerer = AnswerPasswords(nullptr);
    window->AddFiles({CorpusCopy(kPlain), CorpusCopy(kProtected)});
    // Ends the watch once the files are listed; no dialog is expected from the menus below.
    answerer.reset();
    const QPoint row0 = list->visualItemRect(list->topLevelItem(0)).center();
    const QPoint row1 = list->visualItemRect(list->topLevelItem(1)).center();

    struct Case {
        const char *what;
        std::vector<int> select;
        bool remove, clear, password, view;
    };
    // Clearing needs just a listed file, while removing and viewing need a selection. The password
    // item needs a single selected row with 0 pages: a second selected row turns it off, even when
    // the right-click lands on the locked one.
    const Case cases[] = {
        {"one row with pages", {0}, true, true, false, true},
        {"one row with Pages 0", {1}, true, true, true, true},
        {"two rows, one of them locked", {0, 1}, true, true, false, true},
        {"no row", {}, false, true, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        list->clearSelection();
        for (int row : c.select)
            list->topLevelItem(row)->setSelected(true);
        // The right-click goes to the last selected row, or to row 0 when none is selected. In
        // that case the menu must not select the row under the pointer, as the count of 0 below
        // shows.
        items = RightClickMenu(list, c.select.empty() ? row0 : (c.select.back() == 1 ? row1 : row0));
        EXPECT_EQ(items[deleteItem], c.remove);
        EXPECT_EQ(items["Clear All Items"], c.clear);
        EXPECT_EQ(items["Enter Open Password"], c.password);
        EXPECT_EQ(items["View Original File"], c.view);
        EXPECT_EQ(Text(window.get(), "selectedLabel"), QString("Selected: %1").arg(c.select.size()));
        EXPECT_EQ(Child<QPushButton>(window.get(), "removeButton")->isEnabled(), !c.select.empty());
    }
}

TEST_F(MainWindowTest, EnterOpenPasswordUnlocksTheRowOnlyWithTheRightPassword)
{
    PLATTERO_NEEDS_CORPUS();
    auto window = Open();
    {
        // Each answerer has a block of its own, so it is gone before the next one starts. Two at
        // once would both answer the same dialog.
        auto answerer = AnswerPasswords(nullptr);
        window->AddFiles({CorpusCopy(kProtected)});
    }
    FileListView *list = window->fileList();
    ClickRow(list, 0);
    RightClickMenu(list, list->visualItemRect(list->topLevelItem(0)).center()); // makes row 0 the context row

    {
        auto answerer = AnswerPasswords("wrong");
        // Called directly, since the menu reader closes the menu without choosing an item.
        window->OnEnterOpenPassword();
        EXPECT_EQ(answerer->Answered(), 1);
    }
    // A wrong password leaves the row and its entry as they were.
    EXPECT_EQ(list->Cell(0, FileListView::kPagesColumn), "0");
    EXPECT_EQ(list->Cell(0, FileListView::kStatusColumn), "Incorrect password");
    EXPECT_EQ(list->Entries()[0].pageCount, 0);

    {
        auto answerer = AnswerPasswords(kProtectedPassword);
        window->OnEnterOpenPassword();
    }
    // The right password updates the cells and the entry together, and the entry keeps the
    // password.
    EXPECT_EQ(list->Cell(0, FileListView::kPagesColumn), "1");
    EXPECT_EQ(list->Cell(0, FileListView::kStatusColumn), "Ready");
    EXPECT_EQ(list->Entries()[0].pageCount, 1);
    EXPECT_EQ(list->Entries()[0].password.Reveal(), kProtectedPassword);

    // The default password did not change: the next protected file asks again.
    auto answerer = AnswerPasswords(nullptr);
    // Needs another name, because a path already listed would not be added again. The document has
    // the same password, so the question shows that the password stayed with its row.
    window->AddPdfFile(CorpusCopy(kProtected, "again.pdf"));
    EXPECT_EQ(answerer->Answered(), 1);
}

TEST_F(MainWindowTest, ClearAllItemsEmptiesTheList)
{
    auto window = Open();
    window->AddFiles({PlainFile("a.pdf"), PlainFile("b.pdf")});
    window->OnClearAll();
    EXPECT_EQ(window->fileList()->RowCount(), 0);
    // The entries behind the rows must go too, not only the visible items.
    EXPECT_TRUE(window->fileList()->Entries().empty());
    EXPECT_EQ(Text(window.get(), "filesCountLabel"), "Files Count: 0");
    EXPECT_FALSE(Child<QToolButton>(window.get(), "startButton")->isEnabled());
}

TEST_F(MainWindowTest, ReturnAndEscapeDoNotCloseAndClosingWritesPathAndMode)
{
    // Stored without a closing slash; the window writes it back with one, so "out" becomes "out/".
    Profile().Ini().WriteString("Set", "path", (temp_.path() / "out").string());
    Profile().Ini().WriteInt("Set", "mode", 2);
    auto window = Open();
    // In a plain QDialog, Escape closes the window and Return presses the default button; neither
    // may end this window.
    QTest::keyClick(window.get(), Qt::Key_Escape);
    QTest::keyClick(window.get(), Qt::Key_Return);
    EXPECT_TRUE(window->isVisible());

    // Moves the mode from the stored 2 to 1. The profile keeps 2 until the window closes, so
    // changing the mode alone writes nothing.
    QTest::keyClick(Child<QComboBox>(window.get(), "modeCombo"), Qt::Key_Up);
    EXPECT_EQ(Key("Set", "mode"), "2"); // not yet
    // True when the window accepts the close; the path and the mode are in the profile as soon as
    // the call returns.
    EXPECT_TRUE(window->close());
    EXPECT_EQ(Key("Set", "mode"), "1");
    EXPECT_EQ(Key("Set", "path"), (temp_.path() / "out/").string());
}

} // namespace
} // namespace gui_testing
