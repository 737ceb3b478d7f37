// Stage 4 of the peak search: the auxiliary peaks file. Each line names an
// energy with a width factor and a third value; a positive third value is
// the energy of an extra peak to insert wherever the named peak was found,
// and a negative one (every "step" line) asks the fit for the step
// continuum at that energy.

#include <cmath>
#include <string>

#include "calibration/current_calibration.h"
#include "numeric/text_numbers.h"
#include "peaks/peak_list_edit.h"
#include "peaks/peak_search.h"
#include "peaks/peak_search_stages.h"
#include "platform/file_io.h"
#include "platform/plain_names.h"
#include "workspace/peak_list.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace {

constexpr std::size_t kMaxAuxiliaryName = 14;

// One line as "%f" (a "step" line) or "%f %f %f" reads it: numbers from the
// start, blank-separated, the first that fails ends the reading.
AuxiliaryPeak ParseLine(const std::string& line) {
    AuxiliaryPeak entry;
    entry.energy = 0.0f;
    entry.widthFactor = 0.0f;
    entry.third = -1.0f;
    const int wanted = line.find("step") != std::string::npos ? 1 : 3;
    float* fields[] = {&entry.energy, &entry.widthFactor, &entry.third};
    std::size_t at = 0;
    for (int i = 0; i < wanted; ++i) {
        std::size_t end = at;
        const auto number = NumberAt(line, at, &end);
        if (!number) break;
        *fields[i] = static_cast<float>(*number);
        at = end;
    }
    if (entry.widthFactor < 0.1f) entry.widthFactor = 1.0f;
    return entry;
}

bool PeakNearChannel(const PeakList& list, int channel) {
    for (int k = 1; k <= list.count; ++k)
        if (std::abs(list[k].nearestChannel - channel) <= 1) return true;
    return false;
}

}  // namespace

int ReadAuxiliaryPeaks(Workspace& ws) {
    AuxiliaryPeaks& aux = ws.auxiliaryPeaks;
    aux.count = 0;
    const std::string name = ws.params.AuxPeaksFile.str();
    std::optional<std::vector<std::uint8_t>> bytes;
    if (IsPlainFileName(name) && name.size() <= kMaxAuxiliaryName) {
        if (const auto found = FindFile(ws.workingDir / name)) bytes = ReadWholeFile(*found);
    }
    if (!bytes) {
        ws.prompt.Tell("Could not open Auxillary Peaks file:- " + name, "", kOk | kIconWarning);
        return 0;
    }

    int ignored = 0;
    const std::string text(bytes->begin(), bytes->end());
    for (const std::string& line : SplitTextLines(text)) {
        const AuxiliaryPeak entry = ParseLine(ToLowerAscii(line));
        if (!(entry.energy > 0.0f)) continue;
        if (aux.count == kMaxAuxiliaryPeaks) {
            ++ignored;
            continue;
        }
        aux.entries[static_cast<std::size_t>(aux.count++)] = entry;
    }
    if (ignored > 0)
        ws.prompt.Tell("The Auxillary Peaks file " + name +
                           " holds more than 100 peaks; the last " + std::to_string(ignored) +
                           " were ignored",
                       "", kOk | kIconWarning);

    const int channels = ws.spectrum.info.NumChannels;
    for (int i = 0; i < aux.count; ++i) {
        const AuxiliaryPeak& entry = aux.entries[static_cast<std::size_t>(i)];
        if (!(entry.third > 0.0f) || FindPeakNearEnergy(ws, entry.energy) == 0) continue;
        const float c = EnergyToChannel(ws, entry.third) + 0.5f;
        if (!(c >= 0.0f && c < static_cast<float>(channels))) continue;
        const int channel = TruncatedChannel(c);
        if (!PeakNearChannel(ws.peaks, channel)) InsertPeakAtChannel(ws, channel);
    }
    return 1;
}

}  // namespace corvalites
