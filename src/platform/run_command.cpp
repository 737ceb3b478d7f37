/*
 * Runs a program found on PATH with posix_spawnp and no shell, and collects its standard output
 * and standard error through a single pipe. It waits for the program to end and reports whether it
 * started and what exit code it gave.
 */
#include "platform/run_command.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace corvalites {

CommandOutcome RunCommand(const std::vector<std::string>& argv) {
    CommandOutcome outcome;
    if (argv.empty()) return outcome;

    int pipeFds[2];
    // O_CLOEXEC keeps both pipe ends out of the child; the dup2 copies made onto descriptors 1 and
    // 2 do not carry the flag, so the child still writes to them.
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return outcome;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    // With standard input on /dev/null, a child that reads input sees end of file at once instead
    // of waiting.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);

    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must close its write end before reading; otherwise read never sees end of file,
    // because the pipe would still have a writer.
    close(pipeFds[1]);
    if (spawned != 0) {
        close(pipeFds[0]);
        return outcome;
    }

    char buffer[4096];
    for (;;) {
        const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
        if (n > 0) {
            outcome.output.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    close(pipeFds[0]);

    int status = 0;
    // If waiting fails for any reason other than EINTR, the result still says not started,
    // although some output may be kept.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return outcome;
    }
    // posix_spawnp reports a missing program through exit code 127 of the child.
    outcome.started = !(WIFEXITED(status) && WEXITSTATUS(status) == 127);
    // A child killed by a signal counts as started, with exit status -1.
    outcome.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

}  // namespace corvalites
