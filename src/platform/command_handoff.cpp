#include "platform/command_handoff.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>

#include "platform/byte_cursor.h"

namespace corvalites {
namespace fs = std::filesystem;
namespace {

constexpr std::uint8_t kMagic[4] = {'C', 'V', 'H', '2'};
constexpr std::uint8_t kTaken = 'T';
constexpr std::uint8_t kGo = 'G';
// A well-behaved peer sends its whole message (or reads the reply) at once;
// this only bounds how long a stuck or hostile one can hold the other end.
constexpr int kTransferTimeoutMs = 10000;

using Clock = HandoffClock;

// Milliseconds left until `deadline` for poll; -1 (no limit) when there is none.
int Remaining(const std::optional<Clock::time_point>& deadline) {
    if (!deadline) return -1;
    // Rounded up: a wait must not end before its deadline.
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

std::optional<Clock::time_point> DeadlineAfter(int timeoutMs) {
    if (timeoutMs < 0) return std::nullopt;
    return Clock::now() + std::chrono::milliseconds(timeoutMs);
}

// Waits for `events` on fd; false on timeout or error. Signals do not cut the
// transfer short: the wait resumes with the time that is left.
bool WaitFor(int fd, short events, const std::optional<Clock::time_point>& deadline) {
    for (;;) {
        pollfd p{fd, events, 0};
        const int rc = ::poll(&p, 1, Remaining(deadline));
        if (rc > 0) return true;
        if (rc == 0) return false;
        if (errno != EINTR) return false;
    }
}

bool ReadFull(int fd, std::uint8_t* data, std::size_t size,
              const std::optional<Clock::time_point>& deadline) {
    std::size_t done = 0;
    while (done < size) {
        if (!WaitFor(fd, POLLIN, deadline)) return false;
        const ssize_t n = ::recv(fd, data + done, size - done, 0);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n == 0) {
            return false;  // the peer closed
        } else if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
            return false;
        }
    }
    return true;
}

bool WriteFull(int fd, const std::uint8_t* data, std::size_t size,
               const std::optional<Clock::time_point>& deadline) {
    std::size_t done = 0;
    while (done < size) {
        if (!WaitFor(fd, POLLOUT, deadline)) return false;
        // MSG_NOSIGNAL: a peer that hung up must not kill us with SIGPIPE.
        const ssize_t n = ::send(fd, data + done, size - done, MSG_NOSIGNAL);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
            return false;
        }
    }
    return true;
}

bool PeerIsSameUser(int fd) {
    ucred cred{};
    socklen_t length = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0) return false;
    return cred.uid == ::geteuid();
}

bool FillAddress(const fs::path& socket, sockaddr_un* address, socklen_t* length) {
    const auto name = SocketAddressName(socket);
    if (!name) return false;
    std::memset(address, 0, sizeof *address);
    address->sun_family = AF_UNIX;
    std::memcpy(address->sun_path, name->data(), name->size());
    *length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name->size() + 1);
    return true;
}

std::vector<std::uint8_t> Encode(const std::vector<std::string>& args) {
    std::size_t total = 8;
    for (const auto& a : args) total += 4 + a.size();
    std::vector<std::uint8_t> message(total);
    ByteWriter w(message);
    std::memcpy(message.data(), kMagic, 4);
    w.u32(4, static_cast<std::uint32_t>(args.size()));
    std::size_t at = 8;
    for (const auto& a : args) {
        w.u32(at, static_cast<std::uint32_t>(a.size()));
        if (!a.empty()) std::memcpy(message.data() + at + 4, a.data(), a.size());
        at += 4 + a.size();
    }
    return message;
}

// Reads one command line; nullopt when it is malformed, too big, or late.
std::optional<std::vector<std::string>> Decode(int fd) {
    const auto deadline = DeadlineAfter(kTransferTimeoutMs);
    std::uint8_t header[8];
    if (!ReadFull(fd, header, sizeof header, deadline)) return std::nullopt;
    if (std::memcmp(header, kMagic, 4) != 0) return std::nullopt;
    const std::uint32_t count = ByteReader(header).u32(4);
    if (count > kHandoffMaxArgs) return std::nullopt;
    std::vector<std::string> args;
    args.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint8_t prefix[4];
        if (!ReadFull(fd, prefix, sizeof prefix, deadline)) return std::nullopt;
        const std::uint32_t size = ByteReader(prefix).u32(0);
        if (size > kHandoffMaxArgBytes) return std::nullopt;
        std::string arg(size, '\0');
        if (size > 0 && !ReadFull(fd, reinterpret_cast<std::uint8_t*>(arg.data()), size, deadline))
            return std::nullopt;
        args.push_back(std::move(arg));
    }
    return args;
}

