// Encrypted documents are stamped with their own key and stay encrypted with the
// same /Encrypt dictionary, /P and /ID.
#include "engine/document.h"
#include "engine/session.h"
#include "stamper/stamper.h"
#include "writer/content_stream.h"
#include "writer/page_update.h"
#include "source/source_document.h"
#include "writer/writer.h"
#include "writer/writer_state.h"
#include "tests/support/corpus.h"
#include "tests/support/pdf_checks.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

namespace {

using namespace testing_support;

// The two passwords can differ: qpdf-128-aes.pdf is stamped with its owner password, while the
// reading tools get the user password.
struct EncryptedFile {
    std::string name;         // file in the test's folder
    std::string password;     // opens it (user or owner)
    std::string userPassword; // what readers are given
};

// GoogleTest finds this function by its name and argument type and prints the file name for a
// failing case, where it would otherwise dump raw bytes.
void PrintTo(const EncryptedFile &file, std::ostream *out) { *out << file.name; }

// Stamps page 1 with a red square and a text in Helvetica, straight through the writer.
int StampFirstPage(const std::filesystem::path &file, const std::string &password)
{
    // The one password is offered in both places, since the test data does not say whether it is
    // the user's or the owner's.
    auto document = engine::Document::Open(file, engine::Passwords{password, password});
    if (!document)
        return document.error().kind == platform::ErrorKind::NeedsPassword ? engine::kOpenNeedsPassword
                                                                           : engine::kOpenFailed;
    writer::Writer *w = document->session().writer.get();
    writer::SourceDocument &source = *document->session().reader;
    // The calls have a fixed order: begin the update of page 1, write the drawing, close that
    // content stream, end the update, then commit.
    if (!writer::BeginPageUpdate(w, source, 1))
        return -10;
    // On a page whose corner is at 0 0, the square covers 5 to 45 in both directions, which takes
    // in the point 20, 20 sampled later. The q and Q pair keeps the red fill from leaking into
    // other content.
    writer::WriteFormatted(w, "q 1 0 0 rg %d %d 40 40 re f Q ", w->page.llx + 5, w->page.lly + 5);
    writer::NextContentStream(w);
    writer::EndPageUpdate(w, source);
    // The drawing bypasses Document::Stamp, so the source is marked as modified by hand before the
    // commit.
    w->source.modified = true;
    return document->Commit() ? 1 : -1;
}

// Finds the value of a key written as an array or as a reference, such as "12 0 R". Each match
// replaces the one before, so the result comes from the last place in the bytes, where the newest
// update stands.
std::string Trailer(const std::string &bytes, const std::string &key)
{
    std::smatch match;
    std::regex pattern("/" + key + "\\s*(\\[[^\\]]*\\]|[0-9]+ [0-9]+ R)");
    std::string last;
    for (auto it = std::sregex_iterator(bytes.begin(), bytes.end(), pattern); it != std::sregex_iterator(); ++it)
        last = (*it)[1];
    return last;
}

std::string ShowEncryption(const std::filesystem::path &file, const std::string &password)
{
    return RunProgram({"qpdf", "--show-encryption", "--password=" + password, file.string()}).output;
}

class EncryptedUpdate : public ::testing::TestWithParam<EncryptedFile> {};

TEST_P(EncryptedUpdate, StampedWithTheSourceKey)
{
    const EncryptedFile &param = GetParam();
    TempDir dir;
    std::filesystem::path file = dir / param.name;
    // A name found in the corpus is copied; any other name is read as a recipe for qpdf.
    if (std::filesystem::exists(CorpusDir() / param.name)) {
        file = CopyCorpusFile(param.name, dir.path());
    } else {
        // name is "qpdf-<bits>-<revision>.pdf": encrypt a plain document with qpdf.
        std::smatch m;
        // "qpdf-128-aes.pdf" gives 128 and "aes", so with the user password "secret" the file is
        // made with the owner password "owner-secret", 128 bits and --use-aes=y.
        std::regex_match(param.name, m, std::regex("qpdf-([0-9]+)-(.*)\\.pdf"));
        std::vector<std::string> args = {"qpdf", "--allow-weak-crypto", "--encrypt", param.userPassword,
                                         "owner-" + param.userPassword, m[1]};
        // The cipher is a choice at 128 bits only: qpdf uses RC4 for 40 bits and AES for 256.
        if (m[1] == "128")
            args.push_back(m[2] == "aes" ? "--use-aes=y" : "--use-aes=n");
        args.push_back("--");
        args.push_back(WritePlainPdf(dir.path(), "plain.pdf", 3).string());
        args.push_back(file.string());
        ASSERT_EQ(RunProgram(args).exitCode, 0);
    }
    const std::string before = ReadFile(file);
    const std::string encryptionBefore = ShowEncryption(file, param.password);
    const std::string textBefore = PdfText(file, 1, param.userPassword);

    ASSERT_EQ(StampFirstPage(file, param.password), 1);

    const std::string after = ReadFile(file);
    // This has to hold before the checks below, which cut the original's length off the front and
    // take the rest as the update.
    ASSERT_EQ(after.compare(0, before.size(), before), 0);
    std::string report;
    int check = QpdfCheck(file, param.password, &report);
    // qpdf exits with 3 for warnings without errors, which is accepted here.
    EXPECT_TRUE(check == 0 || check == 3) << report;
    EXPECT_EQ(ShowEncryption(file, param.password), encryptionBefore);
    // Searching just the appended bytes shows that the update names the encryption dictionary
    // itself.
    EXPECT_EQ(Trailer(after.substr(before.size()), "Encrypt"), Trailer(before, "Encrypt"));
    // Reduces an ID to its hex digits in capitals, so that "[<0a1b> <0a1b>]" and "[<0A1B><0A1B>]"
    // compare equal despite spacing and case.
    auto hexId = [](std::string id) {
        id.erase(std::remove_if(id.begin(), id.end(), [](char c) { return !isxdigit(static_cast<unsigned char>(c)); }),
                 id.end());
        for (char &c : id)
            c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
        return id;
    };
    EXPECT_EQ(hexId(Trailer(after.substr(before.size()), "ID")), hexId(Trailer(before, "ID")));
    EXPECT_EQ(PdfText(file, 1, param.userPassword), textBefore) << "page content decrypts";
    Rgb corner = PixelAt(file, 1, 20, 20, param.userPassword);
    EXPECT_GT(corner.r, 200);
    // White paper would pass the check on red but has green at 255, so the low green value is what
    // proves the square was drawn.
    EXPECT_LT(corner.g, 60) << "the stamp's stream decrypts";
    if (!param.userPassword.empty()) {
        EXPECT_NE(RunProgram({"pdfinfo", file.string()}).exitCode, 0) << "still needs its password";
    }
}

std::vector<EncryptedFile> EncryptedFiles()
{
    std::vector<EncryptedFile> files;
    for (const auto &entry : LoadCorpusManifest()) {
        if (entry.encryption == "none" || entry.xref == "stream")
            continue;
        std::string password = entry.userPassword.empty() ? entry.ownerPassword : entry.userPassword;
        // Skips an entry when both of its passwords are empty.
        if (password.empty() && entry.ownerPassword.empty())
            continue;
        files.push_back({entry.file, password, entry.userPassword});
    }
    files.push_back({"qpdf-40-rc4.pdf", "secret", "secret"});
    files.push_back({"qpdf-128-rc4.pdf", "secret", "secret"});
    // The password is "owner-" plus the user password, as the test body builds it, so this case
    // opens the file as its owner.
    files.push_back({"qpdf-128-aes.pdf", "owner-secret", "secret"});
    files.push_back({"qpdf-256-aes.pdf", "secret", "secret"});
    return files;
}

INSTANTIATE_TEST_SUITE_P(Files, EncryptedUpdate, ::testing::ValuesIn(EncryptedFiles()),
                         [](const ::testing::TestParamInfo<EncryptedFile> &info) {
                             // Test names may hold only letters, digits and underscores, so ".pdf"
                             // is cut off and the rest replaced: "qpdf-128-aes.pdf" becomes
                             // "qpdf_128_aes". The results must stay distinct.
                             std::string name = info.param.name.substr(0, info.param.name.size() - 4);
                             for (char &c : name)
                                 if (!isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

} // namespace
