// What the three stamp editors share: the name, position, rotation, offsets (negative ones move
// left and up), layer and opacity, the preview (the stamp over grey lines that stand for the
// page's text, so that what shows through can be seen), and OK and Cancel. An editor works on one stamp number of the profile: in edit mode
// it reads that section when it opens; "OK" writes the keys of its stamp type (and, in add mode,
// creates the stamp first); "Cancel" writes nothing.
#pragma once

#include "app/core/profile.h"
#include "app/gui/dialog_units.h"

#include <QDialog>

#include <cstdint>

class QComboBox;
class QLabel;
class QSlider;
class QLineEdit;
class QPushButton;

namespace gui {

class PreviewFrame;

enum class EditorMode { Add, Edit };

class StampEditor : public QDialog {
    Q_OBJECT
public:
    // The values as they stand in the controls (what "OK" would write).
    const app::StampRecord &Record() const { return record_; }
    int Number() const { return number_; }
    EditorMode Mode() const { return mode_; }

    QLineEdit *nameField() const { return nameField_; }
    QComboBox *positionCombo() const { return positionCombo_; }
    QLineEdit *rotateField() const { return rotateField_; }
    QLineEdit *offsetXField() const { return offsetXField_; }
    QLineEdit *offsetYField() const { return offsetYField_; }
    QComboBox *layerCombo() const { return layerCombo_; }
    QSlider *opacitySlider() const { return opacitySlider_; }
    QLabel *opacityValue() const { return opacityValue_; }
    QPushButton *okButton() const { return okButton_; }
    PreviewFrame *preview() const { return preview_; }

    void accept() override;

protected:
    // stampType: app::kTextStamp, kImageStamp or kLineStamp.
    StampEditor(app::Profile &profile, int number, EditorMode mode, std::int32_t stampType, QWidget *parent);

    // The position, offset, rotation and layer controls sit lower by rowShift dialog units in the
    // line editor.
    void CreateCommonControls(int rowShift);
    void FillCommonControls(const QString &name);
    // The opacity slider (0 to 100 %) from x to the value beside it, on the row at y dialog units.
    void CreateOpacityControls(int y, int x = 200);
    // A label left of a control, in dialog units; y is two units below the control's top.
    QLabel *AddLabel(const QString &text, int x, int y, int width);
    // An edit field that takes at most three digits.
    QLineEdit *AddDigitsField(int x, int y, int width);
    // An offset field: at most three digits, after a minus sign for left or up.
    QLineEdit *AddOffsetField(int x, int y, int width);
    // Shows the editors' message about something OK cannot take (the dialog stays open).
    void Refuse(const QString &message, QWidget *focus);

    // Takes every control into record_ (subclasses add theirs, calling this).
    virtual void TakeControls();
    // Checked before "OK" writes; false keeps the dialog open.
    virtual bool CheckBeforeSaving() { return true; }
    virtual void PaintPreview(QPainter &painter, const QSize &frame) = 0;

    // A live change: into the record, and the preview redrawn. Ignored until the controls were
    // filled, so that filling one control does not read the others before they hold the record.
    void Changed();
    // The controls hold the record now: from here on every change is taken in.
    void FinishFilling();

    app::Profile &profile_;
    app::StampRecord record_;
    const DialogUnits units_;

private:
    bool filling_ = true;
    const int number_;
    const EditorMode mode_;
    QLineEdit *nameField_ = nullptr;
    QComboBox *positionCombo_ = nullptr;
    QLineEdit *rotateField_ = nullptr;
    QLineEdit *offsetXField_ = nullptr;
    QLineEdit *offsetYField_ = nullptr;
    QComboBox *layerCombo_ = nullptr;
    QSlider *opacitySlider_ = nullptr;
    QLabel *opacityValue_ = nullptr;
    QPushButton *okButton_ = nullptr;
    PreviewFrame *preview_ = nullptr;
};

} // namespace gui
