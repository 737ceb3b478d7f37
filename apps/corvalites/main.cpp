// Corvalites: gamma-ray spectrometry analysis. The exit code tells an
// unattended caller whether the run succeeded: 1 success, 0 failure.
//
// Automated runs stay free of the window toolkit (it would cost every run
// its loading time); a command line that asks for the window hands the
// process over to the desktop program beside this one.

#include <unistd.h>

#include <string>
#include <vector>

#include "platform/host.h"
#include "shell/program.h"

int main(int argc, char** argv) {
    std::vector<std::string> words(argv + 1, argv + argc);
    if (!corvalites::AsksForAutomatedRun(words) && corvalites::DisplayAvailable()) {
        const std::string desktop = (corvalites::ExecutableDirectory() / "corvalites-desktop").string();
        if (::access(desktop.c_str(), X_OK) == 0) {
            argv[0] = const_cast<char*>(desktop.c_str());
            ::execv(desktop.c_str(), argv);  // returns only when it failed
        }
    }
    return corvalites::RunCorvalites(words);
}
