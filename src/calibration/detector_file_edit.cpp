/*
 * Turns a detector calibration file image into editable rows, shows and edits their descriptive
 * fields, and writes those fields back. OpenDetectorFileForEdit reads the chosen file once to
 * build the rows. ApplyDetectorRowFields changes only the rows in memory and sets the modified
 * flag. DeleteDetectorGeometry and WriteDetectorFileRows each read the file again and rewrite all
 * of it through WriteFileAtomically. CloseDetectorFileEdit uses the modified flag to decide
 * whether to ask and write. A row's geometry number picks its record through RecordStart.
 */
#include "calibration/detector_file_edit.h"

#include <cstdio>

#include "calibration/calibration_file.h"
#include "platform/file_io.h"
#include "platform/text_trim.h"
#include "spectrum/sample_editing.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace {

namespace fs = std::filesystem;

// Shown for a failed read, a file too short for the record, or a failed write, in both the delete
// and the write paths.
constexpr const char* kUpdateError = "Error updating Calibration file";
// The descriptive fields of a record: description, sample size, units and
// default background file lie together at bytes 416-475.
constexpr std::size_t kFieldsStart = 416;
// One past the last byte of the descriptive fields, so the span copied into a record is 60 bytes.
constexpr std::size_t kFieldsEnd = 476;
// Offset inside a record of the efficiency date that DetectorFileRows tests to decide which
// geometries are listed.
constexpr std::size_t kEfficiencyDateAt = 404;
constexpr std::size_t kDateSize = 6;

// Byte offset of a geometry's record. Geometry 1 starts at 0 and geometry 3 at twice
// kCalibrationRecordSize, so geometry must be at least 1.
std::size_t RecordStart(int geometry) {
    return static_cast<std::size_t>(geometry - 1) * kCalibrationRecordSize;
}

// Short texts are stored with their terminator and blanks after it, as the
// calibration file has always held them.
template <std::size_t N>
void SetPadded(FixedText<N>& field, std::string_view text, std::size_t limit) {
    // Text beyond the limit is dropped. With N 40 and limit 39, a 39-character description puts
    // the terminator at byte 39. Units, with N and limit both 4, can fill all four bytes and then
    // get no terminator.
    text = text.substr(0, limit);
    field.bytes.fill(' ');
    std::copy(text.begin(), text.end(), field.bytes.begin());
    if (text.size() < N) field.bytes[text.size()] = '\0';
}

template <std::size_t N>
std::string Shown(const FixedText<N>& field) {
    // Trailing blanks from the padding are removed, so a padded field shows only its text.
    return std::string(TrimEnd(field.str(), " "));
}

std::string SizeText(float size) {
    char buffer[64];
    // Nine characters wide with four decimals, so 12.5 shows as "  12.5000". Differs trims, so the
    // leading blanks never count as a change.
    std::snprintf(buffer, sizeof buffer, "%9.4f", static_cast<double>(size));
    return buffer;
}

// Blanks at either end of either side are ignored, so only a real change in the text marks a field
// as changed.
bool Differs(std::string_view box, std::string_view shown) {
    return Trim(box) != Trim(shown);
}

}  // namespace

std::vector<DetectorFileRow> DetectorFileRows(const std::vector<std::uint8_t>& image) {
    std::vector<DetectorFileRow> rows;
    // The integer division ignores a trailing partial record.
    const int records = static_cast<int>(image.size() / kCalibrationRecordSize);
    for (int k = 0; k < records && rows.size() < kMaxDetectorFileRows; ++k) {
        const auto record = RecordAt(image, k);
        // Records that do not decode, or whose efficiency date has no positive day, are skipped,
        // so the geometry numbers in the rows can have gaps.
        if (!record || record->efficiencyDate.day <= 0) continue;
        DetectorFileRow row;
        row.geometry = k + 1;
        row.description = record->geometryDescription;
        row.description.forceTerminator();
        row.sampleSize = record->sampleSize;
        row.sampleSizeUnits = record->sampleSizeUnits;
        row.backgroundFile = record->defaultBackgroundFile;
        row.date = record->efficiencyDate;
        row.time = record->efficiencyTime;
        rows.push_back(row);
    }
    return rows;
}

std::optional<DetectorFileEdit> OpenDetectorFileForEdit(Workspace& ws) {
    const auto dir = CalibrationDirectory(ws);
    // Refused before any dialogue opens. When no calibration directory is known, the check is
    // skipped and the working directory is offered.
    if (dir && IsNetworkDrive(ws, *dir)) {
        ws.prompt.Tell("Cannot edit a detector file on a networked drive");
        return std::nullopt;
    }
    if (!ws.dialogs) return std::nullopt;
    const AnalysisParameters& p = ws.params;
    // The suggested file name comes from the default detector file when one is set, else from the
    // current detector number.
    const int suggested = p.DefaultDetFile != 0 ? p.DefaultDetFile : p.DetectorNumber;
    const auto chosen =
        ws.dialogs->ChooseOpenFile("Open Detector File", "Detector Files (Det_*.cal)",
                                   dir ? *dir : ws.workingDir, CalibrationFileName(suggested));
    if (!chosen) return std::nullopt;
    const auto path = FindFile(*chosen);
    const auto image = path ? ReadWholeFile(*path) : std::nullopt;
    if (!image) {
        ws.prompt.Tell("Warning, could not open Calibration file:- " + chosen->string());
        return std::nullopt;
    }
    DetectorFileEdit edit;
    edit.path = *path;
    edit.rows = DetectorFileRows(*image);
    // Without the privilege the rows are still built and shown, but every edit, delete and write
    // refuses.
    edit.editable = ws.privileged;
    return edit;
}

