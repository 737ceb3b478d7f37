#pragma once
// The columns of a SampleInfo row of the results database: the names it
// recognises, in their order, and the value each takes for the analysis in
// the workspace.

#include <array>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "platform/odbc/odbc.h"

namespace corvalites {

struct Workspace;

inline constexpr int kSampleInfoFieldCount = 60;
extern const std::array<const char*, kSampleInfoFieldCount> kSampleInfoFields;

// A value to bind: NULL (std::monostate: a date that is not a calendar date,
// a dead time without a true time), a whole number, a real, text, a date or a
// time of day.
using FieldValue =
    std::variant<std::monostate, std::int64_t, double, std::string, SqlDate, SqlTime>;

// The recognised field name equal to `column` ignoring case, or nullopt.
std::optional<std::string_view> RecognisedSampleInfoField(std::string_view column);

// The value of a recognised field for the new row `id`, analysed at `now`.
FieldValue SampleInfoFieldValue(const Workspace& ws, std::string_view field, std::int64_t id,
                                std::time_t now);

}  // namespace corvalites
