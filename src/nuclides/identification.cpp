/*
 * Decides which analysis-library nuclides are present among the fitted peaks. MakeScene takes the
 * peak energies and energy range once. IdentifyNuclides then walks every library nuclide,
 * rejecting those with too short a half-life or a missing main isotope, and scores the rest by
 * found over total yield, lowered by decay. A nuclide is entered when its score reaches
 * MinConfidence or its principal line is found. An entry without a found principal line that is
 * not unconditional must also pass ConfirmByLimits or it is withdrawn, and only kept entries get
 * their lines assigned.
 */
#include "nuclides/identification.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string_view>
#include <unordered_set>

#include "calibration/current_calibration.h"
#include "nuclides/half_life.h"
#include "nuclides/identification_steps.h"
#include "numeric/report_format.h"
#include "platform/text_trim.h"
#include "workspace/library_reader.h"
#include "workspace/workspace.h"

namespace corvalites {

IdentificationScene MakeScene(const Workspace& ws) {
    IdentificationScene scene;
    scene.energyLow = ws.quant.energyLow;
    scene.energyHigh = ws.quant.energyHigh;
    // peakEnergy is indexed from 1 like the peak list, and slot 0 stays 0.
    const int count = std::clamp(ws.peaks.count, 0, kPeakListRoom - 1);
    scene.peakEnergy.assign(static_cast<std::size_t>(count) + 1, 0.0f);
    for (int k = 1; k <= count; ++k)
        scene.peakEnergy[static_cast<std::size_t>(k)] = ChannelToEnergy(ws, ws.peaks[k].centroid);

    const EfficiencyPoints& points = ws.spectrum.efficiencyPoints;
    const int n = std::clamp(points.count, 0, kMaxEfficiencyPoints);
    // lowestTableEnergy is set only when efficiency points are in use and there is at least one.
    if (ws.spectrum.efficiencyPointsInUse && n >= 1)
        scene.lowestTableEnergy =
            *std::min_element(points.energy.begin(), points.energy.begin() + n);
    return scene;
}

namespace {

// Names compare on their first seven characters without trailing blanks and
// without regard to case: the eighth may carry a report flag.
std::string NameKey(std::string_view name) {
    // Example: "Co-60  X" keeps its first seven characters "Co-60  ", which are trimmed and
    // upper-cased to "CO-60".
    std::string key(
        TrimEnd(name.substr(0, std::min<std::size_t>(name.size(), kNuclideNameSize - 1)), " "));
    for (char& ch : key)
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    return key;
}

// The names of the peak search library, read once per identification and
// only when a nuclide asks, so that a missing file is reported once.
class PeakSearchNames {
  public:
    // The first call loads the file; later calls use the set, even when the load found nothing.
    bool Contains(Workspace& ws, const std::string& name) {
        if (!loaded_) Load(ws);
        return names_.contains(NameKey(name));
    }

  private:
    void Load(Workspace& ws) {
        // loaded_ is set before reading, so an empty file name or a failed open is not retried.
        loaded_ = true;
        const std::string file = ws.params.PeakSearchLib.str();
        if (file.empty()) return;
        LibraryReader reader;
        // Open and Next return 0 while a record is available, and any other value ends the loop.
        for (int end = reader.Open(ws, file); end == 0; end = reader.Next())
            names_.insert(NameKey(reader.record().name.str()));
    }

