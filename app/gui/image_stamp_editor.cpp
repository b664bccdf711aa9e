#include "app/gui/image_stamp_editor.h"

#include "app/core/magick_image_converter.h"
#include "app/core/picture_preview.h"
#include "app/gui/action_controls.h"
#include "app/gui/path_text.h"
#include "app/gui/preview_drawing.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>

#include <algorithm>
#include <cstring>

namespace gui {

namespace {

// The decoder a picture's extension picks; unknown extensions are guessed to be JPEG.
QByteArray FormatOf(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("jpeg"))
        return "jpg";
    if (suffix == QLatin1String("tiff"))
        return "tif";
    static const QStringList known = {QStringLiteral("jpg"), QStringLiteral("tif"), QStringLiteral("gif"),
                                      QStringLiteral("bmp"), QStringLiteral("png"), QStringLiteral("ico"),
                                      QStringLiteral("tga"), QStringLiteral("pcx"), QStringLiteral("jp2"),
                                      QStringLiteral("j2k"), QStringLiteral("pnm"), QStringLiteral("ppm"),
                                      QStringLiteral("pgm"), QStringLiteral("webp")};
    return known.contains(suffix) ? suffix.toLatin1() : QByteArray("jpg");
}

// The largest side of a vector picture drawn for the preview, in pixels.
constexpr int kLargestPreviewSide = 2000;

bool IsPdf(const QString &path) { return QFileInfo(path).suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0; }

// The picture and its own size (in pixels, or points for a vector picture).
QImage Decode(const QString &path, int page, QSize *ownSize)
{
    // Vector pictures as the run draws them.
    if (auto vector = app::RenderVectorPreview(ToPath(path), page, kLargestPreviewSide)) {
        QImage image(vector->width, vector->height, QImage::Format_RGBA8888);
        for (int y = 0; y < vector->height; ++y)
            std::memcpy(image.scanLine(y), vector->rgba.data() + std::size_t(y) * std::size_t(vector->width) * 4,
                        std::size_t(vector->width) * 4);
        *ownSize = QSize(vector->ownWidth, vector->ownHeight);
        return image;
    }
    QImageReader reader(path, FormatOf(path));
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull()) {
        // When the extension's decoder fails, the content decides.
        QImageReader byContent(path);
        byContent.setAutoTransform(true);
        image = byContent.read();
    }
    *ownSize = image.size();
    return image;
}

} // namespace

QString ImageStampEditor::ImageFileFilter()
{
    return tr("Supported Image Files (*.png *.gif *.emf *.wmf *.svg *.pdf *.jpg *.jpeg *.tif *.tiff *.bmp *.webp "
              "*.jp2 *.j2k *.pcx *.pnm *.pgm *.ppm *.tga);;"
              "JPEG Files (*.jpg *.jpeg);;BMP Files (*.bmp);;TIFF Files (*.tif *.tiff);;PNG Files (*.png);;"
              "GIF Files (*.gif);;WMF EMF Files (*.wmf *.emf);;SVG Files (*.svg);;PDF Files (*.pdf);;"
              "WebP Files (*.webp);;JPEG2000 Files (*.jp2 *.j2k);;PCX Files (*.pcx);;"
              "PNM Files (*.pnm *.pgm *.ppm);;TGA Files (*.tga)");
}

ImageStampEditor::ImageStampEditor(app::Profile &profile, int number, EditorMode mode, QWidget *parent)
    : StampEditor(profile, number, mode, app::kImageStamp, parent)
{
    setWindowTitle(mode == EditorMode::Add ? tr("Add Image Stamp") : tr("Edit Image Stamp"));
    if (mode == EditorMode::Edit)
        record_ = profile.ReadStamp(number, app::StampDefaults::ImageEditor);
    record_.stype = app::kImageStamp;
    CreateCommonControls(0);
    CreateControls();
    FillControls();
    FinishFilling();
}

