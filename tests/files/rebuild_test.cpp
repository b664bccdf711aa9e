// Damaged documents are rebuilt into a file with a classic table, stamped there, and put in the
// document's place; documents with sound cross-reference streams take an update instead.
#include "stamper/stamper.h"
#include "tests/support/corpus.h"
#include "tests/support/pdf_checks.h"
#include "tests/support/test_files.h"
#include "tests/support/stamping.h"

#include <gtest/gtest.h>

#include <csignal>
#include <regex>
#include <sys/resource.h>

namespace {

using namespace testing_support;

// Puts one text stamp at the bottom left of the pages and hands back StampEveryPage's result,
// which the tests expect to be 1 after success and below 1 after failure. The text is a template:
// "Rebuilt \p" comes out as "Rebuilt 3" on page 3.
int StampAllPages(const std::filesystem::path &file, const std::string &password, const char *text)
{
    engine::TextStampParams params;
    engine::InitTextStampParams(params);
    params.fontName = "Helvetica";
    params.text = text;
    params.positionX = params.positionY = engine::kBottomLeft;
    return testing_support::StampEveryPage(
        file, [&](engine::StampJob &job) { job.AddTextStamp(params); }, {password, password});
}

// The cross-reference sections from the newest back: "table" or "stream" each.
std::vector<std::string> SectionKinds(const std::string &bytes)
{
    std::vector<std::string> kinds;
    // The walk starts at the last startxref and follows /Prev, so the first kind in the result
    // belongs to the newest section.
    long long offset = LastStartxref(bytes);
    // The guard ends the walk after 50 sections, since a /Prev that leads back to a section
    // already seen would otherwise loop without end. An offset of zero or past the last byte ends
    // it too.
    for (int guard = 0; guard < 50 && offset > 0 && offset < static_cast<long long>(bytes.size()); ++guard) {
        std::size_t at = static_cast<std::size_t>(offset);
        while (at < bytes.size() && isspace(static_cast<unsigned char>(bytes[at])))
            ++at;
        // Whatever does not begin with the keyword xref counts as a stream; the object found there
        // is not examined further.
        kinds.push_back(bytes.compare(at, 4, "xref") == 0 ? "table" : "stream");
        // The section ends at the next startxref. Without this cut, an older section that has no
        // /Prev would pick up the one of an update appended after it, and the walk would go round
        // until the guard stops it.
        std::size_t end = bytes.find("startxref", at);
        std::string section = bytes.substr(at, end == std::string::npos ? std::string::npos : end - at);
        std::smatch prev;
        if (!std::regex_search(section, prev, std::regex("/Prev\\s+([0-9]+)")))
            break;
        offset = std::stoll(prev[1]);
    }
    return kinds;
}

// The document must stand alone in its folder and carry the stamp text "Rebuilt \p". The two
// passwords differ when the caller had to fall back on the owner password for the qpdf check.
void ExpectRebuiltAndStamped(const std::filesystem::path &file, const std::string &password,
                             const std::string &userPassword, int pages)
{
    // The folder holds the document and nothing else: no temporary file is left.
    int entries = 0;
    for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator(file.parent_path()))
        ++entries;
    EXPECT_EQ(entries, 1) << file;
    std::string report;
    int check = QpdfCheck(file, password, &report);
    // qpdf exits with 3 when it has warnings but no errors, which is accepted here as well as 0.
    EXPECT_TRUE(check == 0 || check == 3) << file << report;
    // Because warnings pass, the report is searched for the one qpdf gives when it has to repair a
    // file itself.
    EXPECT_EQ(report.find("file is damaged"), std::string::npos) << report;
    // Newest first: the table appended by the stamping, then the table of the rebuilt file.
    EXPECT_EQ(SectionKinds(ReadFile(file)), (std::vector<std::string>{"table", "table"})) << file;
    EXPECT_EQ(PdfinfoPages(file, userPassword), pages);
    for (int page = 1; page <= pages; ++page) {
        EXPECT_NE(PdfText(file, page, userPassword).find("Rebuilt " + std::to_string(page)), std::string::npos)
            << file << " page " << page;
    }
}

