/*
 * Converts the 44-byte pulser calibration record to and from its struct through one shared field
 * table, and derives the gain correction from the pulser state. Decoding and encoding run the same
 * offsets, so the two directions cannot drift apart.
 */
#include "workspace/pulser_calibration.h"

#include "workspace/record_fields.h"

namespace corvalites {
namespace {

// 0 centre  4 energy  8 width  12 count rate  16 area uncertainty
// 20 date  26 time  30 reserved[2]  32 gain flag  36 rate flag  40 summation flag
template <class Fields, class Record>
void VisitPulserFields(Fields& f, Record& p) {
    f.f32(0, p.centre);
    f.f32(4, p.energy);
    f.f32(8, p.width);
    f.f32(12, p.countRate);
    f.f32(16, p.areaUncert);
    f.date(20, p.date);
    f.time(26, p.time);
    // Bytes 30-31 are not visited: encoding leaves them zero from the value-initialised array, and
    // decoding ignores them.
    f.i32(32, p.gainShift);
    f.i32(36, p.rateCorrection);
    f.i32(40, p.areaBySum);
}

}  // namespace

PulserCalibration DecodePulserCalibration(std::span<const std::uint8_t, kPulserRecordSize> bytes) {
    PulserCalibration p;
    FieldReader f(bytes);
    VisitPulserFields(f, p);
    return p;
}

std::array<std::uint8_t, kPulserRecordSize> EncodePulserCalibration(const PulserCalibration& p) {
    std::array<std::uint8_t, kPulserRecordSize> bytes{};
    FieldWriter f(bytes);
    VisitPulserFields(f, p);
    return bytes;
}

std::optional<PulserGain> PulserGainOf(const PulserState& pulser) {
    if (!pulser.loaded || pulser.record.gainShift == 0) return std::nullopt;
    // With the gain flag set, the calibrated centre is returned even before the pulser peak is
    // fitted; a measured centre of 0 then marks that the peak was not found.
    return PulserGain{pulser.record.centre, pulser.measured.found ? pulser.measured.centre : 0.0f};
}

}  // namespace corvalites
