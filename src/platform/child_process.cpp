/*
 * Starts children with posix_spawn and reaps them with waitpid. StartChild copies our whole
 * environment and lets each added entry replace inherited entries with the same name. It puts the
 * program path first in argv. Its file actions send standard output and error to one file, read
 * input from /dev/null, and can hand one descriptor over as descriptor 3. Both wait calls reap the
 * child they report, so each end is reported once.
 */
#include "platform/child_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace corvalites {

pid_t StartChild(const ChildSpec& spec) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    for (const std::string& added : spec.environment) {
        // The name keeps its '=', so adding "PATH=x" removes inherited "PATH=..." but not
        // "PATHS=...".
        const std::string name = added.substr(0, added.find('=') + 1);
        std::erase_if(env, [&](const std::string& v) { return v.rfind(name, 0) == 0; });
        env.push_back(added);
    }
    std::vector<char*> envp;
    // These pointers point into env's strings, so env must not change until the spawn is done.
    for (std::string& v : env) envp.push_back(v.data());
    envp.push_back(nullptr);
    std::string program = spec.program.string();
    std::vector<std::string> args{program};
    args.insert(args.end(), spec.args.begin(), spec.args.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The directory change belongs to the child alone (glibc 2.29 and later).
    posix_spawn_file_actions_addchdir_np(&actions, spec.directory.c_str());
    const std::string output = spec.output.string();
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    // The dup2 comes after the open, so error output goes to the same output file.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (spec.passedFd >= 0) posix_spawn_file_actions_adddup2(&actions, spec.passedFd, 3);
    pid_t pid = -1;
    const int started =
        posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn reports failure through its return value, not errno.
    return started == 0 ? pid : -1;
}

std::optional<ChildEnd> WaitAnyChild() {
    for (;;) {
        int status = 0;
        const pid_t pid = ::waitpid(-1, &status, 0);
        if (pid < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        return ChildEnd{pid, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
    }
}

std::optional<ChildEnd> ChildEnded(pid_t pid) {
    for (;;) {
        int status = 0;
        const pid_t ended = ::waitpid(pid, &status, WNOHANG);
        if (ended == 0) return std::nullopt;
        if (ended < 0) {
            if (errno == EINTR) continue;
            // An error other than EINTR, such as a pid that is no child of ours, yields a ChildEnd
            // whose pid is -1.
            return ChildEnd{};
        }
        return ChildEnd{ended, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
    }
}

}  // namespace corvalites
