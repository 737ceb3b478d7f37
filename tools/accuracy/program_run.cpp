/*
 * Runs the analysis program as a child inside the lab directory, with the environment's
 * CORVALITES_PROGRAM_DIR pointing at the lab and both output streams in <tag>.log there. It waits
 * for the child and returns its exit status, or -1 when it cannot be started or does not exit
 * normally.
 */
#include "accuracy/program_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

extern char** environ;

namespace corvalites::accuracy {

int RunAnalysisProgram(const std::filesystem::path& program, const std::filesystem::path& lab,
                       const std::vector<std::string>& args, const std::string& tag) {
    // The child's environment: ours with the program directory replaced.
    std::vector<std::string> variables;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "CORVALITES_PROGRAM_DIR=", 23) != 0) variables.emplace_back(*e);
    variables.push_back("CORVALITES_PROGRAM_DIR=" + lab.string());
    std::vector<char*> envp;
    // envp and argv point into the strings of variables and words, which must stay alive until
    // posix_spawn returns.
    for (std::string& v : variables) envp.push_back(v.data());
    envp.push_back(nullptr);

    std::string path = program.string();
    std::vector<std::string> words = {path};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);

    const std::string log = (lab / (tag + ".log")).string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, lab.c_str());
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Standard output is opened on the log first, then duplicated onto standard error, so both
    // streams land in the log.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    const int started =
        posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) return -1;
    int status = 0;
    // A child ended by a signal counts as a failure, as -1.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

}  // namespace corvalites::accuracy
