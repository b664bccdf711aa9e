// The settings sheet: the stamp list read from the profile, adding, editing, deleting and moving
// stamps, the enabled flags and the page range, all written only on OK and all undone by Cancel;
// the custom range checked at OK, and the range field's keys.
#include "app/gui/custom_range_key_filter.h"
#include "app/gui/image_stamp_editor.h"
#include "app/gui/line_stamp_editor.h"
#include "app/gui/main_window.h"
#include "app/gui/page_range_page.h"
#include "app/gui/settings_sheet.h"
#include "app/gui/stamp_list_page.h"
#include "app/gui/text_stamp_editor.h"
#include "tests/gui/gui_fixture.h"

#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QComboBox>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <memory>

namespace gui_testing {
namespace {

using gui::StampListPage;

// Drives the settings sheet with simulated mouse and keyboard input and compares what it shows
// with what ends up in the profile file. A test writes a profile if it needs one, opens the sheet
// through Open, acts on its widgets, and reads the file back through Key, ReadFile or a new
// Profile. Dialogs opened by a click are handled by a ModalAnswerer that has to exist before that
// click. Several tests open the sheet more than once, each in its own block, so that one sheet is
// gone before the next replaces the profile they share in profile_.
class SettingsSheetTest : public GuiTest {
protected:
    // Three stamps: a text stamp (enabled), an image stamp (disabled), a line stamp (enabled).
    void WriteThreeStamps()
    {
        // The ASSERT macros here leave this helper, not the test that called it; the test goes on
        // with whatever was written so far.
        app::Profile profile = Profile();
        app::StampRecord text = app::DefaultStamp(app::StampDefaults::TextEditor);
        text.sname = "Header";
        text.spos = 1;
        app::StampRecord image = app::DefaultStamp(app::StampDefaults::ImageEditor);
        image.sname = "Logo";
        // A picture that decodes, since the image editor's OK checks it.
        QImage logo(12, 8, QImage::Format_RGB32);
        logo.fill(Qt::blue);
        ASSERT_TRUE(logo.save(Path("logo.png")));
        // An image stamp keeps its picture's path in stext, the field that holds the words of a
        // text stamp.
        image.stext = Path("logo.png").toStdString();
        image.spos = 8;
        app::StampRecord line = app::DefaultStamp(app::StampDefaults::LineEditor);
        line.sname = "Rule";
        line.spos = 4;
        ASSERT_TRUE(profile.CreateStamp(0, text));
        ASSERT_TRUE(profile.CreateStamp(1, image));
        ASSERT_TRUE(profile.CreateStamp(2, line));
        // Flags go by stamp number, so Logo, number 1, is the disabled one. Tests that count
        // enabled stamps or toggle ticks start from 1, 0, 1.
        ASSERT_TRUE(profile.StoreEnabledFlags({true, false, true}));
    }

    std::unique_ptr<gui::SettingsSheet> Open()
    {
        // Replaces the profile of an earlier call, so a sheet opened before must already be
        // destroyed.
        profile_ = std::make_unique<app::Profile>(Profile());
        auto sheet = std::make_unique<gui::SettingsSheet>(*profile_);
        sheet->show();
        // Row positions and mouse clicks need a window that is laid out and on screen. EXPECT is
        // used because ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));
        return sheet;
    }

    static std::vector<QStringList> Rows(QTreeWidget *list)
    {
        std::vector<QStringList> rows;
        for (int row = 0; row < list->topLevelItemCount(); ++row) {
            QTreeWidgetItem *item = list->topLevelItem(row);
            // A row becomes four strings, the tick first, so that a whole list can be compared at
            // once, for example [x], Header, Text, Top-Center.
            rows.push_back({item->checkState(0) == Qt::Checked ? "[x]" : "[ ]", item->text(0), item->text(1), item->text(2)});
        }
        return rows;
    }

