/*
 * Turns SIGINT and SIGTERM into a stop request for one ParallelRun while a StopOnInterrupt object
 * lives. The constructor fills the globals before it installs the handler, which can reach the run
 * only through them; the destructor restores the default actions before it clears the pointer. The
 * first signal asks the run to stop, the next ends the process.
 */
#include "cli/interrupt.h"

#include "writer/file_handle.h"

#include <atomic>
#include <csignal>
#include <unistd.h>

namespace cli {

namespace {

std::atomic<ParallelRun *> g_run{nullptr};
std::atomic<bool> g_severalAtOnce{false};
std::atomic<int> g_interrupts{0};

extern "C" void OnInterrupt(int signal)
{
    static constexpr char kNotice[] = "\nplattero-cli: stopping after the file in progress (Ctrl-C again to quit now)\n";
    static constexpr char kNoticeSeveral[] =
        "\nplattero-cli: stopping after the files in progress (Ctrl-C again to quit now)\n";
    static constexpr char kQuitting[] =
        "\nplattero-cli: quitting; the files in progress are left as they were\n";
    // Both signals share this counter, so a SIGTERM after a Ctrl-C counts as the second one.
    if (g_interrupts.fetch_add(1) == 0) {
        if (ParallelRun *run = g_run.load())
            run->RequestStop(); // lock-free atomic stores only
        [[maybe_unused]] const auto written = g_severalAtOnce.load()
                                                  ? ::write(STDERR_FILENO, kNoticeSeveral, sizeof kNoticeSeveral - 1)
                                                  : ::write(STDERR_FILENO, kNotice, sizeof kNotice - 1);
        return;
    }
    // The second one ends the program now, but no file keeps a half-written update.
    writer::CutOffUpdatesInProgress();
    // The signal stays blocked while its handler runs, so the raise below takes effect, with the
    // default action, once the handler returns.
    [[maybe_unused]] const auto written = ::write(STDERR_FILENO, kQuitting, sizeof kQuitting - 1);
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

void Install(void (*handler)(int), int flags)
{
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = flags;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

} // namespace

StopOnInterrupt::StopOnInterrupt(ParallelRun &run)
{
    // The handler may interrupt any thread at any point, so an atomic that needed a lock could
    // deadlock there.
    static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<ParallelRun *>::is_always_lock_free &&
                  std::atomic<int>::is_always_lock_free);
    g_run = &run;
    g_severalAtOnce = run.jobs() > 1;
    g_interrupts = 0;
    Install(OnInterrupt, 0);
}

StopOnInterrupt::~StopOnInterrupt()
{
    Install(SIG_DFL, 0);
    g_run = nullptr;
}

} // namespace cli
