// The fitting driver: region after region, fit, look for a hidden peak in
// the residuals, drop peaks that are not credible, split poor multiplets,
// and accept the region; the peak fitting report follows the regions.

#include "peaks/fitting_driver.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "calibration/current_calibration.h"
#include "peaks/fit_observer.h"
#include "peaks/long_tail_measure.h"
#include "peaks/peak_list_edit.h"
#include "peaks/region_areas.h"
#include "peaks/region_completion.h"
#include "peaks/region_fit.h"
#include "peaks/region_setup.h"
#include "peaks/wide_peak_pair.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace {

// A region is fitted again after every change to its peaks; the ring of
// recent channels and the removal rules end this quickly, the cap makes
// sure a pathological spectrum cannot keep the driver going for ever.
constexpr int kMaxRefits = 60;

// Solutions allowed for one fit of the whole list (kRegionSolveLimit for
// each region): real spectra stay far below it, the busiest seen takes some
// 10000.
constexpr long kFitSolveLimit = 400000;

// A peak offered this often, near the first peaks of regions fitted before
// it, is left unfitted: its region's additions and removals go round in a
// cycle (its centroid may drift a little each time). A real spectrum offers
// each peak once.
constexpr int kMaxOffersOfAPeak = 3;

std::string Format(const char* pattern, double value) {
    char text[128];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

std::string Format2(const char* pattern, double a, double b) {
    char text[128];
    std::snprintf(text, sizeof text, pattern, a, b);
    return text;
}

float RegionSigma(const FitRegion& r) {
    return r.width[0] > 0.0f ? r.width[0] : std::max(r.expectedWidth, 1.0f);
}

int LastRegionPeak(const Workspace& ws, const FitRegion& r) {
    return std::min(r.lastPeak, ws.peaks.count);
}

void ClearRegionCodes(Workspace& ws, const FitRegion& r) {
    for (int k = r.firstPeak; k <= LastRegionPeak(ws, r); ++k) ws.peaks[k].continuumCode = 0;
}

// Takes earlier peaks into the region while each lies within `reach` of
// the one after it.
void PullEarlierPeaks(Workspace& ws, FitRegion& r, float reach) {
    while (r.firstPeak > 1 &&
           ws.peaks[r.firstPeak].centroid - ws.peaks[r.firstPeak - 1].centroid <= reach) {
        --r.firstPeak;
        ws.peaks[r.firstPeak].fitted = 0;
        ws.peaks[r.firstPeak].continuumCode = 0;
    }
}

// Split test: a poorly fitted multiplet with a wide gap between two of its
// peaks is cut there and the first part fitted alone. True when cut.
bool SplitRegion(Workspace& ws, FitRegion& r) {
    if (r.userRegion || r.forced || r.candidateChannel > 0 || r.peakCount < 2) return false;
    if (r.goodnessOfFit <= 5.0f + 0.05f * r.largestSignificance) return false;
    const float s = std::max(7.0f * RegionSigma(r), 6.0f);
    int gapAt = 0;
    float gap = 0.0f;
    for (int k = r.firstPeak; k < LastRegionPeak(ws, r); ++k) {
        const float d = ws.peaks[k + 1].centroid - ws.peaks[k].centroid;
        if (d > gap) {
            gap = d;
            gapAt = k;
        }
    }
    if (gapAt == 0 || gap <= s) return false;
    r.endChannel =
        static_cast<int>((ws.peaks[gapAt].centroid + ws.peaks[gapAt + 1].centroid + 1.0f) * 0.5f);
    ClearRegionCodes(ws, r);
    r.stepLike = false;
    r.forced = true;
    return true;
}

// Whether the library search put in every peak of the region on trial.
bool OnlyLibraryTrialPeaks(const Workspace& ws, const FitRegion& r) {
    for (int k = r.firstPeak; k < r.firstPeak + r.peakCount && k <= ws.peaks.count; ++k)
        if (!ws.peaks[k].libraryTrial) return false;
    return r.peakCount > 0;
}

// Fits the region as set up, including a part left by a split of the fit
// itself. False when no solution was found.
bool FitAndMeasure(Workspace& ws, FitRegion& r) {
    if (r.peakCount > 1) r.summation = false;
    if (!r.summation) {
        RegionFitOptions options;
        options.libraryInsertedOnly = OnlyLibraryTrialPeaks(ws, r);
        options.acceptedTerms = ws.fitting.acceptedTerms;
        options.acceptedCentroid = ws.fitting.acceptedCentroid;
        RegionFitResult result = FitCurrentRegion(ws, r, options);
        for (int parts = 0; result.split && parts < kMaxRegionPeaks; ++parts) {
            options.libraryInsertedOnly = OnlyLibraryTrialPeaks(ws, r);
            result = FitCurrentRegion(ws, r, options);
        }
        if (result.ok == 0 || result.split) return false;
        if (ComputeFittedAreas(ws, r, r.firstPeak) == 0) return false;
        // The working switch: a high dead time turns the search off for this spectrum.
        if (!ws.stop.Requested() && ws.lookForNewPeaks) FindNewPeakInResiduals(ws, r);
    }
    if (r.summation) {
        // The user's summation fits nothing: the background is a straight line.
        r.continuumTerms = 2;
        r.stepContinuum = false;
    }
    if (r.summation || (ws.params.AreaBySum != 0 && r.peakCount == 1))
        SummationArea(ws, r, r.firstPeak);
    return true;
}

enum class Change { kNone, kRefit };

// The question about a peak added to this region: keep it or take it out.
Change KeepQuestion(Workspace& ws, FitSession& session, bool automatic) {
    FitRegion& r = *session.region;
    const int added = session.addedPeak;
    session.addedPeak = 0;
    if (!automatic || ws.params.PromptAddPeak == 0 || added == 0) return Change::kNone;
    if (added < r.firstPeak || added > LastRegionPeak(ws, r)) return Change::kNone;
    const float energy = ChannelToEnergy(ws, ws.peaks[added].centroid);
    session.cursorChannel = static_cast<int>(ws.peaks[added].centroid + 0.5f);
    const int answer = ws.prompt.AskDuringFit(Format("Keep the Peak at %3.1f keV ?", energy),
                                              "This Peak was added to the region");
    if (answer == kAnswerCancel) ws.stop.Request();
    if (answer != kAnswerNo) return Change::kNone;
    return RemovePeak(ws, r, energy, added) > 0 ? Change::kRefit : Change::kNone;
}

// Adds the peak found in the residuals, after asking when the user wants to.
Change AddCandidate(Workspace& ws, FitSession& session) {
    FitRegion& r = *session.region;
    const int channel = r.candidateChannel;
    if (channel <= 0 || ws.stop.Requested()) return Change::kNone;
    session.cursorChannel = channel;
    const bool energyKnown = ws.spectrum.calibration.energyTerms > 0.0f;
    const float energy = ChannelToEnergy(ws, static_cast<float>(channel));
    if (ws.params.PromptAddPeak != 0) {
        const std::string text = energyKnown ? Format("Add a new Peak at %3.1f keV ?", energy)
                                             : Format("Add a new Peak at Channel %.0f ?", channel);
        const int answer =
            ws.prompt.AskDuringFit(text, "There is high residual data in this region");
        if (answer == kAnswerCancel) ws.stop.Request();
        if (answer != kAnswerYes) return Change::kNone;
        session.agreedChannel = channel;
    }
    ws.status.Show(Format(" Adding Peak at %3.1f keV", energy));
    ClearRegionCodes(ws, r);
    const int peak = InsertPeakAtChannel(ws, channel, &r);
    if (peak == 0) return Change::kNone;  // list full or outside the spectrum
    ws.peaks[peak].significance = r.candidateSignificance;
    ws.peaks[peak].fitted = 0;
    session.addedPeak = peak;
    ws.fitting.peakAdded = true;
    if (peak < r.firstPeak) r.firstPeak = peak;
    if (!r.userRegion) PullEarlierPeaks(ws, r, 7.0f * RegionSigma(r));
    return Change::kRefit;
}

// A peak wider than the calibration allows, tried as two: the pair replaces
// it when it fits clearly better (the region is then fitted afresh), else
// the list and the region's fit are put back as they were.
Change TryWidePeakPair(Workspace& ws, FitSession& session) {
    FitRegion& r = *session.region;
    if (ws.params.TryWidePeakPairs == 0 || !ws.lookForNewPeaks || ws.stop.Requested())
        return Change::kNone;
    const WidePeakPair pair = ProposeWidePeakPair(ws, r, session.triedPairs);
    if (pair.peak == 0) return Change::kNone;
    session.triedPairs.push_back(ws.peaks[pair.peak].centroid);
    const PeakList savedPeaks = ws.peaks;
    const FittingState savedFitting = ws.fitting;
    const auto savedRegion = std::make_unique<FitRegion>(r);
    const float single = r.goodnessOfFit;

    ClearRegionCodes(ws, r);
    PeakRecord& lower = ws.peaks[pair.peak];
    lower.centroid = pair.lower;
    lower.nearestChannel = static_cast<int>(std::lround(pair.lower));
    const float significance = lower.significance;
    const int upper = InsertPeakAtChannel(ws, static_cast<int>(std::lround(pair.upper)), &r);
    bool kept = false;
    if (upper > 0) {
        ws.peaks[upper].centroid = pair.upper;
        ws.peaks[upper].significance = significance;
        RegionSetupOptions options;
        options.firstRegion = r.firstPeak == 1;
        options.newPeakPending = true;  // no peak is dropped at the LLD step meanwhile
        kept = SetUpRegion(ws, r, options).ok != 0 && FitAndMeasure(ws, r) &&
               r.candidateChannel == 0 && PairFitsBetter(ws, r, upper - 1, single);
    }
    if (!kept) {
        ws.peaks = savedPeaks;
        ws.fitting = savedFitting;
        r = *savedRegion;
        return Change::kNone;
    }
    ws.status.Show(Format(" Fitting the Peak at %3.1f keV as two", ChannelToEnergy(ws, pair.lower)));
    ClearRegionCodes(ws, r);
    ws.fitting.peakAdded = true;
    return Change::kRefit;
}

// The peak added to this region keeps pointing at it when another goes.
void FollowRemoval(FitSession& session, int removed) {
    if (session.addedPeak == removed)
        session.addedPeak = 0;
    else if (session.addedPeak > removed)
        --session.addedPeak;
}

Change RemovalCheck(Workspace& ws, FitSession& session) {
    FitRegion& r = *session.region;
    const int oldFirst = r.firstPeak;
    const bool userRegion = r.userRegion;
    const float sigma = RegionSigma(r);
    float centroid = 0.0f;
    const int removed = CheckPeakRemoval(ws, session, &centroid);
    if (removed == 0) return Change::kNone;
    FollowRemoval(session, removed);
    if (removed == oldFirst && removed > 1 && !userRegion && ws.peaks.count > 0) {
        r.firstPeak = std::min(removed, ws.peaks.count);
        if (centroid - ws.peaks[removed - 1].centroid < 8.0f * sigma) {
            r.firstPeak = removed - 1;
            ws.peaks[r.firstPeak].fitted = 0;
            ws.peaks[r.firstPeak].continuumCode = 0;
            while (r.firstPeak > 1 &&
                   ws.peaks[r.firstPeak].centroid - ws.peaks[r.firstPeak - 1].centroid <
                       8.0f * sigma) {
                --r.firstPeak;
                ws.peaks[r.firstPeak].fitted = 0;
                ws.peaks[r.firstPeak].continuumCode = 0;
            }
        }
    }
    return Change::kRefit;
}

bool RemoveDuplicate(Workspace& ws, FitSession& session) {
    FitRegion& r = *session.region;
    const float s = std::max(1.5f * RegionSigma(r), 1.25f);
    for (int k = r.firstPeak; k < LastRegionPeak(ws, r); ++k)
        if (ws.peaks[k + 1].centroid - ws.peaks[k].centroid < s) {
            const int peak = k + 1;
            const int listed = ws.peaks.count;
            const int result =
                RemovePeak(ws, r, ChannelToEnergy(ws, ws.peaks[peak].centroid), peak);
            if (ws.peaks.count < listed) FollowRemoval(session, peak);
            if (result == 0) return false;
            if (r.firstPeak > ws.peaks.count) r.firstPeak = std::max(ws.peaks.count, 1);
            return ws.peaks.count > 0;
        }
    return false;
}

void AcceptRegion(Workspace& ws, FitSession& session) {
    const FitRegion& r = *session.region;
    session.cursorChannel = r.startChannel;
    if (ws.peaks.currentPeak <= 0) ws.peaks.currentPeak = r.firstPeak;
    int code = r.stepContinuum ? 1 : r.continuumTerms;
    if (r.stepLike) code = -code;
    ws.fitting.acceptedTerms = r.stepContinuum ? 1 : r.continuumTerms;
    ws.fitting.acceptedCentroid = ws.peaks[r.firstPeak].centroid;
    for (int k = r.firstPeak; k <= LastRegionPeak(ws, r); ++k) {
        PeakRecord& peak = ws.peaks[k];
        peak.nearestChannel = static_cast<int>(peak.centroid + 0.5f);
        peak.regionStart = r.startChannel;
        peak.regionEnd = r.endChannel;
        peak.continuumCode = code;
        peak.fitted = 1;
    }
}

// Writes the last region and closes the report once every peak is fitted.
int FinishRegion(Workspace& ws, FitSession& session, int result) {
    ws.fitting.peakRemoved = false;
    session.agreedChannel = 0;
    for (int k = 1; k <= ws.peaks.count; ++k)
        if (ws.peaks[k].fitted == 0) return result;
    if (ws.peaks.count > 0 && ws.peaks.currentPeak > 0)
        CompleteRegion(ws, *session.region, session.Observer());
    ws.status.Show("All Peaks have been fitted");
    if (ws.fitProgress.open) CloseFit(ws, session.Observer());
    ws.fitProgress.quantitativeCommandsEnabled = true;
    return result;
}

// A region whose fit did not converge within its solutions is given up,
// told and noted in the report; its first peak is skipped by the caller.
int GiveUpRegion(Workspace& ws, FitSession& session) {
    const FitRegion& r = *session.region;
    const std::string text =
        Format2("The region from %3.1f to %3.1f keV did not converge and was given up",
                ChannelToEnergy(ws, static_cast<float>(r.startChannel)),
                ChannelToEnergy(ws, static_cast<float>(r.endChannel)));
    session.Observer().RegionNotes(ws, text + "\r\n\r\n");
    ws.prompt.Tell(text);
    return FinishRegion(ws, session, 0);
}

// The long tail of the spectrum's peaks, measured before any region is
// fitted and noted at the head of the report.
void MeasureSpectrumTail(Workspace& ws, FitObserver& observer) {
    const std::vector<LongTailPoint> points = MeasureLongTails(ws);
    ws.fitting.longTail = CombineLongTails(points);
    const LongTailModel& tail = ws.fitting.longTail;
    if (tail.peaksMeasured == 0) return;
    if (!ws.fitProgress.open) OpenFit(ws, observer);
    char text[200];
    std::snprintf(text, sizeof text,
                  " Long low energy tail from %d peaks: %.2f %% of the peak at 1000 keV, "
                  "%.2f FWHM long%s\r\n\r\n",
                  tail.peaksMeasured, 100.0 * tail.RatioAt(1000.0) / (1.0 + tail.RatioAt(1000.0)),
                  tail.slopeWidths / 2.3548, tail.pureCore ? ", Gaussian core" : "");
    observer.RegionNotes(ws, text);
}

}  // namespace

