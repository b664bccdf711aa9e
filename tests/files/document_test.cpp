// The typed engine: every failure to open names its kind and cause, stamping reports what it did,
// and a commit that cannot be written says why and leaves the file as it was.
#include "engine/document.h"
#include "platform/opened_file.h"
#include "tests/support/pdf_checks.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

using namespace testing_support;
using platform::ErrorKind;

// Default options open a document for stamping, which a read-only file refuses. Tests that just
// look at a file, or need a document that must not be stamped, ask for these options instead.
engine::OpenOptions Reading()
{
    engine::OpenOptions options;
    options.access = engine::Access::Read;
    return options;
}

// The size is passed on unchecked, so a test can hand in 0 to reach the default font size.
stamps::TextStamp Text(const std::string &text, int size = 14)
{
    stamps::TextStamp stamp;
    stamp.font = "Helvetica";
    stamp.text = text;
    stamp.fontSize = size;
    stamp.placement.position = stamps::Anchor::BottomCenter;
    return stamp;
}

TEST(Document, OpenFailuresSayTheirKindAndCause)
{
    TempDir dir;
    const auto good = WritePlainPdf(dir.path(), "good.pdf", 2);
    WriteFile(dir / "garbage.pdf", "this is not a PDF file at all\n");
    WriteFile(dir / "empty.pdf", "");
    // The file is well formed with a catalog and a page tree, but the tree has no kids. It
    // therefore gets past the header check that stops garbage.pdf and fails later, as Damaged
    // instead of NotPdf.
    WriteFile(dir / "no-pages.pdf", ClassicPdf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                                                {2, "<< /Type /Pages /Kids [] /Count 0 >>"}}));
    const auto readOnly = WritePlainPdf(dir.path(), "read-only.pdf", 1);
    chmod(readOnly.c_str(), 0444);
    std::filesystem::create_directory(dir / "folder.pdf");

    // Causes are written in lower case because the loop lowers the message before searching it; a
    // capital letter in this column would never match.
    const struct {
        const char *name;
        std::filesystem::path path;
        engine::OpenOptions options;
        ErrorKind kind;
        const char *cause;
    } cases[] = {
        {"missing", dir / "missing.pdf", {}, ErrorKind::NotFound, "does not exist"},
        {"not a PDF", dir / "garbage.pdf", {}, ErrorKind::NotPdf, "does not begin with a pdf header"},
        {"empty", dir / "empty.pdf", {}, ErrorKind::NotPdf, "does not begin with a pdf header"},
        {"no pages", dir / "no-pages.pdf", {}, ErrorKind::Damaged, "it has no pages"},
        {"read-only, for stamping", readOnly, {}, ErrorKind::Access, "read-only"},
        {"a folder", dir / "folder.pdf", Reading(), ErrorKind::Unsupported, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto opened = engine::Document::Open(c.path, {}, c.options);
        // The error is read right after this, so a document that opens unexpectedly must end the
        // test here.
        ASSERT_FALSE(opened);
        EXPECT_EQ(opened.error().kind, c.kind);
        std::string message = opened.error().message;
        // The cast to unsigned char is required: tolower is undefined for negative values, which a
        // plain char can hold for bytes above 127.
        for (char &ch : message)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        EXPECT_NE(message.find(c.cause), std::string::npos) << opened.error().message;
    }
    // The same file was refused in the table above, so it is the requested access that decides and
    // not the file's mode alone.
    EXPECT_TRUE(engine::Document::Open(readOnly, {}, Reading())) << "read-only files are read";
    EXPECT_TRUE(engine::Document::Open(good, {}));
}

TEST(Document, AFileAnotherRunHoldsIsInUse)
{
    TempDir dir;
    const auto file = WritePlainPdf(dir.path(), "held.pdf", 1);
    // The handle must stay in scope until the second open has been tried, since it is what keeps
    // the file held. Both opens happen in one process, so the hold has to count between two
    // handles and not just between two programs.
    const platform::OpenedFile held = platform::OpenedFile::Open(file, platform::FileAccess::Stamp);
    ASSERT_TRUE(held.ok());
    auto opened = engine::Document::Open(file, {});
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().kind, ErrorKind::InUse) << opened.error().message;
}

TEST(Document, StampsTheSelectedPagesAndReportsWhatItDid)
{
    TempDir dir;
    const auto file = WritePlainPdf(dir.path(), "three.pdf", 3);
    const std::string before = ReadFile(file);
    auto document = engine::Document::Open(file, {});
    ASSERT_TRUE(document) << document.error().message;
    EXPECT_EQ(document->PageCount(), 3);
    EXPECT_EQ(document->Encryption(), engine::EncryptionKind::None);
    EXPECT_FALSE(document->StampedBefore());

    // Size 0 makes this the stamp whose finding must report the default font size. It sits at the
    // top left, away from the other text at the bottom centre.
    stamps::TextStamp unsized = Text("Unsized", 0);
    unsized.placement.position = stamps::Anchor::TopLeft;
    // The flags hold one entry per page, starting with page 1, so {0, 1, 1} leaves out page 1 and
    // stamps two pages. In the text, \p becomes the page number and \c the page count, which gives
    // "Typed 2 of 3" on page 2. Findings follow the order of the stamps in the job.
    const auto report = document->Stamp(stamps::Job{{Text("Typed \\p of \\c"), unsized}}, engine::PageFlags{0, 1, 1});
    ASSERT_TRUE(report) << report.error().message;
    EXPECT_EQ(report->pagesStamped, 2);
    ASSERT_EQ(report->findings.size(), 2u);
    EXPECT_FALSE(report->findings[0].defaultFontSize);
    EXPECT_TRUE(report->findings[1].defaultFontSize) << "a size that is not positive is drawn at the default";
    ASSERT_TRUE(document->Commit());

    EXPECT_EQ(ReadFile(file).compare(0, before.size(), before), 0) << "the original bytes stay a prefix";
    EXPECT_EQ(QpdfCheck(file), 0);
    EXPECT_EQ(PdfText(file, 1).find("Typed"), std::string::npos);
    EXPECT_NE(PdfText(file, 2).find("Typed 2 of 3"), std::string::npos) << PdfText(file, 2);
    EXPECT_NE(PdfText(file, 3).find("Unsized"), std::string::npos);

    // A new document is opened so that the mark of an earlier stamping is read from the committed
    // file, not from the state of the object that wrote it.
    auto again = engine::Document::Open(file, {}, Reading());
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->StampedBefore());
}

