/*
 * Makes five-character names out of numbers: clock ticks, a fixed epoch or a document length.
 * Resource prefixes pass the number's decimal digits through MD5, while file names map the digits
 * directly. The same number gives the same name, which is what makes repeatable output possible.
 */
#include "writer/resource_names.h"

#include "platform/clock.h"
#include "writer/writer.h"
#include "writer/writer_state.h"

#include "security/md5.h"

#include <cstring>
#include <ctime>

namespace writer {

namespace {

std::string TickText(std::uint64_t ticks)
{
    std::string text;
    do {
        text.insert(text.begin(), static_cast<char>('0' + ticks % 10));
        ticks /= 10;
    } while (ticks != 0);
    return text;
}

} // namespace

std::uint64_t TickCount()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // 12 s and 345678901 ns give 12345 milliseconds.
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
}

std::string ResourcePrefixFromTicks(std::uint64_t ticks)
{
    // Zero-filled to a fixed 16 bytes, all of which are hashed; digits past the sixteenth are cut
    // off.
    unsigned char block[16] = {};
    std::string text = TickText(ticks);
    std::memcpy(block, text.data(), std::min<std::size_t>(text.size(), sizeof block));
    std::string digest = security::Md5Of(std::string_view(reinterpret_cast<const char *>(block), sizeof block));
    std::string prefix;
    for (int i = 0; i < 5; ++i)
        prefix.push_back(kNameAlphabet[static_cast<unsigned char>(digest[static_cast<std::size_t>(i)]) % 26]);
    return prefix;
}

std::string DrawResourcePrefix(Writer *writer)
{
    // The writer's own digest state is reinitialised for every use.
    if (IsValid(writer))
        writer->digest = security::Md5();
    // Repeatable output: no clock. An update draws its prefix again from the document's length
    // (SetRepeatableResourcePrefix), so stamping a stamped file gives new names.
    if (const auto epoch = platform::SourceDateEpoch())
        return ResourcePrefixFromTicks(static_cast<std::uint64_t>(*epoch));
    return ResourcePrefixFromTicks(TickCount());
}

std::string FileNameFromTicks(std::uint64_t ticks)
{
    std::string text = TickText(ticks);
    std::size_t n = std::max<std::size_t>(text.size(), 5);
    std::string name;
    // Reads the digits from last to first. For 1234, n is 5 and position 4 has no digit, so c is
    // 0; the alphabet indices are then 0, 0, 25, 24, 23.
    for (std::size_t i = 0; i < 5; ++i) {
        std::size_t position = n - 1 - i;
        unsigned char c = position < text.size() ? static_cast<unsigned char>(text[position]) : 0;
        name.push_back(kNameAlphabet[c % 26]);
    }
    return name;
}

std::string NewFileName() { return FileNameFromTicks(TickCount()); }

// Without a source date epoch the prefix stays as it was; a negative length counts as 0.
void SetRepeatableResourcePrefix(Writer *writer, std::int64_t documentLength)
{
    if (IsValid(writer) && platform::SourceDateEpoch())
        writer->resourcePrefix = ResourcePrefixFromTicks(static_cast<std::uint64_t>(documentLength < 0 ? 0 : documentLength));
}

} // namespace writer
