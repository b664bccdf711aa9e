// The encryption of a document being written, as the writer keeps it: filled once
// (from an encrypted source, or from passwords of our own) and then used for every
// string and stream that is written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace security {

// The numbers are those of the source's encryption kind.
enum class EncryptionMode : int {
    None = 0,
    Rc4V1 = 1,  // RC4, /V 1
    Rc4 = 2,    // RC4, any other /V
    Aes128 = 3, // AES-128 (crypt filter AESV2)
    Aes256 = 4, // AES-256 source (revision 6): the file key itself is the object key
};

// The mode for an encryption kind 0..4; nothing for any other value.
std::optional<EncryptionMode> EncryptionModeFromKind(int kind);

struct EncryptionState {
    EncryptionMode mode = EncryptionMode::None;
    long encryptionObject = 0;    // object number of the /Encrypt dictionary, 0 until known
    std::int32_t permissions = 0; // /P
    std::size_t keyLength = 0;    // file key length in bytes (/Length / 8)
    std::string ownerValue;       // /O: 32 bytes (48 for AES-256 sources)
    std::string userValue;        // /U: 32 bytes (48 for AES-256 sources)
    std::string fileKey;          // exactly the key's bytes: 5..16, or 32 for AES-256
    std::string identifier;       // first /ID element, the one the key is derived with (16 bytes when ours)
    bool identifierSet = false;
    std::string secondIdentifier; // second /ID element of a source updated in place
    // What the crypt filters leave in the clear: /StrF or /StmF naming /Identity (or a
    // filter whose /CFM is /None), /EncryptMetadata false, /EFF for embedded files.
    bool encryptStrings = true;
    bool encryptStreams = true;
    bool encryptMetadata = true;
    bool encryptEmbeddedFiles = true;
};

// Whether strings and streams can be encrypted with this state: mode None, or a
// file key that fits the mode (RC4 5..16 bytes, AES-128 16, AES-256 32).
// The writer checks this once after filling the state.
bool IsUsable(const EncryptionState &state);

} // namespace security
