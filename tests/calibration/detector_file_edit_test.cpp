/*
 * Tests editing the descriptive fields of a detector calibration file. OpenDetectorFileForEdit
 * picks the file through the dialogue and lists one row per calibrated geometry,
 * ApplyDetectorRowFields changes a row in memory, WriteDetectorFileRows and CloseDetectorFileEdit
 * write it back, and DeleteDetectorGeometry removes a geometry. The checks compare bytes against
 * the original image to show that edits touch only the intended field ranges. Changes need the
 * workspace's privileged flag and a file that is not on a network drive.
 */
#include <gtest/gtest.h>

#include "calibration/detector_file_edit.h"
#include "calibration_fixture.h"

namespace corvalites {
namespace {

using testing::CalibrationFileImage;
using testing::FakeDialogs;

// Det_01.cal with geometries 1 and 3 calibrated, opened for editing by a
// privileged user.
struct EditTest : ::testing::Test {
    EditTest() {
        f.ws.privileged = true;
        f.WriteFile("Det_01.cal", original);
        f.ws.dialogs = &dialogs;
        dialogs.answer = f.Path("Det_01.cal");
    }
    // Returns an empty edit when opening fails, so the test can carry on after the recorded
    // failure.
    DetectorFileEdit Open() {
        auto edit = OpenDetectorFileForEdit(f.ws);
        EXPECT_TRUE(edit.has_value());
        return edit ? *edit : DetectorFileEdit{};
    }
    // The file is unchanged outside [from, to).
    void ExpectUnchangedOutside(std::size_t from, std::size_t to) {
        // The first byte that differs outside the range fails the test and reports its offset.
        const auto now = f.File("Det_01.cal");
        ASSERT_EQ(now.size(), original.size());
        for (std::size_t i = 0; i < now.size(); ++i) {
            if (i >= from && i < to) continue;
            ASSERT_EQ(now[i], original[i]) << "byte " << i;
        }
    }

