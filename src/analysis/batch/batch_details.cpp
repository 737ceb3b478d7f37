/*
 * Keeps one editable record per spectrum of a batch, built from the file headers of either chosen
 * files (Selected) or the numbered files Bat_0001.dat upward in the current spectra directory
 * (Numbered). records_ and sources_ are filled side by side, so row i of the table is also the
 * file at sources_[i]. Edit, the SetCommon calls and the CopyToAll calls change only the records
 * and set modified_. Close then offers UpdateFiles, which writes each record back into its own
 * file and, in a numbered batch, also under the record's new name. Analyse writes the records'
 * file names as the batch list and sets the run to analyse.
 */
#include "analysis/batch/batch_details.h"

#include <cmath>
#include <cstdio>

#include "analysis/batch/batch_list.h"
#include "analysis/parameters/defaults_load.h"
#include "calibration/calibration_file.h"
#include "platform/file_io.h"
#include "platform/plain_names.h"
#include "workspace/date_time.h"
#include "workspace/detector_calibration.h"
#include "workspace/sample_info.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace fs = std::filesystem;
namespace {

// Shown in a table cell for empty text, a geometry of 0 or less, or a sample size of 0 or less.
constexpr const char* kNotAvailable = "N/A";

std::string Cut(std::string text, std::size_t width) {
    if (text.size() > width) text.resize(width);
    return text;
}

// snprintf cuts any text past 159 characters and always ends the buffer with a terminator, so an
// overlong result comes back short rather than overrunning.
std::string Format(const char* format, auto... values) {
    char text[160];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

// Only the first kSampleInfoSize bytes are decoded. A missing file, or one shorter than that,
// gives nullopt.
std::optional<SampleInfo> ReadHeader(const fs::path& path) {
    const auto bytes = ReadWholeFile(path);
    if (!bytes || bytes->size() < kSampleInfoSize) return std::nullopt;
    return DecodeSampleInfo(std::span<const std::uint8_t, kSampleInfoSize>(bytes->data(),
                                                                           kSampleInfoSize));
}

// The description takes the place of the title when the header has one. Date and time are filled
// only when the day is non-zero, so a zero day leaves both empty, Lines shows N/A and UpdateOne
// writes them back as zeroed stamps.
BatchSampleRecord RecordOf(const SampleInfo& info, const fs::path& file, int index) {
    BatchSampleRecord r;
    r.geometry = info.GeomNum;
    r.index = static_cast<std::int16_t>(index);
    r.sampleNumber = info.SampleNum;
    r.sampleSize = info.SampleSize;
    r.description = HasDescription(info) ? DescriptionText(info) : TitleText(info);
    r.sizeUnits = Cut(info.SizeUnits.str(), 6);
    r.fileName = Cut(file.stem().string(), 32);
    if (info.SampleDate.day != 0) r.sampleDate = FormatDate(info.SampleDate);
    if (info.SampleDate.day != 0) r.sampleTime = FormatTime(info.SampleTime);
    return r;
}

}  // namespace

// For example, 7 gives Bat_0007.dat. The numbers go up to kMaxBatchSamples, and past 9999 the
// number prints all of its digits.
std::string NumberedBatchName(int number) {
    return Format("Bat_%04d.dat", number);
}

const std::array<const char*, 7>& BatchDetailsSession::Headings() {
    static const std::array<const char*, 7> headings = {
        "Sample no.", "Description", "Sample Date", "Time", "Geom no.", "Sample Size", "Filename"};
    return headings;
}

std::optional<BatchDetailsSession> BatchDetailsSession::OpenSelected(
    Workspace& ws, const fs::path& directory, const std::vector<std::string>& names) {
    // Too many names are refused before any file is read.
    if (static_cast<int>(names.size()) > kMaxBatchSamples) {
        ws.prompt.Tell("Can not read this many Samples");
        return std::nullopt;
    }
    BatchDetailsSession session(ws, BatchKind::Selected, directory);
    ws.status.Show("Reading Selected Spectra data files");
    int otherDetector = 0;  // the detector whose defaults the batch loaded
    for (const std::string& name : names) {
        const fs::path path = directory / name;
        // A name that is not a plain file name is treated like an unreadable header, and the first
        // failure abandons the whole session.
        const auto info = IsPlainFileName(name) ? ReadHeader(path) : std::nullopt;
        if (!info) {
            ws.prompt.Tell("Error reading " + path.string());
            return std::nullopt;
        }
        const int det = info->DetNum;
        // With SetDefaultsFromDetector, a file from detector 1 to 99 other than the current one
        // loads that detector's defaults, and only one such detector is allowed. Example: with
        // current detector 1 and files from 2, 2 and 3, the defaults of detector 2 load and the
        // third file ends the session.
        if (ws.params.SetDefaultsFromDetector && det >= 1 && det <= 99 &&
            det != ws.params.DetectorNumber) {
            if (otherDetector != 0 && det != otherDetector) {
                ws.prompt.Tell("File:- " + name + " appears to come from a different detector number",
                               "All Spectra in a batch should come from the same detector");
                return std::nullopt;
            }
            otherDetector = det;
            (void)LoadDefaults(ws, det);  // told there; the records are read either way
        }
        // index is the record's row, the same position its path takes in sources_.
        session.records_.push_back(
            RecordOf(*info, path, static_cast<int>(session.records_.size())));
        session.sources_.push_back(path);
    }
    return session;
}

std::optional<BatchDetailsSession> BatchDetailsSession::OpenNumbered(Workspace& ws) {
    BatchDetailsSession session(ws, BatchKind::Numbered, ws.currentSpectraDir);
    // Stops at the first number with no file, so a file after a gap in the numbering is never
    // read. A file that exists but whose header cannot be read abandons the session.
    for (int n = 1; n <= kMaxBatchSamples; ++n) {
        const auto path = FindFile(session.directory_ / NumberedBatchName(n));
        if (!path) break;
        const auto info = ReadHeader(*path);
        if (!info) {
            ws.prompt.Tell("Error reading " + path->string());
            return std::nullopt;
        }
        session.records_.push_back(RecordOf(*info, *path, n - 1));
        session.sources_.push_back(*path);
    }
    if (session.records_.empty()) {
        ws.prompt.Tell("There is not yet any Sample data");
        return std::nullopt;
    }
    return session;
}

// Cells follow the order of Headings. The size takes %9.4f plus at most four characters of its
// units: 450 with units "grams" gives " 450.0000 gram". The sample number is always shown, even 0.
std::vector<std::array<std::string, 7>> BatchDetailsSession::Lines() const {
    std::vector<std::array<std::string, 7>> lines;
    for (const BatchSampleRecord& r : records_) {
        const auto orNA = [](const std::string& text) {
            return text.empty() ? std::string(kNotAvailable) : text;
        };
        lines.push_back({std::to_string(r.sampleNumber), orNA(r.description), orNA(r.sampleDate),
                         orNA(r.sampleTime),
                         r.geometry > 0 ? std::to_string(r.geometry) : kNotAvailable,
                         r.sampleSize > 0.0f ? Format("%9.4f %.4s", r.sampleSize, r.sizeUnits.c_str())
                                             : kNotAvailable,
                         orNA(r.fileName)});
    }
    return lines;
}

// Returns an empty string on success, or the message to show. A rejected value leaves the record
// and modified_ as they were, and so does an invalid row.
std::string BatchDetailsSession::Edit(int row, BatchColumn column, const std::string& text) {
    if (!ValidRow(row)) return {};
    BatchSampleRecord& r = records_[row];
    std::string message;
    switch (column) {
        case BatchColumn::SampleNumber: {
            int value = 0;
            if (std::sscanf(text.c_str(), "%d", &value) != 1) return "The Sample number should be a whole number";
            r.sampleNumber = value;
            break;
        }
        case BatchColumn::Description:
            r.description = Cut(text, 47);
            break;
        case BatchColumn::SampleDate:
            if (!ParseDate(text, &message)) return message;
            // Parsed a second time so that the record keeps the text as FormatDate writes it, not
            // as it was typed. The time below is handled the same way.
            r.sampleDate = FormatDate(*ParseDate(text, &message));
            break;
        case BatchColumn::SampleTime:
            if (!ParseTime(text, &message)) return message;
            r.sampleTime = FormatTime(*ParseTime(text, &message));
            break;
        case BatchColumn::Geometry: {
            int value = 0;
            // The range 0 to 32767 keeps the value within the int16_t it is stored in.
            if (std::sscanf(text.c_str(), "%d", &value) != 1 || value < 0 || value > 32767)
                return "The Geometry number should be a whole number";
            r.geometry = static_cast<std::int16_t>(value);
            break;
        }
        case BatchColumn::SampleSize: {
            float value = 0.0f;
            // !(value >= 0) also rejects NaN, and isfinite rejects infinity.
            if (std::sscanf(text.c_str(), "%f", &value) != 1 || !(value >= 0.0f) ||
                !std::isfinite(value))
                return "The Sample Size should be a number";
            r.sampleSize = value;
            break;
        }
        case BatchColumn::SizeUnits:
            r.sizeUnits = Cut(text, 6);
            break;
        case BatchColumn::FileName:
            // Checked with .dat added, as UpdateOne will write it, and at most 31 characters long.
            if (!IsPlainFileName(text + ".dat") || text.size() > 31)
                return "The File name " + text + " should be a plain file name";
            r.fileName = text;
            break;
    }
    modified_ = true;
    return {};
}

void BatchDetailsSession::SetCommonTitle(const std::string& title) {
    // Written into the files only of a numbered batch, where UpdateOne pads it with spaces to 23
    // characters.
    commonTitle_ = Cut(title, 23);
    modified_ = true;
}

void BatchDetailsSession::SetCommonUser(const std::string& user) {
    // Written into every file's User field, but only when it is not empty.
    commonUser_ = Cut(user, 23);
    modified_ = true;
}

std::string BatchDetailsSession::SetCommonFileName(const std::string& name) {
    // Checked as the shortest name it will produce. For example, SOIL gives SOIL01, SOIL02 and so
    // on; from the 100th record the number takes three digits.
    if (name.size() > 6 || !IsPlainFileName(name + "00.dat"))
        return "The common File name should be at most 6 characters of a plain file name";
    for (std::size_t i = 0; i < records_.size(); ++i)
        records_[i].fileName = Format("%s%02d", name.c_str(), static_cast<int>(i + 1));
    modified_ = true;
    return {};
}

bool BatchDetailsSession::CopyTimeToAll(int row) {
    if (!ValidRow(row)) return false;
    const BatchSampleRecord& from = records_[row];
    // A No answer leaves every record unchanged. An empty date or time is copied as it is.
    if (!ws_->prompt.AskYes("Do you want to copy this date to all Samples ?",
                            "The Time is set to " + from.sampleDate + " " + from.sampleTime,
                            kAnswerYes))
        return false;
    for (BatchSampleRecord& r : records_) {
        r.sampleDate = from.sampleDate;
        r.sampleTime = from.sampleTime;
    }
    modified_ = true;
    return true;
}

bool BatchDetailsSession::CopyGeometryToAll(int row) {
    if (!ValidRow(row)) return false;
    const std::int16_t geometry = records_[row].geometry;
    if (!ws_->prompt.AskYes("Do you want to copy this to all Samples ?",
                            Format("The Geometry number is set to %d", geometry), kAnswerYes))
        return false;
    for (BatchSampleRecord& r : records_) r.geometry = geometry;
    modified_ = true;
    return true;
}

bool BatchDetailsSession::CopySizeToAll(int row) {
    if (!ValidRow(row)) return false;
    const BatchSampleRecord from = records_[row];
    if (!ws_->prompt.AskYes(
            "Do you want to copy this to all Samples ?",
            Format("The Sample Size is set to %9.4f %s", from.sampleSize, from.sizeUnits.c_str()),
            kAnswerYes))
        return false;
    for (BatchSampleRecord& r : records_) {
        r.sampleSize = from.sampleSize;
        r.sizeUnits = from.sizeUnits;
    }
    modified_ = true;
    return true;
}

int BatchDetailsSession::Close() {
    // Returns 1 when nothing changed or when the user declines to write; otherwise it returns what
    // UpdateFiles returns.
    if (!modified_) return 1;
    if (!ws_->prompt.AskYes("Do you want to update the data files ?",
                            "Sample data has been modified", kAnswerYes))
        return 1;
    return UpdateFiles();
}

fs::path BatchDetailsSession::RecordPath(int row) const {
    return sources_[row];
}

// One record into its file. Only the header (and, with a detector file, the
// calibration block) changes; the counts, efficiency points and background
// trailer are carried over byte for byte.
int BatchDetailsSession::UpdateOne(int row, bool* overwriteAll, bool* askedOverwrite) {
    Workspace& ws = *ws_;
    const BatchSampleRecord& r = records_[row];
    const fs::path source = RecordPath(row);
    auto bytes = ReadWholeFile(source);
    // At least the header and the calibration block that follows it must be present, because that
    // block may be overwritten at offset kSampleInfoSize.
    if (!bytes || bytes->size() < kSampleInfoSize + kCalibrationRecordSize) {
        ws.prompt.Tell("Error reading " + source.string());
        return 0;
    }
    SampleInfo info = DecodeSampleInfo(
        std::span<const std::uint8_t, kSampleInfoSize>(bytes->data(), kSampleInfoSize));

    std::string message;
    const auto date = r.sampleDate.empty() ? std::optional<DateStamp>(DateStamp{})
                                           : ParseDate(r.sampleDate, &message);
    const auto time = r.sampleTime.empty() ? std::optional<TimeStamp>(TimeStamp{})
                                           : ParseTime(r.sampleTime, &message);
    if (!date || !time) {
        ws.prompt.Tell(message, source.filename().string());
        return 0;
    }
    // LoadDetectorCalibration loads into ws.spectrum, so the record is saved before the call and
    // restored before loaded is checked. A failed load therefore also leaves the spectrum
    // untouched, and only the encoded block is kept.
    if (ws.params.DefaultDetFile > 0) {
        // The detector's calibration for the record's geometry goes into the
        // file; the spectrum in memory is left as it was.
        const SpectrumRecord current = ws.spectrum;
        const int loaded = LoadDetectorCalibration(ws, ws.params.DefaultDetFile, r.geometry, false);
        const auto block = EncodeCalibration(ws.spectrum.calibration);
        ws.spectrum = current;
        if (!loaded) return 0;
        std::copy(block.begin(), block.end(), bytes->begin() + kSampleInfoSize);
    }
    info.SampleNum = r.sampleNumber;
    info.GeomNum = r.geometry;
    info.SampleSize = r.sampleSize;
    info.SizeUnits.setUnterminated(r.sizeUnits);
    info.SampleDate = *date;
    info.SampleTime = *time;
    if (!commonUser_.empty()) info.User.set(commonUser_);
    // A chosen file keeps its own title and takes the edited description, or takes it as its title
    // when it had no description. Every numbered file gets the common title.
    if (kind_ == BatchKind::Selected) {
        if (HasDescription(info))
            SetTitleAndDescription(info, TitleText(info), r.description);
        else
            info.Title.set(r.description);
    } else {
        std::string title = commonTitle_;
        title.resize(23, ' ');
        SetTitleAndDescription(info, title, r.description);
    }
    // Only the first kSampleInfoSize bytes are replaced; the calibration block, counts and trailer
    // bytes stay as they were read.
    const auto head = EncodeSampleInfo(info);
    std::copy(head.begin(), head.end(), bytes->begin());

    // The source is rewritten first, so a copy under a new name carries the updated header too.
    if (!WriteFileAtomically(source, *bytes)) {
        ws.prompt.Tell("Could not write " + source.string());
        return 0;
    }
    // Only a numbered batch writes a second file, and only when the record's name differs from the
    // source's stem with case ignored; the Bat_ file is kept.
    if (kind_ == BatchKind::Selected || r.fileName.empty() ||
        SameNameIgnoringCase(r.fileName, source.stem().string()))
        return 1;

    const fs::path wanted = directory_ / (r.fileName + ".dat");
    const auto existing = FindFile(wanted);
    const fs::path named = existing ? *existing : wanted;
    // At the first existing target, Yes overwrites it and all later ones without asking, and
    // Cancel returns -1. No, and every later target, lead to a question for that file alone.
    // Declining there leaves the file as it is and still counts as done.
    if (existing && !*overwriteAll) {
        const std::string caption = "Spectrum data file " + named.filename().string() + " already exists";
        int answer = kAnswerNo;
        if (!*askedOverwrite) {
            *askedOverwrite = true;
            answer = ws.prompt.Ask("Overwrite all named files in this Batch ?", caption,
                                   kYesNoCancel, kAnswerNo);
            if (answer == kAnswerYes) *overwriteAll = true;
        }
        if (answer == kAnswerCancel) return -1;
        if (answer != kAnswerYes) {
            answer = ws.prompt.Ask("Overwrite this file ?", caption, kYesNoCancel, kAnswerNo);
            if (answer == kAnswerCancel) return -1;
            if (answer != kAnswerYes) return 1;
        }
    }
    if (!WriteFileAtomically(named, *bytes)) {
        ws.prompt.Tell("Could not write " + named.string());
        return 0;
    }
    return 1;
}

// Stops at the first row that returns 0 or -1 and returns 0. Earlier rows stay written, and
// modified_ stays set, so Close asks again next time.
int BatchDetailsSession::UpdateFiles() {
    ws_->status.Show("Updating Spectra data files");
    bool overwriteAll = false, asked = false;
    for (int row = 0; row < static_cast<int>(records_.size()); ++row) {
        const int done = UpdateOne(row, &overwriteAll, &asked);
        if (done != 1) return 0;
    }
    modified_ = false;
    return 1;
}

// Nothing is analysed here. The batch list in the working directory gets each record's file name
// with .dat added, the three options become 1 or 0, and run.analyse is set. A non-empty bad names
// the record that is not a plain file name.
int BatchDetailsSession::Analyse(const std::array<bool, 3>& reportOptions) {
    Workspace& ws = *ws_;
    std::vector<std::string> names;
    for (const BatchSampleRecord& r : records_) names.push_back(r.fileName + ".dat");
    std::string bad;
    if (!WriteBatchList(ws.workingDir / kBatchListName, names, &bad)) {
        ws.prompt.Tell(bad.empty() ? "The batch list could not be written"
                                   : "The File name " + bad + " should be a plain file name");
        return 0;
    }
    for (int i = 0; i < 3; ++i) ws.params.batchOptions[i] = reportOptions[i] ? 1 : 0;
    ws.run.analyse = true;
    return 1;
}

}  // namespace corvalites
