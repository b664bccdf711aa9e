#include "app/gui/installed_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace gui {

QString InstalledFilePath(const QString &name, const QString &programFolder)
{
    const QDir program(programFolder);
    // PLATTERO_DATA_FROM_BIN: share/plattero as seen from bin, "../share/plattero" (set by CMake).
    const QStringList candidates = {
        program.filePath(QStringLiteral(PLATTERO_DATA_FROM_BIN "/") + name),
        program.filePath(name),
    };
    for (const QString &path : candidates) {
        if (QFileInfo(path).isFile())
            return QDir::cleanPath(path);
    }
    return QStandardPaths::locate(QStandardPaths::GenericDataLocation, QStringLiteral("plattero/") + name);
}

QString InstalledFilePath(const QString &name)
{
    return InstalledFilePath(name, QCoreApplication::applicationDirPath());
}

QString HelpFilePath() { return InstalledFilePath(QStringLiteral("help.html")); }

} // namespace gui
