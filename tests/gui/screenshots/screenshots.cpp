// Pictures of the desktop program for the documentation: the main window with files listed, a
// run in progress and the summary after it, the settings sheet's two pages and the three stamp
// editors, each filled with typical values. Usage: plattero-screenshots OUTPUT_FOLDER (a scratch profile and copies
// of corpus files are made in a temporary folder; the user's own profile is not touched).
#include "app/core/profile.h"
#include "app/gui/file_list_view.h"
#include "app/gui/icons.h"
#include "app/gui/image_stamp_editor.h"
#include "app/gui/line_stamp_editor.h"
#include "app/gui/main_window.h"
#include "app/gui/settings_sheet.h"
#include "app/gui/text_stamp_editor.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <cstdio>
#include <filesystem>

namespace {

// Fills a scratch profile with three sample stamps, opens the program's real windows on it and
// stores what they draw as PNG files. Save shows a widget, lets events run for 50 ms so layout and
// painting settle, then grabs it. main prepares the environment first, then the profile and corpus
// copies, and last the windows, since the later steps read what the earlier ones set up. A picture
// or wait that fails clears one flag, the remaining pictures are still tried, and the exit code
// reports the result.
bool Save(QWidget *widget, const QString &folder, const char *name)
{
    widget->show();
    QTest::qWait(50);
    const QString path = QDir(folder).filePath(QLatin1String(name));
    const bool saved = widget->grab().save(path);
    std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(path));
    return saved;
}

// The shared corpus of real PDF files: $PLATTERO_CORPUS_DIR when set, else the folder beside the checkout.
QString CorpusFolder()
{
    // The quoted name is the environment variable, read at run time; the bare name in the next
    // line is a macro from the build, which must be a string literal. A variable set to an empty
    // string counts as unset.
    const QString variable = qEnvironmentVariable("PLATTERO_CORPUS_DIR");
    return variable.isEmpty() ? QStringLiteral(PLATTERO_CORPUS_DIR) : variable;
}

// A copy of a corpus file under another name; empty (and said why) when it cannot be made.
QString CorpusCopy(const QTemporaryDir &scratch, const char *name, const char *as)
{
    const QString source = QDir(CorpusFolder()).filePath(QLatin1String(name));
    const QString target = scratch.filePath(QLatin1String(as));
    // QFile::copy does not overwrite, so two copies under one target name in the same scratch
    // folder would fail the second time.
    if (!QFile::copy(source, target)) {
        std::fprintf(stderr, "plattero-screenshots: cannot copy %s\n", qPrintable(source));
        return {};
    }
    // QFile::copy carries the permissions over, so a copy of a read-only corpus file would be
    // read-only too.
    QFile(target).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    return target;
}

void WriteSampleStamps(const app::Profile &profile, const QString &picture)
{
    // A record starts from its editor's defaults, so fields not assigned here keep the values a
    // new stamp would have.
    app::StampRecord header = app::DefaultStamp(app::StampDefaults::TextEditor);
    header.sname = "Page numbers";
    // The doubled backslashes are C++ escapes; the stored text is Page \p of \c.
    header.stext = "Page \\p of \\c";
    header.sfont = 0;
    header.safont = "Helvetica-Bold";
    header.sfsize = "18";
    header.sfcolor = 0x00803000;
    header.salign = 1;
    header.spos = 7;
    header.soffy = "-20"; // a little above the bottom edge
    // The numbers 0, 1 and 2 given to the three stamps are the ones main passes to the text, image
    // and line editors, so a change of order here must be made there too.
    profile.CreateStamp(0, header);

    app::StampRecord logo = app::DefaultStamp(app::StampDefaults::ImageEditor);
    logo.sname = "Company logo";
    // In an image stamp stext holds the path of the picture, so the file has to stay in place
    // while the windows are shown.
    logo.stext = picture.toStdString();
    logo.spos = 2;
    logo.sact = app::kWebLink;
    logo.slink = "https://corvane.example/";
    profile.CreateStamp(1, logo);

    app::StampRecord rule = app::DefaultStamp(app::StampDefaults::LineEditor);
    rule.sname = "Top rule";
    rule.slzoom = "80";
    rule.slw = "3";
    rule.slcolor = 0x00a06020;
    rule.spos = 1;
    rule.soffy = "40";
    profile.CreateStamp(2, rule);
    // One flag per stamp in number order. The logo is off, so the stamp list shows both a ticked
    // and an unticked row.
    profile.StoreEnabledFlags({true, false, true});
}

