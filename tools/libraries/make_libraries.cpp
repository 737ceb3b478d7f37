// Builds the default libraries from the project's source listing:
//
//   make_libraries nuclide_sources.csv OUTPUT_DIR
//
// writes "Environmental.lib" (analysis), "EnvSearch.lib" (peak search),
// "EnvLOD.lib" (limits of detection) and "Sum Peaks Library.txt" into
// OUTPUT_DIR (the LIBRARIES folder of the example working directory, where
// they are committed; the nuclides tests check that this tool reproduces
// them byte for byte).

#include <cstdio>
#include <filesystem>

#include "libraries/library_sources.h"
#include "platform/file_io.h"

using namespace corvalites;

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_libraries SOURCE_LISTING OUTPUT_DIR\n");
        return 2;
    }
    const auto text = ReadWholeFile(argv[1]);
    if (!text) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    std::string error;
    const auto listing = tools::ParseSourceListing(std::string(text->begin(), text->end()), &error);
    if (!listing) {
        std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
        return 1;
    }
    const std::filesystem::path out = argv[2];
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    for (const tools::ShippedFile& file : tools::ShippedLibraryFiles(*listing)) {
        if (file.bytes.empty() || !WriteFileAtomically(out / file.name, file.bytes)) {
            std::fprintf(stderr, "cannot write %s\n", (out / file.name).c_str());
            return 1;
        }
        std::printf("%-24s %7zu bytes\n", file.name.c_str(), file.bytes.size());
    }
    std::printf("%zu nuclides, %zu cascade sum peaks\n", listing->nuclides.size(),
                listing->sums.size());
    return 0;
}
