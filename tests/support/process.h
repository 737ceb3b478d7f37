#pragma once
// Runs the real program in a working directory, as acquisition software does.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace corvalites::testing {

inline std::filesystem::path ProgramPath() {
    return CORVALITES_PROGRAM;
}

// Starts the program in `workDir` with `args`; its standard output and error
// go to files in `workDir` named after `tag`. Returns the child's pid.
// `environment` adds or replaces variables of the child ("NAME=value").
inline pid_t StartProgram(const std::filesystem::path& workDir,
                          const std::vector<std::string>& args, const std::string& tag,
                          const std::vector<std::string>& environment = {}) {
    const std::string program = ProgramPath().string();
    const std::string out = (workDir / (tag + ".out")).string();
    const std::string err = (workDir / (tag + ".err")).string();
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(workDir.c_str()) != 0) ::_exit(127);
        const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(o, 1);
        ::dup2(e, 2);
        ::setenv("CORVALITES_PROGRAM_DIR", workDir.c_str(), 1);
        for (const auto& variable : environment) {
            const auto eq = variable.find('=');
            ::setenv(variable.substr(0, eq).c_str(), variable.substr(eq + 1).c_str(), 1);
        }
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    return pid;
}

// Waits up to `limit` for the child; returns its exit code, or -1 when it
// did not end in time (it is then killed) or ended by a signal.
inline int WaitProgram(pid_t pid, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    const auto until = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (std::chrono::steady_clock::now() < until) {
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return -1;
}

inline int RunProgram(const std::filesystem::path& workDir, const std::vector<std::string>& args,
                      const std::string& tag = "run",
                      const std::vector<std::string>& environment = {}) {
    return WaitProgram(StartProgram(workDir, args, tag, environment));
}

// Polls until the predicate holds or the limit passes.
template <typename Predicate>
bool WaitFor(Predicate predicate, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        if (predicate()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return predicate();
}

}  // namespace corvalites::testing
