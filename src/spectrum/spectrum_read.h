#pragma once
// What a spectrum reader makes of a file image, and the settings it reads
// with. A reader works on the bytes alone: it neither sees the workspace nor
// asks the user anything. ApplySpectrumRead (spectrum_file.h) takes a read
// into the workspace under the rules of opening.

#include <optional>
#include <string>
#include <vector>

#include "workspace/background_record.h"
#include "workspace/date_time.h"
#include "workspace/detector_calibration.h"
#include "workspace/sample_info.h"
#include "workspace/spectrum_record.h"

namespace corvalites {

// The settings a reader depends on; the opening step takes them from the
// parameters and the current spectrum.
struct SpectrumReadOptions {
    // DetectorFile: the calibration file that will be used, 0 to take the
    // calibration the file carries.
    int detectorFile = 0;
    bool ignoreHeader = false;                  // IgnoreHeader: texts are not taken
    bool useSpectrumEnergyCalibration = false;  // UseSpecEnergyCal
    // The native file's background trailer is wanted (BkgSubtract and UseSpecBkg).
    bool backgroundTrailer = false;
    int textHeaderLines = 0;      // TextHeaderLines
    int textChannelsPerLine = 0;  // TextChannelsPerLine
    // The save date the file is given (its last-write time); a foreign format
    // keeps it unless it carries one of its own.
    DateStamp saveDate;
    TimeStamp saveTime;
};

// A question a reader cannot answer itself. It is asked before anything of
// the read is taken, and any answer but Yes abandons the read.
enum class ReadQuestion {
    None,
    MissingCollectionDate,  // a native file without a collection date
};

// How far a reader got into the spectrum. A failed Replace read leaves the
// parts it reached in the current spectrum.
enum class ReadParts { None, Header, HeaderAndCalibration, All };

struct GeometryCorrectionPoint {
    float energy = 0.0f;  // keV
    float factor = 0.0f;
};

// The background trailer of a native file, once its channels were reached.
struct BackgroundTrailer {
    bool whole = false;  // the spectrum's background comes from the file
    // When the trailer was wanted: its record, or an empty one when it is
    // missing or short. Otherwise the spectrum keeps the record it has.
    std::optional<BackgroundRecord> record;
};

struct SpectrumRead {
    bool ok = false;
    // Told after the warnings when the read fails; empty when the failure has
    // nothing to add to "Error reading " and the file name.
    std::string error;
    std::vector<std::string> warnings;  // told in order; reading went on
    ReadQuestion question = ReadQuestion::None;

    ReadParts parts = ReadParts::None;
    SampleInfo info;  // NumChannels is the channel count of a successful read
    DetectorCalibration calibration;
    EfficiencyPoints efficiencyPoints;
    // Leading entries of the point arrays the file supplied when more than the
    // count (the native block always holds 21). Entries past them keep the
    // spectrum's: a native save writes 21 entries whatever the count.
    int efficiencyEntries = 0;
    std::vector<double> counts;  // kMaxChannels values once the channels were reached
    std::optional<BackgroundTrailer> trailer;

    // Things a foreign file carries for the whole workspace: the analyser's
    // detector description, and an Ortec SPC file's geometry correction table
    // or the name of the file in CalibrationDir that holds it.
    std::optional<std::string> detectorDescription;
    std::optional<std::vector<GeometryCorrectionPoint>> geometryCorrection;
    std::optional<std::string> geometryCorrectionFile;
};

}  // namespace corvalites