    testing::CalibrationFixture f;
    FakeDialogs dialogs;
    // Geometries 1 and 3 in 50 records, so geometry 3 is record 2.
    const std::vector<std::uint8_t> original = CalibrationFileImage(50, {1, 3});
};

TEST_F(EditTest, RowsAreTheCalibratedGeometriesWithTheirColumns) {
    const DetectorFileEdit edit = Open();
    EXPECT_EQ(dialogs.title, "Open Detector File");
    EXPECT_EQ(dialogs.suggested, "Det_01.cal");
    ASSERT_EQ(edit.rows.size(), 2u);
    EXPECT_EQ(edit.rows[1].geometry, 3);
    EXPECT_TRUE(edit.editable);
    EXPECT_FALSE(edit.modified);
    // Columns: geometry, description, background file, sample size with units, date and time.
    const std::array<std::string, 6> expected{"3",           "Geometry 3", "", " 300.0000 gram",
                                              " 5-Apr-2023", "11:03"};
    EXPECT_EQ(DetectorRowColumns(edit.rows[1]), expected);
    const DetectorRowFields fields = DetectorRowFieldsOf(edit.rows[1]);
    EXPECT_EQ(fields.sampleSize, " 300.0000");
    EXPECT_EQ(fields.units, "gram");
}

// Only the changed fields go into the row, and writing touches nothing but the
// descriptive fields of the edited record.
TEST_F(EditTest, EditedRowIsWrittenIntoItsRecordAlone) {
    DetectorFileEdit edit = Open();
    DetectorRowFields fields = DetectorRowFieldsOf(edit.rows[1]);
    // The fields exactly as shown, padded sample size included, do not count as a change.
    EXPECT_FALSE(ApplyDetectorRowFields(edit, 1, fields));  // shown texts are no change
    EXPECT_FALSE(edit.modified);

    fields.description = "Marinelli 1 litre";
    fields.backgroundFile = "BKGD0001.bkg";
    fields.sampleSize = "1.5";
    fields.units = "kg";
    ASSERT_TRUE(ApplyDetectorRowFields(edit, 1, fields));
    EXPECT_TRUE(edit.modified);
    ASSERT_TRUE(WriteDetectorFileRows(f.ws, edit));
    EXPECT_FALSE(edit.modified);
    EXPECT_TRUE(f.prompt.prompts().empty());

    // Geometry 3's record starts at 2 × 512 = 1024, and the write may change only its bytes 416 to
    // 476.
    const std::size_t record = 2 * kCalibrationRecordSize;
    ExpectUnchangedOutside(record + 416, record + 476);
    const auto image = f.File("Det_01.cal");
    // Text, terminator, then blanks to the field's width.
    EXPECT_EQ(image[record + 416 + 17], 0);
    EXPECT_EQ(image[record + 416 + 18], ' ');
    // The units field is four bytes at 460: the text, a terminator, then a blank.
    EXPECT_EQ(std::string(image.begin() + record + 460, image.begin() + record + 464),
              std::string("kg\0 ", 4));
    const auto rows = DetectorFileRows(image);
    ASSERT_EQ(rows.size(), 2u);
    // "1.5" comes back with four decimals in a nine-character field.
    const std::array<std::string, 6> expected{
        "3", "Marinelli 1 litre", "BKGD0001.bkg", "   1.5000 kg", " 5-Apr-2023", "11:03"};
    EXPECT_EQ(DetectorRowColumns(rows[1]), expected);

    // The loader sees the new description and sample size of the geometry.
    f.ws.spectrum.info.DetectorFile = 1;
    ASSERT_EQ(LoadDetectorCalibration(f.ws, 1, 3, true), 1);
    EXPECT_EQ(f.ws.spectrum.calibration.geometryDescription.str(), "Marinelli 1 litre");
    EXPECT_EQ(f.ws.spectrum.calibration.sampleSize, 1.5f);
}

TEST_F(EditTest, DeleteZeroesTheEfficiencyDateOnlyAfterYes) {
    DetectorFileEdit edit = Open();
    f.prompt.Queue(kAnswerNo);
    EXPECT_FALSE(DeleteDetectorGeometry(f.ws, edit, 0));
    EXPECT_EQ(f.File("Det_01.cal"), original);
    EXPECT_EQ(edit.rows.size(), 2u);

    f.prompt.Queue(kAnswerYes);
    ASSERT_TRUE(DeleteDetectorGeometry(f.ws, edit, 0));
    EXPECT_EQ(f.prompt.prompts().back().text, "Do you want to delete Geometry number 1 ?");
    EXPECT_EQ(f.prompt.prompts().back().caption, "Confirmation Required");
    // Deleting geometry 1 zeroes only the six bytes from 404 to 410 of record 0, and that is
    // enough for DetectorFileRows to drop it.
    ExpectUnchangedOutside(404, 410);
    const auto image = f.File("Det_01.cal");
    EXPECT_TRUE(
        std::all_of(image.begin() + 404, image.begin() + 410, [](auto b) { return b == 0; }));
    ASSERT_EQ(edit.rows.size(), 1u);
    EXPECT_EQ(edit.rows[0].geometry, 3);
    EXPECT_EQ(DetectorFileRows(image).size(), 1u);
}

TEST_F(EditTest, ClosingAModifiedEditAsksWhetherToUpdate) {
    struct Case {
        int answer;
        DetectorFileClose close;
        bool written;
    };
    // Cancel keeps the dialogue open without writing, No closes without writing, and Yes writes
    // and then closes.
    for (const Case c : {Case{kAnswerCancel, DetectorFileClose::StayOpen, false},
                         Case{kAnswerNo, DetectorFileClose::Closed, false},
                         Case{kAnswerYes, DetectorFileClose::ClosedWritten, true}}) {
        // The file is restored each round, so every case starts from the original.
        f.WriteFile("Det_01.cal", original);
        f.prompt.Clear();
        DetectorFileEdit edit = Open();
        // An unmodified edit closes without a question.
        EXPECT_EQ(CloseDetectorFileEdit(f.ws, edit), DetectorFileClose::Closed);  // unchanged
        EXPECT_TRUE(f.prompt.prompts().empty());

        DetectorRowFields fields = DetectorRowFieldsOf(edit.rows[0]);
        fields.description = "Changed";
        ASSERT_TRUE(ApplyDetectorRowFields(edit, 0, fields));
        f.prompt.Queue(c.answer);
        EXPECT_EQ(CloseDetectorFileEdit(f.ws, edit), c.close) << c.answer;
        EXPECT_EQ(f.prompt.prompts().back().text, "Do you want to update the file ?");
        EXPECT_EQ(f.prompt.prompts().back().caption, "The Detector file has been modified");
        EXPECT_EQ(f.File("Det_01.cal") != original, c.written) << c.answer;
    }
}

TEST_F(EditTest, WithoutThePrivilegeNothingIsChanged) {
    f.ws.privileged = false;
    DetectorFileEdit edit = Open();
    // Without the privilege the file still opens, but every change is refused without a prompt.
    EXPECT_FALSE(edit.editable);
    DetectorRowFields fields = DetectorRowFieldsOf(edit.rows[0]);
    fields.description = "Changed";
    EXPECT_FALSE(ApplyDetectorRowFields(edit, 0, fields));
    EXPECT_FALSE(DeleteDetectorGeometry(f.ws, edit, 0));
    EXPECT_FALSE(WriteDetectorFileRows(f.ws, edit));
    EXPECT_TRUE(f.prompt.prompts().empty());
    EXPECT_EQ(f.File("Det_01.cal"), original);
}

TEST_F(EditTest, RefusedOnANetworkDriveAndWhenCancelled) {
    f.ws.calibrationState.networkDrive = [](const std::filesystem::path&) { return true; };
    // The network check runs before the chooser is shown.
    EXPECT_FALSE(OpenDetectorFileForEdit(f.ws).has_value());
    EXPECT_TRUE(f.prompt.Saw("Cannot edit a detector file on a networked drive"));
    EXPECT_TRUE(dialogs.title.empty());  // no chooser shown

    f.ws.calibrationState.networkDrive = nullptr;
    dialogs.answer.reset();
    EXPECT_FALSE(OpenDetectorFileForEdit(f.ws).has_value());
    // Cancelling the chooser adds no prompt, so the count is still the one network message.
    EXPECT_EQ(f.prompt.prompts().size(), 1u);
}

// A write that fails keeps the dialogue open with the edits.
TEST_F(EditTest, FailedUpdateKeepsTheDialogueOpen) {
    DetectorFileEdit edit = Open();
    DetectorRowFields fields = DetectorRowFieldsOf(edit.rows[0]);
    fields.description = "Changed";
    ASSERT_TRUE(ApplyDetectorRowFields(edit, 0, fields));
    // Removing the file makes the write fail after Yes.
    std::filesystem::remove(f.Path("Det_01.cal"));
    f.prompt.Queue(kAnswerYes);
    EXPECT_EQ(CloseDetectorFileEdit(f.ws, edit), DetectorFileClose::StayOpen);
    EXPECT_TRUE(f.prompt.Saw("Error updating Calibration file"));
    // The edit stays modified, so the changes can still be written.
    EXPECT_TRUE(edit.modified);
}

}  // namespace
}  // namespace corvalites
