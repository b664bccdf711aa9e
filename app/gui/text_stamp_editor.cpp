/*
 * Shows one text stamp of a profile in a form and draws its preview. The constructor loads the
 * record when an existing stamp is edited, builds the controls, then fills them from the record or
 * from fixed defaults. Signals from most controls lead to Changed, and TakeControls copies the
 * whole form back into record_. CheckBeforeSaving and PaintPreview read record_, not the widgets,
 * so both depend on TakeControls having run first. Both font choices are kept side by side, and
 * sfont says which of them counts.
 */
#include "app/gui/text_stamp_editor.h"

#include "app/core/installed_font_check.h"
#include "app/gui/action_controls.h"
#include "app/gui/color_swatch.h"
#include "app/gui/path_text.h"
#include "app/gui/preview_drawing.h"
#include "compose/dynamic_text.h"
#include "platform/system_fonts.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>

#include <algorithm>

namespace gui {

namespace {

// The Dynamic Text items and the token each appends.
struct DynamicText {
    // Marked for translation in the table and looked up with tr() when the list is filled, so the
    // context given there must stay the class name.
    const char *item;
    // Not translated: this goes into the stamp text as it is. Backslashes are doubled for C++, so
    // the entry for a new line holds two characters, a backslash and an n.
    const char *token;
};
// The position in this table is the item index of dynamicTextCombo_, and OnDynamicText uses it to
// find the token. Reordering is fine as long as the list is filled from the same table.
const DynamicText kDynamicTexts[] = {
    {QT_TRANSLATE_NOOP("gui::TextStampEditor", "Local time"), "\\t"},
    {QT_TRANSLATE_NOOP("gui::TextStampEditor", "Local date(YY-MM-DD)"), "\\d"},
    {QT_TRANSLATE_NOOP("gui::TextStampEditor", "Local date(DD-MM-YY)"), "\\D"},
    {QT_TRANSLATE_NOOP("gui::TextStampEditor", "Page No."), "\\p"},
    {QT_TRANSLATE_NOOP("gui::TextStampEditor", "Page No. +- a value"), "\\P+"},
    {QT_TRANSLATE_NOOP("gui::TextStampEditor", "Total pages"), "\\c"},
    {QT_TRANSLATE_NOOP("gui::TextStampEditor", "New line"), "\\n"},
    {QT_TRANSLATE_NOOP("gui::TextStampEditor", "Backslash character"), "\\\\"},
    {QT_TRANSLATE_NOOP("gui::TextStampEditor", "Filename"), "\\f"},
    {QT_TRANSLATE_NOOP("gui::TextStampEditor", "File path"), "\\F"},
    {QT_TRANSLATE_NOOP("gui::TextStampEditor", "Bates number (whole run)"), "\\N[ABC000101]"},
};

// In characters, not UTF-8 bytes. The line edit holds setText to this limit as well as typing, so
// it also covers appended tokens.
constexpr int kMaxTextLength = 255;
// Marks the item of a stored font name that is not installed; its value is the note.
constexpr int kNotInstalledRole = Qt::UserRole + 1;
constexpr std::int32_t kRed = 255;
// An index into alignCombo_, which is also the number stored in salign.
constexpr int kCenterAlign = 1;

// Maps the stored number to Qt's flag for the preview: 1 is centred, 2 is right, and 0 or an
// unexpected number is left.
Qt::Alignment LineAlignment(int salign)
{
    switch (salign) {
    case 1:
        return Qt::AlignHCenter;
    case 2:
        return Qt::AlignRight;
    default:
        return Qt::AlignLeft;
    }
}

} // namespace

// These strings are both what the list shows and what safont stores, so they must not be
// translated or respelled: FillControls looks a stored name up by exact match. The first entry is
// the choice for a new stamp. The list is built on the first call and lives until the program
// ends, so the reference stays valid.
const QStringList &TextStampEditor::StandardFontNames()
{
    static const QStringList names = {
        QStringLiteral("Times-Roman"), QStringLiteral("Times-Bold"), QStringLiteral("Times-Italic"),
        QStringLiteral("Times-BoldItalic"), QStringLiteral("Courier"), QStringLiteral("Courier-Bold"),
        QStringLiteral("Courier-Oblique"), QStringLiteral("Courier-BoldOblique"), QStringLiteral("Helvetica"),
        QStringLiteral("Helvetica-Bold"), QStringLiteral("Helvetica-Oblique"), QStringLiteral("Helvetica-BoldOblique"),
        QStringLiteral("Symbol"),
    };
    return names;
}

TextStampEditor::TextStampEditor(app::Profile &profile, int number, EditorMode mode, QWidget *parent)
    : StampEditor(profile, number, mode, app::kTextStamp, parent)
{
    setWindowTitle(mode == EditorMode::Add ? tr("Add Text Stamp") : tr("Edit Text Stamp"));
    // Must come before the controls are made and filled, since ActionControls is handed record_
    // and FillControls reads it.
    if (mode == EditorMode::Edit)
        record_ = profile.ReadStamp(number, app::StampDefaults::TextEditor);
    record_.stype = app::kTextStamp;
    CreateCommonControls(0);
    CreateOpacityControls(122, 215);
    CreateControls();
    FillControls();
    FinishFilling();
}

void TextStampEditor::CreateControls()
{
    // The numbers are left, top, width and height in the units of units_. The right column ends at
    // 330: 175 + 155 for the text, 215 + 115 for the lists, 295 + 35 for the colour.
    AddLabel(tr("Text"), 155, 19, 20);
    textField_ = new QLineEdit(this);
    textField_->setObjectName(QStringLiteral("textField"));
    textField_->setMaxLength(kMaxTextLength);
    units_.Place(textField_, 175, 17, 155, 12);

    AddLabel(tr("Dynamic Text"), 155, 37, 58);
    dynamicTextCombo_ = new QComboBox(this);
    dynamicTextCombo_->setObjectName(QStringLiteral("dynamicTextCombo"));
    for (const DynamicText &text : kDynamicTexts)
        dynamicTextCombo_->addItem(tr(text.item));
    // Starts with nothing chosen, because the list works as a menu of things to insert and not as
    // a setting. TakeControls does not read it.
    dynamicTextCombo_->setCurrentIndex(-1);
    units_.Place(dynamicTextCombo_, 215, 35, 115, 12);

    standardFontRadio_ = new QRadioButton(tr("Adobe Font"), this);
    standardFontRadio_->setObjectName(QStringLiteral("standardFontRadio"));
    units_.Place(standardFontRadio_, 155, 56, 58, 11);
    standardFontCombo_ = new QComboBox(this);
    standardFontCombo_->setObjectName(QStringLiteral("standardFontCombo"));
    standardFontCombo_->addItems(StandardFontNames());
    units_.Place(standardFontCombo_, 215, 55, 115, 12);

    systemFontRadio_ = new QRadioButton(tr("System Font"), this);
    systemFontRadio_->setObjectName(QStringLiteral("systemFontRadio"));
    units_.Place(systemFontRadio_, 155, 71, 58, 11);
    systemFontCombo_ = new QComboBox(this);
    systemFontCombo_->setObjectName(QStringLiteral("systemFontCombo"));
    QStringList families;
    // Families and their bold and italic faces.
    for (const std::string &face : platform::InstalledFaceNames())
        families << FromUtf8(face);
    // Neighbours of the same name appear once.
    families.erase(std::unique(families.begin(), families.end()), families.end());
    systemFontCombo_->addItems(families);
    systemFontCombo_->setMaxVisibleItems(20);
    units_.Place(systemFontCombo_, 215, 70, 115, 12);

    // The group makes these two exclude each other only, apart from any other radio buttons that
    // share the same parent.
    auto *fontKind = new QButtonGroup(this);
    fontKind->addButton(standardFontRadio_, 0);
    fontKind->addButton(systemFontRadio_, 1);

    AddLabel(tr("Size"), 155, 92, 40);
    sizeField_ = AddDigitsField(215, 90, 45);
    sizeField_->setObjectName(QStringLiteral("sizeField"));

    AddLabel(tr("Color"), 270, 92, 25);
    colorSwatch_ = new ColorSwatch(this);
    colorSwatch_->setObjectName(QStringLiteral("colorSwatch"));
    units_.Place(colorSwatch_, 295, 90, 35, 12);

    AddLabel(tr("Align"), 155, 107, 40);
    alignCombo_ = new QComboBox(this);
    alignCombo_->setObjectName(QStringLiteral("alignCombo"));
    // The order is the stored salign value: 0 left, 1 centre, 2 right. It has to agree with
    // LineAlignment.
    alignCombo_->addItems({tr("Left Align"), tr("Center Align"), tr("Right Align")});
    units_.Place(alignCombo_, 215, 105, 70, 12);

    outlineCheck_ = new QCheckBox(tr("Outline"), this);
    outlineCheck_->setObjectName(QStringLiteral("outlineCheck"));
    units_.Place(outlineCheck_, 295, 106, 40, 11);

    // The installed font goes into the document, so every reader shows the same letters.
    embedCheck_ = new QCheckBox(tr("Embed font"), this);
    embedCheck_->setObjectName(QStringLiteral("embedCheck"));
    embedCheck_->setToolTip(tr("Puts the letters of the installed font that the stamps show into each document, "
                               "so that every reader draws them alike."));
    units_.Place(embedCheck_, 215, 121, 55, 11);

    action_ = new ActionControls(this, units_, record_);

    // Beside OK and Cancel, under the preview.
    fontNote_ = new QLabel(this);
    fontNote_->setObjectName(QStringLiteral("fontNote"));
    fontNote_->setWordWrap(true);
    fontNote_->setVisible(false);
    units_.Place(fontNote_, 5, 222, 225, 20);

    // Connected only after every control exists. Adding items to an empty combo box moves its
    // index to 0 and emits currentIndexChanged, which would otherwise reach UpdateFontNote while
    // fontNote_ is still null.
    connect(textField_, &QLineEdit::textChanged, this, &TextStampEditor::Changed);
    // Unlike currentIndexChanged, activated comes only from the user and also when the same item
    // is picked again, so one token can be inserted twice in a row.
    connect(dynamicTextCombo_, &QComboBox::activated, this, &TextStampEditor::OnDynamicText);
    // A switch toggles both buttons and so emits twice. Only the button that became checked is
    // acted on, which runs OnFontKind once per switch.
    connect(fontKind, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked)
            OnFontKind();
    });
    connect(standardFontCombo_, &QComboBox::currentIndexChanged, this, &TextStampEditor::Changed);
    connect(systemFontCombo_, &QComboBox::currentIndexChanged, this, &TextStampEditor::Changed);
    connect(systemFontCombo_, &QComboBox::currentIndexChanged, this, &TextStampEditor::UpdateFontNote);
    connect(sizeField_, &QLineEdit::textChanged, this, &TextStampEditor::Changed);
    connect(alignCombo_, &QComboBox::currentIndexChanged, this, &TextStampEditor::Changed);
    connect(colorSwatch_, &ColorSwatch::clicked, this, &TextStampEditor::ChooseColor);
    connect(action_, &ActionControls::changed, this, &TextStampEditor::Changed);
}

