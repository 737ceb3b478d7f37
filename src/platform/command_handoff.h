#pragma once
// Handing a command line to the copy of the program already running in the
// same working directory, over a Unix-domain socket in that directory. The
// argument list travels whole; the sender waits for the run result.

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
// hostile peer cannot make the listener allocate without bound.
inline constexpr std::size_t kHandoffMaxArgs = 256;
inline constexpr std::size_t kHandoffMaxArgBytes = 64 * 1024;

// Wire format, all integers little-endian: the magic "CVH1", a 4-byte
// argument count, then per argument a 4-byte length and its bytes. The reply
// is one 4-byte signed result.

// Socket addresses hold at most 107 bytes of path. A longer absolute path is
// bound by its name relative to the current directory, which is the working
// directory for the whole run (the program never changes directory), so both
// copies agree on it. nullopt when even that does not fit.
std::optional<std::string> SocketAddressName(const std::filesystem::path& socket);

enum class HandoffStatus {
    Answered,         // the running copy replied with a result
    NoListener,       // nobody listens (no socket, or a stale one)
    ForeignListener,  // the listener belongs to another user: nothing sent
    TooLarge,         // the command line exceeds the limits above: nothing sent
    NoReply,          // the peer went away or did not answer in time
};

struct HandoffOutcome {
    HandoffStatus status = HandoffStatus::NoListener;
    int result = 0;  // valid when Answered
};

// As HandOffCommandLine, with the reason of a failure. replyTimeoutMs bounds
// the wait for the result (-1: as long as the run takes).
HandoffOutcome SendCommandLine(const std::filesystem::path& socket,
                               const std::vector<std::string>& args, int replyTimeoutMs);

// Sends `args` to the copy listening on `socket` and returns the result it
// replies with. nullopt when no copy is listening or it went away without
// answering (the caller then starts normally), and when the command line could
// not be sent at all (SendCommandLine tells why).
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
    CommandListener(const CommandListener&) = delete;
    CommandListener& operator=(const CommandListener&) = delete;

    // Waits up to timeoutMs (-1: for ever) for one hand-off, runs the handler
    // with the arguments and replies with its result. Returns true when a
    // command line was handled. A peer of another user is refused, and so is a
    // malformed or oversized message (closed without a reply). Returns false
    // at once when a signal interrupts the wait, so the caller can test its
    // stop flag.
    bool ServeOne(const Handler& handler, int timeoutMs);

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
