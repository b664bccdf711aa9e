// Writes the program's icon for the icon theme, from the artwork the program draws itself:
// FOLDER/plattero.svg and FOLDER/plattero-N.png for each size N given.
#include "app/gui/icons.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>

#include <cstdio>

namespace {

bool WriteSvg(const QString &path)
{
    QSvgGenerator svg;
    svg.setFileName(path);
    svg.setSize(QSize(32, 32));
    svg.setViewBox(QRectF(0, 0, 32, 32));
    svg.setTitle(QStringLiteral("Plattero"));
    svg.setDescription(QStringLiteral("A rubber stamp over a page"));
    // Started by hand and not in the constructor, so that a file that cannot be opened is
    // reported. Size and view box are set before that, as the generator writes them at the head of
    // the file.
    QPainter painter;
    if (!painter.begin(&svg))
        return false;
    painter.setRenderHint(QPainter::Antialiasing);
    gui::DrawAppIcon(painter);
    // Ending the painter completes the SVG.
    return painter.end();
}

bool WritePng(const QString &path, int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is saved.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // The artwork is drawn in a square of 32 units, so a size of 48 scales it by 1.5.
        painter.scale(size / 32.0, size / 32.0);
        gui::DrawAppIcon(painter);
    }
    return image.save(path, "PNG");
}

} // namespace

int main(int argc, char *argv[])
{
    // Drawing needs no screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    if (argc < 2) {
        std::fputs("Usage: icon_files FOLDER [SIZE...]\n", stderr);
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    // mkpath(".") makes the folder itself with its parents, and succeeds if it is already there.
    if (!folder.mkpath(QStringLiteral(".")) || !WriteSvg(folder.filePath(QStringLiteral("plattero.svg")))) {
        std::fprintf(stderr, "icon_files: cannot write %s/plattero.svg\n", argv[1]);
        return 1;
    }
    for (int i = 2; i < argc; ++i) {
        // Text that is not a number gives 0, which the test below refuses before anything is
        // painted. Files written earlier in the run stay.
        const int size = QString::fromLocal8Bit(argv[i]).toInt();
        const QString path = folder.filePath(QStringLiteral("plattero-%1.png").arg(size));
        if (size < 1 || !WritePng(path, size)) {
            std::fprintf(stderr, "icon_files: cannot write %s\n", path.toLocal8Bit().constData());
            return 1;
        }
    }
    return 0;
}