void TextStampEditor::FillControls()
{
    const bool edit = Mode() == EditorMode::Edit;
    FillCommonControls(tr("Text Stamp"));
    textField_->setText(edit ? FromUtf8(record_.stext) : QStringLiteral("Stamp"));
    action_->Fill(edit);
    if (edit) {
        // A name that is not in the list gives index -1, which leaves the list without a choice.
        standardFontCombo_->setCurrentIndex(standardFontCombo_->findText(FromUtf8(record_.safont), Qt::MatchExactly | Qt::MatchCaseSensitive));
        SelectSystemFont(FromUtf8(record_.syfont));
    } else {
        standardFontCombo_->setCurrentIndex(0);
        // Without an installed Arial the index is -1. The new stamp then has no system font, and
        // CheckBeforeSaving insists on one only if System Font is chosen.
        systemFontCombo_->setCurrentIndex(systemFontCombo_->findText(QStringLiteral("Arial"), Qt::MatchExactly | Qt::MatchCaseSensitive));
    }
    const bool systemFont = edit && record_.sfont == 1;
    (systemFont ? systemFontRadio_ : standardFontRadio_)->setChecked(true);
    OnFontKind();
    sizeField_->setText(edit ? FromUtf8(record_.sfsize) : QStringLiteral("16"));
    colorSwatch_->SetColor(ColorFromValue(edit ? record_.sfcolor : kRed));
    // Keeps a stored number inside the list: 5 becomes 2, and -1 becomes 0.
    alignCombo_->setCurrentIndex(edit ? std::clamp(record_.salign, 0, 2) : kCenterAlign);
    outlineCheck_->setChecked(edit && record_.soutline == 1);
    // On for a new stamp. For a stored one, any value but 0 counts as on.
    embedCheck_->setChecked(!edit || record_.sembed != 0);
}

