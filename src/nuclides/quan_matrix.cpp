/*
 * Writes and reads the binary interference-matrix file and turns it into a table of shared peaks
 * by nuclides for display and CSV export. ParseQuanMat walks the name-plus-float-pair blocks.
 * BuildQuanMatTable matches each pair's energy exactly against the energies of the current peak
 * list, takes as columns the blocks with a shared pair on a listed peak and as rows the peaks so
 * touched, then sums the shares per cell. Cells and QuanMatCsv format a built table, and
 * ExportQuanMatCsv writes the CSV to the working directory.
 */
#include "nuclides/quan_matrix.h"

#include <algorithm>
#include <cstdio>

#include "calibration/current_calibration.h"
#include "numeric/report_format.h"
#include "platform/byte_cursor.h"
#include "platform/file_io.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace {

// Names take a fixed 8 bytes: longer names are cut and shorter ones are NUL-padded.
constexpr std::size_t kNameBytes = 8;

// Encodes through ByteWriter, so the bytes match what ByteReader::f32 reads back in ParseQuanMat.
void AppendFloat(std::vector<std::uint8_t>& file, float value) {
    std::array<std::uint8_t, 4> bytes{};
    ByteWriter(bytes).f32(0, value);
    file.insert(file.end(), bytes.begin(), bytes.end());
}

// Characters past the eighth are dropped; the zero padding is where the parser ends the name.
void AppendName(std::vector<std::uint8_t>& file, const std::string& name) {
    for (std::size_t i = 0; i < kNameBytes; ++i)
        file.push_back(i < name.size() ? static_cast<std::uint8_t>(name[i]) : 0);
}

std::string Printf(const char* format, double value) {
    return FormatNumber(format, 0, value);
}

// The pixel width depends on where a blank falls in the name: as the second character it gives 48,
// as the third 52, otherwise 56. For example, "I 131" gives 48.
int ColumnWidth(const std::string& name) {
    if (name.size() > 1 && name[1] == ' ') return 48;
    if (name.size() > 2 && name[2] == ' ') return 52;
    return 56;
}

// A share of exactly 100 % is a peak no other nuclide touches.
bool Shared(const QuanMatPair& pair) {
    // The comparison is exact, so a share of 99.99 counts as shared.
    return pair.percent != 100.0f;
}

}  // namespace

void AppendQuanMatBlock(std::vector<std::uint8_t>& file, const QuanMatBlock& block) {
    AppendName(file, block.name);
    for (const QuanMatPair& pair : block.pairs) {
        // An energy of 0 is the block terminator, so writing such a pair would end the nuclide
        // early when it is read back.
        if (pair.energy == 0.0f) continue;
        AppendFloat(file, pair.energy);
        AppendFloat(file, pair.percent);
    }
    AppendFloat(file, 0.0f);
}

void AppendQuanMatEnd(std::vector<std::uint8_t>& file) {
    AppendName(file, "END");
}

QuanMatContents ParseQuanMat(std::span<const std::uint8_t> bytes) {
    QuanMatContents out;
    ByteReader r(bytes);
    std::size_t at = 0;
    // Each pass reads one block; fewer than 8 remaining bytes means the file was cut, and complete
    // stays false.
    while (at + kNameBytes <= bytes.size()) {
        const auto raw = r.chars<kNameBytes>(at);
        at += kNameBytes;
        // The name ends at the first NUL; an 8-character name without one takes all 8 bytes.
        const auto end = std::find(raw.begin(), raw.end(), '\0');
        QuanMatBlock block;
        block.name.assign(raw.begin(), end);
        // Returns at END without looking at any bytes after it.
        if (block.name == "END") {
            out.complete = true;
            return out;
        }
        bool closed = false;
        while (at + 4 <= bytes.size()) {
            const float energy = r.f32(at);
            at += 4;
            if (energy == 0.0f) {
                closed = true;
                break;
            }
            // An energy with no room left for its percent leaves the block unclosed.
            if (at + 4 > bytes.size()) break;
            block.pairs.push_back({energy, r.f32(at)});
            at += 4;
        }
        // An unclosed block is dropped, and the blocks read before it are returned with complete
        // false.
        if (!closed) return out;
        out.blocks.push_back(std::move(block));
    }
    return out;
}

