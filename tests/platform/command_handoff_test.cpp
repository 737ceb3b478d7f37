/*
 * Tests the hand-off of a command line over a Unix socket, from SendCommandLine to a
 * CommandListener. Most tests run the listener in a Child process, which sends '+' through a Pipe
 * once it listens, so the parent connects only after the socket exists. Each ServeOne call takes
 * at most one connection and reports Ran, Idle or Dropped, while the sender reports a
 * HandoffStatus. The cases cover arguments and replies arriving byte for byte, size limits on both
 * sides, and stale or foreign sockets. They also cover peers that die or freeze, signals, long
 * socket paths and peers of another user.
 */
#include "platform/command_handoff.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>

#include <chrono>
#include <cstring>

#include "platform/test_support.h"

namespace corvalites {
namespace {

namespace fs = std::filesystem;
using testing_support::Child;
using testing_support::Pipe;
using testing_support::ScratchDir;
using Args = std::vector<std::string>;
using Served = CommandListener::Served;

// Fields go in the order result, summary, messages.
HandoffReply Reply(int result, std::string summary = {}, std::string messages = {}) {
    return {result, std::move(summary), std::move(messages)};
}

// Serves one hand-off with a handler that must not run; returns how it was
// served, or nullopt when the handler ran after all.
std::optional<Served> ServeWithoutRunning(CommandListener& listener, int timeoutMs) {
    // The flag tells a serve that dropped or idled from one that ran the handler, since the
    // handler always answers 1.
    bool ran = false;
    const Served served = listener.ServeOne(
        [&](const Args&) {
            ran = true;
            return Reply(1);
        },
        timeoutMs);
    if (ran) return std::nullopt;
    return served;
}

// An absolute deadline on the hand-off clock, as SendCommandLine takes for its first time limit.
HandoffClock::time_point In(int ms) {
    return HandoffClock::now() + std::chrono::milliseconds(ms);
}

// The result of a hand-off that was answered, else nullopt.
std::optional<int> HandOff(const fs::path& socket, const Args& args) {
    // In the tests below, the deadline bounds the wait for the listener to take the line and the
    // millisecond count bounds the wait for the result; any status but Answered gives nullopt.
    const HandoffOutcome outcome = SendCommandLine(socket, args, In(10000), 10000);
    if (outcome.status != HandoffStatus::Answered) return std::nullopt;
    return outcome.reply.result;
}

// Serves `cases.size()` hand-offs in a child; each reply is 100 + the index
// of the case when the arguments arrived byte for byte, else -1.
int ServeCases(const fs::path& socket, const std::vector<Args>& cases, const Pipe& ready) {
    // Exit codes 10 and 20 mark where the child failed, and the parent expects 0.
    auto listener = CommandListener::Listen(socket, nullptr);
    if (!listener) return 10;
    // Sent only after Listen, so the parent's first connect finds a listening socket.
    ready.Send('+');
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Served served = listener->ServeOne(
            [&](const Args& got) { return Reply(got == cases[i] ? 100 + static_cast<int>(i) : -1); },
            10000);
        if (served != Served::Ran) return 20;
    }
    return 0;
}

TEST(CommandHandoff, ArgumentsArriveWholeAndTheResultComesBack) {
    ScratchDir dir;
    const fs::path socket = dir / kHandoffSocketName;
    // The first case holds spaces, an empty argument, bytes outside ASCII and an embedded NUL (the
    // length 10 keeps it), so arguments must travel by length, not by separator. The others send
    // no arguments, one argument of exactly the byte limit, and exactly the argument limit, so
    // both limits are inclusive.
    const std::vector<Args> cases = {
        {"/batch", "/file=/data/my spectra/a b.dat", "", "  lead and trail  ",
         "\xC3\xA9t\xE9 \xFF\x80", std::string("nul\0inside", 10), "/save"},
        {},
        {std::string(kHandoffMaxArgBytes, 'x')},
        Args(kHandoffMaxArgs, "/wait"),
    };
    Pipe ready;
    Child server([&] { return ServeCases(socket, cases, ready); });
    ASSERT_EQ(ready.Receive(5000), '+');
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(HandOff(socket, cases[i]), 100 + static_cast<int>(i)) << "case " << i;
    // Exit 0 means every case was served with Ran.
    EXPECT_EQ(server.Wait(5000), 0);
    // The child has returned and its listener has ended, which removes the socket file.
    EXPECT_FALSE(fs::exists(socket)) << "the listener removes its socket";
}

TEST(CommandHandoff, NobodyListening) {
    ScratchDir dir;
    const fs::path socket = dir / kHandoffSocketName;
    // With no socket file at all, the hand-off is not answered.
    EXPECT_EQ(HandOff(socket, {"/batch"}), std::nullopt);

    // A socket file left by a copy that died: refuses connections.
    {
        // Binding without listening, then closing, leaves a socket file that refuses connections.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, socket.c_str());
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
    }
    ASSERT_TRUE(fs::exists(socket));
    // The stale file is reported as NoListener, not as an error of another kind.
    EXPECT_EQ(SendCommandLine(socket, {"/batch"}, In(1000), 1000).status, HandoffStatus::NoListener);

    std::string error;
    // Listen replaces the stale socket file.
    auto listener = CommandListener::Listen(socket, &error);
    ASSERT_TRUE(listener) << error;
    struct stat st {};
    ASSERT_EQ(::stat(socket.c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    // Only the owner may read or write the socket.
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    // A live listener is not a stale one.
    EXPECT_FALSE(CommandListener::Listen(socket, &error));
    // The error text names the live listener.
    EXPECT_NE(error.find("already listening"), std::string::npos) << error;

    // Not a socket at all: never deleted to make room.
    testing_support::WriteText(dir / "other.$$$", "data");
    // A regular file at the path makes Listen fail, and its contents stay as written.
    EXPECT_FALSE(CommandListener::Listen(dir / "other.$$$", &error));
    EXPECT_EQ(testing_support::ReadText(dir / "other.$$$"), "data");
}

TEST(CommandHandoff, PeerThatDiesWithoutReplyingGivesNothing) {
    ScratchDir dir;
    const fs::path socket = dir / kHandoffSocketName;
    Pipe ready;
    Child server([&] {
        auto listener = CommandListener::Listen(socket, nullptr);
        if (!listener) return 10;
        ready.Send('+');
        // The handler ends the child once the line has been taken, so no reply is ever written.
        listener->ServeOne([](const Args&) -> HandoffReply { ::_exit(3); }, 10000);
        return 20;
    });
    ASSERT_EQ(ready.Receive(5000), '+');
    // A line that was taken but never answered is NoResult.
    EXPECT_EQ(SendCommandLine(socket, {"/batch", "/file=/x/a.dat"}, In(10000), 10000).status,
              HandoffStatus::NoResult);
    // Exit status 3 proves the handler itself ran.
    EXPECT_EQ(server.Wait(5000), 3);
}

TEST(CommandHandoff, SenderRefusesOversizedCommandLines) {
    ScratchDir dir;
    const fs::path socket = dir / kHandoffSocketName;
    auto listener = CommandListener::Listen(socket, nullptr);
    ASSERT_TRUE(listener);
    // One argument over the count limit is refused before sending.
    EXPECT_EQ(SendCommandLine(socket, Args(kHandoffMaxArgs + 1, "a"), In(100), 100).status,
              HandoffStatus::TooLarge);
    EXPECT_EQ(
        SendCommandLine(socket, {std::string(kHandoffMaxArgBytes + 1, 'a')}, In(100), 100).status,
        HandoffStatus::TooLarge);
    // Nothing was sent, so there is nothing to serve.
    EXPECT_EQ(listener->ServeOne([](const Args&) { return Reply(1); }, 50), Served::Idle);
}

// A listener that does not come to the command line in time (busy, or
// frozen) never runs it afterwards: the sender has said it was not run.
TEST(CommandHandoff, ACommandLineNotTakenInTimeIsNeverRun) {
    ScratchDir dir;
    const fs::path socket = dir / kHandoffSocketName;
    auto listener = CommandListener::Listen(socket, nullptr);
    ASSERT_TRUE(listener);
    const auto start = std::chrono::steady_clock::now();
    // The listener in this process never serves while the sender waits, so the 200 ms deadline
    // passes well inside three seconds.
    EXPECT_EQ(SendCommandLine(socket, {"/batch"}, In(200), 1000).status, HandoffStatus::NotTaken);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    // A later serve, even with no wait, finds the late connection and drops it without running it.
    EXPECT_EQ(ServeWithoutRunning(*listener, 0), Served::Dropped);
}

// Taken, then the listener freezes: the sender stops waiting for the result.
TEST(CommandHandoff, SenderStopsWaitingWhenNoResultComes) {
    ScratchDir dir;
    const fs::path socket = dir / kHandoffSocketName;
    Pipe ready;
    Child server([&] {
        auto listener = CommandListener::Listen(socket, nullptr);
        if (!listener) return 10;
        ready.Send('+');
        // The handler blocks until a signal, so the line is taken but never answered.
        listener->ServeOne([](const Args&) { ::pause(); return Reply(1); }, 10000);
        return 20;
    });
    ASSERT_EQ(ready.Receive(5000), '+');
    const auto start = std::chrono::steady_clock::now();
    // The 300 ms result limit, not the 5000 ms deadline, ends the wait.
    EXPECT_EQ(SendCommandLine(socket, {"/batch"}, In(5000), 300).status, HandoffStatus::NoResult);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
}

// A listener that ends with senders queued drops them unrun: they may start
// over (and take the directory) without running anything twice.
TEST(CommandHandoff, ListenerEndingBeforeItsTurnLeavesTheCommandLineUnrun) {
    ScratchDir dir;
    const fs::path socket = dir / kHandoffSocketName;
    Pipe ready;
    Child server([&] {
        auto listener = CommandListener::Listen(socket, nullptr);
        if (!listener) return 10;
        ready.Send('+');
        // Wait for the sender to be queued, then end without serving it.
        pollfd p{listener->fd(), POLLIN, 0};
        // The child returns once a connection is pending, without serving it, so its listener ends
        // with the sender queued; it returns 11 if none came within 5 s.
        return ::poll(&p, 1, 5000) == 1 ? 0 : 11;
    });
    ASSERT_EQ(ready.Receive(5000), '+');
    // A queued sender whose listener ended reports NoListener, the same as finding nobody.
    EXPECT_EQ(SendCommandLine(socket, {"/batch"}, In(5000), 5000).status, HandoffStatus::NoListener);
    EXPECT_EQ(server.Wait(5000), 0);
}

TEST(CommandHandoff, TheReplyCarriesTheSummaryAndTheMessages) {
    ScratchDir dir;
    const fs::path socket = dir / kHandoffSocketName;
    const std::string summary = "Corvalites automated run\nResult        success\n";
    // The NUL and the high byte show the messages travel by length, not as text.
    const std::string messages = std::string("Error: Could not open - x.dat\n") + '\0' + "\xff";
    Pipe ready;
    Child server([&] {
        auto listener = CommandListener::Listen(socket, nullptr);
        if (!listener) return 10;
        ready.Send('+');
        return listener->ServeOne([&](const Args&) { return Reply(-7, summary, messages); },
                                  5000) == Served::Ran
                   ? 0
                   : 11;
    });
    ASSERT_EQ(ready.Receive(5000), '+');
    const HandoffOutcome outcome = SendCommandLine(socket, {"/batch"}, In(5000), 5000);
    ASSERT_EQ(outcome.status, HandoffStatus::Answered);
    // A negative result comes back unchanged.
    EXPECT_EQ(outcome.reply.result, -7);
    EXPECT_EQ(outcome.reply.summary, summary);
    EXPECT_EQ(outcome.reply.messages, messages);
    EXPECT_EQ(server.Wait(5000), 0);
}

// Builds raw wire bytes: the four magic bytes, then each word as four bytes low byte first, so 6
// becomes 06 00 00 00. As used below, the words are the argument count, then each argument's
// length followed by its bytes.
std::vector<std::uint8_t> Message(std::initializer_list<std::uint32_t> words,
                                  const std::string& magic = "CVH2") {
    std::vector<std::uint8_t> bytes(magic.begin(), magic.end());
    for (std::uint32_t w : words)
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(w >> (8 * i)));
    return bytes;
}

// Returns a connected descriptor, or -1, without the checks SendCommandLine makes.
int Connect(const fs::path& socket) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, socket.c_str());
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
    ::close(fd);
    return -1;
}

