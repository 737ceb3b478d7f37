#pragma once
// The spectra listing (File, List Spectral data files): the spectra of a
// directory with their saved date, count time, detector, geometry and
// description; the selected ones can be analysed, deleted, copied as a file
// list or listed to "tempfile.$$$".

#include <array>
#include <filesystem>
#include <string>
#include <vector>

namespace corvalites {

struct Workspace;

inline constexpr int kMaxListedSpectra = 1000;
inline constexpr const char* kListingFileName = "tempfile.$$$";

struct ListedSpectrum {
    std::string name;
    std::string dateSaved;  // "%02d-%02d-%04d"
    float countTime = 0.0f;
    int detector = 0;
    int geometry = 0;
    std::string description;
};

class SpectraListingSession {
  public:
    static const std::array<const char*, 6>& Headings();

    // The spectra of `format` in `directory`, by name. More than 1000 files:
    // "Only 1000 spectra can be listed" and the first 1000 are kept. Files
    // that cannot be read are listed with their name alone.
    SpectraListingSession(Workspace& ws, std::filesystem::path directory, int format);

    const std::vector<ListedSpectrum>& spectra() const { return spectra_; }
    const std::filesystem::path& directory() const { return directory_; }
    int format() const { return format_; }

    // Analyse: "Analyse the selected file/s ?", the results-not-saved
    // question, then "batchspc.$$$" and the analyse flag; the window then
    // runs RunBatch(directory(), format()). Returns 1 when set up.
    int Analyse(const std::vector<int>& selection);

    // Delete, with the confirmations. Returns how many files were deleted;
    // the listing drops them.
    int Delete(const std::vector<int>& selection);

    // The clipboard's file list (text/uri-list) and the message to show;
    // an empty list when nothing can be copied ("Too many files are selected").
    struct ClipboardList {
        std::string uriList;
        std::string message;
    };
    ClipboardList CopyToClipboard(const std::vector<int>& selection) const;

    // Writes the selected lines to "tempfile.$$$" in the working directory
    // under the title " Spectral data files in Directory: ". Returns its path,
    // or empty when it could not be written.
    std::filesystem::path ListToFile(const std::vector<int>& selection) const;

    // One line of the file: "%-20s %s %6.0f %3d %3d  %s".
    static std::string ListingLine(const ListedSpectrum& spectrum);

  private:
    std::vector<int> Valid(const std::vector<int>& selection) const;

    Workspace* ws_;
    std::filesystem::path directory_;
    int format_;
    std::vector<ListedSpectrum> spectra_;
};

}  // namespace corvalites
