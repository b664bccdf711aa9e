// The Stamper's document lifecycle on real files.
#include "platform/version.h"
#include "stamper/stamper.h"
#include "tests/support/corpus.h"
#include "tests/support/pdf_checks.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <csignal>
#include <regex>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

using namespace testing_support;
using engine::Stamper;

// The one password goes into both password arguments, so a test need not say which kind it is. No
// progress variable is passed.
int Open(Stamper &s, const std::filesystem::path &path, const char *password = nullptr, int mode = 0)
{
    return s.OpenDocument(path.c_str(), password, password, nullptr, mode);
}

// Marks the document modified without stamping any page.
void MarkModified(Stamper &s)
{
    // One byte per page, all zero, so no page is selected. Process must still answer 1, and
    // CloseDocument then writes an update.
    std::vector<unsigned char> none(static_cast<std::size_t>(s.GetPageCount()), 0);
    s.SetParameter(engine::kParamPageSelection, 0, 0, none.data(), nullptr);
    engine::StampJob job;
    // A failed ASSERT leaves only this helper; the calling test goes on to its next line.
    ASSERT_EQ(s.Process(job, 1, 0), 1);
}

TEST(StamperOpen, Results)
{
    PLATTERO_NEEDS_CORPUS();
    TempDir dir;
    auto good = CopyCorpusFile("libreoffice-writer-simple.pdf", dir.path());
    auto garbage = dir / "garbage.pdf";
    WriteFile(garbage, "this is not a PDF file at all\n");
    auto empty = dir / "empty.pdf";
    WriteFile(empty, "");
    auto encrypted = CopyCorpusFile("enc-rc4-128-r3-userpw.pdf", dir.path());
    auto readOnly = CopyCorpusFile("pdf11-no-info.pdf", dir.path());
    chmod(readOnly.c_str(), 0444);

    // Stays empty if the manifest has no such entry. The table below keeps a pointer into this
    // string, so it must be filled before the table is built and not changed afterwards.
    std::string userPassword;
    for (const auto &entry : LoadCorpusManifest())
        if (entry.file == "enc-rc4-128-r3-userpw.pdf")
            userPassword = entry.userPassword;

    // The results tell the failures apart: 1 is opened, -1 is a file that is missing, is not a PDF
    // or cannot be opened in the wanted mode, and -2 is a missing or wrong password. The read-only
    // file appears twice to show that only the mode decides there.
    struct Case {
        std::filesystem::path path;
        const char *password;
        int mode;
        int result;
    } cases[] = {
        {good, nullptr, 0, 1},
        {dir / "missing.pdf", nullptr, 0, -1},
        {garbage, nullptr, 0, -1},
        {empty, nullptr, 0, -1},
        {encrypted, nullptr, 0, -2},
        {encrypted, "wrong", 0, -2},
        {encrypted, userPassword.c_str(), 0, 1},
        {readOnly, nullptr, 1, 1},
        {readOnly, nullptr, 0, -1}, // a read-only file cannot be stamped
    };
    for (const auto &c : cases) {
        // A new Stamper for every case, since one that already holds a document refuses the next.
        // A failed open must leave it in the state without a document.
        Stamper s;
        EXPECT_EQ(Open(s, c.path, c.password, c.mode), c.result) << c.path << " " << (c.password ? c.password : "");
        EXPECT_EQ(s.documentState(), c.result == 1 ? engine::kOpenedDocument : engine::kNoDocument);
    }
}

TEST(StamperOpen, HoldsOneDocumentAtATime)
{
    PLATTERO_NEEDS_CORPUS();
    TempDir dir;
    auto first = CopyCorpusFile("libreoffice-writer-simple.pdf", dir.path());
    auto second = CopyCorpusFile("chrome-skia-45p.pdf", dir.path());
    Stamper s;
    // An empty or null path answers 0, unlike the -1 for a named file that does not exist, and
    // does not stop the later open.
    EXPECT_EQ(s.OpenDocument("", nullptr, nullptr, nullptr, 0), 0);
    EXPECT_EQ(s.OpenDocument(nullptr, nullptr, nullptr, nullptr, 0), 0);
    EXPECT_EQ(s.SetParameter(engine::kParamPageSelection, 0, 0, nullptr, nullptr), 0) << "no document yet";
    ASSERT_EQ(Open(s, first), 1);
    // The second open is refused and the first document stays: the page count is still 1, not 45.
    EXPECT_EQ(Open(s, second), 0);
    EXPECT_EQ(s.GetPageCount(), 1);
    EXPECT_EQ(s.CloseDocument(), 1);
    EXPECT_EQ(s.CloseDocument(), 0) << "closing twice is harmless";
    ASSERT_EQ(Open(s, second), 1);
    EXPECT_EQ(s.GetPageCount(), 45);
    EXPECT_EQ(s.GetEncryptionKind(), 0);
    // An unknown parameter code answers 0 even with a document open.
    EXPECT_EQ(s.SetParameter(9999, 0, 0, nullptr, nullptr), 0);
    EXPECT_EQ(s.CloseDocument(), 1);
    // No Process call came between open and close, so the file must match the corpus copy byte for
    // byte.
    EXPECT_EQ(ReadFile(second), ReadFile(CorpusDir() / "chrome-skia-45p.pdf")) << "not modified, nothing appended";
}

