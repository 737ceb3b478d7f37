/*
 * Builds the plain-text account of an automated run from the workspace, which it only reads. Every
 * row goes through Line, so labels line up in one column. DescribeRun adds rows in a fixed order:
 * spectrum, sample and timing data, the saved path, peak and fit counts, nuclides, calibration
 * steps, files not written, and the exit code. DescribeNuclides adds its rows only when the run
 * analysed.
 */
#include "shell/run_summary.h"

#include <cstdio>

#include "numeric/report_format.h"
#include "spectrum/spectrum_readers.h"
#include "workspace/workspace.h"

namespace corvalites {
namespace {

std::string Line(const char* label, const std::string& value) {
    char head[32];
    // Pads the label to 14 columns: "Peaks" gets nine trailing blanks. A label longer than 31
    // characters would be cut by the buffer.
    std::snprintf(head, sizeof head, "%-14s", label);
    return std::string(head) + value + "\n";
}

// The format must take exactly one double; text beyond 63 characters is cut off.
std::string Printf(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string DateAndTime(const DateStamp& date, const TimeStamp& time) {
    // Without a date the time is not shown either.
    return date.isSet() ? FormatDate(date) + " " + FormatTime(time) : std::string("not set");
}

// The reported nuclides with their decay-corrected activities, as the
// activity report gives them.
std::string DescribeNuclides(const Workspace& ws) {
    const QuantitativeResults& q = ws.quant;
    // A quantitative analysis that never ran gets this single row and no nuclide list.
    if (!q.ran) return Line("Analysis", "the quantitative analysis did not run");
    std::string out;
    // A too-big matrix is reported in place of an abort, and the nuclides found so far are still
    // listed.
    if (q.matrixTooBig)
        out += Line("Analysis", "stopped: the interference matrix was too big");
    else if (q.aborted)
        out += Line("Analysis", "stopped before its end");
    out += Line("Nuclides",
                std::to_string(q.reported.size()) + " reported, see \"Activity Report.txt\"");
    // Only the first four characters of each unit name are used: "Bq" and "kg" give "Bq/kg".
    const std::string units = q.activityUnits.substr(0, 4) + "/" + q.sizeUnits.substr(0, 4);
    for (const ReportedNuclide& r : q.reported) {
        std::string value = FormatNumber("%11.3e", 11, r.decayCorrected);
        value += " +/- " + FormatNumber("%9.2e", 9, r.decayCorrectedUncert) + " " + units;
        out += "  " + r.name + "  " + TwoDigitExponents(value) + "\n";
    }
    return out;
}

}  // namespace

std::string DescribeRun(const Workspace& ws) {
    const SpectrumRecord& s = ws.spectrum;
    const SampleInfo& info = s.info;
    std::string out = "Corvalites automated run\n";
    if (!s.present) {
        out += Line("Spectrum", s.fileName.empty() ? "none opened" : s.fileName + " (not opened)");
    } else {
        double total = 0.0;
        // Stopping at kMaxChannels keeps a header that claims more channels than the array holds
        // from reading past it.
        for (int c = 0; c < info.NumChannels && c < kMaxChannels; ++c) total += s.counts[c];
        out += Line("Spectrum", s.fileName + " (" + FormatName(s.format) + ")");
        out += Line("Title", FullTitle(info));
        out += Line("Sample", "ID " + info.SamID.str() + ", type " + SampleTypeText(info) +
                                  ", location " + info.SamLocat.str());
        out += Line("Collected", DateAndTime(info.CollectDate, info.CollectTime));
        out += Line("Sampled", DateAndTime(info.SampleDate, info.SampleTime));
        out += Line("Live time", Printf("%.1f s", info.LiveTime) + ", true time " +
                                     Printf("%.1f s", info.TrueTime) + ", dead time " +
                                     std::to_string(ws.deadTimePercent) + " %");
        out += Line("Channels",
                    std::to_string(info.NumChannels) + ", total counts " + Printf("%.0f", total));
        out += Line("Detector",
                    std::to_string(info.DetNum) + ", geometry " + std::to_string(info.GeomNum));
        if (ws.run.save)
            out += Line("Saved",
                        s.savedPath.empty() ? std::string("not saved") : s.savedPath.string());
        if (ws.run.analyse) {
            out += Line("Peaks", std::to_string(ws.peaks.count) + " found by the peak search");
            int fitted = 0;
            // Peaks are numbered from 1 to count inclusive; a peak counts as fitted when its flag
            // is nonzero.
            for (int k = 1; k <= ws.peaks.count; ++k) fitted += ws.peaks[k].fitted != 0 ? 1 : 0;
            out += Line("Fitted", std::to_string(fitted) + " of " + std::to_string(ws.peaks.count) +
                                      " peaks, see \"Peak Fit Report.txt\"");
            out += DescribeNuclides(ws);
        }
    }
    for (const CalibrationStepResult& c : ws.calibrationSteps) {
        using Outcome = CalibrationStepResult::Outcome;
        // Any outcome other than Completed or NotCompleted is reported as not run.
        const char* said = c.outcome == Outcome::Completed      ? " completed and saved"
                           : c.outcome == Outcome::NotCompleted ? " not completed"
                                                                : " not run: an earlier calibration failed";
        out += Line("Calibration", c.step + said);
    }
    for (const auto& file : ws.unwrittenFiles) out += Line("Not written", file.string());
    // Any nonzero runResult is reported as success.
    out += Line("Result", ws.runResult ? "success (exit code 1)" : "failed (exit code 0)");
    return out;
}

}  // namespace corvalites
