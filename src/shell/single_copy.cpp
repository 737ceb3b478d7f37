#include "shell/single_copy.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <thread>

#include "platform/file_io.h"
#include "platform/host.h"
#include "platform/message_prompt.h"

namespace corvalites {
namespace fs = std::filesystem;
namespace {

using Clock = HandoffClock;

// The computer named in "user.$$$" (at most 256 bytes), empty when none is.
std::string HolderName(const fs::path& userFile) {
    std::string holder;
    if (const auto bytes = ReadWholeFile(userFile)) {
        const auto n = std::min<std::size_t>(bytes->size(), 256);
        holder.assign(bytes->begin(), bytes->begin() + static_cast<std::ptrdiff_t>(n));
    }
    return holder;
}

// A short, uneven pause, so that copies started together do not retry in step.
void PauseBeforeRetry(int round) {
    thread_local std::minstd_rand random(std::random_device{}());
    const int ceiling = std::min(5 + 5 * round, 100);
    std::this_thread::sleep_for(std::chrono::milliseconds(2 + static_cast<int>(random() % ceiling)));
}

void PrintReply(const HandoffReply& reply) {
    std::fputs(reply.messages.c_str(), stderr);
    std::fputs(reply.summary.c_str(), stdout);
    std::fflush(stdout);
}

}  // namespace

DirectoryClaim::DirectoryClaim(fs::path workingDir) : workingDir_(std::move(workingDir)) {}

DirectoryClaim::~DirectoryClaim() {
    Release();
}

std::optional<int> DirectoryClaim::TakeOrHandOver(const std::vector<std::string>& words,
                                                  const StartSettings& settings,
                                                  MessagePrompt& prompt) {
    const fs::path socket = workingDir_ / kHandoffSocketName;
    const std::string computer = ComputerName();
    const auto waitLimit = std::chrono::seconds(settings.handoffTimeoutSeconds);
    // Once taken, a run gets its own time limit; a frozen copy is given up
    // after that and the hand-off limit more.
    const double resultTimeoutSeconds =
        settings.runTimeLimitSeconds + settings.handoffTimeoutSeconds;
    const int resultTimeoutMs = settings.runTimeLimitSeconds > 0 && resultTimeoutSeconds < 2.0e6
                                    ? static_cast<int>(resultTimeoutSeconds * 1000)
                                    : -1;
    const std::string waited = std::to_string(settings.handoffTimeoutSeconds) + " s";
    auto takeBy = Clock::now() + waitLimit;
    for (int round = 0;; ++round) {
        const HandoffOutcome handed = SendCommandLine(socket, words, takeBy, resultTimeoutMs);
        switch (handed.status) {
            case HandoffStatus::Answered:
                PrintReply(handed.reply);
                return handed.reply.result;
            case HandoffStatus::TooLarge:
                prompt.Tell("The command line is too long to hand to the copy of Corvalites "
                            "running in this directory; it was not run");
                return 0;
            case HandoffStatus::NotTaken:
                prompt.Tell("The copy of Corvalites running in this directory did not take the "
                            "command line within " + waited + "; it was not run");
                return 0;
            case HandoffStatus::NoResult:
                prompt.Tell("The copy of Corvalites running in this directory took the command "
                            "line but gave no result; the run may not have ended");
                return 0;
            case HandoffStatus::NoListener:
            case HandoffStatus::ForeignListener:
                break;
        }

        std::string problem;
        const FlagAttempt attempt = flag_.Acquire(workingDir_ / kActiveFlagName, &problem);
        if (attempt == FlagAttempt::Taken) {
            Hold(prompt);
            return std::nullopt;
        }
        if (attempt == FlagAttempt::Unusable) {
            prompt.Tell(problem, "Corvalites cannot start", kOk | kIconError);
            return 0;
        }
        // A live copy holds the flag. One on this computer is starting (not
        // yet listening) or ending (no longer listening), or is another
        // user's: try again until the time limit. One on another computer
        // cannot take our command line: ask at once.
        const std::string holder = HolderName(workingDir_ / kUserFileName);
        const bool here = holder.empty() || ToLowerAscii(holder) == ToLowerAscii(computer);
        if (here && Clock::now() < takeBy) {
            PauseBeforeRetry(round);
            continue;
        }
        // Nobody can press OK in this version: the default ends the start.
        const std::string text = holder.empty()
                                     ? std::string("Another copy is already using Corvalites "
                                                   "in this directory")
                                     : "Computer " + holder + " is already using Corvalites";
        if (prompt.Ask(text, "Press Esc to Exit", kOkCancel, kAnswerCancel) != kAnswerOk)
            return 0;
        takeBy = Clock::now() + waitLimit;
        round = 0;
    }
}

void DirectoryClaim::Hold(MessagePrompt& prompt) {
    // Listening first: later copies hand over rather than wait.
    std::string error;
    listener_ = CommandListener::Listen(workingDir_ / kHandoffSocketName, &error);
    if (!listener_) prompt.Tell(error, "Corvalites", kOk | kIconWarning);
    const std::string computer = ComputerName();
    if (!computer.empty()) {
        const std::vector<std::uint8_t> name(computer.begin(), computer.end());
        // Only the name other computers are told; the flag alone is the lock.
        userFileWritten_ = WriteFileAtomically(workingDir_ / kUserFileName, name);
    }
}

void DirectoryClaim::Release() {
    if (!flag_.held()) return;
    listener_.reset();  // closes and removes the socket
    if (userFileWritten_) {
        std::error_code ec;
        fs::remove(workingDir_ / kUserFileName, ec);
        userFileWritten_ = false;
    }
    flag_.Release();
}

}  // namespace corvalites
