#include "cli/interrupt.h"

#include <atomic>
#include <csignal>
#include <unistd.h>

namespace cli {

namespace {

std::atomic<ParallelRun *> g_run{nullptr};
std::atomic<bool> g_severalAtOnce{false};

extern "C" void RequestStop(int)
{
    static constexpr char kNotice[] = "\nplattero-cli: stopping after the file in progress (Ctrl-C again to quit now)\n";
    static constexpr char kNoticeSeveral[] =
        "\nplattero-cli: stopping after the files in progress (Ctrl-C again to quit now)\n";
    if (ParallelRun *run = g_run.load())
        run->RequestStop(); // lock-free atomic stores only
    [[maybe_unused]] const auto written = g_severalAtOnce.load()
                                              ? ::write(STDERR_FILENO, kNoticeSeveral, sizeof kNoticeSeveral - 1)
                                              : ::write(STDERR_FILENO, kNotice, sizeof kNotice - 1);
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
    static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<ParallelRun *>::is_always_lock_free);
    g_run = &run;
    g_severalAtOnce = run.jobs() > 1;
    // The handler is used once; the next signal has its default effect.
    Install(RequestStop, SA_RESETHAND);
}

StopOnInterrupt::~StopOnInterrupt()
{
    Install(SIG_DFL, 0);
    g_run = nullptr;
}

} // namespace cli
