#pragma once
// The pulser correction's records: the pulser calibration of a detector
// (the 44-byte "Pulser%02d.cal"), the pulser peak as measured in the current
// spectrum, and the state the calibration dialogue and the measurement share.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "workspace/date_time.h"
#include "workspace/detector_calibration.h"

namespace corvalites {

inline constexpr std::size_t kPulserRecordSize = 44;

struct PulserCalibration {
    float centre = 0.0f;      // pulser peak centre at calibration, channel
    float energy = 0.0f;      // ChannelToEnergy of the centre at calibration, keV
    float width = 0.0f;       // sigma, channels
    float countRate = 0.0f;   // peak area / TrueTime, counts per second
    float areaUncert = 0.0f;  // percent
    DateStamp date;
    TimeStamp time;
    std::int32_t gainShift = 0;  // use the pulser to correct gain shift
    std::int32_t rateCorrection = 0;  // use the pulser to correct count rate
    std::int32_t areaBySum = 0;  // pulser peak area by summation

    friend bool operator==(const PulserCalibration&, const PulserCalibration&) = default;
};

PulserCalibration DecodePulserCalibration(std::span<const std::uint8_t, kPulserRecordSize> bytes);
std::array<std::uint8_t, kPulserRecordSize> EncodePulserCalibration(const PulserCalibration& p);

// The pulser peak of the current spectrum; found stays clear until it was
// fitted, and nothing is corrected without it.
struct PulserMeasurement {
    float centre = 0.0f;      // fitted centroid, channel
    float width = 0.0f;       // fitted sigma, channels
    float countRate = 0.0f;   // area / TrueTime
    float areaUncert = 0.0f;  // percent
    bool found = false;
};

struct PulserState {
    PulserCalibration record;
    bool loaded = false;  // record holds a calibration read from a file or fitted
    PulserMeasurement measured;
    // While the pulser calibration dialogue is open nothing is read or
    // measured behind its back.
    bool calibrating = false;
    // The dialogue's record: fitted since it opened, changed since saved.
    bool fitted = false;
    bool modified = false;
};

// The gain correction the pulser state calls for (gain flag set, a record
// loaded); its measured centre is 0 while the pulser peak was not found.
std::optional<PulserGain> PulserGainOf(const PulserState& pulser);

}  // namespace corvalites
