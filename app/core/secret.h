// A password held in memory: its bytes are overwritten before the memory is given back, also
// when it is copied, moved or reassigned. Once a program holds one, it writes no core file.
#pragma once

#include <string>
#include <string_view>

namespace app {

class Secret {
public:
    Secret() = default;
    explicit Secret(std::string_view text);
    Secret(const Secret &other);
    Secret(Secret &&other) noexcept;
    Secret &operator=(const Secret &other);
    Secret &operator=(Secret &&other) noexcept;
    ~Secret();

    bool empty() const { return text_.empty(); }
    // For handing the password to the engine; never log or print it.
    const std::string &Reveal() const { return text_; }
    const char *c_str() const { return text_.c_str(); }

    void Clear();

private:
    std::string text_;
};

// Overwrites the bytes of a string (its whole buffer, not only its size) and empties it.
void WipeString(std::string &text);

} // namespace app
