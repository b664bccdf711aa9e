// Where the program's own files (its help) are: in share/plattero of the installation the
// executable belongs to (bin/../share/plattero, wherever it was installed), beside the executable
// when it runs from the build tree, or in share/plattero of the XDG data folders.
#pragma once

#include <QString>

namespace gui {

// The file's path, or an empty string when none of those folders holds it. programFolder: the
// executable's folder (another one in tests).
QString InstalledFilePath(const QString &name, const QString &programFolder);
QString InstalledFilePath(const QString &name);

// The help page (help.html).
QString HelpFilePath();

} // namespace gui