// Cells follow the column order built below: energy, one cell per nuclide, total, uncertainty, and
// the energy again only when trailingEnergy is set.
std::vector<std::string> QuanMatTable::Cells(const QuanMatRow& row) const {
    std::vector<std::string> cells;
    cells.push_back(Printf("%6.1f", row.energy));
    for (std::size_t c = 0; c < nuclides.size(); ++c)
        cells.push_back(row.used[c] ? Printf("%5.1f%%", row.percent[c]) : "--------");
    cells.push_back(Printf("%5.1f%%", row.total));
    cells.push_back(Printf("%5.1f%%", row.uncertainty));
    if (trailingEnergy) cells.push_back(Printf("%6.1f", row.energy));
    return cells;
}

int BuildQuanMatTable(Workspace& ws, const std::filesystem::path& file, QuanMatTable& table) {
    // The table is reset first, so a failed build leaves it empty rather than holding the previous
    // one.
    table = QuanMatTable{};
    const auto bytes = ReadWholeFile(file);
    if (!bytes) {
        ws.prompt.Tell(kQuanMatMissing);
        return 0;
    }
    const QuanMatContents contents = ParseQuanMat(*bytes);
    if (!contents.complete)
        ws.prompt.Tell("\"QuanMat.bin\" is damaged: only its complete entries are shown",
                       "Interference Matrix", kOk | kIconWarning);

    // Peaks are matched by their energy exactly as the analysis wrote it.
    const int count = std::clamp(ws.peaks.count, 0, kPeakListRoom - 1);
    // Index 0 is unused, so the vectors are indexed by the 1-based peak number; the clamp keeps
    // count within the room of the peak list.
    std::vector<float> energy(static_cast<std::size_t>(count) + 1, 0.0f);
    for (int k = 1; k <= count; ++k) energy[k] = ChannelToEnergy(ws, ws.peaks[k].centroid);
    // Returns the first peak whose energy equals e, or 0 when none does; if two peaks have the
    // same energy, the lower-numbered one takes every share.
    auto peakAt = [&](float e) {
        for (int k = 1; k <= count; ++k)
            if (energy[k] == e) return k;
        return 0;
    };

    // Columns: nuclides with a shared peak (room for the total and the
    // uncertainty beside them); rows: the shared peaks of the current list.
    constexpr std::size_t kNuclideRoom = kQuanMatValueRoom - 2;
    // -1 marks a block that has no column.
    std::vector<int> columnOf(contents.blocks.size(), -1);
    std::vector<bool> marked(static_cast<std::size_t>(count) + 1, false);
    for (std::size_t b = 0; b < contents.blocks.size(); ++b) {
        for (const QuanMatPair& pair : contents.blocks[b].pairs) {
            // Shares of exactly 100 %, and energies that match no current peak, are ignored.
            const int peak = Shared(pair) ? peakAt(pair.energy) : 0;
            if (peak == 0) continue;
            if (columnOf[b] < 0) {
                // Once the columns are used up, a block not yet given one stops at its first
                // matching pair; blocks that already have columns go on marking peaks.
                if (table.nuclides.size() >= kNuclideRoom) break;
                columnOf[b] = static_cast<int>(table.nuclides.size());
                table.nuclides.push_back(contents.blocks[b].name);
            }
            // A peak is marked only by a block that has a column, so every row gets at least one
            // used cell.
            marked[peak] = true;
        }
    }
    if (table.nuclides.empty()) {
        ws.prompt.Tell(kNoInterferingNuclides);
        return 0;
    }

    table.columns.push_back({"Energy", 56});
    for (const std::string& name : table.nuclides)
        table.columns.push_back({name, ColumnWidth(name)});
    table.columns.push_back({"Total Used", 65});
    table.columns.push_back({"Pk Uncert", 60});
    // With more than 10 nuclide columns, the energy is repeated at the right end of each row.
    table.trailingEnergy = table.nuclides.size() > 10;
    if (table.trailingEnergy) table.columns.push_back({"Energy", 56});

    std::vector<int> rowOf(static_cast<std::size_t>(count) + 1, -1);
    // Rows are taken in peak order up to kQuanMatRowRoom; marked peaks beyond that get no row, and
    // their rowOf stays -1.
    for (int k = 1; k <= count && static_cast<int>(table.rows.size()) < kQuanMatRowRoom; ++k) {
        if (!marked[k]) continue;
        rowOf[k] = static_cast<int>(table.rows.size());
        QuanMatRow row;
        row.peak = k;
        row.energy = energy[k];
        row.percent.assign(table.nuclides.size(), 0.0f);
        row.used.assign(table.nuclides.size(), false);
        row.uncertainty = ws.peaks[k].gammasPerSecondUncert;
        table.rows.push_back(row);
    }
    // Shares are added rather than set, since one block may list the same peak more than once.
    for (std::size_t b = 0; b < contents.blocks.size(); ++b) {
        if (columnOf[b] < 0) continue;
        for (const QuanMatPair& pair : contents.blocks[b].pairs) {
            const int peak = Shared(pair) ? peakAt(pair.energy) : 0;
            if (peak == 0 || rowOf[peak] < 0) continue;
            QuanMatRow& row = table.rows[static_cast<std::size_t>(rowOf[peak])];
            row.percent[static_cast<std::size_t>(columnOf[b])] += pair.percent;
            row.used[static_cast<std::size_t>(columnOf[b])] = true;
        }
    }
    // The total sums every column: shares of 60 and 45 give 105, so a total above 100 can appear.
    for (QuanMatRow& row : table.rows) {
        row.total = 0.0f;
        for (float p : row.percent) row.total += p;
    }
    return 1;
}

