// Signed documents, with real signatures made at test time, and documents whose cross-reference
// data is a stream: both are stamped by an update appended to their bytes. On signed documents
// the stamps are annotations, the pages' content stays as signed and every signature stays valid;
// certifications are kept unless the user allows the change; a run can be taken back.
#include "tests/files/cli_program.h"
#include "tests/support/document_checks.h"
#include "tests/support/page_readers.h"
#include "tests/support/pdf_checks.h"
#include "tests/support/signed_documents.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

using namespace testing_support;
using cli_program::Home;
using cli_program::RunCli;

const TestSigner &Signer()
{
    std::string problem;
    const TestSigner *signer = TestSigner::Get(&problem);
    if (!signer)
        ADD_FAILURE() << problem;
    return *signer;
}

// The length is compared first, so a file that has become shorter than the prefix gives false. An
// empty prefix matches any bytes.
bool StartsWith(const std::string &bytes, const std::string &prefix)
{
    return bytes.size() >= prefix.size() && bytes.compare(0, prefix.size(), prefix) == 0;
}

// The /Contents of every page as qpdf lists them ("4 0 R", ...), one line per page.
std::string PageContents(const std::filesystem::path &file, const std::string &password = "")
{
    std::vector<std::string> argv = {"qpdf", "--json", "--json-key=pages"};
    if (!password.empty())
        argv.push_back("--password=" + password);
    argv.push_back(file.string());
    const std::string json = RunProgram(argv).output;
    std::string lists;
    // The list is taken up to the first closing bracket, which is enough because its entries are
    // plain references such as "4 0 R". A page with an empty list still adds an empty line, so
    // pages keep their place in the result.
    const std::regex contents("\"contents\":\\s*\\[([^\\]]*)\\]");
    for (std::sregex_iterator it(json.begin(), json.end(), contents), end; it != end; ++it)
        lists += (*it)[1].str() + "\n";
    return lists;
}

// The stamp in red on every page, as poppler, MuPDF and Ghostscript draw it.
void ExpectRedStampDrawn(const std::filesystem::path &file, const std::string &password)
{
    // Three independent renderers are asked, since one of them may draw an annotation that another
    // leaves out. An ASSERT that fails here ends this helper, not the test that called it.
    for (Rasterizer rasterizer : {Rasterizer::Poppler, Rasterizer::Mupdf, Rasterizer::Ghostscript}) {
        const std::vector<Raster> pages = RenderPages(file, 36, rasterizer, password);
        ASSERT_FALSE(pages.empty()) << RasterizerName(rasterizer);
        for (std::size_t page = 0; page < pages.size(); ++page)
            EXPECT_TRUE(RedInk(pages[page]).found) << RasterizerName(rasterizer) << " page " << page + 1;
    }
}

struct SignedCase {
    const char *name;
    bool xrefStream;
    const char *userPassword; // an AES-256 document when not empty
};

class SignedDocument : public ::testing::TestWithParam<SignedCase> {};

