/*
 * Reads simulation settings from a settings file or from command-line words and applies them to a
 * SimulationJob in two stages. ParseSettings and ParseSettingWord only split lines, trim text and
 * check each key against the applier table, collecting Setting records with their origin.
 * ApplySettings applies the detector key first, wherever it stands, then every other key in order,
 * so a later value replaces an earlier one. CompleteJob then checks the job as a whole, derives
 * the missing sample and reference dates and names the truth file. One applier table, built on
 * first use, serves both key checking and application.
 */
#include "simulate/job_file.h"

#include <cmath>
#include <functional>
#include <map>
#include <optional>

#include "platform/file_io.h"
#include "simulate/setting_values.h"
#include "spectrum/readers/reader_common.h"
#include "spectrum/spectrum_file.h"

namespace corvalites::simulate {
namespace {

// Matches the efficiency table of a native file; efficiency_points refuses more entries than this.
constexpr int kStoredEfficiencyPoints = 21;  // what a native file holds
// Turns decay_days into seconds for the epoch arithmetic in CompleteJob.
constexpr double kSecondsPerDay = 86400.0;

using Applier = std::function<bool(SimulationJob&, const std::string&, std::string*)>;

// Exactly one number, not below least, cast to the field's type. An int field loses any fraction.
template <typename T>
Applier NumberInto(T SimulationJob::*field, double least) {
    return [field, least](SimulationJob& job, const std::string& value, std::string* why) {
        const auto n = Numbers(value, 1, 1);
        if (!n || (*n)[0] < least) {
            *why = "expected a number of at least " + std::to_string(least);
            return false;
        }
        job.*field = static_cast<T>((*n)[0]);
        return true;
    };
}

// On failure the field keeps its earlier value and why is set; on success why is left alone.
Applier SwitchInto(bool SimulationJob::*field) {
    return [field](SimulationJob& job, const std::string& value, std::string* why) {
        const auto on = Switch(value);
        if (!on) *why = "expected yes or no";
        if (on) job.*field = *on;
        return on.has_value();
    };
}

// An empty value takes back a file named before ("chn=" writes no CHN copy).
Applier PathInto(std::filesystem::path SimulationJob::*field) {
    return [field](SimulationJob& job, const std::string& value, std::string*) {
        // Any text is accepted here, including empty text.
        job.*field = value;
        return true;
    };
}

Applier TextInto(std::string SampleDescription::*field) {
    return [field](SimulationJob& job, const std::string& value, std::string*) {
        // Stored as given; AddSetting has already trimmed the surrounding spaces.
        job.sample.*field = value;
        return true;
    };
}

Applier DateInto(DateStamp SimulationJob::*date, TimeStamp SimulationJob::*time) {
    return [date, time](SimulationJob& job, const std::string& value, std::string* why) {
        // Date and time are read from the first word onward. Any error text comes from DateAndTime
        // through why.
        return DateAndTime(Words(value), 0, job.*date, job.*time, why);
    };
}

// A quantity with optional units ("450 gram").
Applier QuantityInto(double SampleDescription::*amount, std::string SampleDescription::*units) {
    return [amount, units](SimulationJob& job, const std::string& value, std::string* why) {
        const auto words = Words(value);
        // The first word must be a number not below 0. A third word makes the value invalid.
        const auto n = words.empty() ? std::nullopt : Number(words[0]);
        if (!n || *n < 0.0 || words.size() > 2) {
            *why = "expected a quantity and optional units (450 gram)";
            return false;
        }
        job.sample.*amount = *n;
        // Units keep their earlier text when only the number is given.
        if (words.size() == 2) job.sample.*units = words[1];
        return true;
    };
}

// Each of the three resolution keys replaces the whole curve. Points clear the earlier points, and
// coefficients reset all three terms before filling. job.resolution records the form of whichever
// key came last. For example, "fwhm_sqrt = 0.6 0.035" leaves {0.6, 0.035, 0}.
bool ApplyResolution(SimulationJob& job, ResolutionForm form, const std::string& value,
                     std::string* why) {
    if (form == ResolutionForm::Points) {
        const auto tuples = Tuples(value, 2, 2);
        if (!tuples) {
            *why = "expected energy:fwhm pairs (122:0.95 1332:1.9)";
            return false;
        }
        job.resolutionPoints.clear();
        for (const auto& t : *tuples) job.resolutionPoints.push_back({t[0], t[1]});
    } else {
        // The square-root form takes exactly two coefficients; the polynomial form takes two or
        // three.
        const auto n = Numbers(value, 2, form == ResolutionForm::SquareRoot ? 2 : 3);
        if (!n) {
            *why = form == ResolutionForm::SquareRoot ? "expected two coefficients"
                                                      : "expected two or three coefficients";
            return false;
        }
        job.resolutionCoeff = {};
        for (std::size_t i = 0; i < n->size(); ++i) job.resolutionCoeff[i] = (*n)[i];
    }
    job.resolution = form;
    return true;
}

Applier TailInto(int SimulationJob::*terms, std::array<double, 3> SimulationJob::*coeff) {
    return [terms, coeff](SimulationJob& job, const std::string& value, std::string* why) {
        // One to three coefficients. Unused ones are reset to 0, and the term count is the number
        // given.
        const auto n = Numbers(value, 1, 3);
        if (!n) {
            *why = "expected one to three coefficients";
            return false;
        }
        job.*coeff = {};
        for (std::size_t i = 0; i < n->size(); ++i) (job.*coeff)[i] = (*n)[i];
        job.*terms = static_cast<int>(n->size());
        return true;
    };
}

// "c0 [c1 [c2]]" (a polynomial in MeV) or, for lengths, "k fwhm".
Applier CurveInto(EnergyCurve LineResponseSettings::*field, bool length) {
    return [field, length](SimulationJob& job, const std::string& value, std::string* why) {
        auto words = Words(value);
        const bool perFwhm = length && words.size() == 2 && ToLowerAscii(words[1]) == "fwhm";
        if (perFwhm) words.pop_back();
        std::string numbers;
        for (const std::string& w : words) numbers += w + " ";
        const auto n = Numbers(numbers, 1, 3);
        if (!n) {
            *why = length ? "expected one to three coefficients (keV, energy in MeV) or k fwhm"
                          : "expected one to three coefficients (energy in MeV)";
            return false;
        }
        EnergyCurve curve;
        curve.perFwhm = perFwhm;
        for (std::size_t i = 0; i < n->size(); ++i) curve.coeff[i] = (*n)[i];
        job.response.*field = curve;
        return true;
    };
}

// Needs a name and an activity not below 0. Words from the third on are a reference date and time.
// Each nuclide key appends a request, so repeating the key adds nuclides instead of replacing one.
// A bad date appends nothing.
bool ApplyNuclide(SimulationJob& job, const std::string& value, std::string* why) {
    const auto words = Words(value);
    const auto activity = words.size() >= 2 ? Number(words[1]) : std::nullopt;
    if (!activity || *activity < 0.0) {
        *why = "expected a name and an activity in Bq (Co-60 1200)";
        return false;
    }
    NuclideRequest request;
    request.name = words[0];
    request.activity = *activity;
    if (words.size() > 2 &&
        !DateAndTime(words, 2, request.referenceDate, request.referenceTime, why))
        return false;
    job.nuclides.push_back(request);
    return true;
}

// Built once on first call and shared. AddSetting checks keys against it and ApplySettings runs
// its entries, so a key added here is accepted by both.
const std::map<std::string, Applier>& Appliers() {
    static const std::map<std::string, Applier> appliers = {
        {"channels",
         [](SimulationJob& job, const std::string& value, std::string* why) {
             const auto n = Numbers(value, 1, 1);
             // The cast comes before the whole-number test. For example, 1024.5 passes
             // IsValidChannelCount as 1024 but then fails the floor comparison.
             if (!n || !IsValidChannelCount(static_cast<int>((*n)[0])) ||
                 (*n)[0] != std::floor((*n)[0])) {
                 *why = "expected 256 to 16384 channels in steps of 256";
                 return false;
             }
             job.channels = static_cast<int>((*n)[0]);
             return true;
         }},
        {"energy",
         [](SimulationJob& job, const std::string& value, std::string* why) {
             const auto n = Numbers(value, 2, 3);
             if (!n) {
                 *why = "expected offset, gain and optional quadratic term (keV)";
                 return false;
             }
             // A missing quadratic term is stored as 0.
             job.energy = {(*n)[0], (*n)[1], n->size() > 2 ? (*n)[2] : 0.0};
             return true;
         }},
        {"fwhm",
         [](SimulationJob& job, const std::string& value, std::string* why) {
             return ApplyResolution(job, ResolutionForm::Polynomial, value, why);
         }},
        {"fwhm_sqrt",
         [](SimulationJob& job, const std::string& value, std::string* why) {
             return ApplyResolution(job, ResolutionForm::SquareRoot, value, why);
         }},
        {"fwhm_points",
         [](SimulationJob& job, const std::string& value, std::string* why) {
             return ApplyResolution(job, ResolutionForm::Points, value, why);
         }},
        {"low_tail", TailInto(&SimulationJob::lowTailTerms, &SimulationJob::lowTail)},
        {"high_tail", TailInto(&SimulationJob::highTailTerms, &SimulationJob::highTail)},
        {"response",
         [](SimulationJob& job, const std::string& value, std::string* why) {
             // Case and surrounding spaces are ignored.
             const std::string v = ToLowerAscii(Trim(value));
             if (v != "independent" && v != "analysis") {
                 *why = "expected independent or analysis";
                 return false;
             }
             job.response.mode =
                 v == "analysis" ? ResponseMode::Analysis : ResponseMode::Independent;
             return true;
         }},
        {"tail_fraction", CurveInto(&LineResponseSettings::tailFraction, false)},
        {"tail_slope", CurveInto(&LineResponseSettings::tailSlope, true)},
        {"step", CurveInto(&LineResponseSettings::step, false)},
        {"pileup_fraction", CurveInto(&LineResponseSettings::pileupFraction, false)},
        {"pileup_slope", CurveInto(&LineResponseSettings::pileupSlope, true)},
        {"stored_calibration", PathInto(&SimulationJob::storedCalibration)},
        {"relative_efficiency", NumberInto(&SimulationJob::relativeEfficiency, 1.0)},
        {"efficiency_points",
         [](SimulationJob& job, const std::string& value, std::string* why) {
             // Each entry is a pair or a triple; a missing uncertainty becomes 0. These points
             // switch the efficiency form to Points, while efficiency_low and efficiency_high
             // switch it back to Coefficients. Whichever of these keys comes last decides the
             // form.
             const auto tuples = Tuples(value, 2, 3);
             if (!tuples || tuples->size() > kStoredEfficiencyPoints) {
                 *why = "expected 1 to 21 energy:efficiency[:uncertainty] points";
                 return false;
             }
             job.efficiencyPoints.clear();
             for (const auto& t : *tuples)
                 job.efficiencyPoints.push_back({t[0], t[1], t.size() > 2 ? t[2] : 0.0});
             job.efficiency = EfficiencyForm::Points;
             return true;
         }},
        {"efficiency_crossover", NumberInto(&SimulationJob::crossover, 0.0)},
        {"efficiency_low",
         [](SimulationJob& job, const std::string& value, std::string* why) {
             // Setting either section switches to Coefficients. The other section keeps whatever
             // value it had.
             const auto n = Numbers(value, 1, 5);
             if (!n) *why = "expected one to five coefficients";
             if (n) job.lowCoeff = *n;
             if (n) job.efficiency = EfficiencyForm::Coefficients;
             return n.has_value();
         }},
        {"efficiency_high",
         [](SimulationJob& job, const std::string& value, std::string* why) {
             const auto n = Numbers(value, 1, 6);
             if (!n) *why = "expected one to six coefficients";
             if (n) job.highCoeff = *n;
             if (n) job.efficiency = EfficiencyForm::Coefficients;
             return n.has_value();
         }},
        {"live_time", NumberInto(&SimulationJob::liveTime, 0.0)},
        {"real_time", NumberInto(&SimulationJob::realTime, 0.0)},
        {"collected", DateInto(&SimulationJob::collectDate, &SimulationJob::collectTime)},
        {"sampled", DateInto(&SimulationJob::sampleDate, &SimulationJob::sampleTime)},
        {"reference", DateInto(&SimulationJob::referenceDate, &SimulationJob::referenceTime)},
        {"decay_days", NumberInto(&SimulationJob::decayDays, 0.0)},
        {"library", PathInto(&SimulationJob::library)},
        {"nuclide", ApplyNuclide},
        {"background", NumberInto(&SimulationJob::backgroundStrength, 0.0)},
        {"sum_peaks", SwitchInto(&SimulationJob::sumPeaks)},
        {"escape_peaks", SwitchInto(&SimulationJob::escapePeaks)},
        {"compton", SwitchInto(&SimulationJob::compton)},
        {"backscatter", NumberInto(&SimulationJob::backscatterFraction, 0.0)},
        {"continuum",
         [](SimulationJob& job, const std::string& value, std::string* why) {
             const auto n = Numbers(value, 3, 3);
             // Amplitude and flat level may be 0, but the slope must be above 0.
             if (!n || (*n)[0] < 0.0 || (*n)[1] <= 0.0 || (*n)[2] < 0.0) {
                 *why = "expected amplitude, slope (keV, above 0) and flat level";
                 return false;
             }
             job.continuumAmplitude = (*n)[0];
             job.continuumSlope = (*n)[1];
             job.continuumFlat = (*n)[2];
             return true;
         }},
        {"lld", NumberInto(&SimulationJob::lowerLevel, 0.0)},
        {"dead_time_loss",
         [](SimulationJob& job, const std::string& value, std::string* why) {
             const auto n = Numbers(value, 1, 1);
             // Written with a negated test, so NaN is rejected too. A value of 1 is excluded.
             if (!n || !((*n)[0] >= 0.0 && (*n)[0] < 1.0)) {
                 *why = "expected a fraction from 0 up to 1";
                 return false;
             }
             job.deadTimeLoss = (*n)[0];
             return true;
         }},
        {"pulser",
         [](SimulationJob& job, const std::string& value, std::string* why) {
             const auto n = Numbers(value, 2, 3);
             // A FWHM of 0 stands for "not given"; any FWHM that is given must be above 0.
             if (!n || !((*n)[0] > 0.0) || !((*n)[1] > 0.0) || (n->size() > 2 && !((*n)[2] > 0.0))) {
                 *why = "expected energy (keV), rate (pulses per second) and optionally FWHM (keV), all above 0";
                 return false;
             }
             job.pulserEnergy = (*n)[0];
             job.pulserRate = (*n)[1];
             job.pulserFwhm = n->size() > 2 ? (*n)[2] : 0.0;
             return true;
         }},
        {"min_area", NumberInto(&SimulationJob::smallestArea, 0.0)},
        {"seed",
         [](SimulationJob& job, const std::string& value, std::string* why) {
             const auto n = Numbers(value, 1, 1);
             // Must be a whole number within the range of std::uint32_t before the cast.
             if (!n || (*n)[0] < 0.0 || (*n)[0] > 4294967295.0 || (*n)[0] != std::floor((*n)[0])) {
                 *why = "expected a whole number from 0 to 4294967295";
                 return false;
             }
             job.seed = static_cast<std::uint32_t>((*n)[0]);
             return true;
         }},
        {"noise", SwitchInto(&SimulationJob::noise)},
        {"title", TextInto(&SampleDescription::title)},
        {"description", TextInto(&SampleDescription::description)},
        {"user", TextInto(&SampleDescription::user)},
        {"location", TextInto(&SampleDescription::location)},
        {"sample_id", TextInto(&SampleDescription::sampleId)},
        {"sample_type", TextInto(&SampleDescription::sampleType)},
        {"sample_number",
         [](SimulationJob& job, const std::string& value, std::string* why) {
             const auto n = Numbers(value, 1, 1);
             // Checks only that the magnitude fits an int; the cast truncates any fraction toward
             // zero.
             if (!n || std::fabs((*n)[0]) > 2147483647.0) *why = "expected a whole number";
             if (!n || std::fabs((*n)[0]) > 2147483647.0) return false;
             job.sample.sampleNumber = static_cast<int>((*n)[0]);
             return true;
         }},
        {"sample_size", QuantityInto(&SampleDescription::size, &SampleDescription::sizeUnits)},
        {"weight", QuantityInto(&SampleDescription::weight, &SampleDescription::weightUnits)},
        {"sampling_uncertainty",
         [](SimulationJob& job, const std::string& value, std::string* why) {
             const auto n = Numbers(value, 1, 1);
             if (!n || (*n)[0] < 0.0) *why = "expected a percentage";
             if (!n || (*n)[0] < 0.0) return false;
             job.sample.uncertaintyPercent = (*n)[0];
             return true;
         }},
        {"detector_number",
         [](SimulationJob& job, const std::string& value, std::string* why) {
             const auto n = Numbers(value, 1, 1);
             if (!n || (*n)[0] < 0.0 || (*n)[0] > 99.0) *why = "expected 0 to 99";
             if (!n || (*n)[0] < 0.0 || (*n)[0] > 99.0) return false;
             // A fractional number is truncated by the cast.
             job.sample.detectorNumber = static_cast<int>((*n)[0]);
             return true;
         }},
        {"geometry",
         [](SimulationJob& job, const std::string& value, std::string* why) {
             const auto n = Numbers(value, 1, 1);
             // The upper limit fits the 16-bit geometry number that DetectorResponse stores.
             if (!n || (*n)[0] < 0.0 || (*n)[0] > 32767.0) *why = "expected 0 to 32767";
             if (!n || (*n)[0] < 0.0 || (*n)[0] > 32767.0) return false;
             job.sample.geometry = static_cast<int>((*n)[0]);
             return true;
         }},
        {"output", PathInto(&SimulationJob::output)},
        {"chn", PathInto(&SimulationJob::chnOutput)},
        {"truth", PathInto(&SimulationJob::truthOutput)},
    };
    return appliers;
}

bool ApplyDetector(SimulationJob& job, const std::string& value, std::string* why) {
    // Case and surrounding spaces are ignored.
    const std::string v = ToLowerAscii(Trim(value));
    if (v == "hpge" || v == "germanium") {
        SetDetectorDefaults(job, DetectorKind::Germanium);
    } else if (v == "nai" || v == "sodium-iodide") {
        SetDetectorDefaults(job, DetectorKind::SodiumIodide);
    } else {
        *why = "expected hpge or nai";
        return false;
    }
    return true;
}

// Lowercases and trims the key and trims the value. Only the key is checked here, and values are
// checked later in ApplySettings. "detector" is allowed separately because it is not in the
// applier table.
bool AddSetting(std::string_view key, std::string_view value, const std::string& origin,
                std::vector<Setting>& out, std::string* error) {
    Setting s;
    s.key = ToLowerAscii(Trim(key));
    s.value = Trim(value);
    s.origin = origin;
    if (s.key != "detector" && !Appliers().contains(s.key)) {
        *error = origin + ": unknown setting \"" + s.key + "\"";
        return false;
    }
    out.push_back(std::move(s));
    return true;
}

// The independent response must make sense over the whole spectrum: tails
// that leave a core, lengths above 0, a step that is not negative.
std::optional<std::string> ResponseProblem(const SimulationJob& job) {
    const LineResponseSettings& r = job.response;
    if (r.mode != ResponseMode::Independent) return std::nullopt;
    constexpr int kSamples = 64;
    for (int i = 0; i <= kSamples; ++i) {
        const double channel = (job.channels - 1.0) * i / kSamples;
        const double energy = job.energy[0] + channel * (job.energy[1] + channel * job.energy[2]);
        if (!(energy > 0.0)) continue;
        const double fwhm = 1.0;  // the check of "k fwhm" needs only k above 0
        const double tail = r.tailFraction.At(energy, fwhm);
        const double pileup = r.pileupFraction.At(energy, fwhm);
        const std::string at = " at " + std::to_string(static_cast<int>(energy)) + " keV";
        // Negated comparisons also reject NaN values.
        if (!(tail >= 0.0) || !(pileup >= 0.0) || !(tail + pileup <= 0.5))
            return "tail_fraction, pileup_fraction: each at least 0 and together at most 0.5" + at;
        if (!(r.tailSlope.At(energy, fwhm) > 0.0) || !(r.pileupSlope.At(energy, fwhm) > 0.0))
            return "tail_slope, pileup_slope: must be above 0" + at;
        if (!(r.step.At(energy, fwhm) >= 0.0)) return "step: must not be below 0" + at;
    }
    return std::nullopt;
}

}  // namespace

// Line numbers count every line from 1, blank and comment lines included. Text after '#' is
// dropped before '=' is searched for, so a value cannot contain '#'. Parsing stops at the first
// bad line, and settings added before it stay in out.
bool ParseSettings(std::string_view text, const std::string& fileName, std::vector<Setting>& out,
                   std::string* error) {
    std::string ignored;
    if (!error) error = &ignored;
    int number = 0;
    for (std::string_view line : SplitLines(std::span<const std::uint8_t>(
             reinterpret_cast<const std::uint8_t*>(text.data()), text.size()))) {
        ++number;
        if (const auto hash = line.find('#'); hash != std::string_view::npos)
            line = line.substr(0, hash);
        if (Trim(line).empty()) continue;
        const std::string origin = fileName + " line " + std::to_string(number);
        // Only the first '=' splits the line, so a value may contain further '=' signs.
        const auto equals = line.find('=');
        if (equals == std::string_view::npos) {
            *error = origin + ": expected key = value";
            return false;
        }
        if (!AddSetting(line.substr(0, equals), line.substr(equals + 1), origin, out, error))
            return false;
    }
    return true;
}

bool ParseSettingWord(std::string_view word, std::vector<Setting>& out, std::string* error) {
    std::string ignored;
    if (!error) error = &ignored;
    const auto equals = word.find('=');
    if (equals == std::string_view::npos) {
        *error = "command line: expected key=value, not \"" + std::string(word) + "\"";
        return false;
    }
    // The same key handling as a file line, with "command line" as the origin.
    return AddSetting(word.substr(0, equals), word.substr(equals + 1), "command line", out, error);
}

bool ApplySettings(const std::vector<Setting>& settings, SimulationJob& job, std::string* error) {
    std::string ignored;
    if (!error) error = &ignored;
    // Shared by every applier call; fail joins it to the setting's origin and key.
    std::string why;
    auto fail = [&](const Setting& s) {
        *error = s.origin + ": " + s.key + ": " + why;
        return false;
    };
    // The detector pass runs first, whatever position its key has, so every other key is applied
    // after the detector defaults.
    for (const Setting& s : settings)
        if (s.key == "detector" && !ApplyDetector(job, s.value, &why)) return fail(s);
    for (const Setting& s : settings) {
        if (s.key == "detector") continue;
        // Every key that went through AddSetting is in the table, so at() finds it.
        if (!Appliers().at(s.key)(job, s.value, &why)) return fail(s);
    }
    return true;
}

bool CompleteJob(SimulationJob& job, std::string* error) {
    std::string ignored;
    if (!error) error = &ignored;
    auto fail = [&](const std::string& text) {
        *error = text;
        return false;
    };
    // Checked again here because a job can reach this point without a channels key.
    if (!IsValidChannelCount(job.channels)) return fail("channels: 256 to 16384 in steps of 256");
    if (!(job.energy[1] > 0.0)) return fail("energy: the gain must be above 0");
    if (!(job.liveTime > 0.0)) return fail("live_time: must be above 0");
    if (job.realTime < job.liveTime) return fail("real_time: must not be below the live time");
    if (!job.collectDate.isSet()) return fail("collected: a collection date is needed");
    // A decay_days value of 0 or more overrides any sampled date: the sample time becomes the
    // collection time minus the days. For example, 1.5 days places sampling 129600 s before
    // collection. A negative value keeps a given sampled date, or else falls back to the
    // collection time.
    if (job.decayDays >= 0.0) {
        StampFromEpochSeconds(
            EpochSecondsOf(job.collectDate, job.collectTime) - job.decayDays * kSecondsPerDay,
            job.sampleDate, job.sampleTime);
    } else if (!job.sampleDate.isSet()) {
        job.sampleDate = job.collectDate;
        job.sampleTime = job.collectTime;
    }
    // The reference time defaults to the sample time.
    if (!job.referenceDate.isSet()) {
        job.referenceDate = job.sampleDate;
        job.referenceTime = job.sampleTime;
    }
    if (job.resolution == ResolutionForm::Points && job.resolutionPoints.size() < 2)
        return fail("fwhm_points: at least two points are needed");
    if (job.efficiency == EfficiencyForm::Coefficients && job.highCoeff.empty())
        return fail("efficiency_high: the high-energy section is needed");
    // Entries are checked even when a later key switched the form to coefficients.
    for (const EfficiencyPoint& p : job.efficiencyPoints)
        if (!(p.energy > 0.0) || !(p.efficiency > 0.0))
            return fail("efficiency_points: energies and efficiencies must be above 0");
    if (!job.nuclides.empty() && job.library.empty())
        return fail("library: nuclides need a library (.lib or the .csv source listing)");
    // Runs after the channel count and gain checks, because ResponseProblem computes energies from
    // them.
    if (const auto problem = ResponseProblem(job)) return fail(*problem);
    if (job.output.empty()) return fail("output: the spectrum file to write is needed");
    // The default name is the output path without its extension plus "_truth.csv". For example,
    // out/run.spe becomes out/run_truth.csv.
    if (job.truthOutput.empty()) {
        job.truthOutput = job.output;
        job.truthOutput.replace_extension();
        job.truthOutput += "_truth.csv";
    }
    return true;
}

}  // namespace corvalites::simulate
