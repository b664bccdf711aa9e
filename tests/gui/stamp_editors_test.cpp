// The three stamp editors: defaults, the keys each writes in add and in edit mode, the
// rotation clamp, digits-only fields, the Dynamic Text list, the action field, the image path
// check, the colour picker, and the previews' own token expansion.
#include "app/gui/action_controls.h"
#include "app/gui/color_swatch.h"
#include "app/gui/image_stamp_editor.h"
#include "app/gui/line_stamp_editor.h"
#include "app/gui/preview_drawing.h"
#include "app/gui/preview_frame.h"
#include "app/gui/text_stamp_editor.h"
#include "tests/gui/gui_fixture.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <functional>
#include <memory>

namespace gui_testing {
namespace {

using gui::EditorMode;

// Drives the text, image and line stamp editors by keyboard and mouse, then checks the keys that
// OK wrote. A typical test opens an editor for a stamp number, changes fields, clicks OK, and
// reads the profile file or reopens the same number in edit mode. Message boxes and the colour
// dialog are modal and block the click that opens them, so a ModalAnswerer has to exist before
// that click. The profile is made after the base set-up and outlives the editors, which are local
// to a test.
class StampEditorTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        profile_ = std::make_unique<app::Profile>(Profile());
    }

    template <typename Editor> std::unique_ptr<Editor> Open(int number, EditorMode mode)
    {
        auto editor = std::make_unique<Editor>(*profile_, number, mode);
        editor->show();
        // EXPECT is used because ASSERT returns without a value and cannot stand in a function
        // that returns the editor.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(editor.get()));
        return editor;
    }

    // Sends single key presses, so that a field's limits act on each character; setText would go
    // past a validator. The Backspace removes the selected text even when the new text is empty,
    // so Retype(field, "") leaves an empty field.
    static void Retype(QLineEdit *field, const QString &text)
    {
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
    }

    // Every key=value line of a section, in file order.
    std::vector<std::string> SectionLines(const std::string &section) const
    {
        // The raw file is read, not single keys, so that a key too many, a missing one or a
        // changed order fails the comparison.
        const std::string text = testing_support::ReadFile(app::Profile::DefaultLocation());
        std::vector<std::string> lines;
        bool inside = false;
        std::size_t start = 0;
        while (start < text.size()) {
            // A last line without a newline ends at the end of the text. The start then becomes
            // size + 1, which ends the loop.
            std::size_t end = text.find('\n', start);
            if (end == std::string::npos)
                end = text.size();
            const std::string line = text.substr(start, end - start);
            // Each header switches the state, and only the whole header counts: asking for "st1"
            // does not pick up the lines of "[st10]".
            if (!line.empty() && line.front() == '[')
                inside = line == "[" + section + "]";
            else if (inside && !line.empty())
                lines.push_back(line);
            start = end + 1;
        }
        return lines;
    }

    std::unique_ptr<app::Profile> profile_;
};

