/*
 * Tells whether a font name is installed and words the note for one that is not. The family list
 * is searched first; only a name missing from it goes to the matcher, whose answer either confirms
 * the name or becomes the substitute.
 */
#include "app/core/installed_font_check.h"

#include "platform/system_fonts.h"
#include "platform/text_encoding.h"

#include <algorithm>

namespace app {

InstalledFontCheck CheckInstalledFont(std::string_view name)
{
    InstalledFontCheck check;
    const std::vector<std::string> families = platform::InstalledFontFamilies();
    const auto sameName = [&](const std::string &family) { return platform::EqualIgnoringAsciiCase(family, name); };
    if (std::any_of(families.begin(), families.end(), sameName)) {
        check.installed = true;
        return check;
    }
    // A font may go by several family names; the one the matcher picks decides.
    if (const auto face = platform::MatchFontFace(name)) {
        check.installed = platform::EqualIgnoringAsciiCase(face->family, name);
        if (!check.installed)
            check.substitute = face->family;
    }
    // When the matcher finds no face, installed is false and substitute empty, which
    // FontNotInstalledNote words as no font found.
    return check;
}

std::string FontNotInstalledNote(std::string_view name, const InstalledFontCheck &check)
{
    std::string note = "the font '" + std::string(name) + "' is not installed; ";
    note += check.substitute.empty() ? "no font is found for it" : check.substitute + " is used in its place";
    return note + ".";
}

} // namespace app
