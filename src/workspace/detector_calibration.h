#pragma once
// The 512-byte detector calibration record: energy and shape calibration
// (detector-wide) and the efficiency calibration of one counting geometry.
// A spectrum carries its own copy; the detector calibration files hold one
// record per geometry.

#include <array>
#include <cstdint>
#include <span>

#include "platform/fixed_text.h"
#include "workspace/date_time.h"

namespace corvalites {

inline constexpr std::size_t kCalibrationRecordSize = 512;

struct DetectorCalibration {
    float energyTerms = 0.0f;  // 0 none, 2 first order, 3 second order
    std::array<float, 3> energyCoeff{};
    float widthType = 0.0f;
    std::array<float, 3> widthCoeff{};
    float lowTailTerms = 0.0f;
    std::array<float, 3> lowTailCoeff{};
    float highTailTerms = 0.0f;
    std::array<float, 3> highTailCoeff{};
    std::array<float, 2> widthFactorCoeff{};
    float energyPointCount = 0.0f;
    std::array<float, 25> energyPoints{};
    DateStamp energyDate;
    std::array<std::uint8_t, 2> reserved182{};
    TimeStamp energyTime;
    float crossoverEnergy = 0.0f;
    float lowOrder = 0.0f;
    std::array<float, 5> lowCoeff{};
    float highOrder = 0.0f;
    std::array<float, 6> highCoeff{};
    std::array<double, 9> lowVariance{};
    std::array<double, 11> highVariance{};
    DateStamp efficiencyDate;  // day 0: geometry not calibrated
    std::int16_t linearPolyOrder = 0;
    TimeStamp efficiencyTime;
    FixedText<40> geometryDescription;
    float sampleSize = 0.0f;
    FixedText<4> sampleSizeUnits;
    FixedText<12> defaultBackgroundFile;  // no terminator when all 12 are used
    DateStamp shapeDate;
    std::array<std::uint8_t, 2> reserved482{};
    TimeStamp shapeTime;
    std::int16_t geometryNumber = 0;
    std::int16_t densityCalibrate = 0;
    float standardWeight = 0.0f;
    FixedText<4> standardWeightUnits;
    float curveMaximum = 0.0f;
    float totalUncertainty = 0.0f;
    std::int32_t varianceTermsValid = 0;

    friend bool operator==(const DetectorCalibration&, const DetectorCalibration&) = default;
};

DetectorCalibration DecodeCalibration(std::span<const std::uint8_t, kCalibrationRecordSize> bytes);
std::array<std::uint8_t, kCalibrationRecordSize> EncodeCalibration(const DetectorCalibration& cal);

// The pulser gain correction: a channel c of the current spectrum stands for
// channel c x P / m of the calibration.
struct PulserGain {
    float calibratedCentre = 0.0f;  // P: pulser peak centre when the detector was calibrated
    float measuredCentre = 0.0f;    // m: its centre in the current spectrum; 0 = not measured
    bool applies() const { return measuredCentre > 0.0f && calibratedCentre > 0.0f; }
};

}  // namespace corvalites
