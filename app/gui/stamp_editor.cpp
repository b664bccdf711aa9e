#include "app/gui/stamp_editor.h"

#include "app/gui/path_text.h"
#include "app/gui/preview_frame.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSlider>

#include <algorithm>

namespace gui {

namespace {

// Rotations run from 0 to 360 degrees.
constexpr int kLargestRotation = 360;

QComboBox *DropDownList(QWidget *parent, const QStringList &items)
{
    auto *combo = new QComboBox(parent);
    combo->addItems(items);
    return combo;
}

// Grey bars where a page's lines of text would be: a stamp that lets the page show through,
// or a picture's transparent parts, show them.
void PaintPageLines(QPainter &painter, const QSize &frame)
{
    const int margin = std::max(4, frame.width() / 12);
    const int step = std::max(6, frame.height() / 24);
    for (int y = margin; y + step / 2 < frame.height() - margin; y += step)
        painter.fillRect(margin, y, frame.width() - 2 * margin, std::max(2, step / 3), QColor(0xc8, 0xc8, 0xc8));
}

} // namespace

StampEditor::StampEditor(app::Profile &profile, int number, EditorMode mode, std::int32_t stampType, QWidget *parent)
    : QDialog(parent), profile_(profile), units_(font()), number_(number), mode_(mode)
{
    record_.stype = stampType;
    setFixedSize(units_.Size(347, 244));
}

QLabel *StampEditor::AddLabel(const QString &text, int x, int y, int width)
{
    // Centred on the line of the control beside it, which stands two units higher.
    auto *label = new QLabel(text, this);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    units_.Place(label, x, y - 2, width, 12);
    return label;
}

QLineEdit *StampEditor::AddDigitsField(int x, int y, int width)
{
    auto *field = new QLineEdit(this);
    field->setMaxLength(3);
    field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), field));
    units_.Place(field, x, y, width, 12);
    return field;
}

QLineEdit *StampEditor::AddOffsetField(int x, int y, int width)
{
    auto *field = new QLineEdit(this);
    field->setMaxLength(4);
    field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9]{0,3}")), field));
    field->setToolTip(tr("Points; a negative value moves the stamp the other way"));
    units_.Place(field, x, y, width, 12);
    return field;
}

void StampEditor::Refuse(const QString &message, QWidget *focus)
{
    QMessageBox::critical(this, tr("Corvane Plattero"), message);
    if (focus)
        focus->setFocus();
}

void StampEditor::CreateCommonControls(int rowShift)
{
    preview_ = new PreviewFrame(this);
    preview_->setObjectName(QStringLiteral("preview"));
    units_.Place(preview_, 5, 25, 135, 195);
    preview_->SetPainter([this](QPainter &painter, const QSize &frame) {
        PaintPageLines(painter, frame);
        painter.setOpacity(std::clamp(record_.sopacity, 0, 100) / 100.0);
        PaintPreview(painter, frame);
    });

    AddLabel(tr("Name"), 5, 12, 25);
    nameField_ = new QLineEdit(this);
    nameField_->setObjectName(QStringLiteral("nameField"));
    nameField_->setMaxLength(255);
    units_.Place(nameField_, 30, 10, 110, 12);

    AddLabel(tr("Position"), 155, 142 + rowShift, 45);
    positionCombo_ = DropDownList(this, {tr("Top-Left of the page (default)"), tr("Top-Center of the page"),
                                         tr("Top-Right of the page"), tr("Center-Left of the page"),
                                         tr("Center of the page"), tr("Center-Right of the page"),
                                         tr("Bottom-Left of the page"), tr("Bottom-Center of the page"),
                                         tr("Bottom-Right of the page")});
    positionCombo_->setObjectName(QStringLiteral("positionCombo"));
    units_.Place(positionCombo_, 200, 140 + rowShift, 130, 12);

    AddLabel(tr("Translate X"), 155, 162 + rowShift, 45);
    offsetXField_ = AddOffsetField(200, 160 + rowShift, 40);
    offsetXField_->setObjectName(QStringLiteral("offsetXField"));
    AddLabel(tr("Translate Y"), 245, 162 + rowShift, 45);
    offsetYField_ = AddOffsetField(290, 160 + rowShift, 40);
    offsetYField_->setObjectName(QStringLiteral("offsetYField"));

    AddLabel(tr("Layers"), 155, 182 + rowShift, 45);
    layerCombo_ = DropDownList(this, {tr("Overlay"), tr("Underlay")});
    layerCombo_->setObjectName(QStringLiteral("layerCombo"));
    units_.Place(layerCombo_, 200, 180 + rowShift, 48, 12);

    AddLabel(tr("Rotate"), 255, 182 + rowShift, 35);
    rotateField_ = AddDigitsField(290, 180 + rowShift, 40);
    rotateField_->setObjectName(QStringLiteral("rotateField"));

    okButton_ = new QPushButton(tr("OK"), this);
    okButton_->setObjectName(QStringLiteral("okButton"));
    okButton_->setDefault(true);
    units_.Place(okButton_, 235, 225, 50, 14);
    connect(okButton_, &QPushButton::clicked, this, &StampEditor::accept);
    auto *cancelButton = new QPushButton(tr("Cancel"), this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    units_.Place(cancelButton, 291, 225, 50, 14);
    connect(cancelButton, &QPushButton::clicked, this, &StampEditor::reject);

    connect(rotateField_, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (app::TextNumber(ToUtf8(text)) > kLargestRotation)
            rotateField_->setText(QString::number(kLargestRotation));
        else
            Changed();
    });
    for (QLineEdit *field : {offsetXField_, offsetYField_})
        connect(field, &QLineEdit::textChanged, this, &StampEditor::Changed);
    connect(nameField_, &QLineEdit::textChanged, this, &StampEditor::Changed);
    connect(positionCombo_, &QComboBox::currentIndexChanged, this, &StampEditor::Changed);
}

