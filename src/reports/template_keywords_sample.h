#pragma once
// The report keywords of the sample, the spectrum, the calibrations and the
// results, and the section keys. The analysis parameters have their own table
// (template_keywords_parameters.h).

#include <optional>
#include <string>
#include <string_view>

#include "reports/template_engine.h"

namespace corvalites {

struct Workspace;

inline constexpr const char* kProgramVersionText = "Corvalites 0.1";

// The value of a key (4 characters, upper case) of the sample table; nullopt
// when the key is not in it. CORR, AERR and %ERR only drop their line here;
// SubstituteKeywords records the option.
std::optional<KeyValue> SampleKeyword(const Workspace& ws, std::string_view key);

// Whether a peak counts as present: fitted with a rate left after background
// subtraction.
bool PeakPresent(const Workspace& ws, int peak);

// ?CHEC with energy E: the warning that replaces the line, or nullopt when
// there is nothing to warn about (the line is then dropped).
std::optional<std::string> PeakCheckWarning(const Workspace& ws, float energy);

}  // namespace corvalites