void PauseAfterRegion(Workspace& ws, FitObserver* observer) {
    if (ws.params.PauseAfterFit == 0 || !ws.displayFlag || ws.stop.Requested()) return;
    ws.status.Show("Pausing, Press the Esc key to continue...");
    constexpr int kPollMs = 25;  // the window stays responsive while it waits
    for (int waited = 0; waited < ws.params.FitDelay && !ws.stop.Requested(); waited += kPollMs) {
        if (observer) observer->Poll(ws);
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
}

int FitNextRegion(Workspace& ws, FitSession& session, bool automatic) {
    FitRegion& r = *session.region;
    FittingState& fitting = ws.fitting;
    if (fitting.previousCount > 0 && r.firstPeak != fitting.previousFirst) {
        CompleteRegion(ws, r, session.Observer());
        fitting.previousCount = 0;  // completed once, even when the next region fails
    }
    ws.stop.Clear();
    fitting.peakAdded = fitting.peakRemoved = false;
    session.addedPeak = 0;
    session.triedPairs.clear();
    r.solveCount = 0;
    r.solveLimit = session.regionSolveLimit;
    if (r.firstPeak <= 0) r.firstPeak = 1;
    if (r.firstPeak > ws.peaks.count) return 1;
    if (!ws.fitProgress.open) OpenFit(ws, session.Observer());

    r.forced = false;
    for (int round = 0;; ++round) {
        ws.peaks.currentPeak = r.firstPeak;
        r.stepLike = false;
        r.candidateChannel = 0;
        r.candidateSignificance = 0.0f;
        if (ws.peaks.count == 0) return FinishRegion(ws, session, 1);
        RegionSetupOptions options;
        options.firstRegion = r.firstPeak == 1;
        options.newPeakPending = fitting.peakAdded;
        const RegionSetupResult setup = SetUpRegion(ws, r, options);
        // Peaks dropped at the LLD step are noted in the report.
        if (!setup.report.empty()) session.Observer().RegionNotes(ws, setup.report);
        if (setup.ok == 0) {
            ws.prompt.Tell(setup.message.empty() ? "The region could not be set up"
                                                 : setup.message);
            return FinishRegion(ws, session, 0);
        }
        if (!fitting.peakAdded && !fitting.peakRemoved)
            ws.status.Show(Format2("Fitting region from %3.1f to %3.1f keV",
                                   ChannelToEnergy(ws, static_cast<float>(r.startChannel)),
                                   ChannelToEnergy(ws, static_cast<float>(r.endChannel))));
        if (!FitAndMeasure(ws, r)) {
            if (r.solveAllowanceSpent()) return GiveUpRegion(ws, session);
            // Two peaks at one position make the problem singular: drop one
            // and try again rather than give up on the region.
            if (RemoveDuplicate(ws, session)) {
                r.forced = false;
                continue;
            }
            ws.prompt.Tell(Format2("The region from %3.1f to %3.1f keV could not be fitted",
                                   ChannelToEnergy(ws, static_cast<float>(r.startChannel)),
                                   ChannelToEnergy(ws, static_cast<float>(r.endChannel))));
            return FinishRegion(ws, session, 0);
        }
        if (r.userRegion && r.firstPeak == fitting.previousFirst)
            for (int k = fitting.previousFirst;
                 k < fitting.previousFirst + fitting.previousCount && k <= ws.peaks.count; ++k)
                ws.peaks[k].fitted = 0;
        fitting.previousFirst = r.firstPeak;
        fitting.previousCount = r.peakCount;
        if (round >= kMaxRefits) break;
        // A split keeps its part forced; any other refit forms the region
        // afresh around the changed peaks.
        if (SplitRegion(ws, r)) continue;
        if (ws.stop.Requested()) break;
        r.forced = false;
        if (KeepQuestion(ws, session, automatic) == Change::kRefit) continue;
        if (AddCandidate(ws, session) == Change::kRefit) continue;
        if (TryWidePeakPair(ws, session) == Change::kRefit) continue;
        const int listed = ws.peaks.count;
        if (RemovalCheck(ws, session) == Change::kRefit) {
            if (ws.peaks.count == 0 || ws.peaks.currentPeak < 0)
                return FinishRegion(ws, session, 1);
            continue;
        }
        // A peak taken out as the fit was stopped leaves the region's peak
        // numbers naming other peaks: none of them is marked fitted.
        if (ws.peaks.count < listed) return FinishRegion(ws, session, 0);
        break;
    }
    AcceptRegion(ws, session);
    return FinishRegion(ws, session, 1);
}

int FitAllPeaks(Workspace& ws, FitObserver& observer) {
    FittingState& fitting = ws.fitting;
    fitting.peaksFitted = false;
    fitting.peakLimitsSet = false;
    fitting.previousFirst = fitting.previousCount = 0;
    ws.stop.Clear();
    ws.fitProgress.regionReported = false;
    // One region for the whole fit: its work arrays are allocated once.
    FitSession session;
    session.observer = &observer;
    FitRegion& r = *session.region;
    // First peaks of regions that could not be set up or fitted: skipped
    // (left unfitted) so that the same failing region is not offered again.
    std::vector<float> skipped;
    const auto isSkipped = [&](int k) {
        return std::find(skipped.begin(), skipped.end(), ws.peaks[k].centroid) != skipped.end();
    };
    std::vector<float> offers;  // the first peak of every region fitted, by centroid
    const auto offersNear = [&](float centroid) {
        // Within the peak's width; a calibration of no sense gets a few channels.
        const float sigma = PeakWidthAt(ws, centroid);
        const float reach = std::isfinite(sigma) ? std::clamp(sigma, 1.0f, 20.0f) : 1.0f;
        return std::count_if(offers.begin(), offers.end(),
                             [&](float o) { return std::fabs(o - centroid) < reach; });
    };
    if (ws.params.FitLongTails != 0 && ws.peaks.count > 0) MeasureSpectrumTail(ws, observer);
    long solves = 0;
    for (int guard = 0; guard <= 4 * kPeakListRoom && !ws.stop.Requested(); ++guard) {
        if (ws.peaks.count == 0) {
            OpenFit(ws, observer);
            break;
        }
        int k = 1;
        while (k <= ws.peaks.count && (ws.peaks[k].fitted != 0 || isSkipped(k))) ++k;
        if (k > ws.peaks.count) break;
        r.firstPeak = k;
        r.userRegion = false;
        r.summation = false;
        r.continuumFixed = false;
        r.continuumByUser = false;
        r.stepContinuum = false;
        // Noted before the fit: the region may change the list before it fails.
        const float offered = ws.peaks[k].centroid;
        if (offersNear(offered) >= kMaxOffersOfAPeak) {
            const std::string text =
                Format("The Peak at %3.1f keV was left unfitted: its region did not settle",
                       ChannelToEnergy(ws, offered));
            observer.RegionNotes(ws, text + "\r\n\r\n");
            ws.prompt.Tell(text);
            skipped.push_back(offered);
            continue;
        }
        offers.push_back(offered);
        if (FitNextRegion(ws, session, true) == 0) skipped.push_back(offered);
        solves += r.solveCount;
        observer.Poll(ws);
        PauseAfterRegion(ws, &observer);
        if (solves >= kFitSolveLimit) {
            const std::string text =
                "The peak fit did not converge and was ended: " + std::to_string(solves) +
                " solutions were made";
            observer.RegionNotes(ws, text + "\r\n\r\n");
            ws.prompt.Tell(text);
            break;
        }
    }
    int unfitted = 0;
    for (int k = 1; k <= ws.peaks.count; ++k) unfitted += ws.peaks[k].fitted == 0 ? 1 : 0;
    const bool stopped = ws.stop.Requested();
    if (!stopped && unfitted > 0 && ws.fitProgress.open) {
        // Only skipped peaks are left: close the fit over the regions fitted.
        if (fitting.previousCount > 0) CompleteRegion(ws, r, observer);
        CloseFit(ws, observer);
    }
    fitting.peaksFitted = unfitted == 0;
    ws.status.Show(unfitted > 0 && !stopped
                       ? std::to_string(unfitted) + " Peaks could not be fitted"
                       : std::string());
    // The fit rests on the region fitted last.
    const int first = fitting.previousFirst > 0 ? fitting.previousFirst : 1;
    ws.peaks.currentPeak = ws.peaks.count > 0 ? std::min(first, ws.peaks.count) : -1;
    return stopped ? 0 : 1;
}

}  // namespace corvalites