    bool loaded_ = false;
    std::unordered_set<std::string> names_;
};

double EffectiveHalfLife(const NuclideRecord& record) {
    double minutes = HalfLifeMinutes(record);
    // When hasParent is set, a longer parent half-life replaces the nuclide's own. The -1 from an
    // invalid unit, or a value that is not finite, gives 0.
    if (record.hasParent != 0 && record.parentHalfLife > minutes) minutes = record.parentHalfLife;
    return minutes > 0.0 && std::isfinite(minutes) ? minutes : 0.0;
}

// A derived nuclide (name with the 0xE4 mark) needs its main isotope among
// the nuclides already identified.
bool MainIsotopeFound(const Workspace& ws, const std::string& name) {
    const auto mark = name.find('\xE4');
    if (mark == std::string::npos) return true;
    const std::string main = name.substr(0, mark);
    return std::any_of(
        ws.quant.identified.begin(), ws.quant.identified.end(), [&](const NuclideResult& r) {
            const auto& rec = ws.library.records[static_cast<std::size_t>(r.libraryIndex)];
            // Only nuclides already entered in this walk count, and the main name matches as a
            // substring of their names.
            return rec.name.str().find(main) != std::string::npos;
        });
}

}  // namespace

void IdentifyNuclides(Workspace& ws, const LimitOfDetermination& limit) {
    // Without its library the identification goes on without cascade summing.
    if (ws.params.UseSumLibrary != 0 && !ws.quant.autoCalFirstPass)
        (void)LoadCascadeSummingLibrary(ws);

    ws.quant.identified.clear();
    ws.quant.assignments.clear();
    const IdentificationScene scene = MakeScene(ws);
    const double t = ws.quant.decayIntervalMinutes;
    std::string& diagnostic = ws.quant.diagnosticText;
    PeakSearchNames peakSearchNames;

    for (int index = 0; index < ws.library.nuclideCount(); ++index) {
        // Stop is checked before each nuclide, so a nuclide being processed always completes.
        if (ws.stop.Requested()) {
            ws.quant.aborted = true;
            return;
        }
        const NuclideRecord& record = ws.library.records[static_cast<std::size_t>(index)];
        Candidate c;
        c.libraryIndex = index;
        c.name = record.name.str();
        c.lines = LinesOf(ws.library, index);
        FindStrongestLine(scene, c);

        // A nuclide without a usable half-life is not decayed at all (the
        // activity calculation notes it); it must not be rejected here.
        c.halfLifeMinutes = EffectiveHalfLife(record);
        // fabs lets a negative interval reject too. Example: T = 10 minutes and t = 300 minutes
        // give 300 > 200, so the nuclide is rejected.
        if (c.halfLifeMinutes > 0.0 && std::fabs(t) > 20.0 * c.halfLifeMinutes) {
            AppendFormatted(diagnostic, "Rejected %s, Halflife was too short.\r\n", c.name.c_str());
            continue;
        }
        if (!MainIsotopeFound(ws, c.name)) {
            AppendFormatted(diagnostic, "Rejected %s, Main Isotope was not found.\r\n",
                            c.name.c_str());
            continue;
        }
        AppendFormatted(diagnostic, "Considering %s\r\n", c.name.c_str());

        c.unconditional =
            ws.params.UnconditionalLibPeaks != 0 && peakSearchNames.Contains(ws, c.name);
        MatchLines(ws, scene, c, diagnostic);

        const double fraction = c.totalYield > 0.0 ? c.foundYield / c.totalYield : 0.0;
        AppendFormatted(diagnostic, "Yields found/Total Yield : %6.4f\r\n", fraction);
        double confidence = fraction;
        // Decay lowers the confidence only gently: t equal to T multiplies it by exp(-0.025) ≈
        // 0.975.
        if (t > 0.0 && c.halfLifeMinutes > 0.0)
            confidence *= std::exp(-0.025 * t / c.halfLifeMinutes);
        c.confidence = static_cast<float>(confidence);
        AppendFormatted(diagnostic, "Conf, Value : %6.4f\r\n", static_cast<double>(c.confidence));

        const bool principalFound = PrincipalLineFound(ws, scene, c);
        // A found principal line keeps a low-confidence nuclide in.
        if (c.confidence < ws.params.MinConfidence && !principalFound) {
            AppendFormatted(diagnostic, "Rejected  %s\r\n", c.name.c_str());
            if (ws.params.BkgSubtract != 0 && MayHaveBeenEliminated(ws, scene, c))
                AppendFormatted(diagnostic,
                                " %s may have been eliminated by Background Subtraction.\r\n",
                                c.name.c_str());
            continue;
        }

        // When the list is full, further nuclides are logged and skipped, and the walk still goes
        // on to the end.
        if (static_cast<int>(ws.quant.identified.size()) >= kIdentifiedRoom) {
            AppendFormatted(diagnostic,
                            "Not entered %s, the list of %d identified nuclides is full.\r\n",
                            c.name.c_str(), kIdentifiedRoom);
            continue;
        }
        NuclideResult result;
        result.libraryIndex = index;
        result.confidence = c.confidence;
        result.principalPeak = c.principalPeak;
        result.unconditional = c.unconditional;
        // The entry is pushed before confirmation and popped if ConfirmByLimits fails, so the
        // diagnostic shows "Entered" even for nuclides later withdrawn.
        ws.quant.identified.push_back(result);
        AppendFormatted(diagnostic, "Entered  %s\r\n", c.name.c_str());

        if (!principalFound && !c.unconditional &&
            !ConfirmByLimits(ws, scene, c, limit, diagnostic, ws.quant.activityText)) {
            ws.quant.identified.pop_back();
            continue;
        }
        // AssignLines gets the 1-based position of this nuclide in the identified list.
        AssignLines(ws, scene, c, static_cast<int>(ws.quant.identified.size()));
    }
}

}  // namespace corvalites