int BuildQuanMatTable(Workspace& ws, QuanMatTable& table) {
    return BuildQuanMatTable(ws, ws.workingDir / kQuanMatFile, table);
}

// Unlike Cells, the CSV always ends with the energy column. A zero or negative value becomes an
// empty cell, so an unused nuclide and a used share of 0 look the same.
std::string QuanMatCsv(const QuanMatTable& table) {
    std::string out = "\"Energy\",";
    for (const std::string& name : table.nuclides) out += CsvText(name) + ",";
    // Lines end in CR LF.
    out += "\"Total Used\",\"Peak Uncert.\",\"Energy\"\r\n";
    auto value = [](float v) { return v > 0.0f ? Printf("%6.1f,", v) : std::string(","); };
    for (const QuanMatRow& row : table.rows) {
        out += Printf("%6.1f,", row.energy);
        for (float p : row.percent) out += value(p);
        out += value(row.total);
        out += value(row.uncertainty);
        out += Printf("%6.1f\r\n", row.energy);
    }
    return out;
}

int ExportQuanMatCsv(Workspace& ws, const QuanMatTable& table) {
    const std::string text = QuanMatCsv(table);
    // A view over the string's bytes, valid only while text lives.
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()),
                                              text.size());
    // On failure, the path is also recorded in ws.unwrittenFiles besides being told.
    if (!WriteFileAtomically(ws.workingDir / kQuanMatCsvFile, bytes)) {
        ws.unwrittenFiles.push_back(ws.workingDir / kQuanMatCsvFile);
        ws.prompt.Tell("Cannot write \"QuanMat.csv\"", "Interference Matrix", kOk | kIconError);
        return 0;
    }
    return 1;
}

}  // namespace corvalites
