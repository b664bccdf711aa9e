// New documents written from scratch, checked with qpdf, mutool and pdfinfo.
#include "platform/version.h"
#include "writer/document_info_writer.h"
#include "writer/encryption.h"
#include "writer/page_tree.h"
#include "writer/save.h"
#include "writer/writer.h"
#include "writer/writer_state.h"
#include "tests/support/pdf_checks.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

using namespace testing_support;
using namespace writer;

// Writes a document of `pages` blank pages through the new-document route.
void WriteBlankDocument(const std::filesystem::path &path, int pages)
{
    // Version 14 comes out as "%PDF-1.4" in the header, which the first test below reads back.
    Writer *w = OpenOutputFile(path.string(), 14);
    ASSERT_NE(w, nullptr);
    std::vector<std::pair<long, long>> pageAndLeaf;
    for (int i = 0; i < pages; ++i) {
        long id = NewObjectId(w);
        AppendPage(w, id, 0);
        // The last entry of pageNodes is read right after AppendPage, while it is still the node
        // that took this page. Later pages open further nodes (25 pages need three), so the pair
        // has to be kept for the second loop.
        pageAndLeaf.emplace_back(id, w->pageNodes.back());
    }
    // The page objects are written once the tree has taken every page, each naming the node
    // remembered for it as its /Parent.
    for (auto [page, leaf] : pageAndLeaf) {
        BeginObject(w, page);
        WriteFormatted(w, " <</Type /Page /Parent %ld 0 R /MediaBox [0 0 612 792] >> endobj ", ObjectNumber(w, leaf));
    }
    // EXPECT rather than ASSERT: a failed save must not return before DeleteWriter.
    EXPECT_TRUE(SaveNewDocument(w));
    DeleteWriter(w);
}

// Counts the references in the first /Kids array by their letter R, so "[4 0 R 6 0 R]" gives 2.
// Without such an array the result is -1, which differs from the 0 of an empty one.
int KidsCount(const std::string &shown)
{
    std::smatch kids;
    if (!std::regex_search(shown, kids, std::regex("/Kids \\[([^\\]]*)\\]")))
        return -1;
    std::string list = kids[1];
    int n = 0;
    for (char c : list)
        n += c == 'R';
    return n;
}

// Takes the first /Count in the text, or -1 where there is none, as in a page object.
int CountOf(const std::string &shown)
{
    std::smatch count;
    return std::regex_search(shown, count, std::regex("/Count ([0-9]+)")) ? std::stoi(count[1]) : -1;
}

TEST(NewDocument, ValidFileWithTheVersionInItsHeader)
{
    TempDir dir;
    auto path = dir / "new.pdf";
    WriteBlankDocument(path, 3);
    std::string report;
    EXPECT_EQ(QpdfCheck(path, "", &report), 0) << report;
    EXPECT_EQ(PdfinfoPages(path), 3);
    EXPECT_FALSE(MutoolShow(path, "trailer/Root").empty());
    std::string bytes = ReadFile(path);
    EXPECT_EQ(bytes.substr(0, 9), "%PDF-1.4 ");
    // The back reference demands that both halves of the /ID are the same 32 upper-case digits.
    EXPECT_TRUE(std::regex_search(bytes, std::regex("/ID ?\\[<([0-9A-F]{32})><\\1>\\]")));
    // Seven bytes: the five of "%%EOF" and the CR LF that must end the file.
    EXPECT_EQ(bytes.substr(bytes.size() - 7), "%%EOF\r\n");
    EXPECT_EQ(PdfinfoField(path, "Producer"), "Corvane Plattero " + std::string(platform::Version()));
}

