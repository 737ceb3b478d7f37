// Saving the current spectrum as a native spectral data file, and the
// save-before-replace question. The layout is described in native_reader.cpp.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>
#include <optional>
#include <string>

#include "platform/byte_cursor.h"
#include "platform/file_io.h"
#include "platform/plain_names.h"
#include "spectrum/spectrum_file.h"
#include "spectrum/spectrum_readers.h"
#include "workspace/defaults_file.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace fs = std::filesystem;
namespace {

constexpr std::size_t kCalibrationAt = kSampleInfoSize;
constexpr std::size_t kEfficiencyAt = kCalibrationAt + kCalibrationRecordSize;
constexpr std::size_t kChannelsAt = kEfficiencyAt + 256;
constexpr int kLargestWordCount = 65534;

void WriteEfficiencyBlock(ByteWriter& w, const EfficiencyPoints& points) {
    if (points.count < 1) return;  // 256 zero bytes: no points
    w.u16(kEfficiencyAt, kBlockMarker);
    w.i16(kEfficiencyAt + 2,
          static_cast<std::int16_t>(std::min(points.count, kStoredEfficiencyPoints)));
    for (int i = 0; i < kStoredEfficiencyPoints; ++i) {
        w.f32(kEfficiencyAt + 4 + 4 * i, points.energy[i]);
        w.f32(kEfficiencyAt + 88 + 4 * i, points.efficiency[i]);
        w.f32(kEfficiencyAt + 172 + 4 * i, points.uncertainty[i]);
    }
}

// The name a save starts from: the numbered name, or the current file name
// with its extension (after the last '.') replaced by ".dat".
std::string FormedName(const Workspace& ws) {
    if (ws.params.SpectrumNumber >= 1) {
        char number[16];
        std::snprintf(number, sizeof number, "%04d", ws.params.SpectrumNumber);
        return ws.params.NumberedPrefix.str() + number + ".dat";
    }
    std::string name = ws.spectrum.fileName;
    const auto dot = name.rfind('.');
    if (dot != std::string::npos) name.erase(dot);
    return name.empty() ? std::string() : name + ".dat";
}

bool HasDatExtension(const fs::path& path) {
    const std::string name = ToLowerAscii(path.filename().string());
    return name.size() > 4 && name.ends_with(".dat");
}

bool SameFile(const fs::path& a, const fs::path& b) {
    if (a.empty() || b.empty()) return false;
    std::error_code ec;
    return fs::equivalent(a, b, ec) && !ec;
}

// The save dialogue. The chosen folder becomes the spectra directory and the
// chosen name the current file name; the parameters are saved.
std::optional<fs::path> ChooseTarget(Workspace& ws, const std::string& name) {
    if (!ws.dialogs) return std::nullopt;  // unattended: nobody to choose
    fs::path start = ws.params.SpectraDir.str();
    if (start.empty()) start = ws.currentSpectraDir;
    auto chosen =
        ws.dialogs->ChooseSaveFile("Save Spectral Data File", "Spectrum File (*.dat)", start, name);
    if (!chosen) return std::nullopt;
    fs::path path = *chosen;
    std::string file = path.filename().string();
    if (file.find('.') == std::string::npos) {
        file += ".dat";
        path.replace_filename(file);
    }
    ws.currentSpectraDir = path.parent_path();
    std::string dir = path.parent_path().string();
    if (!dir.empty() && dir.back() != '/') dir += '/';
    // A directory too long for the parameter field is used but not stored cut.
    if (dir.size() < ws.params.SpectraDir.bytes.size()) ws.params.SpectraDir.set(dir);
    ws.spectrum.fileName = file;
    (void)SaveDefaults(ws);  // told there; only the remembered directory is lost
    return path;
}

void AfterSave(Workspace& ws, const fs::path& path) {
    SpectrumRecord& s = ws.spectrum;
    s.savedPath = path;
    if (ws.params.SpectrumNumber >= 1) {
        if (ws.params.SpectrumNumber < std::numeric_limits<std::int16_t>::max())
            ++ws.params.SpectrumNumber;
        (void)SaveDefaults(ws);  // told there; the spectrum itself was saved
    }
    s.modified = false;
    // An acquisition left in "untitled.cnf" has now been saved properly.
    if (s.format == kFormatGenieCnf && s.displayName == "untitled.cnf") {
        std::error_code ec;
        fs::remove(ws.currentOtherSpectraDir / "untitled.cnf", ec);
    }
    if (!ws.params.AutoSaveAnalysePrint) ws.status.Show("Spectral data saved");
    s.displayName = path.filename().string();
    ws.params.DisplayName.set(s.displayName);
}

}  // namespace

std::int16_t CountFormatFor(const SpectrumRecord& spectrum) {
    const int n = std::clamp<int>(spectrum.info.NumChannels, 0, kMaxChannels);
    for (int i = 2; i < n; ++i) {
        const double c = spectrum.counts[i];
        // Negative, fractional or too large counts (and NaN) need floats.
        if (!(c >= 0.0 && c <= kLargestWordCount) || c != std::trunc(c)) return kCountsFloat;
    }
    return kCountsUInt16;
}

