/*
 * Builds the efficiency calibration report and the efficiency listing as CRLF text and writes both
 * through WriteCalibrationText. The report prints the stored points beside the fitted curve,
 * evaluated from the spectrum's calibration record, followed by the settings and the files used.
 * After a successful calibration, WriteEfficiencyReport also writes the ".edf" points file. The
 * listing either repeats the measured points or samples the fitted curve at fixed energy steps up
 * to the last channel's energy, then prints the coefficients. ListEfficiency is the interactive
 * path: it checks that a calibration exists, asks for the file and the kind of listing, then
 * writes it.
 */
#include "calibration/efficiency_report.h"

#include <algorithm>
#include <cmath>

#include "calibration/calibration_report_heading.h"
#include "calibration/calibration_text_file.h"
#include "calibration/current_calibration.h"
#include "calibration/efficiency_data_file.h"
#include "numeric/report_format.h"
#include "platform/file_io.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace {

constexpr const char* kIndent = "        ";
// The listing never runs beyond this energy, whatever the energy calibration
// makes of the last channel.
constexpr float kListingEnergyLimit = 20000.0f;

// Percentages above 0.1 print fixed with four decimals. Smaller ones switch to exponent form
// through TwoDigitExponents, because four fixed decimals would turn 0.00012 into 0.0001.
std::string Percent(double value) {
    if (value > 0.1) return Formatted("%9.4f", value);
    return TwoDigitExponents(Formatted("%10.3e", value));
}

// A value that is not finite must not reach a report.
double Finite(double value) {
    return std::isfinite(value) ? value : 0.0;
}

void AppendPoints(std::string& out, const Workspace& ws, const EfficiencyPoints& points) {
    const char* I = kIndent;
    AppendFormatted(out, "%s  Energy %s%s%% Efficiency%s    Difference\r\n", I, I, I, I);
    AppendFormatted(out, "%s%s%sMeasured %s    Fitted %s  %%\r\n\r\n", I, I, I, I, I);
    const DetectorCalibration& record = ws.spectrum.calibration;
    for (int i = 0; i < points.count; ++i) {
        const float energy = points.energy[i];
        // Efficiency and relative uncertainty are stored as fractions; the report shows both as
        // percentages.
        const double measured = 100.0 * points.efficiency[i];
        const double uncertainty = Finite(100.0 * points.uncertainty[i]);
        // Interpolated points have no curve to compare with, so only the measured column is
        // printed.
        if (ws.spectrum.efficiencyPointsInUse) {
            AppendFormatted(out, "%s %6.1f  %s +/-%4.1f %%\r\n", I, energy,
                            Percent(measured).c_str(), uncertainty);
            continue;
        }
        const double fitted = Finite(100.0 * PolynomialEfficiency(ws, energy, record));
        const double fittedUncertainty = Finite(100.0 * EfficiencyUncertainty(ws, energy, record));
        // The difference is the fitted value's departure from the measured one, in percent of the
        // measured value. For example, 2.0 % measured and 2.1 % fitted give 5.000, and a measured
        // value not above 0 prints 0.
        const double difference = measured > 0.0 ? 100.0 * (fitted - measured) / measured : 0.0;
        AppendFormatted(out, "%s %6.1f  %s +/-%4.1f %%  %s +/-%4.1f %% %7.3f\r\n", I, energy,
                        Percent(measured).c_str(), uncertainty, Percent(fitted).c_str(),
                        fittedUncertainty, Finite(difference));
    }
}

void AppendSettings(std::string& out, const Workspace& ws) {
    const DetectorCalibration& record = ws.spectrum.calibration;
    // The standard weight line appears only for a density calibration, and its units print at most
    // 4 characters.
    if (record.densityCalibrate)
        AppendFormatted(out, "\r\n Weight of Standard: - %6.2f %.4s\r\n", record.standardWeight,
                        record.standardWeightUnits.str().c_str());
    if (ws.spectrum.efficiencyPointsInUse) return;
    const int high = static_cast<int>(record.highOrder);
    // CalibrateEfficiency sets linearPolyOrder to the high term count only when the linear-energy
    // option is on, and to 0 otherwise. This equality therefore marks that option for a fitted
    // high section.
    if (record.linearPolyOrder == high) out += "\r\n Linear Energy Polynominal used\r\n";
    AppendFormatted(out, "\r\n Crossover Energy: - %5.1f\r\n", record.crossoverEnergy);
    // A crossover of 0 means one section covered all energies, so no low order is printed.
    if (record.crossoverEnergy > 0.0f)
        AppendFormatted(out, " Low  Energy Order of Fit: - %d\r\n",
                        static_cast<int>(record.lowOrder));
    AppendFormatted(out, " High Energy Order of Fit: - %d\r\n", high);
}

