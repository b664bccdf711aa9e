// Signed documents made at test time: a self-signed signer (openssl) in an NSS database
// (certutil, pk12util), approval signatures added by pdfsig, and certified documents whose
// DocMDP signature is written here and signed with openssl cms.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace testing_support {

class TestSigner {
public:
    // The process's signer, made once; nothing (with the reason in `problem`) when a tool fails.
    static const TestSigner *Get(std::string *problem = nullptr);

    // Adds a signature in a new field `field` to `in`, written to `out` (pdfsig -add-signature).
    bool AddSignature(const std::filesystem::path &in, const std::filesystem::path &out, const std::string &field,
                      const std::string &userPassword = "", std::string *log = nullptr) const;

    // A one-page certified document ("Contract text" on the page) whose certification permits
    // `permissions` (1, 2 or 3), signed by this signer with the name "Test Certifier".
    bool WriteCertifiedPdf(const std::filesystem::path &out, int permissions, std::string *log = nullptr) const;

    std::filesystem::path folder;
    std::string nssDatabase;   // "sql:<folder>/nss"
    std::filesystem::path certificate, key;
};

// pdfsig's verdicts: how many signatures it lists, and how many it finds valid.
struct SignatureVerdicts {
    int signatures = 0;
    int valid = 0;
    std::string output;
};
SignatureVerdicts VerifySignatures(const std::filesystem::path &file, const TestSigner &signer,
                                   const std::string &userPassword = "");

} // namespace testing_support
