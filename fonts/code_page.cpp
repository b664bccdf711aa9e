#include "fonts/code_page.h"

#include <iconv.h>

#include <array>

namespace fonts {

namespace {

// A character of these code pages takes at most two bytes; room for a few more shows a longer
// answer (a state shift) for what it is.
constexpr std::size_t kRoom = 8;

} // namespace

void CodePage::Closer::operator()(void *descriptor) const { iconv_close(static_cast<iconv_t>(descriptor)); }

std::optional<CodePage> CodePage::Open(std::string_view name)
{
    const std::string target(name);
    iconv_t descriptor = iconv_open(target.c_str(), "UTF-32LE");
    if (descriptor == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    return CodePage(descriptor);
}

std::optional<std::string> CodePage::Bytes(char32_t character) const
{
    if (character == 0 || character > 0x10FFFF || (character >= 0xD800 && character < 0xE000))
        return std::nullopt;
    const auto descriptor = static_cast<iconv_t>(descriptor_.get());
    std::array<char, 4> in{static_cast<char>(character & 0xFF), static_cast<char>((character >> 8) & 0xFF),
                           static_cast<char>((character >> 16) & 0xFF), static_cast<char>(character >> 24)};
    std::string out(kRoom, '\0');
    char *inPointer = in.data();
    std::size_t inLeft = in.size();
    char *outPointer = out.data();
    std::size_t outLeft = out.size();
    iconv(descriptor, nullptr, nullptr, nullptr, nullptr); // the initial state
    // Without //TRANSLIT a character the code page lacks fails (EILSEQ) instead of becoming "?";
    // an irreversible conversion (a look-alike) counts as lacking too.
    if (iconv(descriptor, &inPointer, &inLeft, &outPointer, &outLeft) != 0 || inLeft != 0)
        return std::nullopt;
    if (iconv(descriptor, nullptr, nullptr, &outPointer, &outLeft) == static_cast<std::size_t>(-1))
        return std::nullopt;
    out.resize(out.size() - outLeft);
    if (out.empty())
        return std::nullopt;
    return out;
}

} // namespace fonts