std::vector<std::uint8_t> EncodeNativeSpectrum(const SpectrumRecord& spectrum,
                                               bool backgroundTrailer) {
    const int n = std::clamp<int>(spectrum.info.NumChannels, 0, kMaxChannels);
    const std::int16_t type = CountFormatFor(spectrum);
    const bool words = type == kCountsUInt16;
    const std::size_t channelBytes = static_cast<std::size_t>(n) * (words ? 2 : 4);
    std::vector<std::uint8_t> image(kChannelsAt + channelBytes +
                                    (backgroundTrailer ? 2 + kBackgroundRecordSize : 0));
    ByteWriter w(image);

    SampleInfo info = spectrum.info;
    info.DetectorFile = 0;
    info.DataType = type;
    const auto header = EncodeSampleInfo(info);
    std::copy(header.begin(), header.end(), image.begin());
    const auto calibration = EncodeCalibration(spectrum.calibration);
    std::copy(calibration.begin(), calibration.end(), image.begin() + kCalibrationAt);
    WriteEfficiencyBlock(w, spectrum.efficiencyPoints);

    if (words) {
        for (int i = 2; i < n; ++i)
            w.u16(kChannelsAt + 2 * static_cast<std::size_t>(i),
                  static_cast<std::uint16_t>(spectrum.counts[i]));
    } else {
        for (int i = 0; i < n; ++i)
            w.f32(kChannelsAt + 4 * static_cast<std::size_t>(i),
                  static_cast<float>(spectrum.counts[i]));
    }
    if (backgroundTrailer) {
        const std::size_t at = kChannelsAt + channelBytes;
        w.u16(at, kBlockMarker);
        const auto background = EncodeBackground(spectrum.background);
        std::copy(background.begin(), background.end(), image.begin() + at + 2);
    }
    return image;
}

int WriteSpectrumFile(Workspace& ws, bool askName, bool withBackground, bool overwrite) {
    SpectrumRecord& s = ws.spectrum;
    if (askName && !s.present) return 0;
    if (!IsValidChannelCount(s.info.NumChannels)) {
        ws.prompt.Tell("There is no spectrum to save", "", kOk | kIconWarning);
        return 0;
    }
    std::string name = FormedName(ws);
    if (name.empty() && !askName) {
        ws.prompt.Tell("The spectrum has no file name to save it under", "", kOk | kIconWarning);
        return 0;
    }

    bool useDialog = askName;
    for (;;) {
        fs::path path;
        if (useDialog) {
            const auto chosen = ChooseTarget(ws, name);
            if (!chosen) return 0;
            path = *chosen;
            name = path.filename().string();
        } else {
            path = ws.currentSpectraDir / name;
        }
        const bool formedName = !useDialog;
        useDialog = true;  // every failure below goes back to the dialogue

        // The prefix and the file name come from parameters and files: they
        // must not lead the save out of the spectra directory.
        if (formedName && !IsPlainFileName(name)) {
            ws.prompt.Tell("The name " + name + " cannot be used for a spectrum file", "",
                           kOk | kIconWarning);
            continue;
        }

        if (!HasDatExtension(path)) {
            ws.prompt.Tell("The filename extension:- DAT should be used", "", kOk | kIconWarning);
            continue;
        }
        const bool isSource = SameFile(path, s.sourcePath);
        if (isSource && s.format != kFormatNative) {
            ws.prompt.Tell("The spectrum was read from " + name + ", a " + FormatName(s.format) +
                               " file; saving it here would overwrite that file. Choose "
                               "another name",
                           "", kOk | kIconWarning);
            continue;
        }
        // An unattended save updates the file it analysed without asking.
        const bool silentUpdate = isSource && ws.run.automated;
        if (!overwrite && !silentUpdate && FileExists(path) &&
            !ws.prompt.AskYes("Update the existing file:- " + name + " ?",
                              "The Spectrum data file already exists", kAnswerNo))
            continue;

        const SampleInfo before = s.info;
        const std::time_t now = std::time(nullptr);
        s.info.SaveDate = DateOf(now);
        s.info.SaveTime = TimeOf(now);
        const bool trailer = withBackground && ws.params.BkgSubtract;
        if (!WriteFileAtomically(path, EncodeNativeSpectrum(s, trailer))) {
            s.info = before;  // nothing was written
            ws.prompt.Tell("Error Creating:- " + path.string(), "", kOk | kIconError);
            continue;
        }

        // The record now matches the file written (DetectorFile stays as it was).
        s.info.DataType = CountFormatFor(s);
        if (s.info.DataType == kCountsUInt16) s.counts[0] = s.counts[1] = 0.0;
        AfterSave(ws, path);
        return 1;
    }
}

int PromptSaveSpectrum(Workspace& ws) {
    SpectrumRecord& s = ws.spectrum;
    if (!s.modified || s.fileName.empty()) return 1;
    const int answer = ws.prompt.Ask("Save changes to Spectrum file:- " + s.fileName + "?", "",
                                     kYesNoCancel, kAnswerYes);
    if (answer == kAnswerCancel) return 0;
    if (answer == kAnswerYes) return WriteSpectrumFile(ws, true, true, false) ? 1 : 0;
    s.modified = false;
    return 1;
}

}  // namespace corvalites