// A socket file whose owner is gone refuses connections; a live one accepts
// (the listener then reads an empty message and drops it).
bool IsStaleSocket(const fs::path& socket, const sockaddr_un& address, socklen_t length) {
    struct stat st {};
    if (::lstat(socket.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) return false;
    const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (probe < 0) return false;
    const bool refused =
        ::connect(probe, reinterpret_cast<const sockaddr*>(&address), length) != 0 &&
        errno == ECONNREFUSED;
    ::close(probe);
    return refused;
}

HandoffOutcome Outcome(HandoffStatus status) {
    HandoffOutcome outcome;
    outcome.status = status;
    return outcome;
}

bool ReadU32(int fd, std::uint32_t* value, const std::optional<Clock::time_point>& deadline) {
    std::uint8_t bytes[4];
    if (!ReadFull(fd, bytes, sizeof bytes, deadline)) return false;
    *value = ByteReader(bytes).u32(0);
    return true;
}

// A length-prefixed text of the reply; false when it is cut short or too long.
bool ReadText(int fd, std::string* text, const std::optional<Clock::time_point>& deadline) {
    std::uint32_t size = 0;
    if (!ReadU32(fd, &size, deadline) || size > kHandoffMaxReplyText) return false;
    text->assign(size, '\0');
    return size == 0 || ReadFull(fd, reinterpret_cast<std::uint8_t*>(text->data()), size, deadline);
}

void AppendText(std::vector<std::uint8_t>& out, const std::string& text) {
    const std::size_t size = std::min(text.size(), kHandoffMaxReplyText);
    std::uint8_t prefix[4];
    ByteWriter(prefix).u32(0, static_cast<std::uint32_t>(size));
    out.insert(out.end(), prefix, prefix + 4);
    out.insert(out.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(size));
}

std::vector<std::uint8_t> EncodeReply(const HandoffReply& reply) {
    std::vector<std::uint8_t> out(4);
    ByteWriter(out).i32(0, reply.result);
    AppendText(out, reply.summary);
    AppendText(out, reply.messages);
    return out;
}

// The sender's side once connected: the message, the wait to be taken, the
// go-ahead and the reply.
HandoffOutcome Exchange(int fd, const std::vector<std::uint8_t>& message, Clock::time_point takeBy,
                        int resultTimeoutMs) {
    // A busy listener reads the message only when it comes to us: the whole
    // wait to be taken may pass before a large one is sent.
    if (!WriteFull(fd, message.data(), message.size(), takeBy))
        return Outcome(Clock::now() >= takeBy ? HandoffStatus::NotTaken : HandoffStatus::NoListener);
    std::uint8_t taken = 0;
    if (!ReadFull(fd, &taken, 1, takeBy)) {
        // Closed unread: the listener ended before our turn; not run.
        return Outcome(Clock::now() >= takeBy ? HandoffStatus::NotTaken : HandoffStatus::NoListener);
    }
    if (taken != kTaken) return Outcome(HandoffStatus::NoListener);
    if (!WriteFull(fd, &kGo, 1, DeadlineAfter(kTransferTimeoutMs)))
        return Outcome(HandoffStatus::NoListener);  // it went away before running anything

    HandoffOutcome outcome = Outcome(HandoffStatus::NoResult);
    const auto deadline = DeadlineAfter(resultTimeoutMs);
    std::uint8_t result[4];
    if (ReadFull(fd, result, sizeof result, deadline) &&
        ReadText(fd, &outcome.reply.summary, deadline) &&
        ReadText(fd, &outcome.reply.messages, deadline)) {
        outcome.status = HandoffStatus::Answered;
        outcome.reply.result = ByteReader(result).i32(0);
    }
    return outcome;
}

std::string SystemError(const std::string& what, const fs::path& socket, int error) {
    return what + " " + socket.string() + ": " + std::strerror(error);
}

}  // namespace

std::optional<std::string> SocketAddressName(const fs::path& socket) {
    constexpr std::size_t kLimit = sizeof(sockaddr_un{}.sun_path);
    const std::string full = socket.string();
    if (!full.empty() && full.size() < kLimit) return full;
    if (!socket.is_absolute()) return std::nullopt;
    std::error_code ec;
    const fs::path here = fs::current_path(ec);
    if (ec) return std::nullopt;
    const std::string relative = socket.lexically_relative(here).string();
    if (relative.empty() || relative.size() >= kLimit) return std::nullopt;
    return relative;
}