TEST_F(StampEditorTest, TextEditorAddModeDefaultsAndTheKeysItWrites)
{
    auto editor = Open<gui::TextStampEditor>(0, EditorMode::Add);
    EXPECT_EQ(editor->windowTitle(), "Add Text Stamp");
    EXPECT_EQ(editor->nameField()->text(), "Text Stamp");
    EXPECT_EQ(editor->textField()->text(), "Stamp");
    EXPECT_TRUE(editor->standardFontRadio()->isChecked());
    EXPECT_EQ(editor->standardFontCombo()->currentText(), "Times-Roman");
    EXPECT_EQ(editor->standardFontCombo()->count(), 13);
    EXPECT_TRUE(editor->standardFontCombo()->isEnabled());
    EXPECT_FALSE(editor->systemFontCombo()->isEnabled());
    EXPECT_EQ(editor->sizeField()->text(), "16");
    EXPECT_EQ(editor->colorSwatch()->Color(), QColor(255, 0, 0));
    EXPECT_EQ(editor->alignCombo()->currentText(), "Center Align");
    EXPECT_FALSE(editor->outlineCheck()->isChecked());
    // Installed fonts are embedded unless the stamp says otherwise; standard fonts never are.
    EXPECT_TRUE(editor->embedCheck()->isChecked());
    EXPECT_FALSE(editor->embedCheck()->isEnabled());
    EXPECT_EQ(editor->positionCombo()->currentText(), "Top-Left of the page (default)");
    EXPECT_EQ(editor->layerCombo()->currentText(), "Overlay");
    EXPECT_EQ(editor->action()->actionCombo()->currentText(), "None");
    EXPECT_FALSE(editor->action()->targetField()->isEnabled());
    for (QLineEdit *field : {editor->rotateField(), editor->offsetXField(), editor->offsetYField()})
        EXPECT_EQ(field->text(), "0");

    Retype(editor->textField(), "Page");
    // One step down from the first entry gives index 1, which is the spos=1 expected below.
    QTest::keyClick(editor->positionCombo(), Qt::Key_Down); // Top-Center
    Retype(editor->sizeField(), "24");
    Click(editor->outlineCheck());
    // The layer is stored as the index in the list: "Overlay" is entry 0, so this second entry is
    // written as soverlay=1.
    editor->layerCombo()->setCurrentIndex(1);
    Retype(editor->offsetXField(), "15");
    Click(editor->okButton());
    EXPECT_EQ(editor->result(), QDialog::Accepted);

    EXPECT_EQ(Key("Set", "stCount"), "1");
    // The system font depends on the machine, so its name is taken from the editor's own record.
    // Red is stored as 255 because red is the lowest byte. With the action "None" there is no
    // slink or stopage line, only sact=0.
    const std::vector<std::string> expected = {
        "scheck=1", "stype=0", "sname=Text Stamp", "stext=Page", "sact=0", "sfont=0", "safont=Times-Roman",
        "syfont=" + editor->Record().syfont, "sfsize=24", "sfcolor=255", "soutline=1", "salign=1", "sembed=1", "spos=1",
        "soverlay=1", "srotate=0", "soffx=15", "soffy=0", "sopacity=100"};
    EXPECT_EQ(SectionLines("st0"), expected);
}

TEST_F(StampEditorTest, TextEditorEditModeShowsTheRecordAndWritesItsChanges)
{
    app::StampRecord stored = app::DefaultStamp(app::StampDefaults::TextEditor);
    stored.sname = "Footer";
    stored.stext = "\\p / \\c";
    stored.sfont = 1;
    stored.safont = "Courier-Bold";
    stored.syfont = "No Such Family";
    stored.sfsize = "9";
    stored.sfcolor = 0x00ff8000; // blue 255, green 128
    stored.salign = 2;
    stored.sact = app::kGoToPage;
    stored.stopage = "3";
    stored.slink = "http://example.org/";
    stored.spos = 7;
    stored.srotate = "90";
    stored.sembed = 0;
    // Number 4 is created in an empty profile, which makes stCount 5; the last check relies on
    // that.
    ASSERT_TRUE(profile_->CreateStamp(4, stored));
    // A link left from the time the stamp was a web link.
    ASSERT_TRUE(profile_->Ini().WriteString("st4", "slink", stored.slink));

    auto editor = Open<gui::TextStampEditor>(4, EditorMode::Edit);
    EXPECT_EQ(editor->windowTitle(), "Edit Text Stamp");
    EXPECT_EQ(editor->nameField()->text(), "Footer");
    EXPECT_EQ(editor->textField()->text(), "\\p / \\c");
    EXPECT_TRUE(editor->systemFontRadio()->isChecked());
    EXPECT_TRUE(editor->systemFontCombo()->isEnabled());
    EXPECT_FALSE(editor->standardFontCombo()->isEnabled());
    EXPECT_EQ(editor->standardFontCombo()->currentText(), "Courier-Bold");
    // Not installed: kept in the list, selected, with a note.
    EXPECT_EQ(editor->systemFontCombo()->currentText(), "No Such Family");
    EXPECT_TRUE(editor->fontNote()->isVisible());
    EXPECT_TRUE(editor->fontNote()->text().startsWith("The font 'No Such Family' is not installed;"))
        << editor->fontNote()->text().toStdString();
    EXPECT_EQ(editor->colorSwatch()->Color(), QColor(0, 128, 255));
    EXPECT_EQ(editor->alignCombo()->currentText(), "Right Align");
    EXPECT_EQ(editor->action()->actionCombo()->currentText(), "goto page");
    EXPECT_TRUE(editor->action()->targetField()->isEnabled());
    EXPECT_EQ(editor->action()->targetField()->text(), "3");
    EXPECT_EQ(editor->positionCombo()->currentIndex(), 7);
    EXPECT_EQ(editor->rotateField()->text(), "90");
    EXPECT_FALSE(editor->embedCheck()->isChecked());
    EXPECT_TRUE(editor->embedCheck()->isEnabled());
    // This has to come before the switch to a standard font, which disables the box. The tick is
    // kept while disabled and is still written, as sembed=1.
    Click(editor->embedCheck());

    Click(editor->standardFontRadio());
    EXPECT_FALSE(editor->embedCheck()->isEnabled());
    EXPECT_TRUE(editor->standardFontCombo()->isEnabled());
    EXPECT_FALSE(editor->fontNote()->isVisible()) << "the note is about the system font";
    Retype(editor->action()->targetField(), "12");
    Click(editor->okButton());

    EXPECT_EQ(Key("st4", "sfont"), "0");
    EXPECT_EQ(Key("st4", "safont"), "Courier-Bold");
    EXPECT_EQ(Key("st4", "syfont"), "No Such Family") << "not lost by an edit";
    EXPECT_EQ(Key("st4", "stopage"), "12");
    // The stamp goes to a page, so the editor shows only the page number. The link it does not
    // show must survive OK.
    EXPECT_EQ(Key("st4", "slink"), "http://example.org/");
    EXPECT_EQ(Key("st4", "sfcolor"), std::to_string(0x00ff8000));
    EXPECT_EQ(Key("st4", "sembed"), "1");
    EXPECT_EQ(Key("Set", "stCount"), "5"); // edit mode does not count
}

