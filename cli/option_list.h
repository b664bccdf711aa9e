// Every option of plattero-cli and the kind of value it takes: the parser learns from this list which
// options exist and which take a value, and the shell completions (bash, zsh, fish) are generated
// from it at build time. A new option is added here, parsed in options.cpp and described in
// HelpText() (which is also the manual page).
#pragma once

#include <array>
#include <span>
#include <string_view>

namespace cli {

enum class OptionValue {
    None,   // a switch
    Text,   // any text (completion offers nothing)
    File,   // a file name
    Folder, // a folder name
    Word,   // one of `words` (completion offers them)
    Font,   // a font name: the standard ones are offered, any installed font is taken
};

struct OptionSpec {
    std::string_view name; // "--mode", "-0"
    OptionValue value;
    std::span<const std::string_view> words; // OptionValue::Word: the values offered
    std::string_view summary;                // one line for the completion menus
};

// The names a quick stamp's --position takes, in the order of the profile's spos values.
inline constexpr std::array<std::string_view, 9> kPositions = {
    "top-left",    "top-center",  "top-right",     "center-left",  "center",
    "center-right", "bottom-left", "bottom-center", "bottom-right",
};

// The standard fonts, spelled as the profile stores them.
inline constexpr std::array<std::string_view, 14> kStandardFonts = {
    "Times-Roman",       "Times-Bold",            "Times-Italic",        "Times-BoldItalic", "Courier",
    "Courier-Bold",      "Courier-Oblique",       "Courier-BoldOblique", "Helvetica",        "Helvetica-Bold",
    "Helvetica-Oblique", "Helvetica-BoldOblique", "Symbol",              "ZapfDingbats",
};

std::span<const OptionSpec> OptionList();

// The option of that name, or null.
const OptionSpec *FindOption(std::string_view name);

} // namespace cli
