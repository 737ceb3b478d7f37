#pragma once
// The interference matrix: how each shared peak was divided between the
// nuclides that explain it. The quantitative analysis records it in
// "QuanMat.bin"; the matrix window shows the table built here and exports it
// as "QuanMat.csv".
//
// "QuanMat.bin" (little-endian, IEEE single floats), per reported nuclide in
// report order:
//   +0  8 bytes  name with its flag character, NUL-padded
//   +8  per line of the nuclide: float peak energy (keV), float percent of
//       the peak used by the nuclide
//       then 4 zero bytes (an energy of 0 ends the nuclide)
// and at the end 8 bytes: "END", a NUL and 4 zero bytes.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace corvalites {

struct Workspace;

inline constexpr const char* kQuanMatFile = "QuanMat.bin";
inline constexpr const char* kQuanMatCsvFile = "QuanMat.csv";
inline constexpr const char* kQuanMatMissing = "Cannot find data file";
inline constexpr const char* kNoInterferingNuclides =
    "There were no Interfering Nuclides in this Analysis";
inline constexpr int kQuanMatRowRoom = 500;
inline constexpr int kQuanMatValueRoom = 100;  // nuclide columns, total and uncertainty

struct QuanMatPair {
    float energy = 0.0f;   // keV
    float percent = 0.0f;  // of the peak used by the nuclide
};

struct QuanMatBlock {
    std::string name;  // up to 8 characters, the flag in the eighth
    std::vector<QuanMatPair> pairs;
};

// Appends one nuclide's block; pairs with an energy of 0 would end the block
// early and are left out.
void AppendQuanMatBlock(std::vector<std::uint8_t>& file, const QuanMatBlock& block);
void AppendQuanMatEnd(std::vector<std::uint8_t>& file);

struct QuanMatContents {
    std::vector<QuanMatBlock> blocks;
    bool complete = false;  // the END block was reached
};
// Reads the blocks up to the END block; a file cut short gives the whole
// blocks before the cut with complete false.
QuanMatContents ParseQuanMat(std::span<const std::uint8_t> bytes);

struct QuanMatColumn {
    std::string title;
    int width = 0;  // pixels
};

struct QuanMatRow {
    int peak = 0;
    float energy = 0.0f;
    std::vector<float> percent;  // per nuclide column
    std::vector<bool> used;      // the nuclide has a share in this peak
    float total = 0.0f;
    float uncertainty = 0.0f;  // the peak's relative uncertainty, percent
};

struct QuanMatTable {
    std::vector<std::string> nuclides;  // in file order
    std::vector<QuanMatColumn> columns;
    std::vector<QuanMatRow> rows;  // in peak order
    bool trailingEnergy = false;   // more than 10 nuclide columns

    // The cell texts of a row, column by column.
    std::vector<std::string> Cells(const QuanMatRow& row) const;
};

// Builds the table from `file` against the current peak list: shared peaks
// as rows, the nuclides with a share below or above 100 % as columns.
// Returns 1, or 0 after "Cannot find data file" or "There were no
// Interfering Nuclides in this Analysis". A damaged file is told and its
// whole blocks are used.
[[nodiscard]] int BuildQuanMatTable(Workspace& ws, const std::filesystem::path& file,
                                    QuanMatTable& table);
// The same with "QuanMat.bin" of the working directory.
[[nodiscard]] int BuildQuanMatTable(Workspace& ws, QuanMatTable& table);

// The text of "QuanMat.csv".
std::string QuanMatCsv(const QuanMatTable& table);

// Writes "QuanMat.csv" in the working directory (the caller opens it in the
// spreadsheet application). Returns 1, or 0 after telling the failure.
[[nodiscard]] int ExportQuanMatCsv(Workspace& ws, const QuanMatTable& table);

}  // namespace corvalites
