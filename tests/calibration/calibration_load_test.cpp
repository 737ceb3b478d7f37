/*
 * Checks how LoadDetectorCalibration fills the workspace spectrum from a Det_nn.cal file in the
 * calibration directory: energy and shape from record 0, the chosen geometry's efficiency
 * calibration from record g - 1, and efficiency points from the matching .efp file. Each test
 * writes file images built with the fixture, runs a load, then inspects the spectrum, the
 * calibration state and the prompts the fixture recorded. The failure cases check that a missing
 * or damaged file leaves the spectrum as it was. Later tests cover the network-drive local copy,
 * the Open Detector File command and the listing of calibrated geometries.
 */
#include <gtest/gtest.h>

#include "calibration/calibration_file.h"
#include "calibration_fixture.h"
#include "platform/byte_cursor.h"
#include "platform/file_io.h"

namespace corvalites {
namespace {

using testing::CalibratedRecord;
using testing::CalibrationFileImage;

struct LoadTest : ::testing::Test {
    testing::CalibrationFixture f;
    // Declared after f so that it binds to the spectrum of an already constructed fixture; every
    // test reads its results through this alias.
    SpectrumRecord& s = f.ws.spectrum;
};

TEST_F(LoadTest, LoadsTheDetectorWidePartAndTheGeometry) {
    f.WriteFile("Det_07.cal", CalibrationFileImage(50, {1, 3}));
    // True enables the missing-file warning, yet a clean load leaves the prompt list empty.
    ASSERT_EQ(LoadDetectorCalibration(f.ws, 7, 3, true), 1);
    EXPECT_TRUE(f.prompt.prompts().empty());

    const DetectorCalibration expected = CalibratedRecord(3);
    EXPECT_EQ(s.calibration.energyCoeff, expected.energyCoeff);
    EXPECT_EQ(s.calibration.widthCoeff, expected.widthCoeff);
    EXPECT_EQ(s.calibration.lowCoeff, expected.lowCoeff);  // geometry 3's curve
    EXPECT_EQ(s.calibration.efficiencyTime, expected.efficiencyTime);
    EXPECT_EQ(s.calibration.geometryDescription.str(), "Geometry 3");
    EXPECT_EQ(s.info.DetectorFile, 7);
    EXPECT_EQ(s.info.GeomNum, 3);
    // A successful load records itself in calibrationState, with densityDetector set to the
    // detector read, here 7.
    EXPECT_TRUE(f.ws.calibrationState.loaded);
    EXPECT_EQ(f.ws.calibrationState.densityDetector, 7);
}

// The energy and shape calibration come from record 0 only; the copies in
// other records are never read.
TEST_F(LoadTest, DetectorWidePartComesFromRecordZero) {
    auto image = CalibrationFileImage(50, {1, 2});
    DetectorCalibration second = CalibratedRecord(2);
    // Energy and width terms of 9 in geometry 2's record would show if the loader read them from
    // there.
    second.energyCoeff = {9.0f, 9.0f, 9.0f};
    second.widthCoeff = {9.0f, 9.0f, 9.0f};
    const auto bytes = EncodeCalibration(second);
    // Offset kCalibrationRecordSize is the start of record 1, so this overwrites the copy
    // CalibrationFileImage put there.
    std::copy(bytes.begin(), bytes.end(), image.begin() + kCalibrationRecordSize);
    f.WriteFile("Det_01.cal", image);

    ASSERT_EQ(LoadDetectorCalibration(f.ws, 1, 2, false), 1);
    EXPECT_EQ(s.calibration.energyCoeff, CalibratedRecord(1).energyCoeff);
    EXPECT_EQ(s.calibration.widthCoeff, CalibratedRecord(1).widthCoeff);
}

TEST_F(LoadTest, MissingFileLeavesTheRecordAlone) {
    s.calibration = CalibratedRecord(5);
    // A missing file returns 0 whether or not warnings are asked for; only the call with true
    // prompts.
    ASSERT_EQ(LoadDetectorCalibration(f.ws, 4, 1, false), 0);
    EXPECT_TRUE(f.prompt.prompts().empty());  // no window, no warning
    ASSERT_EQ(LoadDetectorCalibration(f.ws, 4, 1, true), 0);
    ASSERT_EQ(f.prompt.prompts().size(), 1u);
    EXPECT_EQ(f.prompt.prompts()[0].text, "Warning, could not open Calibration file:- " +
                                              (f.dir.path() / "Det_04.cal").string());
    EXPECT_EQ(s.calibration, CalibratedRecord(5));
}

TEST_F(LoadTest, ShortFileIsAnErrorAndChangesNothing) {
    s.calibration = CalibratedRecord(5);
    s.info.DetectorFile = 5;
    auto image = CalibrationFileImage(1, {1});
    // One record, cut to one byte short of the detector-wide part.
    image.resize(kDetectorWideBytes - 1);
    f.WriteFile("Det_02.cal", image);
    // A file too short for the detector-wide part is reported even with warnings off, and neither
    // the calibration nor DetectorFile 5 changes.
    ASSERT_EQ(LoadDetectorCalibration(f.ws, 2, 1, false), 0);
    EXPECT_TRUE(f.prompt.Saw("Error reading Calibration file"));
    EXPECT_EQ(s.calibration, CalibratedRecord(5));
    EXPECT_EQ(s.info.DetectorFile, 5);

    // 488 bytes are enough for the detector-wide part alone.
    image.resize(kDetectorWideBytes);
    f.WriteFile("Det_02.cal", image);
    f.prompt.Clear();
    // With geometry 0, a file of exactly kDetectorWideBytes loads without any prompt and gives
    // record 0's energy terms.
    EXPECT_EQ(LoadDetectorCalibration(f.ws, 2, 0, true), 1);
    EXPECT_TRUE(f.prompt.prompts().empty());
    EXPECT_EQ(s.calibration.energyCoeff, CalibratedRecord(1).energyCoeff);
}

TEST_F(LoadTest, UncalibratedGeometryKeepsTheDetectorWidePart) {
    f.WriteFile("Det_01.cal", CalibrationFileImage(50, {1, 2}));
    ASSERT_EQ(LoadDetectorCalibration(f.ws, 1, 2, true), 1);
    // Zeroing the energy terms lets the loop below see whether a failed geometry load still
    // rereads the detector-wide part.
    s.calibration.energyCoeff = {0, 0, 0};

    // Geometry 3's record is all zero, and 51 and 400 lie past the 50 records; each returns 0 with
    // exactly one warning even with warnings off. Record 0 is still reloaded, and geometry 2's
    // curve and GeomNum stay.
    for (int geometry : {3, 51, 400}) {  // not calibrated, and beyond the file
        SCOPED_TRACE(geometry);
        f.prompt.Clear();
        EXPECT_EQ(LoadDetectorCalibration(f.ws, 1, geometry, false), 0);
        EXPECT_EQ(f.prompt.prompts().size(), 1u);
        EXPECT_TRUE(f.prompt.Saw("Warning, there is no Calibration for Geometry " +
                                 std::to_string(geometry)));
        EXPECT_EQ(s.calibration.energyCoeff, CalibratedRecord(1).energyCoeff);  // reloaded
        EXPECT_EQ(s.calibration.lowCoeff, CalibratedRecord(2).lowCoeff);        // geometry 2 stays
        EXPECT_EQ(s.info.GeomNum, 2);
    }
    f.prompt.Clear();
    // A negative geometry gives a read error instead of the no-calibration warning.
    EXPECT_EQ(LoadDetectorCalibration(f.ws, 1, -1, false), 0);
    EXPECT_TRUE(f.prompt.Saw("Error reading Geometry -1 Calibration."));
}

TEST_F(LoadTest, RecordRules) {
    auto image = CalibrationFileImage(50, {1});
    DetectorCalibration first = CalibratedRecord(1);
    first.shapeDate = {};  // written before the shape calibration had its own date
    first.shapeTime = {};
    // A widthType of 0 makes the load warn that no shape calibration is loaded.
    first.widthType = 0.0f;
    first.geometryDescription.bytes.fill('x');  // no terminator in the field
    const auto bytes = EncodeCalibration(first);
    std::copy(bytes.begin(), bytes.end(), image.begin());
    f.WriteFile("Det_01.cal", image);

    ASSERT_EQ(LoadDetectorCalibration(f.ws, 1, 1, true), 1);
    // On load, a zero shape date and time are replaced by the energy calibration's date and time.
    EXPECT_EQ(s.calibration.shapeDate, first.energyDate);
    EXPECT_EQ(s.calibration.shapeTime, first.energyTime);
    EXPECT_TRUE(f.prompt.Saw("Warning, there is no Shape Calibration currently loaded"));
    // The description with no terminator gets one written at byte 39, which leaves 39 'x'
    // characters.
    EXPECT_EQ(s.calibration.geometryDescription.bytes[39], '\0');
    EXPECT_EQ(s.calibration.geometryDescription.str(), std::string(39, 'x'));
}

TEST_F(LoadTest, SpectrumEnergyCalibrationIsKeptWhenAskedFor) {
    f.WriteFile("Det_01.cal", CalibrationFileImage(50, {1}));
    // With UseSpecEnergyCal set, the spectrum's own two-term energy calibration survives the load,
    // while the shape is still taken from the file; the format here is the fixture's chn.
    f.ws.params.UseSpecEnergyCal = 1;
    const std::array<float, 3> own = {1.0f, 0.5f, 0.0f};
    s.calibration.energyTerms = 2.0f;
    s.calibration.energyCoeff = own;
    ASSERT_EQ(LoadDetectorCalibration(f.ws, 1, 1, false), 1);
    EXPECT_EQ(s.calibration.energyCoeff, own);
    EXPECT_EQ(s.calibration.widthCoeff, CalibratedRecord(1).widthCoeff);  // shape from the file

    s.format = kFormatFromMca;  // straight from an analyser: the file's calibration
    ASSERT_EQ(LoadDetectorCalibration(f.ws, 1, 1, false), 1);
    EXPECT_EQ(s.calibration.energyCoeff, CalibratedRecord(1).energyCoeff);
}

TEST_F(LoadTest, SampleSizeFollowsTheGeometry) {
    f.WriteFile("Det_01.cal", CalibrationFileImage(50, {1, 2, 3}));
    // The size follows the geometry when it is 0 or still equals the previous geometry's value. So
    // 0 becomes 100 for geometry 1 and 100 becomes 200 for geometry 2, but 173 differs from
    // geometry 2's 200 and is kept when geometry 3 loads.
    s.info.SampleSize = 0.0f;
    ASSERT_EQ(LoadDetectorCalibration(f.ws, 1, 1, false), 1);
    EXPECT_EQ(s.info.SampleSize, 100.0f);  // unset: the geometry's
    EXPECT_EQ(s.info.SizeUnits.str(), "gram");

    ASSERT_EQ(LoadDetectorCalibration(f.ws, 1, 2, false), 1);
    EXPECT_EQ(s.info.SampleSize, 200.0f);  // still the previous geometry's: follows

    s.info.SampleSize = 173.0f;  // the user's own value stays
    ASSERT_EQ(LoadDetectorCalibration(f.ws, 1, 3, false), 1);
    EXPECT_EQ(s.info.SampleSize, 173.0f);

    // Detector 0 (the spectrum's own detector number) never sets the size.
    s.info.SampleSize = 0.0f;
    // DetNum 1 points detector 0 at Det_01.cal, the only file written, so the load succeeds while
    // DetectorFile becomes 0.
    s.info.DetNum = 1;
    ASSERT_EQ(LoadDetectorCalibration(f.ws, 0, 2, false), 1);
    EXPECT_EQ(s.info.SampleSize, 0.0f);
    EXPECT_EQ(s.info.DetectorFile, 0);
}

TEST_F(LoadTest, FileNamesDifferingInCase) {
    // Only an upper-case name exists and detector 3 still finds it, so the name match ignores
    // case.
    f.WriteFile("DET_03.CAL", CalibrationFileImage(50, {1}));
    EXPECT_EQ(LoadDetectorCalibration(f.ws, 3, 1, true), 1);
}

// The efficiency points file record of the geometry: marker 255, count,
// energies, efficiencies and uncertainties.
std::vector<std::uint8_t> PointsFile(int geometry, std::int16_t marker, std::int16_t count,
                                     const std::vector<std::array<float, 3>>& points) {
    // Sized for kNewCalibrationFileRecords records and zero-filled, so the other geometries'
    // markers are 0.
    std::vector<std::uint8_t> image(kNewCalibrationFileRecords * kCalibrationRecordSize, 0);
    ByteWriter w(image);
    const std::size_t at = static_cast<std::size_t>(geometry - 1) * kCalibrationRecordSize;
    // Layout inside the geometry's record: marker at byte 0, count at 2, then energies from 4,
    // efficiencies from 164 and uncertainties from 324, so each column spans 160 bytes, or 40
    // floats. The count is written as given, whatever the number of points.
    w.i16(at, marker);
    w.i16(at + 2, count);
    for (std::size_t i = 0; i < points.size(); ++i) {
        w.f32(at + 4 + 4 * i, points[i][0]);
        w.f32(at + 164 + 4 * i, points[i][1]);
        w.f32(at + 324 + 4 * i, points[i][2]);
    }
    return image;
}

TEST_F(LoadTest, EfficiencyPointsOfTheGeometry) {
    f.WriteFile("Det_01.cal", CalibrationFileImage(50, {1, 2}));
    // Stored out of order: the interpolations need ascending energies.
    f.WriteFile(
        "Det_01.efp",
        PointsFile(2, 255, 3,
                   {{661.7f, 0.012f, 0.02f}, {122.1f, 0.045f, 0.03f}, {1332.5f, 0.007f, 0.025f}}));
    // The load sorts the points by energy and moves each efficiency and uncertainty with its
    // energy, so 122.1 with 0.045 comes first and 1332.5 with 0.025 comes last.
    ASSERT_EQ(LoadDetectorCalibration(f.ws, 1, 2, false), 1);
    const EfficiencyPoints& p = s.efficiencyPoints;
    ASSERT_EQ(p.count, 3);
    EXPECT_EQ(p.energy[0], 122.1f);
    EXPECT_EQ(p.efficiency[0], 0.045f);
    EXPECT_EQ(p.uncertainty[2], 0.025f);
    EXPECT_FALSE(s.efficiencyPointsInUse);  // the record has a curve

    // InterpolatedEff switches the spectrum to the loaded points even though the record has a
    // curve.
    f.ws.params.InterpolatedEff = 1;
    ASSERT_EQ(LoadDetectorCalibration(f.ws, 1, 2, false), 1);
    EXPECT_TRUE(s.efficiencyPointsInUse);

    // Geometry 1 has no points record: the table is emptied.
    ASSERT_EQ(LoadDetectorCalibration(f.ws, 1, 1, false), 1);
    EXPECT_EQ(s.efficiencyPoints.count, 0);
    EXPECT_FALSE(s.efficiencyPointsInUse);
}

TEST_F(LoadTest, DamagedEfficiencyPointCounts) {
    f.WriteFile("Det_01.cal", CalibrationFileImage(50, {1}));
    const struct {
        std::int16_t marker, count;
        int loaded;
    } cases[] = {{255, 1000, 40}, {255, -7, 0}, {254, 3, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        f.WriteFile("Det_01.efp", PointsFile(1, c.marker, c.count, {{100.0f, 0.01f, 0.02f}}));
        ASSERT_EQ(LoadDetectorCalibration(f.ws, 1, 1, false), 1);
        EXPECT_EQ(s.efficiencyPoints.count, c.loaded);
    }
    // A file cut inside the geometry's record holds no usable points.
    auto cut = PointsFile(1, 255, 1, {{100.0f, 0.01f, 0.02f}});
    // At 200 bytes the file ends inside geometry 1's record, before the uncertainty column, so no
    // points load and no prompt appears.
    cut.resize(200);
    f.WriteFile("Det_01.efp", cut);
    ASSERT_EQ(LoadDetectorCalibration(f.ws, 1, 1, false), 1);
    EXPECT_EQ(s.efficiencyPoints.count, 0);
    EXPECT_TRUE(f.prompt.prompts().empty());  // a missing or short .efp is no error
}

// On a network drive a workstation's own file in the working directory
// supplies the energy and shape calibration; the shared file the geometries.
TEST_F(LoadTest, NetworkDriveTakesTheDetectorWidePartFromTheLocalCopy) {
    const auto shared = f.dir.path() / "shared";
    std::filesystem::create_directories(shared);
    // The shared directory becomes the calibration directory, and the predicate reports only that
    // directory as a network drive.
    f.ws.params.CalibrationDir.set(shared.string());
    f.ws.calibrationState.networkDrive = [shared](const std::filesystem::path& p) {
        return p == shared;
    };
    testing::WriteBytes(shared / "Det_01.cal", CalibrationFileImage(50, {1, 2}));
    DetectorCalibration local = CalibratedRecord(1);
    local.energyCoeff = {0.1f, 0.3f, 0.0f};
    // Only record 0 is set in the local image, with the distinct energy terms {0.1, 0.3, 0}; its
    // geometry records are all zero.
    auto localImage = CalibrationFileImage(50, {});
    const auto bytes = EncodeCalibration(local);
    std::copy(bytes.begin(), bytes.end(), localImage.begin());

    ASSERT_EQ(LoadDetectorCalibration(f.ws, 1, 2, false), 1);
    EXPECT_EQ(s.calibration.energyCoeff, CalibratedRecord(1).energyCoeff);  // no local copy yet

    // Once written to the fixture's directory, the local copy supplies record 0, while geometry 2
    // still comes from the shared file.
    f.WriteFile("Det_01.cal", localImage);
    ASSERT_EQ(LoadDetectorCalibration(f.ws, 1, 2, false), 1);
    EXPECT_EQ(s.calibration.energyCoeff, local.energyCoeff);
    EXPECT_EQ(s.calibration.lowCoeff, CalibratedRecord(2).lowCoeff);
}

TEST_F(LoadTest, OpenDetectorFileCommand) {
    testing::FakeDialogs dialogs;
    f.ws.dialogs = &dialogs;
    const auto other = f.dir.path() / "other";
    std::filesystem::create_directories(other);
    testing::WriteBytes(other / "Det_05.cal", CalibrationFileImage(50, {1, 2}));
    // With DefaultDetFile 0 the suggested name follows DetectorNumber 3, giving Det_03.cal.
    f.ws.params.DefaultDetFile = 0;
    f.ws.params.DetectorNumber = 3;
    f.ws.params.DefaultGeometry = 2;

    dialogs.answer = other / "Det_05.cal";
    // The chosen path moves CalibrationDir to its folder and takes detector 5 from the name, then
    // loads geometry 2.
    ASSERT_EQ(OpenDetectorFile(f.ws, f.ws.params.DefaultGeometry), 1);
    EXPECT_EQ(dialogs.title, "Open Detector File");
    EXPECT_EQ(dialogs.suggested, "Det_03.cal");
    EXPECT_EQ(dialogs.startDir, f.dir.path());
    EXPECT_EQ(f.ws.params.CalibrationDir.str(), other.string());
    EXPECT_EQ(s.info.DetectorFile, 5);
    EXPECT_EQ(s.info.GeomNum, 2);

    // A name without digits after Det_ is refused with the naming rule.
    dialogs.answer = other / "Det_xy.cal";
    EXPECT_EQ(OpenDetectorFile(f.ws, f.ws.params.DefaultGeometry), 0);
    EXPECT_TRUE(f.prompt.Saw(
        "The filename should be in the form:- Det_nn.cal, where nn is between 0 and 99"));

    // Every path now counts as a network drive, and an empty answer makes the command return 0.
    // The start directory is still the fixture's own, although the first choice moved
    // CalibrationDir to other.
    f.ws.calibrationState.networkDrive = [](const std::filesystem::path&) { return true; };
    dialogs.answer.reset();
    EXPECT_EQ(OpenDetectorFile(f.ws, f.ws.params.DefaultGeometry), 0);
    EXPECT_EQ(dialogs.title, "Open Detector File - Network Drive Selected");
    EXPECT_EQ(dialogs.startDir, f.dir.path());  // the local directory
}

TEST_F(LoadTest, CalibratedGeometriesAreListed) {
    // In a 60-record file holding geometries 1, 4 and 55, the list gives each calibrated
    // geometry's number and description in record order; a detector with no file gives an empty
    // list.
    f.WriteFile("Det_01.cal", CalibrationFileImage(60, {1, 4, 55}));
    const auto list = CalibratedGeometries(f.ws, 1);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[1].number, 4);
    EXPECT_EQ(list[1].description, "Geometry 4");
    EXPECT_EQ(list[2].number, 55);
    EXPECT_TRUE(CalibratedGeometries(f.ws, 2).empty());
}

}  // namespace
}  // namespace corvalites
