#pragma once
// "Peak Fit Report.txt": the plain-text record of a peak fit, one line per
// fitted peak, built region by region as the fitting driver tells it (the
// report is the driver's observer) and closed with a legend, the saved peak
// list ("Peak data.bin") and "Peak Database.csv". The file is replaced whole
// when the fit ends (or the report object goes with the fit still open).

#include <filesystem>
#include <span>
#include <string>

#include "peaks/fit_observer.h"

namespace corvalites {

struct Workspace;

inline constexpr const char* kPeakFitReportName = "Peak Fit Report.txt";
inline constexpr const char* kPeakFitTemplateName = "Peak Fit Report.tpl";
inline constexpr const char* kPeakDatabaseName = "Peak Database.csv";

class PeakFitReport : public FitObserver {
  public:
    PeakFitReport() = default;
    PeakFitReport(const PeakFitReport&) = delete;
    PeakFitReport& operator=(const PeakFitReport&) = delete;
    // Moving hands the unwritten lines over; assigning first puts this
    // report's own in place.
    PeakFitReport(PeakFitReport&& other) noexcept;
    PeakFitReport& operator=(PeakFitReport&& other) noexcept;
    ~PeakFitReport() override;

    // A fresh fit creates the report afresh with the title line, or the
    // template copied in its place, then the column heads; an empty peak list
    // gets " No Significant Peaks were found". A continued fit appends to the
    // existing report. A report that cannot be written or read back keeps
    // writeFailed set: the regions are still measured, their lines are lost.
    void FitOpened(Workspace& ws, bool fresh) override;
    // Lines of the region set-up (peaks dropped at the LLD step).
    void RegionNotes(Workspace& ws, const std::string& lines) override;
    // One line per peak, its background subtraction, and with the detailed
    // report the region's limits and the library's nuclides near the peak.
    void RegionCompleted(Workspace& ws, const FitRegion& region,
                         std::span<const CompletedPeak> peaks) override;
    // The legend, then "Peak data.bin" and "Peak Database.csv" (asking while
    // another program holds it).
    void FitClosed(Workspace& ws) override;

    bool writeFailed() const { return writeFailed_; }
    // What the file holds from this report.
    const std::string& text() const { return text_; }

  private:
    void Start(Workspace& ws);
    bool Load(Workspace& ws);
    void Write(Workspace& ws, const std::string& lines);
    void Commit(Workspace& ws);
    void PutInPlace();

    std::filesystem::path file_;
    bool loaded_ = false;   // text_ holds the report of the open fit
    bool pending_ = false;  // text_ holds lines the file does not
    bool writeFailed_ = false;
    std::string text_;
};

// "Peak Database.csv" as it would be written now.
std::string PeakDatabaseText(const Workspace& ws);

}  // namespace corvalites
