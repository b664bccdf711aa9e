// Stamped pages get new content streams around their own content, merged
// resources and a new parent; pages that were not stamped stay as they were.
#include "engine/document.h"
#include "engine/session.h"
#include "stamper/stamper.h"
#include "writer/content_stream.h"
#include "writer/page_update.h"
#include "writer/resources.h"
#include "source/source_document.h"
#include "writer/writer.h"
#include "writer/writer_state.h"
#include "tests/support/corpus.h"
#include "tests/support/pdf_checks.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <functional>
#include <regex>

namespace {

using namespace testing_support;

using Drawing = std::function<void(writer::Writer *)>;

// A red square of 40 points in the lower left corner of the page box.
void RedSquare(writer::Writer *w)
{
    const auto &page = w->page;
    writer::WriteFormatted(w, "q 1 0 0 rg %d %d 40 40 re f Q ", page.llx + 5, page.lly + 5);
}

// Stamps the given pages (1-based) of `file` with `draw`, straight through the writer.
void StampPages(const std::filesystem::path &file, const std::vector<int> &pages, const Drawing &draw,
                bool underlay = false)
{
    auto document = engine::Document::Open(file, {});
    ASSERT_TRUE(document) << document.error().message;
    writer::Writer *w = document->session().writer.get();
    writer::SourceDocument &source = *document->session().reader;
    for (int page : pages) {
        ASSERT_TRUE(writer::BeginPageUpdate(w, source, page));
        int first = writer::CurrentStreamIndex(w);
        draw(w);
        writer::NextContentStream(w);
        writer::SetStreamLayer(w, first, underlay);
        writer::EndPageUpdate(w, source);
    }
    w->source.modified = true;
    const platform::Status committed = document->Commit();
    ASSERT_TRUE(committed) << committed.error().message;
}

std::vector<int> AllPages(int count)
{
    std::vector<int> pages;
    for (int i = 1; i <= count; ++i)
        pages.push_back(i);
    return pages;
}

int CountMatches(const std::string &text, const std::string &pattern)
{
    std::regex re(pattern);
    return static_cast<int>(std::distance(std::sregex_iterator(text.begin(), text.end(), re), std::sregex_iterator()));
}

class PageRewrite : public ::testing::TestWithParam<CorpusEntry> {};

TEST_P(PageRewrite, EveryPageStampedStaysValid)
{
    PLATTERO_NEEDS_CORPUS();
    const CorpusEntry &entry = GetParam();
    TempDir dir;
    auto file = CopyCorpusFile(entry.file, dir.path());
    const int originalCheck = QpdfCheck(file);
    const std::string originalText = PdfText(file);
    StampPages(file, AllPages(entry.pages), RedSquare);
    std::string report;
    int check = QpdfCheck(file, "", &report);
    EXPECT_TRUE(check == 0 || check <= originalCheck) << report;
    EXPECT_EQ(PdfinfoPages(file), entry.pages);
    EXPECT_EQ(PdfText(file), originalText) << "the page's own content must stay";
    EXPECT_FALSE(MutoolShow(file, "trailer/Root/Pages").empty());
}

std::vector<CorpusEntry> UpdatableFiles()
{
    std::vector<CorpusEntry> files;
    for (const auto &entry : LoadCorpusManifest()) {
        if (entry.encryption == "none" && entry.xref != "stream" && !entry.Damaged())
            files.push_back(entry);
    }
    return files;
}

INSTANTIATE_TEST_SUITE_P(Corpus, PageRewrite, ::testing::ValuesIn(CorpusCases(UpdatableFiles())),
                         [](const ::testing::TestParamInfo<CorpusEntry> &info) {
                             std::string name = info.param.file.substr(0, info.param.file.size() - 4);
                             for (char &c : name)
                                 if (!isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

TEST(PageRewriteDetails, UnstampedPagesKeepTheirObjects)
{
    PLATTERO_NEEDS_CORPUS();
    TempDir dir;
    auto file = CopyCorpusFile("chrome-skia-45p.pdf", dir.path());
    const std::string original = ReadFile(file);
    const std::string page2 = std::to_string(PageObjectNumber(file, 2));
    const std::string page2Before = MutoolShow(file, page2);
    StampPages(file, {1, 45}, RedSquare);
    EXPECT_EQ(QpdfCheck(file), 0);
    // Only pages 1 and 45 were rewritten: the update holds exactly two page objects.
    std::string update = ReadFile(file).substr(original.size());
    EXPECT_EQ(CountMatches(update, "/Type /Page "), 2);
    EXPECT_EQ(MutoolShow(file, page2), page2Before);
    // The square is drawn where the page box's lower left corner is displayed.
    Rgb corner = PixelAt(file, 1, 20, 20);
    EXPECT_GT(corner.r, 200);
    EXPECT_LT(corner.g, 60);
}

TEST(PageRewriteDetails, ContentOrderAroundAReferencedStream)
{
    PLATTERO_NEEDS_CORPUS();
    TempDir dir;
    auto file = CopyCorpusFile("libreoffice-writer-simple.pdf", dir.path());
    StampPages(file, {1}, RedSquare);
    // q-stream, old content, Q-stream, the stamp (no empty stream after it).
    std::string page = MutoolShow(file, "trailer/Root/Pages/Kids/1");
    std::smatch contents;
    ASSERT_TRUE(std::regex_search(page, contents, std::regex("/Contents \\[ ?([^\\]]*)\\]")));
    std::string list = contents[1];
    EXPECT_EQ(CountMatches(list, " R"), 4) << list;
    EXPECT_EQ(QpdfCheck(file), 0);

    // With an underlay stamp the stamp's stream comes right after the q-stream.
    auto under = CopyCorpusFile("pdf11-no-info.pdf", dir.path());
    StampPages(under, {1}, RedSquare, true);
    EXPECT_EQ(QpdfCheck(under), 0);
}

TEST(PageRewriteDetails, SharedResourcesStayUntouched)
{
    PLATTERO_NEEDS_CORPUS();
    TempDir dir;
    auto file = CopyCorpusFile("openoffice-55p-shared-resources.pdf", dir.path());
    const std::string original = ReadFile(file);
    const std::string page1 = std::to_string(PageObjectNumber(file, 1));
    const std::string page2 = std::to_string(PageObjectNumber(file, 2));
    const std::string page2Resources = MutoolShow(file, page2 + "/Resources");
    ASSERT_NE(page2Resources.find(" obj"), std::string::npos) << "page 2 refers to a resource object";
    StampPages(file, {1}, [](writer::Writer *w) {
        writer::MarkProcSets(w, writer::kProcText);
        RedSquare(w);
    });
    EXPECT_EQ(QpdfCheck(file), 0);
    // Page 2 still refers to the same, unchanged resource object.
    EXPECT_EQ(MutoolShow(file, page2 + "/Resources"), page2Resources);
    std::string stamped = MutoolShow(file, page1);
    EXPECT_NE(stamped.find("/Resources <<"), std::string::npos) << stamped;
    EXPECT_NE(stamped.find("/Text"), std::string::npos);
}

} // namespace

namespace {

// The rotation of each page as pdfinfo reports it ("Page    2 rot:  90").
std::vector<int> PageRotations(const std::filesystem::path &file, int pages)
{
    const CommandResult info =
        RunProgram({"pdfinfo", "-f", "1", "-l", std::to_string(pages), file.string()});
    std::vector<int> rotations;
    const std::regex line("Page +[0-9]+ rot: +([0-9]+)");
    for (auto it = std::sregex_iterator(info.output.begin(), info.output.end(), line); it != std::sregex_iterator();
         ++it)
        rotations.push_back(std::stoi((*it)[1]));
    return rotations;
}

} // namespace

// An update that gains a blank page in front gives every source page a new parent: a page
// rewritten before keeps its stamp, and each keeps the rotation it had, its own or inherited.
TEST(PageRewriteDetails, BlankPageInFrontKeepsStampsAndRotations)
{
    const std::string contents = " /Contents 6 0 R >>";
    TempDir dir;
    const auto file = dir / "rotated.pdf";
    WriteFile(file, ClassicPdf({
                        {1, "<< /Type /Catalog /Pages 2 0 R >>"},
                        {2, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 /Rotate 90"
                            " /MediaBox [0 0 300 400] >>"},
                        {3, "<< /Type /Page /Parent 2 0 R" + contents},
                        {4, "<< /Type /Page /Parent 2 0 R /Rotate 180" + contents},
                        {5, "<< /Type /Page /Parent 2 0 R" + contents},
                        {6, "<< /Length 0 >>\nstream\n\nendstream"},
                    }));
    ASSERT_EQ(PageRotations(file, 3), (std::vector<int>{90, 180, 90}));

    engine::TextStampParams text;
    engine::InitTextStampParams(text);
    text.fontName = "Helvetica";
    text.text = "STAMPED-\\p";
    engine::StampJob job;
    job.AddTextStamp(text);
    engine::Stamper stamper;
    ASSERT_EQ(stamper.OpenDocument(file.c_str(), nullptr, nullptr, nullptr, 0), 1);
    ASSERT_EQ(stamper.Process(job, 1, 2), 1);
    ASSERT_EQ(stamper.Process(job, 0, 1), 1);
    ASSERT_EQ(stamper.CloseDocument(), 1);

    EXPECT_EQ(QpdfCheck(file), 0);
    ASSERT_EQ(PdfinfoPages(file), 4);
    EXPECT_EQ(PageRotations(file, 4), (std::vector<int>{0, 90, 180, 90}));
    EXPECT_NE(PdfText(file, 3).find("STAMPED-2"), std::string::npos);
    EXPECT_EQ(PdfText(file, 2).find("STAMPED"), std::string::npos);
}

// A page whose arrays hold dictionaries that refer to the arrays again: inlining them without a
// bound would write each one an exponential number of times. The rewrite stays small and valid.
TEST(PageRewriteDetails, ArraysReferringToEachOtherAreInlinedBoundedly)
{
    TempDir dir;
    const auto file = dir / "arrays.pdf";
    WriteFile(file, ClassicPdf({
                        {1, "<< /Type /Catalog /Pages 2 0 R >>"},
                        {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                        {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R /PieceInfo 5 0 R >>"},
                        {4, "<< /Length 0 >>\nstream\n\nendstream"},
                        {5, "[ << /A 5 0 R /B 6 0 R >> << /A 6 0 R /B 5 0 R >> ]"},
                        {6, "[ << /A 5 0 R /B 6 0 R >> << /A 6 0 R /B 5 0 R >> ]"},
                    }));
    const auto before = std::filesystem::file_size(file);
    StampPages(file, {1}, RedSquare);
    EXPECT_EQ(QpdfCheck(file), 0);
    EXPECT_LT(std::filesystem::file_size(file) - before, 1u << 20);
    EXPECT_GT(PixelAt(file, 1, 20, 20).r, 200);
}
