#pragma once
// Handing a command line to the copy of the program already running in the
// same working directory, over a Unix-domain socket in that directory. The
// argument list travels whole; the sender waits for the run's result, its
// summary and its messages, and prints them as if it had run the command.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvalites {

// Name of the socket file in the working directory.
inline constexpr const char* kHandoffSocketName = "handoff.$$$";

// Limits of one hand-off. Both ends refuse anything bigger, so a stray or
// hostile peer cannot make the other allocate without bound.
inline constexpr std::size_t kHandoffMaxArgs = 256;
inline constexpr std::size_t kHandoffMaxArgBytes = 64 * 1024;
inline constexpr std::size_t kHandoffMaxReplyText = 4 * 1024 * 1024;

// The exchange, all integers little-endian:
//   sender:   "CVH2", a 4-byte argument count, per argument a 4-byte length
//             and its bytes;
//   listener: 'T' when it takes the command line (only while the sender is
//             still there);
//   sender:   'G' when it still wants it run (its time limit not passed);
//   listener: the 4-byte signed result, then the summary and the messages,
//             each a 4-byte length and its bytes.
// A command line is therefore never run for a sender that has given up.

// Socket addresses hold at most 107 bytes of path. A longer absolute path is
// bound by its name relative to the current directory, which is the working
// directory for the whole run (the program never changes directory), so both
// copies agree on it. nullopt when even that does not fit.
std::optional<std::string> SocketAddressName(const std::filesystem::path& socket);

// What a run handed over produced.
struct HandoffReply {
    int result = 0;
    std::string summary;   // what the run prints on standard output
    std::string messages;  // the prompts it answered, one per line
};

enum class HandoffStatus {
    Answered,         // the running copy ran the command line and replied
    NoListener,       // nobody listens, or the listener went away before taking
                      // the command line: it was not run
    ForeignListener,  // the listener belongs to another user: nothing sent
    TooLarge,         // the command line exceeds the limits above: nothing sent
    NotTaken,         // the listener did not take it before the time limit: not run
    NoResult,         // taken and started, but no result came back in time
};

struct HandoffOutcome {
    HandoffStatus status = HandoffStatus::NoListener;
    HandoffReply reply;  // valid when Answered
};

using HandoffClock = std::chrono::steady_clock;

// Sends `args` to the copy listening on `socket`. The listener must take the
// command line by `takeBy`; once it has, the result is awaited for
// `resultTimeoutMs` more (-1: as long as the run takes; a listener that dies
// ends the wait at once).
HandoffOutcome SendCommandLine(const std::filesystem::path& socket,
                               const std::vector<std::string>& args,
                               HandoffClock::time_point takeBy, int resultTimeoutMs);

// The running copy's end. Created by the copy that holds the active flag; the
// socket has mode 0600 and only peers of the same user are served.
class CommandListener {
  public:
    using Handler = std::function<HandoffReply(const std::vector<std::string>& args)>;

    // nullptr (and *error set) when the socket cannot be made.
    static std::unique_ptr<CommandListener> Listen(const std::filesystem::path& socket,
                                                   std::string* error);
    ~CommandListener();  // closes and removes the socket file
    CommandListener(const CommandListener&) = delete;
    CommandListener& operator=(const CommandListener&) = delete;

    enum class Served {
        Idle,     // nothing arrived in time (or a signal cut the wait short)
        Ran,      // a command line was run and answered
        Dropped,  // a sender was refused (another user, a malformed or
                  // oversized message) or had gone: nothing was run
    };
    // Waits up to timeoutMs (-1: for ever; 0: only what is already queued)
    // for one sender and serves it. A signal ends the wait at once, so the
    // caller can test its stop flag.
    Served ServeOne(const Handler& handler, int timeoutMs);

    int fd() const { return fd_; }

  private:
    CommandListener(int fd, std::filesystem::path socket) : fd_(fd), socket_(std::move(socket)) {}
    int fd_;
    std::filesystem::path socket_;
    // Identity of the socket file we bound, so the destructor never removes a
    // socket another copy made after ours was deleted.
    std::uint64_t device_ = 0;
    std::uint64_t inode_ = 0;
};

}  // namespace corvalites
