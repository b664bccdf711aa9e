// Only one copy of the program runs: the lock, and the program started a second time, which
// brings the running copy's window to the front.
#include "app/gui/main_window.h"
#include "app/gui/single_instance.h"
#include "tests/gui/gui_fixture.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace gui_testing {
namespace {

// Checks the lock in two ways: with two gui::SingleInstance objects competing for one file inside
// the test process, and with the real program started through QProcess while the test holds the
// default lock. In the second case the test plays the running copy. It points XDG_RUNTIME_DIR into
// the temporary directory before asking for the default path, and the child inherits the variable,
// so both sides arrive at the same lock without touching the one of a real session.
class SingleInstanceTest : public GuiTest {};

TEST_F(SingleInstanceTest, ASecondHolderIsRefusedUntilTheFirstIsGone)
{
    const QString lock = Path("plattero.lock");
    auto first = std::make_unique<gui::SingleInstance>(lock);
    ASSERT_TRUE(first->Acquire());
    EXPECT_TRUE(first->Acquire()); // asking again while holding it
    gui::SingleInstance second(lock);
    EXPECT_FALSE(second.Acquire());
    // Destroying the holder is what frees the lock. The object refused a moment ago can then
    // acquire it without being rebuilt.
    first.reset();
    EXPECT_TRUE(second.Acquire());
}

TEST_F(SingleInstanceTest, TheProgramEndsAtOnceWhileAnotherCopyHoldsTheLock)
{
    const std::filesystem::path runtime = temp_.path() / "runtime";
    std::filesystem::create_directory(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    gui::SingleInstance running(gui::SingleInstance::DefaultLockPath());
    ASSERT_TRUE(running.Acquire());
    ASSERT_TRUE(gui::SingleInstance::DefaultLockPath().startsWith(Path("runtime")));

    QProcess program;
    // The copy is taken after setenv, so it carries the temporary XDG_RUNTIME_DIR to the child.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    program.setProcessEnvironment(environment);
    program.start(PLATTERO_GUI, {});
    ASSERT_TRUE(program.waitForStarted());
    // It would wait in its window for ever if it did not end by itself.
    const bool ended = program.waitForFinished(60000);
    if (!ended)
        program.kill();
    EXPECT_TRUE(ended);
    // A program that had to be killed reports CrashExit, so this also fails for one that hung.
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    // It showed nothing and wrote nothing.
    EXPECT_FALSE(std::filesystem::exists(app::Profile::DefaultLocation()));
    unsetenv("XDG_RUNTIME_DIR");
}

TEST_F(SingleInstanceTest, OnlyTheHolderAnswersALaterStart)
{
    const QString lock = Path("plattero.lock");
    gui::SingleInstance later(lock);
    EXPECT_FALSE(later.ActivateRunning()) << "nobody runs yet";
    gui::SingleInstance first(lock);
    ASSERT_TRUE(first.Acquire());
    QSignalSpy asked(&first, &gui::SingleInstance::activationRequested);
    ASSERT_FALSE(later.Acquire());
    EXPECT_TRUE(later.ActivateRunning());
    // The request comes from another object, so its arrival is awaited, not read at once.
    EXPECT_TRUE(WaitFor([&] { return asked.count() == 1; }));
}

TEST_F(SingleInstanceTest, ASecondStartBringsTheRunningWindowToTheFront)
{
    const std::filesystem::path runtime = temp_.path() / "runtime";
    std::filesystem::create_directory(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    gui::SingleInstance running(gui::SingleInstance::DefaultLockPath());
    ASSERT_TRUE(running.Acquire());
    gui::MainWindow window;
    QObject::connect(&running, &gui::SingleInstance::activationRequested, &window, &gui::MainWindow::BringToFront);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Minimized first, so that the later change of state can only be seen if the window is brought
    // back.
    window.showMinimized();
    ASSERT_TRUE(WaitFor([&] { return window.isMinimized(); }));

    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    program.setProcessEnvironment(environment);
    program.start(PLATTERO_GUI, {});
    ASSERT_TRUE(program.waitForStarted());
    // This call blocks without running the test's event loop. What the holder handles in that loop
    // has to wait for the WaitFor below, so the child must be able to end before the window
    // reacts.
    const bool ended = program.waitForFinished(60000);
    if (!ended)
        program.kill();
    EXPECT_TRUE(ended);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_TRUE(WaitFor([&] { return !window.isMinimized(); })) << "the running window shows again";
    EXPECT_TRUE(window.isVisible());
    unsetenv("XDG_RUNTIME_DIR");
}

} // namespace
} // namespace gui_testing
