// Runs the built plattero-cli as a user would: its own HOME and XDG_CONFIG_HOME (so the real
// profile is never touched), no terminal on standard input, standard output and error apart.
#pragma once

#include "tests/support/test_files.h"

#include <csignal>
#include <fcntl.h>
#include <map>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace cli_program {

struct Result {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// A home folder with its config folder for one test.
class Home {
public:
    Home() { std::filesystem::create_directories(config()); }
    std::filesystem::path path() const { return dir_.path(); }
    std::filesystem::path config() const { return dir_ / ".config"; }
    std::filesystem::path profile() const { return config() / "Corvane" / "Plattero" / "Profile.ini"; }

    void WriteProfile(const std::string &text) const
    {
        std::filesystem::create_directories(profile().parent_path());
        testing_support::WriteFile(profile(), text);
    }

private:
    testing_support::TempDir dir_;
};

// Variables to set (a value) or remove (nullopt) for the program, on top of this environment.
using Environment = std::map<std::string, std::optional<std::string>>;

// A plattero-cli process started in the background, its output collected in files.
class RunningCli {
public:
    // standardInput: a file read as standard input (default: /dev/null).
    RunningCli(const Home &home, const std::vector<std::string> &args, Environment env = {},
               std::optional<rlim_t> fileSizeLimit = std::nullopt,
               std::optional<std::filesystem::path> standardInput = std::nullopt)
    {
        const std::string inputFile = standardInput ? standardInput->string() : std::string("/dev/null");
        env.emplace("HOME", home.path().string());
        env.emplace("XDG_CONFIG_HOME", home.config().string());
        env.emplace("PLATTERO_PASSWORD", std::nullopt);
        std::vector<std::string> variables;
        for (char **e = environ; *e; ++e) {
            const std::string entry = *e;
            if (env.count(entry.substr(0, entry.find('='))) == 0)
                variables.push_back(entry);
        }
        for (const auto &[name, value] : env)
            if (value)
                variables.push_back(name + "=" + *value);

        std::vector<std::string> argv = {PLATTERO_CLI};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char *> a, e;
        for (auto &s : argv)
            a.push_back(s.data());
        a.push_back(nullptr);
        for (auto &s : variables)
            e.push_back(s.data());
        e.push_back(nullptr);

        const auto outFile = capture_ / "out", errFile = capture_ / "err";
        pid_ = fork();
        if (pid_ == 0) {
            const int in = open(inputFile.c_str(), O_RDONLY);
            const int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (in < 0 || out < 0 || err < 0)
                _exit(126);
            dup2(in, 0);
            dup2(out, 1);
            dup2(err, 2);
            setsid(); // no controlling terminal: the program can never prompt
            if (fileSizeLimit) {
                rlimit limit{};
                getrlimit(RLIMIT_FSIZE, &limit);
                limit.rlim_cur = *fileSizeLimit;
                setrlimit(RLIMIT_FSIZE, &limit);
                signal(SIGXFSZ, SIG_DFL); // as a shell leaves it: the program itself must cope
            }
            execve(a[0], a.data(), e.data());
            _exit(127);
        }
    }
    RunningCli(const RunningCli &) = delete;
    RunningCli &operator=(const RunningCli &) = delete;
    ~RunningCli()
    {
        if (pid_ > 0 && !finished_) {
            kill(pid_, SIGKILL);
            Wait();
        }
    }

    pid_t pid() const { return pid_; }
    void Signal(int signal) const { kill(pid_, signal); }
    // Whether it has ended (then Wait answers at once).
    bool Ended()
    {
        if (finished_)
            return true;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) != pid_)
            return false;
        Finish(status);
        return true;
    }
    // Waits for the end; the exit code, -1 when a signal ended it (see terminatingSignal).
    Result Wait()
    {
        if (!finished_) {
            int status = 0;
            waitpid(pid_, &status, 0);
            Finish(status);
        }
        return result_;
    }
    int terminatingSignal() const { return signal_; }

private:
    void Finish(int status)
    {
        finished_ = true;
        result_.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        signal_ = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        result_.out = testing_support::ReadFile(capture_ / "out");
        result_.err = testing_support::ReadFile(capture_ / "err");
    }

    testing_support::TempDir capture_;
    pid_t pid_ = -1;
    bool finished_ = false;
    int signal_ = 0;
    Result result_;
};

inline Result RunCli(const Home &home, const std::vector<std::string> &args, Environment env = {})
{
    RunningCli cli(home, args, std::move(env));
    return cli.Wait();
}

inline bool Contains(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

// The lines of a text.
inline std::vector<std::string> Lines(const std::string &text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

} // namespace cli_program
