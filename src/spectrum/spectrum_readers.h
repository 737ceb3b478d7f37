#pragma once
// The reader of each spectrum format. A reader turns a whole file image into
// a SpectrumRead; it needs no workspace.

#include <cstdint>
#include <span>

#include "spectrum/spectrum_read.h"

namespace corvalites {

using SpectrumReader = SpectrumRead (*)(std::span<const std::uint8_t> file,
                                        const SpectrumReadOptions& options);

// nullptr for a format that has no reader in this build.
SpectrumReader ReaderFor(int format);

// Display name of a format ("Ortec CHN"), for messages.
const char* FormatName(int format);

}  // namespace corvalites
