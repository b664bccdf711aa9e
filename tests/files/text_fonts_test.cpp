// Text stamps in installed fonts, and stamps below and above the page's content.
#include "stamper/stamper.h"
#include "writer/content_stream.h"
#include "writer/page_update.h"
#include "writer/save.h"
#include "writer/writer.h"
#include "writer/writer_state.h"
#include "tests/support/pdf_checks.h"
#include "tests/support/test_files.h"
#include "tests/support/stamping.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

using namespace testing_support;

// The colour has red in its lowest byte, so 0x0000FF is the pure red that RedBox searches for on
// the rendered page.
engine::TextStampParams TextStamp(const char *font, const char *text, int position)
{
    engine::TextStampParams params;
    engine::InitTextStampParams(params);
    params.fontName = font;
    params.text = text;
    params.positionX = params.positionY = position;
    params.fontSize = 24;
    params.color = 0x0000FF;
    return params;
}

// Adds the stamps to a single job in the order given. The result is 1 on success, as for
// StampEveryPage.
int StampAll(const std::filesystem::path &file, const std::vector<engine::TextStampParams> &stamps)
{
    return testing_support::StampEveryPage(file, [&](engine::StampJob &job) {
        for (const auto &params : stamps)
            job.AddTextStamp(params);
    });
}

// Every font dictionary of the file, as qpdf shows it in QDF form.
std::string FontObjects(const std::filesystem::path &file)
{
    auto qdf = file.parent_path() / "qdf.pdf";
    // QDF form is uncompressed, and without object streams each dictionary stands in the file as
    // plain text, so ordinary string searches work on it. The output name is fixed, so a second
    // call in the same directory replaces the first result.
    RunProgram({"qpdf", "--qdf", "--object-streams=disable", file.string(), qdf.string()});
    return ReadFile(qdf);
}

TEST(TextFonts, InstalledTrueTypeFonts)
{
    for (const char *face : {"Liberation Sans", "DejaVu Sans"}) {
        TempDir dir;
        auto file = WritePlainPdf(dir.path(), "plain.pdf");
        ASSERT_EQ(StampAll(file, {TextStamp(face, "Installed font", engine::kTopLeft)}), 1) << face;
        EXPECT_EQ(QpdfCheck(file), 0);
        EXPECT_NE(PdfText(file, 1).find("Installed font"), std::string::npos) << face;
        std::string qdf = FontObjects(file);
        // A space inside a PDF name is written as #20, so "DejaVu Sans" is searched as
        // "DejaVu#20Sans".
        std::string escaped = std::regex_replace(face, std::regex(" "), "#20");
        std::size_t ours = qdf.find("/BaseFont /" + escaped);
        ASSERT_NE(ours, std::string::npos) << face;
        // The slice runs from /BaseFont to the end of the object, so it contains only keys that
        // come later. That suffices because qpdf writes dictionary keys in sorted order, with
        // /Subtype and /Widths behind /BaseFont.
        std::string font = qdf.substr(ours, qdf.find("endobj", ours) - ours);
        EXPECT_NE(font.find("/Subtype /TrueType"), std::string::npos);
        // Widths come from the font: 'I' and 'W' differ in a proportional face.
        std::smatch widths;
        ASSERT_TRUE(std::regex_search(font, widths, std::regex("/Widths \\[([^\\]]*)\\]")));
        std::istringstream numbers(widths[1].str());
        std::vector<int> values;
        // Reading stops at the first thing that is not an integer, which would leave fewer than
        // 256 values and fail the next check.
        for (int v; numbers >> v;)
            values.push_back(v);
        // One width for each code from 0 to 255, so a character can serve as the index: 'I' is
        // entry 73 and 'W' entry 87.
        ASSERT_EQ(values.size(), 256u);
        EXPECT_LT(values['I'], values['W']);
        std::size_t descriptor = qdf.find("/FontName /" + escaped);
        ASSERT_NE(descriptor, std::string::npos);
        // Here the slice must go back to the head of the object: /FontFile sorts before /FontName,
        // and a slice starting at the name would miss it. The search text also matches /FontFile2
        // and /FontFile3, so no form of embedding passes.
        std::size_t start = qdf.rfind(" obj", descriptor);
        std::string text = qdf.substr(start, qdf.find("endobj", descriptor) - start);
        EXPECT_NE(text.find("/Type /FontDescriptor"), std::string::npos);
        EXPECT_EQ(text.find("/FontFile"), std::string::npos) << "nothing is embedded";
    }
}

TEST(TextFonts, CjkFontWritesTheCompositeForm)
{
    TempDir dir;
    auto file = WritePlainPdf(dir.path(), "plain.pdf");
    ASSERT_EQ(StampAll(file, {TextStamp("WenQuanYi Zen Hei", "CJK", engine::kTopLeft)}), 1);
    EXPECT_EQ(QpdfCheck(file), 0);
    std::string qdf = FontObjects(file);
    // A composite font has two levels, the Type0 font with the encoding and the CIDFontType2 below
    // it with the character collection. The searches cover the whole file, so they show that the
    // parts exist, not how they are linked.
    EXPECT_NE(qdf.find("/Subtype /Type0"), std::string::npos);
    EXPECT_NE(qdf.find("/Encoding /GBKp-EUC-H"), std::string::npos);
    EXPECT_NE(qdf.find("/Subtype /CIDFontType2"), std::string::npos);
    EXPECT_NE(qdf.find("/Ordering (GB1)"), std::string::npos);
}