TEST(CommandHandoff, ListenerDropsMalformedMessagesWithoutRunningThem) {
    ScratchDir dir;
    const fs::path socket = dir / kHandoffSocketName;
    auto listener = CommandListener::Listen(socket, nullptr);
    ASSERT_TRUE(listener);
    // The cases are a bad magic, a count one over the limit, one argument one byte over the limit,
    // lengths that promise more bytes than arrive, and no bytes at all.
    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"wrong magic", Message({0}, "XXXX")},
        {"too many arguments", Message({static_cast<std::uint32_t>(kHandoffMaxArgs) + 1})},
        {"argument too long", Message({1, static_cast<std::uint32_t>(kHandoffMaxArgBytes) + 1})},
        {"truncated argument", Message({2, 3, 0x00616263, 5})},
        {"empty", {}},
    };
    for (const auto& c : cases) {
        const int client = Connect(socket);
        ASSERT_GE(client, 0);
        ASSERT_EQ(::send(client, c.bytes.data(), c.bytes.size(), 0),
                  static_cast<ssize_t>(c.bytes.size()));
        ::shutdown(client, SHUT_WR);
        EXPECT_EQ(ServeWithoutRunning(*listener, 2000), Served::Dropped) << c.what;
        char reply[4];
        // recv returning 0 means the listener closed without writing a reply.
        EXPECT_EQ(::recv(client, reply, sizeof reply, 0), 0) << c.what << ": closed, no reply";
        ::close(client);
    }
}

