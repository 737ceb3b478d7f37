// Corvalites: gamma-ray spectrometry analysis. The exit code tells an
// unattended caller whether the run succeeded: 1 success, 0 failure.

#include <string>
#include <vector>

#include "shell/program.h"

int main(int argc, char** argv) {
    std::vector<std::string> words(argv + 1, argv + argc);
    return corvalites::RunCorvalites(words);
}
