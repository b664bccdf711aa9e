// Whether a font name the user gave names an installed font. An unknown name is not an error:
// the font matcher draws the text in another font, and the user is told which.
#pragma once

#include <string>
#include <string_view>

namespace app {

struct InstalledFontCheck {
    bool installed = false;
    std::string substitute;  // the family drawn instead when not installed; empty when none is found
};

// Compares the name, without regard to ASCII case, with the installed font families.
InstalledFontCheck CheckInstalledFont(std::string_view name);

// "the font 'Name' is not installed; Substitute is used in its place." (or "...; no font is found
// for it" when nothing is installed at all).
std::string FontNotInstalledNote(std::string_view name, const InstalledFontCheck &check);

} // namespace app
