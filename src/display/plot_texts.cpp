/*
 * Composes the plot's text lines: the title, the region or peak line, the cursor and calibration
 * readouts, the nuclides near the cursor, the calibration plot titles and the message for an
 * absent calibration. Each function reads the workspace and display state and returns text without
 * changing either. Energies appear only when EnergyCalibrated holds. The region and peak lines
 * also follow the display's channel-units option.
 */
#include "display/plot_texts.h"

#include <cmath>

#include "calibration/current_calibration.h"
#include "calibration/efficiency.h"
#include "calibration/energy_tolerance.h"
#include "calibration/peak_shape.h"
#include "display/fitted_region.h"
#include "display/plot_window.h"
#include "numeric/report_format.h"
#include "spectrum/spectrum_file.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace {

// "Linear" is also the text for any value outside the enum.
const char* ScaleName(YScale scale) {
    switch (scale) {
        case YScale::kLog:
            return "Log";
        case YScale::kSquareRoot:
            return "SqRt";
        case YScale::kLinear:
            break;
    }
    return "Linear";
}

// Used by the region and peak lines only; the cursor readout shows keV whenever there is an energy
// calibration.
bool TextsInKeV(const Workspace& ws, const DisplayState& state) {
    return EnergyCalibrated(ws) && !state.unitsInChannels;
}

const char* ContinuumName(ContinuumKind kind) {
    switch (kind) {
        case ContinuumKind::kStep:
            return "step";
        case ContinuumKind::kNonLinear:
            return "non-linear";
        case ContinuumKind::kLinear:
            break;
    }
    return "linear";
}

// Clamped again so a cursor left over from a longer spectrum reads inside the current one.
int CursorOnSpectrum(const Workspace& ws, const DisplayState& state) {
    return std::clamp(state.cursor, 0, SpectrumChannels(ws) - 1);
}

}  // namespace

bool EnergyCalibrated(const Workspace& ws) {
    const DetectorCalibration& cal = ws.spectrum.calibration;
    // Needs at least two energy terms and a non-zero linear coefficient.
    return cal.energyTerms >= 2.0f && cal.energyCoeff[1] != 0.0f;
}

std::string TitleLine(const DisplayState& state) {
    std::string line = ScaleName(state.yScale);
    if (state.content == PlotContent::kSpectrum)
        line += Formatted(" Plot - Y Max is %ld counts", std::lround(state.yMax));
    else
        line += " Plot";
    // A magnification of 1 adds nothing.
    if (state.magnification > 1)
        line += Formatted(" ( times %d magnification )", state.magnification);
    return line;
}

std::string RegionLine(const Workspace& ws, const DisplayState& state,
                       const FittedRegionCurves* region) {
    const bool keV = TextsInKeV(ws, state);
    if (region) {
        std::string line =
            keV ? Formatted("Fitting region is from %3.1f to %3.1f keV",
                            ChannelToEnergy(ws, static_cast<float>(region->channels.first)),
                            ChannelToEnergy(ws, static_cast<float>(region->channels.last)))
                : Formatted("Fitting region is from channel %d to %d", region->channels.first,
                            region->channels.last);
        // Summation regions report the critical limit in place of the continuum kind and
        // chi-square.
        if (region->summation)
            line += Formatted(", the Currie Critical Limit is %2.0f counts", region->criticalLimit);
        else
            line += Formatted(" using a %s continuum - ChiSq is %4.2f",
                              ContinuumName(region->continuum), region->chiSquare);
        return line;
    }
    const int peak = ws.peaks.currentPeak;
    // Without a region, the line describes the current peak, and is empty when that peak is not a
    // valid list entry.
    if (peak < 1 || peak > ws.peaks.count || peak >= kPeakListRoom) return {};
    const PeakRecord& p = ws.peaks[peak];
    if (keV)
        return Formatted("The centre of peak %d is at %6.1f keV,  -  Significance is %6.1f", peak,
                         ChannelToEnergy(ws, p.centroid), p.significance);
    return Formatted("The centre of peak %d is channel %d,  -  Significance is %6.1f", peak,
                     static_cast<int>(p.centroid + 0.5f), p.significance);
}

std::string CursorReadout(const Workspace& ws, const DisplayState& state) {
    const int c = CursorOnSpectrum(ws, state);
    std::string line = Formatted("Cursor at Chan %d", c);
    if (EnergyCalibrated(ws))
        line += Formatted(", %3.1f keV", ChannelToEnergy(ws, static_cast<float>(c)));
    // %1.0lf prints the counts rounded to whole numbers.
    line += Formatted(" with %1.0lf counts", ws.spectrum.counts[c]);
    if (ws.spectrum.overlayShown)
        line += Formatted(", overlap value is %3.1lf", ws.spectrum.overlay[c] + state.overlapOffset);
    return line;
}

std::string EfficiencyPercentText(double percent) {
    // Percentages at or below 0.1 switch to exponent form, so 0.05 prints as 5.000e-02.
    return Formatted(percent <= 0.1 ? "%10.3e" : "%6.4f", percent);
}

std::string EfficiencyReadout(const DetectorCalibration& cal, const EvaluationContext& ctx,
                              float energy) {
    // The plain value leaves out the density and geometry corrections. The corrected value follows
    // only when the context carries either one, and it reuses the uncertainty variable.
    EvaluationContext plain = ctx;
    plain.densityEfficiency = nullptr;
    plain.geometryFactor = nullptr;
    float uncertainty = 0.0f;
    const float efficiency = EfficiencyAt(cal, plain, energy, &uncertainty);
    std::string line = "Efficiency is " + EfficiencyPercentText(100.0 * efficiency) +
                       Formatted(" %% +/- %3.1f %%", 100.0 * uncertainty);
    if (ctx.densityEfficiency || ctx.geometryFactor) {
        const float corrected = EfficiencyAt(cal, ctx, energy, &uncertainty);
        line += ", Corrected to " + EfficiencyPercentText(100.0 * corrected) +
                Formatted(" %% +/- %3.1f %%", 100.0 * uncertainty);
    }
    return line;
}