QString DrawSamplePicture(const QTemporaryDir &scratch)
{
    QImage picture(240, 120, QImage::Format_RGB32);
    // A new QImage has undefined pixels, so the whole area is filled before anything is drawn on
    // it.
    picture.fill(QColor(0x2f, 0x6f, 0xc4));
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0xf0, 0xb9, 0x3d));
    // The circle is filled without an outline. Text is drawn with the pen, so one is set again
    // before drawText.
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRect(20, 20, 80, 80));
    painter.setPen(Qt::white);
    QFont font;
    font.setPixelSize(34);
    font.setBold(true);
    painter.setFont(font);
    // The circle ends at x = 100 and the text box runs from 110 to 240, the right edge of the
    // picture.
    painter.drawText(QRect(110, 0, 130, 120), Qt::AlignVCenter, QStringLiteral("ACME"));
    painter.end();
    const QString path = scratch.filePath(QStringLiteral("logo.png"));
    picture.save(path);
    return path;
}

// Every icon at the sizes the windows use and larger, on a light and a dark ground, enabled and
// disabled.
bool SaveIconSheet(const QString &folder)
{
    // The count of nine is repeated in the sheet's width and in the inner loop; a new icon needs
    // both changed.
    const QIcon icons[] = {gui::AppIcon(), gui::AddFileIcon(), gui::AddFolderIcon(), gui::RemoveIcon(), gui::SettingsIcon(),
                           gui::HelpIcon(), gui::StartIcon(), gui::StopIcon(), gui::LockIcon()};
    const int sizes[] = {16, 24, 32, 48, 64};
    // The columns are 80 wide, so the width is 720. A half needs 184 for the icons and 40 for the
    // gaps; twice that plus 20 gives a height of 468.
    QImage sheet(9 * 80, 2 * (16 + 24 + 32 + 48 + 64 + 5 * 8) + 20, QImage::Format_RGB32);
    sheet.fill(QColor(0xf4, 0xf4, 0xf4));
    QPainter painter(&sheet);
    painter.fillRect(QRect(0, sheet.height() / 2, sheet.width(), sheet.height() / 2), QColor(0x40, 0x44, 0x4a));
    for (int half = 0; half < 2; ++half) {
        // The first row of a half starts 8 below its top: y = 8 in the light half and 468 / 2 + 8
        // = 242 in the dark one.
        int y = half * sheet.height() / 2 + 8;
        for (int size : sizes) {
            for (int i = 0; i < 9; ++i) {
                // The 24 pixel row of the dark half is the one drawn disabled; the other nine rows
                // are normal.
                const QIcon::Mode mode = half == 1 && size == 24 ? QIcon::Disabled : QIcon::Normal;
                // Centres the icon in its column: 16 pixels wide leaves 32 on the left, 64 leaves
                // 8.
                painter.drawPixmap(i * 80 + (80 - size) / 2, y, icons[i].pixmap(size, size, mode));
            }
            y += size + 8;
        }
    }
    painter.end();
    const QString path = QDir(folder).filePath(QStringLiteral("icons.png"));
    const bool saved = sheet.save(path);
    std::printf("%s %s\n", saved ? "wrote" : "could not write", qPrintable(path));
    return saved;
}

} // namespace

