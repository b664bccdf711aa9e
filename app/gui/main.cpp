// plattero: the desktop program. Its command line names files to list (see command_line.h).
#include "app/gui/command_line.h"
#include "app/gui/icons.h"
#include "app/gui/main_window.h"
#include "app/gui/single_instance.h"
#include "build_revision.h"
#include "engine/poppler_globals.h"
#include "platform/version.h"

#include <QApplication>
#include <QTimer>

#include <csignal>
#include <cstdio>

namespace {

QStringList Arguments(int argc, char *argv[])
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    return args;
}

} // namespace

int main(int argc, char *argv[])
{
    // --help and --version answer without a display (Qt's own options are not taken away yet, so
    // anything else waits for the parse below).
    const gui::CommandLine early = gui::ParseCommandLine(Arguments(argc, argv));
    if (early.help) {
        std::fputs(gui::CommandLineHelp().toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (early.version) {
        std::printf("plattero %s\n", platform::VersionWithRevision(PLATTERO_REVISION).c_str());
        return 0;
    }

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Plattero"));
    QApplication::setOrganizationName(QStringLiteral("Corvane"));
    QApplication::setApplicationVersion(QString::fromStdString(platform::VersionWithRevision(PLATTERO_REVISION)));
    // The desktop entry's name: the window is matched to its entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("plattero"));
    const gui::CommandLine line = gui::ParseCommandLine(QApplication::arguments().mid(1));
    if (!line.error.isEmpty()) {
        std::fprintf(stderr, "plattero: %s\n", line.error.toLocal8Bit().constData());
        return 2;
    }

    // Another copy is running: it shows its window and lists the files, and this one ends at once,
    // showing nothing.
    gui::SingleInstance instance;
    if (!instance.Acquire()) {
        instance.ActivateRunning(line.files);
        return 0;
    }

    // A file size limit makes a write fail (and its update be undone) instead of killing us.
    std::signal(SIGXFSZ, SIG_IGN);
    // One set of poppler parameters for every file listed and stamped.
    const engine::PopplerGlobalsScope popplerGlobals;
    QApplication::setWindowIcon(gui::AppIcon());
    gui::MainWindow window;
    QObject::connect(&instance, &gui::SingleInstance::activationRequested, &window, [&window](const QStringList &files) {
        window.BringToFront();
        window.AddGivenFiles(files);
    }, Qt::QueuedConnection);
    window.show();
    if (!line.files.isEmpty()) {
        // Once the window shows: a file may ask for its password.
        QTimer::singleShot(0, &window, [&window, files = line.files] { window.AddGivenFiles(files); });
    }
    return QApplication::exec();
}
