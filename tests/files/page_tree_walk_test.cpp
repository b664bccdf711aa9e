// The update lists every page of the document in a new page tree. The pages are
// found by our own walk of the old tree, which must agree with poppler's reading
// of it even where the tree is odd: nested and mixed nodes, a kid that is not a
// dictionary, a page without /Type, a /Type given by reference, a key hidden in a
// string, a large page dictionary and a loop back to the root.
#include "stamper/stamper.h"
#include "tests/support/pdf_checks.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>

namespace {

using namespace testing_support;

std::string Content(int page)
{
    std::string text = "BT /F1 14 Tf 20 250 Td (Body " + std::to_string(page) + ") Tj ET";
    return "<< /Length " + std::to_string(text.size()) + " >>\nstream\n" + text + "\nendstream";
}

TEST(PageTreeWalk, OddTreesListThePagesPopplerReads)
{
    std::map<int, std::string> objects = {
        {1, "<< /Type /Catalog /Pages 2 0 R >>"},
        {2, "<< /Type /Pages /Kids [3 0 R 10 0 R 4 0 R 11 0 R 12 0 R] /Count 5 /MediaBox [0 0 300 300] "
            "/Resources << /Font << /F1 8 0 R >> >> >>"},
        {3, "<< /Type /Pages /Parent 2 0 R /Kids [5 0 R 6 0 R] /Count 2 >>"},
        {4, "<< /Type 13 0 R /Parent 2 0 R /Contents 22 0 R >>"},
        {5, "<< /Type /Page /Parent 3 0 R /Contents 20 0 R >>"},
        {6, "<< /Parent 3 0 R /Contents 21 0 R >>"},
        {7, "<</Type/Page/Parent 11 0 R/Foo (/Kids [1 0 R] >>)/Contents 23 0 R>>"},
        {8, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
        {10, "null"},
        {11, "<< /Parent 2 0 R /Kids [7 0 R 2 0 R] /Count 1 >>"},
        {12, "<< /Type /Page /Parent 2 0 R /Filler [" + std::string(6000, '0') + "] /Contents 24 0 R >>"},
        {13, "/Page"},
    };
    for (int page = 1; page <= 5; ++page)
        objects[19 + page] = Content(page);

    TempDir dir;
    const auto file = dir / "odd-tree.pdf";
    const std::string original = ClassicPdf(objects);
    WriteFile(file, original);
    ASSERT_EQ(PdfinfoPages(file), 5);

    engine::Stamper stamper;
    ASSERT_EQ(stamper.OpenDocument(file.c_str(), nullptr, nullptr, nullptr, 0), 1);
    ASSERT_EQ(stamper.GetPageCount(), 5);
    std::vector<unsigned char> all(5, 1);
    stamper.SetParameter(engine::kParamPageSelection, 0, 0, all.data(), nullptr);
    engine::TextStampParams params;
    engine::InitTextStampParams(params);
    params.fontName = "Helvetica";
    params.text = "Page \\p of \\c";
    engine::StampJob job;
    job.AddTextStamp(params);
    ASSERT_EQ(stamper.Process(job, 1, 0), 1);
    ASSERT_EQ(stamper.CloseDocument(), 1);

    const std::string stamped = ReadFile(file);
    ASSERT_GT(stamped.size(), original.size());
    EXPECT_EQ(stamped.compare(0, original.size(), original), 0) << "the update route keeps the original bytes";
    std::string report;
    // qpdf reports errors in the old tree (the loop, the null kid); the new tree has none, and
    // only the warning about the page without /Type is left.
    EXPECT_NE(QpdfCheck(file, "", &report), 2) << report;
    EXPECT_EQ(report.find("ERROR"), std::string::npos) << report;
    ASSERT_EQ(PdfinfoPages(file), 5);
    const int expectedObjects[] = {5, 6, 4, 7, 12};
    for (int page = 1; page <= 5; ++page) {
        const std::string text = PdfText(file, page);
        EXPECT_NE(text.find("Body " + std::to_string(page)), std::string::npos) << "page " << page << ": " << text;
        EXPECT_NE(text.find("Page " + std::to_string(page) + " of 5"), std::string::npos)
            << "page " << page << ": " << text;
        EXPECT_EQ(PageObjectNumber(file, page), expectedObjects[page - 1]) << "page " << page;
    }
}

} // namespace
