/*
 * Exercises SaveDetectorCalibration and PromptSaveCalibration against a CalibrationFixture whose
 * workspace spectrum is the record being saved, checking files as raw byte images of 512-byte
 * records, one per geometry. Each test marks blocks changed through Modify, which calls
 * NoteCalibrationChanged, before it saves, because the flagged blocks decide what reaches the
 * file. The tests cover the layout of a new Det_nn.cal and its .efp companion, byte-exact round
 * trips through LoadDetectorCalibration, growth past the last record, and the choice of detector
 * number and file name. They also cover prompts that appear only when a window is passed, failures
 * that leave files untouched, and the local copy kept when the calibration folder is on a network
 * drive.
 */
#include <gtest/gtest.h>

#include <optional>

#include "calibration/calibration_file.h"
#include "calibration_fixture.h"
#include "platform/byte_cursor.h"
#include "platform/file_io.h"

namespace corvalites {
namespace {

using testing::CalibratedRecord;
using testing::CalibrationFileImage;
using testing::FakeDialogs;
using testing::RecordOf;

// Every test starts from detector file 2 and geometry 1, so the save targets Det_02.cal and record
// 0, which holds the fixture's calibrated record for geometry 1.
struct SaveTest : ::testing::Test {
    SaveTest() {
        s.info.DetectorFile = 2;
        s.info.GeomNum = 1;
        s.calibration = CalibratedRecord(1);
    }
    // Flags may be set in any combination; the tests below show that unflagged blocks are taken
    // from the existing file rather than from memory.
    void Modify(bool energy, bool shape, bool efficiency) {
        if (energy) NoteCalibrationChanged(f.ws, CalibrationBlock::Energy);
        if (shape) NoteCalibrationChanged(f.ws, CalibrationBlock::Shape);
        if (efficiency) NoteCalibrationChanged(f.ws, CalibrationBlock::Efficiency);
    }
    testing::CalibrationFixture f;
    // A reference into the fixture's workspace, so assigning SpectrumRecord{} to s clears the very
    // spectrum the save and load functions see.
    SpectrumRecord& s = f.ws.spectrum;
};

// Golden layout of a new file: 50 records, record 0 the record in memory, and
// the efficiency points record at the geometry.
TEST_F(SaveTest, NewFileHoldsFiftyRecords) {
    s.efficiencyPoints.count = 2;
    s.efficiencyPoints.energy[0] = 122.1f;
    s.efficiencyPoints.energy[1] = 1332.5f;
    s.efficiencyPoints.efficiency[1] = 0.007f;
    s.efficiencyPoints.uncertainty[0] = 0.03f;
    s.efficiencyPoints.energy[39] = 99.0f;  // beyond the count, written all the same
    Modify(true, true, true);

    ASSERT_EQ(SaveDetectorCalibration(f.ws, false), 1);
    EXPECT_TRUE(f.prompt.prompts().empty());
    const auto cal = f.File("Det_02.cal");
    // 25600 bytes is 50 records of 512, the size of a new file even though only geometry 1 is
    // written.
    ASSERT_EQ(cal.size(), 25600u);
    const auto expected = EncodeCalibration(s.calibration);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), cal.begin()));
    // Records 1 to 49 of a new file are all zero bytes.
    EXPECT_TRUE(std::all_of(cal.begin() + 512, cal.end(), [](std::uint8_t b) { return b == 0; }));

    const auto efp = f.File("Det_02.efp");
    ASSERT_EQ(efp.size(), 25600u);
    ByteReader r(efp);
    // The .efp record as traced by these reads: bytes 0 and 1 hold 0xFF 0x00 and the count is a
    // 16-bit integer at 2. Three arrays of 40 floats follow: energies at 4 (energy[39] at 4 + 156
    // = 160), efficiencies at 164 and uncertainties at 324, ending at 484.
    EXPECT_EQ(efp[0], 0xFF);
    EXPECT_EQ(efp[1], 0x00);
    EXPECT_EQ(r.i16(2), 2);
    EXPECT_EQ(r.f32(4), 122.1f);
    EXPECT_EQ(r.f32(4 + 4 * 39), 99.0f);
    EXPECT_EQ(r.f32(164 + 4), 0.007f);
    EXPECT_EQ(r.f32(324), 0.03f);
    EXPECT_TRUE(std::all_of(efp.begin() + 484, efp.end(), [](std::uint8_t b) { return b == 0; }));

    // After the save only the efficiency flag and the overall flag are cleared.
    EXPECT_FALSE(f.ws.calibrationState.efficiencyModified);
    EXPECT_TRUE(f.ws.calibrationState.energyModified);  // until the next energy calibration
    EXPECT_FALSE(f.ws.calibrationModified);
}

