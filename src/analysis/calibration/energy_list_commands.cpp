/*
 * Reads an energy list file for an energy calibration and saves an edited list back.
 * ReadEnergyList gets a path from ChooseListToRead (the command line in automated runs, a file
 * dialogue otherwise) and parses it. A coefficients line goes straight into the spectrum's
 * calibration through ApplyCoefficients; otherwise the energies are copied into
 * ws.calibrationState.points. SaveEnergyList asks first, writes the points' energies as text, and
 * clears energyListModified only after a successful write.
 */
#include "analysis/calibration/energy_list_commands.h"

#include <algorithm>
#include <array>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

#include "analysis/calibration/unattended_calibration.h"
#include "calibration/calibration_text_file.h"
#include "calibration/calibration_check.h"
#include "calibration/calibration_file.h"
#include "calibration/energy_list_file.h"
#include "platform/file_io.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace fs = std::filesystem;

namespace {

constexpr const char* kListExtension = ".enc";
constexpr const char* kListFilter = "Energy List Files (*.enc)";
constexpr const char* kCaption = "Energy Calibration";

std::optional<fs::path> ChooseListToRead(Workspace& ws) {
    if (ws.run.automated) {
        return CommandLineList(
            ws, kListExtension,
            "No Energy List File was named: give its name without \".enc\" as src=NAME");
    }
    // Outside an automated run, no dialogues means no file, which the caller treats as not read.
    if (!ws.dialogs) return std::nullopt;
    ws.prompt.Tell("Select 'Cancel' for manual energy entry", kCaption);
    return ws.dialogs->ChooseOpenFile("Select the required Energy List file", kListFilter,
                                      ws.workingDir, "*.enc");
}

// Commits the calibration of a coefficients line. False (told) when the
// record would be one the analysis refuses.
bool ApplyCoefficients(Workspace& ws, const std::array<float, 3>& k, const fs::path& file) {
    DetectorCalibration cal = ws.spectrum.calibration;
    // Three terms only when the quadratic coefficient is nonzero: {1.2, 0.5, 0} gives 2.
    cal.energyTerms = k[2] != 0.0f ? 3.0f : 2.0f;
    cal.energyCoeff = k;
    cal.energyPointCount = 0.0f;
    cal.energyPoints = {};
    const std::time_t now = ws.Now();
    cal.energyDate = DateOf(now);
    cal.energyTime = TimeOf(now);
    // cal is a copy, so a refused record leaves the spectrum's calibration untouched.
    if (const auto problem = EnergyCalibrationProblem(cal, ws.spectrum.info.NumChannels)) {
        ws.prompt.Tell("The Coefficients in " + file.string() + " cannot be used: " + *problem);
        return false;
    }
    ws.spectrum.calibration = cal;
    NoteCalibrationChanged(ws, CalibrationBlock::Energy);
    ws.calibrationState.points.calibrated = true;
    ws.prompt.Tell("Calibrated using Coefficients found in file:- " + file.string(), kCaption);
    return true;
}

}  // namespace

EnergyListRead ReadEnergyList(Workspace& ws) {
    const auto chosen = ChooseListToRead(ws);
    if (!chosen) return EnergyListRead::NotRead;
    const auto found = FindFile(*chosen);
    // A missing file and an unreadable one both end here; later messages name the found path, not
    // the chosen one.
    const auto bytes = found ? ReadWholeFile(*found) : std::nullopt;
    if (!bytes) {
        ws.prompt.Tell("Could not open source file:- " + chosen->string());
        return EnergyListRead::NotRead;
    }
    const EnergyListContents contents = ParseEnergyList(
        std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    // A coefficients line settles the read even when energies are listed too.
    if (contents.coefficients) {
        return ApplyCoefficients(ws, *contents.coefficients, *found) ? EnergyListRead::Coefficients
                                                                     : EnergyListRead::NotRead;
    }
    if (contents.energies.empty()) {
        ws.prompt.Tell("No energies were found in the Energy List File:- " + found->string());
        return EnergyListRead::NotRead;
    }
    if (contents.truncated) ws.prompt.Tell("Warning, can only use 100 points");

    CalibrationPoints& list = ws.calibrationState.points;
    const int read = static_cast<int>(contents.energies.size());
    // Only the first read points get new energies; later points keep theirs.
    for (int i = 0; i < read; ++i)
        list.points[static_cast<std::size_t>(i)].energy =
            contents.energies[static_cast<std::size_t>(i)];
    // The count never drops below what was there: 5 points with 3 read stay 5, and 2 points with 7
    // read become 7; a stored count outside 0..kMaxCalibrationPoints is clamped first.
    list.count = std::max(std::clamp(list.count, 0, kMaxCalibrationPoints), read);
    list.energyListModified = false;
    return EnergyListRead::Energies;
}

bool SaveEnergyList(Workspace& ws) {
    const int answer = ws.prompt.Ask("Save changes to the Energy List File ?",
                                     "The Energy List has been modified", kYesNoCancel, kAnswerYes);
    // No lets the caller go on without writing; Cancel, or having no dialogues to choose a file,
    // stops it.
    if (answer == kAnswerNo) return true;
    if (answer != kAnswerYes || !ws.dialogs) return false;
    auto chosen =
        ws.dialogs->ChooseSaveFile("Save Energy List File", kListFilter, ws.workingDir, "");
    if (!chosen) return false;
    // Only a name with no dot gets the extension: "list" becomes "list.enc", while "list.txt"
    // stays as it is.
    if (chosen->filename().string().find('.') == std::string::npos) *chosen += kListExtension;
    if (!WriteCalibrationText(ws, *chosen, EnergyListText(ws.calibrationState.points)))
        return false;
    // Cleared only after the text is written, so a failed write still counts as modified.
    ws.calibrationState.points.energyListModified = false;
    return true;
}

}  // namespace corvalites