void StampEditor::CreateOpacityControls(int y, int x)
{
    AddLabel(tr("Opacity"), 155, y + 2, 45);
    opacitySlider_ = new QSlider(Qt::Horizontal, this);
    opacitySlider_->setObjectName(QStringLiteral("opacitySlider"));
    opacitySlider_->setRange(0, 100);
    opacitySlider_->setSingleStep(1);
    opacitySlider_->setPageStep(10);
    opacitySlider_->setToolTip(tr("100 % covers the page; less lets the page show through"));
    units_.Place(opacitySlider_, x, y, 295 - x, 12);
    opacityValue_ = new QLabel(this);
    opacityValue_->setObjectName(QStringLiteral("opacityValue"));
    opacityValue_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    units_.Place(opacityValue_, 300, y, 30, 12);
    connect(opacitySlider_, &QSlider::valueChanged, this, [this](int value) {
        opacityValue_->setText(tr("%1 %").arg(value));
        Changed();
    });
}

void StampEditor::FillCommonControls(const QString &addName)
{
    const bool edit = mode_ == EditorMode::Edit;
    nameField_->setText(edit ? FromUtf8(record_.sname) : addName);
    positionCombo_->setCurrentIndex(edit ? record_.spos : 0);
    layerCombo_->setCurrentIndex(edit ? (record_.soverlay == 0 ? 0 : 1) : 0);
    rotateField_->setText(edit ? FromUtf8(record_.srotate) : QStringLiteral("0"));
    offsetXField_->setText(edit ? FromUtf8(record_.soffx) : QStringLiteral("0"));
    offsetYField_->setText(edit ? FromUtf8(record_.soffy) : QStringLiteral("0"));
    if (opacitySlider_) {
        const int opacity = edit ? std::clamp(record_.sopacity, 0, 100) : 100;
        opacitySlider_->setValue(opacity);
        opacityValue_->setText(tr("%1 %").arg(opacity));
    }
}

void StampEditor::TakeControls()
{
    record_.sname = ToUtf8(nameField_->text());
    record_.spos = std::max(0, positionCombo_->currentIndex());
    record_.soverlay = std::max(0, layerCombo_->currentIndex());
    record_.srotate = ToUtf8(rotateField_->text());
    record_.soffx = ToUtf8(offsetXField_->text());
    record_.soffy = ToUtf8(offsetYField_->text());
    if (opacitySlider_)
        record_.sopacity = opacitySlider_->value();
}

void StampEditor::Changed()
{
    if (filling_)
        return;
    TakeControls();
    preview_->update();
}

void StampEditor::FinishFilling()
{
    filling_ = false;
    Changed();
}

void StampEditor::accept()
{
    TakeControls();
    if (!CheckBeforeSaving())
        return;
    if (mode_ == EditorMode::Add)
        profile_.CreateStamp(number_, record_);
    else
        profile_.SaveStamp(number_, record_);
    QDialog::done(QDialog::Accepted);
}

} // namespace gui