class Rebuild : public ::testing::TestWithParam<CorpusEntry> {};

TEST_P(Rebuild, StampedThroughAClassicTable)
{
    PLATTERO_NEEDS_CORPUS();
    const CorpusEntry &entry = GetParam();
    TempDir dir;
    auto file = CopyCorpusFile(entry.file, dir.path());
    std::string owner = entry.ownerPassword == "(unknown)" ? "" : entry.ownerPassword;
    // The user password wins, and the owner password stands in when there is none. With no user
    // password and an owner password marked "(unknown)", the result is an empty string.
    const std::string password = entry.userPassword.empty() ? owner : entry.userPassword;
    ASSERT_EQ(StampAllPages(file, password, "Rebuilt \\p"), 1);
    ExpectRebuiltAndStamped(file, password, entry.userPassword, entry.pages);
}

std::vector<CorpusEntry> RebuiltFiles()
{
    std::vector<CorpusEntry> files;
    for (const auto &entry : LoadCorpusManifest()) {
        if (entry.Damaged())
            files.push_back(entry);
    }
    return files;
}

INSTANTIATE_TEST_SUITE_P(Corpus, Rebuild, ::testing::ValuesIn(CorpusCases(RebuiltFiles())),
                         [](const ::testing::TestParamInfo<CorpusEntry> &info) {
                             // GoogleTest allows letters, digits and underscores in these names
                             // and needs them to be unique. The last four characters are dropped
                             // and the rest is mapped, so "latex-outline-links.pdf" becomes
                             // "latex_outline_links".
                             std::string name = info.param.file.substr(0, info.param.file.size() - 4);
                             for (char &c : name)
                                 if (!isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

TEST(RebuildDetails, FilesConvertedToObjectStreamsTakeAnUpdate)
{
    PLATTERO_NEEDS_CORPUS();
    for (const char *name : {"latex-outline-links.pdf", "openoffice-55p-shared-resources.pdf"}) {
        TempDir dir;
        auto file = dir / name;
        // Objects inside object streams cannot be addressed by a classic table, so this option
        // makes qpdf write a cross-reference stream.
        ASSERT_EQ(RunProgram({"qpdf", "--object-streams=generate", (CorpusDir() / name).string(), file.string()}).exitCode, 0);
        const std::string original = ReadFile(file);
        const int pages = PdfinfoPages(file);
        ASSERT_EQ(StampAllPages(file, "", "Updated \\p"), 1);
        const std::string stamped = ReadFile(file);
        EXPECT_EQ(stamped.compare(0, original.size(), original), 0) << "the original bytes are a prefix";
        // One stream section comes from qpdf and the newer one from the stamping. A rebuild would
        // show up as "table" here.
        EXPECT_EQ(SectionKinds(stamped), (std::vector<std::string>{"stream", "stream"})) << file;
        std::string report;
        EXPECT_EQ(QpdfCheck(file, "", &report), 0) << report;
        for (int page = 1; page <= pages; ++page)
            EXPECT_NE(PdfText(file, page).find("Updated " + std::to_string(page)), std::string::npos) << page;
    }
}

TEST(RebuildDetails, SharedObjectsOnceLinksAndGenerationsKept)
{
    // A small document whose table is broken (so poppler reconstructs it and the
    // document is rebuilt): two pages share one font, page 1 links to page 3, and
    // the font has generation 2.
    std::string pdf = "%PDF-1.4\n";
    std::vector<std::size_t> offsets(9, 0);
    // Objects land in the file in the order of the calls, not of their numbers: object 3 follows
    // object 8. With the table broken, a reader has to find them by their "obj" headers.
    auto add = [&](int number, int generation, const std::string &body) {
        offsets[static_cast<std::size_t>(number)] = pdf.size();
        pdf += std::to_string(number) + " " + std::to_string(generation) + " obj\n" + body + "\nendobj\n";
    };
    add(1, 0, "<< /Type /Catalog /Pages 2 0 R >>");
    add(2, 0, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 /MediaBox [0 0 300 300] >>");
    const std::string content = "BT /F1 12 Tf 20 250 Td (Shared font) Tj ET";
    add(6, 0, "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
    // References to this font must carry its generation as well, hence "7 2 R" in both pages.
    add(7, 2, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    add(8, 0, "<< /Type /Annot /Subtype /Link /Rect [0 0 100 100] /Dest [5 0 R /Fit] >>");
    add(3, 0, "<< /Type /Page /Parent 2 0 R /Contents 6 0 R /Resources << /Font << /F1 7 2 R >> >> /Annots [8 0 R] >>");
    add(4, 0, "<< /Type /Page /Parent 2 0 R /Contents 6 0 R /Resources << /Font << /F1 7 2 R >> >> >>");
    add(5, 0, "<< /Type /Page /Parent 2 0 R >>");
    pdf += "xref\n0 9\n0000000000 65535 f \n";
    // The table announces nine entries but lists one, and startxref lies far past the end of the
    // file. The trailer still names the catalog through /Root.
    pdf += "trailer\n<< /Size 9 /Root 1 0 R >>\nstartxref\n999999\n%%EOF\n"; // a table that points nowhere

    TempDir dir;
    auto file = dir / "damaged.pdf";
    WriteFile(file, pdf);
    ASSERT_EQ(StampAllPages(file, "", "Rebuilt \\p"), 1);
    ExpectRebuiltAndStamped(file, "", "", 3);

    // One copy of the shared font, keeping generation 2.
    std::string shown = RunProgram({"qpdf", "--show-pages", "--with-images", file.string()}).output;
    std::string qdfPath = (dir / "qdf.pdf").string();
    // The qdf form is uncompressed, so the font dictionaries can be found by a text search.
    // Unreferenced objects are kept, so a stray second copy of the font would be counted too. The
    // output goes into the document's folder, which is why this comes after the check that counts
    // the entries there.
    RunProgram({"qpdf", "--qdf", "--object-streams=disable", "--preserve-unreferenced", file.string(), qdfPath});
    std::string bytes = ReadFile(file);
    std::smatch generation;
    EXPECT_TRUE(std::regex_search(bytes, generation, std::regex("\\d+ 2 obj\\s*<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica")))
        << "the font keeps generation 2";
    std::string fonts = ReadFile(qdfPath);
    int helvetica = 0;
    for (std::size_t at = fonts.find("/BaseFont /Helvetica"); at != std::string::npos; at = fonts.find("/BaseFont /Helvetica", at + 1))
        ++helvetica;
    EXPECT_EQ(helvetica, 2) << "the shared font once, plus the stamp's own Helvetica";
    // The link on page 1 still goes to page 3.
    const std::string page3 = std::to_string(PageObjectNumber(file, 3));
    std::string annotation = MutoolShow(file, std::to_string(PageObjectNumber(file, 1)) + "/Annots/1");
    EXPECT_NE(annotation.find("/Dest [ " + page3 + " 0 R /Fit ]"), std::string::npos) << annotation << " page3=" << page3;
}

TEST(RebuildDetails, FailedRebuildLeavesNothingBehind)
{
    PLATTERO_NEEDS_CORPUS();
    TempDir dir;
    auto file = CopyCorpusFile("latex-outline-links.pdf", dir.path());
    const std::string original = ReadFile(file);
    // By default this signal ends the process when a write passes the file size limit. Ignored, it
    // lets the write fail with an error that the stamper can handle.
    signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit limited = saved;
    // Just the soft limit is lowered, so the process can raise it again without privileges.
    limited.rlim_cur = 4096; // the rebuilt file cannot be written
    setrlimit(RLIMIT_FSIZE, &limited);
    int result = StampAllPages(file, "", "Rebuilt \\p");
    // The limit is lifted before the checks, so that nothing written after the stamping is caught
    // by it.
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_LT(result, 1);
    EXPECT_EQ(ReadFile(file), original);
    int entries = 0;
    for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator(dir.path()))
        ++entries;
    EXPECT_EQ(entries, 1) << "no temporary file is left";
}

} // namespace
