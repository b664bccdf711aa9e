// Every page keeps its boxes, rotation and resources through a stamping, whether it holds them
// itself or inherits them, directly or by reference: a stamped page is moved under a node of
// ours, and every other page is listed under one, and those nodes pass nothing down unless we
// make them. Read back with poppler (pdfinfo, pdftotext) and MuPDF (mutool), before and after,
// in the update route (after a classic table and after a cross-reference stream, with the pages in
// object streams) and in the rebuild route (files whose table is damaged).
#include "stamper/stamper.h"
#include "tests/files/stamp_pictures.h"
#include "tests/support/document_checks.h"
#include "tests/support/page_readers.h"
#include "tests/support/pdf_checks.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace testing_support;

// Where a page's value of an attribute comes from.
enum class From { Own, OwnByReference, Inherited, InheritedByReference, Nowhere };

const char *Describe(From from)
{
    switch (from) {
    case From::Own:
        return "own";
    case From::OwnByReference:
        return "own by reference";
    case From::Inherited:
        return "inherited";
    case From::InheritedByReference:
        return "inherited by reference";
    case From::Nowhere:
        return "none";
    }
    return "";
}

struct Combination {
    From media, crop, rotate, resources;

    std::string Describe() const
    {
        return std::string("media box ") + ::Describe(media) + ", crop box " + ::Describe(crop) + ", rotation " +
               ::Describe(rotate) + ", resources " + ::Describe(resources);
    }
};

// Every combination: a media box and resources always come from somewhere (a page without
// resources shows nothing to compare), a crop box and a rotation may be absent.
std::vector<Combination> AllCombinations()
{
    const From given[] = {From::Own, From::OwnByReference, From::Inherited, From::InheritedByReference};
    const From optional[] = {From::Own, From::OwnByReference, From::Inherited, From::InheritedByReference,
                             From::Nowhere};
    std::vector<Combination> all;
    for (From media : given)
        for (From crop : optional)
            for (From rotate : optional)
                for (From resources : given)
                    all.push_back({media, crop, rotate, resources});
    return all;
}

std::string Content(int page)
{
    const std::string text =
        "0 0 1 rg 20 20 60 40 re f BT /F1 10 Tf 30 100 Td (PAGE" + std::to_string(page) + ") Tj ET\n";
    return "<< /Length " + std::to_string(text.size()) + " >>\nstream\n" + text + "endstream";
}

constexpr const char *kResources = "<< /Font << /F1 3 0 R >> /ProcSet [/PDF /Text] >>";
constexpr const char *kFont = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";

// One page per combination, each under two nodes of its own; an inherited value sits on the
// node right above the page or on the one above that, by turns. Values differ from page to page.
std::map<int, std::string> CombinationsDocument(const std::vector<Combination> &combinations)
{
    std::map<int, std::string> objects;
    std::string kids;
    for (std::size_t i = 0; i < combinations.size(); ++i) {
        const Combination &c = combinations[i];
        const int n = static_cast<int>(i);
        const int base = 10 + 10 * n;
        const int upper = base, lower = base + 1, page = base + 2;
        kids += std::to_string(upper) + " 0 R ";
        const std::string media = "[0 0 " + std::to_string(300 + n % 97) + " " + std::to_string(200 + n % 89) + "]";
        const std::string crop = "[" + std::to_string(5 + n % 7) + " " + std::to_string(7 + n % 5) + " " +
                                 std::to_string(250 + n % 11) + " " + std::to_string(150 + n % 13) + "]";
        const std::string rotate = std::to_string(90 * (1 + n % 3));
        std::string own, inherited;
        auto place = [&](From from, const char *key, const std::string &value, int referenceObject) {
            std::string entry = std::string("/") + key + " ";
            if (from == From::OwnByReference || from == From::InheritedByReference) {
                objects[referenceObject] = value;
                entry += std::to_string(referenceObject) + " 0 R ";
            } else {
                entry += value + " ";
            }
            if (from == From::Own || from == From::OwnByReference)
                own += entry;
            else if (from != From::Nowhere)
                inherited += entry;
        };
        place(c.media, "MediaBox", media, base + 4);
        place(c.crop, "CropBox", crop, base + 5);
        place(c.rotate, "Rotate", rotate, base + 6);
        place(c.resources, "Resources", kResources, base + 7);
        const bool onUpper = n % 2 == 1;
        objects[upper] = "<< /Type /Pages /Parent 2 0 R /Kids [" + std::to_string(lower) + " 0 R] /Count 1 " +
                         (onUpper ? inherited : "") + ">>";
        objects[lower] = "<< /Type /Pages /Parent " + std::to_string(upper) + " 0 R /Kids [" + std::to_string(page) +
                         " 0 R] /Count 1 " + (onUpper ? "" : inherited) + ">>";
        objects[page] = "<< /Type /Page /Parent " + std::to_string(lower) + " 0 R " + own + "/Contents " +
                        std::to_string(base + 3) + " 0 R >>";
        objects[base + 3] = Content(n + 1);
    }
    objects[1] = "<< /Type /Catalog /Pages 2 0 R >>";
    objects[2] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(combinations.size()) + " >>";
    objects[3] = kFont;
    return objects;
}

