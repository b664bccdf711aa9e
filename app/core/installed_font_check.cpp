#include "app/core/installed_font_check.h"

#include "platform/system_fonts.h"

#include <algorithm>
#include <cctype>

namespace app {

namespace {

bool SameIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

InstalledFontCheck CheckInstalledFont(std::string_view name)
{
    InstalledFontCheck check;
    const std::vector<std::string> families = platform::InstalledFontFamilies();
    if (std::any_of(families.begin(), families.end(), [&](const std::string &f) { return SameIgnoringCase(f, name); })) {
        check.installed = true;
        return check;
    }
    // A font may go by several family names; the one the matcher picks decides.
    if (const auto face = platform::MatchFontFace(name)) {
        check.installed = SameIgnoringCase(face->family, name);
        if (!check.installed)
            check.substitute = face->family;
    }
    return check;
}

std::string FontNotInstalledNote(std::string_view name, const InstalledFontCheck &check)
{
    std::string note = "the font '" + std::string(name) + "' is not installed; ";
    note += check.substitute.empty() ? "no font is found for it" : check.substitute + " is used in its place";
    return note + ".";
}

} // namespace app
