#pragma once
// Correcting an activity at the measurement back to the sample date, per
// unit of sample size, and rounding it for the reports.

#include "workspace/date_time.h"

namespace corvalites {

struct Workspace;
struct SampleInfo;

struct DecayCorrection {
    double specific = 0;            // per sample size, with the correction and unit factors
    double corrected = 0;           // specific, decay-corrected to the sample date
    double uncertaintyPercent = 0;  // with the half-life uncertainty term
    double absoluteUncert = 0;      // |corrected| * uncertaintyPercent / 100
    // False when the correction overflowed (a sample far older than its
    // half-life): corrected and absoluteUncert are then 0 and not to be shown.
    bool finite = true;
};

// activity in Bq at the measurement; halfLifeMinutes <= 0 (no half-life)
// leaves it uncorrected for decay. Uses ws.quant.decayIntervalMinutes and the
// sample size, correction factor, true time and params.ActFactor.
DecayCorrection CorrectForDecay(const Workspace& ws, double activity, double halfLifeMinutes,
                                double uncertaintyPercent, double halfLifeUncertMinutes);

// The value rounded to a multiple of 10^(digit-1): to nearest, or up when
// upward is set. Zero (and anything not finite) is returned as it is.
double RoundForReport(int digit, double value, bool upward);

// The digit position n for RoundForReport that rounds to the decade below the
// value's leading digit (two significant figures): 10^(n-1) is that decade.
int DigitBelowLeading(double value);

// Minutes from one date and time to another; 0 when either date is unset or
// not a calendar date.
double MinutesBetween(const DateStamp& fromDate, const TimeStamp& fromTime, const DateStamp& toDate,
                      const TimeStamp& toTime);

// Collection minus sample date and time, in minutes; an unset sample date
// counts as the collection date (0).
double DecayIntervalMinutes(const SampleInfo& info);

}  // namespace corvalites