// A file of arbitrary bytes loads and saves back unchanged when the energy and
// shape blocks are written from what was loaded. The numbers the load judges
// keep a usable calibration: only the lowest byte of each of their words is
// arbitrary, which never reaches a float's exponent.
TEST_F(SaveTest, DetectorWidePartRoundTripsByteForByte) {
    // The judged offsets are absolute, so they fall in record 0 only; records 1 to 49 get fully
    // arbitrary bytes, which the save must copy through unchanged.
    std::vector<std::uint8_t> image = CalibrationFileImage(50, {1, 2});
    const auto judged = [](std::size_t i) {
        return i < 176 || (i >= 188 && i < 404) || (i >= 410 && i < 412) || (i >= 456 && i < 460) ||
               (i >= 504 && i < 508);
    };
    // A linear congruential sequence seeded with 7. The state advances for every byte outside
    // 404..410, whether or not that byte is replaced, so each offset always gets the same value.
    unsigned state = 7;
    for (std::size_t i = 0; i < image.size(); ++i) {
        if (i >= 404 && i < 410) continue;  // keep geometry 1's efficiency date
        state = state * 1103515245u + 12345u;
        // In judged ranges only offsets divisible by 4 change, which is the lowest byte of each
        // word as the note above says.
        if (judged(i) && i % 4 != 0) continue;
        image[i] = static_cast<std::uint8_t>(state >> 16);
    }
    f.WriteFile("Det_02.cal", image);
    ASSERT_EQ(LoadDetectorCalibration(f.ws, 2, 1, false), 1);
    // Efficiency is left unflagged, so geometry 1's record is rebuilt only from the loaded energy
    // and shape blocks.
    Modify(true, true, false);
    ASSERT_EQ(SaveDetectorCalibration(f.ws, false), 1);
    EXPECT_EQ(f.File("Det_02.cal"), image);
}

// A file the save wrote loads and saves again without a changed byte, the
// efficiency record included.
TEST_F(SaveTest, WholeFileRoundTripsThroughLoadAndSave) {
    s.info.GeomNum = 3;
    // The load leaves this field at the default of a cleared spectrum, so the first save must also
    // write 0 for the second save to match it byte for byte.
    s.calibration.geometryNumber = 0;  // a field the load does not read
    s.efficiencyPoints.count = 1;
    s.efficiencyPoints.energy[0] = 661.7f;
    Modify(true, true, true);
    ASSERT_EQ(SaveDetectorCalibration(f.ws, false), 1);
    const auto cal = f.File("Det_02.cal");
    const auto efp = f.File("Det_02.efp");

    // Clearing the whole spectrum before the load shows that every saved byte comes back from the
    // files and not from memory left over.
    s = SpectrumRecord{};
    ASSERT_EQ(LoadDetectorCalibration(f.ws, 2, 3, false), 1);
    Modify(true, true, true);
    ASSERT_EQ(SaveDetectorCalibration(f.ws, false), 1);
    EXPECT_EQ(f.File("Det_02.cal"), cal);
    EXPECT_EQ(f.File("Det_02.efp"), efp);
}

TEST_F(SaveTest, OnlyTheModifiedBlocksReachRecordZero) {
    f.WriteFile("Det_02.cal", CalibrationFileImage(50, {1, 2}));
    // The width and low coefficients change in memory but are not flagged, so record 0 must keep
    // the file's values for them.
    s.calibration.energyCoeff = {1.0f, 0.5f, 0.0f};
    s.calibration.widthCoeff = {7.0f, 7.0f, 7.0f};
    s.calibration.lowCoeff = {8.0f, 8.0f};
    Modify(true, false, false);
    ASSERT_EQ(SaveDetectorCalibration(f.ws, false), 1);

    const auto image = f.File("Det_02.cal");
    const DetectorCalibration first = RecordOf(image, 0);
    EXPECT_EQ(first.energyCoeff, s.calibration.energyCoeff);
    EXPECT_EQ(first.widthCoeff, CalibratedRecord(1).widthCoeff);
    EXPECT_EQ(first.lowCoeff, CalibratedRecord(1).lowCoeff);
    // Geometry 2's record, index 1, stays exactly as the file had it.
    EXPECT_EQ(RecordOf(image, 1), CalibratedRecord(2));
}

