// Adds to the source listing the lines its nuclides lack, from the evaluated
// photon tables:
//
//   complete_listing LISTING OUTPUT TABLE_CSV...
//
// The tables are named in order of preference (DDEP first, then the LARA
// tables for the nuclides DDEP has not evaluated); OUTPUT may be LISTING
// itself. The result is checked by the listing's own parser before it is
// written, and the lines added per nuclide are printed.

#include <cstdio>
#include <string>
#include <vector>

#include "libraries/library_sources.h"
#include "libraries/listing_completion.h"
#include "platform/file_io.h"

using namespace corvalites;

namespace {

bool ReadText(const char* path, std::string& text) {
    const auto bytes = ReadWholeFile(path);
    if (!bytes) {
        std::fprintf(stderr, "cannot read %s\n", path);
        return false;
    }
    text.assign(bytes->begin(), bytes->end());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: complete_listing LISTING OUTPUT TABLE_CSV...\n");
        return 2;
    }
    std::string listing;
    if (!ReadText(argv[1], listing)) return 1;
    std::vector<tools::PhotonTable> tables;
    for (int i = 3; i < argc; ++i) {
        std::string csv, error;
        if (!ReadText(argv[i], csv)) return 1;
        auto table = tools::ParsePhotonTable(csv, &error);
        if (!table) {
            std::fprintf(stderr, "%s: %s\n", argv[i], error.c_str());
            return 1;
        }
        tables.push_back(std::move(*table));
    }
    std::string error;
    const auto completed = tools::CompleteListing(listing, tables, &error);
    if (!completed) {
        std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
        return 1;
    }
    if (!tools::ParseSourceListing(completed->text, &error)) {
        std::fprintf(stderr, "the completed listing is not valid: %s\n", error.c_str());
        return 1;
    }
    const std::vector<std::uint8_t> bytes(completed->text.begin(), completed->text.end());
    if (!WriteFileAtomically(argv[2], bytes)) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    for (const std::string& n : completed->perNuclide) std::printf("%s\n", n.c_str());
    std::printf("%d lines added\n", completed->added);
    return 0;
}