TEST_F(StampEditorTest, DynamicTextAppendsTokensAtTheEndAndThePreviewExpandsThem)
{
    auto editor = Open<gui::TextStampEditor>(0, EditorMode::Add);
    Retype(editor->textField(), "Page");
    editor->textField()->setCursorPosition(0); // appended at the end, wherever the caret is
    QComboBox *dynamic = editor->dynamicTextCombo();
    ASSERT_EQ(dynamic->count(), 11);
    EXPECT_EQ(dynamic->itemText(10), "Bates number (whole run)");
    EXPECT_EQ(dynamic->itemText(3), "Page No.");
    EXPECT_EQ(dynamic->itemText(5), "Total pages");
    // The signal is emitted directly, because QComboBox sends activated only for a user's choice
    // and not for setCurrentIndex.
    dynamic->activated(3);
    dynamic->activated(5);
    EXPECT_EQ(editor->textField()->text(), "Page\\p\\c");
    // The preview counts as page 1 of 1, so "\p" and "\c" each become "1" and "Page" is followed
    // by "11". The profile keeps the tokens themselves, as the last check shows.
    EXPECT_EQ(gui::ExpandPreviewText(editor->textField()->text(), QDateTime::currentDateTime()), "Page11");
    Click(editor->okButton());
    EXPECT_EQ(Key("st0", "stext"), "Page\\p\\c");
}

TEST_F(StampEditorTest, BatesNumberContinuesWhereTheLastRunEnded)
{
    // Each pair holds the remembered number and the token expected in the text. An empty value and
    // one without digits both fall back to ABC000101, while LEX-00110 is taken over as it is,
    // prefix and leading zeros included.
    for (const auto &[remembered, appended] : std::vector<std::pair<std::string, std::string>>{
             {"", "\\N[ABC000101]"}, {"LEX-00110", "\\N[LEX-00110]"}, {"no number", "\\N[ABC000101]"}}) {
        SCOPED_TRACE(remembered);
        // Written through a separate Profile object after profile_ was made, so the editor must
        // see a value that changed since then.
        ASSERT_TRUE(Profile().WriteBatesNext(remembered));
        auto editor = Open<gui::TextStampEditor>(0, EditorMode::Add);
        Retype(editor->textField(), "No. ");
        editor->dynamicTextCombo()->activated(10);
        EXPECT_EQ(editor->textField()->text().toStdString(), "No. " + appended);
        // Leaves without saving, so that the next round adds stamp 0 again.
        editor->reject();
    }
}

