#pragma once
// What a parallel batch and its processes share: the names of the files and
// variables they pass things by, and the small helpers both sides use.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace corvalites::batch_jobs {

inline constexpr const char* kLogName = "corvalites.log";
inline constexpr const char* kJobOutputName = "job-output.$$$";
// Beside a spectrum's outputs: how it ended and the files it could not write.
inline constexpr const char* kOutcomeName = "outcome.$$$";
inline constexpr const char* kDeferredRowsName = "dbrows.$$$";
inline constexpr const char* kFormatVariable = "CORVALITES_BATCH_FORMAT";
// Which share a process has ("J/N": every N-th spectrum from the J-th, from
// 0) and the batch's working directory.
inline constexpr const char* kShareVariable = "CORVALITES_BATCH_SHARE";
inline constexpr const char* kHomeVariable = "CORVALITES_BATCH_HOME";
// In the batch's scratch root: how many spectra have been taken back, or
// kTurnsEnded once the batch takes back no more.
inline constexpr const char* kTurnName = "turn.$$$";
inline constexpr const char* kTurnsEnded = "ended";
inline constexpr const char* kPartSuffix = ".part";
// A process tells the batch of each finished spectrum by a byte on its
// descriptor 3 when this is set; the batch still looks every so often, for
// processes that end.
inline constexpr const char* kNotifyVariable = "CORVALITES_BATCH_NOTIFY";
inline constexpr int kNotifyFd = 3;
inline constexpr auto kPollInterval = std::chrono::milliseconds(5);

std::span<const std::uint8_t> Bytes(const std::string& text);

// A file of the scratch directory, read back at once by the batch: no need
// to wait for the disk as the files that stay do.
bool WriteScratchFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

// Names a spectrum's process never hands back as a file: markers, scratch
// files and the log (appended instead).
bool StaysInScratch(const std::string& name);

// The folder of the share's n-th spectrum (from 1), in the process's directory.
std::string SpectrumFolder(std::size_t n);

}  // namespace corvalites::batch_jobs
