#pragma once
// The report keywords that print the analysis parameters (the analysis
// parameters report uses them most).

#include <optional>
#include <string_view>

#include "reports/template_engine.h"

namespace corvalites {

struct Workspace;

// The value of a key (4 characters, upper case) of the parameters table;
// nullopt when the key is not in it. `column` is where the keyword starts:
// the directory keys are clipped so as not to pass column 78.
std::optional<KeyValue> ParameterKeyword(const Workspace& ws, std::string_view key,
                                         std::size_t column);

}  // namespace corvalites
