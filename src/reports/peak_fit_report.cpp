#include "reports/peak_fit_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <span>
#include <string>

#include "calibration/current_calibration.h"
#include "nuclides/energy_tolerance.h"
#include "peaks/background_file.h"
#include "peaks/gammas_per_second.h"
#include "peaks/peak_list_file.h"
#include "peaks/region_model.h"
#include "platform/file_io.h"
#include "reports/report_format.h"
#include "reports/template_engine.h"
#include "shell/workspace.h"

namespace corvalites {
namespace {

constexpr double kFwhmPerSigma = 2.355;
constexpr double kAnnihilationEnergy = 511.0;
constexpr std::size_t kNuclideListLimit = 90;

std::span<const std::uint8_t> Bytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Adds lines to the report and rewrites the file whole, so that it grows as
// the fit proceeds and is never left half written. When the file cannot be
// written the lines are dropped: nothing is written for them.
// The report was created whole when it was opened; each region's lines are
// appended as they come, so the cost stays proportional to the lines written.
void WriteReport(Workspace& ws, const std::string& lines) {
    if (!ws.fitReport.open || ws.fitReport.writeFailed) return;
    if (!AppendToFile(ws.workingDir / kPeakFitReportName, Bytes(lines))) {
        ws.fitReport.writeFailed = true;
        ws.status.Show(std::string("The file ") + kPeakFitReportName + " could not be written");
        return;
    }
    ws.fitReport.text += lines;
}

// The top of the report from the template, its keywords expanded (section
// keys have no place here and are passed over).
std::string TemplateTop(const Workspace& ws, const std::vector<std::uint8_t>& bytes) {
    TemplateFile templ = TemplateFromText(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    return ExpandTemplate(ws, templ);
}

void StartReport(Workspace& ws) {
    ws.fitReport.text.clear();
    ws.fitReport.open = true;
    ws.fitReport.writeFailed = false;
    std::string top;
    const auto templ = ReadWholeFile(ws.workingDir / kPeakFitTemplateName);
    if (templ) {
        top = TemplateTop(ws, *templ);
    } else {
        top = "\r\n             Peak Fitting Report for Spectrum File :- " + ws.spectrum.fileName +
              "\r\n\r\n";
    }
    // The fresh report replaces any earlier one even when only the title goes
    // in. When it cannot be written the fit still measures every region (the
    // peaks' rates are what the analysis goes on with); only the lines are lost.
    if (!WriteFileAtomically(ws.workingDir / kPeakFitReportName, Bytes(top))) {
        ws.fitReport.writeFailed = true;
        ws.status.Show(std::string("The file ") + kPeakFitReportName + " could not be written");
        return;
    }
    ws.fitReport.text = top;
}

// The nuclides of the analysis library with a line strictly within the
// identification tolerance of energy e, in library line order, appended to
// `text` until it passes 90 characters.
void AppendNuclideNames(const Workspace& ws, double e, std::string& text) {
    const double t = EnergyTolerance(ws, static_cast<float>(e));
    for (const GammaLine& line : ws.library.lines) {
        if (!(std::fabs(double(line.energy) - e) < t)) continue;
        if (line.nuclide < 0 || line.nuclide >= ws.library.nuclideCount()) continue;
        // Seven characters of name and blanks; the eighth is the report flag
        // of the analysis and is shown as the separating blank.
        std::string name = ws.library.records[static_cast<std::size_t>(line.nuclide)].name.str();
        name.resize(kNuclideNameSize - 1, ' ');
        text += name + ' ';
        if (text.size() > kNuclideListLimit) {
            text += "....";
            return;
        }
    }
}

std::string PeakLine(char libraryMark, double e, const PeakRecord& p, char widthMark,
                     double goodness, double background) {
    std::string line(1, libraryMark);
    line += FormatNumber("%6.1f", 6, e) + " ";
    line += FormatNumber("%7.1f", 7, p.centroid) + " ";
    line += FormatNumber("%6.2f", 6, p.fwhm);
    line += widthMark;
    line += FormatNumber("%7.1f", 7, p.significance) + " ";
    line += FormatNumber("%7.2f", 7, goodness) + " ";
    line += FormatNumber("%9.0f", 9, p.fittedArea) + " ";
    line += FormatNumber("%6.1f", 6, p.fittedAreaUncert) + "  ";
    line += FormatNumber("%12.4e", 12, p.gammasPerSecond) + " ";
    line += FormatNumber("%6.1f", 6, p.gammasPerSecondUncert) + " ";
    line += FormatNumber("%8.0f", 8, background) + "\r\n";
    return line;
}

}  // namespace

double TwoSigmaBackground(const Workspace& ws, double centroid, double sigma) {
    const FitRegion& r = ws.region;
    if (!r.haveSolution || !std::isfinite(centroid) || !std::isfinite(sigma)) return 0.0;
    const auto& b = r.solver.solution;
    // The window stays on the spectrum whatever a damaged width says.
    const double limit = double(kMaxChannels);
    const int first = static_cast<int>(std::clamp(centroid - 2.0 * sigma, -1.0, limit));
    const int last = static_cast<int>(std::clamp(centroid + 2.0 * sigma, -1.0, limit));
    const int terms = std::clamp(r.continuumTerms, 0, kMaxSolverSize - r.peakCount);
    const int peaks = std::clamp(r.peakCount, 0, kMaxGrowingPeaks);
    double sum = 0.0;
    for (int c = first; c <= last; ++c) {
        if (r.stepContinuum) {
            // The step form is defined per region channel: the region model
            // without its peaks, held at the region's edges beyond them.
            const int k = std::clamp(c, r.startChannel, r.endChannel);
            if (k - r.startChannel >= kMaxRegionChannels) break;
            double value = RegionModelAt(r, k);
            const auto& row = r.basis[static_cast<std::size_t>(k - r.startChannel)];
            for (int j = 0; j < peaks; ++j) value -= b[terms + j] * row[j];
            sum += value;
            continue;
        }
        // A polynomial in channel - region centre.
        const double x = c - double(r.centre);
        double power = 1.0;
        for (int k = 0; k < terms; ++k, power *= x) sum += b[k] * power;
    }
    return sum;
}

void OpenPeakFitReport(Workspace& ws) {
    if (!ws.fitReport.regionReported) {
        StartReport(ws);
        if (ws.peaks.count <= 0) {
            WriteReport(ws, " No Significant Peaks were found\r\n\r\n");
            FinishPeakFitReport(ws);
            return;
        }
        std::string heads;
        heads +=
            " Peak   Centre   FW@HM         Goodness   Peak      %      Gammas       %      "
            "2 Sigma\r\n";
        heads +=
            "Energy  Channel  (KeV)  Signif  of Fit    Area   Uncert.  per sec.   Uncert. "
            "Background\r\n\r\n";
        if (ws.params.DetailedFitReport != 0)
            heads += "         Fitting Region:- Start   Stop           Possible Nuclides\r\n\r\n";
        WriteReport(ws, heads);
    } else if (!ws.fitReport.open) {
        // Reopened for appending: continue from what the file holds now.
        const auto existing = ReadWholeFile(ws.workingDir / kPeakFitReportName);
        ws.fitReport.open = true;
        if (existing) {
            ws.fitReport.text.assign(existing->begin(), existing->end());
        } else {
            ws.fitReport.writeFailed = true;
            ws.status.Show(std::string("The file ") + kPeakFitReportName +
                           " could not be reopened");
        }
    }
    ws.fitReport.widthLimitLegend = false;
}

void ReportRegion(Workspace& ws) {
    if (!ws.fitReport.open) return;
    FitRegion& r = ws.region;
    const int first = r.previousFirst;
    const int last = first + r.previousCount - 1;
    std::string lines;
    for (int i = first; i <= last; ++i) {
        const int j = i - first;
        if (i < 1 || i > ws.peaks.count || j >= kMaxGrowingPeaks) continue;
        PeakRecord& p = ws.peaks[i];
        if (!(p.centroid > 0.0f)) continue;
        ws.fitReport.regionReported = true;

        const double e = ChannelToEnergy(ws, p.centroid);
        const double sigma = r.width[static_cast<std::size_t>(j)];
        const double background = TwoSigmaBackground(ws, p.centroid, sigma);

        const float gain = ws.spectrum.calibration.energyCoeff[1];
        p.fwhm = static_cast<float>(kFwhmPerSigma * sigma * (gain > 0.0f ? gain : 1.0f));
        p.netArea = p.fittedArea;
        p.netAreaUncert = p.fittedAreaUncert;
        p.goodnessOfFit = r.goodnessOfFit;
        ComputeGammasPerSecond(ws, static_cast<float>(e), i);

        double widthForMark = sigma;
        if (r.doubleWidth511 && std::fabs(e - kAnnihilationEnergy) < double(ws.params.EnergyTol))
            widthForMark *= 0.5;
        const double expected = PeakWidthAt(ws, p.centroid);
        char widthMark = ' ';
        if (expected > 0.0 && std::fabs(widthForMark - expected) / expected >
                                  0.98 * double(ws.workingMaxWidthChange)) {
            widthMark = '!';
            ws.fitReport.widthLimitLegend = true;
        }
        const char libraryMark = p.libraryInserted != 0 ? '+' : p.libraryEnergy != 0 ? '*' : ' ';
        lines +=
            TwoDigitExponents(PeakLine(libraryMark, e, p, widthMark, r.goodnessOfFit, background));

        std::string subtraction;
        SubtractBackground(ws, i, last, subtraction);
        lines += TwoDigitExponents(subtraction);

        if (ws.params.DetailedFitReport != 0) {
            char head[64];
            std::snprintf(head, sizeof head, "                         %5d   %5d      ",
                          r.startChannel, r.endChannel);
            std::string text = head;
            AppendNuclideNames(ws, e, text);
            if (r.summation) {
                lines += text + "\r\n";
                text = " The Currie Critical Limit is " +
                       FormatNumber("%2.0f", 2, r.criticalLimit) + " counts";
            }
            lines += text + "\r\n\r\n";
        }
    }
    WriteReport(ws, lines);
}

void AppendPeakFitReportLines(Workspace& ws, const std::string& lines) {
    if (!lines.empty()) WriteReport(ws, lines);
}

void FinishPeakFitReport(Workspace& ws) {
    std::string legend;
    if (ws.params.UnconditionalLibPeaks != 0)
        legend +=
            "\r\n + indicates the Peak was added during Library Peak Search,\r\n * indicates the "
            "Peak was found at a Peak Search Library Energy.\r\n";
    if (ws.fitReport.widthLimitLegend)
        legend += "\r\n ! indicates the Iterative Peak Width fitting reached a limiting value.\r\n";
    WriteReport(ws, legend);
    ws.fitReport.open = false;

    SavePeakList(ws);

    const std::string csv = PeakDatabaseText(ws);
    while (!WriteFileAtomically(ws.workingDir / kPeakDatabaseName, Bytes(csv))) {
        // Cancel is the default so that an unattended run cannot ask forever.
        if (ws.prompt.Ask("The Peak Database file is in use by another application", "", kOkCancel,
                          kAnswerCancel) != kAnswerOk)
            break;
    }
    ws.fitReport.quantitativeCommandsEnabled = true;
}

}  // namespace corvalites
