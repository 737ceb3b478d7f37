#pragma once
// Reading any spectrum file through the common frame, the native spectral data
// file (".dat"), and saving the current spectrum.

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "spectrum/spectrum_read.h"

namespace corvalites {

struct Workspace;
struct SpectrumRecord;
struct EfficiencyPoints;
struct DetectorCalibration;

// 256 to 16384 channels in steps of 256.
bool IsValidChannelCount(int numChannels);

// Reads `path` with the reader of the spectrum's current format and applies
// the read in the workspace's spectrum LoadMode (ApplySpectrumRead). Returns
// 1 when a spectrum was loaded, else 0 (after telling the user why).
[[nodiscard]] int ReadSpectrumFile(Workspace& ws, const std::filesystem::path& path);

// The file a read came from, as the rules of opening use it.
struct SpectrumSource {
    std::string name;                    // the name asked for, in messages
    std::filesystem::path path;          // the file found, kept as the spectrum's source
    std::optional<std::time_t> written;  // its last-write time: the save date
};

// The settings a read of the current spectrum's file takes from the
// workspace: the parameters, the calibration file choice, and the save date
// the file gets.
SpectrumReadOptions ReadOptionsFor(const Workspace& ws, const SpectrumSource& source);

// Applies a read to the workspace in its spectrum LoadMode, the rules of
// opening: asks the reader's question, tells its warnings and its failure,
// takes what it read (Replace), adds it to the current spectrum (Add, which
// needs the same number of channels) or makes it the overlay (Overlay), puts
// the previous spectrum back when an Add or Overlay fails, and takes the
// detector description and geometry correction table a foreign file carries
// (reading the correction file an Ortec SPC file names). Returns 1 when a
// spectrum was loaded, else 0.
[[nodiscard]] int ApplySpectrumRead(Workspace& ws, const SpectrumRead& read,
                                    const SpectrumSource& source);

// The native reader. Fails when the file is short or declares a channel count
// that is not 256 to 16384 in steps of 256; a file without a collection date
// leaves the question whether to go on.
SpectrumRead ReadNativeSpectrum(std::span<const std::uint8_t> file,
                                const SpectrumReadOptions& options);

// Writes the current spectrum as a native file. Returns 1 when written, 0 when
// nothing was written.
[[nodiscard]] int WriteSpectrumFile(Workspace& ws, bool askName, bool withBackground,
                                    bool overwrite);

// The DataType a save uses: 2 (unsigned 16-bit) when every count of channels
// 2 to NumChannels-1 is a whole number from 0 to 65534, otherwise 4 (floats).
// Channels 0 and 1 are not considered: float files keep the times there.
std::int16_t CountFormatFor(const SpectrumRecord& spectrum);

// The native file image of a spectrum exactly as a save writes it: SampleInfo
// with DetectorFile 0 and the DataType of CountFormatFor (channels 0 and 1
// written as 0 for 16-bit counts), the calibration record, at most 21
// efficiency points, the channel blocks, and the background trailer when asked.
// SaveDate/SaveTime are written as they stand in the record.
std::vector<std::uint8_t> EncodeNativeSpectrum(const SpectrumRecord& spectrum,
                                               bool backgroundTrailer);

// Before the current spectrum is replaced or the program ends: offers to save
// a modified spectrum. Returns 1 to proceed, 0 to stop the action.
[[nodiscard]] int PromptSaveSpectrum(Workspace& ws);

// After an open: the spectrum's efficiency points are used for interpolation
// when there is at least one and either interpolated efficiencies are asked
// for or the calibration has no efficiency curve.
void PutEfficiencyPointsInUse(Workspace& ws);

// A calibration has an efficiency curve when its high-energy section has at
// least one coefficient. The efficiency date alone does not tell: a curve
// carried by a spectrum file may be undated.
bool HasEfficiencyCurve(const DetectorCalibration& calibration);

// Orders the points by energy, keeping each point's three values together; the
// interpolations assume ascending energies.
void SortEfficiencyPoints(EfficiencyPoints& points);

}  // namespace corvalites
