// Ortec SPC calibration records, as laid out in the sample files of Ortec's
// programs:
// Calibration record (pointer at 34):
//    0 i16 efficiency function type     2 i16 efficiency order
//    4 i16 number of efficiency pairs   8 f32 crossover energy (keV)
//   20 f32 energy a, b, c (keV)        32 f32 FWHM f0, f1, f2 (channels)
//   44 f32[3] efficiency coefficients below the crossover, 56 f32[3] above it
//   68 f32 calibration uncertainty (%)
// Calibration dates record (pointer at 36): 32 char[10] date and 42 time
//   "hh:mm:ss" of the energy and efficiency calibration; 52 char[10] and 62
//   time of a later efficiency calibration, when its second character is
//   neither blank nor NUL.
// Efficiency pairs record (pointer at 38): f32 energy, f32 efficiency pairs.
// Geometry correction header (pointer at 28): 0 i16 number of factors,
//   56 char[32] geometry description; factors record (pointer at 30):
//   f32[16] energies, f32[16] factors.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/byte_cursor.h"
#include "spectrum/readers/ortec_spc_records.h"
#include "spectrum/readers/readers.h"
#include "spectrum/spectrum_file.h"

namespace corvalites {
namespace {

constexpr std::size_t kRecordSize = 128;
constexpr int kMaxPairs = 512;
constexpr int kMaxGroupedPoints = 39;
constexpr int kRecordFactors = 16;
constexpr std::size_t kMaxTableFactors = 100;

std::optional<std::size_t> Record(ByteReader& r, std::size_t at) {
    const int pointer = r.i16(at);
    if (pointer < 1) return std::nullopt;
    return static_cast<std::size_t>(pointer - 1) * kRecordSize;
}

struct CalibrationStamp {
    DateStamp date;
    TimeStamp time;
    bool set = false;
};

CalibrationStamp StampAt(FileBytes file, std::size_t at) {
    CalibrationStamp stamp;
    const std::string text = FieldText(file, at, 10);
    auto date = ParseDate(text, nullptr);
    if (!date) date = DateFromCompactText(text);
    if (!date) return stamp;
    stamp.date = *date;
    stamp.time = ClockFromText(FieldText(file, at + 10, 10)).value_or(TimeStamp{});
    stamp.set = true;
    return stamp;
}

// Pairs within 1 keV of a point are averaged into it; others start a new
// point while there is room.
void GroupEfficiencyPairs(EfficiencyPoints& points, FileBytes file, std::size_t at, int pairs) {
    std::array<int, kMaxEfficiencyPoints> members{};
    std::array<double, kMaxEfficiencyPoints> sums{};
    int n = 0;
    ByteReader r(file);
    for (int i = 0; i < pairs; ++i) {
        const std::size_t p = at + 8 * static_cast<std::size_t>(i);
        if (p + 8 > file.size()) break;
        const float energy = Finite(r.f32(p));
        const float efficiency = Finite(r.f32(p + 4));
        if (energy <= 0.0f) break;
        int k = 0;
        while (k < n && !(std::fabs(points.energy[k] - energy) < 1.0f)) ++k;
        if (k == n) {
            if (n >= kMaxGroupedPoints) continue;
            points.energy[k] = energy;
            ++n;
        }
        sums[k] += efficiency;
        ++members[k];
    }
    for (int k = 0; k < n; ++k) {
        points.efficiency[k] = static_cast<float>(sums[k] / members[k]);
        points.uncertainty[k] = 0.0f;
    }
    points.count = n;
    SortEfficiencyPoints(points);
}

// The table of the geometry correction records, or else the name of the
// file that holds it (read by the opening step, which knows where to look).
void ReadGeometryCorrection(SpectrumRead& read, FileBytes file, const SpcPointers& p) {
    ByteReader r(file);
    if (!p.geometryFactors) {
        if (p.geometryFile) read.geometryCorrectionFile = FieldText(file, *p.geometryFile + 64, 32);
        return;
    }
    const int count = std::clamp<int>(r.i16(*p.geometryHeader), 0, kRecordFactors);
    read.calibration.geometryDescription.set(FieldText(file, *p.geometryHeader + 56, 32));
    auto& table = read.geometryCorrection.emplace();
    for (int i = 0; i < count; ++i) {
        const std::size_t at = 4 * static_cast<std::size_t>(i);
        table.push_back(
            {Finite(r.f32(*p.geometryFactors + at)), Finite(r.f32(*p.geometryFactors + 64 + at))});
    }
}

void ReadEfficiencyCurve(DetectorCalibration& cal, ByteReader& r, std::size_t at) {
    const int order = std::clamp<int>(r.i16(at + 2), 0, 3);
    cal.crossoverEnergy = Finite(r.f32(at + 8));
    if (order > 0) {
        cal.lowOrder = static_cast<float>(order);
        cal.highOrder = static_cast<float>(order);
        for (int i = 0; i < 3; ++i) {
            cal.lowCoeff[i] = Finite(r.f32(at + 44 + 4 * static_cast<std::size_t>(i)));
            cal.highCoeff[i] = Finite(r.f32(at + 56 + 4 * static_cast<std::size_t>(i)));
        }
    }
    cal.totalUncertainty = Finite(r.f32(at + 68));
}

}  // namespace

SpcPointers ReadSpcPointers(FileBytes file) {
    ByteReader r(file);
    SpcPointers p;
    p.acquisition = Record(r, 8);
    p.sample = Record(r, 10);
    p.detector = Record(r, 12);
    p.analysis = Record(r, 16);
    p.geometryFile = Record(r, 18);
    p.geometryHeader = Record(r, 28);
    p.geometryFactors = p.geometryHeader ? Record(r, 30) : std::nullopt;
    p.calibration = Record(r, 34);
    p.calibrationDates = Record(r, 36);
    p.efficiencyPairs = Record(r, 38);
    p.spectrum = Record(r, 60);
    return p;
}

void ReadSpcCalibration(SpectrumRead& read, const SpectrumReadOptions& options, FileBytes file,
                        const SpcPointers& p) {
    DetectorCalibration& cal = read.calibration;
    ByteReader r(file);
    CalibrationStamp energyStamp, efficiencyStamp;
    if (p.calibrationDates) {
        energyStamp = StampAt(file, *p.calibrationDates + 32);
        efficiencyStamp = energyStamp;
        const std::uint8_t second = r.u8(*p.calibrationDates + 53);
        if (second != ' ' && second != 0) {
            const CalibrationStamp later = StampAt(file, *p.calibrationDates + 52);
            if (later.set) efficiencyStamp = later;
        }
    }
    if (!energyStamp.set) {
        energyStamp.date = read.info.CollectDate;
        energyStamp.time = read.info.CollectTime;
    }

    int pairs = kMaxPairs;
    if (p.calibration) {
        const std::size_t at = *p.calibration;
        const float b = Finite(r.f32(at + 24));
        if (EnergyCalibrationAllowed(options))
            SetEnergyCalibration(cal, 3.0f, r.f32(at + 20), b, r.f32(at + 28), energyStamp.date,
                                 energyStamp.time);
        if (FileCalibrationAllowed(options)) {
            SetShapeFromFwhm(cal, 3.0f, Finite(r.f32(at + 32)), Finite(r.f32(at + 36)),
                             Finite(r.f32(at + 40)), b);
            ReadEfficiencyCurve(cal, r, at);
            cal.efficiencyDate = efficiencyStamp.date;
            cal.efficiencyTime = efficiencyStamp.time;
        }
        pairs = std::clamp<int>(r.i16(at + 4), 0, kMaxPairs);
    }
    if (!FileCalibrationAllowed(options)) return;
    if (p.efficiencyPairs)
        GroupEfficiencyPairs(read.efficiencyPoints, file, *p.efficiencyPairs, pairs);
    if (p.geometryHeader) ReadGeometryCorrection(read, file, p);
}

std::vector<GeometryCorrectionPoint> ReadGeometryCorrectionText(FileBytes file) {
    std::vector<GeometryCorrectionPoint> table;
    const auto lines = SplitLines(file);
    for (std::size_t i = 2; i < lines.size() && table.size() < kMaxTableFactors; ++i) {
        if (lines[i].size() <= 8) continue;
        const std::string line(lines[i]);
        const char* cursor = line.c_str();
        float values[4] = {};
        int got = 0;
        for (; got < 4; ++got) {
            char* end = nullptr;
            values[got] = std::strtof(cursor, &end);
            if (end == cursor) break;
            cursor = end;
        }
        if (got < 4) continue;
        table.push_back({Finite(values[0]), Finite(values[3])});
    }
    return table;
}

}  // namespace corvalites
