// The desktop program's command line: files to list (as "Open With" passes them), --help and
// --version without a display, files handed to the running copy by a later start, and the help page
// found where an installation or the build tree puts it.
#include "app/gui/command_line.h"
#include "app/gui/file_list_view.h"
#include "app/gui/installed_files.h"
#include "app/gui/main_window.h"
#include "app/gui/single_instance.h"
#include "platform/version.h"
#include "tests/gui/gui_fixture.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSignalSpy>

namespace gui_testing {
namespace {

// Checks the command line at three levels. One test calls the parser directly with argument lists.
// Two tests start the built program as a child process and judge it by its exit code, its output,
// or by what reaches a window living in the test process. The last one builds folder trees in the
// test's own temporary folder and asks for the help page from different program folders. The
// fixture adds nothing to GuiTest, whose SetUp gives each test a fresh home and configuration
// folder.
class CommandLineTest : public GuiTest {};

TEST_F(CommandLineTest, FilesOptionsAndTheEndOfOptions)
{
    // The argument lists leave out the program's name. A lone "-" counts as a file, "--" is
    // dropped and makes what follows files, and an unknown option sets the error while the files
    // beside it are still collected.
    const struct {
        QStringList args;
        QStringList files;
        bool help, version, error;
    } cases[] = {
        {{}, {}, false, false, false},
        {{"a.pdf", "/tmp/b c.pdf", "-"}, {"a.pdf", "/tmp/b c.pdf", "-"}, false, false, false},
        {{"--help"}, {}, true, false, false},
        {{"-h", "a.pdf"}, {"a.pdf"}, true, false, false},
        {{"--version"}, {}, false, true, false},
        {{"--", "--version", "-x.pdf"}, {"--version", "-x.pdf"}, false, false, false},
        {{"--verbose", "a.pdf"}, {"a.pdf"}, false, false, true},
    };
    for (const auto &c : cases) {
        const gui::CommandLine line = gui::ParseCommandLine(c.args);
        SCOPED_TRACE(c.args.join(' ').toStdString());
        EXPECT_EQ(line.files, c.files);
        EXPECT_EQ(line.help, c.help);
        EXPECT_EQ(line.version, c.version);
        // Only the presence of an error text is compared; the text itself is printed when the
        // check fails.
        EXPECT_EQ(!line.error.isEmpty(), c.error) << line.error.toStdString();
    }
}

// --help and --version answer on a machine without a display (no QT_QPA_PLATFORM, no DISPLAY).
TEST_F(CommandLineTest, HelpAndVersionNeedNoDisplay)
{
    // Works on a copy, so only the child loses these variables. A platform set for the test run
    // would otherwise be inherited, and the test would prove nothing.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        environment.remove(name);
    const struct {
        QString option, starts;
    } cases[] = {
        {"--version", "plattero " + QString::fromStdString(std::string(platform::Version()))},
        {"--help", "Usage: plattero [options] [FILE...]"},
    };
    for (const auto &c : cases) {
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(PLATTERO_GUI, {c.option});
        // Also false when the program could not be started, so the exit code and output are read
        // only after this holds.
        ASSERT_TRUE(program.waitForFinished(30000)) << c.option.toStdString();
        EXPECT_EQ(program.exitCode(), 0) << c.option.toStdString();
        // Only the beginning is compared, which leaves the rest of the output free to change.
        EXPECT_TRUE(QString::fromLocal8Bit(program.readAllStandardOutput()).startsWith(c.starts)) << c.option.toStdString();
    }
}

// A later start with files (as a file manager's "Open With" makes it): the running window lists
// them, by their absolute paths, and the later start ends at once.
TEST_F(CommandLineTest, ALaterStartHandsItsFilesToTheRunningWindow)
{
    const std::filesystem::path runtime = temp_.path() / "runtime";
    std::filesystem::create_directory(runtime);
    // Replaces the permissions with exactly 0700, which the XDG rules ask of a runtime folder.
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    // Set before the lock path is asked for and before the child's environment is copied, so both
    // processes have the same runtime folder, apart from that of the user's session.
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    gui::SingleInstance running(gui::SingleInstance::DefaultLockPath());
    // The test process plays the running copy, so it must hold the lock before the child starts.
    ASSERT_TRUE(running.Acquire());
    gui::MainWindow window;
    QObject::connect(&running, &gui::SingleInstance::activationRequested, &window,
                     [&window](const QStringList &files) { window.AddGivenFiles(files); });
    window.show();

    const QString first = PlainFile("first.pdf");
    const QString second = PlainFile("second\nline.pdf", 2); // names may hold line breaks
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(QString::fromStdString(temp_.path().string()));
    // "first.pdf" is relative to the child's working directory, yet row 0 must show its absolute
    // path. The missing file must not become a row, so three arguments give two rows.
    program.start(PLATTERO_GUI, {"first.pdf", second, "missing.pdf"});
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitCode(), 0);

    // Waiting for the child ran no event loop here, so the files may arrive only while WaitFor
    // handles events.
    ASSERT_TRUE(WaitFor([&] { return window.fileList()->RowCount() == 2; }));
    EXPECT_EQ(window.fileList()->Cell(0, gui::FileListView::kFileColumn), first);
    EXPECT_EQ(window.fileList()->Cell(1, gui::FileListView::kFileColumn), second);
    unsetenv("XDG_RUNTIME_DIR");
}

TEST_F(CommandLineTest, TheHelpPageOfAnInstallationOrOfTheBuildTree)
{
    const QDir root(QString::fromStdString(temp_.path().string()));
    ASSERT_TRUE(root.mkpath("usr/bin") && root.mkpath("usr/share/plattero") && root.mkpath("build/app/gui"));
    testing_support::WriteFile(root.filePath("usr/share/plattero/help.html").toStdString(), "<html></html>\n");
    testing_support::WriteFile(root.filePath("build/app/gui/help.html").toStdString(), "<html></html>\n");
    // The second argument is the folder to search from: usr/bin leads to its sibling
    // usr/share/plattero, while the build folder holds the page itself.
    EXPECT_EQ(gui::InstalledFilePath("help.html", root.filePath("usr/bin")), root.filePath("usr/share/plattero/help.html"));
    EXPECT_EQ(gui::InstalledFilePath("help.html", root.filePath("build/app/gui")), root.filePath("build/app/gui/help.html"));
    // Neither: the XDG data folders.
    ASSERT_TRUE(root.mkpath("data/plattero") && root.mkpath("elsewhere"));
    testing_support::WriteFile(root.filePath("data/plattero/help.html").toStdString(), "<html></html>\n");
    const QByteArray dataDirs = qgetenv("XDG_DATA_DIRS");
    qputenv("XDG_DATA_DIRS", root.filePath("data").toLocal8Bit());
    EXPECT_EQ(gui::InstalledFilePath("help.html", root.filePath("elsewhere")), root.filePath("data/plattero/help.html"));
    // A file found nowhere gives an empty string, not a guessed path.
    EXPECT_EQ(gui::InstalledFilePath("nothing.html", root.filePath("elsewhere")), QString());
    qputenv("XDG_DATA_DIRS", dataDirs);
}

} // namespace
} // namespace gui_testing
