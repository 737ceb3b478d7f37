#pragma once
// Everything one working directory's analysis holds: the current records and
// the run-time state around them. Passed explicitly to every operation, so a
// test builds a fresh one and several can live side by side.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/file_dialogs.h"
#include "platform/message_prompt.h"
#include "platform/password_dialog.h"
#include "platform/status_line.h"
#include "platform/stop_flag.h"
#include "shell/parameters/analysis_parameters.h"
#include "spectrum/spectrum_record.h"

namespace corvalites {

// What one command line asks for.
struct RunOptions {
    bool automated = false;
    bool analyse = false;
    bool display = false;
    bool wait = false;
    bool print = false;
    bool saveAsBackground = false;
    bool quantAutoCal = false;
    bool energyReCal = false;
    bool energyCal = false;
    bool shapeCal = false;
    bool efficiencyCal = false;
    bool save = false;
    bool update = false;
    bool fileGiven = false;
    std::string sourcePath;  // src=
};

// The two password fields of "Normal.000", as stored (16 bytes each).
struct PasswordFields {
    std::array<std::uint8_t, 16> user{};
    std::array<std::uint8_t, 16> manager{};
};

struct Workspace {
    Workspace(MessagePrompt& prompt, StatusLine& status) : prompt(prompt), status(status) {}

    MessagePrompt& prompt;
    StatusLine& status;
    StopFlag stop;
    FileDialogs* dialogs = nullptr;  // none in unattended runs
    PasswordDialog* passwordDialog = nullptr;

    std::filesystem::path programDir;
    std::filesystem::path workingDir;

    AnalysisParameters params;
    PasswordFields passwords;
    bool privileged = false;

    SpectrumRecord spectrum;
    bool calibrationModified = false;

    // Directories spectra are currently opened from and saved to: native
    // spectra and the other formats.
    std::filesystem::path currentSpectraDir;
    std::filesystem::path currentOtherSpectraDir;

    // Run-time values taken from the parameters, changed per spectrum.
    float workingMaxWidthChange = 0.0f;
    bool lookForNewPeaks = false;
    bool highDeadTime = false;
    int deadTimePercent = 0;
    float currentDryWetRatio = 0.0f;
    bool displayFlag = false;
    bool overlayScaleByLiveTime = false;

    RunOptions run;
    int runResult = 1;
    bool analysisRunning = false;

    std::filesystem::path librariesDir() const { return programDir / "LIBRARIES"; }
    std::filesystem::path defaultFilesDir() const { return workingDir / "DefaultFiles"; }
};

}  // namespace corvalites
