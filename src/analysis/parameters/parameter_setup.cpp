/*
 * Each function applies one set-up change to ws.params after its own checks, telling the user
 * through ws.prompt and returning 0 when it refuses, so the dialogue can keep the field open.
 * SetApplicationName and SetParameterFileNumber also move the fields that depend on them: database
 * name, numbered prefix, spectrum numbering and default detector file. The first may create a
 * directory on disk, and the second may load a detector calibration. SetDatabaseFileName may open
 * and close the ODBC results database as a test. The last two functions are plain setters with one
 * rule each.
 */
#include "analysis/parameters/parameter_setup.h"

#include <filesystem>
#include <system_error>

#include "calibration/calibration_file.h"
#include "platform/file_io.h"
#include "platform/plain_names.h"
#include "reports/odbc_database.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace fs = std::filesystem;
namespace {

// Names of 31 characters or more are refused, matching the message "less than 31".
constexpr std::size_t kMaxDatabaseName = 30;

std::int16_t FirstSpectrumNumber(int detector) {
    // Detector 3 gives 3001: each detector's numbering starts at its own thousand.
    return static_cast<std::int16_t>(detector * 1000 + 1);
}

}  // namespace

int SetApplicationName(Workspace& ws, const std::string& name) {
    // An empty name is not an error, so no message is shown.
    if (name.empty()) return 0;
    if (name.size() > kMaxApplicationName) {
        ws.prompt.Tell("The Application name should be less than 16 characters");
        return 0;
    }
    // Blanks are tested before the general character check so the user gets the more specific
    // message.
    if (name.find_first_of(" \t") != std::string::npos) {
        ws.prompt.Tell("The Application name should not contain spaces");
        return 0;
    }
    // The name becomes file and directory names.
    if (!IsValidApplicationName(name)) {
        ws.prompt.Tell("The Application name should contain only letters, digits, '_' and '-'");
        return 0;
    }
    AnalysisParameters& p = ws.params;
    p.AppName.set(name);
    // Numbered databases keep their own name; otherwise the database follows the application, with
    // the same marker and flag that SetDatabaseFileName sets.
    if (!p.NumberedDbase) {
        p.DatabaseName.set(name);
        p.databaseMarker = -1;
        p.databaseNameSet = 1;
    }
    const fs::path spectra = ws.workingDir / name;
    std::error_code ec;
    // A creation failure lands in ec instead of throwing; the second DirectoryExists decides the
    // outcome, and an existing directory is simply reused.
    if (!DirectoryExists(spectra)) fs::create_directory(spectra, ec);
    if (DirectoryExists(spectra)) {
        // Stored relative to the working directory, which several
        // workstations may reach under different paths.
        p.SpectraDir.set(name);
    } else {
        // SpectraDir keeps its previous value, but the rest of the name is still applied and the
        // function returns 1.
        ws.prompt.Tell("Could not Create Directory:- " + spectra.string(), {}, kOk | kIconWarning);
    }
    // "Gamma" gives the prefix "Gamma_"; a name already at the maximum length gets no underscore.
    p.NumberedPrefix.set(name.size() < kMaxApplicationName ? name + "_" : name);
    // Numbering restarts for the new application when it is in use.
    if (p.SpectrumNumber > 0) p.SpectrumNumber = FirstSpectrumNumber(p.DetectorNumber);
    return 1;
}

int SetParameterFileNumber(Workspace& ws, int number) {
    // 0 and 100 are both refused.
    if (number < 1 || number > 99) {
        ws.prompt.Tell("The file number should be between 1 and 99");
        return 0;
    }
    AnalysisParameters& p = ws.params;
    p.DetectorNumber = static_cast<std::int16_t>(number);
    // Number 7 with numbering on gives a SpectrumNumber of 7001.
    if (p.SpectrumNumber > 0) p.SpectrumNumber = FirstSpectrumNumber(number);
    // When DefaultDetFile is 0 it keeps that value. Otherwise the default file and the spectrum in
    // memory move to the new detector and its calibration is loaded. The load's result is ignored,
    // so 1 is returned either way.
    if (p.DefaultDetFile > 0) {
        p.DefaultDetFile = static_cast<std::int16_t>(number);
        ws.spectrum.info.DetNum = static_cast<std::int16_t>(number);
        (void)LoadDetectorCalibration(ws, number, p.DefaultGeometry, true);  // told there
    }
    return 1;
}

int SetDatabaseFileName(Workspace& ws, std::string_view fileName) {
    AnalysisParameters& p = ws.params;
    // In these cases the name is not used and nothing changes.
    if (!p.UpdateDatabase || p.NumberedDbase) return 1;
    // Only the final path component is kept; the directory part is dropped.
    std::string name = fs::path(std::string(fileName)).filename().string();
    // Only the extension goes: "results.2024.csv" is the database "results.2024".
    const auto dot = name.rfind('.');
    // The dot > 0 test keeps a name starting with a dot, such as ".db", whole.
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    if (!IsPlainFileName(name)) {
        ws.prompt.Tell("The Database name should be a file name without a directory");
        return 0;
    }
    // The length is tested after the extension is removed.
    if (name.size() > kMaxDatabaseName) {
        ws.prompt.Tell("The Database name should be less than 31 characters");
        return 0;
    }
    p.DatabaseName.set(name);
    p.databaseMarker = -1;
    p.databaseNameSet = 1;
    // An ODBC database is opened as a test; one that cannot be opened keeps
    // the page open (told there).
    if (p.AccessDatabase) {
        // Disconnecting first makes the test connect under the new name; disconnecting afterwards
        // leaves no connection open. The connect result becomes the return value.
        DisconnectResultsDatabase(ws);
        const int opened = ConnectResultsDatabase(ws);
        DisconnectResultsDatabase(ws);
        return opened;
    }
    return 1;
}

void SetActivityUnits(AnalysisParameters& p, std::string_view units) {
    // Longer text is cut: "mBq/kg" is stored as "mBq/".
    p.ActUnits.setUnterminated(units.substr(0, 4));
}

void SetLodType(AnalysisParameters& p, std::int16_t type) {
    p.LODType = type;
    // Other types leave LODForFound as it was.
    if (type == kUpperLimit) p.LODForFound = 0;
}

}  // namespace corvalites