// The document is built in steps: plain, then perhaps with object streams, then perhaps encrypted,
// and signed last. The signature has to come last because qpdf rewrites the whole file, which
// would break a signature made earlier. The test then stamps through the command line, compares
// the file with its signed bytes, and takes the stamping back.
TEST_P(SignedDocument, StampedAsAnnotationsWithEverySignatureValid)
{
    const SignedCase &c = GetParam();
    const TestSigner &signer = Signer();
    TempDir dir;
    Home home;
    auto plain = WritePlainPdf(dir.path(), "plain.pdf", 2);
    auto source = plain;
    if (c.xrefStream) {
        source = dir / "streams.pdf";
        ASSERT_EQ(RunProgram({"qpdf", "--object-streams=generate", plain.string(), source.string()}).exitCode, 0);
    }
    // This tests the first character, so an empty password leaves the document unencrypted.
    if (*c.userPassword) {
        const auto encrypted = dir / "encrypted.pdf";
        ASSERT_EQ(RunProgram({"qpdf", "--encrypt", c.userPassword, "owner", "256", "--", source.string(),
                              encrypted.string()})
                      .exitCode,
                  0);
        source = encrypted;
    }
    std::string log;
    const auto file = dir / "signed.pdf";
    ASSERT_TRUE(signer.AddSignature(source, file, "Approval", c.userPassword, &log)) << log;
    ASSERT_EQ(VerifySignatures(file, signer, c.userPassword).valid, 1) << VerifySignatures(file, signer).output;
    const std::string original = ReadFile(file);
    // Taken before the stamping, to be compared with the list afterwards. Stamps written into the
    // content would add references to these lists, while annotations leave them alone.
    const std::string contentsBefore = PageContents(file, c.userPassword);

    cli_program::Environment env;
    // The program gets the password through its environment. The undo below runs with the same
    // environment.
    if (*c.userPassword)
        env["PLATTERO_PASSWORD"] = c.userPassword;
    // The colour matters: ExpectRedStampDrawn looks for red ink on the rendered pages. On the
    // first of two pages the text becomes "Page 1 of 2".
    const auto run = RunCli(home, {"--mode", "overwrite", "--json", "--text", "Page \\p of \\c", "--color", "FF0000",
                                   "--size", "30", file.string()},
                            env);
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("\"signed\":true"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\"signer\":\"Test Signer\""), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\"route\":\"update\""), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("the signatures stay valid for the signed version"), std::string::npos) << run.out;

    const std::string stamped = ReadFile(file);
    // The size is compared as well, because an unchanged file would also start with the original
    // bytes.
    EXPECT_TRUE(stamped.size() > original.size() && StartsWith(stamped, original)) << "the signed revision is a prefix";
    // The front entry is the newest section. A document that ends in a classic table must get a
    // table, and one that ends in a stream must get a stream.
    EXPECT_EQ(XrefSectionKinds(stamped).front(), XrefSectionKinds(original).front()) << "the form the file uses";
    const SignatureVerdicts after = VerifySignatures(file, signer, c.userPassword);
    // The number of signatures is checked apart from the valid ones, so that a signature added or
    // lost by the stamping would be noticed.
    EXPECT_EQ(after.signatures, 1);
    EXPECT_EQ(after.valid, 1) << after.output;
    EXPECT_EQ(PageContents(file, c.userPassword), contentsBefore) << "no page's content changes";
    EXPECT_EQ(QpdfSeverity(file, c.userPassword), 0);

    const std::vector<std::string> texts = PageTexts(file, c.userPassword);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_NE(texts[0].find("Page 1 of 2"), std::string::npos);
    EXPECT_NE(texts[1].find("Page 2 of 2"), std::string::npos);
    // The MuPDF text and the three renderings are checked for the documents without a password;
    // the encrypted one is covered by the checks above.
    if (!*c.userPassword) {
        const std::vector<std::string> mupdf = MupdfPageTexts(file);
        ASSERT_EQ(mupdf.size(), 2u);
        EXPECT_NE(mupdf[1].find("Page 2 of 2"), std::string::npos);
        ExpectRedStampDrawn(file, "");
    }

    // Taken back: the file is the signed one again, byte for byte.
    const auto undo = RunCli(home, {"--undo", file.string()}, env);
    EXPECT_EQ(undo.exitCode, 0) << undo.out << undo.err;
    EXPECT_TRUE(ReadFile(file) == original) << "undo restores the signed file";
}

INSTANTIATE_TEST_SUITE_P(Forms, SignedDocument,
                         ::testing::Values(SignedCase{"ClassicTable", false, ""}, SignedCase{"XrefStream", true, ""},
                                           SignedCase{"Aes256XrefStream", true, "secret"}),
                         [](const ::testing::TestParamInfo<SignedCase> &info) { return std::string(info.param.name); });

// One certification level together with one way of stamping. Level 3 appears twice in the list
// below: it permits annotations but not changes to the page content, so the outcome depends on
// both fields.
struct CertifiedCase {
    int permissions;
    const char *stampsAs;
    bool allowed;         // the certification permits what this stamping changes
};

class CertifiedDocument : public ::testing::TestWithParam<CertifiedCase> {};

