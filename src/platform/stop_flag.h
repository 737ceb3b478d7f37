#pragma once
// One stop flag per workspace, polled by every long step. The desktop program
// sets it from Esc and the Abort command; unattended runs from SIGINT/SIGTERM
// and from their time limit.

#include <atomic>
#include <cstdint>

namespace corvalites {

class StopFlag {
  public:
    void Request() { stop_.store(true, std::memory_order_relaxed); }
    // The process is told to end (SIGINT, SIGTERM): unlike a request, this
    // survives Clear, which steps call between regions and commands.
    void RequestTermination() { terminate_.store(true, std::memory_order_relaxed); }
    // Clears a request; a termination or a time limit that has passed still stops.
    void Clear() { stop_.store(false, std::memory_order_relaxed); }
    bool Requested() const {
        return stop_.load(std::memory_order_relaxed) ||
               terminate_.load(std::memory_order_relaxed) || TimeLimitReached();
    }

    // From now on the flag reads as set once `seconds` have passed (0 or
    // less: no limit). Steps clear requests between regions and commands; a
    // passed limit survives that, so an unattended run always ends.
    void ArmTimeLimit(double seconds);
    void DisarmTimeLimit() { deadline_.store(0, std::memory_order_relaxed); }
    bool TimeLimitArmed() const { return deadline_.load(std::memory_order_relaxed) != 0; }
    bool TimeLimitReached() const;
    double timeLimitSeconds() const { return limitSeconds_; }

  private:
    std::atomic<bool> stop_{false};
    std::atomic<bool> terminate_{false};
    std::atomic<std::int64_t> deadline_{0};  // steady clock, ns; 0: none
    double limitSeconds_ = 0.0;
};

// Arms a flag's time limit for one scope (an unattended analysis) and
// disarms it on leaving, so that a program waiting for the next command is
// not stopped by the limit of the last. A limit armed by an enclosing scope
// is left as it is.
class ScopedTimeLimit {
  public:
    ScopedTimeLimit(StopFlag& flag, double seconds)
        : flag_(flag), owned_(seconds > 0.0 && !flag.TimeLimitArmed()) {
        if (owned_) flag_.ArmTimeLimit(seconds);
    }
    ~ScopedTimeLimit() {
        if (owned_) flag_.DisarmTimeLimit();
    }
    ScopedTimeLimit(const ScopedTimeLimit&) = delete;
    ScopedTimeLimit& operator=(const ScopedTimeLimit&) = delete;

  private:
    StopFlag& flag_;
    bool owned_;
};

// The time limit of an unattended run, in seconds: CORVALITES_RUN_TIME_LIMIT,
// or 600 when it is not set or not a number; 0 means none.
inline constexpr double kDefaultRunTimeLimit = 600.0;
double RunTimeLimitFromEnvironment();

// Routes SIGINT and SIGTERM to the given flag until another flag is routed.
void RouteTerminationSignals(StopFlag& flag);

}  // namespace corvalites
