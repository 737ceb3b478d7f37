#include "workspace/analysis_parameters.h"

#include <algorithm>

#include "workspace/record_fields.h"

// Offsets of the 1936-byte record (little-endian; gaps are reserved bytes,
// carried through `image`):
//    0 i16 DetectorNumber        2 i16 SpectrumNumber       4 i16 DefaultFormat
//    6 i16 DefaultDetFile        8 i16 DefaultGeometry     10 i16 TextChannelsPerLine
//   12 i16 TextHeaderLines      16-52 i32 switches         56 i16 PeakSepFactor
//   58 i16 MaxDeadTime          60-76 i32 switches         80 i16 LODType
//   84-96 f32 search values    100 i16 RegionEndChannels  102 i16 UseSpecBkg
//  104 f32 NewPeakDiscrim      108 f32 MaxWidthChange     112 i16 MaxAreaUncert
//  114 i16 UnconditionalLibPeaks  116-144 f32 quantitative values
//  148 c4  ActUnits            152 f32 DefSampleUncert    156-168, 176-220, 228-240 i32
//  244-372 c32 names           404 c128 DefaultBkgFile    532, 756, 980, 1272 c224 dirs
// 1496 i16+c32 report font    1530-1538 i16 MCA          1544 i32 preset time
// 1548 date, 1554 time        1560 i32 StatusBar         1570 c16 AppName
// 1588 i32, 1592 i16, 1594 c32 database name             1628 i32 GeomCorr
// 1632 i16, 1634 c34 GeomCorrFile                        1668-1684 i32 switches
// 1688 3 x i32 batch          1700 i32 DetailedFitReport 1704 i16, 1706 c34 template
// 1740 i16 report window      1744 i32 InterpolatedEff   1748 i16 LODCheckThreshold
// 1752, 1756, 1760 i32        1764 8 bytes report window 1772 i32 Checksum
// 1776 4 x i32 window         1792 i32 LargePoints       1796 f32 WidthFactor
// 1800 c16 NumberedPrefix     1816 2 x i32 print margins 1824 i32 TryWidePeakPairs
// 1828 i32 FitLongTails