// 25 pages that share what they inherit, the way many producers write it: the root gives the
// media box, the rotation and the resources; pages 1 to 12 sit under a node with a crop box,
// pages 13 to 25 under one without. A few pages hold a value of their own.
std::map<int, std::string> SharedInheritanceDocument()
{
    std::map<int, std::string> objects;
    std::string cropped, plain;
    for (int page = 1; page <= 25; ++page) {
        const int number = 10 + 2 * page;
        (page <= 12 ? cropped : plain) += std::to_string(number) + " 0 R ";
        std::string own;
        if (page == 3)
            own = "/MediaBox [0 0 700 500] ";
        if (page == 7)
            own = "/Rotate 0 ";
        if (page == 15)
            own = "/CropBox [30 30 600 500] ";
        if (page == 20)
            own = "/Resources << /Font << /F1 3 0 R >> >> ";
        objects[number] = "<< /Type /Page /Parent " + std::string(page <= 12 ? "4" : "6") + " 0 R " + own +
                          "/Contents " + std::to_string(number + 1) + " 0 R >>";
        objects[number + 1] = Content(page);
    }
    objects[1] = "<< /Type /Catalog /Pages 2 0 R >>";
    objects[2] = "<< /Type /Pages /Kids [4 0 R 6 0 R] /Count 25 /MediaBox 7 0 R /Rotate 90 /Resources 5 0 R >>";
    objects[3] = kFont;
    objects[4] = "<< /Type /Pages /Parent 2 0 R /Kids [" + cropped + "] /Count 12 /CropBox [10 10 800 590] >>";
    objects[5] = kResources;
    objects[6] = "<< /Type /Pages /Parent 2 0 R /Kids [" + plain + "] /Count 13 >>";
    objects[7] = "[0 0 890 601]";
    return objects;
}

// Appends a revision holding `objects` (classic table, /Prev to the one before).
void AppendRevision(std::string &pdf, const std::map<int, std::string> &objects, int size)
{
    const long long previous = LastStartxref(pdf);
    std::string table = "xref\n";
    std::string bodies;
    std::map<int, std::size_t> offsets;
    for (const auto &[number, body] : objects) {
        offsets[number] = pdf.size() + bodies.size();
        bodies += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
    }
    for (const auto &[number, offset] : offsets) {
        char line[24];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        table += std::to_string(number) + " 1\n" + line;
    }
    const std::size_t xref = pdf.size() + bodies.size();
    pdf += bodies + table + "trailer\n<< /Size " + std::to_string(size) + " /Root 1 0 R /Prev " +
           std::to_string(previous) + " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
}

