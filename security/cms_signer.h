// Who signed: the signer's common name and signing time from the CMS (PKCS #7) signed data that a
// PDF signature holds. Only read, never verified: the names go into a note for the user, and the
// bytes come from the document, so every length and nesting is bounded.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace security {

struct CmsSigner {
    std::string commonName;      // the signer certificate's subject CN (UTF-8); empty when none
    std::string signingTime;     // the signed attribute's time as "YYYY-MM-DD HH:MM:SS UTC"; empty when none
};

// Nothing when `der` is not CMS signed data that can be read.
std::optional<CmsSigner> ReadCmsSigner(std::string_view der);

} // namespace security
