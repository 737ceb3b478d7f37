#pragma once
// Half-lives: conversion to minutes (the unit they are compared in) and the
// unit they are shown in.

#include <string>

#include "workspace/nuclide_library.h"

namespace corvalites {

inline constexpr double kMinutesPerYear = 525960.0;  // 365.25 days
inline constexpr double kMinutesPerDay = 1440.0;
inline constexpr double kMinutesPerHour = 60.0;

inline constexpr const char* kHalfLifeUnitMessage = "Halflife units should be  M, H, D or Y";

// Converts in place: 'Y', 'D', 'H', 'M' and 'S' (seconds). Returns 1, or 0
// (value unchanged) for any other unit character.
int HalfLifeToMinutes(double& value, char unit);
int HalfLifeToMinutes(float& value, char unit);

// A nuclide's half-life in minutes, or -1 when its unit character is not a
// half-life unit.
double HalfLifeMinutes(const NuclideRecord& record);

// "Minutes", "Hours", "Days", "Years" for M, H, D, Y; empty for others.
std::string HalfLifeUnitWord(char unit);

struct ShownHalfLife {
    double value = 0.0;
    double uncertainty = 0.0;
    std::string unitWord;
};

// A half-life held in minutes, in the unit its size suggests: 1000000
// minutes or more in years, above 2880 in days, above 100 in hours, else in
// minutes; the uncertainty is divided by the same factor.
ShownHalfLife SuggestedHalfLifeUnit(double minutes, double uncertaintyMinutes = 0.0);

// A record's half-life as shown: in its own unit, or, when the record has no
// valid unit character, taken as minutes and shown in the suggested unit.
ShownHalfLife ShowHalfLife(const NuclideRecord& record);

}  // namespace corvalites
