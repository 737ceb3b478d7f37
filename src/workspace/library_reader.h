#pragma once
// The sequential reader: delivers the nuclides of a library file one by one
// into its staging record and line buffer. The peak search and the limits of
// detection read their libraries this way; loading the analysis library uses
// it too.
//
//   LibraryReader reader;
//   for (int end = reader.Open(ws, name); end == 0; end = reader.Next())
//       use(reader.record(), reader.lines());

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "workspace/library_codec.h"
#include "workspace/nuclide_library.h"

namespace corvalites {

struct Workspace;

class LibraryReader {
  public:
    // Reads the file of that name in "LIBRARIES" and delivers its first
    // nuclide. Returns 0 when a nuclide was delivered, 1 at the end or on
    // error. The whole file is checked first, so a damaged file delivers
    // nothing: a line count outside 0-200 refuses it; a last record cut short
    // is left out with a warning. A second Open replaces the first.
    int Open(Workspace& ws, const std::string& name);
    // Delivers the following nuclide; same results.
    int Next();
    // Releases the file. Open and reaching the end do not need it.
    void Close();

    bool failed() const { return failed_; }  // Open ended on an error
    const NuclideRecord& record() const { return current_.record; }
    std::span<const StagedLine> lines() const { return current_.lines; }

  private:
    int Deliver();

    std::vector<std::uint8_t> bytes_;
    std::size_t position_ = 0;
    std::size_t end_ = 0;  // the first byte not to read
    LibraryVersion version_ = LibraryVersion::Current;
    DecodedNuclide current_;
    bool failed_ = false;
};

}  // namespace corvalites
