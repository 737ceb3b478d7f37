// The desktop program: Corvalites with its main window. Started by
// `corvalites` when the command line asks for no automated run.

#include <string>
#include <vector>

#include "shell/program.h"
#include "ui/app/desktop_application.h"

int main(int argc, char** argv) {
    std::vector<std::string> words(argv + 1, argv + argc);
    corvalites::ui::DesktopApplication desktop(argc, argv);
    if (!desktop.ready()) return 0;  // told why in one line
    return corvalites::RunCorvalites(words, &desktop);
}
