// The image stamp editor: the picture file (a PDF file's page chosen here), its size or a custom
// size, whether its transparency is kept, and the click action. OK refuses an empty path and a
// picture the run could not decode.
#pragma once

#include "app/gui/stamp_editor.h"

#include <QImage>

class QCheckBox;
class QPushButton;
class QSpinBox;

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
    QCheckBox *keepTransparencyCheck() const { return keepTransparencyCheck_; }
    QSpinBox *pdfPageSpin() const { return pdfPageSpin_; }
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
    QCheckBox *keepTransparencyCheck_ = nullptr;
    QSpinBox *pdfPageSpin_ = nullptr;
    ActionControls *action_ = nullptr;

    QString picturePath_; // the path the picture below was decoded from
    int picturePage_ = 0; // and the page of a PDF file
    QImage picture_;      // with its transparency
    QSize pictureSize_;   // its own size: pixels, or points for a vector picture
};

} // namespace gui
