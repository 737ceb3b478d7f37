/*
 * Notes CSV database rows in a file instead of writing them, and later appends the noted rows to
 * their copies. DeferCsvRowsTo sets the note file, which is held in a function-local static.
 * DeferCsvRows reads that file, adds one entry per copy and rewrites it whole.
 * AppendDeferredCsvRows parses such a file and writes each row through WriteCsvRow.
 * DeferredCsvRowsText writes the length-prefixed entries and ParseDeferredCsvRows reads them back.
 */
#include "reports/csv_deferred_rows.h"

#include <charconv>

#include "platform/file_io.h"
#include "reports/csv_database.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace fs = std::filesystem;
namespace {

std::span<const std::uint8_t> Bytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The copy as noted: relative when it lies in the working directory.
fs::path& DeferredFile() {
    // Empty until DeferCsvRowsTo is called; one value is shared by every caller in the process.
    static fs::path file;
    return file;
}

fs::path NotedCopy(const Workspace& ws, const fs::path& copy) {
    const fs::path relative = copy.lexically_relative(ws.workingDir);
    // With working directory /w, the copy /w/DBase.CSV is noted as DBase.CSV. /d/DBase.CSV gives
    // ../d/DBase.CSV, so it stays absolute.
    if (!relative.empty() && *relative.begin() != ".." && relative.is_relative()) return relative;
    return copy;
}

}  // namespace

// Each row: "<path length> <header length> <row length>\n" and the three
// texts, so that any byte may stand in them.
std::string DeferredCsvRowsText(const std::vector<DeferredCsvRow>& rows) {
    // For example, copy "DBase.CSV", an empty header and row "a\r\n" give "9 0 3\nDBase.CSVa\r\n".
    std::string text;
    for (const auto& r : rows) {
        const std::string copy = r.copy.string();
        text += std::to_string(copy.size()) + " " + std::to_string(r.header.size()) + " " +
                std::to_string(r.row.size()) + "\n" + copy + r.header + r.row;
    }
    return text;
}

std::optional<std::vector<DeferredCsvRow>> ParseDeferredCsvRows(
    std::span<const std::uint8_t> bytes) {
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::vector<DeferredCsvRow> rows;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) return std::nullopt;
        std::size_t lengths[3] = {};
        const char* p = text.data() + at;
        const char* const stop = text.data() + end;
        // The three lengths are decimal, separated by single blanks. A missing number, a second
        // blank or text left before the newline rejects the whole file.
        for (std::size_t& n : lengths) {
            const auto [next, ec] = std::from_chars(p, stop, n);
            if (ec != std::errc()) return std::nullopt;
            p = next;
            if (p < stop && *p == ' ') ++p;
        }
        if (p != stop) return std::nullopt;
        at = end + 1;
        // Each length checked against what is left, so a sum cannot wrap.
        std::string_view fields[3];
        for (int i = 0; i < 3; ++i) {
            if (lengths[i] > text.size() - at) return std::nullopt;
            fields[i] = text.substr(at, lengths[i]);
            at += lengths[i];
        }
        // An entry without a path could not be written anywhere.
        if (fields[0].empty()) return std::nullopt;
        rows.push_back({fs::path(std::string(fields[0])), std::string(fields[1]),
                        std::string(fields[2])});
    }
    // An empty input gives an empty list, not nullopt.
    return rows;
}

void DeferCsvRowsTo(fs::path file) { DeferredFile() = std::move(file); }

const fs::path& DeferredCsvRowsFile() { return DeferredFile(); }

int DeferCsvRows(Workspace& ws, const std::vector<fs::path>& copies, const CsvRecord& record) {
    const fs::path& file = DeferredFile();
    std::string text;
    // A note file that cannot be read starts empty; entries already in it are kept, and the new
    // ones follow them.
    if (const auto bytes = ReadWholeFile(file)) text.assign(bytes->begin(), bytes->end());
    std::vector<DeferredCsvRow> rows;
    for (const auto& copy : copies) rows.push_back({NotedCopy(ws, copy), record.header, record.row});
    text += DeferredCsvRowsText(rows);
    // The whole file is rewritten on each call, the earlier entries together with the new ones.
    if (WriteFileAtomically(file, Bytes(text))) return 1;
    ws.prompt.Tell("The results database was not updated:- " + file.string() +
                       " could not be written",
                   "Results database", kOk | kIconWarning);
    return 0;
}

int AppendDeferredCsvRows(Workspace& ws, const fs::path& file) {
    const auto bytes = ReadWholeFile(file);
    // A file that does not exist means nothing was deferred, which counts as success. One that
    // exists but cannot be read is recorded as unwritten.
    if (!bytes) return FileExists(file) ? (ws.unwrittenFiles.push_back(file), 0) : 1;
    const auto rows = ParseDeferredCsvRows(*bytes);
    if (!rows) {
        ws.unwrittenFiles.push_back(file);
        ws.prompt.Tell("The results database was not updated:- the rows noted in " +
                           file.string() + " are damaged",
                       "Results database", kOk | kIconWarning);
        return 0;
    }
    int result = 1;
    for (const auto& r : *rows) {
        // Relative paths are resolved against the current working directory, so it must be the one
        // that was in use when they were noted.
        const fs::path copy = r.copy.is_absolute() ? r.copy : ws.workingDir / r.copy;
        CsvRecord record;
        record.header = r.header;
        record.row = r.row;
        // A failing copy does not stop the rest: each one is recorded in unwrittenFiles, and the
        // result becomes 0.
        if (WriteCsvRow(ws, copy, record) == 1) continue;
        ws.unwrittenFiles.push_back(copy);
        result = 0;
    }
    return result;
}

}  // namespace corvalites
