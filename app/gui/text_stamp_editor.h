// The text stamp editor: the text with its dynamic fields, the font (a standard font or an
// installed family), size, colour, alignment, outline and click action. A stored font that is
// not installed stays selectable, with a note; OK refuses "System Font" with no font chosen and
// a size below 1.
#pragma once

#include "app/gui/stamp_editor.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QRadioButton;

namespace gui {

class ActionControls;
class ColorSwatch;

class TextStampEditor : public StampEditor {
    Q_OBJECT
public:
    TextStampEditor(app::Profile &profile, int number, EditorMode mode, QWidget *parent = nullptr);

    // The standard font names, in the order the list shows them.
    static const QStringList &StandardFontNames();

    QLineEdit *textField() const { return textField_; }
    QComboBox *dynamicTextCombo() const { return dynamicTextCombo_; }
    QRadioButton *standardFontRadio() const { return standardFontRadio_; }
    QRadioButton *systemFontRadio() const { return systemFontRadio_; }
    QComboBox *standardFontCombo() const { return standardFontCombo_; }
    QComboBox *systemFontCombo() const { return systemFontCombo_; }
    QLineEdit *sizeField() const { return sizeField_; }
    ColorSwatch *colorSwatch() const { return colorSwatch_; }
    QComboBox *alignCombo() const { return alignCombo_; }
    QCheckBox *outlineCheck() const { return outlineCheck_; }
    QCheckBox *embedCheck() const { return embedCheck_; }
    ActionControls *action() const { return action_; }
    // Says when the chosen system font is not installed (another font is drawn in its place).
    QLabel *fontNote() const { return fontNote_; }

    // The colour picker confirmed this colour.
    void SetColor(const QColor &color);

protected:
    void TakeControls() override;
    // Refuses "System Font" without a font and a size that is not a positive number.
    bool CheckBeforeSaving() override;
    void PaintPreview(QPainter &painter, const QSize &frame) override;

private:
    void CreateControls();
    void FillControls();
    void OnDynamicText(int item);
    void OnFontKind();
    void ChooseColor();
    // Selects the stored installed font; a name that is not installed joins the list, marked.
    void SelectSystemFont(const QString &name);
    void UpdateFontNote();

    QLineEdit *textField_ = nullptr;
    QComboBox *dynamicTextCombo_ = nullptr;
    QRadioButton *standardFontRadio_ = nullptr;
    QRadioButton *systemFontRadio_ = nullptr;
    QComboBox *standardFontCombo_ = nullptr;
    QComboBox *systemFontCombo_ = nullptr;
    QLineEdit *sizeField_ = nullptr;
    ColorSwatch *colorSwatch_ = nullptr;
    QComboBox *alignCombo_ = nullptr;
    QCheckBox *outlineCheck_ = nullptr;
    QCheckBox *embedCheck_ = nullptr;
    ActionControls *action_ = nullptr;
    QLabel *fontNote_ = nullptr;
};

} // namespace gui