void ImageStampEditor::CreateControls()
{
    AddLabel(tr("Image path"), 155, 19, 60);
    pathField_ = new QLineEdit(this);
    pathField_->setObjectName(QStringLiteral("pathField"));
    pathField_->setMaxLength(255);
    units_.Place(pathField_, 155, 30, 150, 12);
    browseButton_ = new QPushButton(tr("..."), this);
    browseButton_->setObjectName(QStringLiteral("browseButton"));
    units_.Place(browseButton_, 310, 30, 20, 12);

    AddLabel(tr("Image Size"), 155, 52, 45);
    imageSizeField_ = new QLineEdit(this);
    imageSizeField_->setObjectName(QStringLiteral("imageSizeField"));
    imageSizeField_->setReadOnly(true);
    units_.Place(imageSizeField_, 200, 50, 105, 12);

    customSizeCheck_ = new QCheckBox(tr("Custom Image Size"), this);
    customSizeCheck_->setObjectName(QStringLiteral("customSizeCheck"));
    units_.Place(customSizeCheck_, 155, 69, 120, 11);

    AddLabel(tr("Width"), 165, 87, 35);
    widthField_ = new QLineEdit(this);
    widthField_->setObjectName(QStringLiteral("widthField"));
    widthField_->setMaxLength(31);
    units_.Place(widthField_, 200, 85, 40, 12);
    AddLabel(tr("Height"), 165, 102, 35);
    heightField_ = new QLineEdit(this);
    heightField_->setObjectName(QStringLiteral("heightField"));
    heightField_->setMaxLength(31);
    units_.Place(heightField_, 200, 100, 40, 12);

    keepTransparencyCheck_ = new QCheckBox(tr("Keep transparency"), this);
    keepTransparencyCheck_->setObjectName(QStringLiteral("keepTransparencyCheck"));
    keepTransparencyCheck_->setToolTip(tr("Off: the picture's transparent parts are laid on white"));
    units_.Place(keepTransparencyCheck_, 155, 116, 85, 11);
    AddLabel(tr("PDF page"), 245, 117, 40);
    pdfPageSpin_ = new QSpinBox(this);
    pdfPageSpin_->setObjectName(QStringLiteral("pdfPageSpin"));
    pdfPageSpin_->setRange(1, 99999);
    pdfPageSpin_->setToolTip(tr("The page of a PDF file that is stamped"));
    units_.Place(pdfPageSpin_, 290, 115, 40, 12);
    CreateOpacityControls(128);

    action_ = new ActionControls(this, units_, record_);

    connect(browseButton_, &QPushButton::clicked, this, &ImageStampEditor::ChooseImage);
    connect(customSizeCheck_, &QCheckBox::toggled, this, &ImageStampEditor::OnCustomSize);
    connect(widthField_, &QLineEdit::textChanged, this, &ImageStampEditor::Changed);
    connect(heightField_, &QLineEdit::textChanged, this, &ImageStampEditor::Changed);
    connect(action_, &ActionControls::changed, this, &ImageStampEditor::Changed);
    connect(keepTransparencyCheck_, &QCheckBox::toggled, this, &ImageStampEditor::Changed);
    connect(pdfPageSpin_, &QSpinBox::valueChanged, this, &ImageStampEditor::Changed);
    connect(pathField_, &QLineEdit::textChanged, this,
            [this](const QString &path) { pdfPageSpin_->setEnabled(IsPdf(path)); });
    // A path typed by hand is taken in with the next change that redraws the preview.
}

void ImageStampEditor::FillControls()
{
    const bool edit = Mode() == EditorMode::Edit;
    FillCommonControls(tr("Image Stamp"));
    pathField_->setText(edit ? FromUtf8(record_.stext) : QString());
    action_->Fill(edit);
    widthField_->setText(edit ? FromUtf8(record_.simgw) : QStringLiteral("0"));
    heightField_->setText(edit ? FromUtf8(record_.simgh) : QStringLiteral("0"));
    keepTransparencyCheck_->setChecked(!edit || record_.skeepalpha != 0);
    pdfPageSpin_->setValue(edit ? std::max(record_.spage, 1) : 1);
    pdfPageSpin_->setEnabled(IsPdf(pathField_->text()));
    const bool custom = edit && record_.sicus == 1;
    customSizeCheck_->setChecked(custom);
    OnCustomSize(custom);
}