TEST(Document, ADocumentOpenedForReadingIsNotStamped)
{
    TempDir dir;
    const auto file = WritePlainPdf(dir.path(), "one.pdf", 1);
    auto document = engine::Document::Open(file, {}, Reading());
    ASSERT_TRUE(document);
    // Opening succeeds and the refusal comes from Stamp, as an error the caller can inspect.
    const auto report = document->Stamp(stamps::Job{{Text("No")}}, engine::PageFlags{1});
    ASSERT_FALSE(report);
    EXPECT_EQ(report.error().kind, ErrorKind::Invalid);
}

TEST(Document, RollBackPutsTheDocumentBack)
{
    TempDir dir;
    const auto file = WritePlainPdf(dir.path(), "one.pdf", 1);
    const std::string before = ReadFile(file);
    auto document = engine::Document::Open(file, {});
    ASSERT_TRUE(document);
    ASSERT_TRUE(document->Stamp(stamps::Job{{Text("Taken back")}}, engine::PageFlags{1}));
    ASSERT_TRUE(document->Commit());
    // Without this check, a commit that wrote nothing would let the comparison after RollBack
    // pass.
    EXPECT_NE(ReadFile(file), before);
    ASSERT_TRUE(document->RollBack());
    EXPECT_EQ(ReadFile(file), before);
    // The commit has already been taken back, so a second call has nothing to undo and must report
    // Invalid.
    const platform::Status twice = document->RollBack();
    ASSERT_FALSE(twice);
    EXPECT_EQ(twice.error().kind, ErrorKind::Invalid);
}

// A file-size limit makes the append fail: the error names the system's cause, and the file is
// as it was.
TEST(Document, ACommitThatCannotBeWrittenSaysWhyAndLeavesTheFile)
{
    TempDir dir;
    const auto file = WritePlainPdf(dir.path(), "limited.pdf", 2);
    const std::string before = ReadFile(file);
    auto document = engine::Document::Open(file, {});
    ASSERT_TRUE(document);
    ASSERT_TRUE(document->Stamp(stamps::Job{{Text("Too much")}}, engine::PageFlags{1, 1}));

    // By default SIGXFSZ ends the process when a write passes the size limit. Ignored, the write
    // fails with EFBIG instead, whose system text is the "File too large" expected below.
    const auto previous = signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit limited = saved;
    // The limit leaves room for 100 bytes of the update: a file of 900 bytes could grow to 1000.
    // The append can start but not finish, so the final comparison also proves that a partial
    // update is removed. Lowering the soft limit alone allows it to be raised again afterwards.
    limited.rlim_cur = before.size() + 100;
    setrlimit(RLIMIT_FSIZE, &limited);
    const platform::Status committed = document->Commit();
    // Limit and signal handling are restored before any assertion, because a failing ASSERT leaves
    // the test at once and the limit would then hold for the rest of the process.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, previous);

    ASSERT_FALSE(committed);
    EXPECT_EQ(committed.error().kind, ErrorKind::Write);
    EXPECT_NE(committed.error().message.find("File too large"), std::string::npos) << committed.error().message;
    EXPECT_EQ(ReadFile(file), before);
}

TEST(Document, NewDocumentsTakePagesOfOthersAndPagesOfTheirOwn)
{
    TempDir dir;
    const auto source = WritePlainPdf(dir.path(), "source.pdf", 3);
    auto from = engine::Document::Open(source, {}, Reading());
    ASSERT_TRUE(from);
    const auto shape = from->Shape(2);
    ASSERT_TRUE(shape);
    EXPECT_FALSE(from->Shape(4)) << "no such page";

    const auto target = dir / "new.pdf";
    auto created = engine::Document::Create(target.string());
    ASSERT_TRUE(created) << created.error().message;
    ASSERT_TRUE(created->ImportPage(*from, 2, engine::ImportOptions::Everything()));
    // A failed import must leave the new document usable: the page added next and the commit still
    // succeed, and the count of two pages shows that nothing was added for page 9.
    const platform::Status missing = created->ImportPage(*from, 9, {});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, ErrorKind::Invalid);
    // This page is built from a job and a size of its own, and follows the imported one as page 2.
    ASSERT_TRUE(created->AddPage(stamps::Job{{Text("Added page")}}, engine::PageSize{300, 400}, 0));
    ASSERT_TRUE(created->Commit());

    EXPECT_EQ(QpdfCheck(target), 0);
    EXPECT_EQ(PdfinfoPages(target), 2);
    EXPECT_NE(PdfText(target, 2).find("Added page"), std::string::npos);
}

} // namespace
