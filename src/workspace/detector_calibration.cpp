#include "workspace/detector_calibration.h"

#include "platform/byte_cursor.h"
#include "workspace/stamp_codec.h"

namespace corvalites {

// Offsets of the 512-byte record.
//   0 energy terms      4 energy coeff[3]   16 width type       20 width coeff[3]
//  32 low-tail terms   36 low-tail coeff[3] 48 high-tail terms  52 high-tail coeff[3]
//  64 width factor[2]  72 energy point count 76 energy points[25]
// 176 energy date     182 reserved[2]     184 energy time      188 crossover
// 192 low order       196 low coeff[5]    216 high order       220 high coeff[6]
// 244 low variance double[9]              316 high variance double[11]
// 404 efficiency date 410 linear-poly order i16               412 efficiency time
// 416 geometry description[40]            456 sample size      460 size units[4]
// 464 background file[12]                 476 shape date       482 reserved[2]
// 484 shape time      488 geometry number 490 density flag     492 standard weight
// 496 weight units[4] 500 curve maximum   504 total uncertainty 508 variance valid i32

DetectorCalibration DecodeCalibration(std::span<const std::uint8_t, kCalibrationRecordSize> bytes) {
    ByteReader r(bytes);
    DetectorCalibration c;
    c.energyTerms = r.f32(0);
    r.floats(4, c.energyCoeff);
    c.widthType = r.f32(16);
    r.floats(20, c.widthCoeff);
    c.lowTailTerms = r.f32(32);
    r.floats(36, c.lowTailCoeff);
    c.highTailTerms = r.f32(48);
    r.floats(52, c.highTailCoeff);
    r.floats(64, c.widthFactorCoeff);
    c.energyPointCount = r.f32(72);
    r.floats(76, c.energyPoints);
    c.energyDate = ReadDate(r, 176);
    c.reserved182 = {r.u8(182), r.u8(183)};
    c.energyTime = ReadTime(r, 184);
    c.crossoverEnergy = r.f32(188);
    c.lowOrder = r.f32(192);
    r.floats(196, c.lowCoeff);
    c.highOrder = r.f32(216);
    r.floats(220, c.highCoeff);
    r.doubles(244, c.lowVariance);
    r.doubles(316, c.highVariance);
    c.efficiencyDate = ReadDate(r, 404);
    c.linearPolyOrder = r.i16(410);
    c.efficiencyTime = ReadTime(r, 412);
    c.geometryDescription.bytes = r.chars<40>(416);
    c.sampleSize = r.f32(456);
    c.sampleSizeUnits.bytes = r.chars<4>(460);
    c.defaultBackgroundFile.bytes = r.chars<12>(464);
    c.shapeDate = ReadDate(r, 476);
    c.reserved482 = {r.u8(482), r.u8(483)};
    c.shapeTime = ReadTime(r, 484);
    c.geometryNumber = r.i16(488);
    c.densityCalibrate = r.i16(490);
    c.standardWeight = r.f32(492);
    c.standardWeightUnits.bytes = r.chars<4>(496);
    c.curveMaximum = r.f32(500);
    c.totalUncertainty = r.f32(504);
    c.varianceTermsValid = r.i32(508);
    return c;
}

std::array<std::uint8_t, kCalibrationRecordSize> EncodeCalibration(const DetectorCalibration& c) {
    std::array<std::uint8_t, kCalibrationRecordSize> bytes{};
    ByteWriter w(bytes);
    w.f32(0, c.energyTerms);
    w.floats(4, c.energyCoeff);
    w.f32(16, c.widthType);
    w.floats(20, c.widthCoeff);
    w.f32(32, c.lowTailTerms);
    w.floats(36, c.lowTailCoeff);
    w.f32(48, c.highTailTerms);
    w.floats(52, c.highTailCoeff);
    w.floats(64, c.widthFactorCoeff);
    w.f32(72, c.energyPointCount);
    w.floats(76, c.energyPoints);
    WriteDate(w, 176, c.energyDate);
    w.u8(182, c.reserved182[0]);
    w.u8(183, c.reserved182[1]);
    WriteTime(w, 184, c.energyTime);
    w.f32(188, c.crossoverEnergy);
    w.f32(192, c.lowOrder);
    w.floats(196, c.lowCoeff);
    w.f32(216, c.highOrder);
    w.floats(220, c.highCoeff);
    w.doubles(244, c.lowVariance);
    w.doubles(316, c.highVariance);
    WriteDate(w, 404, c.efficiencyDate);
    w.i16(410, c.linearPolyOrder);
    WriteTime(w, 412, c.efficiencyTime);
    w.chars(416, c.geometryDescription.bytes);
    w.f32(456, c.sampleSize);
    w.chars(460, c.sampleSizeUnits.bytes);
    w.chars(464, c.defaultBackgroundFile.bytes);
    WriteDate(w, 476, c.shapeDate);
    w.u8(482, c.reserved482[0]);
    w.u8(483, c.reserved482[1]);
    WriteTime(w, 484, c.shapeTime);
    w.i16(488, c.geometryNumber);
    w.i16(490, c.densityCalibrate);
    w.f32(492, c.standardWeight);
    w.chars(496, c.standardWeightUnits.bytes);
    w.f32(500, c.curveMaximum);
    w.f32(504, c.totalUncertainty);
    w.i32(508, c.varianceTermsValid);
    return bytes;
}

}  // namespace corvalites
