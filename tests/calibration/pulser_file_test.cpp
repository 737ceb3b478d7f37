// The pulser calibration file: its 44-byte layout, reading it (and refusing
// files that are not one record of finite numbers) and saving it.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "calibration/pulser_file.h"
#include "support/queued_file_dialogs.h"
#include "support/shell_fixture.h"
#include "workspace/pulser_calibration.h"

namespace corvalites {
namespace {

namespace fs = std::filesystem;

// Every field gets a distinct value that a float holds exactly, so the layout test can find each
// field at its own offset and the round-trip comparisons catch any swapped or dropped field.
PulserCalibration SampleRecord() {
    PulserCalibration p;
    p.centre = 1000.0f;
    p.energy = 500.5f;
    p.width = 1.75f;
    p.countRate = 50.25f;
    p.areaUncert = 0.5f;
    p.date = {14, 3, 2015};
    p.time = {9, 41};
    p.gainShift = 1;
    p.rateCorrection = 1;
    p.areaBySum = 0;
    return p;
}

// Copies the fixed-size encoding into a vector so that it can be written to disk and compared with
// bytes read back.
std::vector<std::uint8_t> Bytes(const PulserCalibration& p) {
    const auto a = EncodePulserCalibration(p);
    return {a.begin(), a.end()};
}

struct PulserFileTest : ::testing::Test, testing::ShellFixture {
    // Gives the calibration directory a known value, which the save tests expect to be replaced
    // only by a successful save.
    PulserFileTest() { ws.params.CalibrationDir.set("."); }
    // The name comes from the library for each detector; the bad-file test expects detector 2 to
    // be named "Pulser02.cal".
    fs::path File(int detector) const { return dir / PulserCalibrationFileName(detector); }
    const PulserState& pulser() const { return ws.calibrationState.pulser; }
};

TEST(PulserRecord, LayoutOfTheFortyFourBytes) {
    const auto bytes = EncodePulserCalibration(SampleRecord());
    ASSERT_EQ(bytes.size(), 44u);
    // Reads four bytes into a float with memcpy, in host byte order, so it needs no aligned or
    // type-punned access.
    auto f32 = [&](std::size_t at) {
        float v;
        std::memcpy(&v, bytes.data() + at, 4);
        return v;
    };
    // Builds a 16-bit value with the low byte first; 2015, which is 0x07DF, sits at offsets 24 and
    // 25 as 0xDF then 0x07.
    auto i16 = [&](std::size_t at) { return static_cast<int>(bytes[at] | bytes[at + 1] << 8); };
    EXPECT_EQ(f32(0), 1000.0f);
    EXPECT_EQ(f32(4), 500.5f);
    EXPECT_EQ(f32(8), 1.75f);
    EXPECT_EQ(f32(12), 50.25f);
    EXPECT_EQ(f32(16), 0.5f);
    // Offsets 20 to 28 hold day, month, year, hour and minute as 16-bit integers; the three
    // switches start at 32, 36 and 40, and only their first byte is checked.
    EXPECT_EQ(i16(20), 14);
    EXPECT_EQ(i16(22), 3);
    EXPECT_EQ(i16(24), 2015);
    EXPECT_EQ(i16(26), 9);
    EXPECT_EQ(i16(28), 41);
    EXPECT_EQ(bytes[32], 1);  // gain
    EXPECT_EQ(bytes[36], 1);  // count rate
    EXPECT_EQ(bytes[40], 0);  // summation
    EXPECT_EQ(DecodePulserCalibration(bytes), SampleRecord());
}

TEST_F(PulserFileTest, ReadsTheRecordOfTheDetector) {
    testing::WriteBytes(File(7), Bytes(SampleRecord()));
    // A read that works returns 1, sets loaded and holds a record equal to the one that was
    // written.
    ASSERT_EQ(ReadPulserCalibration(ws, 7, true), 1);
    EXPECT_TRUE(pulser().loaded);
    EXPECT_EQ(pulser().record, SampleRecord());
    // Detector 0 stands for the parameters' detector number.
    ws.params.DetectorNumber = 7;
    // The state is cleared so that the second read has to load the file again; detector 0 resolves
    // to DetectorNumber 7 and finds the same file.
    ws.calibrationState.pulser = PulserState{};
    EXPECT_EQ(ReadPulserCalibration(ws, 0, true), 1);
    EXPECT_TRUE(pulser().loaded);
    EXPECT_TRUE(prompt.prompts().empty());
}

// Each case starts with a loaded record and a found measurement, so the checks prove that a failed
// read clears both.
TEST_F(PulserFileTest, BadFilesLeaveNoCalibrationAndSaySo) {
    PulserCalibration notFinite = SampleRecord();
    notFinite.centre = std::numeric_limits<float>::quiet_NaN();
    const std::vector<std::uint8_t> good = Bytes(SampleRecord());
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;  // empty: no file
        // window selects the prompting read; told is whether a message is expected, and only a
        // missing file read without a window stays silent.
        bool window;
        bool told;
    };
    const std::vector<Case> cases = {
        {"missing, with a window", {}, true, true},
        {"missing, without a window", {}, false, false},
        {"one byte short", std::vector<std::uint8_t>(good.begin(), good.end() - 1), false, true},
        {"a detector record", std::vector<std::uint8_t>(512, 0), true, true},
        {"not a number", Bytes(notFinite), true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the file left by the previous case, so that empty bytes really mean there is no
        // file.
        fs::remove(File(2));
        if (!c.bytes.empty()) testing::WriteBytes(File(2), c.bytes);
        // A calibration and measurement held before do not survive the failure.
        ws.calibrationState.pulser.record = SampleRecord();
        ws.calibrationState.pulser.loaded = true;
        ws.calibrationState.pulser.measured = {1010.0f, 1.8f, 50.0f, 0.5f, true};
        prompt.Clear();
        // Failure returns 0 and zeroes the record, which the centre check shows.
        EXPECT_EQ(ReadPulserCalibration(ws, 2, c.window), 0);
        EXPECT_FALSE(pulser().loaded);
        EXPECT_FALSE(pulser().measured.found);
        EXPECT_EQ(pulser().record.centre, 0.0f);
        // The message names the file, with the detector number written as two digits.
        EXPECT_EQ(prompt.Saw("Error Reading Pulser Calibration file:- "), c.told);
        EXPECT_EQ(prompt.Saw("Pulser02.cal"), c.told);
    }
}

TEST_F(PulserFileTest, NothingIsReadWhileThePulserIsBeingCalibrated) {
    ws.calibrationState.pulser.calibrating = true;
    ws.calibrationState.pulser.record = SampleRecord();
    // While calibrating, the read returns 1 without opening Pulser03.cal, which does not exist,
    // and the record stays as it was.
    EXPECT_EQ(ReadPulserCalibration(ws, 3, true), 1);  // no file, yet nothing is told
    EXPECT_EQ(pulser().record, SampleRecord());
    EXPECT_TRUE(prompt.prompts().empty());
}

TEST_F(PulserFileTest, SaveWritesTheRecordAndSwitchesTheCorrectionOn) {
    testing::QueuedFileDialogs dialogs;
    ws.dialogs = &dialogs;
    ws.spectrum.info.DetectorFile = 4;
    ws.calibrationState.pulser.record = SampleRecord();
    ws.calibrationState.pulser.modified = true;
    const fs::path other = dir / "cal";
    fs::create_directories(other);
    dialogs.Queue(other / "Pulser04");  // ".cal" is added to a name without one
    // A successful save writes the encoder's exact bytes, switches PulserCorr on, remembers the
    // chosen directory, marks the record loaded and clears modified.
    ASSERT_EQ(SavePulserCalibration(ws), 1);
    EXPECT_EQ(dialogs.lastTitle, "Select Calibration Directory");
    EXPECT_EQ(testing::ReadBytes(other / "Pulser04.cal"), Bytes(SampleRecord()));
    EXPECT_EQ(ws.params.PulserCorr, 1);
    EXPECT_EQ(ws.params.CalibrationDir.str(), other.string());
    EXPECT_TRUE(pulser().loaded);
    EXPECT_FALSE(pulser().modified);
}

TEST_F(PulserFileTest, FailedOrCancelledSaveKeepsTheFileAndTheOption) {
    testing::QueuedFileDialogs dialogs;
    ws.dialogs = &dialogs;
    ws.calibrationState.pulser.record = SampleRecord();
    // With no answer queued the dialog acts as cancelled, and the save returns 0 without any
    // message.
    EXPECT_EQ(SavePulserCalibration(ws), 0);  // cancelled
    dialogs.Queue(dir / "missing" / "Pulser01.cal");
    // A directory that does not exist is not created; the write fails, and PulserCorr and
    // CalibrationDir keep their values.
    EXPECT_EQ(SavePulserCalibration(ws), 0);
    EXPECT_TRUE(prompt.Saw("Error Writing Pulser Calibration file"));
    EXPECT_FALSE(fs::exists(dir / "missing"));
    EXPECT_EQ(ws.params.PulserCorr, 0);
    EXPECT_EQ(ws.params.CalibrationDir.str(), ".");
}

}  // namespace
}  // namespace corvalites
