// The image stamp editor: the picture file, its size or a custom size, and the click action. OK
// refuses an empty path and a picture the run could not decode.
#pragma once

#include "app/gui/stamp_editor.h"

#include <QImage>

class QCheckBox;
class QPushButton;

namespace gui {

class ActionControls;

class ImageStampEditor : public StampEditor {
    Q_OBJECT
public:
    ImageStampEditor(app::Profile &profile, int number, EditorMode mode, QWidget *parent = nullptr);

    // The filter of the "..." dialog.
    static QString ImageFileFilter();

    QLineEdit *pathField() const { return pathField_; }
    QPushButton *browseButton() const { return browseButton_; }
    QLineEdit *imageSizeField() const { return imageSizeField_; }
    QCheckBox *customSizeCheck() const { return customSizeCheck_; }
    QLineEdit *widthField() const { return widthField_; }
    QLineEdit *heightField() const { return heightField_; }
    ActionControls *action() const { return action_; }

    // A picture chosen in the "..." dialog.
    void SetImagePath(const QString &path);

protected:
    void TakeControls() override;
    bool CheckBeforeSaving() override;
    void PaintPreview(QPainter &painter, const QSize &frame) override;

private:
    void CreateControls();
    void FillControls();
    void OnCustomSize(bool custom);
    void ChooseImage();
    // Decodes the picture of the path field when it changed, and shows its size.
    void LoadPicture();

    QLineEdit *pathField_ = nullptr;
    QPushButton *browseButton_ = nullptr;
    QLineEdit *imageSizeField_ = nullptr;
    QCheckBox *customSizeCheck_ = nullptr;
    QLineEdit *widthField_ = nullptr;
    QLineEdit *heightField_ = nullptr;
    ActionControls *action_ = nullptr;

    QString picturePath_; // the path the picture below was decoded from
    QImage picture_;
};

} // namespace gui
