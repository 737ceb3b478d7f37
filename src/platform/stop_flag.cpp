/*
 * Combines a stop request, a termination notice that Clear cannot remove, and a deadline on the
 * steady clock into one polled flag. Signal routing points a process-wide atomic at a single flag,
 * so SIGINT and SIGTERM mark termination on it. The time limit for unattended runs comes from the
 * environment.
 */
#include "platform/stop_flag.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>

namespace corvalites {
namespace {
// The signal handler reads this pointer, and routing a different flag replaces it.
std::atomic<StopFlag*> routed{nullptr};

extern "C" void OnTerminationSignal(int) {
    // Only a lock-free atomic store: safe inside a signal handler.
    if (StopFlag* flag = routed.load()) flag->RequestTermination();
}

std::int64_t SteadyNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
}  // namespace

void StopFlag::ArmTimeLimit(double seconds) {
    // Beyond a year is no limit a run will meet; it would also overflow.
    if (!(seconds > 0.0) || seconds > 3.2e7) {
        limitSeconds_ = 0.0;
        DisarmTimeLimit();
        return;
    }
    limitSeconds_ = seconds;
    // Example: 0.5 s becomes 500000000 ns. At the upper bound, 3.2e7 s is 3.2e16 ns, well within
    // int64. The max keeps a tiny positive limit from giving a span of 0, which would read as no
    // deadline.
    const auto span = static_cast<std::int64_t>(seconds * 1e9);
    deadline_.store(SteadyNanoseconds() + std::max<std::int64_t>(span, 1),
                    std::memory_order_relaxed);
}

bool StopFlag::TimeLimitReached() const {
    const std::int64_t deadline = deadline_.load(std::memory_order_relaxed);
    // A deadline of 0 means none, so a disarmed flag never reads as past its limit.
    return deadline != 0 && SteadyNanoseconds() >= deadline;
}

double RunTimeLimitFromEnvironment() {
    const char* text = std::getenv("CORVALITES_RUN_TIME_LIMIT");
    if (text == nullptr || *text == '\0') return kDefaultRunTimeLimit;
    char* end = nullptr;
    const double seconds = std::strtod(text, &end);
    while (end && (*end == ' ' || *end == '\t')) ++end;
    // Negative values and NaN fail the !(seconds >= 0.0) test and fall back to the default; "0"
    // passes and means no limit.
    if (end == text || (end && *end != '\0') || !(seconds >= 0.0)) return kDefaultRunTimeLimit;
    return seconds;
}

void RouteTerminationSignals(StopFlag& flag) {
    routed.store(&flag);
    // sa_flags stays 0, so SA_RESTART is not set: a signal makes blocking calls return EINTR, and
    // the loops that retry on EINTR handle this.
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

}  // namespace corvalites
