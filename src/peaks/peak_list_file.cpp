/*
 * Writes the peak list to a fixed-size binary file in the working directory and reads it back for
 * the same spectrum. Encoding and decoding share two tables that map each PeakRecord field to the
 * byte offset of its 500-entry array, so the field of entry i sits at that offset plus 4i. Saving
 * refuses lists or names that do not fit, and then deletes any older file. Loading checks the
 * marker, name, file times and centroids on a copy before replacing the list, and only then marks
 * the search and the fit done.
 */
#include "peaks/peak_list_file.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "peaks/peak_list_edit.h"
#include "platform/byte_cursor.h"
#include "platform/file_io.h"
#include "platform/plain_names.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace {

constexpr std::size_t kNameOffset = 4;
constexpr std::size_t kCountOffset = 36;

// Pointers to members let one loop read or write every field of a type, so encode and decode
// cannot disagree on the layout.
struct FloatField {
    std::size_t offset;
    float PeakRecord::*member;
};
struct IntField {
    std::size_t offset;
    std::int32_t PeakRecord::*member;
};

// These offsets must match the layout in the header; each array is 500 four-byte values, hence the
// steps of 2000.
constexpr FloatField kFloatFields[] = {
    {40, &PeakRecord::centroid},
    {14040, &PeakRecord::significance},
    {16040, &PeakRecord::netArea},
    {18040, &PeakRecord::netAreaUncert},
    {20040, &PeakRecord::gammasPerSecond},
    {22040, &PeakRecord::gammasPerSecondUncert},
    {24040, &PeakRecord::fwhm},
    {26040, &PeakRecord::goodnessOfFit},
};
constexpr IntField kIntFields[] = {
    {2040, &PeakRecord::nearestChannel},   {4040, &PeakRecord::regionStart},
    {6040, &PeakRecord::regionEnd},        {8040, &PeakRecord::peakStart},
    {10040, &PeakRecord::peakEnd},         {12040, &PeakRecord::continuumCode},
    {28040, &PeakRecord::libraryEnergy},   {30040, &PeakRecord::fixedPosition},
    {32040, &PeakRecord::libraryInserted}, {34040, &PeakRecord::fitted},
};

std::filesystem::path FilePath(const Workspace& ws) {
    return ws.workingDir / kPeakListFileName;
}

// A file that cannot hold this analysis must not survive it.
void RemoveOlderFile(const Workspace& ws) {
    std::error_code ec;
    if (const auto found = FindFile(FilePath(ws))) std::filesystem::remove(*found, ec);
}

// MCA spectra never restore; Genie CNF spectra restore only when their header is used.
bool SpectrumMayRestore(const Workspace& ws) {
    const SpectrumRecord& s = ws.spectrum;
    if (s.format == kFormatFromMca) return false;
    return !(s.format == kFormatGenieCnf && ws.params.IgnoreHeader);
}

// Centroids are used as channel indexes and the list must stay ordered.
bool CentroidsFit(const std::vector<PeakRecord>& peaks, int count, int channels) {
    float previous = 0.0f;
    for (int k = 1; k <= count; ++k) {
        const float c = peaks[static_cast<std::size_t>(k)].centroid;
        if (!std::isfinite(c) || c < 0.0f || c >= static_cast<float>(channels)) return false;
        if (k > 1 && c < previous) return false;
        previous = c;
    }
    return true;
}

// Non-finite floats become 0 and channel fields are clamped to 0..channels-1 (to 0 when there are
// no channels); the flag fields are left as read.
void Sanitise(PeakRecord& peak, int channels) {
    for (const FloatField& f : kFloatFields)
        if (!std::isfinite(peak.*f.member)) peak.*f.member = 0.0f;
    const int last = std::max(0, channels - 1);
    for (std::int32_t* v :
         {&peak.nearestChannel, &peak.regionStart, &peak.regionEnd, &peak.peakStart, &peak.peakEnd})
        *v = std::clamp(*v, 0, last);
}

}  // namespace

std::vector<std::uint8_t> EncodePeakListFile(const PeakList& list, const std::string& name) {
    std::vector<std::uint8_t> bytes(kPeakListFileSize, 0);
    ByteWriter w(bytes);
    // The marker -1 is the first thing LoadPeakList checks.
    w.i32(0, -1);
    std::array<char, kStoredNameSize> text{};
    // At most 31 characters are copied, so byte 31 stays NUL; a 40-character name keeps its first
    // 31.
    std::copy_n(name.begin(), std::min(name.size(), kStoredNameSize - 1), text.begin());
    w.chars(kNameOffset, text);
    w.i32(kCountOffset, list.count);
    for (int i = 0; i < kStoredPeakEntries; ++i) {
        const PeakRecord& peak = list[i];
        // Entry 3's centroid, for example, lands at 40 + 12 = 52.
        const std::size_t at = 4 * static_cast<std::size_t>(i);
        for (const FloatField& f : kFloatFields) w.f32(f.offset + at, peak.*f.member);
        for (const IntField& f : kIntFields) w.i32(f.offset + at, peak.*f.member);
    }
    return bytes;
}