void TextStampEditor::OnDynamicText(int item)
{
    if (item < 0 || item >= static_cast<int>(std::size(kDynamicTexts)))
        return;
    // Appended at the end of the text, wherever the caret is. The Bates number continues where
    // the last run with Bates numbers ended.
    QString token = QLatin1String(kDynamicTexts[item].token);
    // Only the Bates entry starts this way. If the profile's next number parses, it replaces the
    // sample: ABC000151 gives \N[ABC000151]. Otherwise the sample from the table is inserted
    // unchanged.
    if (token.startsWith(QLatin1String("\\N[")) && compose::ParseBatesToken(profile_.ReadBatesNext()))
        token = QStringLiteral("\\N[") + FromUtf8(profile_.ReadBatesNext()) + QLatin1Char(']');
    textField_->setText(textField_->text() + token);
}

// Tries an exact match, then one that ignores case, then adds the name itself. With Arial
// installed, a stored "arial" selects "Arial", and TakeControls then writes that spelling. An
// empty name skips the last two steps and leaves nothing selected.
void TextStampEditor::SelectSystemFont(const QString &name)
{
    int item = systemFontCombo_->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (item < 0 && !name.isEmpty())
        item = systemFontCombo_->findText(name, Qt::MatchFixedString); // the same family, other case
    if (item < 0 && !name.isEmpty()) {
        // Kept, so that OK does not lose it; the run draws the text in another font.
        QString note = FromUtf8(app::FontNotInstalledNote(ToUtf8(name), app::CheckInstalledFont(ToUtf8(name))));
        note[0] = note[0].toUpper();
        systemFontCombo_->insertItem(0, name);
        // Set before the item is selected below, because the index change runs UpdateFontNote,
        // which reads this value.
        systemFontCombo_->setItemData(0, note, kNotInstalledRole);
        systemFontCombo_->setItemData(0, note, Qt::ToolTipRole);
        item = 0;
    }
    systemFontCombo_->setCurrentIndex(item);
}

