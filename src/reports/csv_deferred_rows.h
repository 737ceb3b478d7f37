#pragma once
// CSV database rows held back by a spectrum process of a parallel batch:
// noted in a file beside its outputs, appended by the batch in list order
// through the usual writer (lock, header for a new file).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "reports/csv_database_row.h"

namespace corvalites {

struct Workspace;

struct DeferredCsvRow {
    // The copy to append to; relative: inside the working directory.
    std::filesystem::path copy;
    std::string header;  // written only when the copy is new
    std::string row;
};

// The file image of the rows, and the rows of an image (nullopt: damaged).
std::string DeferredCsvRowsText(const std::vector<DeferredCsvRow>& rows);
std::optional<std::vector<DeferredCsvRow>> ParseDeferredCsvRows(
    std::span<const std::uint8_t> bytes);

// Where this process notes its rows instead of writing them (a spectrum
// process of a parallel batch, for the whole process); empty: written.
void DeferCsvRowsTo(std::filesystem::path file);
const std::filesystem::path& DeferredCsvRowsFile();

// Adds the record for each copy to DeferredCsvRowsFile(). Copies inside
// the working directory are noted relative to it (the batch's working
// directory is another). Returns 1, or 0 when the file could not be written.
[[nodiscard]] int DeferCsvRows(Workspace& ws, const std::vector<std::filesystem::path>& copies,
                               const CsvRecord& record);

// Appends the rows noted in `file` to their copies, relative ones in
// ws.workingDir. Returns 1 when all were written (or there is no file); 0
// otherwise: each copy not written is listed in ws.unwrittenFiles and told.
[[nodiscard]] int AppendDeferredCsvRows(Workspace& ws, const std::filesystem::path& file);

}  // namespace corvalites