HandoffOutcome SendCommandLine(const fs::path& socket, const std::vector<std::string>& args,
                               Clock::time_point takeBy, int resultTimeoutMs) {
    if (args.size() > kHandoffMaxArgs) return Outcome(HandoffStatus::TooLarge);
    for (const auto& a : args)
        if (a.size() > kHandoffMaxArgBytes) return Outcome(HandoffStatus::TooLarge);
    sockaddr_un address{};
    socklen_t length = 0;
    if (!FillAddress(socket, &address, &length)) return Outcome(HandoffStatus::NoListener);

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return Outcome(HandoffStatus::NoListener);
    // A listener whose queue is full would block connect without limit; the
    // caller tries again while its time allows.
    timeval limit{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    HandoffOutcome outcome = Outcome(HandoffStatus::NoListener);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        // ENOENT, ECONNREFUSED (stale socket), EACCES (another user's), EAGAIN
        // (full queue): nobody takes the command line now.
    } else if (!PeerIsSameUser(fd)) {
        outcome.status = HandoffStatus::ForeignListener;
    } else {
        outcome = Exchange(fd, Encode(args), takeBy, resultTimeoutMs);
    }
    ::close(fd);
    return outcome;
}

std::unique_ptr<CommandListener> CommandListener::Listen(const fs::path& socket,
                                                         std::string* error) {
    std::string ignored;
    if (!error) error = &ignored;
    sockaddr_un address{};
    socklen_t length = 0;
    if (!FillAddress(socket, &address, &length)) {
        *error = "The path of the hand-off socket is too long: " + socket.string();
        return nullptr;
    }
    int fd = -1;
    for (int attempt = 0; attempt < 2; ++attempt) {
        fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) {
            *error = SystemError("Could not create the hand-off socket", socket, errno);
            return nullptr;
        }
        // The socket file is born with mode 0600: no moment where others
        // could connect.
        const mode_t saved = ::umask(0177);
        const int rc = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), length);
        const int bindError = errno;
        ::umask(saved);
        if (rc == 0) break;
        ::close(fd);
        fd = -1;
        if (bindError == EADDRINUSE && attempt == 0 && IsStaleSocket(socket, address, length)) {
            ::unlink(socket.c_str());  // left by a copy that died
            continue;
        }
        *error = bindError == EADDRINUSE
                     ? "Another copy is already listening on " + socket.string()
                     : SystemError("Could not bind the hand-off socket", socket, bindError);
        return nullptr;
    }
    struct stat st {};
    if (fd < 0 || ::chmod(socket.c_str(), 0600) != 0 || ::stat(socket.c_str(), &st) != 0 ||
        ::listen(fd, SOMAXCONN) != 0) {
        *error = SystemError("Could not listen on the hand-off socket", socket, errno);
        if (fd >= 0) {
            ::close(fd);
            ::unlink(socket.c_str());
        }
        return nullptr;
    }
    std::unique_ptr<CommandListener> listener(new CommandListener(fd, socket));
    listener->device_ = st.st_dev;
    listener->inode_ = st.st_ino;
    return listener;
}

CommandListener::~CommandListener() {
    if (fd_ >= 0) ::close(fd_);
    struct stat st {};
    if (::stat(socket_.c_str(), &st) == 0 && st.st_dev == device_ && st.st_ino == inode_)
        ::unlink(socket_.c_str());
}

CommandListener::Served CommandListener::ServeOne(const Handler& handler, int timeoutMs) {
    pollfd p{fd_, POLLIN, 0};
    const int rc = ::poll(&p, 1, timeoutMs);
    if (rc <= 0) return Served::Idle;  // timeout, or EINTR: let the caller test its stop flag
    const int peer = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (peer < 0) return Served::Idle;  // the sender gave up between poll and accept
    Served served = Served::Dropped;
    if (PeerIsSameUser(peer)) {
        const auto args = Decode(peer);
        const auto deadline = DeadlineAfter(kTransferTimeoutMs);
        std::uint8_t go = 0;
        // Taken only while the sender is there, and run only on its go-ahead:
        // a sender that gave up meanwhile has closed, and both steps fail.
        if (args && WriteFull(peer, &kTaken, 1, deadline) && ReadFull(peer, &go, 1, deadline) &&
            go == kGo) {
            const auto reply = EncodeReply(handler(*args));
            // The command line ran whatever becomes of the reply.
            WriteFull(peer, reply.data(), reply.size(), DeadlineAfter(kTransferTimeoutMs));
            served = Served::Ran;
        }
    }
    ::close(peer);
    return served;
}

}  // namespace corvalites
