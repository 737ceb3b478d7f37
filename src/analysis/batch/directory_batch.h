#pragma once
// Forming a batch from a directory: every spectrum of the current format
// whose channel count is one of the usual sizes.

#include <filesystem>
#include <string>
#include <vector>

namespace corvalites {

struct Workspace;
class BatchObserver;

// The names (sorted) of the files in `directory` with the extension of
// `format` (letter case aside) that are larger than 2048 bytes and declare
// 1024, 2048, 4096, 8192 or 16384 channels. Nothing is opened as the current
// spectrum.
std::vector<std::string> FindBatchSpectra(const std::filesystem::path& directory, int format);

// Writes "batchspc.$$$" in the working directory with the spectra of
// `directory` in the current spectrum format. Returns how many were listed,
// or -1 when no list was written ("No Spectra data files found", a list
// that cannot be written).
int BuildDirectoryBatch(Workspace& ws, const std::filesystem::path& directory);

// The analyse-all choice of the open dialogue: asks to analyse the
// directory (and, when no results are being kept, whether to go on), builds
// the list and runs it. Returns 0 when not run, else RunBatch's result.
int AnalyseDirectory(Workspace& ws, const std::filesystem::path& directory,
                     BatchObserver* observer = nullptr);

// "Do you want to Continue ?" when neither the database nor the numbered or
// named reports keep the results; false when the user says No.
bool ConfirmResultsNotSaved(Workspace& ws, const std::string& question);

}  // namespace corvalites
