// Watermark controls of the stamp editors: the opacity slider with its value in every editor,
// "Keep transparency" and the PDF page of the picture editor, the keys OK writes, and previews
// that draw the page's stand-in lines through a faint stamp and through a picture's clear parts.
#include "app/gui/image_stamp_editor.h"
#include "app/gui/line_stamp_editor.h"
#include "app/gui/preview_frame.h"
#include "app/gui/text_stamp_editor.h"
#include "tests/gui/gui_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>

#include <functional>
#include <memory>

namespace gui_testing {
namespace {

using gui::EditorMode;

class WatermarkEditorTest : public GuiTest {
protected:
    template <typename Editor> std::unique_ptr<Editor> Open(int number, EditorMode mode)
    {
        profile_ = std::make_unique<app::Profile>(Profile());
        auto editor = std::make_unique<Editor>(*profile_, number, mode);
        editor->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(editor.get()));
        return editor;
    }

    // The preview's pixels that are neither white nor the grey of the page's lines.
    static int Coloured(const QImage &shot, const std::function<bool(QColor)> &is)
    {
        int count = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                count += is(shot.pixelColor(x, y));
        return count;
    }

    std::unique_ptr<app::Profile> profile_;
};

TEST_F(WatermarkEditorTest, EveryEditorHasAnOpacitySliderThatOkWrites)
{
    const auto check = [&](gui::StampEditor &editor) {
        ASSERT_NE(editor.opacitySlider(), nullptr);
        EXPECT_EQ(editor.opacitySlider()->value(), 100) << "a new stamp is opaque";
        EXPECT_EQ(editor.opacityValue()->text(), "100 %");
        editor.opacitySlider()->setFocus();
        QTest::keyClick(editor.opacitySlider(), Qt::Key_PageDown); // one page step: 10 %
        for (int i = 0; i < 5; ++i)
            QTest::keyClick(editor.opacitySlider(), Qt::Key_Left);
        EXPECT_EQ(editor.opacityValue()->text(), "85 %");
        EXPECT_EQ(editor.Record().sopacity, 85);
    };
    {
        auto text = Open<gui::TextStampEditor>(0, EditorMode::Add);
        check(*text);
        Click(text->okButton());
        EXPECT_EQ(Key("st0", "sopacity"), "85");
    }
    {
        auto line = Open<gui::LineStampEditor>(1, EditorMode::Add);
        check(*line);
        Click(line->okButton());
        EXPECT_EQ(Key("st1", "sopacity"), "85");
    }
    // Edit mode shows what the profile holds.
    auto reopened = Open<gui::TextStampEditor>(0, EditorMode::Edit);
    EXPECT_EQ(reopened->opacitySlider()->value(), 85);
    EXPECT_EQ(reopened->opacityValue()->text(), "85 %");
}

TEST_F(WatermarkEditorTest, PictureOptionsAndPreview)
{
    // Blue on the left half, clear on the right.
    QImage logo(60, 60, QImage::Format_ARGB32);
    logo.fill(Qt::transparent);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 30; ++x)
            logo.setPixelColor(x, y, QColor(0, 0, 255));
    ASSERT_TRUE(logo.save(Path("logo.png"), "PNG"));

    auto editor = Open<gui::ImageStampEditor>(0, EditorMode::Add);
    EXPECT_TRUE(editor->keepTransparencyCheck()->isChecked());
    EXPECT_FALSE(editor->pdfPageSpin()->isEnabled()) << "only a PDF file has pages to choose";
    editor->positionCombo()->setCurrentIndex(4); // centre
    editor->SetImagePath(Path("logo.png"));
    const auto pureBlue = [](QColor c) { return c.blue() > 200 && c.red() < 40 && c.green() < 40; };
    const auto paleBlue = [](QColor c) { return c.blue() > 200 && c.red() > 60 && c.red() < 200; };
    const auto whiteOnRight = [&](const QImage &shot) {
        // Right of the blue half, in the picture's clear half: white where it is laid on white.
        int white = 0;
        const int cx = shot.width() / 2, cy = shot.height() / 2;
        for (int y = cy - 8; y < cy + 8; ++y)
            for (int x = cx + 2; x < cx + 9; ++x)
                white += shot.pixelColor(x, y) == QColor(Qt::white);
        return white;
    };
    QImage shot = editor->preview()->grab().toImage();
    EXPECT_GT(Coloured(shot, pureBlue), 50);
    const int linesThroughClearHalf = 7 * 16 - whiteOnRight(shot);
    EXPECT_GT(linesThroughClearHalf, 10) << "the page's lines show through the clear half";

    Click(editor->keepTransparencyCheck());
    shot = editor->preview()->grab().toImage();
    EXPECT_EQ(whiteOnRight(shot), 7 * 16) << "laid on white";

    editor->opacitySlider()->setValue(40);
    shot = editor->preview()->grab().toImage();
    EXPECT_EQ(Coloured(shot, pureBlue), 0) << "no pixel of a 40 % stamp is the full colour";
    EXPECT_GT(Coloured(shot, paleBlue), 50);

    // A PDF picture: its page is chosen and written.
    editor->SetImagePath(Path("logo.pdf"));
    EXPECT_TRUE(editor->pdfPageSpin()->isEnabled());
    editor->pdfPageSpin()->setValue(3);
    editor->SetImagePath(Path("logo.png"));
    Click(editor->okButton());
    EXPECT_EQ(Key("st0", "skeepalpha"), "0");
    EXPECT_EQ(Key("st0", "spage"), "3");
    EXPECT_EQ(Key("st0", "sopacity"), "40");
}

// Vector pictures are drawn in the preview and their size in points is shown.
TEST_F(WatermarkEditorTest, VectorPicturesArePreviewed)
{
    testing_support::WriteFile(temp_.path() / "seal.svg",
                               "<svg xmlns='http://www.w3.org/2000/svg' width='150' height='90'>"
                               "<rect width='150' height='90' fill='#00FF00'/></svg>");
    auto editor = Open<gui::ImageStampEditor>(0, EditorMode::Add);
    editor->SetImagePath(Path("seal.svg"));
    EXPECT_EQ(editor->imageSizeField()->text(), "150 x 90");
    const QImage shot = editor->preview()->grab().toImage();
    EXPECT_GT(Coloured(shot, [](QColor c) { return c.green() > 200 && c.red() < 40 && c.blue() < 40; }), 100);

    // A poster is drawn smaller for the preview; its own size is what the field shows.
    testing_support::WriteFile(temp_.path() / "poster.svg",
                               "<svg xmlns='http://www.w3.org/2000/svg' width='3000' height='2500'>"
                               "<rect width='3000' height='2500' fill='#00FF00'/></svg>");
    editor->SetImagePath(Path("poster.svg"));
    EXPECT_EQ(editor->imageSizeField()->text(), "3000 x 2500");
}

} // namespace
} // namespace gui_testing
