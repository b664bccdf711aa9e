// The desktop program's command line: the PDF files to list (as a file manager's "Open With" passes
// them), --help and --version. Qt's own options (-platform, -style, ...) are taken by QApplication
// before these are read.
#pragma once

#include <QString>
#include <QStringList>

namespace gui {

struct CommandLine {
    bool help = false;
    bool version = false;
    QStringList files;
    QString error; // an option we do not know; empty when the command line is fine
};

// args without the program's name. "--" ends the options: every later argument is a file.
CommandLine ParseCommandLine(const QStringList &args);

QString CommandLineHelp();

} // namespace gui
