/*
 * Checks the fixed binary image of AnalysisParameters. Each table entry is set alone and encoded,
 * and it must change exactly its own bytes and decode back equal. Bytes that no entry covers, such
 * as 14 to 15 or 1204 to 1271, must therefore stay as in the encoded blank record whichever field
 * is set. Further tests pin the little-endian byte order, show that random images pass through
 * decode and encode unchanged, and fix which bytes and bits the checksum sums.
 */
#include "workspace/analysis_parameters.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

namespace corvalites {
namespace {

// One row of the layout: the field's offset and byte count in the encoded record, and a setter
// that changes only that field.
struct FieldCase {
    const char* name;
    std::size_t offset;
    std::size_t size;
    std::function<void(AnalysisParameters&)> set;
};

// Every value written has no zero byte, so the bytes that change show where
// the field lies.
// clang-format off
#define I16(field, at) FieldCase{#field, at, 2, [](AnalysisParameters& p) { p.field = 0x0102; }}
// 32-bit integer fields, like I16 for 16-bit ones, are given a value in which every byte is
// non-zero.
#define I32(field, at) FieldCase{#field, at, 4, [](AnalysisParameters& p) { p.field = 0x01020304; }}
#define F32(field, at) FieldCase{#field, at, 4, [](AnalysisParameters& p) { p.field = 1.1f; }}
// Text fields are filled to their full length with 'A' and no terminator, so every one of their n
// bytes changes.
#define TEXT(field, at, n) \
    FieldCase{#field, at, n, [](AnalysisParameters& p) { p.field.setUnterminated(std::string(n, 'A')); }}
// clang-format on

const std::vector<FieldCase>& Layout() {
    // Entries run in offset order. The gaps between them, such as 172 to 175 and 224 to 227,
    // belong to no named field.
    static const std::vector<FieldCase> cases = {
        I16(DetectorNumber, 0),
        I16(SpectrumNumber, 2),
        I16(DefaultFormat, 4),
        I16(DefaultDetFile, 6),
        I16(DefaultGeometry, 8),
        I16(TextChannelsPerLine, 10),
        I16(TextHeaderLines, 12),
        I32(UseLibSearch, 16),
        I32(PauseAfterFit, 20),
        I32(BkgSubtract, 24),
        I32(DensityCorr, 28),
        I32(CalcLOD, 32),
        I32(DisplaySpectrum, 36),
        I32(PrincipalPeakOnly, 40),
        I32(IncludeCalUncert, 44),
        I32(UseSumLibrary, 48),
        I32(AlwaysShowFit, 52),
        I16(PeakSepFactor, 56),
        I16(MaxDeadTime, 58),
        I32(IgnoreHeader, 60),
        I32(FitDelay, 64),
        I32(AreaBySum, 68),
        I32(UseAuxPeaks, 72),
        I32(UseSpecEnergyCal, 76),
        I16(LODType, 80),
        F32(SearchStart, 84),
        F32(SearchStop, 88),
        F32(SearchDiscrim, 92),
        F32(SearchSmooth, 96),
        I16(RegionEndChannels, 100),
        I16(UseSpecBkg, 102),
        F32(NewPeakDiscrim, 104),
        F32(MaxWidthChange, 108),
        I16(MaxAreaUncert, 112),
        I16(UnconditionalLibPeaks, 114),
        F32(AreaSigma, 116),
        F32(EnergyTol, 120),
        F32(MinConfidence, 124),
        F32(MaxActUncert, 128),
        F32(ActSigma, 132),
        F32(LODSigma, 136),
        F32(DryWetRatio, 140),
        F32(ActFactor, 144),
        TEXT(ActUnits, 148, 4),
        F32(DefSampleUncert, 152),
        I32(SetDefaultsFromDetector, 156),
        I32(AutoSaveAnalysePrint, 160),
        I32(RoundActivities, 164),
        I32(LODForFound, 168),
        I32(ConsistencyCheck, 176),
        I32(IterPosSingle, 180),
        I32(IterPosMulti, 184),
        I32(IterWidth, 188),
        I32(IterTailing, 192),
        I32(ContLinear, 196),
        I32(ContNonLinear, 200),
        I32(ContFindBest, 204),
        I32(TryStepCont, 208),
        I32(Double511, 212),
        I32(NuclideDescriptions, 216),
        I32(NewPeaks, 220),
        I32(NumberedReports, 228),
        I32(UpdateDatabase, 232),
        I32(AccessDatabase, 236),
        I32(NumberedDbase, 240),
        TEXT(DisplayName, 244, 32),
        TEXT(AuxPeaksFile, 276, 32),
        TEXT(PeakSearchLib, 308, 32),
        TEXT(AnalysisLib, 340, 32),
        TEXT(LODLib, 372, 32),
        TEXT(DefaultBkgFile, 404, 128),
        TEXT(OtherSpectraDir, 532, 224),
        TEXT(SpectraDir, 756, 224),
        TEXT(CalibrationDir, 980, 224),
        TEXT(BackgroundDir, 1272, 224),
        I16(reportFontSize, 1496),
        TEXT(reportFontFace, 1498, 32),
        I16(mcaType, 1530),
        I16(mcaNumber, 1532),
        I16(mcaPortOrView, 1534),
        I16(adcNumber, 1536),
        I16(mcaChannels, 1538),
        I32(presetCountTime, 1544),
        I16(acquisitionStartDate.day, 1548),
        I16(acquisitionStartDate.month, 1550),
        I16(acquisitionStartDate.year, 1552),
        I16(acquisitionStartTime.hour, 1554),
        I16(acquisitionStartTime.minute, 1556),
        I32(StatusBar, 1560),
        TEXT(AppName, 1570, 16),
        I32(databaseNameSet, 1588),
        I16(databaseMarker, 1592),
        TEXT(DatabaseName, 1594, 32),
        I32(GeomCorr, 1628),
        I16(geomCorrMarker, 1632),
        TEXT(GeomCorrFile, 1634, 34),
        I32(NamedReports, 1668),
        I32(MoveMouse, 1672),
        I32(PulserCorr, 1676),
        I32(PromptAddPeak, 1680),
        I32(PromptRemovePeak, 1684),
        I32(batchOptions[0], 1688),
        I32(batchOptions[1], 1692),
        I32(batchOptions[2], 1696),
        I32(DetailedFitReport, 1700),
        I16(reportTemplateMarker, 1704),
        TEXT(ReportTemplate, 1706, 34),
        I16(reportWindowSetting, 1740),
        I32(InterpolatedEff, 1744),
        I16(LODCheckThreshold, 1748),
        I32(Toolbar, 1752),
        I32(SetLibsFromSample, 1756),
        I32(PlotType, 1760),
        FieldCase{"reportWindowSettings", 1764, 8,
                  [](AnalysisParameters& p) { p.reportWindowSettings.fill(0x5A); }},
        I32(Checksum, 1772),
        I32(windowWidth, 1776),
        I32(windowHeight, 1780),
        I32(windowLeft, 1784),
        I32(windowTop, 1788),
        I32(LargePoints, 1792),
        F32(WidthFactor, 1796),
        TEXT(NumberedPrefix, 1800, 16),
        I32(printMargins[0], 1816),
        I32(printMargins[1], 1820),
    };
    return cases;
}

TEST(AnalysisParameters, EveryFieldIsWrittenAtItsOffsetAndReadBack) {
    // Encoding a default record gives the reference that each changed byte is compared against.
    const auto blank = EncodeParameters(AnalysisParameters{});
    for (const auto& field : Layout()) {
        SCOPED_TRACE(field.name);
        AnalysisParameters p;
        field.set(p);
        const auto bytes = EncodeParameters(p);
        for (std::size_t i = 0; i < kParametersSize; ++i) {
            // A byte must differ from the blank exactly when it lies inside the field. An entry
            // with a wrong offset or size fails here, and so do fields that overlap.
            const bool inside = i >= field.offset && i < field.offset + field.size;
            EXPECT_EQ(bytes[i] != blank[i], inside) << "byte " << i;
        }
        AnalysisParameters back = DecodeParameters(bytes);
        // The decoded record's image is taken from p, so the equality check turns on the named
        // fields.
        back.image = p.image;
        EXPECT_TRUE(back == p);
    }
}

TEST(AnalysisParameters, LittleEndianValuesAtTheirOffsets) {
    AnalysisParameters p;
    p.DetectorNumber = 7;
    p.SearchStop = 8191.0f;  // 0x45FFF800
    p.Checksum = 0x00012345;
    p.AppName.set("Lab");
    const auto b = EncodeParameters(p);
    // DetectorNumber 7 as a 16-bit value, low byte first.
    EXPECT_EQ(b[0], 7);
    EXPECT_EQ(b[1], 0);
    EXPECT_EQ(b[88], 0x00);
    EXPECT_EQ(b[89], 0xF8);
    EXPECT_EQ(b[90], 0xFF);
    EXPECT_EQ(b[91], 0x45);
    // 0x00012345 is stored as 45 23 01 00 from offset 1772.
    EXPECT_EQ(b[1772], 0x45);
    EXPECT_EQ(b[1773], 0x23);
    EXPECT_EQ(b[1774], 0x01);
    // AppName keeps its terminating zero after the three characters.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[1570]), 4), std::string("Lab\0", 4));
}

TEST(AnalysisParameters, AnyImageSurvivesDecodeAndEncodeByteForByte) {
    // A fixed seed repeats the same twenty images on every run.
    std::mt19937 random(1936);
    for (int round = 0; round < 20; ++round) {
        std::array<std::uint8_t, kParametersSize> bytes{};
        for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
        // With random bytes, the bytes in the gaps and past text terminators must also come back
        // unchanged for the images to be equal.
        EXPECT_EQ(EncodeParameters(DecodeParameters(bytes)), bytes);
    }
}

TEST(AnalysisParameters, ChecksumSumsLowNibblesOfTheFirst1760Bytes) {
    std::array<std::uint8_t, kParametersSize> bytes{};
    // All-zero bytes sum to 0.
    EXPECT_EQ(ComputeChecksum(bytes), 0);
    bytes.fill(0xF3);  // low nibble 3 in every byte
    // 1760 bytes, each contributing 3.
    EXPECT_EQ(ComputeChecksum(bytes), 3 * 1760);
    bytes[0] = 0x0F;     // +12
    bytes[1759] = 0x13;  // high nibble only: unchanged
    bytes[1760] = 0x0F;  // beyond the covered bytes
    // Only byte 0 changed the sum: it adds 15 instead of 3, which is 12 more.
    EXPECT_EQ(ComputeChecksum(bytes), 3 * 1760 + 12);
}

}  // namespace
}  // namespace corvalites
