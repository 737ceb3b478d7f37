/*
 * Maps spectrum file extensions to reader format indices through one ordered table. The table
 * answers three questions: the format of an extension (its first matching row), the extension of a
 * format, and the file chooser's filter. FormatFromExtension sets ws.spectrum.format from a path.
 * It settles the shared "spc" by reading the file's first two 16-bit words and gives "spe" the
 * default format.
 */
#include "analysis/spectrum_format.h"

#include <array>
#include <fstream>

#include "platform/file_io.h"
#include "spectrum/spectrum_readers.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace {

// Extensions repeat across rows, but each format has exactly one row.
struct ExtensionRow {
    const char* extension;
    int format;
};

// In table order: the first row whose extension matches decides.
constexpr std::array<ExtensionRow, 17> kExtensions{{
    {"dat", kFormatNative},
    {"spc", kFormatSpectran},
    {"mca", kFormatS100},
    {"chn", kFormatChn},
    {"spc", kFormatOrtecSpc},
    {"txt", kFormatText},
    {"cnf", kFormatGenieCnf},
    {"s0", kFormatAptec},
    {"spm", kFormatNucleusPca2},
    {"ans", kFormatQuantum},
    {"dat", kFormatLabEquipment},
    {"spc", kFormatFieldspec},
    {"spe", kFormatExploranium},
    {"spt", kFormatPca3},
    {"spe", kFormatSampo90},
    {"iec", kFormatIec1455},
    {"spc", kFormatAspect},
}};

// Ortec SPC files start with the 16-bit words 1 and then 1 or 5.
bool LooksLikeOrtecSpc(const std::filesystem::path& path) {
    // A file that cannot be found is not Ortec, so its "spc" falls back to DefaultFormat.
    const auto found = FindFile(path);
    if (!found) return false;
    std::ifstream in(*found, std::ios::binary);
    unsigned char head[4] = {};
    // A file shorter than four bytes fails the read and is not Ortec.
    if (!in.read(reinterpret_cast<char*>(head), 4)) return false;
    // The words are little-endian: the bytes 01 00 05 00 give 1 and 5.
    const int first = head[0] | head[1] << 8;
    const int second = head[2] | head[3] << 8;
    return first == 1 && (second == 1 || second == 5);
}

}  // namespace

std::optional<int> FormatOfExtension(const std::string& extension) {
    // Matching ignores case, so "SPC" finds the first "spc" row, Spectran.
    const std::string lower = ToLowerAscii(extension);
    for (const auto& row : kExtensions)
        if (lower == row.extension) return row.format;
    return std::nullopt;
}

std::string ExtensionOfFormat(int format) {
    for (const auto& row : kExtensions)
        if (row.format == format) return row.extension;
    return {};
}

std::string SpectrumFilesFilter(int firstFormat) {
    std::string filter;
    const auto add = [&filter](int format) {
        const std::string extension = ExtensionOfFormat(format);
        // A format without a row adds no entry, even as firstFormat.
        if (extension.empty()) return;
        filter += std::string(FormatName(format)) + " Files (*." + extension + ")+*." + extension + "+";
    };
    add(firstFormat);
    // firstFormat is skipped here so that it appears only once. Every other format follows in
    // table order.
    for (const auto& row : kExtensions)
        if (row.format != firstFormat) add(row.format);
    return filter;
}

int FormatFromExtension(Workspace& ws, const std::filesystem::path& path, bool tellUser) {
    const std::string name = path.filename().string();
    const auto dot = name.rfind('.');
    // Both "spectrum" and "spectrum." count as having no extension.
    if (dot == std::string::npos || dot + 1 == name.size()) {
        if (tellUser) ws.prompt.Tell("This file has no extension");
        return 0;
    }
    const std::string extension = name.substr(dot + 1);
    const auto format = FormatOfExtension(extension);
    if (!format) {
        if (tellUser) ws.prompt.Tell("Unknown Spectrum data file extension:- " + extension);
        return 0;
    }
    const std::string lower = ToLowerAscii(extension);
    // The table lookup only rejects unknown extensions here. For example, "a.SPC" starting 01 00
    // 01 00 is set to Ortec SPC rather than the table's Spectran.
    if (lower == "spc")
        ws.spectrum.format =
            LooksLikeOrtecSpc(path) ? int{kFormatOrtecSpc} : int{ws.params.DefaultFormat};
    else if (lower == "spe")
        ws.spectrum.format = ws.params.DefaultFormat;
    else
        ws.spectrum.format = *format;
    return 1;
}

}  // namespace corvalites
