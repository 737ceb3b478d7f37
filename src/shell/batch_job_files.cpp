/*
 * Small helpers that a parallel batch and its processes share: a byte view of a string, a binary
 * file write that truncates, the test for names that stay in scratch, and the folder name of each
 * spectrum.
 */
#include "shell/batch_job_files.h"

#include <cstdio>
#include <fstream>

namespace corvalites::batch_jobs {
namespace fs = std::filesystem;

std::span<const std::uint8_t> Bytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

bool WriteScratchFile(const fs::path& path, std::span<const std::uint8_t> bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return static_cast<bool>(out);
}

bool StaysInScratch(const std::string& name) {
    return name == kLogName || (name.size() > 4 && name.ends_with(".$$$"));
}

std::string SpectrumFolder(std::size_t n) {
    char dir[32];
    // The number is zero-padded to five digits, so n = 7 gives "spectrum00007" and n = 123456
    // gives "spectrum123456".
    std::snprintf(dir, sizeof dir, "spectrum%05zu", n);
    return dir;
}

}  // namespace corvalites::batch_jobs
