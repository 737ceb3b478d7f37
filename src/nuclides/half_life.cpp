/*
 * Converts half-lives between their unit characters and minutes, and chooses the unit and word a
 * half-life is shown in. HalfLifeMinutes and the float overload both go through the double
 * conversion. ShowHalfLife uses HalfLifeUnitWord to tell whether a record's unit has a word, and
 * otherwise falls back to SuggestedHalfLifeUnit.
 */
#include "nuclides/half_life.h"

namespace corvalites {

int HalfLifeToMinutes(double& value, char unit) {
    switch (unit) {
        case 'Y':
            value *= kMinutesPerYear;
            return 1;
        case 'D':
            value *= kMinutesPerDay;
            return 1;
        case 'H':
            value *= kMinutesPerHour;
            return 1;
        case 'S':
            value /= 60.0;
            return 1;
        case 'M':
            return 1;
        default:
            return 0;
    }
}

int HalfLifeToMinutes(float& value, char unit) {
    double v = value;
    // On an unknown unit the float is left untouched, not replaced by the widened copy.
    if (!HalfLifeToMinutes(v, unit)) return 0;
    value = static_cast<float>(v);
    return 1;
}

double HalfLifeMinutes(const NuclideRecord& record) {
    double value = record.halfLife;
    return HalfLifeToMinutes(value, record.halfLifeUnit) ? value : -1.0;
}

std::string HalfLifeUnitWord(char unit) {
    switch (unit) {
        case 'M':
            return "Minutes";
        case 'H':
            return "Hours";
        case 'D':
            return "Days";
        case 'Y':
            return "Years";
        default:
            return {};
    }
}

ShownHalfLife SuggestedHalfLifeUnit(double minutes, double uncertaintyMinutes) {
    double factor = 1.0;
    char unit = 'M';
    // Example: 5000 minutes is above 2880 and shows as about 3.47 Days, while exactly 2880 stays
    // in hours as 48.
    if (minutes >= 1000000.0) {
        factor = kMinutesPerYear;
        unit = 'Y';
    } else if (minutes > 2880.0) {
        factor = kMinutesPerDay;
        unit = 'D';
    } else if (minutes > 100.0) {
        factor = kMinutesPerHour;
        unit = 'H';
    }
    return {minutes / factor, uncertaintyMinutes / factor, HalfLifeUnitWord(unit)};
}

ShownHalfLife ShowHalfLife(const NuclideRecord& record) {
    const std::string word = HalfLifeUnitWord(record.halfLifeUnit);
    if (!word.empty()) return {record.halfLife, record.halfLifeUncert, word};
    return SuggestedHalfLifeUnit(record.halfLife, record.halfLifeUncert);
}

}  // namespace corvalites
