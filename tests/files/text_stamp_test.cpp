// Text stamps drawn through the whole engine and read back with poppler-utils:
// dynamic fields on every page, the nine positions upright on rotated pages.
#include "stamper/stamper.h"
#include "tests/support/corpus.h"
#include "tests/support/pdf_checks.h"
#include "tests/support/test_files.h"
#include "tests/support/stamping.h"

#include <gtest/gtest.h>

namespace {

using namespace testing_support;

engine::TextStampParams TextStamp(const char *text, int position)
{
    engine::TextStampParams params;
    engine::InitTextStampParams(params);
    params.fontName = "Helvetica";
    params.text = text;
    params.positionX = params.positionY = position;
    params.fontSize = 20;
    params.color = 0x0000FF; // red
    return params;
}

// Stamps every page with all the given stamps. The password is handed over twice, for both
// password arguments, and is empty for a document that needs none.
int Stamp(const std::filesystem::path &file, const std::vector<engine::TextStampParams> &stamps,
          const std::string &password = "")
{
    return testing_support::StampEveryPage(
        file,
        [&](engine::StampJob &job) {
            for (const auto &params : stamps)
                job.AddTextStamp(params);
        },
        {password, password});
}

TEST(TextStamp, PageNumbersOnEveryPage)
{
    PLATTERO_NEEDS_CORPUS();
    TempDir dir;
    for (const char *name : {"chrome-skia-45p.pdf", "rotate-inherited-apex.pdf", "scribus-inherited-resources-form.pdf",
                             "acrobat-no-contents.pdf"}) {
        auto file = CopyCorpusFile(name, dir.path());
        // Counted before stamping, so the expected total does not depend on the file the engine
        // writes.
        const int pages = PdfinfoPages(file);
        ASSERT_EQ(Stamp(file, {TextStamp("Page \\p of \\c", engine::kBottomRight)}), 1) << name;
        std::string report;
        int check = QpdfCheck(file, "", &report);
        // qpdf exits with 3 when it only has warnings, which is accepted here; 2 would mean
        // errors.
        EXPECT_TRUE(check == 0 || check == 3) << name << report;
        for (int page = 1; page <= pages; ++page) {
            // Both fields must be replaced on each page: page 7 of a document of 45 pages reads
            // "Page 7 of 45".
            std::string expected = "Page " + std::to_string(page) + " of " + std::to_string(pages);
            EXPECT_NE(PdfText(file, page).find(expected), std::string::npos) << name << " page " << page;
        }
    }
}

// Where a mark of the given position code must appear on the displayed page: the
// ninth of the page (column, row) it falls into.
struct Ninth {
    int column, row;
};
// Rows count from the top, as in the rendered page. The bottom right code has no case of its own
// and falls to the default, as would an unknown code.
Ninth NinthOf(int code)
{
    switch (code) {
    case engine::kTopLeft: return {0, 0};
    case engine::kTopCenter: return {1, 0};
    case engine::kTopRight: return {2, 0};
    case engine::kCenterLeft: return {0, 1};
    case engine::kCenter: return {1, 1};
    case engine::kCenterRight: return {2, 1};
    case engine::kBottomLeft: return {0, 2};
    case engine::kBottomCenter: return {1, 2};
    default: return {2, 2};
    }
}

TEST(TextStamp, NinePositionsStandUprightOnRotatedPages)
{
    PLATTERO_NEEDS_CORPUS();
    // Pages with /Rotate 90, 180, 270 and 360 (as 0).
    const int codes[] = {-1, -2, -3, -4, -5, -6, -7, -8, -9};
    for (int code : codes) {
        // A fresh copy for each code: stamps left from an earlier round would widen the red box
        // and move its centre.
        TempDir dir;
        auto file = CopyCorpusFile("rotate-own-90-180-270-360.pdf", dir.path());
        ASSERT_EQ(Stamp(file, {TextStamp("WWWWWWWW", code)}), 1);
        for (int page = 1; page <= 4; ++page) {
            ColorBox box = RedBox(file, page);
            ASSERT_TRUE(box.found) << "code " << code << " page " << page;
            // Eight capital W in one line are far wider than tall. Text lying on its side would
            // swap the two sizes and fail the check below.
            const int w = box.xMax - box.xMin, h = box.yMax - box.yMin;
            EXPECT_GT(w, 2 * h) << "upright: code " << code << " page " << page;
            const Ninth expected = NinthOf(code);
            // The centre decides the ninth by integer division: on a page 600 pixels wide a centre
            // at 500 gives 500 * 3 / 600 = 2, the right column, and one at 300 gives 1, the
            // middle.
            const int cx = (box.xMin + box.xMax) / 2, cy = (box.yMin + box.yMax) / 2;
            EXPECT_EQ(cx * 3 / box.pageWidth, expected.column) << "code " << code << " page " << page;
            EXPECT_EQ(cy * 3 / box.pageHeight, expected.row) << "code " << code << " page " << page;
        }
    }
}

TEST(TextStamp, UnderlayAndOverlayKeepThePageText)
{
    TempDir dir;
    auto file = WritePlainPdf(dir.path(), "plain.pdf");
    const std::string before = PdfText(file, 1);
    auto under = TextStamp("UNDER", engine::kTopLeft);
    under.layer = 1;
    auto over = TextStamp("OVER", engine::kBottomLeft);
    // The overlay is listed first although it lies on top, so the order of the list is the reverse
    // of the order of the layers.
    ASSERT_EQ(Stamp(file, {over, under}), 1);
    std::string after = PdfText(file, 1);
    EXPECT_NE(after.find("UNDER"), std::string::npos);
    EXPECT_NE(after.find("OVER"), std::string::npos);
    EXPECT_EQ(QpdfCheck(file), 0);
}

TEST(TextStamp, EncryptedDocuments)
{
    PLATTERO_NEEDS_CORPUS();
    for (const auto &entry : LoadCorpusManifest()) {
        // Plain documents and those with a cross-reference stream are passed over; every other
        // manifest entry is stamped.
        if (entry.encryption == "none" || entry.xref == "stream")
            continue;
        // The user password is preferred. Where it is empty, the owner password opens the document
        // for stamping.
        std::string password = entry.userPassword.empty() ? entry.ownerPassword : entry.userPassword;
        TempDir dir;
        auto file = CopyCorpusFile(entry.file, dir.path());
        ASSERT_EQ(Stamp(file, {TextStamp("Stamped \\p", engine::kTopCenter)}, password), 1) << entry.file;
        // Only exit code 2, errors, fails the test; warnings are let through.
        EXPECT_EQ(QpdfCheck(file, password) == 2, false) << entry.file;
        // Read back with the user password even if the owner password was used for stamping, so
        // the new text must be readable for someone who only has that one, or needs none.
        EXPECT_NE(PdfText(file, 1, entry.userPassword).find("Stamped 1"), std::string::npos) << entry.file;
    }
}

} // namespace