int main(int argc, char *argv[])
{
    // The platform plugin is chosen when QApplication is constructed, so the default must be set
    // before that. A value from the caller is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // Checked after QApplication is built, which takes the options it knows, such as -style, out
    // of argc and argv.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    if (!QFileInfo::exists(QDir(CorpusFolder()).filePath(QStringLiteral("MANIFEST.tsv")))) {
        std::fprintf(stderr,
                     "plattero-screenshots: the files in the pictures are copies from the shared corpus of real PDF "
                     "files, expected at %s (absent; PLATTERO_CORPUS_DIR names another folder)\n",
                     qPrintable(CorpusFolder()));
        return 1;
    }
    const QString output = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(output);

    QTemporaryDir scratch;
    if (!scratch.isValid())
        return 1;
    // Set before DefaultLocation is called, and before MainWindow, which is given no profile, so
    // that both find the scratch profile instead of the user's.
    qputenv("HOME", QFile::encodeName(scratch.filePath(QStringLiteral("home"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(scratch.filePath(QStringLiteral("config"))));
    QDir().mkpath(scratch.filePath(QStringLiteral("home")));

    app::Profile profile(app::Profile::DefaultLocation(), std::filesystem::path(scratch.filePath(QStringLiteral("home")).toStdString()));
    WriteSampleStamps(profile, DrawSamplePicture(scratch));

    bool ok = SaveIconSheet(output);
    {
        const QStringList documents = {CorpusCopy(scratch, "libreoffice-writer-simple.pdf", "Invoice 2024-117.pdf"),
                                       CorpusCopy(scratch, "rotate-own-90-180-270-360.pdf", "Site plans.pdf"),
                                       CorpusCopy(scratch, "googledocs-skia.pdf", "Meeting notes.pdf"),
                                       CorpusCopy(scratch, "chrome-skia-45p.pdf", "Annual report.pdf"),
                                       CorpusCopy(scratch, "openoffice-55p-shared-resources.pdf", "Handbook.pdf")};
        // A failed copy gives an empty string. The list is built completely first, so a message is
        // printed for each file that could not be copied.
        if (documents.contains(QString()))
            return 1;
        gui::MainWindow window;
        window.AddFiles(documents);
        // The &= operator does not short-circuit, so Save runs even when an earlier picture
        // failed.
        ok &= Save(&window, output, "main-window.png");
        window.findChild<QToolButton *>(QStringLiteral("startButton"))->click();
        // The second file in its pause between the steps: the run is plainly under way.
        ok &= QTest::qWaitFor([&] { return window.fileList()->Cell(1, gui::FileListView::kStatusColumn) == QLatin1String("Stamping.."); }, 60000);
        ok &= Save(&window, output, "main-window-running.png");
        // The same button stops a run in progress. The stop takes effect later, so the next line
        // handles events until the run has ended, for at most 60 seconds.
        window.findChild<QToolButton *>(QStringLiteral("startButton"))->click();
        ok &= QTest::qWaitFor([&] { return !window.RunActive(); }, 60000);
        // Stopped after the second file, in a larger window: the summary and whole file names.
        window.resize(window.size() + QSize(160, 40));
        ok &= Save(&window, output, "main-window-after-run.png");
    }
    {
        // Opens on its first page, the stamp list; the page range is index 1.
        gui::SettingsSheet sheet(profile);
        ok &= Save(&sheet, output, "settings-stamp-list.png");
        sheet.tabs()->setCurrentIndex(1);
        ok &= Save(&sheet, output, "settings-page-range.png");
    }
    {
        gui::TextStampEditor editor(profile, 0, gui::EditorMode::Edit);
        ok &= Save(&editor, output, "text-stamp-editor.png");
    }
    {
        gui::ImageStampEditor editor(profile, 1, gui::EditorMode::Edit);
        ok &= Save(&editor, output, "image-stamp-editor.png");
    }
    {
        gui::LineStampEditor editor(profile, 2, gui::EditorMode::Edit);
        ok &= Save(&editor, output, "line-stamp-editor.png");
    }
    return ok ? 0 : 1;
}