// The efficiency record of geometry 1 is the whole record: it rewrites the
// energy and shape part from memory even when only the efficiency changed.
TEST_F(SaveTest, GeometryOneRewritesTheDetectorWidePart) {
    f.WriteFile("Det_02.cal", CalibrationFileImage(50, {1}));
    s.calibration.energyCoeff = {1.0f, 0.5f, 0.0f};
    Modify(false, false, true);
    ASSERT_EQ(SaveDetectorCalibration(f.ws, false), 1);
    EXPECT_EQ(RecordOf(f.File("Det_02.cal"), 0).energyCoeff, s.calibration.energyCoeff);
}

TEST_F(SaveTest, GeometryBeyondTheLastRecordExtendsTheFile) {
    f.WriteFile("Det_02.cal", CalibrationFileImage(50, {1, 2}));
    // Geometry 53 lies past the 50 records, so the save grows the file to 53 × 512 = 27136 bytes,
    // with record 51 (geometry 52) holding an all-default record.
    s.info.GeomNum = 53;
    s.calibration = CalibratedRecord(53);
    Modify(false, false, true);
    ASSERT_EQ(SaveDetectorCalibration(f.ws, false), 1);

    const auto image = f.File("Det_02.cal");
    ASSERT_EQ(image.size(), 53u * 512u);
    EXPECT_EQ(RecordOf(image, 52), CalibratedRecord(53));
    EXPECT_EQ(RecordOf(image, 51), DetectorCalibration{});
    EXPECT_EQ(RecordOf(image, 1), CalibratedRecord(2));
    // The .efp file grows to the same record count.
    EXPECT_EQ(f.File("Det_02.efp").size(), 53u * 512u);

    s = SpectrumRecord{};
    EXPECT_EQ(LoadDetectorCalibration(f.ws, 2, 53, false), 1);
    // The reloaded description comes from the record written at index 52.
    EXPECT_EQ(s.calibration.geometryDescription.str(), "Geometry 53");
}

TEST_F(SaveTest, DetectorNumberOfTheFile) {
    Modify(true, false, false);
    // With DetectorFile 0 the number comes from info.DetNum, and with that also 0 it comes from
    // params.DetectorNumber; the name is padded to two digits, so 4 gives Det_04.cal.
    s.info.DetectorFile = 0;
    s.info.DetNum = 4;
    ASSERT_EQ(SaveDetectorCalibration(f.ws, false), 1);
    EXPECT_TRUE(FileExists(f.Path("Det_04.cal")));

    s.info.DetNum = 0;
    f.ws.params.DetectorNumber = 6;
    ASSERT_EQ(SaveDetectorCalibration(f.ws, false), 1);
    EXPECT_TRUE(FileExists(f.Path("Det_06.cal")));

    f.ws.params.DetectorNumber = 0;
    // With all three sources at zero, nothing is saved and the file-name rule is shown.
    EXPECT_EQ(SaveDetectorCalibration(f.ws, false), 0);
    EXPECT_TRUE(f.prompt.Saw("where nn is a number greater than 0"));
}

// An existing file is rewritten under its own name.
TEST_F(SaveTest, ExistingFileKeepsItsLetterCase) {
    // The existing name is matched regardless of letter case, so no second Det_02.cal appears
    // beside DET_02.CAL.
    f.WriteFile("DET_02.CAL", CalibrationFileImage(50, {1}));
    Modify(true, false, false);
    ASSERT_EQ(SaveDetectorCalibration(f.ws, false), 1);
    EXPECT_FALSE(FileExists(f.Path("Det_02.cal")));
    EXPECT_EQ(RecordOf(f.File("DET_02.CAL"), 0).energyCoeff, s.calibration.energyCoeff);
}

