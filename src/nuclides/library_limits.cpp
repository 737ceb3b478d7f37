// The limits section: a limit of detection for each nuclide of the
// limit-of-detection library that the analysis did not report, with the
// working lines of "LOD Diagnostic.txt".

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>

#include "calibration/current_calibration.h"
#include "nuclides/decay_correction.h"
#include "nuclides/half_life.h"
#include "nuclides/limits_of_detection.h"
#include "numeric/report_format.h"
#include "platform/file_io.h"
#include "platform/message_prompt.h"
#include "workspace/library_reader.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace {

constexpr const char* kLodDiagnosticFile = "LOD Diagnostic.txt";

// The reported entry of the same name (the eighth character carries the
// report flag, so seven are compared); nullptr when the nuclide was not
// reported.
const ReportedNuclide* FindReported(const Workspace& ws, const std::string& name) {
    const std::string wanted = PaddedName(name).substr(0, kNuclideNameSize - 1);
    for (const ReportedNuclide& r : ws.quant.reported)
        if (PaddedName(r.name).substr(0, kNuclideNameSize - 1) == wanted) return &r;
    return nullptr;
}

bool PassedOver(const Workspace& ws, const std::string& name, bool forTemplate) {
    const ReportedNuclide* reported = FindReported(ws, name);
    if (reported == nullptr) return false;
    if (!forTemplate) return true;
    // An entry with zero uncertainty is itself a limit, never passed over.
    return ws.params.LODForFound == 0 && reported->uncertaintyPercent != 0.0;
}

// The half-life the limit decays with: the parent's when it lives longer;
// 0 when the record has none.
double DecayHalfLife(const NuclideRecord& record) {
    double t = HalfLifeMinutes(record);
    if (!(t > 0.0)) t = 0.0;
    if (record.hasParent != 0 && record.parentHalfLife > t) t = record.parentHalfLife;
    return t;
}

std::string WithoutLineEnd(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

double RoundedToTwoFigures(double value) {
    return RoundForReport(DigitBelowLeading(value), value, false);
}

void WriteDiagnosticFile(Workspace& ws) {
    const std::string& text = ws.quant.lodDiagnosticText;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    if (!WriteFileAtomically(ws.workingDir / kLodDiagnosticFile,
                             std::span<const std::uint8_t>(bytes, text.size()))) {
        ws.unwrittenFiles.push_back(ws.workingDir / kLodDiagnosticFile);
        ws.prompt.Tell(std::string("Could not write the file ") + kLodDiagnosticFile, {},
                       kOk | kIconError);
    }
}

// One nuclide: its line limits, the nuclide's limit, decay correction and
// rounding. The words written instead of a value go into limit.note.
void LimitOfNuclide(Workspace& ws, const NuclideRecord& record, std::span<const StagedLine> lines,
                    float low, float high, NuclideLimit& limit) {
    std::string& diag = ws.quant.lodDiagnosticText;
    const std::string shown = DisplayName(record);
    const double halfLife = DecayHalfLife(record);
    const double t = ws.quant.decayIntervalMinutes;
    // The working lines name the nuclide as the line limits do: the library
    // name in its eight characters.
    if (halfLife > 0.0 && std::fabs(t) > 20.0 * halfLife) {
        std::string words;
        AppendFormatted(words, "     The Sample age is > 20 times the Halflife of %s\r\n",
                        limit.name.c_str());
        diag += words;
        limit.note = WithoutLineEnd(words);
        return;
    }

    const int type = ws.params.LODType;
    const bool smallest = type == kCriticalLimit || type == kUpperLimit;
    double chosen = 0.0;
    for (const StagedLine& line : lines) {
        if (!(line.energy > low && line.energy < high)) continue;
        double value = LimitGammasPerSecond(ws, line.energy, false, type, &diag);
        if (line.emission > 0.0f) value /= line.emission;
        AppendFormatted(diag, " %s    %6.1f    %10.3e\r\n", limit.name.c_str(), double(line.energy),
                        value);
        if (limit.lineCount == 0 || (smallest ? value < chosen : value > chosen)) chosen = value;
        ++limit.lineCount;
    }
    if (limit.lineCount == 0) {
        std::string words;
        AppendFormatted(words,
                        "     There were no lines for %s within the analysis energy range\r\n",
                        limit.name.c_str());
        diag += words;
        limit.note = WithoutLineEnd(words);
        return;
    }

    if (halfLife <= 0.0)
        AppendFormatted(diag, "     %s has no Halflife, its limit is not decay corrected\r\n",
                        shown.c_str());
    const DecayCorrection corrected = CorrectForDecay(ws, chosen, halfLife, 0.0, 0.0);
    if (!corrected.finite) {
        limit.note = "     The decay corrected limit of " + shown + " is too large to show";
        diag += limit.note + "\r\n";
        return;
    }
    limit.specificLimit = corrected.specific;
    limit.decayCorrectedLimit = corrected.corrected;
    if (ws.params.RoundActivities != 0) {
        limit.specificLimit = RoundedToTwoFigures(limit.specificLimit);
        limit.decayCorrectedLimit = RoundedToTwoFigures(limit.decayCorrectedLimit);
    }
    limit.computed = true;
}

}  // namespace

int ComputeLibraryLimits(Workspace& ws, bool forTemplate) {
    ws.quant.limits.clear();
    std::string& diag = ws.quant.lodDiagnosticText;
    diag.clear();
    AppendFormatted(diag, "Diagnostic LOD Report for Spectrum File :- %s \r\n\r\n",
                    ws.spectrum.fileName.c_str());
    diag += "  Isotope     Peak     Limit  of       ------- Region -------\r\n";
    diag += "   name      Energy    Detection     Start      Stop     Counts\r\n";

    const int lastChannel = std::clamp<int>(ws.spectrum.info.NumChannels, 1, kMaxChannels) - 1;
    const float low = ChannelToEnergy(ws, ws.params.SearchStart);
    const float high =
        ChannelToEnergy(ws, std::min(ws.params.SearchStop, static_cast<float>(lastChannel)));

    LibraryReader reader;
    int computed = 0;
    for (int end = reader.Open(ws, ws.params.LODLib.str()); end == 0; end = reader.Next()) {
        if (ws.stop.Requested()) break;
        const NuclideRecord& record = reader.record();
        const std::string name = PaddedName(record.name.str());
        if (PassedOver(ws, name, forTemplate)) continue;
        NuclideLimit limit;
        limit.name = name;
        LimitOfNuclide(ws, record, reader.lines(), low, high, limit);
        if (limit.computed) ++computed;
        ws.quant.limits.push_back(std::move(limit));
    }
    const bool failed = reader.failed();
    reader.Close();
    WriteDiagnosticFile(ws);
    return failed ? -1 : computed;
}

}  // namespace corvalites
