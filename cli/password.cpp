#include "cli/password.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace cli {

namespace {

// A password file larger than this is a wrong file, not a password.
constexpr std::size_t kMaxPasswordFile = 64 * 1024;

// The terminal as it was before echo was switched off, for a signal that ends the prompt.
termios g_savedTerminal{};
volatile std::sig_atomic_t g_terminalChanged = 0;

extern "C" void RestoreTerminalAndExit(int signal)
{
    if (g_terminalChanged)
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_savedTerminal);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// The first line of text, without "\n" or "\r\n".
app::Secret FirstLine(const std::string &text)
{
    std::size_t end = text.find('\n');
    if (end == std::string::npos)
        end = text.size();
    if (end > 0 && text[end - 1] == '\r')
        --end;
    return app::Secret(std::string_view(text).substr(0, end));
}

} // namespace

platform::Result<app::Secret> ReadPasswordFile(const std::filesystem::path &file)
{
    std::optional<platform::Error> problem;
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const platform::ErrorKind kind = errno == ENOENT ? platform::ErrorKind::NotFound : platform::ErrorKind::Read;
        return platform::Fail(kind, "cannot read the password file '" + file.string() + "': " + std::strerror(errno));
    }
    std::string text;
    text.reserve(kMaxPasswordFile + 1); // read into one buffer that is never moved
    char chunk[4096];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            problem = platform::Fail(platform::ErrorKind::Read,
                                     "cannot read the password file '" + file.string() + "': " + std::strerror(errno));
            break;
        }
        if (got == 0)
            break;
        if (text.size() + static_cast<std::size_t>(got) > kMaxPasswordFile) {
            problem = platform::Fail(platform::ErrorKind::Invalid,
                                     "the password file '" + file.string() +
                                         "' is larger than 64 KiB; it should hold the password on its first line.");
            break;
        }
        text.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(fd);
    explicit_bzero(chunk, sizeof chunk);
    platform::Result<app::Secret> password = problem ? platform::Result<app::Secret>(std::move(*problem))
                                                     : platform::Result<app::Secret>(FirstLine(text));
    app::WipeString(text);
    return password;
}

std::optional<app::Secret> PasswordFromEnvironment()
{
    const char *value = std::getenv(kPasswordVariable);
    if (!value)
        return std::nullopt;
    return app::Secret(value);
}

bool CanPrompt() { return isatty(STDIN_FILENO) == 1; }

std::optional<app::Secret> PromptPassword(const std::string &question)
{
    if (!CanPrompt())
        return std::nullopt;
    std::fputs(question.c_str(), stderr);
    std::fflush(stderr);

    termios quiet{};
    const bool echoOff = tcgetattr(STDIN_FILENO, &g_savedTerminal) == 0;
    struct sigaction restore {}, oldInt {}, oldTerm {};
    if (echoOff) {
        restore.sa_handler = RestoreTerminalAndExit;
        sigemptyset(&restore.sa_mask);
        sigaction(SIGINT, &restore, &oldInt);
        sigaction(SIGTERM, &restore, &oldTerm);
        quiet = g_savedTerminal;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        quiet.c_lflag |= ECHONL;
        g_terminalChanged = 1;
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }

    std::string typed;
    typed.reserve(1024); // one buffer, so no copy is left behind when it grows
    bool ended = false;
    for (;;) {
        char c = 0;
        const ssize_t got = ::read(STDIN_FILENO, &c, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            ended = true;
            break;
        }
        if (c == '\n')
            break;
        if (c != '\r' && typed.size() < typed.capacity())
            typed.push_back(c);
    }

    if (echoOff) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_savedTerminal);
        g_terminalChanged = 0;
        sigaction(SIGINT, &oldInt, nullptr);
        sigaction(SIGTERM, &oldTerm, nullptr);
    }
    if (ended)
        std::fputc('\n', stderr);

    std::optional<app::Secret> password;
    if (!typed.empty())
        password = app::Secret(typed);
    app::WipeString(typed);
    return password;
}

} // namespace cli