TEST_F(StampEditorTest, PreviewExpansionOfEveryToken)
{
    // Day 7 and month 3 differ, so a swapped order in "\d" or "\D" would show. The one-digit
    // values check the leading zeros.
    const QDateTime when(QDate(2024, 3, 7), QTime(9, 5, 4));
    // The preview does not calculate: "\P+2" becomes "1+2", not "3". A Bates token shows its start
    // value without the step, so "\N[X7+2]" gives "X7", and one without a digit, "\N[none]", stays
    // as typed. "\n" becomes a real line break, and a doubled backslash becomes a single one.
    const std::pair<const char *, const char *> cases[] = {
        {"\\t", "09:05:04"},     {"\\d", "2024-03-07"},   {"\\D", "07-03-2024"}, {"\\p of \\c", "1 of 1"},
        {"\\P+2", "1+2"},        {"\\P-1", "1-1"},        {"a\\nb", "a\nb"},     {"C:\\\\x", "C:\\x"},
        {"\\f", "filename"},     {"\\F", "pathname"},     {"plain", "plain"},
        {"\\N[ABC000101] p\\p", "ABC000101 p1"},        {"\\N[X7+2]", "X7"},   {"\\N[none]", "\\N[none]"},
    };
    for (const auto &[text, shown] : cases)
        EXPECT_EQ(gui::ExpandPreviewText(QString::fromUtf8(text), when), QString::fromUtf8(shown)) << text;
}

TEST_F(StampEditorTest, RotationIsClampedAndOffsetsTakeAtMostThreeDigitsAfterAMinus)
{
    auto editor = Open<gui::LineStampEditor>(0, EditorMode::Add);
    struct Case {
        QLineEdit *field;
        const char *typed;
        const char *shown;
    };
    // Rotation is cut to 360 and drops a minus, so "-45" leaves "45". Offsets take a minus only as
    // the first character and at most three digits: "1-2" leaves "12", "--5" leaves "-5" and
    // "-1234" leaves "-123".
    const Case cases[] = {
        {editor->rotateField(), "400", "360"},  {editor->rotateField(), "361", "360"},
        {editor->rotateField(), "360", "360"},  {editor->rotateField(), "45", "45"},
        {editor->rotateField(), "-45", "45"},   {editor->offsetXField(), "-12", "-12"},
        {editor->offsetYField(), "1234", "123"}, {editor->offsetYField(), "-1234", "-123"},
        {editor->offsetXField(), "7a", "7"},    {editor->offsetXField(), "1-2", "12"},
        {editor->offsetXField(), "--5", "-5"},  {editor->offsetXField(), "+5", "5"},
    };
    for (const Case &c : cases) {
        // The result is read straight after the last key, with no Enter or change of focus, so the
        // limits have to work while typing: "400" must already read "360" here.
        Retype(c.field, c.typed);
        EXPECT_EQ(c.field->text(), c.shown) << c.typed;
    }
}

