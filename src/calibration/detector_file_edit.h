#pragma once
// The "Edit Detector file" dialogue's rules: the calibrated geometries of a
// detector calibration file as rows, editing their description, default
// background file and sample size, deleting a geometry, and writing the rows
// back. Only the descriptive fields at bytes 416-475 of a record are ever
// written; the calibrations themselves are never touched here.

#include <array>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/fixed_text.h"
#include "workspace/date_time.h"

namespace corvalites {

struct Workspace;

// The dialogue lists at most this many geometries.
inline constexpr std::size_t kMaxDetectorFileRows = 50;

struct DetectorFileRow {
    int geometry = 0;  // record k is geometry k + 1
    FixedText<40> description;
    float sampleSize = 0.0f;
    FixedText<4> sampleSizeUnits;
    FixedText<12> backgroundFile;
    DateStamp date;  // of the efficiency calibration
    TimeStamp time;
};

struct DetectorFileEdit {
    std::filesystem::path path;
    std::vector<DetectorFileRow> rows;
    bool modified = false;  // rows changed and not yet written
    bool editable = false;  // editing detector files needs the privilege
};

// Opens the file chosen in "Open Detector File" for editing. Refused with
// "Cannot edit a detector file on a networked drive" when the calibration
// directory is networked; nullopt when cancelled or the file cannot be read
// (told).
std::optional<DetectorFileEdit> OpenDetectorFileForEdit(Workspace& ws);

// The rows of a file image: every record whose efficiency date is set.
std::vector<DetectorFileRow> DetectorFileRows(const std::vector<std::uint8_t>& image);

// The list's columns: "Geom.", "Description", "Default Bkg file", "Sample
// Size" ("%9.4f %s"), "Calib Date", "Time".
std::array<std::string, 6> DetectorRowColumns(const DetectorFileRow& row);

// The edit fields of a row.
struct DetectorRowFields {
    std::string geometry;  // shown only
    std::string description;
    std::string backgroundFile;
    std::string sampleSize;  // "%9.4f"
    std::string units;
};
DetectorRowFields DetectorRowFieldsOf(const DetectorFileRow& row);

// Enter: the edit fields that differ from what the row shows go into the row,
// and the edit becomes modified. Returns true when the row changed.
bool ApplyDetectorRowFields(DetectorFileEdit& edit, std::size_t row,
                            const DetectorRowFields& fields);

// Delete: after "Do you want to delete Geometry number %d ?" zeroes that
// record's efficiency date in the file at once (the geometry is no longer
// calibrated; nothing else is erased) and drops the row. Returns true when
// deleted.
bool DeleteDetectorGeometry(Workspace& ws, DetectorFileEdit& edit, std::size_t row);

// Writes description, sample size, units and default background file of every
// row into its record. Returns true when written ("Error updating Calibration
// file" otherwise).
bool WriteDetectorFileRows(Workspace& ws, DetectorFileEdit& edit);

// Closing: a modified edit asks "Do you want to update the file ?" (Yes
// writes, No drops the changes, Cancel keeps the dialogue). A write that
// fails keeps the dialogue open, so the edits are not lost unseen.
enum class DetectorFileClose { StayOpen, Closed, ClosedWritten };
DetectorFileClose CloseDetectorFileEdit(Workspace& ws, DetectorFileEdit& edit);

}  // namespace corvalites
