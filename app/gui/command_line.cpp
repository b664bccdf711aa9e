#include "app/gui/command_line.h"

namespace gui {

CommandLine ParseCommandLine(const QStringList &args)
{
    CommandLine line;
    bool optionsEnd = false;
    for (const QString &arg : args) {
        if (optionsEnd || !arg.startsWith(QLatin1Char('-')) || arg == QLatin1String("-")) {
            line.files << arg;
        } else if (arg == QLatin1String("--")) {
            optionsEnd = true;
        } else if (arg == QLatin1String("-h") || arg == QLatin1String("--help")) {
            line.help = true;
        } else if (arg == QLatin1String("--version")) {
            line.version = true;
        } else if (line.error.isEmpty()) {
            line.error = QStringLiteral("unknown option '%1'. Run 'plattero --help' to see the options.").arg(arg);
        }
    }
    return line;
}

QString CommandLineHelp()
{
    return QStringLiteral(
        "Usage: plattero [options] [FILE...]\n"
        "\n"
        "Stamps batches of PDF files with text, picture and line stamps, in a window.\n"
        "The files named are listed in it; when Plattero is running already, its window\n"
        "comes to the front and lists them.\n"
        "\n"
        "Options:\n"
        "  -h, --help     show this text\n"
        "  --version      show the version (and the git revision it was built from)\n"
        "\n"
        "Qt's own options, such as -platform NAME or -style NAME, are taken too.\n"
        "Stamping from scripts: plattero-cli --help.\n");
}

} // namespace gui