// A handler that returns lets SIGALRM interrupt the wait, where the default action would end the
// process.
extern "C" void IgnoreAlarm(int) {}

TEST(CommandHandoff, ASignalEndsTheWait) {
    ScratchDir dir;
    auto listener = CommandListener::Listen(dir / kHandoffSocketName, nullptr);
    ASSERT_TRUE(listener);
    // With no connection, a 30 ms serve times out as Idle.
    EXPECT_EQ(listener->ServeOne([](const Args&) { return Reply(1); }, 30),
              Served::Idle);  // plain timeout

    struct sigaction action {};
    struct sigaction previous {};
    action.sa_handler = IgnoreAlarm;
    sigemptyset(&action.sa_mask);
    ASSERT_EQ(::sigaction(SIGALRM, &action, &previous), 0);
    itimerval timer{};
    // The timer fires once after 100 ms, since its interval stays zero.
    timer.it_value.tv_usec = 100 * 1000;
    ::setitimer(ITIMER_REAL, &timer, nullptr);
    const auto start = std::chrono::steady_clock::now();
    // The alarm ends a 5000 ms wait early, and the serve reports Idle.
    EXPECT_EQ(listener->ServeOne([](const Args&) { return Reply(1); }, 5000), Served::Idle);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    // The timer is disarmed and the previous handler restored so later tests run unchanged.
    timer = {};
    ::setitimer(ITIMER_REAL, &timer, nullptr);
    ::sigaction(SIGALRM, &previous, nullptr);
}

