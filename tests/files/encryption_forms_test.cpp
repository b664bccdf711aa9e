// The source's encryption is kept whatever form its /Encrypt dictionary takes: by
// reference or directly in the trailer, in a classic trailer or a cross-reference
// stream, with crypt filters and /EncryptMetadata false. Every result is read back
// by poppler, qpdf and MuPDF with the password, and still asks for it.
#include "stamper/stamper.h"
#include "tests/support/pdf_checks.h"
#include "tests/support/test_files.h"
#include "tests/support/stamping.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

using namespace testing_support;

// Builds a small two-page PDF, has qpdf encrypt it in the form a table row asks for, stamps its
// pages in place and reads the result back with three programs. Some rows first have their trailer
// rewritten as text, to get forms qpdf is not asked to write itself. Those rewrites look for the
// word "trailer", so the rows that use them keep a classic table. The encryption report is taken
// straight after qpdf has run and compared again after the rewrite into the trailer and after
// stamping, so that step has to stay first.
constexpr char kUserPassword[] = "secret";
constexpr char kOwnerPassword[] = "owner-secret";

// Two pages of Helvetica text, with an XMP metadata stream that /EncryptMetadata can
// leave in the clear.
std::string PlainDocument()
{
    // The stream has no /Filter and the marker is plain ASCII, so a search of the file's bytes can
    // tell clear metadata from encrypted.
    const std::string metadata = "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='adobe:ns:meta/'>"
                                 "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'><rdf:Description "
                                 "xmlns:dc='http://purl.org/dc/elements/1.1/'><dc:format>MetadataMarker</dc:format>"
                                 "</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end='w'?>";
    // /Length is counted from this string, 50 bytes here; the line break before endstream is not
    // part of it.
    const std::string page1 = "BT /F1 20 Tf 72 700 Td (Original first page) Tj ET";
    const std::string page2 = "BT /F1 20 Tf 72 700 Td (Original second page) Tj ET";
    return ClassicPdf({
        {1, "<< /Type /Catalog /Pages 2 0 R /Metadata 8 0 R >>"},
        {2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 400 800] >>"},
        {3, "<< /Type /Page /Parent 2 0 R /Contents 5 0 R /Resources << /Font << /F1 7 0 R >> >> >>"},
        {4, "<< /Type /Page /Parent 2 0 R /Contents 6 0 R /Resources << /Font << /F1 7 0 R >> >> >>"},
        {5, "<< /Length " + std::to_string(page1.size()) + " >>\nstream\n" + page1 + "\nendstream"},
        {6, "<< /Length " + std::to_string(page2.size()) + " >>\nstream\n" + page2 + "\nendstream"},
        {7, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
        {8, "<< /Type /Metadata /Subtype /XML /Length " + std::to_string(metadata.size()) + " >>\nstream\n" +
                metadata + "\nendstream"},
    });
}

// The newest trailer's "/Encrypt n g R" replaced by the text of that dictionary. No
// offset moves: the trailer comes after every object.
std::string EncryptDictionaryInTrailer(const std::string &bytes)
{
    // Needs a classic trailer: without the word, rfind gives npos and substr throws.
    const std::size_t trailer = bytes.rfind("trailer");
    std::smatch reference;
    std::string tail = bytes.substr(trailer);
    // Captures the object and generation numbers, so "/Encrypt 9 0 R" gives 9 and 0. A trailer
    // with no such reference gives an empty string, which the test asserts against.
    if (!std::regex_search(tail, reference, std::regex("/Encrypt\\s+([0-9]+)\\s+([0-9]+)\\s+R")))
        return {};
    std::smatch object;
    // The leading line break keeps object 9 from matching inside "19 0 obj". The body is matched
    // lazily but has to end in ">>" followed by endobj, so nested dictionaries such as the crypt
    // filters are taken whole.
    const std::regex body("(^|[\\r\\n])" + reference[1].str() + "\\s+" + reference[2].str() +
                          "\\s+obj\\s*(<<[\\s\\S]*?>>)\\s*endobj");
    if (!std::regex_search(bytes, object, body))
        return {};
    // Prefix and suffix belong to the tail, so the part before the trailer is put back in front.
    // The old encryption object stays in the file; the trailer just no longer refers to it.
    return bytes.substr(0, trailer) + reference.prefix().str() + "/Encrypt " + object[2].str() + reference.suffix().str();
}

// A revision appended after the encrypted file whose trailer forgets /Encrypt: readers
// that look at the newest trailer alone take the file as unencrypted.
std::string EncryptOnlyInEarlierRevision(const std::string &bytes)
{
    const std::size_t trailer = bytes.rfind("trailer");
    std::smatch dict, start;
    std::string tail = bytes.substr(trailer);
    // The greedy match runs to the last ">>", which keeps nested dictionaries complete. The number
    // after startxref is where the earlier table begins and becomes /Prev.
    if (!std::regex_search(tail, dict, std::regex("<<[\\s\\S]*>>")) ||
        !std::regex_search(tail, start, std::regex("startxref\\s+([0-9]+)")))
        return {};
    std::string newest = std::regex_replace(dict.str(), std::regex("/Encrypt\\s+[0-9]+\\s+[0-9]+\\s+R"), "");
    // Cuts the two characters of the closing ">>" to add /Prev, then closes the dictionary again.
    newest = newest.substr(0, newest.size() - 2) + " /Prev " + start[1].str() + " >>";
    // The new section starts where the old file ended: after 1000 bytes, startxref says 1000.
    const std::size_t section = bytes.size();
    // The table lists nothing but object 0, the head of the free list, so readers find the real
    // objects through /Prev. Its entry must be exactly 20 bytes, which is why a space stands
    // before the line break.
    return bytes + "xref\n0 1\n0000000000 65535 f \ntrailer\n" + newest + "\nstartxref\n" + std::to_string(section) +
           "\n%%EOF\n";
}

// Reference leaves qpdf's file as written; the other two choose which of the functions above
// rewrites it before stamping.
enum class Placement { Reference, InTrailer, EarlierRevision };

// One row of the table. The flag clearMetadata passes nothing to qpdf, it just turns on the
// metadata checks, so it has to agree with the arguments in qpdfEncryption.
struct EncryptionForm {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    std::string name;
    std::vector<std::string> qpdfEncryption; // what follows --encrypt user owner
    Placement placement;
    bool crossReferenceStream;               // object streams and a cross-reference stream: rebuilt
    bool clearMetadata;                      // /EncryptMetadata false
};

// GoogleTest calls this to show a parameter in its messages; without it, it would print the
// struct's raw bytes.
void PrintTo(const EncryptionForm &form, std::ostream *out) { *out << form.name; }

std::vector<EncryptionForm> Forms()
{
    const std::vector<std::string> rc4_40 = {"40"};
    const std::vector<std::string> rc4_128 = {"128", "--use-aes=n"};
    const std::vector<std::string> aes128 = {"128", "--use-aes=y"};
    const std::vector<std::string> aes128Clear = {"128", "--use-aes=y", "--cleartext-metadata"};
    // RC4 at 128 bits normally goes without crypt filters; V4 brings them in, and with them
    // /EncryptMetadata.
    const std::vector<std::string> rc4_128Clear = {"128", "--use-aes=n", "--force-V4", "--cleartext-metadata"};
    const std::vector<std::string> aes256 = {"256"};
    // The same key length as plain "256", but with the older revision 5 of the password scheme in
    // place of 6.
    const std::vector<std::string> aes256r5 = {"256", "--force-R5"};
    return {
        {"Rc4_40_Reference", rc4_40, Placement::Reference, false, false},
        {"Rc4_40_InTrailer", rc4_40, Placement::InTrailer, false, false},
        {"Rc4_128_InTrailer", rc4_128, Placement::InTrailer, false, false},
        {"Aes128_InTrailer", aes128, Placement::InTrailer, false, false},
        {"Aes256_InTrailer", aes256, Placement::InTrailer, false, false},
        {"Aes256R5_InTrailer", aes256r5, Placement::InTrailer, false, false},
        {"Aes128_ClearMetadata_Reference", aes128Clear, Placement::Reference, false, true},
        {"Aes128_ClearMetadata_InTrailer", aes128Clear, Placement::InTrailer, false, true},
        {"Rc4_40_EarlierRevision", rc4_40, Placement::EarlierRevision, false, false},
        {"Aes256_EarlierRevision", aes256, Placement::EarlierRevision, false, false},
        {"Rc4_40_Stream", rc4_40, Placement::Reference, true, false},
        {"Aes128_Stream", aes128, Placement::Reference, true, false},
        {"Aes256_Stream", aes256, Placement::Reference, true, false},
        {"Aes128_ClearMetadata_Stream", aes128Clear, Placement::Reference, true, true},
        {"Rc4_128_V4_ClearMetadata_Stream", rc4_128Clear, Placement::Reference, true, true},
    };
}

// Stamps through the shared helper of the same name, giving the password for both of its leading
// options. A message left in error fails the test even when the result is 1.
int StampEveryPage(const std::filesystem::path &file, const std::string &password)
{
    engine::TextStampParams params;
    engine::InitTextStampParams(params);
    params.fontName = "Helvetica";
    // \p becomes the page number, so the second page reads "Stamped page 2", which the test looks
    // for.
    params.text = "Stamped page \\p";
    params.positionX = params.positionY = engine::kBottomLeft;
    std::string error;
    testing_support::EveryPageOptions options{password, password, {}, &error};
    const int result = testing_support::StampEveryPage(
        file, [&](engine::StampJob &job) { job.AddTextStamp(params); }, options);
    EXPECT_EQ(error, "");
    return result;
}

// Returns qpdf's report as text to compare. The exit code is not looked at, so a failure shows in
// the text alone.
std::string EncryptionSummary(const std::filesystem::path &file)
{
    std::string shown =
        RunProgram({"qpdf", "--show-encryption", "--password=" + std::string(kUserPassword), file.string()}).output;
    // What qpdf computes from the password differs by nothing but the key it prints.
    return std::regex_replace(shown, std::regex("(User|Owner) password = [^\\n]*\\n"), "");
}

class EncryptionForms : public ::testing::TestWithParam<EncryptionForm> {};

TEST_P(EncryptionForms, KeptAndReadableEverywhere)
{
    const EncryptionForm &form = GetParam();
    TempDir dir;
    WriteFile(dir / "plain.pdf", PlainDocument());
    const std::filesystem::path file = dir / "encrypted.pdf";
    // qpdf refuses to write RC4 without --allow-weak-crypto.
    std::vector<std::string> args = {"qpdf", "--allow-weak-crypto", "--encrypt", kUserPassword, kOwnerPassword};
    args.insert(args.end(), form.qpdfEncryption.begin(), form.qpdfEncryption.end());
    // Ends the encryption options; what follows is read as general options and file names.
    args.push_back("--");
    // Object streams need a cross-reference stream; disabling them gives the classic table and
    // trailer that the rewrites search.
    args.push_back(form.crossReferenceStream ? "--object-streams=generate" : "--object-streams=disable");
    args.push_back((dir / "plain.pdf").string());
    args.push_back(file.string());
    const CommandResult made = RunProgram(args);
    ASSERT_EQ(made.exitCode, 0) << made.output;
    const std::string encryptionBefore = EncryptionSummary(file);
    if (form.placement == Placement::InTrailer) {
        const std::string moved = EncryptDictionaryInTrailer(ReadFile(file));
        ASSERT_FALSE(moved.empty());
        WriteFile(file, moved);
        // Proves the rewritten file is readable before it is stamped, so a later failure points at
        // the stamping.
        ASSERT_EQ(PdfinfoPages(file, kUserPassword), 2) << "the fixture reads as it should";
        ASSERT_EQ(EncryptionSummary(file), encryptionBefore);
    } else if (form.placement == Placement::EarlierRevision) {
        const std::string appended = EncryptOnlyInEarlierRevision(ReadFile(file));
        ASSERT_FALSE(appended.empty());
        WriteFile(file, appended);
        ASSERT_EQ(RunProgram({"pdfinfo", file.string()}).exitCode, 0) << "readers take the fixture as unencrypted";
    }
    // Read after any rewrite, since the prefix check below must start from the bytes that were
    // stamped.
    const std::string before = ReadFile(file);
    if (form.clearMetadata) {
        ASSERT_NE(before.find("MetadataMarker"), std::string::npos) << "the fixture keeps its metadata in the clear";
    }

    ASSERT_EQ(StampEveryPage(file, kUserPassword), 1);

    const std::string after = ReadFile(file);
    // With a classic table the stamp is appended as an update; a file with a cross-reference
    // stream is rebuilt, so its bytes may all change.
    if (!form.crossReferenceStream) {
        EXPECT_EQ(after.compare(0, before.size(), before), 0) << "the original bytes stay a prefix";
    }
    std::string report;
    const int check = QpdfCheck(file, kUserPassword, &report);
    // qpdf exits with 0 when it finds nothing and 3 when it has warnings alone; errors give 2.
    EXPECT_TRUE(check == 0 || check == 3) << report;
    // For the EarlierRevision rows this asks more than keeping things as they were: the newest
    // trailer had lost /Encrypt, and the stamped file must name it again.
    EXPECT_EQ(EncryptionSummary(file), encryptionBefore);
    // poppler and MuPDF both decrypt the original text and the stamp.
    const std::string text = PdfText(file, 0, kUserPassword);
    EXPECT_NE(text.find("Original first page"), std::string::npos) << text;
    EXPECT_NE(text.find("Original second page"), std::string::npos) << text;
    EXPECT_NE(text.find("Stamped page 2"), std::string::npos) << text;
    // "-o -" sends the text to standard output, where RunProgram collects it.
    const CommandResult mupdf =
        RunProgram({"mutool", "draw", "-p", kUserPassword, "-F", "txt", "-o", "-", file.string()});
    EXPECT_NE(mupdf.output.find("Original second page"), std::string::npos) << mupdf.output;
    EXPECT_NE(mupdf.output.find("Stamped page 2"), std::string::npos) << mupdf.output;
    // Run without a password, so it has to fail. For the EarlierRevision rows the same command
    // succeeded before stamping.
    EXPECT_NE(RunProgram({"pdfinfo", file.string()}).exitCode, 0) << "the file still asks for its password";
    if (form.clearMetadata) {
        EXPECT_NE(after.find("MetadataMarker"), std::string::npos) << "metadata stays in the clear";
        // qpdf reads it as the key and /EncryptMetadata say (poppler cannot: it decrypts it anyway).
        const std::filesystem::path plain = dir / "decrypted.pdf";
        // --qdf writes streams uncompressed, so the marker can be found by a plain search.
        RunProgram({"qpdf", "--password=" + std::string(kUserPassword), "--decrypt", "--qdf", "--object-streams=disable",
                    file.string(), plain.string()});
        EXPECT_NE(ReadFile(plain).find("MetadataMarker"), std::string::npos);
    }
}

// The row's name ends the test's name, as in
// Forms/EncryptionForms.KeptAndReadableEverywhere/Aes256_Stream.
INSTANTIATE_TEST_SUITE_P(Forms, EncryptionForms, ::testing::ValuesIn(Forms()),
                         [](const ::testing::TestParamInfo<EncryptionForm> &info) { return info.param.name; });

} // namespace
