#pragma once
// The life of one program run: start-up in the working directory, the command
// line, the automated run, the wait for handed-over command lines and the exit
// sequence.

#include <string>
#include <vector>

namespace corvalites {

class DesktopLauncher;

// Runs the program with its command-line words (argv without the program
// name) and returns the process exit code: 1 when the run succeeded, 0 when
// start-up, the command line or the automated run failed. Without an
// automated keyword the desktop window runs through `desktop`; a program
// started without one says so and fails.
[[nodiscard]] int RunCorvalites(const std::vector<std::string>& words,
                                DesktopLauncher* desktop = nullptr);

// True when the words ask for an automated run (/batch): without it the
// program is the desktop window.
bool AsksForAutomatedRun(const std::vector<std::string>& words);

}  // namespace corvalites
