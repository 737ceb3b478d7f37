/*
 * Splits a line at commas that are outside double quotes and drops the quote marks; inside quotes
 * a doubled quote gives one. For example, a,"b,c","""" gives a, b,c and ". An empty line gives one
 * empty field.
 */
#include "libraries/csv_fields.h"

namespace corvalites::tools {

std::vector<std::string> SplitCsvFields(std::string_view line) {
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                fields.back().push_back('"');
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                fields.back().push_back(c);
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields.emplace_back();
        } else {
            fields.back().push_back(c);
        }
    }
    return fields;
}

}  // namespace corvalites::tools
