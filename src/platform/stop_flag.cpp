#include "platform/stop_flag.h"

#include <csignal>

namespace corvalites {
namespace {
std::atomic<StopFlag*> routed{nullptr};

extern "C" void OnTerminationSignal(int) {
    // Only a lock-free atomic store: safe inside a signal handler.
    if (StopFlag* flag = routed.load()) flag->Request();
}
}  // namespace

void RouteTerminationSignals(StopFlag& flag) {
    routed.store(&flag);
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

}  // namespace corvalites