// Installed fonts carry no data under this role, so their note is empty and the label hides. It
// also hides while the standard font is chosen, even if the system list still holds a missing
// font.
void TextStampEditor::UpdateFontNote()
{
    const QString note = systemFontRadio_->isChecked() ? systemFontCombo_->currentData(kNotInstalledRole).toString()
                                                       : QString();
    fontNote_->setText(note);
    fontNote_->setVisible(!note.isEmpty());
}

// The list that is not in use is disabled but keeps its choice, so switching back and forth loses
// nothing. Embedding applies to installed fonts only.
void TextStampEditor::OnFontKind()
{
    const bool systemFont = systemFontRadio_->isChecked();
    standardFontCombo_->setEnabled(!systemFont);
    systemFontCombo_->setEnabled(systemFont);
    embedCheck_->setEnabled(systemFont);
    UpdateFontNote();
    Changed();
}

// Stops at the first problem, font before size. A name that is not installed passes, since only an
// empty one is refused, and syfont is ignored while the standard font is chosen.
bool TextStampEditor::CheckBeforeSaving()
{
    if (record_.sfont == 1 && record_.syfont.empty()) {
        Refuse(tr("Please choose a font in the System Font list, or choose an Adobe Font."), systemFontCombo_);
        return false;
    }
    if (app::TextNumber(record_.sfsize) < 1) {
        Refuse(tr("Please enter a font size of 1 or more."), sizeField_);
        // The rejected size is selected so that typing replaces it.
        sizeField_->selectAll();
        return false;
    }
    return true;
}

// The swatch is connected for clicks only, so a new colour has to report the change itself.
void TextStampEditor::SetColor(const QColor &color)
{
    colorSwatch_->SetColor(color);
    Changed();
}

