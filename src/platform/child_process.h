#pragma once
// Child processes that run side by side (a batch's spectra), each in its own
// directory, started without a shell.

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace corvalites {

struct ChildSpec {
    std::filesystem::path program;
    std::vector<std::string> args;  // without argv[0]
    std::filesystem::path directory;
    std::vector<std::string> environment;  // "NAME=value" added to ours
    std::filesystem::path output;          // standard output and error
    // A descriptor the child gets as its descriptor 3 (-1: none).
    int passedFd = -1;
};

// Starts the child; -1 when it could not be started.
pid_t StartChild(const ChildSpec& spec);

struct ChildEnd {
    pid_t pid = -1;
    int exitCode = -1;  // -1: ended by a signal
};

// Waits for any child of this process to end; nullopt when there is none.
// A signal that interrupts the wait is waited through.
std::optional<ChildEnd> WaitAnyChild();

// The end of that child when it has ended, without waiting; nullopt while
// it runs (or when it is no child of ours: then ChildEnd's pid is -1).
std::optional<ChildEnd> ChildEnded(pid_t pid);

}  // namespace corvalites