TEST(StamperOpen, GlobalsLiveWhileAnyStamperDoes)
{
    // Counted from the value at the start, so a Stamper living elsewhere in the process does not
    // upset the test.
    const int before = Stamper::LivingCount();
    auto a = std::make_unique<Stamper>();
    auto b = std::make_unique<Stamper>();
    EXPECT_EQ(Stamper::LivingCount(), before + 2);
    a.reset();
    EXPECT_EQ(Stamper::LivingCount(), before + 1);
    b.reset();
    EXPECT_EQ(Stamper::LivingCount(), before);
}

TEST(StamperOpen, EncryptionKinds)
{
    PLATTERO_NEEDS_CORPUS();
    TempDir dir;
    // The expected kinds rise with the scheme in the file name: 40-bit RC4 is 1, 128-bit RC4 is 2,
    // AES-128 is 3 and AES-256 is 4. A document without encryption gives 0, as checked in the test
    // for one document at a time.
    struct Case {
        const char *file;
        int kind;
    } cases[] = {{"enc-rc4-40-r2-userpw.pdf", 1},
                 {"enc-rc4-128-r3-userpw.pdf", 2},
                 {"enc-aes128-r4-userpw.pdf", 3},
                 {"enc-aes256-r6-userpw-acrobatxi.pdf", 4}};
    auto manifest = LoadCorpusManifest();
    for (const auto &c : cases) {
        std::string password;
        for (const auto &entry : manifest)
            if (entry.file == c.file)
                password = entry.userPassword;
        auto path = CopyCorpusFile(c.file, dir.path());
        Stamper s;
        ASSERT_EQ(s.OpenDocument(path.c_str(), password.c_str(), password.c_str(), nullptr, engine::kOpenForReading), 1)
            << c.file;
        EXPECT_EQ(s.GetEncryptionKind(), c.kind) << c.file;
    }
}

TEST(StamperUpdate, KeepsIdentifierAndInformation)
{
    PLATTERO_NEEDS_CORPUS();
    TempDir dir;
    // pdf11-no-info has neither /Info nor /ID.
    auto bare = CopyCorpusFile("pdf11-no-info.pdf", dir.path());
    {
        Stamper s;
        // The inner block ends the Stamper's life before the file is read back.
        ASSERT_EQ(Open(s, bare), 1);
        MarkModified(s);
        ASSERT_EQ(s.CloseDocument(), 1);
    }
    std::string bytes = ReadFile(bare);
    // With no /ID in the source the update writes two identifiers of 32 zeros each.
    EXPECT_NE(bytes.find("/ID [<00000000000000000000000000000000><00000000000000000000000000000000>]"), std::string::npos);
    EXPECT_EQ(PdfinfoField(bare, "Producer"), "Corvane Plattero " + std::string(platform::Version()));
    std::smatch info;
    // Takes the object number from the trailer's /Info reference, then looks for that very object
    // in the file. The two spaces before "<<" are part of the layout expected from the writer.
    ASSERT_TRUE(std::regex_search(bytes, info, std::regex("/Info ([0-9]+) 0 R")));
    EXPECT_NE(bytes.find(std::string(info[1]) + " 0 obj  <<"), std::string::npos);
    EXPECT_EQ(QpdfCheck(bare), 0);

    // A source's /ID elements come back in their order; its Information stays.
    auto withId = CopyCorpusFile("libreoffice-writer-simple.pdf", dir.path());
    const std::string original = ReadFile(withId);
    std::smatch id;
    // Read before stamping, because afterwards the file holds two /ID entries. Each element must
    // be exactly 32 hex digits, or the test stops here.
    ASSERT_TRUE(std::regex_search(original, id, std::regex("/ID\\s*\\[\\s*<([0-9A-Fa-f]{32})>\\s*<([0-9A-Fa-f]{32})>\\s*\\]")));
    {
        Stamper s;
        ASSERT_EQ(Open(s, withId), 1);
        MarkModified(s);
        ASSERT_EQ(s.CloseDocument(), 1);
    }
    // Only the bytes behind the original length are searched, so the source's own /ID cannot
    // satisfy the check.
    std::string update = ReadFile(withId).substr(original.size());
    // The update is expected in upper-case hex, whatever case the source uses. The cast to
    // unsigned char matters because toupper is undefined for negative values.
    auto upper = [](std::string t) {
        for (char &c : t)
            c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
        return t;
    };
    EXPECT_NE(update.find("/ID [<" + upper(id[1]) + "><" + upper(id[2]) + ">]"), std::string::npos);
    EXPECT_EQ(PdfinfoField(withId, "Producer"), "LibreOffice 6.4");
    EXPECT_EQ(PdfinfoField(withId, "Creator"), "Writer");
}