void ImageStampEditor::OnCustomSize(bool custom)
{
    widthField_->setEnabled(custom);
    heightField_->setEnabled(custom);
    Changed();
}

void ImageStampEditor::ChooseImage()
{
    const QString path = QFileDialog::getOpenFileName(this, tr("Corvane Plattero"), pathField_->text(), ImageFileFilter());
    if (!path.isEmpty())
        SetImagePath(path);
}

void ImageStampEditor::SetImagePath(const QString &path)
{
    pathField_->setText(path);
    Changed();
}

void ImageStampEditor::TakeControls()
{
    StampEditor::TakeControls();
    record_.stext = ToUtf8(pathField_->text());
    record_.sicus = customSizeCheck_->isChecked() ? 1 : 0;
    record_.simgw = ToUtf8(widthField_->text());
    record_.simgh = ToUtf8(heightField_->text());
    record_.skeepalpha = keepTransparencyCheck_->isChecked() ? 1 : 0;
    record_.spage = pdfPageSpin_->value();
    LoadPicture();
}

bool ImageStampEditor::CheckBeforeSaving()
{
    if (pathField_->text().isEmpty()) {
        QMessageBox::critical(this, tr("Corvane Plattero"), tr("Please check image path."));
        return false;
    }
    // Decoded as a run decodes it, so that a stamp that would be left out of every file is not saved.
    const QTemporaryDir scratch;
    app::PictureOptions options;
    options.keepTransparency = record_.skeepalpha != 0;
    options.page = std::max(record_.spage, 1);
    const app::ConversionResult converted =
        scratch.isValid() ? app::MagickImageConverter().Convert(
                                ToPath(pathField_->text()), ToPath(scratch.filePath(QStringLiteral("check"))), options)
                          : app::ConversionResult{};
    if (converted.outcome == app::ConversionOutcome::Converted)
        return true;
    const std::string reason = scratch.isValid() ? converted.message : "no temporary folder to decode it in";
    Refuse(tr("The picture %1 cannot be used: %2.").arg(pathField_->text(), FromUtf8(reason)), pathField_);
    return false;
}

void ImageStampEditor::LoadPicture()
{
    const QString path = FromUtf8(record_.stext);
    if (path.isEmpty() || (path == picturePath_ && record_.spage == picturePage_))
        return;
    picturePath_ = path;
    picturePage_ = record_.spage;
    picture_ = Decode(path, record_.spage, &pictureSize_);
    imageSizeField_->setText(QStringLiteral("%1 x %2").arg(pictureSize_.width()).arg(pictureSize_.height()));
}

void ImageStampEditor::PaintPreview(QPainter &painter, const QSize &frame)
{
    if (record_.stext.empty() || picture_.isNull())
        return;
    const int rotation = app::TextNumber(record_.srotate);
    QImage source = picture_;
    if (record_.skeepalpha == 0 && source.hasAlphaChannel()) {
        // Laid on white, as the run lays it.
        QImage onWhite(source.size(), QImage::Format_RGB32);
        onWhite.fill(Qt::white);
        QPainter white(&onWhite);
        white.drawImage(0, 0, source);
        white.end();
        source = onWhite;
    }
    const QImage turned = rotation > 0 ? Rotated(source, rotation) : source;
    // A third of the picture's size before turning, or of the custom size.
    const QSize third = record_.sicus == 1
                            ? QSize(app::TextNumber(record_.simgw) / 3 + 1, app::TextNumber(record_.simgh) / 3 + 1)
                            : QSize(pictureSize_.width() / 3, pictureSize_.height() / 3);
    if (third.isEmpty())
        return;
    QImage shown = turned.scaled(third, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Larger than the frame: cut to the frame's size.
    if (shown.width() > frame.width() || shown.height() > frame.height())
        shown = shown.copy(0, 0, std::min(shown.width(), frame.width()), std::min(shown.height(), frame.height()));
    const QPoint origin = PlaceInFrame(frame, shown.size(), record_.spos, app::SignedTextNumber(record_.soffx),
                                       app::SignedTextNumber(record_.soffy));
    painter.drawImage(origin, shown);
}

} // namespace gui
