/*
 * Builds the start settings from the struct's defaults, replacing the handoff timeout with
 * CORVALITES_HANDOFF_TIMEOUT only when that variable holds a whole number of seconds from 0 to
 * 86400, and taking the run time limit from the stop flag's reader.
 */
#include "shell/start_settings.h"

#include <charconv>
#include <cstdlib>
#include <string_view>

#include "platform/stop_flag.h"

namespace corvalites {
namespace {

// A whole number of seconds from 0 to a day, or `fallback`.
int SecondsFromEnvironment(const char* name, int fallback) {
    const char* text = std::getenv(name);
    if (!text || !*text) return fallback;
    const std::string_view value(text);
    int seconds = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
    // Text after the digits, such as "30s", leaves end short of the string, so the whole value is
    // refused; a number too large for int sets error.
    if (error != std::errc() || end != value.data() + value.size()) return fallback;
    return seconds >= 0 && seconds <= 86400 ? seconds : fallback;
}

}  // namespace

StartSettings ReadStartSettings() {
    StartSettings settings;
    settings.handoffTimeoutSeconds =
        SecondsFromEnvironment("CORVALITES_HANDOFF_TIMEOUT", settings.handoffTimeoutSeconds);
    settings.runTimeLimitSeconds = RunTimeLimitFromEnvironment();
    return settings;
}

}  // namespace corvalites
