#include "workspace/detector_calibration.h"

#include "workspace/record_fields.h"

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

namespace {

// Every field of the layout above, once: decoding runs this with a FieldReader
// over the record, encoding with a FieldWriter over a const record.
template <class Fields, class Record>
void VisitCalibrationFields(Fields& f, Record& c) {
    f.f32(0, c.energyTerms);
    f.f32s(4, c.energyCoeff);
    f.f32(16, c.widthType);
    f.f32s(20, c.widthCoeff);
    f.f32(32, c.lowTailTerms);
    f.f32s(36, c.lowTailCoeff);
    f.f32(48, c.highTailTerms);
    f.f32s(52, c.highTailCoeff);
    f.f32s(64, c.widthFactorCoeff);
    f.f32(72, c.energyPointCount);
    f.f32s(76, c.energyPoints);
    f.date(176, c.energyDate);
    f.u8s(182, c.reserved182);
    f.time(184, c.energyTime);
    f.f32(188, c.crossoverEnergy);
    f.f32(192, c.lowOrder);
    f.f32s(196, c.lowCoeff);
    f.f32(216, c.highOrder);
    f.f32s(220, c.highCoeff);
    f.f64s(244, c.lowVariance);
    f.f64s(316, c.highVariance);
    f.date(404, c.efficiencyDate);
    f.i16(410, c.linearPolyOrder);
    f.time(412, c.efficiencyTime);
    f.text(416, c.geometryDescription);
    f.f32(456, c.sampleSize);
    f.text(460, c.sampleSizeUnits);
    f.text(464, c.defaultBackgroundFile);
    f.date(476, c.shapeDate);
    f.u8s(482, c.reserved482);
    f.time(484, c.shapeTime);
    f.i16(488, c.geometryNumber);
    f.i16(490, c.densityCalibrate);
    f.f32(492, c.standardWeight);
    f.text(496, c.standardWeightUnits);
    f.f32(500, c.curveMaximum);
    f.f32(504, c.totalUncertainty);
    f.i32(508, c.varianceTermsValid);
}

}  // namespace

DetectorCalibration DecodeCalibration(std::span<const std::uint8_t, kCalibrationRecordSize> bytes) {
    DetectorCalibration c;
    FieldReader reader(bytes);
    VisitCalibrationFields(reader, c);
    return c;
}

std::array<std::uint8_t, kCalibrationRecordSize> EncodeCalibration(const DetectorCalibration& c) {
    std::array<std::uint8_t, kCalibrationRecordSize> bytes{};
    FieldWriter writer(bytes);
    VisitCalibrationFields(writer, c);
    return bytes;
}

}  // namespace corvalites
