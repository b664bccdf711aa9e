#include "app/gui/line_stamp_editor.h"

#include "app/gui/color_swatch.h"
#include "app/gui/path_text.h"
#include "app/gui/preview_drawing.h"

#include <QButtonGroup>
#include <QColorDialog>
#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>

namespace gui {

namespace {

// The controls below the preview's neighbours sit this much lower than in the other editors.
constexpr int kRowShift = 10;

} // namespace

LineStampEditor::LineStampEditor(app::Profile &profile, int number, EditorMode mode, QWidget *parent)
    : StampEditor(profile, number, mode, app::kLineStamp, parent)
{
    setWindowTitle(mode == EditorMode::Add ? tr("Add Line Stamp") : tr("Edit Line Stamp"));
    if (mode == EditorMode::Edit)
        record_ = profile.ReadStamp(number, app::StampDefaults::LineEditor);
    record_.stype = app::kLineStamp;
    CreateCommonControls(kRowShift);
    CreateOpacityControls(125);
    CreateControls();
    FillControls();
    FinishFilling();
}

void LineStampEditor::CreateControls()
{
    AddLabel(tr("Line Length = "), 155, 19, 60);
    pageWidthRadio_ = new QRadioButton(tr("Page Width"), this);
    pageWidthRadio_->setObjectName(QStringLiteral("pageWidthRadio"));
    units_.Place(pageWidthRadio_, 200, 29, 80, 11);
    pageHeightRadio_ = new QRadioButton(tr("Page Height"), this);
    pageHeightRadio_->setObjectName(QStringLiteral("pageHeightRadio"));
    units_.Place(pageHeightRadio_, 200, 41, 80, 11);
    auto *measure = new QButtonGroup(this);
    measure->addButton(pageWidthRadio_, 0);
    measure->addButton(pageHeightRadio_, 1);

    AddLabel(tr("Length Scale (%)"), 145, 67, 55);
    scaleCombo_ = new QComboBox(this);
    scaleCombo_->setObjectName(QStringLiteral("scaleCombo"));
    scaleCombo_->setEditable(true);
    scaleCombo_->setInsertPolicy(QComboBox::NoInsert);
    scaleCombo_->addItems({QStringLiteral("10"), QStringLiteral("20"), QStringLiteral("30"), QStringLiteral("40"),
                           QStringLiteral("50"), QStringLiteral("60"), QStringLiteral("70"), QStringLiteral("80"),
                           QStringLiteral("90"), QStringLiteral("100"), QStringLiteral("120"), QStringLiteral("150"),
                           QStringLiteral("200"), QStringLiteral("250"), QStringLiteral("300")});
    scaleCombo_->lineEdit()->setMaxLength(31);
    units_.Place(scaleCombo_, 200, 65, 45, 12);

    AddLabel(tr("Line Width"), 155, 87, 45);
    lineWidthField_ = new QLineEdit(this);
    lineWidthField_->setObjectName(QStringLiteral("lineWidthField"));
    lineWidthField_->setMaxLength(31);
    units_.Place(lineWidthField_, 200, 85, 45, 12);

    AddLabel(tr("Color"), 155, 107, 45);
    colorSwatch_ = new ColorSwatch(this);
    colorSwatch_->setObjectName(QStringLiteral("colorSwatch"));
    units_.Place(colorSwatch_, 200, 105, 45, 12);

    connect(measure, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked)
            Changed();
    });
    connect(scaleCombo_, &QComboBox::currentTextChanged, this, &LineStampEditor::Changed);
    connect(lineWidthField_, &QLineEdit::textChanged, this, &LineStampEditor::Changed);
    connect(colorSwatch_, &ColorSwatch::clicked, this, &LineStampEditor::ChooseColor);
}

void LineStampEditor::FillControls()
{
    const bool edit = Mode() == EditorMode::Edit;
    FillCommonControls(tr("Line Stamp"));
    const QString scale = edit ? FromUtf8(record_.slzoom) : QStringLiteral("100");
    // A stored scale that is not among the items joins the list.
    int item = scaleCombo_->findText(scale, Qt::MatchExactly);
    if (item < 0) {
        scaleCombo_->addItem(scale);
        item = scaleCombo_->count() - 1;
    }
    scaleCombo_->setCurrentIndex(item);
    lineWidthField_->setText(edit ? FromUtf8(record_.slw) : QStringLiteral("1"));
    (edit && record_.slwoh == 1 ? pageHeightRadio_ : pageWidthRadio_)->setChecked(true);
    colorSwatch_->SetColor(ColorFromValue(edit ? record_.slcolor : 0));
}

void LineStampEditor::SetColor(const QColor &color)
{
    colorSwatch_->SetColor(color);
    Changed();
}

void LineStampEditor::ChooseColor()
{
    QColorDialog dialog(colorSwatch_->Color(), this);
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    if (dialog.exec() == QDialog::Accepted)
        SetColor(dialog.selectedColor());
}

void LineStampEditor::TakeControls()
{
    StampEditor::TakeControls();
    record_.slwoh = pageHeightRadio_->isChecked() ? 1 : 0;
    record_.slzoom = ToUtf8(scaleCombo_->currentText());
    record_.slw = ToUtf8(lineWidthField_->text());
    record_.slcolor = ValueFromColor(colorSwatch_->Color());
}

void LineStampEditor::PaintPreview(QPainter &painter, const QSize &frame)
{
    const double length = (record_.slwoh == 1 ? frame.height() : frame.width()) * app::TextNumber(record_.slzoom) / 100.0;
    const double width = app::TextNumber(record_.slw);
    if (length <= 0 || width <= 0)
        return;
    const int position = record_.spos >= 0 && record_.spos <= 8 ? record_.spos : 0;
    const int column = position % 3;
    const int row = position / 3;
    const double x = column == 0 ? 0 : column == 1 ? frame.width() / 2.0 - length / 2 : frame.width() - length;
    const double y = row == 0 ? 0 : row == 1 ? frame.height() / 2.0 - width / 2 : frame.height() - width;
    const QRectF line(x + app::SignedTextNumber(record_.soffx), y + app::SignedTextNumber(record_.soffy), length, width);

    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(line.center());
    painter.rotate(-app::TextNumber(record_.srotate)); // counterclockwise, as on the page
    painter.translate(-line.center());
    painter.fillRect(line, ColorFromValue(record_.slcolor));
}

} // namespace gui