// The file of the report: saved six times; the page with its own crop box and /Rotate 90
// takes its media box from the root node, which only the first revision holds.
std::string SavedManyTimesDocument()
{
    std::map<int, std::string> first = {
        {1, "<< /Type /Catalog /Pages 2 0 R >>"},
        {2, "<< /Type /Pages /Kids [10 0 R 12 0 R 14 0 R] /Count 3 /MediaBox [0 0 890 601] /Resources 5 0 R >>"},
        {3, kFont},
        {5, kResources},
    };
    for (int page = 1; page <= 3; ++page) {
        const int number = 8 + 2 * page;
        first[number] = "<< /Type /Page /Parent 2 0 R /Contents " + std::to_string(number + 1) + " 0 R >>";
        first[number + 1] = Content(page);
    }
    std::string pdf = ClassicPdf(first);
    AppendRevision(pdf, {{12, "<< /Type /Page /Parent 2 0 R /CropBox [0 0 890 601] /Rotate 90 /Contents 13 0 R >>"}},
                   16);
    AppendRevision(pdf, {{16, "<< /Producer (second save) >>"}}, 17);
    AppendRevision(pdf, {{11, Content(11)}}, 17);
    AppendRevision(pdf, {{15, Content(33)}}, 17);
    AppendRevision(pdf, {{14, "<< /Type /Page /Parent 2 0 R /Rotate 270 /Contents 15 0 R >>"}}, 17);
    return pdf;
}

enum class Route { Update, StreamUpdate, Rebuild };
enum class Selection { None, EveryOther, All };

const char *Describe(Selection selection)
{
    switch (selection) {
    case Selection::None:
        return "no page stamped";
    case Selection::EveryOther:
        return "odd pages stamped";
    case Selection::All:
        return "every page stamped";
    }
    return "";
}

// Stamps the selected pages with a line along the bottom: 1 on success.
int StampSelected(const std::filesystem::path &file, Selection selection)
{
    engine::Stamper stamper;
    const int opened = stamper.OpenDocument(file.c_str(), nullptr, nullptr, nullptr, 0);
    if (opened != 1)
        return opened;
    std::vector<unsigned char> selected(static_cast<std::size_t>(stamper.GetPageCount()), 0);
    for (std::size_t i = 0; i < selected.size(); ++i)
        selected[i] = selection == Selection::All || (selection == Selection::EveryOther && i % 2 == 0);
    stamper.SetParameter(engine::kParamPageSelection, 0, 0, selected.data(), nullptr);
    engine::StampJob job;
    auto line = stamp_pictures::LineStamp(engine::kBottomCenter, 2, 0xFF0000);
    line.widthPercent = 50;
    job.AddLineStamp(line);
    if (stamper.Process(job, 1, 0) != 1)
        return -10;
    return stamper.CloseDocument();
}

struct Readings {
    std::vector<std::string> poppler, mupdf, popplerText, mupdfText;
};

Readings Read(const std::filesystem::path &file, int pages)
{
    return {PopplerPageGeometry(file, pages), MupdfPageGeometry(file), PageTexts(file), MupdfPageTexts(file)};
}