    static void ToggleCheck(QTreeWidget *list, int row)
    {
        // The check box at the left of the row.
        const QRect rect = list->visualItemRect(list->topLevelItem(row));
        // The size of the check box depends on the style, so it is asked for instead of fixed.
        QStyleOptionViewItem option;
        option.initFrom(list);
        const int box = list->style()->pixelMetric(QStyle::PM_IndicatorWidth, &option, list);
        // Aims at the middle of the indicator, since a click elsewhere in the row selects it
        // without changing the tick. With a margin of 2 and a box 16 wide, x is 2 + 8 + 2 = 12
        // from the row's left edge. The event goes to the viewport because visualItemRect is in
        // its coordinates.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(rect.left() + list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + box / 2 + 2,
                                 rect.center().y()));
    }

    static void ClickRow(QTreeWidget *list, int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // The centre of the row lies away from the check box, so the click changes the selection
        // and leaves the tick alone.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, list->visualItemRect(list->topLevelItem(row)).center());
    }

    // Built on by the sheet that Open returns, so it is a member and outlives the sheet, which is
    // a local of the test.
    std::unique_ptr<app::Profile> profile_;
};

TEST_F(SettingsSheetTest, ShowsTheStampsOfTheProfile)
{
    WriteThreeStamps();
    auto sheet = Open();
    EXPECT_EQ(sheet->windowTitle(), "Settings");
    ASSERT_EQ(sheet->tabs()->count(), 2);
    EXPECT_EQ(sheet->tabs()->tabText(0), "Stamp List");
    EXPECT_EQ(sheet->tabs()->tabText(1), "Page Range");

    StampListPage *page = sheet->stampListPage();
    QTreeWidget *list = page->list();
    EXPECT_EQ(list->headerItem()->text(0), "Stamp Name");
    EXPECT_EQ(list->headerItem()->text(1), "Stamp Type");
    EXPECT_EQ(list->headerItem()->text(2), "Position");
    // The texts come from the stored numbers: spos 1 shows as Top-Center, 8 as Bottom-Right and 4
    // as Center.
    const std::vector<QStringList> expected = {{"[x]", "Header", "Text", "Top-Center"},
                                               {"[ ]", "Logo", "Image", "Bottom-Right"},
                                               {"[x]", "Rule", "Line", "Center"}};
    EXPECT_EQ(Rows(list), expected);
    // Row 0 selected: one row, so Edit and Delete.
    EXPECT_TRUE(page->editButton()->isEnabled());
    EXPECT_TRUE(page->deleteButton()->isEnabled());
    // Ctrl adds row 2 to row 0, which was selected on opening. Edit needs exactly one row and goes
    // off; Delete accepts several.
    ClickRow(list, 2, Qt::ControlModifier);
    EXPECT_FALSE(page->editButton()->isEnabled());
    EXPECT_TRUE(page->deleteButton()->isEnabled());
}

TEST_F(SettingsSheetTest, EnabledFlagsAreWrittenOnlyOnOk)
{
    WriteThreeStamps();
    {
        auto sheet = Open();
        ToggleCheck(sheet->stampListPage()->list(), 0);
        // Proves that the click hit the check box; without this the check after Cancel would pass
        // even if nothing had been toggled.
        EXPECT_EQ(sheet->stampListPage()->list()->topLevelItem(0)->checkState(0), Qt::Unchecked);
        Click(sheet->cancelButton());
    }
    // Key reads the stored profile, not the sheet, so this is the value from before the toggle.
    EXPECT_EQ(Key("st0", "scheck"), "1");
    {
        auto sheet = Open();
        // Toggling rows 0 and 1 turns the flags 1, 0, 1 into 0, 1, 1, so one stamp is switched off
        // and another on in the same OK.
        ToggleCheck(sheet->stampListPage()->list(), 0);
        ToggleCheck(sheet->stampListPage()->list(), 1);
        Click(sheet->okButton());
    }
    EXPECT_EQ(Key("st0", "scheck"), "0");
    EXPECT_EQ(Key("st1", "scheck"), "1");
    EXPECT_EQ(Key("st2", "scheck"), "1");
    EXPECT_EQ(Key("Set", "stCount"), "3");
}