std::string CalibrationReadout(const Workspace& ws, const DisplayState& state) {
    // Every readout is taken at the clamped cursor channel.
    const auto c = static_cast<float>(CursorOnSpectrum(ws, state));
    switch (state.content) {
        case PlotContent::kSpectrum:
            return {};
        case PlotContent::kEnergyCalibration:
            return Formatted("Energy is %3.1f keV", ChannelToEnergy(ws, c));
        case PlotContent::kPeakWidth:
            return Formatted("GW is %4.2f Chan.", PeakWidthAt(ws, c));
        case PlotContent::kLowTail:
            return Formatted("Tailing is %4.2f Chan.", LowTailAt(ws, c));
        case PlotContent::kHighTail:
            return Formatted("Tailing is %4.2f Chan.", HighTailAt(ws, c));
        case PlotContent::kWidthFactor:
            return Formatted("Width Factor is %6.4f", WidthFactorAt(ws, c));
        case PlotContent::kEfficiency:
            return EfficiencyReadout(ws.spectrum.calibration, CurrentContext(ws),
                                     ChannelToEnergy(ws, c));
    }
    return {};
}

std::vector<std::string> PossibleNuclideLines(const Workspace& ws, int cursorChannel) {
    // Three heading lines come first. Each gamma line strictly within tolerance adds four: a blank
    // line, the name, the energy and the emission percentage. For example, a 661.7 keV line
    // matches a cursor at 661.0 keV when the tolerance is 1.0.
    std::vector<std::string> lines = {"", "  Possible", "Radionuclides"};
    const float energy = ChannelToEnergy(ws, static_cast<float>(cursorChannel));
    const float tolerance = EnergyTolerance(ws, energy);
    const NuclideLibrary& library = ws.library;
    for (const GammaLine& line : library.lines) {
        // The negated test also skips a NaN energy.
        if (!(std::fabs(line.energy - energy) < tolerance)) continue;
        // Lines whose nuclide index lies outside the library are skipped.
        if (line.nuclide < 0 || line.nuclide >= library.nuclideCount()) continue;
        lines.emplace_back();
        lines.push_back(Formatted("   %7s", DisplayName(library.records[line.nuclide]).c_str()));
        lines.push_back(Formatted("@ %6.1f keV", line.energy));
        // The emission probability is stored as a fraction and printed as a percentage.
        lines.push_back(Formatted(" P\xE7:%6.2f%%", 100.0 * line.emission));
    }
    return lines;
}

std::string CalibrationPlotTitle(PlotContent content) {
    switch (content) {
        case PlotContent::kSpectrum:
            return {};
        case PlotContent::kEnergyCalibration:
            return "Plot of Energy Calibration";
        case PlotContent::kPeakWidth:
            return "Plot of Peak Width Calibration";
        case PlotContent::kLowTail:
            return "Plot of Low Energy Tailing Calibration";
        case PlotContent::kHighTail:
            return "Plot of High Energy Tailing Calibration";
        case PlotContent::kWidthFactor:
            return "Plot of Width Factor Calibration";
        case PlotContent::kEfficiency:
            return "Plot of Efficiency Calibration";
    }
    return {};
}

std::string CalibrationWindowTitle(const Workspace& ws, PlotContent content) {
    std::string kind = CalibrationPlotTitle(content);
    if (kind.empty()) return {};
    // Strips the "Plot of " prefix, so the efficiency title becomes "Plot of :- Efficiency
    // Calibration : " followed by the file name.
    kind.erase(0, std::string("Plot of ").size());
    return Formatted("Plot of :- %s : %s ", kind.c_str(), ws.spectrum.fileName.c_str());
}

// nullopt lets the plot go ahead; otherwise the text names the missing calibration.
std::optional<std::string> MissingCalibrationMessage(const Workspace& ws, PlotContent content) {
    const DetectorCalibration& cal = ws.spectrum.calibration;
    switch (content) {
        case PlotContent::kSpectrum:
            return std::nullopt;
        case PlotContent::kEnergyCalibration:
            if (!EnergyCalibrated(ws)) return "There is no Energy Calibration currently loaded";
            return std::nullopt;
        case PlotContent::kPeakWidth:
            // The width calibration is judged by CalibratedWidthAt at channel 0 rather than by a
            // term count.
            if (!CalibratedWidthAt(cal, 0.0)) return "There is no Width Calibration currently loaded";
            return std::nullopt;
        case PlotContent::kLowTail:
            if (cal.lowTailTerms <= 0.0f)
                return "There is no Low Energy Tailing Calibration currently loaded";
            return std::nullopt;
        case PlotContent::kHighTail:
            if (cal.highTailTerms <= 0.0f)
                return "There is no High Energy Tailing Calibration currently loaded";
            return std::nullopt;
        case PlotContent::kWidthFactor:
            // A width factor calibration counts as loaded when its first coefficient is non-zero.
            if (cal.widthFactorCoeff[0] == 0.0f)
                return "There is no Width Factor Calibration currently loaded";
            return std::nullopt;
        case PlotContent::kEfficiency:
            // Either a fitted efficiency curve or efficiency points in use is enough to plot.
            if (!HasEfficiencyCurve(cal) && !ws.spectrum.efficiencyPointsInUse)
                return "There is no Efficiency Calibration currently loaded";
            return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace corvalites