TEST_F(SaveTest, FailuresLeaveTheFileAsItWas) {
    // Shorter than one record: the existing data cannot be read.
    const std::vector<std::uint8_t> stub(300, 1);
    // 300 bytes is less than one 512-byte record.
    f.WriteFile("Det_02.cal", stub);
    Modify(true, false, false);
    EXPECT_EQ(SaveDetectorCalibration(f.ws, false), 0);
    EXPECT_TRUE(f.prompt.Saw("Error Reading existing Calibration data"));
    EXPECT_EQ(f.File("Det_02.cal"), stub);
    // A failed save leaves the modified flag set, so the calibration still counts as unsaved.
    EXPECT_TRUE(f.ws.calibrationModified);

    // A directory that does not exist: the new file cannot be created.
    f.prompt.Clear();
    // A relative directory resolves under the fixture directory, as the expected message path
    // shows.
    f.ws.params.CalibrationDir.set("missing");
    EXPECT_EQ(SaveDetectorCalibration(f.ws, false), 0);
    EXPECT_TRUE(
        f.prompt.Saw("Error Opening " + (f.dir.path() / "missing" / "Det_02.cal").string()));
}

TEST_F(SaveTest, QuestionsOnlyWithAWindow) {
    FakeDialogs dialogs;
    f.ws.dialogs = &dialogs;
    // The chooser returns the existing file, so the save reaches the overwrite question.
    dialogs.answer = f.Path("Det_02.cal");
    const auto original = CalibrationFileImage(50, {1});
    f.WriteFile("Det_02.cal", original);
    Modify(true, false, true);

    // Answering No to the first question stops before any write and returns 0.
    f.prompt.Queue(kAnswerNo);
    EXPECT_EQ(SaveDetectorCalibration(f.ws, true), 0);
    ASSERT_EQ(f.prompt.prompts().size(), 1u);
    EXPECT_EQ(f.prompt.prompts()[0].text,
              "Update Calibration file " + f.Path("Det_02.cal").string() + " ?");
    EXPECT_EQ(f.prompt.prompts()[0].caption, "The Calibration file already exists");
    EXPECT_EQ(f.File("Det_02.cal"), original);

    f.prompt.Clear();
    f.prompt.Queue(kAnswerYes);
    f.prompt.Queue(kAnswerNo);  // the geometry is already calibrated
    // Yes to the file but No to the already calibrated geometry also returns 0, and the efficiency
    // flag stays set.
    EXPECT_EQ(SaveDetectorCalibration(f.ws, true), 0);
    ASSERT_EQ(f.prompt.prompts().size(), 2u);
    EXPECT_EQ(f.prompt.prompts()[1].text, "Update the Calibration for Geometry 1 ?");
    EXPECT_EQ(f.prompt.prompts()[1].caption, "The Geometry is already Calibrated");
    EXPECT_TRUE(f.ws.calibrationState.efficiencyModified);

    // Without a window nothing is asked and everything is written.
    f.prompt.Clear();
    EXPECT_EQ(SaveDetectorCalibration(f.ws, false), 1);
    EXPECT_TRUE(f.prompt.prompts().empty());
}

TEST_F(SaveTest, SaveDialogueChoosesTheFile) {
    FakeDialogs dialogs;
    f.ws.dialogs = &dialogs;
    const auto other = f.dir.path() / "other";
    std::filesystem::create_directories(other);
    Modify(true, false, false);

    // The chosen name sets the detector number, 9 from Det_09, and its folder becomes the
    // calibration directory.
    dialogs.answer = other / "Det_09";  // no extension: ".cal" is added
    ASSERT_EQ(SaveDetectorCalibration(f.ws, true), 1);
    EXPECT_EQ(dialogs.title, "Save Detector Calibration File");
    // The dialogue suggests a name from the current DetectorFile, 2, and starts in the current
    // calibration directory.
    EXPECT_EQ(dialogs.suggested, "Det_02.cal");
    EXPECT_EQ(dialogs.startDir, f.dir.path());
    EXPECT_TRUE(FileExists(other / "Det_09.cal"));
    EXPECT_EQ(s.info.DetectorFile, 9);
    EXPECT_EQ(f.ws.params.CalibrationDir.str(), other.string());

    // Det_00 breaks the rule that nn is greater than 0.
    dialogs.answer = other / "Det_00.cal";
    EXPECT_EQ(SaveDetectorCalibration(f.ws, true), 0);
    EXPECT_TRUE(f.prompt.Saw(
        "The filename should be in the form Det_nn.cal,where nn is a number greater than 0"));

    f.prompt.Clear();
    dialogs.answer.reset();  // cancelled: fails quietly
    EXPECT_EQ(SaveDetectorCalibration(f.ws, true), 0);
    EXPECT_TRUE(f.prompt.prompts().empty());
}