TEST_F(SettingsSheetTest, DeletingTheMiddleStampIsUndoneByCancelAndKeptByOk)
{
    WriteThreeStamps();
    // The whole file is kept as text, so Cancel is held to leaving it unchanged to the byte, not
    // just to the keys checked further down.
    const std::string before = testing_support::ReadFile(app::Profile::DefaultLocation());
    const std::vector<QStringList> expected = {{"[x]", "Header", "Text", "Top-Center"}, {"[x]", "Rule", "Line", "Center"}};
    {
        auto sheet = Open();
        QTreeWidget *list = sheet->stampListPage()->list();
        ClickRow(list, 1);
        Click(sheet->stampListPage()->deleteButton());
        // The list already lacks the row although nothing has been written, since the deletion is
        // made in the sheet's working profile.
        EXPECT_EQ(Rows(list), expected);
        Click(sheet->cancelButton());
    }
    EXPECT_EQ(testing_support::ReadFile(app::Profile::DefaultLocation()), before);
    {
        auto sheet = Open();
        QTreeWidget *list = sheet->stampListPage()->list();
        EXPECT_EQ(list->topLevelItemCount(), 3) << "the deleted stamp is back";
        ClickRow(list, 1);
        Click(sheet->stampListPage()->deleteButton());
        Click(sheet->okButton());
    }
    EXPECT_EQ(Key("Set", "stCount"), "2");
    EXPECT_EQ(Key("st0", "sname"), "Header");
    EXPECT_EQ(Key("st0", "scheck"), "1");
    // Stamps behind the deleted one move down a number with their whole record: Rule goes from st2
    // to st1 and keeps its type 2 and its flag 1.
    EXPECT_EQ(Key("st1", "sname"), "Rule");
    EXPECT_EQ(Key("st1", "stype"), "2");
    EXPECT_EQ(Key("st1", "scheck"), "1");
    EXPECT_EQ(Key("st2", "sname"), "Rule"); // left behind, beyond stCount
}

TEST_F(SettingsSheetTest, AddTextOnAnEmptyListCreatesStampZero)
{
    auto sheet = Open();
    // Created before the click, because the click does not return until the editor it opens has
    // been closed.
    ModalAnswerer confirm([](QWidget *modal) {
        auto *editor = qobject_cast<gui::TextStampEditor *>(modal);
        // In a lambda ASSERT leaves just the lambda, so a wrong dialog skips the steps below it
        // and does not end the test by itself.
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->Number(), 0);
        Click(editor->okButton());
    });
    Click(sheet->stampListPage()->addTextButton());
    EXPECT_EQ(confirm.Answered(), 1);
    // OK without typing anything accepts the editor's defaults, which are the name Text Stamp and
    // the top left position. A new stamp starts out ticked.
    const std::vector<QStringList> expected = {{"[x]", "Text Stamp", "Text", "Top-Left"}};
    EXPECT_EQ(Rows(sheet->stampListPage()->list()), expected);
    // The working profile already counts the stamp while the real profile file does not exist yet;
    // OK on the sheet creates it.
    EXPECT_EQ(sheet->WorkingProfile().ReadStampCount(0), 1);
    EXPECT_FALSE(std::filesystem::exists(app::Profile::DefaultLocation())) << "not before OK";
    Click(sheet->okButton());
    EXPECT_EQ(Key("Set", "stCount"), "1");
    EXPECT_EQ(Key("st0", "scheck"), "1");
    EXPECT_EQ(Key("st0", "stype"), "0");
}

TEST_F(SettingsSheetTest, EditOpensTheEditorOfTheRowsTypeForItsNumber)
{
    WriteThreeStamps();
    auto sheet = Open();
    QTreeWidget *list = sheet->stampListPage()->list();
    ClickRow(list, 1);
    ModalAnswerer rename([](QWidget *modal) {
        // The cast gives null for another editor class, so this also checks that the row's type
        // decided which editor opened.
        auto *editor = qobject_cast<gui::ImageStampEditor *>(modal);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->Number(), 1);
        EXPECT_EQ(editor->windowTitle(), "Edit Image Stamp");
        // Selects the old name so that the typed one replaces it instead of being added to it.
        editor->nameField()->selectAll();
        QTest::keyClicks(editor->nameField(), "Seal");
        editor->positionCombo()->setCurrentIndex(6);
        // This OK checks that the picture can be decoded, so it depends on the real logo.png made
        // by WriteThreeStamps.
        Click(editor->okButton());
    });
    Click(sheet->stampListPage()->editButton());
    EXPECT_EQ(rename.Answered(), 1);
    EXPECT_EQ(list->topLevelItem(1)->text(0), "Seal");
    EXPECT_EQ(list->topLevelItem(1)->text(2), "Bottom-Left");
    // Two steps are kept apart: the editor's OK changes the list and the working profile, and the
    // sheet's OK changes the file.
    EXPECT_EQ(Key("st1", "sname"), "Logo") << "not before OK";
    Click(sheet->okButton());
    EXPECT_EQ(Key("st1", "sname"), "Seal");
    EXPECT_EQ(Key("st1", "scheck"), "0"); // editing does not touch the flag
}

