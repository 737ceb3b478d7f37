#pragma once
// The reader of each spectrum format. A reader fills the current spectrum from
// a whole file image and returns the number of channels, or a value below 1.

#include <cstdint>
#include <span>

namespace corvalites {

struct Workspace;

using SpectrumReader = int (*)(Workspace& ws, std::span<const std::uint8_t> file);

// nullptr for a format that has no reader in this build.
SpectrumReader ReaderFor(int format);

// Display name of a format ("Ortec CHN"), for messages.
const char* FormatName(int format);

}  // namespace corvalites