void AppendCoefficients(std::string& out, const char* heading, int order, const float* coeff) {
    AppendFormatted(out, "%s:- %d\r\n", heading, order);
    // Coefficients are numbered from 1 in the text, although they are stored from index 0.
    for (int j = 0; j < order; ++j)
        out += TwoDigitExponents(Formatted("Coef(%d):- %e\r\n", j + 1, coeff[j]));
}

}  // namespace

std::string EfficiencyReportName(const Workspace& ws) {
    return Formatted("Det_%02d_%03d.txt", ws.spectrum.info.DetNum, ws.spectrum.info.GeomNum);
}

std::string EfficiencyReportText(const Workspace& ws, const EfficiencyCalibrationJob& job,
                                 bool success) {
    const char* I = kIndent;
    std::string out = CalibrationReportHeading(ws.Now(), false);
    AppendFormatted(out, "%sEfficiency Calibration Report for Detector %d, Geometry %d\r\n", I,
                    ws.spectrum.info.DetNum, ws.spectrum.info.GeomNum);
    AppendFormatted(out, "%sGeometry Description: - %s\r\n\r\n", I, job.source.description.c_str());
    if (success) {
        // Prints the points stored by CalibrateEfficiency against the record now in the workspace,
        // so the success path must follow a successful calibration.
        AppendPoints(out, ws, ws.spectrum.efficiencyPoints);
        AppendSettings(out, ws);
    } else {
        out += " Efficiency Calibration Failed\r\n\r\n";
    }
    AppendFormatted(out, "\r\n Spectrum data file used: - %s\r\n", ws.spectrum.fileName.c_str());
    if (!job.sourceFileName.empty())
        AppendFormatted(out, " Source data file used: - %s\r\n", job.sourceFileName.c_str());
    AppendFormatted(out, "\r\n Source uncertainty: - %4.2f %%\r\n",
                    Finite(job.source.totalUncertainty));
    return out;
}

int WriteEfficiencyReport(Workspace& ws, const EfficiencyCalibrationJob& job, bool success) {
    int result = 1;
    // Both writes are tried even when the first fails, and either failure makes the result 0.
    if (!WriteCalibrationText(ws, ws.workingDir / EfficiencyReportName(ws),
                              EfficiencyReportText(ws, job, success)))
        result = 0;
    if (success &&
        !WriteCalibrationText(ws, ws.workingDir / EfficiencyDataFileName(ws.spectrum.fileName),
                              EfficiencyDataText(ws.spectrum.efficiencyPoints)))
        result = 0;
    return result;
}