TEST(StamperUpdate, KeepsTitlesBeyondLatin1)
{
    PLATTERO_NEEDS_CORPUS();
    TempDir dir;
    auto path = CopyCorpusFile("utf16-title-fpdf.pdf", dir.path());
    std::string title = PdfinfoField(path, "Title");
    // Without this check two empty titles would compare equal and the test would prove nothing.
    ASSERT_FALSE(title.empty());
    Stamper s;
    ASSERT_EQ(Open(s, path), 1);
    MarkModified(s);
    ASSERT_EQ(s.CloseDocument(), 1);
    EXPECT_EQ(PdfinfoField(path, "Title"), title);
}

// A write that fails while the update is appended (here: the file-size limit,
// as a full disk would) is reported, and the document keeps its original bytes.
TEST(StamperUpdate, FailedWriteLeavesTheDocumentAsItWas)
{
    TempDir dir;
    auto path = WritePlainPdf(dir.path(), "plain.pdf");
    const std::string original = ReadFile(path);

    Stamper s;
    ASSERT_EQ(Open(s, path), 1);
    MarkModified(s);

    // By default this signal ends the process when a write crosses the limit. Ignored, the write
    // fails with an error that the Stamper can report.
    signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit limited = saved;
    // Leaves room for 100 bytes, so the update can begin but not finish: a file of 900 bytes may
    // grow to 1000. Only the soft limit is lowered, which is why it can be raised again below.
    limited.rlim_cur = original.size() + 100;
    setrlimit(RLIMIT_FSIZE, &limited);
    int result = s.CloseDocument();
    // Restored before the checks, since the limit holds for every file the process writes,
    // including a test log.
    setrlimit(RLIMIT_FSIZE, &saved);

    EXPECT_EQ(result, -1);
    // Equal contents mean that whatever part of the update reached the file is gone again.
    EXPECT_EQ(ReadFile(path), original);
}

} // namespace

namespace {

// The template path of the integer interface: a page of an opened document becomes the next page
// of a new one, the job's page setup being that page's size.
TEST(StamperTemplate, ImportsThePageItNames)
{
    using namespace testing_support;
    TempDir dir;
    // Three pages, so that pages 2 and 3 can be imported and 4 is the first number out of range.
    const auto source = WritePlainPdf(dir.path(), "source.pdf", 3);
    Stamper from;
    ASSERT_EQ(from.OpenDocument(source.c_str(), nullptr, nullptr, nullptr, engine::kOpenForReading), 1);
    EXPECT_EQ(from.UseAsTemplate(4), nullptr) << "no such page";
    engine::StampJob *page = from.UseAsTemplate(2);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->pageSetup().sizeCode, 0);
    EXPECT_GT(page->PageWidth(-1), 0);

    const auto target = dir / "copy.pdf";
    Stamper to;
    ASSERT_EQ(to.CreateDocument(target.c_str(), 14), 1);
    // Pages are appended in the order of the Process calls, so source page 2 becomes page 1 of the
    // copy and page 3 becomes page 2. The source Stamper stays open until the copy is closed.
    ASSERT_EQ(to.Process(*page, -1, -1), 1);
    ASSERT_EQ(to.Process(*from.UseAsTemplate(3), -1, -1), 1);
    ASSERT_EQ(to.CloseDocument(), 1);
    EXPECT_EQ(QpdfCheck(target), 0);
    EXPECT_EQ(PdfinfoPages(target), 2);
    EXPECT_EQ(PdfText(target, 1), PdfText(source, 2));
    EXPECT_EQ(PdfText(target, 2), PdfText(source, 3));
}

} // namespace
