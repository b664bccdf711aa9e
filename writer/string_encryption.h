// Strings of an encrypted output, encrypted for the object that holds them.
#pragma once

#include <string>
#include <string_view>

namespace writer {

struct Writer;

bool IsOutputEncrypted(const Writer *writer);
// The bytes encrypted with the key of object (number, generation); unchanged when
// the output is not encrypted.
std::string EncryptString(Writer *writer, std::string_view bytes, long objectNumber, int generation);

// What a stream of this kind holds, for the crypt filters that may leave it in the clear.
enum class StreamRole { Content, Metadata, EmbeddedFile };
bool AreStreamsEncrypted(const Writer *writer, StreamRole kind = StreamRole::Content);
// A stream's data encrypted for its object; unchanged when such streams stay in the clear.
std::string EncryptStreamData(Writer *writer, std::string_view data, long objectNumber, int generation,
                              StreamRole kind);

} // namespace writer
