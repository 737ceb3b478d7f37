// The commands of the "Peak Shape Calibration" dialogue core, on the
// simulated calibration source of the example working directory.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "analysis/calibration/shape_session.h"
#include "calibration/current_calibration.h"
#include "calibration/shape_list_file.h"
#include "platform/file_io.h"
#include "support/example_workspace.h"

namespace corvalites {
namespace {

namespace fs = std::filesystem;

// Answers every save or open request with `answer` and records each dialogue's title. Tests check
// the title to see which choice the session raised, and leave `answer` empty to act as a cancelled
// choice.
struct AnsweringDialogs : FileDialogs {
    std::optional<fs::path> answer;
    std::vector<std::string> titles;
    std::optional<fs::path> ChooseSaveFile(const std::string& title, const std::string&,
                                           const fs::path&, const std::string&) override {
        titles.push_back(title);
        return answer;
    }
    std::optional<fs::path> ChooseOpenFile(const std::string& title, const std::string&,
                                           const fs::path&, const std::string&) override {
        titles.push_back(title);
        return answer;
    }
};

// Opens CALS0001.dat in the native format from the example working directory and routes the
// session's file choices to `dialogs`. `prepared` stays false if the spectrum did not open or the
// calibration could not be prepared.
struct SessionFixture : testing::ExampleWorkspace {
    SessionFixture() : ExampleWorkspace(fs::path("CALS0001.dat"), kFormatNative) {
        ws.fixedNow = 1700000000;
        ws.dialogs = &dialogs;
        // These differ from the values the calibration puts in force while it is open (ContLinear
        // 1, RegionEndChannels 8), so a failure to restore them shows up in the final comparison
        // with `paramsBefore`.
        ws.params.ContLinear = 0;
        ws.params.RegionEndChannels = 5;
        // The snapshot is taken after the two overrides, so comparing with it at the end checks
        // that the session restored exactly these values.
        paramsBefore = ws.params;
        // The && short-circuits, so no preparation is tried when the file failed to open.
        prepared = opened && PrepareShapeCalibration(ws);
    }
    // Each call overwrites the same lines.shp. A write failure is reported, but the path is still
    // returned so the test runs on.
    fs::path List(const std::vector<float>& energies) {
        const fs::path path = dir / "lines.shp";
        EXPECT_TRUE(WriteShapeList(path, energies));
        return path;
    }
    // Peak indices start at 1. The first peak whose centroid lies within 1 keV of `energy` is
    // returned, and 0 means none did, which callers assert against.
    int PeakAt(float energy) {
        for (int k = 1; k <= ws.peaks.count; ++k)
            if (std::fabs(ChannelToEnergy(ws, ws.peaks[k].centroid) - energy) < 1.0f) return k;
        return 0;
    }
    AnsweringDialogs dialogs;
    AnalysisParameters paramsBefore;
    bool prepared = false;
};

TEST(ShapeCalibrationSession, FitFormsAndHighTailing) {
    SessionFixture f;
    ASSERT_TRUE(f.prepared);
    Workspace& ws = f.ws;
    // `Open` uses this path as the file choice, so the list holds six lines, 59.5 keV first.
    f.dialogs.answer = f.List({59.541f, 122.061f, 391.698f, 661.655f, 1173.228f, 1836.070f});
    ShapeCalibrationSession session(ws);
    session.Open();
    EXPECT_EQ(f.dialogs.titles.back(), "Select the required Energy List file");
    ASSERT_EQ(session.Lines().size(), 6u);
    // Before any fit, a line holds only the energy, right-aligned in seven characters with one
    // decimal.
    EXPECT_EQ(session.Lines()[0], "   59.5");
    EXPECT_EQ(session.selection(), 0);
    EXPECT_EQ(session.statusText(), "Select 'Fit all' to proceed with the Calibration");
    EXPECT_TRUE(session.firstOrderTicked());
    EXPECT_EQ(session.shownFunction(), ShapeFunction::Width);
    EXPECT_EQ(session.GoodnessText(), "Goodness of Fit - ");
    EXPECT_TRUE(session.SelectedBoxes().width.empty());
    // The fitting options of the calibration are in force while it is open.
    EXPECT_EQ(ws.params.ContLinear, 1);
    EXPECT_EQ(ws.params.RegionEndChannels, 8);

    session.FitAll();
    ASSERT_TRUE(session.calibrated());
    EXPECT_EQ(session.statusText(), "Select a 1st or 2nd order Calibration function");
    // Only the length is compared, so the fitted values may vary while the column layout of the
    // sample string is kept.
    EXPECT_EQ(session.Lines()[0].size(), std::string("   59.5  1.134  2.758  15.000").size());
    EXPECT_NE(session.GoodnessText(), "Goodness of Fit - ");
    EXPECT_EQ(session.SelectedBoxes().width.size(), 5u);  // "%5.3f"

    session.SecondOrder();
    EXPECT_TRUE(session.secondOrderTicked());
    // The second order is stored as width type 3. Ticking square root re-ticks the first order and
    // stores -3.
    EXPECT_EQ(ws.spectrum.calibration.widthType, 3.0f);
    EXPECT_EQ(session.statusText(), "Check the Tailing Calibration");
    session.SquareRootWidth(true);
    EXPECT_TRUE(session.squareRootTicked());
    EXPECT_TRUE(session.firstOrderTicked());
    EXPECT_EQ(ws.spectrum.calibration.widthType, -3.0f);

    // The order ticks follow the shown function, and the square-root choice is disabled away from
    // the width.
    session.ShowFunction(ShapeFunction::LowTail);
    EXPECT_FALSE(session.squareRootEnabled());
    EXPECT_TRUE(session.firstOrderTicked());
    session.SecondOrder();
    EXPECT_EQ(ws.spectrum.calibration.lowTailTerms, 3.0f);
    EXPECT_EQ(session.statusText(), "Select  'OK'  to complete the Calibration routine");
    // The high tail cannot be shown while it is not calibrated.
    session.ShowFunction(ShapeFunction::HighTail);
    EXPECT_EQ(session.shownFunction(), ShapeFunction::LowTail);

    // Enabling the high tail gives it two terms and refits every point, which the check on the
    // first point's tail below relies on.
    session.HighTailing(true);
    EXPECT_TRUE(session.highTailEnabled());
    EXPECT_EQ(ws.spectrum.calibration.highTailTerms, 2.0f);
    const CalibrationPoint& first = ws.calibrationState.points.points[0];
    EXPECT_LT(first.highTail, 5.0f * first.width);  // refitted from 3 widths, not 10
    session.ShowFunction(ShapeFunction::HighTail);
    EXPECT_EQ(session.shownFunction(), ShapeFunction::HighTail);

    // Disabling it returns the display to the width. With zero terms, HighTailAt gives ten widths,
    // as checked at 661.655 keV.
    session.HighTailing(false);
    EXPECT_FALSE(session.highTailEnabled());
    EXPECT_EQ(session.shownFunction(), ShapeFunction::Width);
    EXPECT_EQ(ws.spectrum.calibration.highTailTerms, 0.0f);
    const float channel = EnergyToChannel(ws, 661.655f);
    EXPECT_FLOAT_EQ(HighTailAt(ws, channel), 10.0f * PeakWidthAt(ws, channel));

    // OK closes the dialogue, writes the Det_01_shp.txt report and puts the caller's fitting
    // options back.
    ASSERT_TRUE(session.Ok());
    EXPECT_FALSE(session.isOpen());
    EXPECT_EQ(session.statusText(), "Peak Shape Calibration completed");
    EXPECT_TRUE(FileExists(f.dir / "Det_01_shp.txt"));
    EXPECT_TRUE(ws.params == f.paramsBefore);
}

TEST(ShapeCalibrationSession, EditingThePoints) {
    SessionFixture f;
    ASSERT_TRUE(f.prepared);
    Workspace& ws = f.ws;
    ShapeCalibrationSession session(ws);
    session.OpenWith(f.List({122.061f, 661.655f, 1332.492f}));
    const CalibrationPoints& points = ws.calibrationState.points;

    // Add Peak: in channel order, once, and only near a peak.
    const int y88 = f.PeakAt(898.042f);
    ASSERT_GT(y88, 0);
    session.AddPeak(ws.peaks[y88].nearestChannel + 3);
    ASSERT_EQ(points.count, 4);
    EXPECT_EQ(session.selection(), 2);
    EXPECT_EQ(points.points[2].peakIndex, y88);
    EXPECT_EQ(points.points[2].channel, ws.peaks[y88].centroid);
    EXPECT_TRUE(session.listModified());
    session.AddPeak(ws.peaks[y88].nearestChannel);
    EXPECT_TRUE(f.prompt.Saw("This Peak is already in the list"));
    // Channel -1000 is far from every peak, so the point count stays at 4.
    session.AddPeak(-1000);
    EXPECT_TRUE(f.prompt.Saw("There is no Peak near the cursor"));
    EXPECT_EQ(points.count, 4);

    // Fit Next fits the selection, then moves on past a fitted point.
    session.FitNext();
    EXPECT_GT(points.points[2].width, 0.0f);
    EXPECT_EQ(session.selection(), 2);
    session.FitNext();
    EXPECT_EQ(session.selection(), 3);
    EXPECT_GT(points.points[3].width, 0.0f);
    // Points 0 and 1 are still unfitted, so there is no calibration until both are refitted.
    EXPECT_FALSE(session.calibrated());
    session.Select(0);
    session.RefitPeak();
    session.Select(1);
    session.RefitPeak();
    EXPECT_TRUE(session.calibrated());  // every point fitted: calibrated at once

    // Manual entry: boxes that hold no positive number take the defaults.
    const float before = points.points[1].width;
    session.ManualEntry("1.5", "0", "abc");
    EXPECT_GT(points.points[1].width, 0.0f);
    EXPECT_NEAR(points.points[1].width, before, 0.05f * before);
    EXPECT_FLOAT_EQ(points.points[1].highTail, 15.0f);
    EXPECT_TRUE(session.calibrated());

    // Deleting the last point selects the one before it.
    session.Select(3);
    session.DeletePoint();
    EXPECT_EQ(points.count, 3);
    EXPECT_EQ(session.selection(), 2);

    // The display deleted a peak: its point goes, every point above it is
    // renumbered, wherever it stands in the list.
    const int first = points.points[0].peakIndex;
    const int second = points.points[1].peakIndex;
    const int third = points.points[2].peakIndex;
    session.PeakDeleted(second);
    ASSERT_EQ(points.count, 2);
    EXPECT_EQ(points.points[0].peakIndex, first);
    EXPECT_EQ(points.points[1].peakIndex, third - 1);
    session.PeakInserted(first);
    EXPECT_EQ(points.points[0].peakIndex, first + 1);
    EXPECT_EQ(points.points[1].peakIndex, third);

    // Closing a modified list asks; Cancel keeps the dialogue, Yes saves.
    f.prompt.Queue(kAnswerCancel);
    EXPECT_FALSE(session.Cancel());
    EXPECT_TRUE(session.isOpen());
    f.prompt.Queue(kAnswerYes);
    f.dialogs.answer = f.dir / "saved";
    ASSERT_TRUE(session.Cancel());
    EXPECT_TRUE(f.prompt.Saw("Save changes to the Energy List File?"));
    const auto saved = ReadShapeList(f.dir / "saved.shp");
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->size(), 2u);
    // Cancel after a calibration still completes it and reports.
    EXPECT_EQ(session.statusText(), "Peak Shape Calibration completed");
    EXPECT_TRUE(FileExists(f.dir / "Det_01_shp.txt"));
    EXPECT_TRUE(ws.params == f.paramsBefore);
}

TEST(ShapeCalibrationSession, OkBeforeCalibrationCancelAndDeleteAll) {
    SessionFixture f;
    ASSERT_TRUE(f.prepared);
    Workspace& ws = f.ws;
    {
        ShapeCalibrationSession session(ws);
        f.dialogs.answer.reset();  // Cancel in the file choice: every peak
        session.Open();
        // With no list chosen, each peak becomes a point, up to 99 of them.
        EXPECT_EQ(ws.calibrationState.points.count, std::min(ws.peaks.count, 99));
        EXPECT_FALSE(session.Ok());
        EXPECT_TRUE(f.prompt.Saw("Not all of the Peaks have been fitted yet"));
        // Answering No keeps the points. Yes clears them and asks for peaks to be picked in the
        // spectrum.
        f.prompt.Queue(kAnswerNo);
        session.DeleteAll();
        EXPECT_GT(ws.calibrationState.points.count, 0);
        f.prompt.Queue(kAnswerYes);
        session.DeleteAll();
        EXPECT_EQ(ws.calibrationState.points.count, 0);
        EXPECT_EQ(session.statusText(), "Double Click on the required Peaks in the Spectrum");
        session.DeletePoint();  // nothing to delete
        // Cancel with no calibration abandons it: no report file is written and the options are
        // restored.
        ASSERT_TRUE(session.Cancel());
        EXPECT_EQ(session.statusText(), "Peak Shape Calibration was abandoned");
        EXPECT_FALSE(FileExists(f.dir / "Det_01_shp.txt"));
        EXPECT_TRUE(ws.params == f.paramsBefore);
    }
    {
        // A window closed without OK or Cancel still restores the options.
        ShapeCalibrationSession session(ws);
        session.OpenWith(std::nullopt);
        EXPECT_EQ(ws.params.RegionEndChannels, 8);
    }
    EXPECT_TRUE(ws.params == f.paramsBefore);
}

}  // namespace
}  // namespace corvalites
