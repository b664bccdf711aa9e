#include "app/core/secret.h"

#include "platform/core_dumps.h"

#include <cstring>

namespace app {

void WipeString(std::string &text)
{
    // The whole capacity: a shorter text may follow a longer one in the same buffer.
    text.resize(text.capacity());
    explicit_bzero(text.data(), text.size());
    text.clear();
}

Secret::Secret(std::string_view text)
{
    // A crash must not write the password into a core file.
    if (!text.empty())
        platform::KeepSecretsOutOfCoreDumps();
    // Room for the whole text at once, so no growing leaves a copy behind.
    text_.reserve(text.size());
    text_.assign(text.data(), text.size());
}

Secret::Secret(const Secret &other) : Secret(std::string_view(other.text_)) {}

// A moved long text hands over its buffer; a short one leaves its bytes in the other's inline
// buffer, which Clear() then overwrites.
Secret::Secret(Secret &&other) noexcept : text_(std::move(other.text_)) { other.Clear(); }

Secret &Secret::operator=(const Secret &other)
{
    if (this != &other) {
        Clear();
        text_.reserve(other.text_.size());
        text_.assign(other.text_);
    }
    return *this;
}

Secret &Secret::operator=(Secret &&other) noexcept
{
    if (this != &other) {
        Clear();
        text_ = std::move(other.text_);
        other.Clear();
    }
    return *this;
}

Secret::~Secret() { Clear(); }

void Secret::Clear() { WipeString(text_); }

} // namespace app
