#include "tests/support/signed_documents.h"

#include "tests/support/test_files.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace testing_support {

namespace {

bool Ran(const std::vector<std::string> &argv, std::string *log)
{
    const CommandResult result = RunProgram(argv);
    if (log)
        *log += argv.front() + ": " + result.output + "\n";
    return result.exitCode == 0;
}

std::unique_ptr<TestSigner> MakeSigner(std::string *problem)
{
    auto signer = std::make_unique<TestSigner>();
    char pattern[] = "/tmp/plattero-signer-XXXXXX";
    if (!mkdtemp(pattern)) {
        *problem = "no temporary folder";
        return nullptr;
    }
    signer->folder = pattern;
    const std::filesystem::path nss = signer->folder / "nss";
    std::filesystem::create_directories(nss);
    signer->nssDatabase = "sql:" + nss.string();
    signer->certificate = signer->folder / "cert.pem";
    signer->key = signer->folder / "key.pem";
    const std::string p12 = (signer->folder / "id.p12").string();
    std::string log;
    const bool made =
        Ran({"certutil", "-N", "-d", signer->nssDatabase, "--empty-password"}, &log) &&
        Ran({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-keyout", signer->key.string(), "-out",
             signer->certificate.string(), "-days", "3650", "-nodes", "-subj", "/CN=Test Signer"},
            &log) &&
        Ran({"openssl", "pkcs12", "-export", "-inkey", signer->key.string(), "-in", signer->certificate.string(),
             "-out", p12, "-passout", "pass:", "-name", "signer"},
            &log) &&
        Ran({"pk12util", "-i", p12, "-d", signer->nssDatabase, "-W", ""}, &log);
    if (!made) {
        *problem = "the test signer cannot be made (certutil, pk12util and openssl are needed): " + log;
        return nullptr;
    }
    return signer;
}

std::string Hex(const std::string &bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    for (unsigned char c : bytes) {
        hex.push_back(digits[c >> 4]);
        hex.push_back(digits[c & 15]);
    }
    return hex;
}

std::string Padded(long long value)
{
    std::string text = std::to_string(value);
    return text + std::string(10 - text.size(), ' ');
}

} // namespace

const TestSigner *TestSigner::Get(std::string *problem)
{
    static std::string why;
    static const std::unique_ptr<TestSigner> signer = MakeSigner(&why);
    if (!signer && problem)
        *problem = why;
    return signer.get();
}

bool TestSigner::AddSignature(const std::filesystem::path &in, const std::filesystem::path &out,
                              const std::string &field, const std::string &userPassword, std::string *log) const
{
    std::vector<std::string> argv = {"pdfsig", "-add-signature", "-nssdir", nssDatabase, "-nick", "signer",
                                     "-new-signature-field-name", field};
    if (!userPassword.empty()) {
        argv.push_back("-upw");
        argv.push_back(userPassword);
    }
    argv.push_back(in.string());
    argv.push_back(out.string());
    return Ran(argv, log) && std::filesystem::exists(out);
}

bool TestSigner::WriteCertifiedPdf(const std::filesystem::path &out, int permissions, std::string *log) const
{
    constexpr std::size_t kSignatureHex = 16384;
    const std::string content = "BT /F1 24 Tf 72 700 Td (Contract text) Tj ET";
    const std::string placeholder = "[0 " + Padded(0) + " " + Padded(0) + " " + Padded(0) + "]";
    std::map<int, std::string> objects = {
        {1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [6 0 R] /SigFlags 3 >> /Perms << /DocMDP 7 0 R >> >>"},
        {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
        {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R /Annots [6 0 R] "
            "/Resources << /Font << /F1 5 0 R >> >> >>"},
        {4, "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream"},
        {5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
        {6, "<< /Type /Annot /Subtype /Widget /FT /Sig /T (Certification) /Rect [0 0 0 0] /F 132 /P 3 0 R /V 7 0 R >>"},
        {7, "<< /Type /Sig /Filter /Adobe.PPKLite /SubFilter /adbe.pkcs7.detached /Name (Test Certifier) "
            "/M (D:20261218100000Z) /Reference [<< /Type /SigRef /TransformMethod /DocMDP /TransformParams "
            "<< /Type /TransformParams /P " + std::to_string(permissions) + " /V /1.2 >> >>] /ByteRange " + placeholder +
            " /Contents <" + std::string(kSignatureHex, '0') + "> >>"},
    };
    std::string pdf = ClassicPdf(objects);
    const std::size_t contents = pdf.find("/Contents <", pdf.find("/Type /Sig")) + 10;
    const std::size_t contentsEnd = pdf.find('>', contents) + 1;
    const std::string range = "[0 " + Padded(static_cast<long long>(contents)) + " " +
                              Padded(static_cast<long long>(contentsEnd)) + " " +
                              Padded(static_cast<long long>(pdf.size() - contentsEnd)) + "]";
    pdf.replace(pdf.find(placeholder), placeholder.size(), range);
    const std::filesystem::path signedBytes = folder / (out.filename().string() + ".tbs");
    const std::filesystem::path signature = folder / (out.filename().string() + ".p7s");
    WriteFile(signedBytes, pdf.substr(0, contents) + pdf.substr(contentsEnd));
    if (!Ran({"openssl", "cms", "-sign", "-binary", "-md", "sha256", "-in", signedBytes.string(), "-signer",
              certificate.string(), "-inkey", key.string(), "-outform", "DER", "-out", signature.string()},
             log))
        return false;
    const std::string hex = Hex(ReadFile(signature));
    if (hex.size() > kSignatureHex)
        return false;
    pdf.replace(contents + 1, hex.size(), hex);
    WriteFile(out, pdf);
    return true;
}

SignatureVerdicts VerifySignatures(const std::filesystem::path &file, const TestSigner &signer,
                                   const std::string &userPassword)
{
    std::vector<std::string> argv = {"pdfsig", "-nssdir", signer.nssDatabase, "-nocert"};
    if (!userPassword.empty()) {
        argv.push_back("-upw");
        argv.push_back(userPassword);
    }
    argv.push_back(file.string());
    SignatureVerdicts verdicts;
    verdicts.output = RunProgram(argv).output;
    for (std::size_t at = verdicts.output.find("Signature #"); at != std::string::npos;
         at = verdicts.output.find("Signature #", at + 1))
        ++verdicts.signatures;
    for (std::size_t at = verdicts.output.find("Signature is Valid."); at != std::string::npos;
         at = verdicts.output.find("Signature is Valid.", at + 1))
        ++verdicts.valid;
    return verdicts;
}

} // namespace testing_support
