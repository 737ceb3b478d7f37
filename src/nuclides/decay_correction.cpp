// Decay correction to the sample date, per unit sample size, and the
// rounding of reported values.

#include "nuclides/decay_correction.h"

#include <chrono>
#include <cmath>

#include "workspace/sample_info.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace {

constexpr double kLn2 = 0.6931471;

}  // namespace

DecayCorrection CorrectForDecay(const Workspace& ws, double activity, double halfLifeMinutes,
                                double uncertaintyPercent, double halfLifeUncertMinutes) {
    const SampleInfo& info = ws.spectrum.info;
    DecayCorrection out;
    double a = activity;
    // A sample size, correction factor or ActFactor that is zero or negative is treated as absent
    // and leaves the activity unchanged.
    if (info.SampleSize > 0.0f) a /= info.SampleSize;
    if (info.CorrFactor > 0.0f) a *= info.CorrFactor;
    if (ws.params.ActFactor > 0.0f) a *= ws.params.ActFactor;
    out.specific = a;
    out.corrected = a;
    out.uncertaintyPercent = uncertaintyPercent;

    const double t = ws.quant.decayIntervalMinutes;
    const double T = halfLifeMinutes;
    if (T > 0.0) {
        // Correcting back to the sample date multiplies by exp(t ln2 / T): an interval of one
        // half-life (x = ln2) doubles the activity.
        const double x = t * kLn2 / T;
        if (std::fabs(x) > 1e-20) out.corrected = a * std::exp(x);
        // Decay during the count itself.
        const double y = info.TrueTime * kLn2 / (60.0 * T);
        // TrueTime is divided by 60 here, so it is taken in seconds against T in minutes. The
        // factor y/(1 - e^-y) is about 1 for tiny y, so values of y up to 1e-6 skip it.
        if (y > 1e-6) out.corrected = out.corrected * y / (1.0 - std::exp(-y));
        if (halfLifeUncertMinutes > 0.0) {
            // 69.31471 is 100 ln2, so term is the percent change of exp(t ln2/T) caused by the
            // half-life uncertainty. It is added in quadrature to the given percentage.
            const double term = 69.31471 * (t / T) * (halfLifeUncertMinutes / T);
            out.uncertaintyPercent =
                std::sqrt(uncertaintyPercent * uncertaintyPercent + term * term);
        }
    }
    out.absoluteUncert = std::fabs(out.corrected) * out.uncertaintyPercent / 100.0;
    if (!std::isfinite(out.corrected) || !std::isfinite(out.absoluteUncert) ||
        !std::isfinite(out.uncertaintyPercent)) {
        out.finite = false;
        out.corrected = 0.0;
        out.absoluteUncert = 0.0;
        if (!std::isfinite(out.uncertaintyPercent)) out.uncertaintyPercent = 0.0;
    }
    return out;
}

double RoundForReport(int digit, double value, bool upward) {
    if (value == 0.0 || !std::isfinite(value)) return value;
    // digit 1 rounds to whole units, digit 3 to hundreds and digit -1 to hundredths. Example: with
    // digit 2, 1234 gives 1230, or 1240 when rounding upward.
    const double unit = std::pow(10.0, digit - 1);
    const double rounded =
        upward ? std::ceil(value / unit) * unit : std::floor(value / unit + 0.5) * unit;
    return std::isfinite(rounded) ? rounded : value;
}

int DigitBelowLeading(double value) {
    if (value == 0.0 || !std::isfinite(value)) return 0;
    const double magnitude = std::fabs(value);
    // For example, 1234 gives 3 and 0.045 gives -2.
    int exponent = static_cast<int>(std::floor(std::log10(magnitude)));
    // log10 may land a hair off at exact powers of ten.
    if (std::pow(10.0, exponent + 1) <= magnitude)
        ++exponent;
    else if (std::pow(10.0, exponent) > magnitude)
        --exponent;
    return exponent;
}

double MinutesBetween(const DateStamp& fromDate, const TimeStamp& fromTime, const DateStamp& toDate,
                      const TimeStamp& toTime) {
    using namespace std::chrono;
    if (!fromDate.isSet() || !toDate.isSet()) return 0.0;
    const auto day = [](const DateStamp& d) {
        return year_month_day{year{d.year}, month{static_cast<unsigned>(d.month)},
                              std::chrono::day{static_cast<unsigned>(d.day)}};
    };
    const year_month_day to = day(toDate);
    const year_month_day from = day(fromDate);
    if (!to.ok() || !from.ok()) return 0.0;
    // A difference of sys_days counts whole calendar days, leap days included. The clock part may
    // be negative and then reduces the total.
    const long days = (sys_days{to} - sys_days{from}).count();
    const int clock = (toTime.hour * 60 + toTime.minute) - (fromTime.hour * 60 + fromTime.minute);
    return static_cast<double>(days) * 1440.0 + clock;
}

double DecayIntervalMinutes(const SampleInfo& info) {
    return MinutesBetween(info.SampleDate, info.SampleTime, info.CollectDate, info.CollectTime);
}

}  // namespace corvalites
