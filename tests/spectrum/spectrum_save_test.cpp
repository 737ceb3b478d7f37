// Saving the current spectrum: names, the save dialogue, existing files, the
// source file, and the save-before-replace question.

#include <gtest/gtest.h>

#include "analysis/parameters/defaults_load.h"
#include "platform/byte_cursor.h"
#include "platform/file_io.h"
#include "spectrum/spectrum_file.h"
#include "spectrum_fixture.h"

namespace corvalites {
namespace {

using testing::FillSpectrum;
using testing::ReadBytes;
using testing::ScriptedDialogs;
using testing::SpectrumFixture;
using testing::WriteBytes;

// Each test starts from a filled 1024-channel spectrum marked modified. `dialogs` is used only
// after a test points ws.dialogs at it.
struct Save : ::testing::Test, SpectrumFixture {
    Save() {
        FillSpectrum(ws.spectrum, 1024);
        ws.spectrum.modified = true;
    }
    ScriptedDialogs dialogs;
};

TEST_F(Save, NumberedNamesCountUpOnlyOnSuccess) {
    ws.params.NumberedPrefix.set("Run");
    ws.params.SpectrumNumber = 7;
    // A numbered prefix forms the name from the prefix and a four-digit number: "Run" and 7 give
    // "Run0007.dat". A result of 1 means saved, and only then does the number move to 8.
    ASSERT_EQ(WriteSpectrumFile(ws, false, false, false), 1);
    EXPECT_TRUE(FileExists(dir / "Run0007.dat"));
    EXPECT_EQ(ws.params.SpectrumNumber, 8);
    EXPECT_FALSE(ws.spectrum.modified);
    EXPECT_EQ(status.last(), "Spectral data saved");
    EXPECT_EQ(ws.spectrum.displayName, "Run0007.dat");
    // The next number is kept in the defaults file at once.
    const auto defaults = ReadBytes(DefaultsFilePath(ws, "Normal", ws.params.DetectorNumber));
    // The 16-bit value at offset 2 of the defaults file holds the next spectrum number.
    EXPECT_EQ(ByteReader(defaults).i16(2), 8);

    ASSERT_EQ(WriteSpectrumFile(ws, false, false, false), 1);
    EXPECT_TRUE(FileExists(dir / "Run0008.dat"));
    EXPECT_EQ(ws.params.SpectrumNumber, 9);

    // A save that cannot be made leaves the number where it was.
    ws.params.SpectrumNumber = 7;
    ws.spectrum.modified = true;
    // A directory that does not exist makes file creation fail, which returns 0 and shows the
    // error prompt.
    ws.currentSpectraDir = dir / "missing";
    EXPECT_EQ(WriteSpectrumFile(ws, false, false, false), 0);
    EXPECT_TRUE(prompt.Saw("Error Creating:- " + (dir / "missing" / "Run0007.dat").string()));
    EXPECT_EQ(ws.params.SpectrumNumber, 7);
    EXPECT_TRUE(ws.spectrum.modified);

    // So does a cancelled dialogue.
    ws.dialogs = &dialogs;
    // With the dialogue in use and nothing queued, it returns Cancel, so the save stops before the
    // number changes.
    EXPECT_EQ(WriteSpectrumFile(ws, true, false, false), 0);
    EXPECT_EQ(ws.params.SpectrumNumber, 7);
}

TEST_F(Save, NameIsCutAtTheLastDot) {
    ws.spectrum.fileName = "soil.2024.chn";
    ASSERT_EQ(WriteSpectrumFile(ws, false, false, false), 1);
    // Only the text after the last dot is replaced, so "soil.2024.chn" becomes "soil.2024.dat".
    EXPECT_TRUE(FileExists(dir / "soil.2024.dat"));
}

TEST_F(Save, FormedNameNeverLeavesTheSpectraDirectory) {
    std::filesystem::create_directories(dir / "sub");
    ws.currentSpectraDir = dir / "sub";
    ws.params.NumberedPrefix.set("../x");
    ws.params.SpectrumNumber = 3;
    // "../x" with number 3 would land as x0003.dat in the parent of sub. The writer refuses with a
    // prompt and returns 0.
    EXPECT_EQ(WriteSpectrumFile(ws, false, false, false), 0);
    EXPECT_TRUE(prompt.Saw("cannot be used"));
    EXPECT_FALSE(FileExists(dir / "x0003.dat"));
    EXPECT_EQ(ws.params.SpectrumNumber, 3);
}

TEST_F(Save, DialogueChecksTheExtensionAndTakesTheChosenPlace) {
    ws.dialogs = &dialogs;
    const auto sub = dir / "spectra";
    std::filesystem::create_directories(sub);
    dialogs.Queue(sub / "sample.txt");
    dialogs.Queue(sub / "SAMPLE.DAT");
    // ".txt" is refused with a message and the dialogue is shown again. "SAMPLE.DAT" is then
    // accepted, so the extension check ignores case.
    ASSERT_EQ(WriteSpectrumFile(ws, true, false, false), 1);
    EXPECT_TRUE(prompt.Saw("The filename extension:- DAT should be used"));
    EXPECT_FALSE(FileExists(sub / "sample.txt"));
    EXPECT_TRUE(FileExists(sub / "SAMPLE.DAT"));
    EXPECT_EQ(dialogs.lastTitle, "Save Spectral Data File");
    EXPECT_EQ(dialogs.lastFilter, "Spectrum File (*.dat)");
    // The first suggestion is the spectrum's own name; the second is the name just refused.
    EXPECT_EQ(dialogs.names, (std::vector<std::string>{"soil7.dat", "sample.txt"}));
    EXPECT_EQ(ws.currentSpectraDir, sub);
    // The chosen directory becomes the current spectra directory and is stored in the parameters
    // with a trailing slash.
    EXPECT_EQ(ws.params.SpectraDir.str(), sub.string() + "/");
    EXPECT_EQ(ws.spectrum.fileName, "SAMPLE.DAT");

    // A name without an extension gets ".dat".
    dialogs.Queue(sub / "notes");
    ASSERT_EQ(WriteSpectrumFile(ws, true, false, false), 1);
    EXPECT_TRUE(FileExists(sub / "notes.dat"));
}

TEST_F(Save, NothingPresentNothingSaved) {
    ws.dialogs = &dialogs;
    ws.spectrum.present = false;
    // Nothing present returns 0 before any dialogue or prompt.
    EXPECT_EQ(WriteSpectrumFile(ws, true, false, false), 0);
    EXPECT_EQ(dialogs.calls, 0);
    EXPECT_TRUE(prompt.prompts().empty());
}

TEST_F(Save, ExistingFileIsReplacedOnlyWhenTheUserAgrees) {
    const auto path = dir / "soil7.dat";
    WriteBytes(path, {1, 2, 3});
    // With no answer queued the prompt takes its default, No, so the three-byte file is left as it
    // was.
    EXPECT_EQ(WriteSpectrumFile(ws, false, false, false), 0);  // default No
    ASSERT_FALSE(prompt.prompts().empty());
    EXPECT_EQ(prompt.prompts()[0].text, "Update the existing file:- soil7.dat ?");
    EXPECT_EQ(prompt.prompts()[0].caption, "The Spectrum data file already exists");
    EXPECT_EQ(prompt.prompts()[0].defaultButton, kAnswerNo);
    EXPECT_EQ(ReadBytes(path).size(), 3u);

    prompt.Queue(kAnswerYes);
    ASSERT_EQ(WriteSpectrumFile(ws, false, false, false), 1);
    // The replaced file holds 1024 bytes of leading blocks plus 1024 channels at two bytes each,
    // 2048 bytes.
    EXPECT_EQ(ReadBytes(path).size(), 1024u + 2048u);

    prompt.Clear();
    ASSERT_EQ(WriteSpectrumFile(ws, false, false, true), 1);  // overwrite flag: no question
    EXPECT_TRUE(prompt.prompts().empty());
}

TEST_F(Save, UnattendedSaveUpdatesTheNativeFileItRead) {
    const auto path = dir / "soil7.dat";
    // Reading the file it just wrote makes this path the spectrum's source.
    WriteBytes(path, EncodeNativeSpectrum(ws.spectrum, false));
    ASSERT_EQ(ReadSpectrumFile(ws, path), 1);
    ws.spectrum.counts[500] = 4321.0;
    ws.run.automated = true;
    ASSERT_EQ(WriteSpectrumFile(ws, false, false, false), 1);
    EXPECT_TRUE(prompt.prompts().empty());
    // Channel 500 sits at 1024 + 2 * 500 = 2024, where the changed count is found without any
    // question having been asked.
    EXPECT_EQ(ByteReader(ReadBytes(path)).u16(1024 + 1000), 4321);
}

TEST_F(Save, AForeignSourceFileIsNeverOverwritten) {
    // A "Laboratory Equipment" spectrum also ends in ".dat".
    const auto path = dir / "soil7.dat";
    const std::vector<std::uint8_t> original = {9, 9, 9, 9};
    WriteBytes(path, original);
    // The record says the source is another format at the same path. Even with the overwrite flag
    // set, the writer refuses and keeps the record modified.
    ws.spectrum.format = kFormatLabEquipment;
    ws.spectrum.sourcePath = path;
    ws.run.automated = true;
    EXPECT_EQ(WriteSpectrumFile(ws, false, false, true), 0);
    EXPECT_TRUE(prompt.Saw("would overwrite"));
    EXPECT_EQ(ReadBytes(path), original);
    EXPECT_TRUE(ws.spectrum.modified);
}

TEST_F(Save, WrittenFileMatchesTheRecordAndTheRecordTheFile) {
    // DetectorFile is 4 in the record but must come out as 0 at file offset 146; the record itself
    // keeps 4.
    ws.spectrum.info.DetectorFile = 4;
    ws.spectrum.counts[0] = 99.0;
    ws.spectrum.efficiencyPoints.count = 30;  // more than the file holds
    ws.params.BkgSubtract = 1;
    ASSERT_EQ(WriteSpectrumFile(ws, false, true, true), 1);

    const auto bytes = ReadBytes(dir / "soil7.dat");
    // With background subtraction on, 2 + 2480 bytes follow the counts.
    ASSERT_EQ(bytes.size(), 1024u + 2048u + 2u + 2480u);
    ByteReader r(bytes);
    EXPECT_EQ(r.i16(146), 0);
    // The stored count is clipped to kStoredEfficiencyPoints while the record keeps 30.
    EXPECT_EQ(r.i16(770), kStoredEfficiencyPoints);
    EXPECT_EQ(ws.spectrum.efficiencyPoints.count, 30);
    EXPECT_EQ(ws.spectrum.info.DetectorFile, 4);
    EXPECT_EQ(ws.spectrum.counts[0], 0.0);  // 16-bit counts: channels 0 and 1 cleared
    EXPECT_EQ(ws.spectrum.info.DataType, kCountsUInt16);
    // The save date is three 16-bit values at offsets 76, 78 and 80, in DateStamp's field order.
    const DateStamp saved{r.i16(76), r.i16(78), r.i16(80)};
    EXPECT_EQ(saved, ws.spectrum.info.SaveDate);
    EXPECT_EQ(saved, DateOf(std::time(nullptr)));

    // Without background subtraction there is no trailer.
    ws.params.BkgSubtract = 0;
    ASSERT_EQ(WriteSpectrumFile(ws, false, true, true), 1);
    EXPECT_EQ(ReadBytes(dir / "soil7.dat").size(), 1024u + 2048u);
}

TEST_F(Save, SavedFileReadsBackAndSavesToTheSameBytes) {
    ws.params.BkgSubtract = 1;
    ws.params.UseSpecBkg = 1;
    ws.spectrum.counts[10] = 2.25;  // floats
    ASSERT_EQ(WriteSpectrumFile(ws, false, true, true), 1);
    const auto first = ReadBytes(dir / "soil7.dat");

    // A second fixture has its own directory, so its save cannot overwrite the first file being
    // compared.
    SpectrumFixture other;
    other.ws.params = ws.params;
    other.ws.spectrum.fileName = "soil7.dat";
    ASSERT_EQ(ReadSpectrumFile(other.ws, dir / "soil7.dat"), 1);
    // The read may have set the spectra directory from the path it read; this points the save at
    // the second directory.
    other.ws.currentSpectraDir = other.dir.path();
    ASSERT_EQ(WriteSpectrumFile(other.ws, false, true, true), 1);
    auto second = ReadBytes(other.dir / "soil7.dat");
    ASSERT_EQ(second.size(), first.size());
    // Only the save stamp (bytes 76-85) may differ: a minute may have passed.
    std::copy(first.begin() + 76, first.begin() + 86, second.begin() + 76);
    EXPECT_EQ(second, first);
}

TEST_F(Save, PromptBeforeReplacing) {
    ws.spectrum.modified = false;
    // An unmodified spectrum needs no question and returns 1.
    EXPECT_EQ(PromptSaveSpectrum(ws), 1);
    EXPECT_TRUE(prompt.prompts().empty());

    ws.spectrum.modified = true;
    prompt.Queue(kAnswerCancel);
    // Cancel returns 0 so the caller's action stops, and the spectrum stays modified.
    EXPECT_EQ(PromptSaveSpectrum(ws), 0);
    EXPECT_TRUE(prompt.Saw("Save changes to Spectrum file:- soil7.dat?"));
    EXPECT_TRUE(ws.spectrum.modified);

    prompt.Queue(kAnswerYes);  // no save dialogue to be had: the action stops
    // Yes with no dialogue available makes the save fail, so 0 is returned and nothing changes.
    EXPECT_EQ(PromptSaveSpectrum(ws), 0);
    EXPECT_TRUE(ws.spectrum.modified);

    ws.dialogs = &dialogs;
    dialogs.Queue(dir / "kept.dat");
    prompt.Queue(kAnswerYes);
    // Yes saves through the dialogue to the queued path and clears the modified flag.
    EXPECT_EQ(PromptSaveSpectrum(ws), 1);
    EXPECT_TRUE(FileExists(dir / "kept.dat"));
    EXPECT_FALSE(ws.spectrum.modified);

    ws.spectrum.modified = true;
    prompt.Queue(kAnswerNo);
    // No returns 1 and clears the modified flag without writing anything.
    EXPECT_EQ(PromptSaveSpectrum(ws), 1);
    EXPECT_FALSE(ws.spectrum.modified);
}

}  // namespace
}  // namespace corvalites
