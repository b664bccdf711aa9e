// The signatures a document carries: signature fields with a value, and a certification
// (a DocMDP signature) with the changes it permits. Read from the source as poppler sees it.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace writer {

struct SourceDocument;

struct SignatureFound {
    std::string field;       // the field's full name
    std::string signer;      // /Name, else the signer certificate's common name; empty when unknown
    std::string signedAt;    // /M, else the signed signing time, as "YYYY-MM-DD HH:MM:SS ..."; may be empty
};

// What a certification lets a later revision change.
enum class CertifiedChanges {
    None = 1,                // no change at all
    FormsAndSignatures = 2,  // filling in forms and signing
    Annotations = 3,         // and annotations
};

struct DocumentSignatures {
    std::vector<SignatureFound> signatures;
    std::optional<CertifiedChanges> certification;
    bool Signed() const { return !signatures.empty(); }
};

DocumentSignatures ReadSignatures(SourceDocument &source);

// A PDF text string (UTF-16 with its byte order mark, else PDFDocEncoding) as UTF-8.
std::string Utf8FromPdfText(const std::string &bytes);

} // namespace writer