std::string EfficiencyListingText(const Workspace& ws, bool fitted) {
    const DetectorCalibration& record = ws.spectrum.calibration;
    std::string out = Formatted("Detector %d, Geometry %d\r\n", ws.spectrum.info.DetNum,
                                ws.spectrum.info.GeomNum);
    AppendFormatted(out, "Description %s\r\n", record.geometryDescription.str().c_str());
    const auto line = [&](float energy, double efficiency, double uncertainty) {
        out +=
            TwoDigitExponents(Formatted("Eff %6.1f %11.3e %5.1f\r\n", energy,
                                        Finite(100.0 * efficiency), Finite(100.0 * uncertainty)));
    };
    if (!fitted) {
        const EfficiencyPoints& points = ws.spectrum.efficiencyPoints;
        // A negative count lists nothing, and a count above the array size is cut to it.
        for (int i = 0; i < std::min(points.count, kMaxEfficiencyPoints); ++i)
            line(points.energy[i], points.efficiency[i], points.uncertainty[i]);
        return out;
    }
    AppendFormatted(out, "Crossover %6.1f\r\n", record.crossoverEnergy);
    const int channels = ws.spectrum.info.NumChannels;
    // The top energy is that of the last channel, or of channel 0 when the channel count is not
    // positive. A NaN top fails the comparison below and is replaced by the limit as well.
    float top = ChannelToEnergy(ws, static_cast<float>(channels > 0 ? channels - 1 : 0));
    if (!(top <= kListingEnergyLimit)) top = kListingEnergyLimit;
    // k = 0..5 gives 50..300, k = 6..12 gives 400..1000, and k = 13 onward gives 1200, 1400 and so
    // on. The 20000 keV limit is reached at k = 107, well within the 1000 iterations.
    for (int k = 0; k < 1000; ++k) {
        // 50 keV steps below 300 keV, 100 keV below 1000 keV, 200 keV beyond.
        const float energy = k <= 5    ? 50.0f * static_cast<float>(k + 1)
                             : k <= 12 ? 300.0f + 100.0f * static_cast<float>(k - 5)
                                       : 1000.0f + 200.0f * static_cast<float>(k - 12);
        // The first step beyond the top ends the list, so a top below 50 keV lists no energies.
        if (energy > top) break;
        float uncertainty = 0.0f;
        const float efficiency = EfficiencyAt(ws, energy, &uncertainty);
        line(energy, efficiency, uncertainty);
    }
    // Orders are stored as floats and are clamped to the coefficient arrays before printing.
    if (record.crossoverEnergy > 0.0f)
        AppendCoefficients(out, "Low Energy order",
                           std::clamp(static_cast<int>(record.lowOrder), 0, kMaxLowEfficiencyOrder),
                           record.lowCoeff.data());
    AppendCoefficients(out, "High Energy order",
                       std::clamp(static_cast<int>(record.highOrder), 0, kMaxHighEfficiencyOrder),
                       record.highCoeff.data());
    return out;
}

std::string EfficiencyListingName(const Workspace& ws) {
    int detector = ws.spectrum.info.DetectorFile;
    // Each zero falls back to the next source: DetectorFile 0 and DefaultDetFile 7 give
    // "Eff_07.efc".
    if (detector == 0) detector = ws.params.DefaultDetFile;
    if (detector == 0) detector = ws.params.DetectorNumber;
    return Formatted("Eff_%02d.efc", detector);
}

int WriteEfficiencyListing(Workspace& ws, const std::filesystem::path& path, bool fitted) {
    const DetectorCalibration& record = ws.spectrum.calibration;
    // A high order of 0 means there is no fitted calibration, but interpolated points can still be
    // listed.
    if (record.highOrder == 0.0f && !ws.spectrum.efficiencyPointsInUse) {
        ws.prompt.Tell(kNoEfficiencyCalibrationMessage);
        return 0;
    }
    return WriteCalibrationText(ws, path, EfficiencyListingText(ws, fitted)) ? 1 : 0;
}

std::optional<std::filesystem::path> ListEfficiency(Workspace& ws) {
    if (ws.spectrum.calibration.highOrder == 0.0f && !ws.spectrum.efficiencyPointsInUse) {
        ws.prompt.Tell(kNoEfficiencyCalibrationMessage);
        return std::nullopt;
    }
    // Without a dialog provider the command ends silently, with no message told.
    if (!ws.dialogs) return std::nullopt;
    auto path = ws.dialogs->ChooseSaveFile("Select Efficiency Listing Files",
                                           "Efficiency data files(*.efc)", ws.workingDir,
                                           EfficiencyListingName(ws));
    if (!path) return std::nullopt;
    // Only the file-name part is checked for a dot, so a dotted directory name does not stop
    // ".efc" being added.
    if (path->filename().string().find('.') == std::string::npos) *path += ".efc";
    bool fitted = true;
    // The question is asked only when measured points exist, and any answer but No gives the
    // fitted listing.
    if (ws.spectrum.efficiencyPoints.count > 0)
        fitted =
            ws.prompt.Ask("Do you want to list the fitted Efficiency values ?",
                          "Select NO to list the measured values", kYesNo, kAnswerYes) != kAnswerNo;
    if (!WriteEfficiencyListing(ws, *path, fitted)) return std::nullopt;
    return path;
}

}  // namespace corvalites