TEST_F(SaveTest, NetworkDriveKeepsTheCalibrationLocal) {
    const auto shared = f.dir.path() / "shared";
    std::filesystem::create_directories(shared);
    f.ws.params.CalibrationDir.set(shared.string());
    // Every path counts as networked, so the shared folder is read but not written.
    f.ws.calibrationState.networkDrive = [](const std::filesystem::path&) { return true; };
    testing::WriteBytes(shared / "Det_02.cal", CalibrationFileImage(50, {1}));

    s.calibration.energyCoeff = {1.0f, 0.5f, 0.0f};
    s.calibration.widthCoeff = {0.0f, 0.0f, 0.0f};
    Modify(true, false, false);
    ASSERT_EQ(SaveDetectorCalibration(f.ws, false), 1);
    // f.File reads the fixture's local directory: the energy block there comes from memory and the
    // unflagged shape block from the shared file.
    const DetectorCalibration local = RecordOf(f.File("Det_02.cal"), 0);
    EXPECT_EQ(local.energyCoeff, s.calibration.energyCoeff);
    EXPECT_EQ(local.widthCoeff, CalibratedRecord(1).widthCoeff);  // the shared shape block
    // The shared file keeps its original record 0.
    EXPECT_EQ(RecordOf(testing::ReadBytes(shared / "Det_02.cal"), 0), CalibratedRecord(1));

    // What was saved is what the next load uses.
    s.calibration.energyCoeff = {0.0f, 0.0f, 0.0f};
    // The load then takes the local copy and gives back the saved energyCoeff[1] of 0.5.
    ASSERT_EQ(LoadDetectorCalibration(f.ws, 2, 1, false), 1);
    EXPECT_EQ(s.calibration.energyCoeff[1], 0.5f);

    Modify(false, false, true);
    // An efficiency change cannot be saved to the networked location, so the save returns 0 and
    // the flag stays set.
    EXPECT_EQ(SaveDetectorCalibration(f.ws, false), 0);
    EXPECT_TRUE(f.prompt.Saw("Cannot Save Efficiency onto a networked drive"));
    EXPECT_TRUE(f.ws.calibrationModified);

    FakeDialogs dialogs;
    f.ws.dialogs = &dialogs;
    // With a window the save offers a dialogue for storing the energy calibration locally,
    // starting in the fixture directory; the unset answer cancels it.
    EXPECT_EQ(SaveDetectorCalibration(f.ws, true), 0);  // cancelled
    EXPECT_EQ(dialogs.title, "Saving Energy Calibration Locally");
    EXPECT_EQ(dialogs.startDir, f.dir.path());
}

TEST_F(SaveTest, PromptBeforeTheCalibrationIsLost) {
    EXPECT_EQ(PromptSaveCalibration(f.ws), 1);  // nothing changed: no question
    EXPECT_TRUE(f.prompt.prompts().empty());

    Modify(true, false, false);
    f.prompt.Queue(kAnswerCancel);
    // Cancel returns 0 and keeps the calibration flagged as modified.
    EXPECT_EQ(PromptSaveCalibration(f.ws), 0);
    EXPECT_EQ(f.prompt.prompts()[0].text, "Save changes to a Detector file ?");
    EXPECT_EQ(f.prompt.prompts()[0].caption, "The Calibration has been modified");
    EXPECT_TRUE(f.ws.calibrationModified);

    f.prompt.Queue(kAnswerYes);  // no file dialogue here: saved without one
    EXPECT_EQ(PromptSaveCalibration(f.ws), 1);
    EXPECT_TRUE(FileExists(f.Path("Det_02.cal")));
    EXPECT_FALSE(f.ws.calibrationModified);

    Modify(true, false, false);
    f.prompt.Queue(kAnswerNo);
    // No also returns 1 and clears the modified flag.
    EXPECT_EQ(PromptSaveCalibration(f.ws), 1);
    EXPECT_FALSE(f.ws.calibrationModified);
}

}  // namespace
}  // namespace corvalites
