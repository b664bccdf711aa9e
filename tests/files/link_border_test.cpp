// Links over stamps have no visible frame: the pages are rendered with pdftoppm (poppler, which
// draws a 1-point frame for a border style without a width) and the pixels along each link's
// rectangle must stay white.
#include "tests/files/images_pictures.h"
#include "tests/files/stamp_pictures.h"
#include "tests/support/pdf_checks.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <sstream>

namespace {

using namespace testing_support;
using stamp_pictures::Near;
using stamp_pictures::Render;
using stamp_pictures::Rendering;
using stamp_pictures::Show;
using stamp_pictures::StampAllPages;

constexpr Rgb kWhite{255, 255, 255};

struct LinkRect {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // PDF user space, y up
};

// The /Rect of every annotation of page 1, as qpdf shows them.
std::vector<LinkRect> LinkRects(const std::filesystem::path &file)
{
    const auto show = [&](const std::string &what) {
        return RunProgram({"qpdf", "--show-object=" + what, file.string()}).output;
    };
    const std::string page = show(std::to_string(PageObjectNumber(file, 1)));
    const std::size_t annots = page.find("/Annots [ ");
    if (annots == std::string::npos)
        return {};
    std::istringstream refs(page.substr(annots + 10, page.find(']', annots) - annots - 10));
    std::vector<LinkRect> rects;
    int number = 0, generation = 0;
    std::string r;
    const std::regex rect(R"(/Rect \[ (\S+) (\S+) (\S+) (\S+) \])");
    while (refs >> number >> generation >> r) {
        std::smatch match;
        const std::string annotation = show(std::to_string(number));
        if (std::regex_search(annotation, match, rect))
            rects.push_back({std::stod(match[1]), std::stod(match[2]), std::stod(match[3]), std::stod(match[4])});
    }
    return rects;
}

// Every pixel of rows top - 1 .. top + 1 (displayed, y down) from x0 to x1 is white.
void ExpectWhiteRow(const Rendering &page, int x0, int x1, int row, const char *edge)
{
    for (int y = row - 1; y <= row + 1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const Rgb got = page.At(x, y);
            ASSERT_TRUE(Near(got, kWhite, 8)) << Show(got) << " at " << x << "," << y << " on the " << edge << " edge";
        }
}

void ExpectWhiteColumn(const Rendering &page, int column, int y0, int y1, const char *edge)
{
    for (int x = column - 1; x <= column + 1; ++x)
        for (int y = y0; y <= y1; ++y) {
            const Rgb got = page.At(x, y);
            ASSERT_TRUE(Near(got, kWhite, 8)) << Show(got) << " at " << x << "," << y << " on the " << edge << " edge";
        }
}

TEST(LinkBorder, NoFrameAroundLinksOfPicturesAndText)
{
    TempDir dir;
    const auto file = WritePlainPdf(dir.path(), "plain.pdf", 2);
    // A white picture: whatever shows along its edges was drawn for the link.
    const auto picture = dir / "white.png";
    ASSERT_TRUE(images_testing::Convert({"-size", "64x48", "xc:white", "PNG24:" + picture.string()}));

    auto web = stamp_pictures::PictureStamp(picture, engine::kCenter);
    web.action = engine::kActionWebLink;
    web.link = "https://example.com/";
    auto goTo = stamp_pictures::PictureStamp(picture, engine::kTopCenter);
    goTo.action = engine::kActionGoToPage;
    goTo.targetPage = 2;
    goTo.offsetX = 40;
    goTo.offsetY = 80;
    // Lower-case letters without ascenders keep well below the top of the text's rectangle.
    engine::TextStampParams text;
    engine::InitTextStampParams(text);
    text.fontName = "Helvetica";
    text.text = "ocean";
    text.fontSize = 20;
    text.positionX = text.positionY = engine::kCenterLeft;
    text.offsetX = 60;
    text.action = engine::kActionWebLink;
    text.link = "https://example.com/text";
    ASSERT_EQ(StampAllPages(file,
                            [&](engine::StampJob &job) {
                                job.AddImageStamp(web);
                                job.AddImageStamp(goTo);
                                job.AddTextStamp(text);
                            }),
              1);
    EXPECT_EQ(QpdfCheck(file), 0);

    const std::vector<LinkRect> rects = LinkRects(file);
    ASSERT_EQ(rects.size(), 3u);
    const auto page = Render(file, 1);
    ASSERT_TRUE(page);
    const double pageTop = 841.89; // the plain document's page height
    const auto displayedX = [](double x) { return static_cast<int>(std::lround(x)); };
    const auto displayedY = [&](double y) { return static_cast<int>(std::lround(pageTop - y)); };
    for (std::size_t i = 0; i < rects.size(); ++i) {
        SCOPED_TRACE("link " + std::to_string(i));
        const LinkRect &r = rects[i];
        const int left = displayedX(r.x0), right = displayedX(r.x1);
        const int top = displayedY(r.y1), bottom = displayedY(r.y0);
        ExpectWhiteRow(*page, left, right, top, "top");
        if (i < 2) { // the pictures: white all round
            ExpectWhiteRow(*page, left, right, bottom, "bottom");
            ExpectWhiteColumn(*page, left, top, bottom, "left");
            ExpectWhiteColumn(*page, right, top, bottom, "right");
        }
    }
    // The text itself was drawn (the check above is not looking at an empty page).
    EXPECT_NE(PdfText(file, 1).find("ocean"), std::string::npos);
}

} // namespace
