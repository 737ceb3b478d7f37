#include "reports/csv_database_columns.h"

#include <algorithm>
#include <cmath>

#include "calibration/current_calibration.h"
#include "numeric/report_format.h"
#include "numeric/text_numbers.h"
#include "peaks/peak_list_edit.h"
#include "platform/plain_names.h"
#include "reports/csv_database_row.h"
#include "reports/rate_at_energy.h"
#include "reports/unidentified_peaks.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace {

std::string Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(' ');
    return std::string(text.substr(first, last - first + 1));
}

bool ValidPeak(const Workspace& ws, int k) {
    return k >= 1 && k <= ws.peaks.count && k < kPeakListRoom;
}

double CountsBetween(const Workspace& ws, double from, double to) {
    const int last = std::min<int>(ws.spectrum.info.NumChannels, int(ws.spectrum.counts.size())) - 1;
    if (to < from || last < 0) return 0.0;
    const int a = std::clamp(static_cast<int>(std::ceil(from)), 0, last);
    const int b = std::clamp(static_cast<int>(std::floor(to)), 0, last);
    double sum = 0.0;
    for (int c = a; c <= b; ++c) sum += ws.spectrum.counts[static_cast<std::size_t>(c)];
    return sum;
}

// The continuum level beside peak k, in counts over `width` channels: a
// window from its centroid outwards (direction +1 above, -1 below) that
// steps over the peak itself and every neighbour closer than s to its
// start, and ends `width` channels out, or s short of a peak lying within
// s of that end. The fitted areas of peaks inside are taken off.
double ContinuumBeside(const Workspace& ws, int k, double x0, double width, double s,
                       int direction) {
    const PeakList& peaks = ws.peaks;
    double start = x0 + direction * s;
    for (int j = k + direction; ValidPeak(ws, j); j += direction) {
        const double c = peaks[j].centroid;
        if (std::fabs(c - start) >= s && (c - start) * direction > 0.0) break;
        start = c + direction * s;
    }
    double end = x0 + direction * width;
    for (int j = 1; ValidPeak(ws, j); ++j)
        if (j != k && std::fabs(peaks[j].centroid - end) <= s)
            end = peaks[j].centroid - direction * s;
    const double low = std::min(start, end);
    const double high = std::max(start, end);
    if (!(high > low)) return 0.0;
    double counts = CountsBetween(ws, low, high);
    for (int j = 1; ValidPeak(ws, j); ++j)
        if (j != k && peaks[j].centroid >= low && peaks[j].centroid <= high)
            counts -= peaks[j].fittedArea;
    return counts * width / (high - low);
}

}  // namespace

double CsvValue::absolute() const { return std::fabs(value) * percent / 100.0; }

CsvValue NuclideColumn(const Workspace& ws, std::string_view name, bool decayCorrected) {
    const std::string wanted = Trimmed(name.substr(0, std::min<std::size_t>(name.size(), 9)));
    for (const ReportedNuclide& r : ws.quant.reported) {
        if (r.cascadeSumming) continue;
        // The eighth character carries the report flag.
        if (!SameNameIgnoringCase(Trimmed(std::string_view(r.name).substr(0, 7)), wanted))
            continue;
        if (!decayCorrected) return {r.specificActivity, r.uncertaintyPercent};
        const double percent = r.decayCorrected != 0.0
                                   ? 100.0 * r.decayCorrectedUncert / std::fabs(r.decayCorrected)
                                   : 0.0;
        return {r.decayCorrected, percent};
    }
    return {};
}

CsvValue EmissionRateColumn(Workspace& ws, float energy, std::string* diagnostic) {
    const RateAtEnergy at = RateAtEnergyFor(ws, energy, diagnostic);
    // The peak recorded here no longer counts as unidentified.
    if (const int k = FindPeakNearEnergy(ws, energy); k != 0) ws.peaks[k].unidentified = false;
    if (!at.finite) return {std::nan(""), 0.0};
    return {at.rate, at.uncertPercent};
}

std::string ComptonToPeakField(const Workspace& ws, float e1, float e2) {
    const int k = e1 != 0.0f && e2 != 0.0f ? FindPeakNearEnergy(ws, e1) : 0;
    if (k == 0) return "0.0";
    const float area = ws.peaks[k].fittedArea;
    if (!(area > 0.0f)) return "0.0";
    const double x0 = EnergyToChannel(ws, e1);
    // The second value is taken as a channel position, as the field has
    // always been computed: its channel count is the window width.
    const double width = EnergyToChannel(ws, e2);
    const double s = 5.0 * PeakWidthAt(ws, static_cast<float>(x0));
    if (!(width > 0.0) || !(s > 0.0)) return "0.0";
    const double upper = ContinuumBeside(ws, k, x0, width, s, +1);
    const double lower = ContinuumBeside(ws, k, x0, width, s, -1);
    return CsvNumber("%11.4e", (lower - upper) / area);
}

std::string PeakWidthField(const Workspace& ws, float energy) {
    const int k = FindPeakNearEnergy(ws, energy);
    return k != 0 ? CsvNumber("%6.2f", ws.peaks[k].fwhm) : "0.0";
}

std::string PeakChannelField(const Workspace& ws, float energy) {
    const int k = FindPeakNearEnergy(ws, energy);
    return k != 0 ? CsvNumber("%6.1f", ws.peaks[k].centroid) : "0.0";
}

double GrossCountRate(const Workspace& ws, float e1, float e2) {
    const double from = std::trunc(EnergyToChannel(ws, e1));
    const double to = std::trunc(EnergyToChannel(ws, e2));
    const double counts = CountsBetween(ws, from, to);
    const float live = ws.spectrum.info.LiveTime;
    return live > 0.0f ? counts / live : counts;
}

std::string CoordinatesFields(const Workspace& ws) {
    const std::string title = ws.spectrum.info.Title.str();
    // As "%f %f %f %s" reads it: the fields up to the first that does not
    // read stay 0 (or empty), never left from anything before.
    double numbers[3] = {0.0, 0.0, 0.0};
    std::string word;
    std::size_t at = 0;
    bool reading = true;
    for (double& n : numbers) {
        std::size_t end = 0;
        const auto value = reading ? NumberAt(title, at, &end) : std::nullopt;
        if (!value) {
            reading = false;
            continue;
        }
        n = *value;
        at = end;
    }
    if (reading) {
        const auto words = Tokens(std::string_view(title).substr(at));
        if (!words.empty()) word = words.front().substr(0, 31);
    }
    std::string out;
    for (double n : numbers) out += "\"" + CsvNumber("%10.3f", n) + "\",";
    out += CsvText(word) + ",";
    out += title.find("BKG") != std::string::npos ? "\"B\"," : "\" \",";
    return out;
}

const char* ResolvedUraniumRadium(const Workspace& ws) {
    if (!ws.quant.u235Reported) return "N/A";
    return ws.quant.u235Undetermined ? "No" : "Yes";
}

std::string UnidentifiedEnergiesFields(const Workspace& ws) {
    std::string out;
    for (int k = 1; ValidPeak(ws, k); ++k)
        if (IsUnidentifiedPeak(ws, k))
            out += CsvNumber("%3.1f", ChannelToEnergy(ws, ws.peaks[k].centroid)) + ",";
    return out;
}

}  // namespace corvalites
