#pragma once
// Writing the current spectrum as a plain text file that spreadsheets read
// and that the Text reader reads back with the same TextHeaderLines and
// TextChannelsPerLine.

#include <string>

namespace corvalites {

struct Workspace;
struct SpectrumRecord;

// The channel lines: each starts with its first channel "%5d", then up to
// `channelsPerLine` counts "%9.0f" (limited to 1..16), and ends "\r\n".
std::string TextChannelLines(const SpectrumRecord& spectrum, int channelsPerLine);

// The header: with TextHeaderLines above 1 the lines of "spctxt.tpl" in the
// working directory, cut or padded with empty lines to exactly
// TextHeaderLines, so that the reader skips the header and nothing else.
// Without the template, or with TextHeaderLines 1, as many empty lines.
std::string TextHeaderLines(const Workspace& ws);

// The whole file as SaveTextSpectrum writes it.
std::string EncodeTextSpectrum(const Workspace& ws);

// The Save Spectrum in text format command. Returns 1 when a file was
// written, 0 when nothing was (no spectrum, no dialogue, cancelled).
[[nodiscard]] int SaveTextSpectrum(Workspace& ws);

}  // namespace corvalites
