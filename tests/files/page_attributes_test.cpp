// The box and rotation a page is stamped with are the ones poppler gives the page: its own or
// inherited along the tree (never along a wrong /Parent), boxes ordered, a crop box no larger than
// the media box and clipped to it, the rotation brought into 0..359.
#include "engine/document.h"
#include "engine/session.h"
#include "stamper/stamper.h"
#include "tests/support/corpus.h"
#include "tests/support/test_files.h"
#include "writer/page_update.h"
#include "source/source_document.h"
#include "writer/writer.h"
#include "writer/writer_state.h"

#include <PDFDoc.h>
#include <Page.h>
#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using namespace testing_support;

// Opens every page for stamping and compares what the writer takes for it with poppler's page.
void ExpectPopplerAttributes(const std::filesystem::path &file, int maxPages)
{
    auto document = engine::Document::Open(file, {});
    ASSERT_TRUE(document) << document.error().message;
    writer::Writer *w = document->session().writer.get();
    writer::SourceDocument &source = *document->session().reader;
    const int pages = std::min(source.doc->getNumPages(), maxPages);
    for (int index = 1; index <= pages; ++index) {
        SCOPED_TRACE("page " + std::to_string(index));
        ASSERT_TRUE(writer::BeginPageUpdate(w, source, index));
        Page *page = source.doc->getPage(index);
        ASSERT_NE(page, nullptr);
        const PDFRectangle *box = page->isCropped() ? page->getCropBox() : page->getMediaBox();
        EXPECT_DOUBLE_EQ(w->page.x0, box->x1);
        EXPECT_DOUBLE_EQ(w->page.y0, box->y1);
        EXPECT_DOUBLE_EQ(w->page.realWidth, box->x2 - box->x1);
        EXPECT_DOUBLE_EQ(w->page.realHeight, box->y2 - box->y1);
        EXPECT_EQ(w->page.rotation, page->getRotate());
        writer::EndPageUpdate(w, source);
    }
}

TEST(PageAttributes, InheritedAndOddValuesAsPopplerReadsThem)
{
    const std::string contents = " /Contents 30 0 R >>";
    const std::map<int, std::string> objects = {
        {1, "<< /Type /Catalog /Pages 2 0 R >>"},
        {2, "<< /Type /Pages /Kids [3 0 R 20 0 R 21 0 R] /Count 10 /MediaBox [0 0 500 700] /Rotate -90"
            " /CropBox [10 10 1000 1000] >>"},
        {3, "<< /Type /Pages /Parent 2 0 R /Kids [10 0 R 11 0 R 12 0 R 13 0 R 14 0 R 15 0 R 16 0 R 17 0 R]"
            " /Count 8 /Rotate 450 /CropBox [20 20 300 300] >>"},
        {10, "<< /Type /Page /Parent 3 0 R" + contents},
        {11, "<< /Type /Page /Parent 3 0 R /MediaBox [400 600 0 0]" + contents},
        {12, "<< /Type /Page /Parent 3 0 R /MediaBox [0 0 0 0] /Rotate 180" + contents},
        {13, "<< /Type /Page /Parent 3 0 R /MediaBox [0 0 200 200] /CropBox [-50 -50 100 100]" + contents},
        {14, "<< /Type /Page /Parent 3 0 R /MediaBox [0 0 (x) 100] /Rotate 45.5" + contents},
        {15, "<< /Type /Page /Parent 3 0 R /MediaBox [0 0 300 400] /CropBox [0 0 900 900]" + contents},
        {16, "<< /Type /Page /Parent 3 0 R /MediaBox 31 0 R /Rotate -810" + contents},
        {17, "<< /Type /Page /Parent 3 0 R /MediaBox [0 0 300 400 5] /Rotate 2147483647" + contents},
        // Found under the root, but naming the other node as its parent.
        {20, "<< /Type /Page /Parent 3 0 R" + contents},
        {21, "<< /Type /Page /Parent 2 0 R /CropBox [600 800 550 750]" + contents},
        {30, "<< /Length 8 >>\nstream\n0 0 m S\n\nendstream"},
        {31, "[ 5.5 6.5 305.25 406.75 ]"},
    };
    TempDir dir;
    const auto file = dir / "attributes.pdf";
    WriteFile(file, ClassicPdf(objects));
    ExpectPopplerAttributes(file, 100);
}

TEST(PageAttributes, CorpusPagesAsPopplerReadsThem)
{
    PLATTERO_NEEDS_CORPUS();
    for (const CorpusEntry &entry : LoadCorpusManifest()) {
        if (entry.encryption != "none" || entry.Damaged())
            continue;
        SCOPED_TRACE(entry.file);
        TempDir dir;
        ExpectPopplerAttributes(CopyCorpusFile(entry.file, dir.path()), 40);
    }
}

} // namespace