// The first run goes without permission to break the certification. Where that is not allowed, the
// run must be refused with the file untouched, and a second run with the explicit option must go
// through with a warning. Both paths end with a stamped file, so the last three checks hold for
// either.
TEST_P(CertifiedDocument, KeepsItsCertificationOrSaysItNoLongerHolds)
{
    const CertifiedCase &c = GetParam();
    const TestSigner &signer = Signer();
    TempDir dir;
    Home home;
    const auto file = dir / "certified.pdf";
    std::string log;
    ASSERT_TRUE(signer.WriteCertifiedPdf(file, c.permissions, &log)) << log;
    ASSERT_EQ(VerifySignatures(file, signer).valid, 1) << VerifySignatures(file, signer).output;
    const std::string original = ReadFile(file);
    const std::vector<std::string> stamp = {"--mode", "overwrite", "--stamps-as", c.stampsAs, "--text", "Filed"};

    auto args = stamp;
    args.push_back(file.string());
    // Despite its name, this holds the outcome of the first run in the allowed cases too, where it
    // must succeed.
    const auto refused = RunCli(home, args);
    if (!c.allowed) {
        EXPECT_EQ(refused.exitCode, 1);
        EXPECT_NE(refused.out.find("it is certified and its certification permits"), std::string::npos) << refused.out;
        EXPECT_TRUE(ReadFile(file) == original) << "a refused file is left as it was";
        // The option goes in front, so the file's path stays the last argument.
        args.insert(args.begin(), "--allow-signed-changes");
        const auto forced = RunCli(home, args);
        EXPECT_EQ(forced.exitCode, 0) << forced.out << forced.err;
        EXPECT_NE(forced.err.find("its certification no longer holds"), std::string::npos) << forced.err;
    } else {
        EXPECT_EQ(refused.exitCode, 0) << refused.out << refused.err;
        EXPECT_EQ(refused.err.find("no longer holds"), std::string::npos) << refused.err;
    }
    EXPECT_TRUE(StartsWith(ReadFile(file), original));
    // The signature covers the bytes of its own revision, and these are still the start of the
    // file. It therefore verifies even after a change that the certification does not permit.
    EXPECT_EQ(VerifySignatures(file, signer).valid, 1) << "the signed revision itself stays valid";
    EXPECT_NE(PdfText(file).find("Filed"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Permissions, CertifiedDocument,
                         ::testing::Values(CertifiedCase{1, "signed-annotations", false},
                                           CertifiedCase{2, "signed-annotations", false},
                                           CertifiedCase{3, "signed-annotations", true},
                                           CertifiedCase{3, "content", false}),
                         [](const ::testing::TestParamInfo<CertifiedCase> &info) {
                             // The level alone would give "P3" twice, and the option's own value
                             // has a hyphen, which test names may not contain. The cases come out
                             // as names like "P3_annotations" and "P3_content".
                             return "P" + std::to_string(info.param.permissions) + "_" +
                                    (std::string(info.param.stampsAs) == "content" ? "content" : "annotations");
                         });

TEST(SignedDocumentLimits, DamagedSignedFileIsNeverRewritten)
{
    const TestSigner &signer = Signer();
    TempDir dir;
    Home home;
    const auto file = dir / "signed.pdf";
    std::string log;
    ASSERT_TRUE(signer.AddSignature(WritePlainPdf(dir.path(), "plain.pdf"), file, "Approval", "", &log)) << log;
    // The newest startxref points into the middle of an object: readers must rebuild the table.
    std::string bytes = ReadFile(file);
    const std::string last = std::to_string(LastStartxref(bytes));
    // The search runs from the end, so it finds the number after the newest startxref and not the
    // same digits earlier in the file.
    const std::size_t at = bytes.rfind(last);
    ASSERT_NE(at, std::string::npos);
    // The new offset may have fewer digits than the old one, for example 996 for 1003; replace
    // handles the different length.
    bytes.replace(at, last.size(), std::to_string(LastStartxref(bytes) - 7));
    WriteFile(file, bytes);

    const auto run = RunCli(home, {"--mode", "overwrite", "--text", "Filed", file.string()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.out.find("it is signed and its structure is damaged"), std::string::npos) << run.out;
    // The comparison is with the damaged bytes as written above, not with the signed file before
    // the damage.
    EXPECT_TRUE(ReadFile(file) == bytes) << "a refused file is left as it was";
}

TEST(SignedDocumentLimits, UnderlayStampsAreLeftOutWithTheirReason)
{
    const TestSigner &signer = Signer();
    TempDir dir;
    Home home;
    const auto file = dir / "signed.pdf";
    std::string log;
    ASSERT_TRUE(signer.AddSignature(WritePlainPdf(dir.path(), "plain.pdf"), file, "Approval", "", &log)) << log;
    // The underlay stamp is the only one in this run, so leaving it out leaves nothing to do and
    // the run reports failure.
    const auto run = RunCli(home, {"--mode", "overwrite", "--underlay", "--text", "Filed", file.string()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.out.find("underlay stamps cannot go under a signed document's content"), std::string::npos)
        << run.out;
}

TEST(UndoStamping, RefusesWhatIsNotOneCompleteUpdateOfOurs)
{
    TempDir dir;
    Home home;
    const auto file = WritePlainPdf(dir.path(), "a.pdf");
    const std::string original = ReadFile(file);
    // The file has not been stamped yet, so there is no update to take back.
    auto undo = RunCli(home, {"--undo", file.string()});
    EXPECT_EQ(undo.exitCode, 1);
    EXPECT_NE(undo.out.find("not an update written by Plattero"), std::string::npos) << undo.out;

    // Two runs: each undo takes one back.
    const std::vector<std::string> stamp = {"--mode", "overwrite", "--text", "Filed", file.string()};
    ASSERT_EQ(RunCli(home, stamp).exitCode, 0);
    // The state between the two runs is what a single undo has to bring back, not the original.
    const std::string once = ReadFile(file);
    ASSERT_EQ(RunCli(home, stamp).exitCode, 0);
    EXPECT_EQ(RunCli(home, {"--undo", file.string()}).exitCode, 0);
    EXPECT_TRUE(ReadFile(file) == once) << "one undo takes one run back";

    // Someone else's revision after ours: ours is no longer the newest, nothing is cut.
    const std::string object = "\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n";
    // The appended text begins with a line break, so the object itself starts one byte after the
    // end of the old file.
    const std::string objectOffset = std::to_string(once.size() + 1);
    std::string theirs = once + object;
    // Measured after the object is appended and before the table is, so it is the offset of the
    // xref keyword.
    const std::string xrefOffset = std::to_string(theirs.size());
    // Table entries need offsets of ten digits, so a four-digit offset gets six zeros in front.
    // The section describes object 1 alone and reaches the older ones through /Prev.
    theirs += "xref\n1 1\n" + std::string(10 - objectOffset.size(), '0') + objectOffset +
              " 00000 n \ntrailer\n<< /Size 3 /Root 1 0 R /Prev " + std::to_string(LastStartxref(once)) +
              " >>\nstartxref\n" + xrefOffset + "\n%%EOF\n";
    WriteFile(file, theirs);
    undo = RunCli(home, {"--undo", file.string()});
    EXPECT_EQ(undo.exitCode, 1);
    // Our update is still in the file, but cutting at its start would throw away the later
    // revision as well.
    EXPECT_TRUE(ReadFile(file) == theirs) << "nothing is cut";
    // A folder is turned down as wrong usage with exit code 2, unlike a file that cannot be
    // undone, which gives 1.
    EXPECT_EQ(RunCli(home, {"--undo", "--json", dir.path().string()}).exitCode, 2) << "folders are refused";
}

TEST(XrefStreamUpdate, OneStreamSectionWithTheTrailersEntries)
{
    TempDir dir;
    Home home;
    const auto plain = WritePlainPdf(dir.path(), "plain.pdf", 3);
    const auto file = dir / "streams.pdf";
    ASSERT_EQ(RunProgram({"qpdf", "--object-streams=generate", plain.string(), file.string()}).exitCode, 0);
    const std::string original = ReadFile(file);
    // The fixed epoch takes the clock out of the result, which the comparison at the end depends
    // on.
    const auto run = RunCli(home, {"--mode", "overwrite", "--json", "--text", "Page \\p of \\c", file.string()},
                            {{"SOURCE_DATE_EPOCH", "1700000000"}});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    const std::string stamped = ReadFile(file);
    ASSERT_TRUE(StartsWith(stamped, original));
    // The appended part is examined by itself, because the original has a cross-reference stream
    // with entries of the same names.
    const std::string update = stamped.substr(original.size());
    EXPECT_EQ(update.find("\rxref\r\n"), std::string::npos) << "no classic table";
    EXPECT_EQ(update.find("trailer"), std::string::npos);
    // These stand in the stream's dictionary, which is not compressed, so a plain text search
    // finds them. The stream takes over the trailer's part and has to carry /Root, /Info and /ID
    // itself.
    for (const char *entry : {"/Type /XRef", "/Prev ", "/Root ", "/Info ", "/ID [", "/Index [", "/W [", "/FlateDecode"})
        EXPECT_NE(update.find(entry), std::string::npos) << entry;
    EXPECT_EQ(QpdfSeverity(file), 0);
    std::string report;
    EXPECT_TRUE(MutoolReadsTrailer(file, "", &report)) << report;
    const std::vector<std::string> texts = PageTexts(file);
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_NE(texts[2].find("Page 3 of 3"), std::string::npos);

    // Repeatable: the same input and epoch give the same bytes.
    WriteFile(file, original);
    // This run leaves out --json, so the equal bytes also show that the form of the report has no
    // effect on the file.
    ASSERT_EQ(RunCli(home, {"--mode", "overwrite", "--text", "Page \\p of \\c", file.string()},
                     {{"SOURCE_DATE_EPOCH", "1700000000"}})
                  .exitCode,
              0);
    EXPECT_TRUE(ReadFile(file) == stamped) << "repeatable bytes";
}

} // namespace