std::array<std::string, 6> DetectorRowColumns(const DetectorFileRow& row) {
    return {
        std::to_string(row.geometry), Shown(row.description),
        Shown(row.backgroundFile),    SizeText(row.sampleSize) + " " + Shown(row.sampleSizeUnits),
        FormatDate(row.date),         FormatTime(row.time)};
}

DetectorRowFields DetectorRowFieldsOf(const DetectorFileRow& row) {
    return {std::to_string(row.geometry), Shown(row.description), Shown(row.backgroundFile),
            SizeText(row.sampleSize), Shown(row.sampleSizeUnits)};
}

bool ApplyDetectorRowFields(DetectorFileEdit& edit, std::size_t index,
                            const DetectorRowFields& fields) {
    if (!edit.editable || index >= edit.rows.size()) return false;
    DetectorFileRow& row = edit.rows[index];
    const DetectorRowFields shown = DetectorRowFieldsOf(row);
    bool changed = false;
    if (Differs(fields.description, shown.description)) {
        // Byte 39 stays the terminator the loader forces.
        SetPadded(row.description, TrimEnd(fields.description), 39);
        changed = true;
    }
    if (Differs(fields.backgroundFile, shown.backgroundFile)) {
        SetPadded(row.backgroundFile, Trim(fields.backgroundFile), 12);
        changed = true;
    }
    if (Differs(fields.sampleSize, shown.sampleSize)) {
        // Only text that differs after trimming is parsed, so an untouched "  12.5000" never
        // replaces the stored float with a value read back from four decimals.
        row.sampleSize = static_cast<float>(NumberOf(fields.sampleSize));
        changed = true;
    }
    if (Differs(fields.units, shown.units)) {
        SetPadded(row.sampleSizeUnits, Trim(fields.units), 4);
        changed = true;
    }
    if (changed) edit.modified = true;
    return changed;
}

bool DeleteDetectorGeometry(Workspace& ws, DetectorFileEdit& edit, std::size_t index) {
    if (!edit.editable || index >= edit.rows.size()) return false;
    const int geometry = edit.rows[index].geometry;
    if (!ws.prompt.AskYes(
            "Do you want to delete Geometry number " + std::to_string(geometry) + " ?",
            "Confirmation Required", kAnswerNo))
        return false;
    // The file is read again rather than rebuilt from the rows, so unsaved edits in other rows
    // stay only in memory and modified is left as it was.
    auto image = ReadWholeFile(edit.path);
    const std::size_t at = RecordStart(geometry) + kEfficiencyDateAt;
    // A file too short to hold this record's date counts as an update error, and nothing is
    // written.
    if (!image || image->size() < at + kDateSize) {
        ws.prompt.Tell(kUpdateError, {}, kOk | kIconError);
        return false;
    }
    std::fill_n(image->begin() + static_cast<std::ptrdiff_t>(at), kDateSize, std::uint8_t{0});
    if (!WriteFileAtomically(edit.path, *image)) {
        ws.prompt.Tell(kUpdateError, {}, kOk | kIconError);
        return false;
    }
    // The row is dropped only after the write succeeds, so a failure leaves the list matching the
    // file.
    edit.rows.erase(edit.rows.begin() + static_cast<std::ptrdiff_t>(index));
    return true;
}

bool WriteDetectorFileRows(Workspace& ws, DetectorFileEdit& edit) {
    if (!edit.editable) return false;
    // Read again at write time, so every byte outside the descriptive span comes from the file as
    // it is now.
    auto image = ReadWholeFile(edit.path);
    bool ok = image.has_value();
    for (std::size_t i = 0; ok && i < edit.rows.size(); ++i) {
        const DetectorFileRow& row = edit.rows[i];
        const std::size_t start = RecordStart(row.geometry);
        // A row whose record no longer decodes stops the whole write, and nothing is written.
        const auto record = RecordAt(*image, row.geometry - 1);
        if (!record) {
            ok = false;
            break;
        }
        DetectorCalibration updated = *record;
        updated.geometryDescription = row.description;
        updated.sampleSize = row.sampleSize;
        updated.sampleSizeUnits = row.sampleSizeUnits;
        updated.defaultBackgroundFile = row.backgroundFile;
        // The whole record is encoded, but only bytes 416-475 are copied into the image, so every
        // other byte of the record stays exactly as read.
        const auto bytes = EncodeCalibration(updated);
        std::copy(bytes.begin() + kFieldsStart, bytes.begin() + kFieldsEnd,
                  image->begin() + static_cast<std::ptrdiff_t>(start + kFieldsStart));
    }
    if (!ok || !WriteFileAtomically(edit.path, *image)) {
        ws.prompt.Tell(kUpdateError, {}, kOk | kIconError);
        return false;
    }
    // Cleared only on success. A failed write leaves modified set, so closing asks again.
    edit.modified = false;
    return true;
}

DetectorFileClose CloseDetectorFileEdit(Workspace& ws, DetectorFileEdit& edit) {
    if (!edit.modified) return DetectorFileClose::Closed;
    const int answer =
        ws.prompt.Ask("Do you want to update the file ?", "The Detector file has been modified",
                      kYesNoCancel, kAnswerYes);
    if (answer == kAnswerCancel) return DetectorFileClose::StayOpen;
    if (answer == kAnswerYes)
        return WriteDetectorFileRows(ws, edit) ? DetectorFileClose::ClosedWritten
                                               : DetectorFileClose::StayOpen;
    // No: the changes are dropped by clearing the flag. The rows in memory are not restored.
    edit.modified = false;
    return DetectorFileClose::Closed;
}

}  // namespace corvalites
