// Trailer and dictionary entries in every form a reader accepts: values given
// directly or by reference (/Info, /ID, /Length, /Kids, /Count, /Contents, /Annots,
// /Resources, /MediaBox, /Rotate). Each document is stamped and read back by
// poppler, qpdf and MuPDF: the original text, the stamp, the page's geometry, its
// annotation and the document information all stay.
#include "stamper/stamper.h"
#include "tests/support/pdf_checks.h"
#include "tests/support/test_files.h"
#include "tests/support/stamping.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <regex>

namespace {

using namespace testing_support;

// Writes one-page PDFs that state the same kinds of entries in different ways, stamps each in
// place and compares it with what the readers reported before. A row's changes are laid over a
// common set of objects by number, the trailer is adjusted, and the finished file must pass qpdf
// before it is used. Text, boxes and link are compared with the row's own state before stamping,
// so a row may add text or a rotation without any expected values of its own.
const std::string kContent = "BT /F1 20 Tf 72 700 Td (Original words) Tj ET";
// Drawn 50 points below kContent. It has its own BT, Tf and ET, so it does not lean on text state
// left by the first stream.
const std::string kMore = "BT /F1 20 Tf 72 650 Td (More words) Tj ET";

// An empty length means the data is counted, 45 for kContent. Passing "20 0 R" writes a reference
// instead, and the row must then supply object 20 with the number.
std::string Stream(const std::string &data, const std::string &length = "")
{
    return "<< /Length " + (length.empty() ? std::to_string(data.size()) : length) + " >>\nstream\n" + data +
           "\nendstream";
}

// One page of text with a link annotation and document information. `change` swaps
// one object's body for another form of the same value, or adds objects.
struct EntryForm {
    std::string name;
    // A body replaces the whole object and is not merged into it, so a row that changes the page
    // has to repeat its other entries.
    std::map<int, std::string> changes;  // object number -> body (new numbers from 20)
    // A row that sets this must bring its own /Info, because the title and author are checked for
    // all rows.
    std::string trailerExtra;            // replaces " /Info 9 0 R" in the trailer
};

// Lets GoogleTest show a row by its name in failure messages.
void PrintTo(const EntryForm &form, std::ostream *out) { *out << form.name; }

// Built anew on each call, so one row's changes cannot reach another. The numbers stay below 20,
// which leaves 20 and up free for added objects.
std::map<int, std::string> BaseObjects()
{
    return {
        {1, "<< /Type /Catalog /Pages 2 0 R >>"},
        {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
        {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 500 800] /Contents 5 0 R "
            "/Resources << /Font << /F1 7 0 R >> >> /Annots [8 0 R] >>"},
        {5, Stream(kContent)},
        {7, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
        {8, "<< /Type /Annot /Subtype /Link /Rect [72 690 300 720] /Border [0 0 0] "
            "/A << /S /URI /URI (https://example.org/) >> >>"},
        {9, "<< /Title (Entry forms) /Author (Plattero tests) >>"},
    };
}

// Assembles the file for one row: changed bodies overwrite the base objects or add to them,
// ClassicPdf writes the result, and the trailer entry is put in last.
std::string Document(const EntryForm &form)
{
    std::map<int, std::string> objects = BaseObjects();
    for (const auto &[number, body] : form.changes)
        objects[number] = body;
    std::string pdf = ClassicPdf(objects);
    // Searches from the end to hit the trailer's /Root. The 11 below is the length of "/Root 1 0
    // R"; the trailer follows the table, so making it longer moves no offset.
    const std::size_t trailer = pdf.rfind("/Root 1 0 R");
    pdf.replace(trailer, 11, "/Root 1 0 R" + (form.trailerExtra.empty() ? std::string(" /Info 9 0 R") : form.trailerExtra));
    return pdf;
}

std::vector<EntryForm> Forms()
{
    // Left open on purpose: rows add the remaining entries and the closing ">>". It already holds
    // a direct /MediaBox, so the row that gives the box by reference writes its page out in full.
    const std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 500 800] ";
    const std::string resources = "/Resources << /Font << /F1 7 0 R >> >> ";
    // AsWritten is the plain case. The two contents rows add a second stream with more text, and
    // RotateByReference turns the page by 90 degrees; the others keep the page looking the same.
    return {
        {"AsWritten", {}, ""},
        {"InfoDirect", {}, " /Info << /Title (Entry forms) /Author (Plattero tests) >>"},
        {"IdByReference", {{20, "[<00112233445566778899AABBCCDDEEFF><00112233445566778899AABBCCDDEEFF>]"}},
         " /Info 9 0 R /ID 20 0 R"},
        {"IdElementsByReference",
         {{20, "<00112233445566778899AABBCCDDEEFF>"}, {21, "<FFEEDDCCBBAA99887766554433221100>"}},
         " /Info 9 0 R /ID [20 0 R 21 0 R]"},
        {"LengthByReference", {{5, Stream(kContent, "20 0 R")}, {20, std::to_string(kContent.size())}}, ""},
        {"KidsByReference", {{2, "<< /Type /Pages /Kids 20 0 R /Count 1 >>"}, {20, "[3 0 R]"}}, ""},
        {"CountByReference", {{2, "<< /Type /Pages /Kids [3 0 R] /Count 20 0 R >>"}, {20, "1"}}, ""},
        {"ContentsArrayByReference",
         {{3, page + "/Contents 20 0 R " + resources + "/Annots [8 0 R] >>"}, {20, "[5 0 R 21 0 R]"}, {21, Stream(kMore)}},
         ""},
        {"ContentsArrayDirect",
         {{3, page + "/Contents [5 0 R 21 0 R] " + resources + "/Annots [8 0 R] >>"}, {21, Stream(kMore)}}, ""},
        {"AnnotsByReference", {{3, page + "/Contents 5 0 R " + resources + "/Annots 20 0 R >>"}, {20, "[8 0 R]"}}, ""},
        {"ResourcesByReference",
         {{3, page + "/Contents 5 0 R /Resources 20 0 R /Annots [8 0 R] >>"}, {20, "<< /Font << /F1 7 0 R >> >>"}},
         ""},
        {"FontsByReference",
         {{3, page + "/Contents 5 0 R /Resources << /Font 20 0 R >> /Annots [8 0 R] >>"}, {20, "<< /F1 7 0 R >>"}},
         ""},
        {"MediaBoxByReference",
         {{3, "<< /Type /Page /Parent 2 0 R /MediaBox 20 0 R /Contents 5 0 R " + resources + "/Annots [8 0 R] >>"},
          {20, "[0 0 500 800]"}},
         ""},
        {"RotateByReference",
         {{3, page + "/Rotate 20 0 R /Contents 5 0 R " + resources + "/Annots [8 0 R] >>"}, {20, "90"}}, ""},
    };
}

// Like its namesake for encrypted files, but without passwords: the options keep their defaults
// except for the place where the error message goes.
int StampEveryPage(const std::filesystem::path &file)
{
    engine::TextStampParams params;
    engine::InitTextStampParams(params);
    params.fontName = "Helvetica";
    // On the single page this gives "Stamp of page 1", looked for as "Stampofpage1" once white
    // space is gone.
    params.text = "Stamp of page \\p";
    params.positionX = params.positionY = engine::kBottomLeft;
    std::string error;
    testing_support::EveryPageOptions options;
    options.lastError = &error;
    const int result = testing_support::StampEveryPage(
        file, [&](engine::StampJob &job) { job.AddTextStamp(params); }, options);
    EXPECT_EQ(error, "");
    return result;
}

// Picks three lines out of pdfinfo's report, in a fixed order, so they can be compared as one
// string. A line that is absent is skipped, so one that disappears after stamping shows as a
// difference.
std::string PageBoxes(const std::filesystem::path &file)
{
    const std::string info = RunProgram({"pdfinfo", "-box", file.string()}).output;
    std::string boxes;
    for (const std::string key : {"MediaBox:", "CropBox:", "Page rot:"}) {
        const std::size_t at = info.find(key);
        if (at != std::string::npos)
            boxes += info.substr(at, info.find('\n', at) - at) + "\n";
    }
    return boxes;
}

// Extracted text without its white space: a turned page breaks lines elsewhere.
std::string Squeezed(std::string text)
{
    // The cast matters: isspace is undefined for negative values, which bytes of non-ASCII text
    // can have where char is signed.
    std::erase_if(text, [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
    return text;
}

class EntryForms : public ::testing::TestWithParam<EntryForm> {};

TEST_P(EntryForms, StampedAndReadBackAlike)
{
    TempDir dir;
    const std::filesystem::path file = dir / "forms.pdf";
    WriteFile(file, Document(GetParam()));
    // Stricter than the check after stamping: here even a warning stops the test, so later
    // findings do not come from the fixture.
    ASSERT_EQ(QpdfCheck(file), 0) << "the fixture is sound";
    // These values must be read now, since stamping changes this same file.
    const std::string textBefore = Squeezed(PdfText(file, 1));
    const std::string boxesBefore = PageBoxes(file);
    // Follows the first annotation of page 1 to its link address. The same path is read after
    // stamping, so the link has to stay first in /Annots.
    const std::string linksBefore = MutoolShow(file, "pages/1/Annots/0/A/URI");
    ASSERT_NE(textBefore.find("Originalwords"), std::string::npos);

    ASSERT_EQ(StampEveryPage(file), 1);

    std::string report;
    const int check = QpdfCheck(file, "", &report);
    EXPECT_TRUE(check == 0 || check == 3) << report;
    const std::string text = Squeezed(PdfText(file, 1));
    EXPECT_NE(text.find("Originalwords"), std::string::npos) << text;
    EXPECT_NE(text.find("Stampofpage1"), std::string::npos) << text;
    // Decided by the text itself, so just the rows with a second content stream are held to it.
    if (textBefore.find("Morewords") != std::string::npos) {
        EXPECT_NE(text.find("Morewords"), std::string::npos) << text;
    }
    const std::string mupdf = Squeezed(RunProgram({"mutool", "draw", "-F", "txt", "-o", "-", file.string()}).output);
    EXPECT_NE(mupdf.find("Originalwords"), std::string::npos) << mupdf;
    EXPECT_NE(mupdf.find("Stampofpage1"), std::string::npos) << mupdf;
    // Covers the rotation as well: a page turned by 90 degrees must still report it after being
    // stamped.
    EXPECT_EQ(PageBoxes(file), boxesBefore);
    EXPECT_EQ(MutoolShow(file, "pages/1/Annots/0/A/URI"), linksBefore) << "the page's own link stays";
    // Compared with fixed values, as each form of /Info holds the same title and author.
    EXPECT_EQ(PdfinfoField(file, "Title"), "Entry forms");
    EXPECT_EQ(PdfinfoField(file, "Author"), "Plattero tests");
}

// Names each test after its row, so a single form can be run with a filter such as
// *KidsByReference.
INSTANTIATE_TEST_SUITE_P(Forms, EntryForms, ::testing::ValuesIn(Forms()),
                         [](const ::testing::TestParamInfo<EntryForm> &info) { return info.param.name; });

} // namespace
