#pragma once
// Handing a command line to the copy of the program already running in the
// same working directory, over a Unix-domain socket in that directory. The
// argument list travels whole; the sender waits for the run result.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvalites {

// Name of the socket file in the working directory.
inline constexpr const char* kHandoffSocketName = "handoff.$$$";

// Sends `args` to the copy listening on `socket` and returns the result it
// replies with. nullopt when no copy is listening or it went away without
// answering (the caller then starts normally).
std::optional<int> HandOffCommandLine(const std::filesystem::path& socket,
                                      const std::vector<std::string>& args);

// The running copy's end. Created by the copy that holds the active flag; the
// socket has mode 0600 and only peers of the same user are served.
class CommandListener {
public:
    using Handler = std::function<int(const std::vector<std::string>& args)>;

    // nullptr (and *error set) when the socket cannot be made.
    static std::unique_ptr<CommandListener> Listen(const std::filesystem::path& socket,
                                                   std::string* error);
    ~CommandListener();  // closes and removes the socket file

    // Waits up to timeoutMs (-1: for ever) for one hand-off, runs the handler
    // with the arguments and replies with its result. Returns true when a
    // command line was handled. A peer of another user is refused.
    bool ServeOne(const Handler& handler, int timeoutMs);

    int fd() const { return fd_; }

private:
    CommandListener(int fd, std::filesystem::path socket) : fd_(fd), socket_(std::move(socket)) {}
    int fd_;
    std::filesystem::path socket_;
};

}  // namespace corvalites
