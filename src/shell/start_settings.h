#pragma once
// Settings of the program's start that acquisition software may need to set,
// read from the environment (sound defaults when unset or not a number).

namespace corvalites {

struct StartSettings {
    // CORVALITES_HANDOFF_TIMEOUT: seconds a copy waits for the copy running
    // in its working directory to take its command line (behind the runs
    // queued before it); past it the command line is not run.
    int handoffTimeoutSeconds = 600;
    // CORVALITES_RUN_TIME_LIMIT (read with the stop flag's time limit):
    // seconds one unattended analysis may take (0: no limit); a copy waiting
    // for a handed-over run allows this much more.
    double runTimeLimitSeconds = 600.0;
};

StartSettings ReadStartSettings();

}  // namespace corvalites