TEST_F(SettingsSheetTest, PageRangeIsReadAndWrittenOnlyOnOk)
{
    Profile().WritePageChoice({app::PageSelection::Custom, "2-4"});
    {
        auto sheet = Open();
        gui::PageRangePage *page = sheet->pageRangePage();
        // The button ids are the numbers stored as psel: 5 is the custom range, 3 the even pages.
        EXPECT_EQ(page->choices()->checkedId(), 5);
        EXPECT_EQ(page->customField()->text(), "2-4");
        EXPECT_TRUE(page->customField()->isEnabled());
        Click(page->choices()->button(3)); // Even Pages
        // Another choice disables the field but keeps its text, so going back to the custom range
        // loses nothing.
        EXPECT_FALSE(page->customField()->isEnabled());
        EXPECT_EQ(page->customField()->text(), "2-4");
        Click(sheet->cancelButton());
    }
    EXPECT_EQ(Key("Set", "psel"), "5");
    {
        auto sheet = Open();
        gui::PageRangePage *page = sheet->pageRangePage();
        sheet->tabs()->setCurrentIndex(1);
        page->customField()->setFocus();
        page->customField()->end(false);
        // Typed while the custom range is still chosen, since the next click disables the field.
        // The caret is at the end, so 2-4 becomes 2-4,7-.
        QTest::keyClicks(page->customField(), ",7-");
        Click(page->choices()->button(3));
        EXPECT_EQ(page->choices()->button(3)->text(), "Even Pages");
        Click(sheet->okButton());
    }
    EXPECT_EQ(Key("Set", "psel"), "3");
    // The range is stored even though Even Pages was chosen, so it is there the next time the
    // sheet opens.
    EXPECT_EQ(Key("Set", "cpages"), "2-4,7-");
}