TEST(NewDocument, PageTreeShapes)
{
    struct Case {
        int pages;
        // A node takes ten kids. 10 pages hang directly on the root, 25 give nodes of 10, 10 and
        // 5, and 101 is one page more than two levels hold below a single kid, so the root gets a
        // second one. A firstKidCount of -1 says that the first kid is a page and has no /Count.
        int rootKids;
        int firstKidCount;
    } cases[] = {{10, 10, -1}, {25, 3, 10}, {1000, 10, 100}, {101, 2, 100}};
    for (const auto &c : cases) {
        TempDir dir;
        auto path = dir / "tree.pdf";
        WriteBlankDocument(path, c.pages);
        std::string report;
        EXPECT_EQ(QpdfCheck(path, "", &report), 0) << c.pages << report;
        EXPECT_EQ(PdfinfoPages(path), c.pages);
        std::string root = MutoolShow(path, "trailer/Root/Pages");
        EXPECT_EQ(CountOf(root), c.pages);
        EXPECT_EQ(KidsCount(root), c.rootKids) << c.pages;
        std::string firstKid = MutoolShow(path, "trailer/Root/Pages/Kids/1");
        if (c.firstKidCount > 0) {
            EXPECT_EQ(CountOf(firstKid), c.firstKidCount) << c.pages;
        } else {
            // The newline in the pattern keeps "/Type /Pages" from matching.
            EXPECT_NE(firstKid.find("/Type /Page\n"), std::string::npos) << "a single node holds the pages";
        }
    }
    // 1000 pages: each of the ten subtrees has ten leaves of ten pages.
    TempDir dir;
    auto path = dir / "thousand.pdf";
    WriteBlankDocument(path, 1000);
    std::string subtree = MutoolShow(path, "trailer/Root/Pages/Kids/1");
    EXPECT_EQ(KidsCount(subtree), 10);
    std::string leaf = MutoolShow(path, "trailer/Root/Pages/Kids/1/Kids/1");
    EXPECT_EQ(CountOf(leaf), 10);
    EXPECT_EQ(KidsCount(leaf), 10);
}

TEST(NewDocument, ExclusiveCreationRefusesAnExistingName)
{
    TempDir dir;
    auto path = dir / "taken.pdf";
    WriteFile(path, "keep me");
    // With the third argument true an existing file makes the call return null, so there is no
    // writer to delete, and the old content must survive.
    EXPECT_EQ(OpenOutputFile(path.string(), 14, true), nullptr);
    EXPECT_EQ(ReadFile(path), "keep me");
}

} // namespace

namespace {

// A new document encrypted with passwords of its own opens with them in qpdf and poppler.
TEST(NewDocument, EncryptedWithOwnPasswords)
{
    struct Case {
        int method, keyLength;
        // Key lengths are in bytes, 5 being 40 bits and 16 being 128. Method and length together
        // decide the revision qpdf reports.
        const char *qpdfLine;
    } cases[] = {{1, 5, "R = 2"}, {1, 16, "R = 3"}, {3, 16, "R = 4"}};
    for (const auto &c : cases) {
        TempDir dir;
        auto path = dir / "secret.pdf";
        Writer *w = OpenOutputFile(path.string(), 14);
        ASSERT_NE(w, nullptr);
        SetEncryption(w, c.method, 1 /* printing */, c.keyLength, "owner", "user");
        SetInfoSlot(w, InfoSlot::Title, "Secret title");
        long page = NewObjectId(w);
        AppendPage(w, page, 0);
        long leaf = w->pageNodes.back();
        BeginObject(w, page);
        WriteFormatted(w, " <</Type /Page /Parent %ld 0 R /MediaBox [0 0 200 200] >> endobj ", ObjectNumber(w, leaf));
        ASSERT_TRUE(SaveNewDocument(w));
        DeleteWriter(w);

        std::string report;
        EXPECT_EQ(QpdfCheck(path, "user", &report), 0) << report;
        // The title is a string inside the encrypted file, so it reads back correctly only if it
        // was encrypted with the key poppler derives from the password.
        EXPECT_EQ(PdfinfoField(path, "Title", "user"), "Secret title");
        EXPECT_EQ(PdfinfoPages(path, "user"), 1);
        // Without a password pdfinfo has to fail, otherwise the reads above would not show that
        // one is needed.
        EXPECT_NE(RunProgram({"pdfinfo", path.string()}).exitCode, 0);
        std::string shown = RunProgram({"qpdf", "--show-encryption", "--password=owner", path.string()}).output;
        EXPECT_NE(shown.find(c.qpdfLine), std::string::npos) << shown;
        // Only printing was granted, so one permission must be reported as allowed and another as
        // denied.
        EXPECT_NE(shown.find("print low resolution: allowed"), std::string::npos) << shown;
        EXPECT_NE(shown.find("modify document assembly: not allowed"), std::string::npos) << shown;
    }
}

} // namespace
