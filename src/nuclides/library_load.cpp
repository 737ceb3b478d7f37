/*
 * Reads a named library record by record into a new NuclideLibrary, capped by the nuclide and line
 * limits, and warns when records remained unread.
 */
#include "nuclides/library_load.h"

#include <algorithm>

#include "workspace/library_reader.h"
#include "workspace/workspace.h"

namespace corvalites {

int LoadAnalysisLibrary(Workspace& ws, const std::string& name) {
    ws.status.Show("Reading Analysis Library");
    LibraryReader reader;
    int end = reader.Open(ws, name);
    if (reader.failed()) {
        ws.status.Show("Failed to Read Analysis Library");
        return 0;
    }
    // Built aside and swapped in whole, so a failure leaves the old one.
    NuclideLibrary library;
    library.name = name;
    // end stays 0 while records remain, so an end of 0 after the loop means a limit stopped the
    // reading. The last nuclide taken may keep only the lines that still fit.
    while (end == 0 && library.nuclideCount() < kLoadNuclideLimit &&
           library.lineCount() < kLoadLineLimit) {
        auto lines = reader.lines();
        const auto room = static_cast<std::size_t>(kLoadLineLimit - library.lineCount());
        AppendNuclide(library, reader.record(), lines.first(std::min(lines.size(), room)));
        end = reader.Next();
    }
    if (end == 0) ws.prompt.Tell("Warning - Library was too big", {}, kOk | kIconWarning);
    ws.library = std::move(library);
    return 1;
}

}  // namespace corvalites
