#pragma once
// The job file: one "key = value" setting a line, '#' starts a comment. The
// same settings may follow on the command line as key=value words and
// override the file. The keys are listed in docs/simulator.md. Here and in
// the other steps of a simulation, a null error pointer drops the message.

#include <string>
#include <string_view>
#include <vector>

#include "simulate/simulation_job.h"

namespace corvalites::simulate {

struct Setting {
    std::string key;  // lower case
    std::string value;
    std::string origin;  // "job.txt line 4", "command line": for messages
};

// The settings of a job file's text; false with *error for a line that is
// not a setting.
bool ParseSettings(std::string_view text, const std::string& fileName, std::vector<Setting>& out,
                   std::string* error);
// A command-line word "key=value".
bool ParseSettingWord(std::string_view word, std::vector<Setting>& out, std::string* error);

// Applies the settings to the job: the detector kind first (its defaults
// then stand under every other setting), the rest in order, a later one
// replacing an earlier one ("nuclide" adds). False with *error naming the
// origin of the first bad setting.
bool ApplySettings(const std::vector<Setting>& settings, SimulationJob& job, std::string* error);

// The sample and reference dates filled from the collection date where they
// are not given, then the checks a simulation needs: channels, times,
// calibrations, outputs. False with *error.
bool CompleteJob(SimulationJob& job, std::string* error);

}  // namespace corvalites::simulate
