// Opening an overlap: the chooser's title and filter, the overlay read with
// its own format's reader and scaled by the live times when asked, and the
// current spectrum left exactly as it was.

#include <gtest/gtest.h>

#include "display/display_state.h"
#include "display/overlap_open.h"
#include "platform/file_io.h"
#include "spectrum/spectrum_file.h"
#include "support/example_workspace.h"

namespace corvalites {
namespace {

namespace fs = std::filesystem;

// Joins the given file name onto the examples directory beneath CORVALITES_SOURCE_DIR.
fs::path Example(const char* name) { return fs::path(CORVALITES_SOURCE_DIR) / "examples" / name; }

// File-dialog double: it records the title, filter and initial name the open chooser was asked
// with, and hands back whatever answer the code under test should receive.
class OneFile : public FileDialogs {
  public:
    std::optional<fs::path> ChooseSaveFile(const std::string&, const std::string&, const fs::path&,
                                           const std::string&) override {
        // The save chooser always reports a cancel, so no save can go ahead through it.
        return std::nullopt;
    }
    std::optional<fs::path> ChooseOpenFile(const std::string& title, const std::string& filter,
                                           const fs::path&, const std::string& name) override {
        // Only the latest call's arguments are kept, and the checks read them after
        // OpenOverlapSpectrum returns.
        this->title = title;
        this->filter = filter;
        initialName = name;
        // An empty answer stands for a cancelled chooser; the first OpenOverlapSpectrum call below
        // relies on the answer not yet being set.
        return answer;
    }
    std::optional<fs::path> answer;
    std::string title, filter, initialName;
};

// Reads the file with the native reader and empty options, giving the values the overlay should
// match; if the bytes cannot be read it returns a default SpectrumRead.
SpectrumRead ReadDirectly(const fs::path& path) {
    const auto bytes = ReadWholeFile(path);
    return bytes ? ReadNativeSpectrum(*bytes, {}) : SpectrumRead{};
}

TEST(OverlapOpen, NormalisedByLiveTimesAndTheSpectrumUntouched) {
    testing::ExampleWorkspace soil(Example("SOIL0001.dat"), kFormatNative);
    ASSERT_TRUE(soil.opened);
    OneFile chooser;
    // The workspace only points at the chooser, which lives until the end of the test.
    soil.ws.dialogs = &chooser;
    DisplayState state;
    // Copy of the spectrum taken before any overlay exists, so later checks can show that opening
    // and scaling an overlay changed none of it.
    const SpectrumRecord before = soil.ws.spectrum;

    // Cancelled: nothing shown.
    EXPECT_EQ(OpenOverlapSpectrum(soil.ws, state), 0);
    EXPECT_EQ(chooser.title, "Open Spectral data file for Overlapped Display");
    // rfind with position 0 only matches at the start, so the native entry must come first in the
    // filter; the CHN entry may be anywhere.
    EXPECT_EQ(chooser.filter.rfind("Corvalites Files (*.dat)+*.dat+", 0), 0u) << chooser.filter;
    EXPECT_NE(chooser.filter.find("Ortec CHN Files (*.chn)+*.chn+"), std::string::npos);
    EXPECT_EQ(chooser.initialName, "*.dat");
    EXPECT_FALSE(soil.ws.spectrum.overlayShown);

    chooser.answer = Example("BKGD0001.dat");
    state.normaliseOverlap = true;
    ASSERT_EQ(OpenOverlapSpectrum(soil.ws, state), 1);
    const SpectrumRead background = ReadDirectly(Example("BKGD0001.dat"));
    ASSERT_TRUE(background.ok);
    const SpectrumRecord& s = soil.ws.spectrum;
    EXPECT_TRUE(s.overlayShown);
    EXPECT_EQ(s.overlayChannels, background.info.NumChannels);
    // With normalising on, each overlay count should be the background count times soil live time
    // over background live time.
    const double ratio = double(before.info.LiveTime) / background.info.LiveTime;
    // If the two live times were equal, scaled and unscaled overlays would match and the
    // normalisation would go unchecked.
    ASSERT_NE(ratio, 1.0);
    // The tolerance is relative (1e-3 of the value) plus a small absolute part, so channels with
    // near-zero counts still compare sensibly.
    for (const int c : {100, 1000, 4000})
        EXPECT_NEAR(s.overlay[c], background.counts[c] * ratio, 1e-3 * (1.0 + s.overlay[c])) << c;

    EXPECT_EQ(s.counts, before.counts);
    EXPECT_EQ(s.info.LiveTime, before.info.LiveTime);
    EXPECT_EQ(s.calibration, before.calibration);
    EXPECT_EQ(s.fileName, before.fileName);
    EXPECT_EQ(s.format, before.format);
    // Opening an overlay neither counts as a load nor marks the spectrum as modified.
    EXPECT_EQ(s.loadMode, LoadMode::Replace);
    EXPECT_FALSE(s.modified);

    // Without normalising the counts come as they are.
    state.normaliseOverlap = false;
    ASSERT_EQ(OpenOverlapSpectrum(soil.ws, state), 1);
    // Unscaled, the overlay holds the background counts exactly as converted to float.
    EXPECT_EQ(s.overlay[1000], static_cast<float>(background.counts[1000]));
    // Closing hides the overlay again.
    CloseOverlap(soil.ws, state);
    EXPECT_FALSE(s.overlayShown);
}

}  // namespace
}  // namespace corvalites
