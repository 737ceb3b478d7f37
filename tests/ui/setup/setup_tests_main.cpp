// One program for the set-up and password dialogues.

#include <QApplication>

int RunSetupDialogTests(int argc, char** argv);
int RunPasswordDialogsTests(int argc, char** argv);

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    int failed = RunSetupDialogTests(argc, argv);
    failed += RunPasswordDialogsTests(argc, argv);
    return failed;
}
