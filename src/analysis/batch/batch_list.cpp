/*
 * Converts between a batch list's names and its byte image: ParseBatchList splits the bytes into
 * lines, BatchListText joins names with CR LF, and WriteBatchList checks every name before writing
 * that text.
 */
#include "analysis/batch/batch_list.h"

#include "platform/file_io.h"
#include "platform/plain_names.h"

namespace corvalites {

std::vector<std::string> ParseBatchList(std::span<const std::uint8_t> bytes) {
    std::vector<std::string> names;
    std::string line;
    // Runs one step past the last byte and treats the end as a line break, so a last name without
    // a line ending is still kept: "a\r\nb" gives "a" and "b".
    for (std::size_t i = 0; i <= bytes.size(); ++i) {
        const bool end = i == bytes.size();
        const char c = end ? '\n' : static_cast<char>(bytes[i]);
        if (c != '\r' && c != '\n') {
            line += c;
            continue;
        }
        if (end && line.empty()) break;
        if (line.empty()) break;  // an empty line ends the list
        names.push_back(line);
        line.clear();
        // Treats CR LF as one break; without this skip the LF would read as an empty line and end
        // the list after the first name.
        if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    }
    return names;
}

std::string BatchListText(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += name + "\r\n";
    return text;
}

bool WriteBatchList(const std::filesystem::path& path, const std::vector<std::string>& names,
                    std::string* badName) {
    for (const std::string& name : names) {
        if (!IsPlainFileName(name)) {
            if (badName) *badName = name;
            return false;
        }
    }
    const std::string text = BatchListText(names);
    return WriteFileAtomically(
        path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

}  // namespace corvalites