TEST_F(StampEditorTest, ImageEditorRefusesAnEmptyPathAndWritesALink)
{
    auto editor = Open<gui::ImageStampEditor>(0, EditorMode::Add);
    EXPECT_EQ(editor->windowTitle(), "Add Image Stamp");
    EXPECT_EQ(editor->nameField()->text(), "Image Stamp");
    EXPECT_EQ(editor->widthField()->text(), "0");
    EXPECT_FALSE(editor->widthField()->isEnabled());
    EXPECT_FALSE(editor->heightField()->isEnabled());

    {
        QString message;
        ModalAnswerer answer([&message](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            ASSERT_NE(box, nullptr);
            message = box->windowTitle() + "|" + box->text() + "|" + QString::number(box->icon());
            box->accept();
        });
        Click(editor->okButton());
        EXPECT_EQ(message, QString("Corvane Plattero|Please check image path.|%1").arg(QMessageBox::Critical));
    }
    EXPECT_TRUE(editor->isVisible());
    // A refused OK must leave no trace: the editor stays open and the stamp is not counted.
    EXPECT_EQ(Key("Set", "stCount"), "<missing>");

    // A picture of 90 x 60 pixels.
    QImage picture(90, 60, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    ASSERT_TRUE(picture.save(Path("logo.png")));
    editor->SetImagePath(Path("logo.png"));
    EXPECT_EQ(editor->imageSizeField()->text(), "90 x 60");
    Click(editor->customSizeCheck());
    EXPECT_TRUE(editor->widthField()->isEnabled());
    Retype(editor->widthField(), "120");
    QTest::keyClick(editor->action()->actionCombo(), Qt::Key_Down);
    EXPECT_EQ(editor->action()->targetField()->text(), "http://www.");
    Retype(editor->action()->targetField(), "https://corvane.example/");
    Click(editor->okButton());
    EXPECT_FALSE(editor->isVisible());

    // An image stamp keeps its path in stext. The custom size is on with only the width typed, so
    // simgw is 120 and simgh stays 0. The web link adds slink after sact=1.
    const std::vector<std::string> expected = {
        "scheck=1", "stype=1", "sname=Image Stamp", "stext=" + Path("logo.png").toStdString(), "sact=1",
        "slink=https://corvane.example/", "sicus=1", "simgw=120", "simgh=0", "skeepalpha=1", "spage=1", "spos=0", "soverlay=0",
        "srotate=0", "soffx=0", "soffy=0", "sopacity=100"};
    EXPECT_EQ(SectionLines("st0"), expected);

    // Back to "None": the field empties, only sact is written, the link stays in the profile.
    auto again = Open<gui::ImageStampEditor>(0, EditorMode::Edit);
    EXPECT_EQ(again->action()->targetField()->text(), "https://corvane.example/");
    QTest::keyClick(again->action()->actionCombo(), Qt::Key_Up);
    EXPECT_TRUE(again->action()->targetField()->text().isEmpty());
    EXPECT_FALSE(again->action()->targetField()->isEnabled());
    Click(again->okButton());
    EXPECT_EQ(Key("st0", "sact"), "0");
    EXPECT_EQ(Key("st0", "slink"), "https://corvane.example/");
}

// An uncompressed 24-bit Targa picture, grey, with the TGA 2.0 footer Qt's reader asks for.
std::string TargaPicture(int width, int height)
{
    // The header has 18 bytes; those not set below stay zero, which means no colour map and no
    // identification text.
    std::string bytes(18, '\0');
    bytes[2] = 2; // true colour, uncompressed
    // Width and height take two bytes each, low byte first: 45 is stored as 45 and 0, and 300
    // would be 44 and 1.
    bytes[12] = static_cast<char>(width & 0xff);
    bytes[13] = static_cast<char>(width >> 8);
    bytes[14] = static_cast<char>(height & 0xff);
    bytes[15] = static_cast<char>(height >> 8);
    bytes[16] = 24;
    bytes[17] = 0x20; // rows from the top
    // Three bytes for each pixel, so 45 x 30 gives 4050 bytes. The same value in all three colours
    // makes the grey.
    bytes.append(static_cast<std::size_t>(width * height * 3), '\x80');
    // The footer starts with two four-byte offsets; zero says that there is no extension area and
    // no developer area.
    bytes.append(8, '\0');
    bytes.append("TRUEVISION-XFILE.");
    // Appending a C string stops before its terminator, but the signature includes one, so it is
    // added by hand.
    bytes.push_back('\0');
    return bytes;
}

TEST_F(StampEditorTest, ImageSizeIsShownForEachPictureFormatAndZeroWhenUndecodable)
{
    // The sides differ, so that width and height shown in the wrong order would be noticed.
    QImage picture(45, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    struct Case {
        const char *name;
        const char *format; // written by Qt; null: the bytes below
        const char *shown;
    };
    const Case cases[] = {
        {"a.png", "PNG", "45 x 30"}, {"b.JPEG", "JPG", "45 x 30"}, {"c.bmp", "BMP", "45 x 30"},
        {"d.tif", "TIFF", "45 x 30"}, {"e.tga", nullptr, "45 x 30"},
        {"f.gif", "PNG", "45 x 30"},   // the wrong extension: the content decides
        {"g.img", "JPG", "45 x 30"},   // an unknown extension is guessed to be JPEG
        {"broken.png", nullptr, "0 x 0"},
    };
    // One editor takes all the files in turn. The broken one comes last, so "0 x 0" also proves
    // that the size of the picture before it does not linger.
    auto editor = Open<gui::ImageStampEditor>(0, EditorMode::Add);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A row without a format is written by hand: a Targa picture for ".tga", plain text for
        // the rest.
        if (c.format)
            ASSERT_TRUE(picture.save(Path(c.name), c.format));
        else if (QString(c.name).endsWith(".tga"))
            testing_support::WriteFile(temp_.path() / c.name, TargaPicture(45, 30)); // Qt reads TGA only
        else
            testing_support::WriteFile(temp_.path() / c.name, "not a picture");
        editor->SetImagePath(Path(c.name));
        EXPECT_EQ(editor->imageSizeField()->text(), c.shown);
    }
}

TEST_F(StampEditorTest, LineEditorWritesItsKeysAndATypedScaleJoinsTheListOnReopening)
{
    auto editor = Open<gui::LineStampEditor>(3, EditorMode::Add);
    EXPECT_EQ(editor->windowTitle(), "Add Line Stamp");
    EXPECT_EQ(editor->nameField()->text(), "Line Stamp");
    EXPECT_EQ(editor->scaleCombo()->currentText(), "100");
    EXPECT_EQ(editor->scaleCombo()->count(), 15);
    EXPECT_EQ(editor->lineWidthField()->text(), "1");
    EXPECT_TRUE(editor->pageWidthRadio()->isChecked());
    EXPECT_EQ(editor->colorSwatch()->Color(), QColor(Qt::black));

    // Typed into the combo box's own line edit, because 75 is not one of the 15 listed scales.
    Retype(editor->scaleCombo()->lineEdit(), "75");
    Retype(editor->lineWidthField(), "3");
    Click(editor->pageHeightRadio());
    {
        ModalAnswerer pick([](QWidget *modal) {
            auto *dialog = qobject_cast<QColorDialog *>(modal);
            ASSERT_NE(dialog, nullptr);
            dialog->setCurrentColor(QColor(10, 20, 30));
            dialog->accept();
        });
        QTest::mouseClick(editor->colorSwatch(), Qt::LeftButton);
        EXPECT_EQ(pick.Answered(), 1);
    }
    EXPECT_EQ(editor->colorSwatch()->Color(), QColor(10, 20, 30));
    Click(editor->okButton());

    // The count follows the highest stamp number, not how many exist: adding number 3 to an empty
    // profile gives 4.
    EXPECT_EQ(Key("Set", "stCount"), "4");
    // The colour is red + 256 * green + 65536 * blue, here 10 + 5120 + 1966080 = 1971210. The page
    // height choice is stored as slwoh=1.
    const std::vector<std::string> expected = {
        "scheck=1", "stype=2", "sname=Line Stamp", "slzoom=75", "slcolor=" + std::to_string(10 + 256 * 20 + 65536 * 30),
        "slw=3", "slwoh=1", "spos=0", "soverlay=0", "srotate=0", "soffx=0", "soffy=0", "sopacity=100"};
    EXPECT_EQ(SectionLines("st3"), expected);

    auto reopened = Open<gui::LineStampEditor>(3, EditorMode::Edit);
    EXPECT_EQ(reopened->windowTitle(), "Edit Line Stamp");
    // The stored 75 is added to the 15 entries so that it can be selected; without that the edit
    // would lose the scale.
    EXPECT_EQ(reopened->scaleCombo()->count(), 16);
    EXPECT_EQ(reopened->scaleCombo()->currentText(), "75");
    EXPECT_TRUE(reopened->pageHeightRadio()->isChecked());
    EXPECT_EQ(reopened->lineWidthField()->text(), "3");
}

TEST_F(StampEditorTest, NegativeOffsetsAreWrittenAndMoveThePreviewLeftAndUp)
{
    // A short thick line in the middle of the preview: where are its dark pixels?
    auto editor = Open<gui::LineStampEditor>(0, EditorMode::Add);
    editor->positionCombo()->setCurrentIndex(4);
    // At a scale of 20 the line ends well inside the preview. A full-width line would be cut off
    // at the edge, and its left end could not show the move.
    Retype(editor->scaleCombo()->lineEdit(), "20");
    Retype(editor->lineWidthField(), "6");
    // Finds the smallest rectangle around all dark pixels by joining one-pixel rectangles. It
    // starts empty, and joining with an empty rectangle gives the other one, so the result stays
    // empty if nothing dark is drawn.
    const auto darkBox = [&] {
        const QImage shot = editor->preview()->grab().toImage();
        QRect box;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (qGray(shot.pixel(x, y)) < 60)
                    box |= QRect(x, y, 1, 1);
        return box;
    };
    // Taken before the offsets are typed, because the checks compare the two positions and not
    // absolute ones.
    const QRect centred = darkBox();
    ASSERT_FALSE(centred.isEmpty());
    Retype(editor->offsetXField(), "-20");
    Retype(editor->offsetYField(), "-30");
    const QRect moved = darkBox();
    // One unit of offset moves the drawing by one pixel, and y grows downwards, so -30 moves it
    // up. The tolerance of one pixel allows for rounding.
    EXPECT_NEAR(moved.left() - centred.left(), -20, 1);
    EXPECT_NEAR(moved.top() - centred.top(), -30, 1);
    Click(editor->okButton());
    EXPECT_EQ(Key("st0", "soffx"), "-20");
    EXPECT_EQ(Key("st0", "soffy"), "-30");
    auto reopened = Open<gui::LineStampEditor>(0, EditorMode::Edit);
    EXPECT_EQ(reopened->offsetXField()->text(), "-20");
    EXPECT_EQ(reopened->offsetYField()->text(), "-30");
}

TEST_F(StampEditorTest, TextEditorRefusesASystemFontNotChosenAndASizeBelowOne)
{
    auto editor = Open<gui::TextStampEditor>(0, EditorMode::Add);
    struct Case {
        const char *what;
        std::function<void()> change;
        const char *says; // null: accepted
    };
    // The rows run in order on one editor, and each starts from what the row before left. The
    // third restores a valid size, so that the missing font is the only thing left to complain
    // about. The fourth then chooses a font and is accepted, which closes the editor.
    const Case cases[] = {
        {"a size of 0", [&] { Retype(editor->sizeField(), "0"); }, "font size of 1 or more"},
        {"no size", [&] { Retype(editor->sizeField(), ""); }, "font size of 1 or more"},
        {"System Font with none chosen",
         [&] {
             Retype(editor->sizeField(), "12");
             Click(editor->systemFontRadio());
             editor->systemFontCombo()->setCurrentIndex(-1);
         },
         "choose a font in the System Font list"},
        {"a font chosen", [&] { QTest::keyClick(editor->systemFontCombo(), Qt::Key_Down); }, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        QString shown;
        // It is also set for the accepted row: an unexpected box is then closed and counted, where
        // it would otherwise block the click for ever.
        ModalAnswerer answer([&](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            ASSERT_NE(box, nullptr);
            shown = box->windowTitle() + "|" + box->text();
            box->accept();
        });
        Click(editor->okButton());
        if (c.says) {
            EXPECT_EQ(answer.Answered(), 1);
            EXPECT_TRUE(shown.startsWith("Corvane Plattero|")) << shown.toStdString();
            EXPECT_TRUE(shown.contains(c.says)) << shown.toStdString();
            EXPECT_TRUE(editor->isVisible());
            // The file must not exist at all, so neither opening the editor nor a refused OK may
            // create it.
            EXPECT_FALSE(std::filesystem::exists(app::Profile::DefaultLocation()));
        } else {
            EXPECT_EQ(answer.Answered(), 0) << shown.toStdString();
            EXPECT_FALSE(editor->isVisible());
        }
    }
    ASSERT_GT(editor->systemFontCombo()->count(), 0) << "no font installed";
    EXPECT_EQ(Key("st0", "sfont"), "1");
    EXPECT_EQ(Key("st0", "syfont"), editor->systemFontCombo()->currentText().toStdString());
    EXPECT_FALSE(editor->fontNote()->isVisible()) << "an installed font needs no note";
}

TEST_F(StampEditorTest, ImageEditorRefusesAPictureThatCannotBeDecoded)
{
    QImage picture(30, 20, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(Path("good.png"), "PNG"));
    // A valid JPEG that is refused for its extension alone. The size field does show a size for
    // such a file, so being decodable is not enough for OK.
    ASSERT_TRUE(picture.save(Path("photo.img"), "JPG"));
    testing_support::WriteFile(temp_.path() / "broken.png", "not a picture");
    const struct {
        const char *name;
        const char *says; // null: accepted
    } cases[] = {
        {"broken.png", "cannot be used"},
        {"photo.img", "not a picture file extension"},
        {"missing.png", "cannot be used"},
        {"good.png", nullptr},
    };
    auto editor = Open<gui::ImageStampEditor>(0, EditorMode::Add);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The path is typed, so OK has to check the text as it stands in the field. The refusal
        // must name that full path.
        Retype(editor->pathField(), Path(c.name));
        QString shown;
        ModalAnswerer answer([&](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            ASSERT_NE(box, nullptr);
            shown = box->text();
            box->accept();
        });
        Click(editor->okButton());
        if (c.says) {
            EXPECT_EQ(answer.Answered(), 1);
            EXPECT_TRUE(shown.contains(c.says)) << shown.toStdString();
            EXPECT_TRUE(shown.contains(Path(c.name))) << shown.toStdString();
            EXPECT_TRUE(editor->isVisible());
        } else {
            EXPECT_EQ(answer.Answered(), 0) << shown.toStdString();
            EXPECT_FALSE(editor->isVisible());
        }
    }
    // Only the last row was accepted, so its path is the one stored under number 0.
    EXPECT_EQ(Key("st0", "stext"), Path("good.png").toStdString());
}

TEST_F(StampEditorTest, CancelWritesNothing)
{
    auto editor = Open<gui::TextStampEditor>(0, EditorMode::Add);
    Retype(editor->nameField(), "Draft");
    Click(editor->findChild<QPushButton *>("cancelButton"));
    // The typed name must not reach the disk, and a cancelled add must not even create the profile
    // file.
    EXPECT_FALSE(std::filesystem::exists(app::Profile::DefaultLocation()));
}

TEST_F(StampEditorTest, PreviewsDrawTheStampWhereThePositionSays)
{
    // The line editor's preview: a full-width black line at the top, then at the bottom.
    auto editor = Open<gui::LineStampEditor>(0, EditorMode::Add);
    // A thicker line gives several solid dark rows to find.
    Retype(editor->lineWidthField(), "6");
    // Looks at the middle column only, which is enough because the line spans the full width.
    // Returns the dark rows from top to bottom together with the height.
    const auto darkRows = [&] {
        const QImage shot = editor->preview()->grab().toImage();
        std::vector<int> rows;
        for (int y = 0; y < shot.height(); ++y) {
            if (qGray(shot.pixel(shot.width() / 2, y)) < 60)
                rows.push_back(y);
        }
        return std::pair{rows, shot.height()};
    };
    auto [top, height] = darkRows();
    ASSERT_FALSE(top.empty());
    // The dark rows must lie within the first eight, 0 to 7.
    EXPECT_LT(top.back(), 8);
    editor->positionCombo()->setCurrentIndex(7); // bottom-center
    auto [bottom, unused] = darkRows();
    ASSERT_FALSE(bottom.empty());
    // The same margin at the other end: the last row is height - 1, so the last eight begin at
    // height - 8.
    EXPECT_GT(bottom.front(), height - 9);
}

} // namespace
} // namespace gui_testing