int SavePeakList(Workspace& ws) {
    const PeakList& list = ws.peaks;
    const std::string& name = ws.spectrum.fileName;
    std::string refusal;
    // The count is checked before the name, so an oversized list reports that reason even when the
    // name is also bad.
    if (list.count > kMaxStoredPeaks)
        refusal = "The Peak list was not saved: \"" + std::string(kPeakListFileName) +
                  "\" holds at most 499 Peaks and " + std::to_string(list.count) + " were found";
    else if (name.empty() || name.size() >= kStoredNameSize)
        refusal = "The Peak list was not saved: the spectrum file name \"" + name +
                  "\" does not fit in \"" + kPeakListFileName + "\" (at most 31 characters)";
    if (!refusal.empty()) {
        // Without this removal, a stale list for the same spectrum name could be restored later in
        // place of this analysis.
        RemoveOlderFile(ws);
        ws.prompt.Tell(refusal, "Peak list", kOk | kIconWarning);
        return 0;
    }
    if (!WriteFileAtomically(FilePath(ws), EncodePeakListFile(list, name))) {
        ws.unwrittenFiles.push_back(FilePath(ws));
        ws.prompt.Tell("Could not write " + FilePath(ws).string(), "", kOk | kIconError);
        return 0;
    }
    return 1;
}

int LoadPeakList(Workspace& ws) {
    if (!SpectrumMayRestore(ws)) return 0;
    const auto path = FindFile(FilePath(ws));
    const auto bytes = path ? ReadWholeFile(*path) : std::nullopt;
    if (!bytes) return 0;
    ByteReader r(*bytes);
    // Each early return leaves the current list untouched.
    if (r.i32(0) != -1) return 0;
    const auto text = r.chars<kStoredNameSize>(kNameOffset);
    if (!r.ok()) return 0;
    const std::string stored(text.data(), std::find(text.begin(), text.end(), '\0'));
    if (!SameNameIgnoringCase(stored, ws.spectrum.fileName)) return 0;

    // A list saved before the spectrum file last changed may not describe it.
    const auto listTime = LastWriteTime(*path);
    const auto spectrumTime =
        ws.spectrum.sourcePath.empty() ? std::nullopt : LastWriteTime(ws.spectrum.sourcePath);
    // Missing times also refuse; equal times are accepted.
    if (!listTime || !spectrumTime || *listTime < *spectrumTime) return 0;

    PeakList& list = ws.peaks;
    // Only a file that passed the name and time checks but is too short clears the list.
    if (bytes->size() < kPeakListFileSize) {
        ClearPeakList(ws);
        return 0;
    }
    // A stored count of 600, for example, becomes 499; a negative count is rejected.
    const int count = std::min(r.i32(kCountOffset), kMaxStoredPeaks);
    if (count < 0) return 0;

    // Decoding works on a copy, so a failure below leaves the list as it was; fields not in the
    // file keep their current values.
    std::vector<PeakRecord> peaks(list.entries.begin(), list.entries.begin() + kStoredPeakEntries);
    for (int i = 0; i < kStoredPeakEntries; ++i) {
        PeakRecord& peak = peaks[static_cast<std::size_t>(i)];
        const std::size_t at = 4 * static_cast<std::size_t>(i);
        for (const FloatField& f : kFloatFields) peak.*f.member = r.f32(f.offset + at);
        for (const IntField& f : kIntFields) peak.*f.member = r.i32(f.offset + at);
    }
    const int channels = ws.spectrum.info.NumChannels;
    if (!r.ok() || !CentroidsFit(peaks, count, channels)) return 0;

    // Entry 0 and the entries beyond the count hold no peak.
    peaks[0] = PeakRecord{};
    for (int k = count + 1; k < kStoredPeakEntries; ++k)
        peaks[static_cast<std::size_t>(k)] = PeakRecord{};
    for (PeakRecord& peak : peaks) Sanitise(peak, channels);
    std::copy(peaks.begin(), peaks.end(), list.entries.begin());
    list.count = count;
    ws.fitting.searchDone = true;
    ws.fitting.peaksFitted = true;
    return 1;
}

}  // namespace corvalites