TEST(CommandHandoff, LongSocketPathIsReachedByItsRelativeName) {
    ScratchDir dir;
    fs::path deep = dir.path();
    while (deep.string().size() < 130) deep /= "a-rather-long-directory-name";
    ASSERT_TRUE(fs::create_directories(deep));
    const fs::path socket = deep / kHandoffSocketName;

    // Everything that depends on the current directory runs in a child.
    Child run([&] {
        // From outside the directory, the full path has no address name.
        if (SocketAddressName(socket)) return 1;  // from elsewhere it cannot fit
        // Changing directory happens only in the child, so the test process keeps its own.
        if (::chdir(deep.c_str()) != 0) return 2;
        // Inside the directory, the address name reduces to the bare socket name.
        if (SocketAddressName(socket) != std::string(kHandoffSocketName)) return 3;
        auto listener = CommandListener::Listen(socket, nullptr);
        if (!listener) return 4;
        // The sender is a child of this child, sharing its directory; an unanswered hand-off exits
        // 0.
        Child sender([&] { return HandOff(socket, {"/batch"}).value_or(0); });
        if (listener->ServeOne([](const Args& a) { return Reply(a == Args{"/batch"} ? 7 : 8); },
                               5000) != Served::Ran)
            return 5;
        // Exit 7 means the listener received exactly {"/batch"}.
        return sender.Wait(5000) == 7 ? 0 : 6;
    });
    EXPECT_EQ(run.Wait(15000), 0);
    // A path that fits is returned whole.
    EXPECT_EQ(SocketAddressName(dir / "short"), (dir / "short").string());
    // A relative name of 120 characters cannot fit either, so there is nothing to shorten it to.
    EXPECT_EQ(SocketAddressName(fs::path(std::string(120, 'r'))), std::nullopt);
}

