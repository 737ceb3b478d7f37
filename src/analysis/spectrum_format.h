#pragma once
// Choosing the reader of a spectrum file from its extension.

#include <filesystem>
#include <optional>
#include <string>

namespace corvalites {

struct Workspace;

// The format index of an extension (lower-cased, without the dot) before the
// "spc"/"spe" rules, or nullopt for an unknown one.
std::optional<int> FormatOfExtension(const std::string& extension);

// The extension (lower-case, without the dot) files of a format carry;
// empty for a format that has none (read from an analyser).
std::string ExtensionOfFormat(int format);

// The file chooser's filter of every format that has files, the given
// format's entry first: "Ortec CHN Files (*.chn)+*.chn+...".
std::string SpectrumFilesFilter(int firstFormat);

// Sets the spectrum's format from the path's extension. "spc" files whose
// first two 16-bit words are 1 and then 1 or 5 are Ortec SPC; other "spc" and
// all "spe" files take DefaultFormat. Returns 0 for a missing or unknown
// extension, telling the user only when tellUser is set.
int FormatFromExtension(Workspace& ws, const std::filesystem::path& path, bool tellUser);

}  // namespace corvalites
