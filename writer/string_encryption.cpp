#include "writer/string_encryption.h"

#include "security/object_cipher.h"
#include "writer/writer.h"
#include "writer/writer_state.h"

namespace writer {

bool IsOutputEncrypted(const Writer *writer)
{
    return IsValid(writer) && writer->encryption.mode != security::EncryptionMode::None;
}

std::string EncryptString(Writer *writer, std::string_view bytes, long objectNumber, int generation)
{
    if (!IsOutputEncrypted(writer) || !writer->encryption.encryptStrings)
        return std::string(bytes);
    return security::EncryptObjectBytes(writer->encryption, objectNumber, generation, bytes);
}

bool AreStreamsEncrypted(const Writer *writer, StreamRole kind)
{
    if (!IsOutputEncrypted(writer))
        return false;
    const security::EncryptionState &state = writer->encryption;
    switch (kind) {
    case StreamRole::Metadata:
        return state.encryptStreams && state.encryptMetadata;
    case StreamRole::EmbeddedFile:
        return state.encryptEmbeddedFiles;
    case StreamRole::Content:
        break;
    }
    return state.encryptStreams;
}

std::string EncryptStreamData(Writer *writer, std::string_view data, long objectNumber, int generation,
                              StreamRole kind)
{
    if (!AreStreamsEncrypted(writer, kind))
        return std::string(data);
    return security::EncryptObjectBytes(writer->encryption, objectNumber, generation, data);
}

} // namespace writer