// Writes the document, for the rebuild route with cross-reference streams, stamps it and
// compares every page as both readers see it before and after. `describe` names page i (0-based).
void ExpectGeometryKept(const std::string &document, int pages, Route route, Selection selection,
                        const std::function<std::string(int)> &describe)
{
    TempDir dir;
    const auto plain = dir / "plain.pdf";
    WriteFile(plain, document);
    auto file = plain;
    if (route == Route::StreamUpdate) {
        file = dir / "streams.pdf";
        ASSERT_EQ(RunProgram({"qpdf", "--object-streams=generate", plain.string(), file.string()}).exitCode, 0);
        ASSERT_EQ(XrefSectionKinds(ReadFile(file)).back(), "stream");
    } else if (route == Route::Rebuild) {
        file = dir / "damaged.pdf";
        WriteFile(file, ShiftedObjects(document));
    }
    const Readings before = Read(file, pages);
    ASSERT_EQ(before.poppler.size(), static_cast<std::size_t>(pages));
    ASSERT_EQ(before.mupdf.size(), static_cast<std::size_t>(pages));

    ASSERT_EQ(StampSelected(file, selection), 1);
    std::string report;
    EXPECT_EQ(QpdfCheck(file, "", &report), 0) << report;
    if (route == Route::Rebuild) {
        EXPECT_EQ(XrefSectionKinds(ReadFile(file)).back(), "table") << "the file was not rebuilt";
    }

    const Readings after = Read(file, pages);
    ASSERT_EQ(after.poppler.size(), before.poppler.size());
    ASSERT_EQ(after.mupdf.size(), before.mupdf.size());
    ASSERT_EQ(after.popplerText.size(), before.popplerText.size());
    ASSERT_EQ(after.mupdfText.size(), before.mupdfText.size());
    SCOPED_TRACE(Describe(selection));
    for (int i = 0; i < pages; ++i) {
        SCOPED_TRACE("page " + std::to_string(i + 1) + ": " + describe(i));
        const auto at = static_cast<std::size_t>(i);
        EXPECT_EQ(after.poppler[at], before.poppler[at]) << "poppler";
        EXPECT_EQ(after.mupdf[at], before.mupdf[at]) << "MuPDF";
        EXPECT_NE(before.popplerText[at].find("PAGE"), std::string::npos) << "the fixture's text is drawn";
        EXPECT_EQ(after.popplerText[at], before.popplerText[at]) << "poppler's text: the resources are kept";
        EXPECT_EQ(after.mupdfText[at], before.mupdfText[at]) << "MuPDF's text: the resources are kept";
    }
}

struct RouteAndSelection {
    Route route;
    Selection selection;
};

class PageGeometry : public ::testing::TestWithParam<RouteAndSelection> {};

TEST_P(PageGeometry, EveryCombinationOfOwnAndInheritedAttributes)
{
    const std::vector<Combination> combinations = AllCombinations();
    ExpectGeometryKept(ClassicPdf(CombinationsDocument(combinations)), static_cast<int>(combinations.size()),
                       GetParam().route, GetParam().selection,
                       [&](int i) { return combinations[static_cast<std::size_t>(i)].Describe(); });
}

TEST_P(PageGeometry, PagesSharingWhatTheyInherit)
{
    ExpectGeometryKept(ClassicPdf(SharedInheritanceDocument()), 25, GetParam().route, GetParam().selection,
                       [](int i) { return "shared inheritance, page " + std::to_string(i + 1); });
}

TEST_P(PageGeometry, InheritedMediaBoxFromTheFirstOfSixRevisions)
{
    ExpectGeometryKept(SavedManyTimesDocument(), 3, GetParam().route, GetParam().selection,
                       [](int i) { return "saved six times, page " + std::to_string(i + 1); });
}

INSTANTIATE_TEST_SUITE_P(Routes, PageGeometry,
                         ::testing::Values(RouteAndSelection{Route::Update, Selection::None},
                                           RouteAndSelection{Route::Update, Selection::EveryOther},
                                           RouteAndSelection{Route::Update, Selection::All},
                                           RouteAndSelection{Route::StreamUpdate, Selection::EveryOther},
                                           RouteAndSelection{Route::Rebuild, Selection::EveryOther},
                                           RouteAndSelection{Route::Rebuild, Selection::All}),
                         [](const ::testing::TestParamInfo<RouteAndSelection> &info) {
                             std::string name = info.param.route == Route::Update         ? "Update"
                                                : info.param.route == Route::StreamUpdate ? "StreamUpdate"
                                                                                          : "Rebuild";
                             switch (info.param.selection) {
                             case Selection::None:
                                 return name + "NothingStamped";
                             case Selection::EveryOther:
                                 return name + "OddPagesStamped";
                             case Selection::All:
                                 return name + "AllPagesStamped";
                             }
                             return name;
                         });

