#pragma once
// Fields of one line of a comma-separated file, as the listing and the
// evaluated tables write them.

#include <string>
#include <string_view>
#include <vector>

namespace corvalites::tools {

// Comma-separated fields; a field in double quotes may hold commas and ""
// stands for one quote.
std::vector<std::string> SplitCsvFields(std::string_view line);

}  // namespace corvalites::tools