constexpr uid_t kNobody = 65534;

TEST(CommandHandoff, PeersOfAnotherUserAreRefused) {
    // Switching to a second uid needs root.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as two users";
    ScratchDir dir;
    // Opens the directory so the other user can reach the socket.
    fs::permissions(dir.path(), fs::perms::all);
    const fs::path socket = dir / kHandoffSocketName;

    // Their sender, our listener (its socket opened up so only the uid check
    // stands in the way).
    {
        auto listener = CommandListener::Listen(socket, nullptr);
        ASSERT_TRUE(listener);
        ::chmod(socket.c_str(), 0666);
        // A raw, well-formed message: our own sender would not even send it.
        Child sender([&] {
            // Children that switch uid return 10 when setuid fails.
            if (::setuid(kNobody) != 0) return 10;
            const int fd = Connect(socket);
            if (fd < 0) return 11;
            auto bytes = Message({1, 6});
            bytes.insert(bytes.end(), {'/', 'b', 'a', 't', 'c', 'h'});
            // The listener may hang up before the bytes are even sent.
            if (::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) < 0) return 0;
            char reply[4];
            // Any bytes of reply give 13; a close or error with nothing read gives 0.
            return ::recv(fd, reply, sizeof reply, 0) <= 0 ? 0 : 13;
        });
        // The listener takes the connection and drops it unrun.
        EXPECT_EQ(ServeWithoutRunning(*listener, 5000), Served::Dropped);
        EXPECT_EQ(sender.Wait(5000), 0) << "refused without a reply";
    }

    // Their listener, our sender: the command line is not given away.
    Pipe ready;
    Child server([&] {
        if (::setuid(kNobody) != 0) return 10;
        auto listener = CommandListener::Listen(socket, nullptr);
        if (!listener) return 11;
        ::chmod(socket.c_str(), 0666);
        ready.Send('+');
        // The listener child returns 12 if the handler ran, so 0 means the line never reached it.
        return listener->ServeOne([](const Args&) { return Reply(1); }, 5000) == Served::Ran ? 12
                                                                                           : 0;
    });
    ASSERT_EQ(ready.Receive(5000), '+');
    EXPECT_EQ(SendCommandLine(socket, {"/batch"}, In(2000), 2000).status,
              HandoffStatus::ForeignListener);
    EXPECT_EQ(server.Wait(10000), 0);
}

}  // namespace
}  // namespace corvalites
