/*
 * Builds the density correction report for one geometry at one energy. The weight table comes from
 * the density file, plus the standard being calibrated when asked. The report holds a dated text,
 * the list lines shown in the dialogue and, with two or more weights, the sample's interpolated
 * efficiency. WriteDensityReport saves the text in the working directory. DensityCalibrationsView
 * keeps the energy and geometry, rebuilds and rewrites the report on each change, and indexes its
 * listLines when a weight is deleted.
 */
#include "calibration/density_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <span>

#include "calibration/calibration_file.h"
#include "calibration/current_calibration.h"
#include "calibration/efficiency.h"
#include "numeric/report_format.h"
#include "platform/file_io.h"
#include "workspace/date_time.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace {

// The indent unit; the date heading uses six of them.
constexpr const char* I = "        ";  // eight blanks

std::string Percent(double fraction) {
    const double percent = 100.0 * fraction;
    // Percentages above 0.1 print fixed; for example 0.0345 gives 3.4500, while 0.0005 (0.05 %)
    // prints in exponent form.
    return percent > 0.1 ? FormatNumber("%10.4f", 10, percent)
                         : TwoDigitExponents(FormatNumber("%10.3e", 10, percent));
}

std::string WeightLine(const DensityEntry& e) {
    // A non-finite uncertainty is shown as 0 %.
    const double u = std::isfinite(e.uncertainty) ? 100.0 * e.uncertainty : 0.0;
    return Formatted("%7.2f %s +/- %3.1f %%", e.weight, Percent(e.efficiency).c_str(), u);
}

bool HasWeight(const std::vector<DetectorCalibration>& records, float weight) {
    return std::any_of(records.begin(), records.end(),
                       [&](const DetectorCalibration& r) { return r.standardWeight == weight; });
}

}  // namespace

DensityReport BuildDensityReport(const Workspace& ws, float energy, int geometry,
                                 bool calibrating) {
    DensityReport report;
    const auto records = ReadDensityRecords(ws, geometry);
    const EvaluationContext ctx = UncorrectedContext(ws);
    report.entries = DensityTable(records, ctx, energy);
    const DetectorCalibration& current = ws.spectrum.calibration;
    // While calibrating, the current record joins the table when its weight is not yet in the
    // file, so the report shows it before it is saved.
    if (calibrating && std::isfinite(current.standardWeight) &&
        !HasWeight(records, current.standardWeight)) {
        const double u = EfficiencyUncertainty(current, ctx, energy);
        const double total = current.totalUncertainty;
        report.entries.push_back({current.standardWeight,
                                  PolynomialEfficiency(current, ctx, energy),
                                  static_cast<float>(std::sqrt(total * total / 10000.0 + u * u))});
        // The entry was appended at the end, so the table is sorted again.
        std::stable_sort(report.entries.begin(), report.entries.end(),
                         [](const DensityEntry& a, const DensityEntry& b) {
                             return a.weight < b.weight;
                         });
    }

    const std::time_t now = ws.Now();
    std::string& t = report.text;
    AppendFormatted(t, "\r\n%s%s%s%s%s%s %s %s\r\n\r\n", I, I, I, I, I, I,
                    FormatDate(DateOf(now)).c_str(), FormatTime(TimeOf(now)).c_str());
    AppendFormatted(t, "%sDensity Correction Report for Detector %d, Geometry %d at %3.1f keV.\r\n",
                    I, DensityDetector(ws), geometry, energy);
    // The description comes from the first stored record, else from the current calibration.
    const std::string description = !records.empty() ? records.front().geometryDescription.str()
                                                     : current.geometryDescription.str();
    AppendFormatted(t, "%sGeometry Description: - %s\r\n\r\n", I, description.c_str());
    report.listLines.push_back("  Weight      % Efficiency");
    report.listLines.push_back(Formatted("  (Gram)      at %4.1f keV.", energy));
    for (const DensityEntry& e : report.entries) report.listLines.push_back(WeightLine(e));
    for (const std::string& line : report.listLines) t += line + "\r\n";

    // The sample line needs two standards, since InterpolateDensity gives 0 with fewer.
    if (report.entries.size() >= 2) {
        report.plotTitle = Formatted("Plot of Efficiency at %6.1f keV. versus weight", energy);
        DensityEntry sample;
        sample.weight = SampleWeightGrams(ws.spectrum.info);
        sample.efficiency = InterpolateDensity(report.entries, sample.weight, &sample.uncertainty);
        report.sample = sample;
        t += "\r\n  This Sample:-\r\n" + WeightLine(sample) + "\r\n";
    }
    return report;
}

DensityReport WriteDensityReport(Workspace& ws, float energy, int geometry, bool calibrating) {
    DensityReport report = BuildDensityReport(ws, energy, geometry, calibrating);
    // The report keeps one fixed name in the working directory and is overwritten on each refresh.
    const auto path = ws.workingDir / kDensityReportName;
    const std::span<const std::uint8_t> bytes(
        reinterpret_cast<const std::uint8_t*>(report.text.data()), report.text.size());
    // A write failure is told and the path noted, but the built report is still returned.
    if (!WriteFileAtomically(path, bytes)) {
        ws.unwrittenFiles.push_back(path);
        ws.prompt.Tell("Could not write the report file:- " + path.string(), "",
                       kOk | kIconWarning);
    }
    return report;
}

std::vector<int> DensityGeometries(const Workspace& ws) {
    std::set<int> geometries;
    const auto path = DensityFilePath(ws);
    const auto image = path ? ReadWholeFile(*path) : std::nullopt;
    if (image) {
        for (int k = 0;; ++k) {
            const auto record = RecordAt(*image, k);
            if (!record || record->geometryNumber == kDensityListEnd) break;
            // The set drops duplicates and sorts; deleted records (-1) are left out.
            if (record->geometryNumber > 0) geometries.insert(record->geometryNumber);
        }
    }
    return {geometries.begin(), geometries.end()};
}

DensityCalibrationsView::DensityCalibrationsView(Workspace& ws, bool calibrating)
    : ws_(ws), calibrating_(calibrating), geometry_(ws.spectrum.info.GeomNum) {
    // The view starts at the energy of the middle channel, as the density check does.
    energy_ = ChannelToEnergy(ws, static_cast<float>(ws.spectrum.info.NumChannels / 2));
    Refresh();
}

void DensityCalibrationsView::SetEnergy(float energy) {
    energy_ = energy;
    Refresh();
}

bool DensityCalibrationsView::TypeEnergy(const std::string& text) {
    float energy = 0.0f;
    // Rejects text that is not a number, infinity, zero and negative energies; NaN fails the last
    // test.
    if (std::sscanf(text.c_str(), "%f", &energy) != 1 || !std::isfinite(energy) ||
        !(energy > 0.0f))
        return false;
    SetEnergy(energy);
    return true;
}

void DensityCalibrationsView::SetGeometry(int geometry) {
    geometry_ = geometry;
    Refresh();
}

int DensityCalibrationsView::DeleteWeight(int selectedLine) {
    const auto& lines = report_.listLines;
    // A selection outside the list passes empty text, which fails the sscanf in
    // DeleteDensityWeight.
    const std::string text =
        selectedLine >= 0 && selectedLine < static_cast<int>(lines.size()) ? lines[selectedLine] : "";
    const int deleted = DeleteDensityWeight(ws_, geometry_, selectedLine, text);
    if (deleted) Refresh();
    return deleted;
}

void DensityCalibrationsView::Refresh() {
    // Every refresh rewrites the report file as well as the shown lines.
    report_ = WriteDensityReport(ws_, energy_, geometry_, calibrating_);
}

}  // namespace corvalites
