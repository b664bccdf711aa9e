// Characters in a double-byte code page (Shift-JIS, GBK, UHC, Big5), converted from Unicode with
// the C library's iconv.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace fonts {

class CodePage {
public:
    // The converter to the code page iconv knows as `name` ("CP932", "GBK", ...); empty when the
    // C library has no such conversion.
    static std::optional<CodePage> Open(std::string_view name);

    // The bytes of one character in the code page; empty when the code page has no such
    // character (never a substitute such as "?").
    std::optional<std::string> Bytes(char32_t character) const;

private:
    struct Closer {
        void operator()(void *descriptor) const;
    };
    explicit CodePage(void *descriptor) : descriptor_(descriptor) {}
    std::unique_ptr<void, Closer> descriptor_; // an iconv_t
};

} // namespace fonts
