/*
 * Reads the editor, spreadsheet and file-manager commands from environment variables, where an
 * unset variable gives an empty string. It splits a command setting into words the way a small
 * shell would.
 */
#include "reports/report_window/helper_programs.h"

#include <cstdlib>

namespace corvalites {
namespace {

std::string Setting(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

}  // namespace

HelperPrograms ReadHelperPrograms() {
    return HelperPrograms{Setting("CORVALITES_EDITOR"), Setting("CORVALITES_SPREADSHEET"),
                          Setting("CORVALITES_FILE_MANAGER")};
}

std::optional<std::vector<std::string>> SplitCommandSetting(std::string_view setting) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    char quote = 0;
    for (std::size_t i = 0; i < setting.size(); ++i) {
        const char c = setting[i];
        // Inside quotes every character, backslash included, is kept until the same quote
        // character closes them, so `ed "a b"` gives ed and a b.
        if (quote != 0) {
            if (c == quote) quote = 0;
            else word += c;
        } else if (c == '\'' || c == '"') {
            quote = c;
            // Setting inWord here lets an empty pair of quotes still make an empty word.
            inWord = true;
        } else if (c == '\\' && i + 1 < setting.size()) {
            word += setting[++i];
            inWord = true;
        } else if (c == ' ' || c == '\t') {
            if (inWord) words.push_back(std::move(word));
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    // An unclosed quote makes the whole setting unusable.
    if (quote != 0) return std::nullopt;
    if (inWord) words.push_back(std::move(word));
    return words;
}

}  // namespace corvalites