TEST(TextFonts, UnknownFacesFallBackAndUnloadableFontsAreSkipped)
{
    TempDir dir;
    auto file = WritePlainPdf(dir.path(), "plain.pdf");
    // fontconfig substitutes a font for an unknown face; it is written under the requested name.
    auto fallback = TextStamp("No Such Face Anywhere", "Fallback", engine::kTopLeft);
    // A face name of 32 bytes or more is never found: that stamp is skipped, the others drawn.
    auto skipped = TextStamp("An unreasonably long face name, surely", "Skipped", engine::kCenter);
    // Comes after the stamp that is skipped, so finding its text shows that the job carried on.
    // Process still counts as successful: the result is 1.
    auto drawn = TextStamp("Helvetica", "Drawn", engine::kBottomLeft);
    ASSERT_EQ(StampAll(file, {fallback, skipped, drawn}), 1);
    std::string text = PdfText(file, 1);
    EXPECT_NE(text.find("Fallback"), std::string::npos);
    EXPECT_EQ(text.find("Skipped"), std::string::npos);
    EXPECT_NE(text.find("Drawn"), std::string::npos);
    EXPECT_NE(FontObjects(file).find("/BaseFont /No#20Such#20Face#20Anywhere"), std::string::npos);
    EXPECT_EQ(QpdfCheck(file), 0);
}

// A page covered by an opaque white rectangle: an underlay stamp is hidden below
// it, an overlay stamp shows above it.
TEST(TextFonts, UnderlayIsHiddenByOpaqueContent)
{
    TempDir dir;
    auto path = dir / "opaque.pdf";
    {
        writer::Writer *w = writer::OpenOutputFile(path.string(), 14);
        ASSERT_NE(w, nullptr);
        writer::BeginNewPage(w, 400, 400, 0);
        // Sets a white fill and paints the full 400 by 400 page, so anything below it is covered
        // when rendered.
        writer::WriteText(w, "1 1 1 rg 0 0 400 400 re f ");
        writer::EndNewPage(w);
        // The file is complete only after the save; the Writer is deleted afterwards and must not
        // be used again.
        ASSERT_TRUE(writer::SaveNewDocument(w));
        writer::DeleteWriter(w);
    }
    ASSERT_EQ(QpdfCheck(path), 0);
    // Each layer gets its own copy, as stamping changes the file and a second stamp would blur
    // which layer was seen.
    for (int layer : {0, 1}) {
        auto file = dir / ("layer" + std::to_string(layer) + ".pdf");
        std::filesystem::copy_file(path, file);
        auto stamp = TextStamp("Helvetica", "LAYER", engine::kCenter);
        stamp.layer = layer;
        ASSERT_EQ(StampAll(file, {stamp}), 1);
        // Layer 0 lies above the content and layer 1 below it. Rendering shows red only for layer
        // 0, while text extraction finds the word in both cases, since it takes no notice of what
        // covers it.
        EXPECT_EQ(RedBox(file, 1).found, layer == 0) << "layer " << layer;
        EXPECT_NE(PdfText(file, 1).find("LAYER"), std::string::npos);
    }
}

TEST(TextFonts, ProgressNeverGoesDownAndEndsAt99)
{
    TempDir dir;
    auto file = WritePlainPdf(dir.path(), "plain.pdf", 45);
    // The Stamper writes to this variable through the pointer given to OpenDocument, also during
    // Process and CloseDocument. Declared before the Stamper, it outlives it.
    int progress = 0;
    std::vector<int> seen;
    engine::Stamper stamper;
    ASSERT_EQ(stamper.OpenDocument(file.c_str(), nullptr, nullptr, &progress, 0), 1);
    seen.push_back(progress);
    // One byte for each of the 45 pages; a value other than zero selects the page.
    std::vector<unsigned char> all(45, 1);
    stamper.SetParameter(engine::kParamPageSelection, 0, 0, all.data(), nullptr);
    engine::StampJob job;
    job.AddTextStamp(TextStamp("Helvetica", "\\p", engine::kTopLeft));
    ASSERT_EQ(stamper.Process(job, 1, 0), 1);
    seen.push_back(progress);
    ASSERT_EQ(stamper.CloseDocument(), 1);
    seen.push_back(progress);
    // The bounds keep the three phases in order: opening reaches at least 18, stamping 45 pages
    // ends between 62 and 98, and only closing brings 99.
    EXPECT_GE(seen[0], 18);
    EXPECT_GT(seen[1], 21 + 40) << "about one step per page";
    EXPECT_LE(seen[1], 98);
    EXPECT_EQ(seen[2], 99);
}

} // namespace
