// plattero: the desktop program. It has no command-line options.
#include "app/gui/icons.h"
#include "app/gui/main_window.h"
#include "app/gui/single_instance.h"
#include "engine/poppler_globals.h"

#include <QApplication>

#include <csignal>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Plattero"));
    QApplication::setOrganizationName(QStringLiteral("Corvane"));

    // Another copy is running: it shows its window, and this one ends at once, showing nothing.
    gui::SingleInstance instance;
    if (!instance.Acquire()) {
        instance.ActivateRunning();
        return 0;
    }

    // A file size limit makes a write fail (and its update be undone) instead of killing us.
    std::signal(SIGXFSZ, SIG_IGN);
    // One set of poppler parameters for every file listed and stamped.
    const engine::PopplerGlobalsScope popplerGlobals;
    QApplication::setWindowIcon(gui::AppIcon());
    gui::MainWindow window;
    QObject::connect(&instance, &gui::SingleInstance::activationRequested, &window, &gui::MainWindow::BringToFront);
    window.show();
    return QApplication::exec();
}
