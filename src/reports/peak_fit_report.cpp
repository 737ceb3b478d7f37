#include "reports/peak_fit_report.h"

#include <cmath>
#include <cstdio>
#include <span>
#include <string>
#include <utility>

#include "calibration/energy_tolerance.h"
#include "numeric/report_format.h"
#include "peaks/fit_region.h"
#include "peaks/peak_list_file.h"
#include "platform/file_io.h"
#include "reports/template_engine.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace {

constexpr std::size_t kNuclideListLimit = 90;

std::span<const std::uint8_t> Bytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The top of the report from the template, its keywords expanded (section
// keys have no place here and are passed over).
std::string TemplateTop(const Workspace& ws, const std::vector<std::uint8_t>& bytes) {
    TemplateFile templ = TemplateFromText(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    return ExpandTemplate(ws, templ);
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

PeakFitReport::PeakFitReport(PeakFitReport&& other) noexcept
    : file_(std::move(other.file_)),
      loaded_(other.loaded_),
      pending_(std::exchange(other.pending_, false)),
      writeFailed_(other.writeFailed_),
      text_(std::move(other.text_)) {}

PeakFitReport& PeakFitReport::operator=(PeakFitReport&& other) noexcept {
    if (this != &other) {
        PutInPlace();
        file_ = std::move(other.file_);
        loaded_ = other.loaded_;
        pending_ = std::exchange(other.pending_, false);
        writeFailed_ = other.writeFailed_;
        text_ = std::move(other.text_);
    }
    return *this;
}

PeakFitReport::~PeakFitReport() {
    PutInPlace();
}

void PeakFitReport::PutInPlace() {
    // A fit left open (stopped, or fitted region by region) leaves what it
    // has, as a report growing on disk would; nobody is left to tell of a
    // failure.
    if (pending_ && !writeFailed_) (void)WriteFileAtomically(file_, Bytes(text_));
    pending_ = false;
}

bool PeakFitReport::Load(Workspace& ws) {
    file_ = ws.workingDir / kPeakFitReportName;
    const auto existing = ReadWholeFile(file_);
    if (!existing) {
        writeFailed_ = true;
        ws.status.Show(std::string("The file ") + kPeakFitReportName + " could not be reopened");
        return false;
    }
    text_.assign(existing->begin(), existing->end());
    loaded_ = true;
    return true;
}

void PeakFitReport::Write(Workspace& ws, const std::string& lines) {
    // The report is built here and put in place whole when the fit ends, so
    // that the file never holds half a fit, nor another run's lines. A fit
    // opened by an earlier report goes on from what the file holds.
    if (!ws.fitProgress.open || writeFailed_) return;
    if (!loaded_ && !Load(ws)) return;
    text_ += lines;
    pending_ = true;
}

void PeakFitReport::Commit(Workspace& ws) {
    if (!pending_ || writeFailed_) return;
    pending_ = false;
    if (!WriteFileAtomically(file_, Bytes(text_))) {
        writeFailed_ = true;
        ws.status.Show(std::string("The file ") + kPeakFitReportName + " could not be written");
    }
}

void PeakFitReport::Start(Workspace& ws) {
    file_ = ws.workingDir / kPeakFitReportName;
    writeFailed_ = false;
    std::string top;
    const auto templ = ReadWholeFile(ws.workingDir / kPeakFitTemplateName);
    if (templ) {
        top = TemplateTop(ws, *templ);
    } else {
        top = "\r\n             Peak Fitting Report for Spectrum File :- " + ws.spectrum.fileName +
              "\r\n\r\n";
    }
    // The fresh report replaces any earlier one even when only the title goes in.
    text_ = top;
    loaded_ = true;
    pending_ = true;
}

void PeakFitReport::FitOpened(Workspace& ws, bool fresh) {
    if (!fresh) {
        // Continued: go on from what the file holds now.
        (void)Load(ws);  // a failure is shown and leaves writeFailed set
        return;
    }
    Start(ws);
    if (ws.peaks.count <= 0) {
        Write(ws, " No Significant Peaks were found\r\n\r\n");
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
    Write(ws, heads);
}

void PeakFitReport::RegionNotes(Workspace& ws, const std::string& lines) {
    if (!lines.empty()) Write(ws, lines);
}

void PeakFitReport::RegionCompleted(Workspace& ws, const FitRegion& r,
                                    std::span<const CompletedPeak> peaks) {
    std::string lines;
    for (const CompletedPeak& c : peaks) {
        const PeakRecord& p = c.shown;
        const char libraryMark = p.libraryInserted != 0 ? '+' : p.libraryEnergy != 0 ? '*' : ' ';
        const char widthMark = c.widthAtLimit ? '!' : ' ';
        lines += TwoDigitExponents(
            PeakLine(libraryMark, c.energy, p, widthMark, r.goodnessOfFit, c.background));
        lines += TwoDigitExponents(c.subtraction);

        if (ws.params.DetailedFitReport != 0) {
            char head[64];
            std::snprintf(head, sizeof head, "                         %5d   %5d      ",
                          r.startChannel, r.endChannel);
            std::string text = head;
            AppendNuclideNames(ws, c.energy, text);
            if (r.summation) {
                lines += text + "\r\n";
                text = " The Currie Critical Limit is " +
                       FormatNumber("%2.0f", 2, r.criticalLimit) + " counts";
            }
            lines += text + "\r\n\r\n";
        }
    }
    Write(ws, lines);
}

void PeakFitReport::FitClosed(Workspace& ws) {
    std::string legend;
    if (ws.params.UnconditionalLibPeaks != 0)
        legend +=
            "\r\n + indicates the Peak was added during Library Peak Search,\r\n * indicates the "
            "Peak was found at a Peak Search Library Energy.\r\n";
    if (ws.fitProgress.widthLimitLegend)
        legend += "\r\n ! indicates the Iterative Peak Width fitting reached a limiting value.\r\n";
    Write(ws, legend);
    Commit(ws);

    // A peak list that cannot be saved is told there; the fit's values stand.
    (void)SavePeakList(ws);

    const std::string csv = PeakDatabaseText(ws);
    while (!WriteFileAtomically(ws.workingDir / kPeakDatabaseName, Bytes(csv))) {
        // Cancel is the default so that an unattended run cannot ask forever.
        if (ws.prompt.Ask("The Peak Database file is in use by another application", "", kOkCancel,
                          kAnswerCancel) != kAnswerOk) {
            ws.unwrittenFiles.push_back(ws.workingDir / kPeakDatabaseName);
            break;
        }
    }
}

}  // namespace corvalites
