#pragma once
// Runs a helper program (a printer client, an editor) directly, without a
// shell, so that no file name can change what is run.

#include <string>
#include <vector>

namespace corvalites {

struct CommandOutcome {
    bool started = false;  // false: the program could not be found or run
    int exitStatus = -1;   // exit code, or -1 when it ended on a signal
    std::string output;    // standard output and standard error together
};

// argv[0] is looked up on PATH. Waits for the program to end.
CommandOutcome RunCommand(const std::vector<std::string>& argv);

}  // namespace corvalites
