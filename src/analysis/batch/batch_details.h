#pragma once
// The "Batch Sample details" table: the sample information of a batch of
// native spectra edited together, written back to the files, and analysed.
// The window shows Lines() and calls one method per control.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace corvalites {

struct Workspace;

inline constexpr int kMaxBatchSamples = 999;
inline constexpr const char* kBatchDetailsCaption = "Batch Sample details";

// "Bat_%04d.dat": the one spelling written and looked for (a file of another
// letter case is found and rewritten under its own name).
std::string NumberedBatchName(int number);

// One spectrum of the batch.
struct BatchSampleRecord {
    std::int16_t geometry = 0;
    std::int16_t index = 0;  // position in the batch, from 0
    std::int32_t sampleNumber = 0;
    float sampleSize = 0.0f;
    std::string description;  // at most 48 characters
    std::string sizeUnits;    // at most 6 (4 used)
    std::string fileName;     // without directory and extension, at most 32
    std::string sampleDate;   // "dd-mmm-yy" form, empty when none
    std::string sampleTime;   // "hh:mm", empty when none
};

enum class BatchKind { Selected, Numbered };

enum class BatchColumn { SampleNumber, Description, SampleDate, SampleTime, Geometry, SampleSize,
                         SizeUnits, FileName };

class BatchDetailsSession {
  public:
    // Headings of the table.
    static const std::array<const char*, 7>& Headings();

    // A selected batch: the native spectra `names` of `directory`, headers
    // read into scratch records (the current spectrum stays). nullopt with
    // the reason told: too many ("Can not read this many Samples"), a file
    // that cannot be read, or spectra of different detectors.
    static std::optional<BatchDetailsSession> OpenSelected(Workspace& ws,
                                                           const std::filesystem::path& directory,
                                                           const std::vector<std::string>& names);
    // A numbered batch: "Bat_0001.dat" on in the current spectra directory,
    // to the first missing number. nullopt: "There is not yet any Sample data".
    static std::optional<BatchDetailsSession> OpenNumbered(Workspace& ws);

    BatchKind kind() const { return kind_; }
    const std::vector<BatchSampleRecord>& records() const { return records_; }
    bool modified() const { return modified_; }

    // The table's lines: "Sample no.", "Description", "Sample Date", "Time",
    // "Geom no.", "Sample Size" (with its units), "Filename"; "N/A" where a
    // value is missing.
    std::vector<std::array<std::string, 7>> Lines() const;

    // Edits one value of one record. Returns the message of a value that is
    // refused (the record keeps its value); empty when taken.
    std::string Edit(int row, BatchColumn column, const std::string& text);

    // The common boxes. The common file name (at most 6 characters) names
    // every record "%s%02d" by its position from 1; a longer one is refused
    // with a message.
    void SetCommonTitle(const std::string& title);
    void SetCommonUser(const std::string& user);
    std::string SetCommonFileName(const std::string& name);

    // The copy buttons: ask, then give every record the row's value. Return
    // true when copied.
    bool CopyTimeToAll(int row);
    bool CopyGeometryToAll(int row);
    bool CopySizeToAll(int row);

    // Leaving the dialogue: with changes, asks "Do you want to update the
    // data files ?" and updates them on Yes. Returns 0 when an update failed
    // or was cancelled, else 1.
    int Close();

    // Writes the records into their files (see the .cpp for the rules).
    // Returns 1 when every file was written; stops at the first failure or
    // a Cancel.
    int UpdateFiles();

    // Analyse: writes the records' files to "batchspc.$$$", stores the three
    // report options (print the main, peak fit and activity reports) and sets
    // the analyse flag; the window then runs RunBatch in the spectra
    // directory with the native format. Returns 1 when the list was written.
    int Analyse(const std::array<bool, 3>& reportOptions);

    // The directory the batch's files are in.
    const std::filesystem::path& directory() const { return directory_; }

  private:
    BatchDetailsSession(Workspace& ws, BatchKind kind, std::filesystem::path directory)
        : ws_(&ws), kind_(kind), directory_(std::move(directory)) {}
    bool ValidRow(int row) const { return row >= 0 && row < static_cast<int>(records_.size()); }
    std::filesystem::path RecordPath(int row) const;
    int UpdateOne(int row, bool* overwriteAll, bool* askedOverwrite);

    Workspace* ws_;
    BatchKind kind_;
    std::filesystem::path directory_;
    std::vector<BatchSampleRecord> records_;
    std::vector<std::filesystem::path> sources_;  // the file each record was read from
    std::string commonTitle_, commonUser_;
    bool modified_ = false;
};

}  // namespace corvalites