// Values poppler passes over as if they were absent (so the page takes the inherited one), and
// crop boxes that reach beyond the media box, cut where poppler cuts them. MuPDF reads some of
// the former differently from poppler to begin with; those pages are compared in poppler only.
TEST(PageGeometryOddValues, PopplerSeesTheSameBoxesAfterwards)
{
    const struct {
        const char *what;
        std::string node;  // entries of the node above the page
        std::string own;   // entries of the page
        bool readersAgree;
    } cases[] = {
        {"an all-zero media box of its own", "/MediaBox [0 0 500 400]", "/MediaBox [0 0 0 0]", false},
        {"a media box of its own that holds a string", "/MediaBox [0 0 500 400]", "/MediaBox [0 0 (x) 100]", false},
        {"an all-zero crop box of its own", "/CropBox [10 10 300 200]", "/MediaBox [0 0 500 400] /CropBox [0 0 0 0]",
         false},
        {"a rotation of its own that is a real", "/Rotate 180", "/Rotate 90.0", false},
        {"resources of its own that are no dictionary", "/Resources 4 0 R", "/Resources 5 0 R", false},
        {"a negative inherited rotation", "/Rotate -90", "", true},
        {"an inherited rotation beyond a turn", "/Rotate 450", "", true},
        {"an inherited crop box wider than its own media box", "/CropBox [100 0 600 300]",
         "/MediaBox [0 0 400 300]", true},
        {"both boxes inherited, the crop box reaching out of the media box",
         "/MediaBox [0 0 400 300] /CropBox [-50 20 300 350]", "", true},
        {"corners in the other order", "/MediaBox [500 400 0 0] /CropBox [300 200 10 10]", "", true},
    };
    std::map<int, std::string> objects = {
        {1, "<< /Type /Catalog /Pages 2 0 R >>"},
        {3, kFont},
        {4, kResources},
        {5, "42"},
    };
    std::string kids;
    const int count = static_cast<int>(std::size(cases));
    for (int i = 0; i < count; ++i) {
        const int node = 10 + 3 * i, page = node + 1;
        kids += std::to_string(node) + " 0 R ";
        objects[node] = "<< /Type /Pages /Parent 2 0 R /Kids [" + std::to_string(page) + " 0 R] /Count 1 " +
                        cases[i].node + " >>";
        objects[page] = "<< /Type /Page /Parent " + std::to_string(node) + " 0 R " + cases[i].own + " /Contents " +
                        std::to_string(page + 1) + " 0 R >>";
        objects[page + 1] = Content(i + 1);
    }
    objects[2] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(count) +
                 " /Resources 4 0 R /MediaBox [0 0 612 792] >>";
    for (Route route : {Route::Update, Route::Rebuild}) {
        SCOPED_TRACE(route == Route::Update ? "update" : "rebuild");
        TempDir dir;
        const auto plain = dir / "odd.pdf";
        WriteFile(plain, ClassicPdf(objects));
        auto file = plain;
        if (route == Route::Rebuild) {
            file = dir / "damaged.pdf";
            WriteFile(file, ShiftedObjects(ClassicPdf(objects)));
        }
        const Readings before = Read(file, count);
        ASSERT_EQ(before.poppler.size(), static_cast<std::size_t>(count));
        ASSERT_EQ(StampSelected(file, Selection::EveryOther), 1);
        const Readings after = Read(file, count);
        ASSERT_EQ(after.poppler.size(), before.poppler.size());
        ASSERT_EQ(after.mupdf.size(), before.mupdf.size());
        for (int i = 0; i < count; ++i) {
            SCOPED_TRACE(std::string("page ") + std::to_string(i + 1) + ": " + cases[i].what);
            const auto at = static_cast<std::size_t>(i);
            EXPECT_EQ(after.poppler[at], before.poppler[at]) << "poppler";
            EXPECT_EQ(after.popplerText[at], before.popplerText[at]) << "poppler's text";
            if (cases[i].readersAgree) {
                EXPECT_EQ(after.mupdf[at], before.mupdf[at]) << "MuPDF";
            }
        }
    }
}

} // namespace