void TextStampEditor::ChooseColor()
{
    QColorDialog dialog(colorSwatch_->Color(), this);
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    if (dialog.exec() == QDialog::Accepted)
        SetColor(dialog.selectedColor());
}

void TextStampEditor::TakeControls()
{
    StampEditor::TakeControls();
    record_.stext = ToUtf8(textField_->text());
    record_.sfont = systemFontRadio_->isChecked() ? 1 : 0;
    // Both names are stored whichever kind is active. An index of -1 is written as an empty name.
    record_.safont = standardFontCombo_->currentIndex() >= 0 ? ToUtf8(standardFontCombo_->currentText()) : std::string();
    record_.syfont = systemFontCombo_->currentIndex() >= 0 ? ToUtf8(systemFontCombo_->currentText()) : std::string();
    record_.sfsize = ToUtf8(sizeField_->text());
    record_.sfcolor = ValueFromColor(colorSwatch_->Color());
    record_.salign = std::max(0, alignCombo_->currentIndex());
    record_.soutline = outlineCheck_->isChecked() ? 1 : 0;
    record_.sembed = embedCheck_->isChecked() ? 1 : 0;
}

void TextStampEditor::PaintPreview(QPainter &painter, const QSize &frame)
{
    const QString text = ExpandPreviewText(FromUtf8(record_.stext), QDateTime::currentDateTime());
    if (text.isEmpty())
        return;
    QFont font = PreviewFont(FromUtf8(record_.safont));
    if (record_.sfont == 1) {
        // The stored name is that of a face and may include bold or italic, while QFont takes the
        // family and the style separately.
        const platform::StyledName styled = platform::SplitStyle(record_.syfont);
        font = QFont(FromUtf8(styled.family));
        font.setBold(styled.style.bold);
        font.setItalic(styled.style.italic);
    }
    // The field may be empty or 0 while the user types, and QFont needs a pixel size above 0. The
    // upper limit bounds the picture: 5000 is previewed at 999, while the record keeps 5000.
    font.setPixelSize(std::clamp(app::TextNumber(record_.sfsize), 1, 999));

    // The block as a picture of its own, so that it can be turned and squeezed.
    const QFontMetrics metrics(font);
    const int flags = static_cast<int>(LineAlignment(record_.salign)) | Qt::AlignTop;
    // The large rectangle leaves room for long lines, and without a wrap flag they break only at
    // line breaks in the text. Right-aligned text lands near the far edge of it, so only the size
    // of the result is used.
    const QRect bounds = metrics.boundingRect(QRect(0, 0, 100000, 100000), flags, text);
    // At least one pixel each way, because a painter cannot draw on an image without size.
    QImage block(bounds.size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    block.fill(Qt::transparent);
    {
        // The inner scope ends this painter before the image is turned and replaced.
        QPainter blockPainter(&block);
        blockPainter.setRenderHint(QPainter::TextAntialiasing);
        blockPainter.setFont(font);
        blockPainter.setPen(ColorFromValue(record_.sfcolor));
        blockPainter.drawText(QRect(QPoint(0, 0), block.size()), flags, text);
    }
    block = Rotated(block, app::TextNumber(record_.srotate));

    // Uses the size after turning, which may differ from that of the upright text.
    const QPoint origin = PlaceInFrame(frame, block.size(), record_.spos, app::SignedTextNumber(record_.soffx),
                                       app::SignedTextNumber(record_.soffy));
    // QRect::right() is left + width - 1, hence the - 1 below. In a frame 200 wide, a block of 80
    // at x 150 ends at 229. Its right edge moves to 199, and drawImage scales the 80 pixels into
    // 50.
    QRect target(origin, block.size());
    // A block reaching past the right or bottom edge is squeezed to end there.
    if (target.right() >= frame.width())
        target.setRight(frame.width() - 1);
    if (target.bottom() >= frame.height())
        target.setBottom(frame.height() - 1);
    // A block that starts beyond the edge ends up with no width: at x 210 in a frame of 200 it
    // becomes -10, and nothing is drawn.
    if (target.width() <= 0 || target.height() <= 0)
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, block);
}

} // namespace gui
