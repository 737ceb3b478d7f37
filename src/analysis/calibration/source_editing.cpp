/*
 * Checks the entries of the source editing dialogue, formats a source line for its list, and saves
 * an edited source. Each check looks only at the values it is given and returns the text that
 * refuses the entry, or nullopt when the entry is accepted. The type and units checks look only at
 * the first letter, upper-cased. SaveEditedSource asks first, then lets the user choose a file and
 * confirm replacing an existing one, and writes the file; it records the new name in the job only
 * after the write succeeds.
 */
#include "analysis/calibration/source_editing.h"

#include <cctype>

#include "calibration/efficiency_fit.h"
#include "numeric/report_format.h"
#include "platform/file_io.h"
#include "platform/plain_names.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace {

// The byte goes through unsigned char because std::toupper needs a value an unsigned char can
// hold. An empty text gives '\0', which is none of the accepted letters, so an empty type or units
// is refused.
char Letter(const std::string& text) {
    return text.empty() ? '\0'
                        : static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
}

}  // namespace

std::optional<std::string> CheckSourceLine(const SourceLine& line) {
    // The negated comparison refuses NaN as well as zero and negative values.
    if (!(line.energy > 0.0f)) return "The Energy should be greater than 0";
    if (!(line.value > 0.0f)) return "The Activity should be greater than 0";
    // Only the first letter counts, so both "a" and "Activity" are taken as A.
    const char type = Letter(line.type);
    if (type != 'A' && type != 'G' && type != 'E')
        return "A for Activity, G for GPS, or E for an Efficiency value should be used";
    const char units = Letter(line.units);
    // Units are checked only for activities; a G or E line takes any units text, even an empty
    // one.
    if (type == 'A' && units != 'B' && units != 'K' && units != 'M' && units != 'U')
        return "The Activity units should be B,K,M or U for Bq,KBq,MBq or uCi";
    return std::nullopt;
}

std::optional<std::string> CheckBackgroundFileName(const std::string& name) {
    if (name.empty()) return std::nullopt;
    // The length is checked before the plain-name test, so "BACKGRND.BKG" (12 characters) passes
    // this step and "BACKGROUND.BKG" (14) is refused here.
    if (name.size() > 12) return "The Background filename name should be 12 or less characters";
    if (!IsPlainFileName(name)) return "The Background filename should be a plain file name";
    // rfind takes the last dot, so "a.bkg.txt" is refused. The extension is lowered before it is
    // compared, so "X.BKG" is accepted.
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || ToLowerAscii(name.substr(dot)) != ".bkg")
        return "The Background filename extension:- BKG should be used";
    return std::nullopt;
}

std::optional<std::string> CheckStandardWeightUnits(const std::string& units) {
    const std::string lower = ToLowerAscii(units);
    // The comparison ignores case, so "KG" and "Grams" are accepted, while "kilogram" and "mg" are
    // refused.
    if (lower == "g" || lower == "gram" || lower == "grams" || lower == "kg") return std::nullopt;
    return "The Standard Weight should be in Gram or Kg.";
}

SourceLine NewSourceLine() {
    SourceLine line;
    line.referenceTime = "12:00";
    return line;
}

std::string SourceListLine(const SourceLine& line) {
    const std::string value = Formatted("%10.4f", line.value);
    // A totalFlag of '\0' would end the formatted text early, so it is shown as 'N'.
    return Formatted(" %3s  %6.1f  %-7s%s %6.2f  %3s  %11s %s    %c", line.type.c_str(),
                     line.energy, line.nuclide.c_str(), value.c_str(), line.uncertainty,
                     line.units.c_str(), line.referenceDate.c_str(), line.referenceTime.c_str(),
                     line.totalFlag ? line.totalFlag : 'N');
}

int SaveEditedSource(Workspace& ws, EfficiencyCalibrationJob& job) {
    // Any answer other than yes, including a dialogue closed another way, leaves the file
    // untouched.
    if (ws.prompt.Ask("Do you want to update the data file ?", "The source data has been modified",
                      kYesNo, kAnswerYes) != kAnswerYes)
        return 0;
    // Without a dialogue service no path can be chosen, so the call returns 0, just as when the
    // user declines.
    if (!ws.dialogs) return 0;
    const auto path = ws.dialogs->ChooseSaveFile(
        "Save Source data File", "Source data Files(*.efc)", ws.workingDir, job.sourceFileName);
    if (!path) return 0;
    if (FileExists(*path) &&
        ws.prompt.Ask("Update Source data file " + path->filename().string() + " ?",
                      "A Source data file with this name already exists", kYesNo,
                      kAnswerYes) != kAnswerYes)
        return 0;
    if (!WriteSourceData(ws, job.source, *path)) return 0;
    // Only the file name is kept, not its directory.
    job.sourceFileName = path->filename().string();
    return 1;
}

}  // namespace corvalites
