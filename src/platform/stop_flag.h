#pragma once
// One stop flag per workspace, polled by every long step. The desktop program
// sets it from Esc and the Abort command; unattended runs from SIGINT/SIGTERM.

#include <atomic>

namespace corvalites {

class StopFlag {
  public:
    void Request() { stop_.store(true, std::memory_order_relaxed); }
    void Clear() { stop_.store(false, std::memory_order_relaxed); }
    bool Requested() const { return stop_.load(std::memory_order_relaxed); }

  private:
    std::atomic<bool> stop_{false};
};

// Routes SIGINT and SIGTERM to the given flag until another flag is routed.
void RouteTerminationSignals(StopFlag& flag);

}  // namespace corvalites