TEST_F(SettingsSheetTest, CustomRangeFieldTakesOnlyTheCharactersOfARange)
{
    auto sheet = Open();
    gui::PageRangePage *page = sheet->pageRangePage();
    sheet->tabs()->setCurrentIndex(1);
    Click(page->choices()->button(5));
    QLineEdit *field = page->customField();
    ASSERT_TRUE(field->isEnabled());
    // The first case expects the text to be just the typed digit, so the field has to start empty.
    field->clear();

    struct Case {
        const char *what;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QString typed;
        QString expected; // the field's text after the key
    };
    // The cases build on each other: an expected text is also the starting text of the next case,
    // so their order matters. A refused key repeats the text before it. The field filters
    // characters and not the form of a range, which is why 1,3-- is accepted here; the form is
    // checked at OK.
    const Case cases[] = {
        {"digit", Qt::Key_1, Qt::NoModifier, "1", "1"},
        {"comma", Qt::Key_Comma, Qt::NoModifier, ",", "1,"},
        {"keypad digit", Qt::Key_3, Qt::KeypadModifier, "3", "1,3"},
        {"minus", Qt::Key_Minus, Qt::NoModifier, "-", "1,3-"},
        {"keypad minus", Qt::Key_Minus, Qt::KeypadModifier, "-", "1,3--"},
        {"Backspace", Qt::Key_Backspace, Qt::NoModifier, "", "1,3-"},
        {"semicolon, which no range holds", Qt::Key_Semicolon, Qt::NoModifier, ";", "1,3-"},
        {"letter", Qt::Key_A, Qt::NoModifier, "a", "1,3-"},
        {"capital letter", Qt::Key_B, Qt::ShiftModifier, "B", "1,3-"},
        {"plus with Shift", Qt::Key_Plus, Qt::ShiftModifier, "+", "1,3-"},
        {"space, allowed around items", Qt::Key_Space, Qt::NoModifier, " ", "1,3- "},
        {"digit after the space", Qt::Key_9, Qt::NoModifier, "9", "1,3- 9"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The key with the character it types, as a keyboard sends it.
        QTest::sendKeyEvent(QTest::Click, field, c.key, c.typed, c.modifiers);
        EXPECT_EQ(field->text(), c.expected);
    }
}

TEST_F(SettingsSheetTest, CustomRangeFieldEditsLikeAnyTextField)
{
    Profile().WritePageChoice({app::PageSelection::Custom, "2-4"});
    auto sheet = Open();
    sheet->tabs()->setCurrentIndex(1);
    QLineEdit *field = sheet->pageRangePage()->customField();
    field->setFocus();
    field->end(false);

    // The caret moves with Home, End and the arrows, and typing goes where it is.
    QTest::keyClick(field, Qt::Key_Home);
    // Typed at the start, where Home put the caret, so 2-4 becomes 1,2-4. Had Home been swallowed
    // by the key filter, the text would end in 1, instead.
    QTest::keyClicks(field, "1,");
    EXPECT_EQ(field->text(), "1,2-4");
    QTest::keyClick(field, Qt::Key_End);
    QTest::keyClick(field, Qt::Key_Left);
    QTest::keyClicks(field, "0");
    EXPECT_EQ(field->text(), "1,2-04");
    QTest::keyClick(field, Qt::Key_Right);
    // Right moved the caret past the 4, so Backspace removes that and leaves the 0 typed before
    // it.
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(field->text(), "1,2-0");

    // Shift with the arrows and Home selects; typing replaces the selection.
    QTest::keyClick(field, Qt::Key_Left, Qt::ShiftModifier);
    // Two steps to the left from the end select the last two characters of 1,2-0.
    QTest::keyClick(field, Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(field->selectedText(), "-0");
    QTest::keyClicks(field, "-9");
    EXPECT_EQ(field->text(), "1,2-9");
    QTest::keyClick(field, Qt::Key_Home, Qt::ShiftModifier);
    EXPECT_EQ(field->selectedText(), "1,2-9");

    // Ctrl+A, copy, paste and cut.
    QTest::keyClick(field, Qt::Key_End);
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(field->selectedText(), "1,2-9");
    QTest::keyClick(field, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_End);
    QTest::keyClicks(field, ",");
    // The copied 1,2-9 goes in after the comma just typed, which gives 1,2-9,1,2-9.
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(field->text(), "1,2-9,1,2-9");
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(field->text(), "");
    // The cut emptied the field in one step, so a single undo brings the whole text back.
    QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(field->text(), "1,2-9,1,2-9") << "undone";

    // Pasted text that holds characters no range has is refused whole.
    QApplication::clipboard()->setText("3;4 pages");
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(field->text(), "1,2-9,1,2-9");
    QApplication::clipboard()->setText(" 5 , 7-");
    // The selection made before the refused paste still stands, so this paste replaces the whole
    // text without another Ctrl+A.
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(field->text(), " 5 , 7-");
    // The stored choice is the custom range, so OK has the text parsed. Spaces around an item and
    // a range with no end are accepted, and the text is stored as typed, spaces included.
    Click(sheet->okButton());
    EXPECT_EQ(Key("Set", "cpages"), " 5 , 7-");
}

TEST_F(SettingsSheetTest, OkRefusesACustomRangeThatCannotBeReadWithTheParsersReason)
{
    // Written by an older version, whose field took ';'.
    Profile().WritePageChoice({app::PageSelection::Custom, "1;2"});
    const std::string before = testing_support::ReadFile(app::Profile::DefaultLocation());
    auto sheet = Open();
    gui::PageRangePage *page = sheet->pageRangePage();
    QLineEdit *field = page->customField();
    // The key filter works on typing and pasting; a text loaded from the profile is shown as it
    // is, even with a semicolon.
    EXPECT_EQ(field->text(), "1;2");

    // The reason is the part of the message that must appear. An unreadable text is quoted back
    // whole, while an empty one has a message of its own.
    const struct {
        const char *what;
        QString text;
        QString reason;
    } cases[] = {
        {"a character no range has", "1;2", "Analysis syntax error,near by '1;2'"},
        {"spaces inside an item", "2 - 4", "Analysis syntax error,near by '2 - 4'"},
        {"two signs in an item", "1-2-3", "Analysis syntax error,near by '1-2-3'"},
        {"only commas", ",,", "Analysis syntax error,near by ',,'"},
        {"empty", "", "Invalid custom pages range!"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The first case is already in the field from the profile and could not be typed, because
        // the filter refuses the semicolon. The later cases hold characters the field takes, so
        // they are entered by key.
        if (c.text != field->text()) {
            field->setFocus();
            QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(field, Qt::Key_Backspace);
            // For the empty case this types nothing, and the field stays as Backspace left it.
            QTest::keyClicks(field, c.text);
            ASSERT_EQ(field->text(), c.text);
        }
        // Goes back to the stamp list first, so that the check of the current page below shows
        // that the sheet itself switched to the range.
        sheet->tabs()->setCurrentIndex(0);
        QString shown;
        ModalAnswerer answer([&](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            ASSERT_NE(box, nullptr);
            // Copied while the box is open; it is closed before the click on OK returns.
            shown = box->text();
            box->accept();
        });
        Click(sheet->okButton());
        EXPECT_EQ(answer.Answered(), 1);
        EXPECT_TRUE(shown.contains(c.reason)) << shown.toStdString();
        // A refused OK leaves the sheet open so that the range can be corrected, and writes
        // nothing to the file.
        EXPECT_TRUE(sheet->isVisible());
        EXPECT_EQ(sheet->tabs()->currentWidget(), page) << "the page with the range is shown";
        EXPECT_EQ(testing_support::ReadFile(app::Profile::DefaultLocation()), before);
    }
    // Another choice does not use the range: OK closes and keeps its text.
    Click(page->choices()->button(0));
    // The field is still empty from the last case, which was refused a moment ago; with another
    // choice it is not checked.
    Click(sheet->okButton());
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(Key("Set", "psel"), "0");
}

TEST_F(SettingsSheetTest, CancelUndoesEverythingDoneInTheSheet)
{
    WriteThreeStamps();
    Profile().WritePageChoice({app::PageSelection::Even, "3"});
    const std::string before = testing_support::ReadFile(app::Profile::DefaultLocation());

    // Adds, an edit, a delete, a tick, a move and the page range; then Cancel, Escape, or OK.
    const auto changeEverything = [this](gui::SettingsSheet &sheet) {
        StampListPage *page = sheet.stampListPage();
        QTreeWidget *list = page->list();
        {
            // One handler serves both new stamps, since the cast is to the base class that the
            // text and line editors share. The count below confirms that two dialogs came up.
            ModalAnswerer confirm([](QWidget *modal) { Click(static_cast<gui::StampEditor *>(modal)->okButton()); });
            Click(page->addTextButton());
            Click(page->addLineButton());
            EXPECT_EQ(confirm.Answered(), 2);
        }
        ClickRow(list, 0);
        {
            ModalAnswerer rename([](QWidget *modal) {
                auto *editor = static_cast<gui::StampEditor *>(modal);
                editor->nameField()->selectAll();
                QTest::keyClicks(editor->nameField(), "Renamed");
                Click(editor->okButton());
            });
            Click(page->editButton());
        }
        // After the two additions the rows are Header (now Renamed), Logo, Rule, Text Stamp and
        // Line Stamp, so row 2 is Rule.
        ClickRow(list, 2);
        Click(page->deleteButton());
        ToggleCheck(list, 1); // "Logo" ticked
        // With Rule gone, row 3 is Line Stamp, and moving it up puts it before Text Stamp.
        ClickRow(list, 3);
        Click(page->moveUpButton());
        Click(sheet.pageRangePage()->choices()->button(5));
        QLineEdit *field = sheet.pageRangePage()->customField();
        field->setFocus();
        // The field holds the 3 stored at the start, so typing -9 makes it 3-9.
        QTest::keyClicks(field, "-9");
        // Checks the state in the sheet before it is closed. A step that did nothing would
        // otherwise go unnoticed in the two runs that end in an undo.
        EXPECT_EQ(Rows(list), (std::vector<QStringList>{{"[x]", "Renamed", "Text", "Top-Center"},
                                                        {"[x]", "Logo", "Image", "Bottom-Right"},
                                                        {"[x]", "Line Stamp", "Line", "Top-Left"},
                                                        {"[x]", "Text Stamp", "Text", "Top-Left"}}));
    };
    {
        auto sheet = Open();
        changeEverything(*sheet);
        Click(sheet->cancelButton());
    }
    EXPECT_EQ(testing_support::ReadFile(app::Profile::DefaultLocation()), before) << "byte for byte";
    {
        // Can repeat the same steps because the run before left the file as it was, so the rows
        // are again Header, Logo and Rule.
        auto sheet = Open();
        changeEverything(*sheet);
        QTest::keyClick(sheet.get(), Qt::Key_Escape);
        EXPECT_FALSE(sheet->isVisible());
    }
    EXPECT_EQ(testing_support::ReadFile(app::Profile::DefaultLocation()), before) << "Escape is Cancel";
    {
        auto sheet = Open();
        changeEverything(*sheet);
        Click(sheet->okButton());
    }
    // Read through a new Profile, so the stamps come from the file and not from the sheet's
    // working copy.
    const std::vector<app::StampRecord> stamps = Profile().ReadAllStamps();
    std::vector<std::string> names;
    std::vector<int> flags;
    for (const app::StampRecord &stamp : stamps) {
        names.push_back(stamp.sname);
        flags.push_back(stamp.scheck);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Renamed", "Logo", "Line Stamp", "Text Stamp"}));
    EXPECT_EQ(flags, (std::vector<int>{1, 1, 1, 1}));
    EXPECT_EQ(Key("Set", "psel"), "5");
    EXPECT_EQ(Key("Set", "cpages"), "3-9");
    // No working copy is left beside the profile.
    int entries = 0;
    // Counts what lies in the profile's folder; one entry means the profile file alone.
    for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator(app::Profile::DefaultLocation().parent_path()))
        ++entries;
    EXPECT_EQ(entries, 1);
}

TEST_F(SettingsSheetTest, CancelWithoutAProfileLeavesNone)
{
    {
        auto sheet = Open();
        ModalAnswerer confirm([](QWidget *modal) { Click(static_cast<gui::StampEditor *>(modal)->okButton()); });
        Click(sheet->stampListPage()->addTextButton());
        EXPECT_EQ(confirm.Answered(), 1);
        Click(sheet->cancelButton());
    }
    // The added stamp lived in the working profile alone, so cancelling must not create a file
    // where there was none.
    EXPECT_FALSE(std::filesystem::exists(app::Profile::DefaultLocation()));
}

TEST_F(SettingsSheetTest, MoveUpAndDownChangeTheDrawingOrder)
{
    WriteThreeStamps();
    auto sheet = Open();
    StampListPage *page = sheet->stampListPage();
    QTreeWidget *list = page->list();
    // Reads the names from the list at each call, so the same lambda shows the order before and
    // after a move.
    const auto names = [&] {
        QStringList shown;
        for (int row = 0; row < list->topLevelItemCount(); ++row)
            shown << list->topLevelItem(row)->text(0);
        return shown;
    };

    struct Case {
        const char *what;
        // May be empty: the case then acts on the row that is still selected from the case before.
        std::vector<int> select;  // rows clicked (with Ctrl after the first)
        QPushButton *button;      // null: only the buttons' states
        QStringList order;
        bool up, down;            // enabled afterwards
    };
    // The cases run on one list and depend on their order. The selection follows the moved stamp:
    // Rule goes from row 2 to 1, then to 0, and back to 1. Up is off in the first row, Down in the
    // last, and both when two rows are selected.
    const Case cases[] = {
        {"first row: only down", {0}, nullptr, {"Header", "Logo", "Rule"}, false, true},
        {"last row: only up", {2}, nullptr, {"Header", "Logo", "Rule"}, true, false},
        {"two rows: neither", {0, 1}, nullptr, {"Header", "Logo", "Rule"}, false, false},
        {"the last one up", {2}, page->moveUpButton(), {"Header", "Rule", "Logo"}, true, true},
        {"and up again, to the top", {}, page->moveUpButton(), {"Rule", "Header", "Logo"}, false, true},
        {"the top one down", {}, page->moveDownButton(), {"Header", "Rule", "Logo"}, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (std::size_t i = 0; i < c.select.size(); ++i)
            ClickRow(list, c.select[i], i == 0 ? Qt::NoModifier : Qt::ControlModifier);
        if (c.button)
            Click(c.button);
        EXPECT_EQ(names(), c.order);
        EXPECT_EQ(page->moveUpButton()->isEnabled(), c.up);
        EXPECT_EQ(page->moveDownButton()->isEnabled(), c.down);
    }
    // The ticks moved with their stamps ("Logo" is disabled).
    EXPECT_EQ(Rows(list)[2], (QStringList{"[ ]", "Logo", "Image", "Bottom-Right"}));
    Click(sheet->okButton());
    std::vector<std::string> order;
    // Logo is disabled and left out, so the two enabled stamps come in drawing order.
    for (const app::StampRecord &stamp : Profile().LoadEnabledStamps())
        order.push_back(stamp.sname);
    EXPECT_EQ(order, (std::vector<std::string>{"Header", "Rule"}));
    // Header and Rule would be in this order without the moves too, so the numbers are checked as
    // well: Rule is now st1, and Logo is st2 with its picture path and its cleared flag.
    EXPECT_EQ(Key("st1", "stype"), "2");
    EXPECT_EQ(Key("st2", "stext"), Path("logo.png").toStdString());
    EXPECT_EQ(Key("st2", "scheck"), "0");
}

TEST_F(SettingsSheetTest, DoubleClickEditsTheStampUnderTheMouse)
{
    WriteThreeStamps();
    auto sheet = Open();
    QTreeWidget *list = sheet->stampListPage()->list();
    int number = -1;
    QString title;
    // The handler just notes what it sees and rejects the editor; the values are compared after
    // the click, when the editor is closed.
    ModalAnswerer look([&](QWidget *modal) {
        auto *editor = static_cast<gui::StampEditor *>(modal);
        number = editor->Number();
        title = editor->windowTitle();
        editor->reject();
    });
    const QPoint row2 = list->visualItemRect(list->topLevelItem(2)).center();
    // As a mouse sends it: a press and a release, then the second press as a double-click.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, row2);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, row2);
    EXPECT_EQ(look.Answered(), 1);
    // Row 0 is the one selected on opening, so number 2 shows that the double-click went by the
    // row under the mouse.
    EXPECT_EQ(number, 2);
    EXPECT_EQ(title, "Edit Line Stamp");
    EXPECT_EQ(list->selectedItems(), QList<QTreeWidgetItem *>{list->topLevelItem(2)});
}

TEST_F(SettingsSheetTest, MainWindowReloadsThePagesAndStampsAfterOk)
{
    WriteThreeStamps();
    gui::MainWindow window;
    window.show();
    // Header and Rule; Logo is disabled until the sheet below ticks it.
    EXPECT_EQ(window.EnabledStamps().size(), 2u);
    // The main window opens the sheet itself, so it is reached as a modal dialog and not through
    // Open.
    ModalAnswerer answer([](QWidget *modal) {
        auto *sheet = qobject_cast<gui::SettingsSheet *>(modal);
        ASSERT_NE(sheet, nullptr);
        sheet->pageRangePage()->choices()->button(2)->click();
        sheet->stampListPage()->list()->topLevelItem(1)->setCheckState(0, Qt::Checked);
        Click(sheet->okButton());
    });
    Click(window.findChild<QPushButton *>("settingsButton"));
    EXPECT_EQ(answer.Answered(), 1);
    // Button 2 is the last page. The window is the same one as before the click, so it must have
    // read the profile again after OK.
    EXPECT_EQ(window.Pages().selection, app::PageSelection::Last);
    ASSERT_EQ(window.EnabledStamps().size(), 3u);
    // Logo comes second because enabled stamps keep their number order, not the order in which
    // they were ticked.
    EXPECT_EQ(window.EnabledStamps()[1].sname, "Logo");
}

} // namespace
} // namespace gui_testing