namespace corvalites {
namespace {

// Every field of the layout above, once: decoding runs this with a FieldReader
// over the record, encoding with a FieldWriter over a const record.
template <class Fields, class Record>
void VisitParameterFields(Fields& f, Record& p) {
    f.i16(0, p.DetectorNumber);
    f.i16(2, p.SpectrumNumber);
    f.i16(4, p.DefaultFormat);
    f.i16(6, p.DefaultDetFile);
    f.i16(8, p.DefaultGeometry);
    f.i16(10, p.TextChannelsPerLine);
    f.i16(12, p.TextHeaderLines);
    f.i32(16, p.UseLibSearch);
    f.i32(20, p.PauseAfterFit);
    f.i32(24, p.BkgSubtract);
    f.i32(28, p.DensityCorr);
    f.i32(32, p.CalcLOD);
    f.i32(36, p.DisplaySpectrum);
    f.i32(40, p.PrincipalPeakOnly);
    f.i32(44, p.IncludeCalUncert);
    f.i32(48, p.UseSumLibrary);
    f.i32(52, p.AlwaysShowFit);
    f.i16(56, p.PeakSepFactor);
    f.i16(58, p.MaxDeadTime);
    f.i32(60, p.IgnoreHeader);
    f.i32(64, p.FitDelay);
    f.i32(68, p.AreaBySum);
    f.i32(72, p.UseAuxPeaks);
    f.i32(76, p.UseSpecEnergyCal);
    f.i16(80, p.LODType);
    f.f32(84, p.SearchStart);
    f.f32(88, p.SearchStop);
    f.f32(92, p.SearchDiscrim);
    f.f32(96, p.SearchSmooth);
    f.i16(100, p.RegionEndChannels);
    f.i16(102, p.UseSpecBkg);
    f.f32(104, p.NewPeakDiscrim);
    f.f32(108, p.MaxWidthChange);
    f.i16(112, p.MaxAreaUncert);
    f.i16(114, p.UnconditionalLibPeaks);
    f.f32(116, p.AreaSigma);
    f.f32(120, p.EnergyTol);
    f.f32(124, p.MinConfidence);
    f.f32(128, p.MaxActUncert);
    f.f32(132, p.ActSigma);
    f.f32(136, p.LODSigma);
    f.f32(140, p.DryWetRatio);
    f.f32(144, p.ActFactor);
    f.text(148, p.ActUnits);
    f.f32(152, p.DefSampleUncert);
    f.i32(156, p.SetDefaultsFromDetector);
    f.i32(160, p.AutoSaveAnalysePrint);
    f.i32(164, p.RoundActivities);
    f.i32(168, p.LODForFound);
    f.i32(176, p.ConsistencyCheck);
    f.i32(180, p.IterPosSingle);
    f.i32(184, p.IterPosMulti);
    f.i32(188, p.IterWidth);
    f.i32(192, p.IterTailing);
    f.i32(196, p.ContLinear);
    f.i32(200, p.ContNonLinear);
    f.i32(204, p.ContFindBest);
    f.i32(208, p.TryStepCont);
    f.i32(212, p.Double511);
    f.i32(216, p.NuclideDescriptions);
    f.i32(220, p.NewPeaks);
    f.i32(228, p.NumberedReports);
    f.i32(232, p.UpdateDatabase);
    f.i32(236, p.AccessDatabase);
    f.i32(240, p.NumberedDbase);
    f.text(244, p.DisplayName);
    f.text(276, p.AuxPeaksFile);
    f.text(308, p.PeakSearchLib);
    f.text(340, p.AnalysisLib);
    f.text(372, p.LODLib);
    f.text(404, p.DefaultBkgFile);
    f.text(532, p.OtherSpectraDir);
    f.text(756, p.SpectraDir);
    f.text(980, p.CalibrationDir);
    f.text(1272, p.BackgroundDir);
    f.i16(1496, p.reportFontSize);
    f.text(1498, p.reportFontFace);
    f.i16(1530, p.mcaType);
    f.i16(1532, p.mcaNumber);
    f.i16(1534, p.mcaPortOrView);
    f.i16(1536, p.adcNumber);
    f.i16(1538, p.mcaChannels);
    f.i32(1544, p.presetCountTime);
    f.date(1548, p.acquisitionStartDate);
    f.time(1554, p.acquisitionStartTime);
    f.i32(1560, p.StatusBar);
    f.text(1570, p.AppName);
    f.i32(1588, p.databaseNameSet);
    f.i16(1592, p.databaseMarker);
    f.text(1594, p.DatabaseName);
    f.i32(1628, p.GeomCorr);
    f.i16(1632, p.geomCorrMarker);
    f.text(1634, p.GeomCorrFile);
    f.i32(1668, p.NamedReports);
    f.i32(1672, p.MoveMouse);
    f.i32(1676, p.PulserCorr);
    f.i32(1680, p.PromptAddPeak);
    f.i32(1684, p.PromptRemovePeak);
    f.i32s(1688, p.batchOptions);
    f.i32(1700, p.DetailedFitReport);
    f.i16(1704, p.reportTemplateMarker);
    f.text(1706, p.ReportTemplate);
    f.i16(1740, p.reportWindowSetting);
    f.i32(1744, p.InterpolatedEff);
    f.i16(1748, p.LODCheckThreshold);
    f.i32(1752, p.Toolbar);
    f.i32(1756, p.SetLibsFromSample);
    f.i32(1760, p.PlotType);
    f.u8s(1764, p.reportWindowSettings);
    f.i32(1772, p.Checksum);
    f.i32(1776, p.windowWidth);
    f.i32(1780, p.windowHeight);
    f.i32(1784, p.windowLeft);
    f.i32(1788, p.windowTop);
    f.i32(1792, p.LargePoints);
    f.f32(1796, p.WidthFactor);
    f.text(1800, p.NumberedPrefix);
    f.i32s(1816, p.printMargins);
    f.i32(1824, p.TryWidePeakPairs);
    f.i32(1828, p.FitLongTails);
}

}  // namespace

AnalysisParameters DecodeParameters(std::span<const std::uint8_t, kParametersSize> bytes) {
    AnalysisParameters p;
    FieldReader reader(bytes);
    VisitParameterFields(reader, p);
    std::copy(bytes.begin(), bytes.end(), p.image.begin());
    return p;
}

std::array<std::uint8_t, kParametersSize> EncodeParameters(const AnalysisParameters& p) {
    std::array<std::uint8_t, kParametersSize> out = p.image;
    FieldWriter writer(out);
    VisitParameterFields(writer, p);
    return out;
}

std::int32_t ComputeChecksum(std::span<const std::uint8_t, kParametersSize> bytes) {
    std::int32_t sum = 0;
    for (std::size_t i = 0; i < kChecksummedBytes; ++i) sum += bytes[i] & 0x0F;
    return sum;
}

}  // namespace corvalites
