// The common reading frame in its three load modes.

#include <gtest/gtest.h>

#include <chrono>

#include "platform/byte_cursor.h"
#include "platform/file_io.h"
#include "spectrum/spectrum_file.h"
#include "spectrum_fixture.h"

namespace corvalites {
namespace {

using testing::FillSpectrum;
using testing::SpectrumFixture;
using testing::WriteBytes;

// The fixture supplies the workspace `ws`, the scratch directory `dir`, the recorded `prompt`
// answers and the `status` line used by every test here.
struct ReadFrame : ::testing::Test, SpectrumFixture {
    // Writes a native file of n channels, every count `count`, live time `live`.
    std::filesystem::path File(const std::string& name, int n, double count, float live) {
        SpectrumRecord s;
        FillSpectrum(s, n);
        std::fill(s.counts.begin(), s.counts.begin() + n, count);
        s.info.LiveTime = live;
        // True time is set 10 above live, while Current uses 1 above. A summed true time therefore
        // shows that both files contributed.
        s.info.TrueTime = live + 10.0f;
        // Titling each file with its own name lets tests tell whose header ended up in the
        // workspace.
        SetTitleAndDescription(s.info, name, "");
        const auto path = dir / name;
        // The file is written without the background trailer.
        WriteBytes(path, EncodeNativeSpectrum(s, false));
        return path;
    }
    // The current spectrum before an Add or Overlay.
    void Current(int n, double count, float live) {
        // Title, calibration, efficiency count, background peak count and `modified` are set away
        // from their defaults. ExpectCurrentUnchanged can then catch a load that overwrites any of
        // them.
        FillSpectrum(ws.spectrum, n);
        std::fill(ws.spectrum.counts.begin(), ws.spectrum.counts.begin() + n, count);
        ws.spectrum.info.LiveTime = live;
        ws.spectrum.info.TrueTime = live + 1.0f;
        SetTitleAndDescription(ws.spectrum.info, "current", "");
        ws.spectrum.calibration.energyCoeff[1] = 0.5f;
        ws.spectrum.efficiencyPoints.count = 2;
        ws.spectrum.background.peakCount = 7;
        ws.spectrum.modified = true;
    }
    // Compares every block that an Add or Overlay could disturb. Of the efficiency points, only
    // the count and the energies are compared.
    void ExpectCurrentUnchanged(const SpectrumRecord& before) {
        EXPECT_EQ(ws.spectrum.counts, before.counts);
        EXPECT_EQ(ws.spectrum.info, before.info);
        EXPECT_EQ(ws.spectrum.calibration, before.calibration);
        EXPECT_EQ(ws.spectrum.efficiencyPoints.count, before.efficiencyPoints.count);
        EXPECT_EQ(ws.spectrum.efficiencyPoints.energy, before.efficiencyPoints.energy);
        EXPECT_EQ(ws.spectrum.background, before.background);
        EXPECT_TRUE(ws.spectrum.modified);
    }
};

TEST_F(ReadFrame, ReplaceLoadsTheFileAndTakesItsHeader) {
    const auto path = File("a.dat", 512, 40.0, 100.0f);
    ws.params.DefSampleUncert = 7.5f;
    {  // a file without a sampling uncertainty takes the default
        auto bytes = testing::ReadBytes(path);
        // Offset 182 holds the sampling uncertainty. Zeroing it makes the Replace read fall back
        // to DefSampleUncert, which is 7.5.
        ByteWriter(bytes).f32(182, 0.0f);
        WriteBytes(path, bytes);
    }
    ws.spectrum.modified = true;
    ASSERT_EQ(ReadSpectrumFile(ws, path), 1);
    EXPECT_EQ(ws.spectrum.info.NumChannels, 512);
    EXPECT_EQ(ws.spectrum.counts[300], 40.0);
    EXPECT_EQ(ws.spectrum.info.SampleUncert, 7.5f);
    EXPECT_EQ(ws.spectrum.info.SaveDate, (DateStamp{2, 1, 2024}));  // the file's own
    // A successful Replace clears `modified`, marks the spectrum present, records its path and
    // shows no prompt.
    EXPECT_FALSE(ws.spectrum.modified);
    EXPECT_TRUE(ws.spectrum.present);
    EXPECT_EQ(ws.spectrum.sourcePath, path);
    EXPECT_TRUE(prompt.prompts().empty());
}

TEST_F(ReadFrame, MissingFileAndUnreadableFormatTellTheUser) {
    EXPECT_EQ(ReadSpectrumFile(ws, dir / "none.dat"), 0);
    EXPECT_TRUE(prompt.Saw("Could not open - " + (dir / "none.dat").string()));

    const auto path = File("b.dat", 256, 1.0, 1.0f);
    // This format has no file reader, so the frame refuses with its own message.
    ws.spectrum.format = kFormatFromMca;  // acquired spectra have no file reader
    prompt.Clear();
    EXPECT_EQ(ReadSpectrumFile(ws, path), 0);
    EXPECT_TRUE(prompt.Saw("Reading of MCA files is not available in this version"));
}

TEST_F(ReadFrame, ReaderFailureNamesTheFile) {
    const auto path = File("short.dat", 256, 1.0, 1.0f);
    auto bytes = testing::ReadBytes(path);
    // Cutting to 700 bytes ends well before the channels at 1024, so the native reader fails. The
    // frame then reports the file name both as a prompt and on the status line.
    bytes.resize(700);
    WriteBytes(path, bytes);
    EXPECT_EQ(ReadSpectrumFile(ws, path), 0);
    EXPECT_TRUE(prompt.Saw("Error reading short.dat"));
    EXPECT_EQ(status.last(), "Error reading short.dat");
}

TEST_F(ReadFrame, AddSumsCountsAndTimesWithTheAddedFilesHeader) {
    const auto path = File("added.dat", 1024, 30.0, 100.0f);
    Current(1024, 12.0, 50.0f);
    ws.spectrum.loadMode = LoadMode::Add;
    ASSERT_EQ(ReadSpectrumFile(ws, path), 1);
    // A 16-bit native file stores nothing for channels 0 and 1, so channel 0 keeps 12. Channels 2
    // to 1023 become 12 + 30 = 42. Live time becomes 50 + 100 = 150 and true time 51 + 110 = 161.
    EXPECT_EQ(ws.spectrum.counts[0], 12.0);  // a 16-bit file holds no counts there
    EXPECT_EQ(ws.spectrum.counts[2], 42.0);
    EXPECT_EQ(ws.spectrum.counts[1023], 42.0);
    EXPECT_EQ(ws.spectrum.info.LiveTime, 150.0f);
    EXPECT_EQ(ws.spectrum.info.TrueTime, 161.0f);
    EXPECT_EQ(ws.spectrum.info.Title.str(), "added.dat");
    EXPECT_FALSE(ws.spectrum.modified);
}

TEST_F(ReadFrame, AddRefusesAnotherChannelCountAndRestoresOnFailure) {
    const auto wide = File("wide.dat", 2048, 30.0, 100.0f);
    Current(1024, 12.0, 50.0f);
    ws.spectrum.loadMode = LoadMode::Add;
    const SpectrumRecord before = ws.spectrum;
    // Adding needs equal channel counts. The 2048-channel file is refused with a prompt naming its
    // count.
    EXPECT_EQ(ReadSpectrumFile(ws, wide), 0);
    EXPECT_TRUE(prompt.Saw("2048 channels"));
    ExpectCurrentUnchanged(before);

    // A file that fails half-way leaves the current spectrum exactly as it was.
    const auto broken = File("broken.dat", 1024, 30.0, 100.0f);
    auto bytes = testing::ReadBytes(broken);
    // 1024 + 700 bytes reaches the channels but stops long before the 2048 bytes that 1024 16-bit
    // counts need. The Add therefore fails after the header was read and must restore everything.
    bytes.resize(1024 + 700);
    WriteBytes(broken, bytes);
    EXPECT_EQ(ReadSpectrumFile(ws, broken), 0);
    ExpectCurrentUnchanged(before);
}

TEST_F(ReadFrame, OverlayIsScaledByLiveTimeAndLeavesTheCurrentSpectrum) {
    const auto path = File("other.dat", 1024, 30.0, 50.0f);
    for (const bool scale : {true, false}) {
        Current(1024, 12.0, 100.0f);
        ws.spectrum.loadMode = LoadMode::Overlay;
        ws.overlayScaleByLiveTime = scale;
        const SpectrumRecord before = ws.spectrum;
        ASSERT_EQ(ReadSpectrumFile(ws, path), 1);
        // With scaling, each count is multiplied by the current live time over the file's live
        // time: 30 × 100 / 50 = 60. Channel 1024 lies past the file and stays 0.
        EXPECT_EQ(ws.spectrum.overlay[5], scale ? 60.0 : 30.0);
        EXPECT_EQ(ws.spectrum.overlay[1023], scale ? 60.0 : 30.0);
        EXPECT_EQ(ws.spectrum.overlay[1024], 0.0);
        EXPECT_EQ(ws.spectrum.overlayTitle, "other.dat");
        ExpectCurrentUnchanged(before);
    }
}

TEST_F(ReadFrame, FailedOverlayRestoresEverything) {
    const auto path = File("bad.dat", 1024, 30.0, 50.0f);
    auto bytes = testing::ReadBytes(path);
    // Cutting to 900 bytes leaves the file without channels, so the Overlay fails before any count
    // is taken.
    bytes.resize(900);
    WriteBytes(path, bytes);
    Current(1024, 12.0, 100.0f);
    ws.spectrum.loadMode = LoadMode::Overlay;
    const SpectrumRecord before = ws.spectrum;
    EXPECT_EQ(ReadSpectrumFile(ws, path), 0);
    ExpectCurrentUnchanged(before);
}

// The native reader leaves the question to the frame, which asks it before
// anything of the file is taken.
TEST_F(ReadFrame, MissingCollectionDateAsksAndNoLoadsNothing) {
    const auto path = File("undated.dat", 256, 5.0, 100.0f);
    {
        auto bytes = testing::ReadBytes(path);
        // Zeroing the collection day triggers the question. With no queued answer the default No
        // applies: the result is 0, the question is followed by the file-name error, and the
        // previous title is kept.
        ByteWriter(bytes).i16(86, 0);  // the collection day
        WriteBytes(path, bytes);
    }
    ws.spectrum.info.Title.set("previous");
    EXPECT_EQ(ReadSpectrumFile(ws, path), 0);  // unanswered: the default No
    ASSERT_EQ(prompt.prompts().size(), 2u);
    EXPECT_EQ(prompt.prompts()[0].text,
              "There is no Date of Collection, do you want to continue ?");
    EXPECT_EQ(prompt.prompts()[0].caption, "This could be an Iquipment file");
    EXPECT_EQ(prompt.prompts()[0].defaultButton, kAnswerNo);
    EXPECT_EQ(prompt.prompts()[1].text, "Error reading undated.dat");
    EXPECT_EQ(ws.spectrum.info.Title.str(), "previous");
    EXPECT_FALSE(ws.spectrum.present);

    prompt.Clear();
    // After a queued Yes only the question is shown, and the file loads under its own title.
    prompt.Queue(kAnswerYes);
    EXPECT_EQ(ReadSpectrumFile(ws, path), 1);
    EXPECT_EQ(prompt.prompts().size(), 1u);
    EXPECT_EQ(TitleText(ws.spectrum.info), "undated.dat");
}

// A read that failed part-way: a Replace open keeps what the reader had
// reached, an Add puts the previous spectrum back. Either way the user hears
// the warnings, then the reason, then the file name.
TEST_F(ReadFrame, FailedReadIsKeptAsFarAsReadOnReplaceAndUndoneOnAdd) {
    // A hand-made SpectrumRead tests ApplySpectrumRead without any reader. It reached header and
    // calibration but failed before the counts.
    SpectrumRead read;
    read.parts = ReadParts::HeaderAndCalibration;
    SetTitleAndDescription(read.info, "half read", "");
    read.info.LiveTime = 30.0f;
    read.calibration.energyCoeff[1] = 0.125f;
    read.warnings = {"Warning, Did not find PHA keyword"};
    read.error = "Error finding Channel data";
    const SpectrumSource source{"half.cnf", dir / "half.cnf", std::nullopt};

    for (const LoadMode mode : {LoadMode::Replace, LoadMode::Add}) {
        Current(1024, 12.0, 50.0f);
        ws.spectrum.format = kFormatGenieCnf;
        ws.spectrum.loadMode = mode;
        const SpectrumRecord before = ws.spectrum;
        prompt.Clear();
        EXPECT_EQ(ApplySpectrumRead(ws, read, source), 0);
        std::vector<std::string> told;
        for (const auto& p : prompt.prompts()) told.push_back(p.text);
        EXPECT_EQ(told, (std::vector<std::string>{"Warning, Did not find PHA keyword",
                                                  "Error finding Channel data",
                                                  "Error reading half.cnf"}));
        if (mode == LoadMode::Add) {
            ExpectCurrentUnchanged(before);
            continue;
        }
        EXPECT_EQ(ws.spectrum.info.Title.str(), "half read");
        EXPECT_EQ(ws.spectrum.calibration.energyCoeff[1], 0.125f);
        // Replace takes the reached header and calibration, but keeps the current counts and the
        // current efficiency count of 2.
        EXPECT_EQ(ws.spectrum.counts, before.counts);  // not reached
        EXPECT_EQ(ws.spectrum.efficiencyPoints.count, 2);
    }
}

// The frame hands each reader the settings of the workspace: the text layout
// of the parameters, and the file's date as the save date.
TEST_F(ReadFrame, ForeignReadersGetTheWorkspaceSettings) {
    ws.spectrum.format = kFormatText;
    ws.params.TextHeaderLines = 1;
    ws.params.TextChannelsPerLine = 2;
    // The single header line is skipped, and two lines of two values give four channels, the last
    // being 8.
    const std::string text = "header\r\n600 610\r\n7 8\r\n";
    WriteBytes(dir / "counts.txt", {text.begin(), text.end()});
    ASSERT_EQ(ReadSpectrumFile(ws, dir / "counts.txt"), 1);
    EXPECT_EQ(ws.spectrum.info.NumChannels, 4);
    EXPECT_EQ(ws.spectrum.counts[3], 8.0);
    // The live time of 600 equals the first value on the first data line.
    EXPECT_EQ(ws.spectrum.info.LiveTime, 600.0f);

    ws.spectrum.format = kFormatExploranium;
    const std::string spe = "$DATA:\r\n0 1\r\n10\r\n20\r\n";
    WriteBytes(dir / "survey.spe", {spe.begin(), spe.end()});
    // Older than the save date the text file left in the record.
    std::filesystem::last_write_time(
        dir / "survey.spe",
        std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 400));
    // The file's write time is set 400 days back, so a match cannot come from a date left over by
    // the text read.
    ASSERT_EQ(ReadSpectrumFile(ws, dir / "survey.spe"), 1);
    // The collection date must be the local date of the file's last write time, as taken by the
    // frame.
    EXPECT_EQ(ws.spectrum.info.CollectDate, DateOf(*LastWriteTime(dir / "survey.spe")));
}

}  // namespace
}  // namespace corvalites
