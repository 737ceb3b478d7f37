/*
 * Tests LoadDefaults, SaveDefaults, LoadReference, SaveReference and DefaultsFilePath against real
 * files in the workspace's defaults directory, with prompt answers queued on a ShellFixture.
 * Normal.000 is the file loaded with detector 0. Detector files are named by application and a
 * three-digit detector number, and a save writes both Normal.000 and that detector file. The tests
 * pin the checksum over the first 1760 bytes, the questions asked when a detector file is missing,
 * and the corrections made to values that cannot work. They also cover which fields carry over
 * between files, password handling, and what failed reads and writes leave behind.
 */
#include "analysis/parameters/defaults_load.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "analysis/parameters/passwords.h"
#include "parameters_support.h"
#include "platform/file_io.h"
#include "support/shell_fixture.h"
#include "workspace/pulser_calibration.h"

namespace corvalites {
namespace {

using testing::DefaultsFileBytes;
using testing::ReadBytes;
using testing::StableRecord;
using testing::WriteBytes;

// Each test gets a new ShellFixture with its own workspace and defaults directory.
class DefaultsFileTest : public ::testing::Test {
  protected:
    std::filesystem::path DefaultsPath(const std::string& name) {
        return f.ws.defaultFilesDir() / name;
    }
    void Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        WriteBytes(DefaultsPath(name), bytes);
    }
    // Normal.000 holding `p`, loaded as at start-up.
    int LoadNormal(const AnalysisParameters& p, const PasswordFields& pw = {}) {
        Write("Normal.000", DefaultsFileBytes(p, pw));
        // Detector 0 asks for Normal.000.
        return LoadDefaults(f.ws, 0);
    }

    testing::ShellFixture f;
};

TEST_F(DefaultsFileTest, LoadAndSaveGiveBackTheFileByteForByte) {
    AnalysisParameters p = StableRecord();
    p.AppName.set("Lab");
    p.DetectorNumber = 3;
    PasswordFields pw;
    pw.user = *NewPasswordField("user-secret");
    pw.manager = *NewPasswordField("boss");
    // The exact bytes loaded, later compared with both files the save writes.
    const auto original = DefaultsFileBytes(p, pw);
    Write("Normal.000", original);
    // The load reads the analysis library it names: an empty one is there.
    WriteBytes(f.ws.librariesDir() / p.AnalysisLib.str(),
               {'F', 'F', 'F', 'F', 'F', 'F', 'F', 'D', 9, 9, 0, 'F', 'F', 'F', 'F', 'D'});

    ASSERT_EQ(LoadDefaults(f.ws, 0), 1);
    // A good file loads without any prompt.
    EXPECT_TRUE(f.prompt.prompts().empty());
    ASSERT_EQ(SaveDefaults(f.ws), 1);
    EXPECT_EQ(ReadBytes(DefaultsPath("Normal.000")), original);
    // The name Lab.003 comes from the record's application name and detector number, and the file
    // holds the same bytes as Normal.000.
    EXPECT_EQ(ReadBytes(DefaultsPath("Lab.003")), original);
}

// With "Use Geometry Correction factors" on and a file chosen, the load reads
// the table from the calibration directory; a file that cannot be read is
// told and the choice is no longer marked.
TEST_F(DefaultsFileTest, LoadReadsTheChosenGeometryCorrectionFile) {
    AnalysisParameters p = StableRecord();
    // The geometry file is looked up in CalibrationDir, here the fixture's temporary directory.
    p.CalibrationDir.set(f.dir.path().string());
    p.GeomCorr = 1;
    // -1 marks the file choice. The failed read below resets it to 0.
    p.geomCorrMarker = -1;
    p.GeomCorrFile.set("geo.txt");
    const std::string text = "Energy(keV) Factor\r\n100 1.2\r\n1000 0.9\r\n";
    WriteBytes(f.dir.path() / "geo.txt", std::vector<std::uint8_t>(text.begin(), text.end()));
    ASSERT_EQ(LoadNormal(p), 1);
    // Two data rows after the heading give two table entries.
    EXPECT_EQ(f.ws.geometryCorrection.count, 2);
    EXPECT_EQ(f.ws.params.geomCorrMarker, -1);

    // The same record with its file gone: the table is emptied and the choice unmarked.
    std::filesystem::remove(f.dir.path() / "geo.txt");
    ASSERT_EQ(LoadNormal(p), 1);
    EXPECT_EQ(f.ws.geometryCorrection.count, 0);
    EXPECT_TRUE(f.prompt.Saw("Could not open the file"));
    EXPECT_EQ(f.ws.params.geomCorrMarker, 0);
}

TEST_F(DefaultsFileTest, UnsetChecksumLoadsAndIsStoredAtOnce) {
    AnalysisParameters p = StableRecord();
    // A record stored without its checksum is accepted, and the load rewrites the file with the
    // checksum in place.
    Write("Normal.000", DefaultsFileBytes(p, {}, /*storeChecksum=*/false));
    ASSERT_EQ(LoadDefaults(f.ws, 0), 1);
    EXPECT_EQ(ReadBytes(DefaultsPath("Normal.000")), DefaultsFileBytes(p));
}

TEST_F(DefaultsFileTest, ChecksumGuardsTheFirst1760BytesOnly) {
    struct Case {
        std::size_t offset;
        std::uint8_t flip;
        bool accepted;
    };
    // Flipping a low-nibble bit below byte 1760 breaks the checksum and the load is refused. Flips
    // at 1776 and above land in the window fields beyond the sum, and 0x10 at byte 100 touches
    // only a high nibble.
    const Case cases[] = {
        {0, 0x01, false},    {57, 0x04, false},  {1571, 0x02, false},
        {1759, 0x08, false}, {1776, 0x01, true}, {1785, 0x40, true},
        {1791, 0x01, true},  {100, 0x10, true},  // a high nibble is outside the sum
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        AnalysisParameters p = StableRecord();
        p.SearchDiscrim = 4.25f;
        auto bytes = DefaultsFileBytes(p);
        bytes[c.offset] ^= c.flip;
        Write("Normal.000", bytes);
        // Parameters are reset before each case, so a refused load can be seen to change nothing.
        // SearchDiscrim 9 differs from the file's 4.25, so an accepted load shows.
        f.ws.params = ShippedDefaults();
        f.ws.params.SearchDiscrim = 9.0f;
        const AnalysisParameters before = f.ws.params;
        // Clearing prompts keeps one case's message from satisfying the next case.
        f.prompt.Clear();

        EXPECT_EQ(LoadDefaults(f.ws, 0), c.accepted ? 1 : 0);
        EXPECT_EQ(f.prompt.Saw("The Defaults file has been corrupted"), !c.accepted);
        if (c.accepted) {
            EXPECT_EQ(f.ws.params.SearchDiscrim, 4.25f);
        } else {
            EXPECT_TRUE(f.ws.params == before) << "a corrupt record must not be kept";
            // The refusal's message box carries the error icon in the style's 0xF0 bits.
            EXPECT_EQ(f.prompt.prompts().back().style & 0xF0, kIconError);
        }
    }
}

TEST_F(DefaultsFileTest, UnreadableFilesAreReportedAndChangeNothing) {
    f.ws.params.SearchDiscrim = 9.0f;
    const AnalysisParameters before = f.ws.params;

    // With no Normal.000 at all, the load fails with the open message.
    EXPECT_EQ(LoadDefaults(f.ws, 0), 0);
    EXPECT_TRUE(
        f.prompt.Saw("Could not open Defaults File:- " + DefaultsPath("Normal.000").string()));

    Write("Normal.000", std::vector<std::uint8_t>(1935, 0));
    // A 1935-byte file of zeros is refused as a read error, not loaded.
    EXPECT_EQ(LoadDefaults(f.ws, 0), 0);
    EXPECT_TRUE(
        f.prompt.Saw("Error reading Defaults File:- " + DefaultsPath("Normal.000").string()));
    EXPECT_TRUE(f.ws.params == before);
}

TEST_F(DefaultsFileTest, TheShortestGoodFileIsTheRecordWithoutPasswords) {
    AnalysisParameters p = StableRecord();
    auto bytes = DefaultsFileBytes(p);
    // Cut to the parameter record alone, without the password fields of the full file.
    bytes.resize(kParametersSize);
    Write("Normal.000", bytes);
    // A password held from before must not survive loading a file that has none.
    f.ws.passwords.user = testing::LegacyField("old");
    ASSERT_EQ(LoadDefaults(f.ws, 0), 1);
    EXPECT_TRUE(IsPasswordEmpty(f.ws.passwords.user));
    // With no password set, the user is privileged.
    EXPECT_TRUE(f.ws.privileged);
}

TEST_F(DefaultsFileTest, PulserCalibrationFollowsTheLoadedDefaults) {
    PulserCalibration record;
    record.centre = 1000.0f;
    record.gainShift = 1;
    const auto bytes = EncodePulserCalibration(record);
    // The pulser file's name carries the detector file number, 05 here, and sits in the fixture's
    // directory.
    WriteBytes(f.dir / "Pulser05.cal", {bytes.begin(), bytes.end()});
    AnalysisParameters p = StableRecord();
    p.PulserCorr = 1;
    p.DefaultDetFile = 5;
    ASSERT_EQ(LoadNormal(p), 1);
    EXPECT_TRUE(f.ws.calibrationState.pulser.loaded);
    EXPECT_EQ(f.ws.calibrationState.pulser.record, record);

    // Another detector without a pulser file: told, and nothing kept.
    p.DefaultDetFile = 6;
    ASSERT_EQ(LoadNormal(p), 1);
    EXPECT_TRUE(f.prompt.Saw("Error Reading Pulser Calibration file:- "));
    EXPECT_FALSE(f.ws.calibrationState.pulser.loaded);

    // With the option off no pulser of an earlier detector is held.
    p.DefaultDetFile = 5;
    // This load first holds detector 5's pulser, so the load with the option off must drop it.
    ASSERT_EQ(LoadNormal(p), 1);
    p.PulserCorr = 0;
    ASSERT_EQ(LoadNormal(p), 1);
    EXPECT_FALSE(f.ws.calibrationState.pulser.loaded);
}

TEST_F(DefaultsFileTest, MissingDetectorFileIsCreatedFromTheCurrentParameters) {
    f.ws.params = StableRecord();
    f.ws.params.AppName.set("Lab");
    f.ws.params.DetectorNumber = 1;
    f.ws.params.DefaultDetFile = 1;
    f.ws.params.SpectrumNumber = 1017;
    // Yes, to creating the missing Lab.002.
    f.prompt.Queue(kAnswerYes);

    // Detector 2's file is missing, so the load offers to make it from the current parameters.
    ASSERT_EQ(LoadDefaults(f.ws, 2), 1);
    ASSERT_EQ(f.prompt.prompts().size(), 1u);
    EXPECT_EQ(f.prompt.prompts()[0].text, "Create a new Lab Defaults File ?");
    EXPECT_EQ(f.prompt.prompts()[0].caption, "Could not open Lab Defaults File for Detector 2");
    EXPECT_EQ(f.prompt.prompts()[0].defaultButton, kAnswerYes);
    EXPECT_EQ(f.ws.params.DetectorNumber, 2);
    EXPECT_EQ(f.ws.params.DefaultDetFile, 2);
    // Spectrum numbering moves to the new detector: 1017 under detector 1 becomes 2001 under
    // detector 2.
    EXPECT_EQ(f.ws.params.SpectrumNumber, 2001);
    const auto written = ReadBytes(DefaultsPath("Lab.002"));
    // The new file is written at the full defaults-file size.
    ASSERT_EQ(written.size(), kDefaultsFileSize);
    const AnalysisParameters stored = DecodeParameters(
        std::span<const std::uint8_t, kParametersSize>(written.data(), kParametersSize));
    EXPECT_EQ(stored.DetectorNumber, 2);
    EXPECT_EQ(stored.AppName.str(), "Lab");
}

TEST_F(DefaultsFileTest, RefusingTheApplicationFileOffersANormalOne) {
    f.ws.params = StableRecord();
    f.ws.params.AppName.set("Lab");
    f.ws.params.DefaultDetFile = 0;
    f.ws.params.SpectrumNumber = 0;
    // No to the Lab file, then Yes to a Normal one.
    f.prompt.Queue(kAnswerNo);
    f.prompt.Queue(kAnswerYes);

    ASSERT_EQ(LoadDefaults(f.ws, 4), 1);
    ASSERT_EQ(f.prompt.prompts().size(), 2u);
    EXPECT_EQ(f.prompt.prompts()[1].text, "Create a new NORMAL Defaults File ?");
    EXPECT_EQ(f.prompt.prompts()[1].caption, "Could not open Lab Defaults File for Detector 4");
    EXPECT_EQ(f.ws.params.AppName.str(), "Normal");
    EXPECT_EQ(f.ws.params.DefaultDetFile, 0);  // stays "use the spectrum's calibration"
    EXPECT_EQ(f.ws.params.SpectrumNumber, 0);  // numbering stays off
    EXPECT_TRUE(FileExists(DefaultsPath("Normal.004")));
    // Only the Normal file for detector 4 is created.
    EXPECT_FALSE(FileExists(DefaultsPath("Lab.004")));
}

TEST_F(DefaultsFileTest, AnExistingNormalFileIsLoadedNotOverwritten) {
    AnalysisParameters normal4 = StableRecord();
    normal4.DetectorNumber = 4;
    normal4.SearchDiscrim = 5.5f;
    const auto original = DefaultsFileBytes(normal4);
    Write("Normal.004", original);
    f.ws.params = StableRecord();
    f.ws.params.AppName.set("Lab");
    // The same two answers as before, but Normal.004 already exists this time.
    f.prompt.Queue(kAnswerNo);
    f.prompt.Queue(kAnswerYes);

    ASSERT_EQ(LoadDefaults(f.ws, 4), 1);
    EXPECT_EQ(f.ws.params.SearchDiscrim, 5.5f);
    EXPECT_EQ(f.ws.params.AppName.str(), "Normal");
    // The existing file is read and left byte for byte.
    EXPECT_EQ(ReadBytes(DefaultsPath("Normal.004")), original);
}

TEST_F(DefaultsFileTest, RefusingBothQuestionsLeavesEverythingAsItWas) {
    f.ws.params = StableRecord();
    f.ws.params.AppName.set("Lab");
    const AnalysisParameters before = f.ws.params;
    f.prompt.Queue(kAnswerNo);
    f.prompt.Queue(kAnswerNo);
    EXPECT_EQ(LoadDefaults(f.ws, 5), 0);
    EXPECT_TRUE(f.ws.params == before);
    // Refusing both questions writes no file at all.
    EXPECT_TRUE(std::filesystem::is_empty(f.ws.defaultFilesDir()));
}

TEST_F(DefaultsFileTest, LoadCorrectsValuesThatCannotWork) {
    struct Case {
        const char* name;
        std::function<void(AnalysisParameters&)> stored;
        std::function<void(const AnalysisParameters&)> check;
    };
    // Each case stores one unusable value and checks what the load makes of it. For example,
    // PeakSepFactor 4 or 21 becomes 11 while 5 stays, a window 499 wide zeroes all four window
    // values, and a search stop below its start becomes 16383.
    const Case cases[] = {
        {"PeakSepFactor 4", [](auto& p) { p.PeakSepFactor = 4; },
         [](auto& p) { EXPECT_EQ(p.PeakSepFactor, 11); }},
        {"PeakSepFactor 21", [](auto& p) { p.PeakSepFactor = 21; },
         [](auto& p) { EXPECT_EQ(p.PeakSepFactor, 11); }},
        {"PeakSepFactor 5 kept", [](auto& p) { p.PeakSepFactor = 5; },
         [](auto& p) { EXPECT_EQ(p.PeakSepFactor, 5); }},
        {"RegionEndChannels 0", [](auto& p) { p.RegionEndChannels = 0; },
         [](auto& p) { EXPECT_EQ(p.RegionEndChannels, 15); }},
        {"WidthFactor 0.5", [](auto& p) { p.WidthFactor = 0.5f; },
         [](auto& p) { EXPECT_EQ(p.WidthFactor, 2.55f); }},
        {"WidthFactor 1.0 kept", [](auto& p) { p.WidthFactor = 1.0f; },
         [](auto& p) { EXPECT_EQ(p.WidthFactor, 1.0f); }},
        {"MaxDeadTime 101", [](auto& p) { p.MaxDeadTime = 101; },
         [](auto& p) { EXPECT_EQ(p.MaxDeadTime, 0); }},
        {"MaxDeadTime -1", [](auto& p) { p.MaxDeadTime = -1; },
         [](auto& p) { EXPECT_EQ(p.MaxDeadTime, 0); }},
        {"DryWetRatio 1.5", [](auto& p) { p.DryWetRatio = 1.5f; },
         [](auto& p) { EXPECT_EQ(p.DryWetRatio, 1.0f); }},
        {"MaxAreaUncert 0", [](auto& p) { p.MaxAreaUncert = 0; },
         [](auto& p) { EXPECT_EQ(p.MaxAreaUncert, 50); }},
        {"UnconditionalLibPeaks 2", [](auto& p) { p.UnconditionalLibPeaks = 2; },
         [](auto& p) { EXPECT_EQ(p.UnconditionalLibPeaks, 0); }},
        {"database marker unset",
         [](auto& p) {
             p.databaseMarker = 0;
             p.databaseNameSet = 0;
             p.DatabaseName.set("Old");
         },
         [](auto& p) {
             EXPECT_EQ(p.DatabaseName.str(), "DBase");
             EXPECT_EQ(p.databaseNameSet, 1);
             EXPECT_EQ(p.databaseMarker, -1);
         }},
        {"numbered database marker unset",
         [](auto& p) {
             p.databaseMarker = 0;
             p.NumberedDbase = 1;
             p.DetectorNumber = 7;
         },
         [](auto& p) { EXPECT_EQ(p.DatabaseName.str(), "DBase007"); }},
        {"report template marker unset",
         [](auto& p) {
             p.reportTemplateMarker = 0;
             p.ReportTemplate.set("mine.rtp");
         },
         [](auto& p) {
             EXPECT_EQ(p.ReportTemplate.str(), "report.tpl");
             EXPECT_EQ(p.reportTemplateMarker, -1);
         }},
        {"empty prefix", [](auto& p) { p.NumberedPrefix.clear(); },
         [](auto& p) { EXPECT_EQ(p.NumberedPrefix.str(), "SP"); }},
        {"LargePoints 2", [](auto& p) { p.LargePoints = 2; },
         [](auto& p) { EXPECT_EQ(p.LargePoints, 0); }},
        {"narrow window",
         [](auto& p) {
             p.windowWidth = 499;
             p.windowLeft = 40;
         },
         [](auto& p) {
             EXPECT_EQ(p.windowWidth, 0);
             EXPECT_EQ(p.windowHeight, 0);
             EXPECT_EQ(p.windowLeft, 0);
             EXPECT_EQ(p.windowTop, 0);
         }},
        {"zero sigmas", [](auto& p) { p.AreaSigma = p.ActSigma = p.LODSigma = 0.0f; },
         [](auto& p) {
             EXPECT_EQ(p.AreaSigma, 1.0f);
             EXPECT_EQ(p.ActSigma, 1.0f);
             EXPECT_EQ(p.LODSigma, 1.645f);
         }},
        {"zero smoothing and tolerance", [](auto& p) { p.SearchSmooth = p.EnergyTol = 0.0f; },
         [](auto& p) {
             EXPECT_EQ(p.SearchSmooth, 1.8f);
             EXPECT_EQ(p.EnergyTol, 1.0f);
         }},
        {"LODType 6", [](auto& p) { p.LODType = 6; },
         [](auto& p) { EXPECT_EQ(p.LODType, kMinimumDetectableActivity); }},
        {"stop below start",
         [](auto& p) {
             p.SearchStart = 100.0f;
             p.SearchStop = 50.0f;
         },
         [](auto& p) {
             EXPECT_EQ(p.SearchStart, 100.0f);
             EXPECT_EQ(p.SearchStop, 16383.0f);
         }},
        {"library name with a directory", [](auto& p) { p.AnalysisLib.set("../../etc/x.lib"); },
         [](auto& p) { EXPECT_TRUE(p.AnalysisLib.empty()); }},
    };
    // All cases share one fixture, so the workspace and its prompts carry over from case to case.
    // Each load starts from a newly stored record.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnalysisParameters p = StableRecord();
        c.stored(p);
        ASSERT_EQ(LoadNormal(p), 1);
        c.check(f.ws.params);
    }
    // Prompts gather over all the cases, and one of them names AnalysisLib.
    EXPECT_TRUE(f.prompt.Saw("AnalysisLib"));
}

TEST_F(DefaultsFileTest, ARecordOfZerosBecomesAWorkingStart) {
    // A full-size file of zeros. Its checksum field of 0 equals the sum over all-zero bytes, so
    // the file is accepted.
    Write("Normal.000", std::vector<std::uint8_t>(kDefaultsFileSize, 0));
    ASSERT_EQ(LoadDefaults(f.ws, 0), 1);
    const AnalysisParameters& p = f.ws.params;
    EXPECT_EQ(p.AppName.str(), "Normal");
    EXPECT_GT(p.SearchSmooth, 0.0f);
    EXPECT_GT(p.SearchDiscrim, 0.0f);
    EXPECT_GT(p.SearchStop, p.SearchStart);
    EXPECT_GT(p.EnergyTol, 0.0f);
    EXPECT_GT(p.AreaSigma * p.ActSigma * p.LODSigma, 0.0f);
    EXPECT_GE(p.LODType, 1);
    EXPECT_LE(p.LODType, 5);
    // The current spectra directory ends up as the working directory.
    EXPECT_EQ(f.ws.currentSpectraDir, f.ws.workingDir);
    EXPECT_TRUE(f.ws.privileged);  // no password set
    // Saved at once with its checksum.
    const auto saved = ReadBytes(DefaultsPath("Normal.000"));
    ASSERT_GE(saved.size(), kParametersSize);
    const std::span<const std::uint8_t, kParametersSize> record(saved.data(), kParametersSize);
    // The rewritten record's stored checksum equals the one computed over it.
    EXPECT_EQ(DecodeParameters(record).Checksum, ComputeChecksum(record));
}

TEST_F(DefaultsFileTest, PreferencesFollowTheUserToAnotherDetector) {
    AnalysisParameters one = StableRecord();
    one.AppName.set("Lab");
    one.DetectorNumber = 1;
    // PlotType, the window position and the report font face are the preferences checked below.
    one.PlotType = 2;
    one.windowLeft = 5;
    one.windowTop = 6;
    one.reportFontFace.set("Courier");
    ASSERT_EQ(LoadNormal(one), 1);

    AnalysisParameters two = StableRecord();
    two.AppName.set("Other");
    two.DetectorNumber = 9;  // a copied file: the number asked for wins
    two.PlotType = 0;
    two.windowLeft = 300;
    two.windowTop = 400;
    two.reportFontFace.set("Arial");
    two.SearchDiscrim = 6.5f;
    Write("Lab.002", DefaultsFileBytes(two));

    // Loading Lab.002 keeps those preferences and the application name from the loaded Normal
    // record, but takes analysis values such as SearchDiscrim from the file.
    ASSERT_EQ(LoadDefaults(f.ws, 2), 1);
    const AnalysisParameters& p = f.ws.params;
    EXPECT_EQ(p.PlotType, 2);
    EXPECT_EQ(p.windowLeft, 5);
    EXPECT_EQ(p.windowTop, 6);
    EXPECT_EQ(p.reportFontFace.str(), "Courier");
    EXPECT_EQ(p.AppName.str(), "Lab");
    EXPECT_EQ(p.DetectorNumber, 2);
    EXPECT_EQ(p.SearchDiscrim, 6.5f);
}

TEST_F(DefaultsFileTest, PasswordsComeFromNormalOnlyAndAreRewrittenHashed) {
    PasswordFields pw;
    // A password in the old readable form.
    pw.user = testing::LegacyField("secret");
    testing::QueuedPasswordDialog dialog;
    // The typed answer differs in letter case, yet the user is admitted, so the comparison ignores
    // case.
    dialog.Queue("SECRET");
    f.ws.passwordDialog = &dialog;
    ASSERT_EQ(LoadNormal(StableRecord(), pw), 1);
    EXPECT_EQ(dialog.asked, 1);
    EXPECT_TRUE(f.ws.privileged);

    // A detector file's password fields are never read.
    AnalysisParameters two = StableRecord();
    two.DetectorNumber = 2;
    PasswordFields other;
    other.user = testing::LegacyField("other");
    // Normal.002 holds a different user password, which the load ignores.
    Write("Normal.002", DefaultsFileBytes(two, other));
    ASSERT_EQ(LoadDefaults(f.ws, 2), 1);
    EXPECT_TRUE(PasswordMatches(f.ws.passwords.user, "secret"));

    ASSERT_EQ(SaveDefaults(f.ws), 1);
    const auto saved = ReadBytes(DefaultsPath("Normal.000"));
    ASSERT_EQ(saved.size(), kDefaultsFileSize);
    PasswordField stored{};
    // The user password field is 16 bytes at kUserPasswordAt.
    std::copy_n(saved.begin() + kUserPasswordAt, 16, stored.begin());
    EXPECT_TRUE(IsHashedPassword(stored));
    // The hashed form still matches a differently cased answer.
    EXPECT_TRUE(PasswordMatches(stored, "Secret"));
    EXPECT_EQ(std::search(saved.begin(), saved.end(), pw.user.begin(), pw.user.begin() + 6),
              saved.end())
        << "the old readable form must not be written again";
}

TEST_F(DefaultsFileTest, AFailedWriteIsReportedAndLeavesNoHalfFile) {
    f.ws.params = StableRecord();
    f.ws.params.AppName.set("Lab");
    f.ws.params.DetectorNumber = 1;
    // Something that cannot be replaced by a file stands where Lab.001 goes.
    std::filesystem::create_directories(DefaultsPath("Lab.001") / "keep");

    // A directory holding a child stops the save from replacing it, so the save fails with the
    // write message.
    EXPECT_EQ(SaveDefaults(f.ws), 0);
    EXPECT_TRUE(
        f.prompt.Saw("Could not write Defaults File:- " + DefaultsPath("Lab.001").string()));
    EXPECT_TRUE(std::filesystem::is_directory(DefaultsPath("Lab.001") / "keep"));
    // Normal.000 is still written, so only the detector file fails.
    EXPECT_TRUE(FileExists(DefaultsPath("Normal.000")));
    for (const auto& entry : std::filesystem::directory_iterator(f.ws.defaultFilesDir()))
        EXPECT_NE(entry.path().filename().string().front(), '.') << "temporary file left behind";
}

TEST_F(DefaultsFileTest, AReadOnlyDirectoryKeepsTheOldFile) {
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
    AnalysisParameters old = StableRecord();
    old.SearchDiscrim = 7.0f;
    const auto original = DefaultsFileBytes(old);
    Write("Normal.000", original);
    ::chmod(f.ws.defaultFilesDir().c_str(), 0555);
    f.ws.params = StableRecord();
    f.ws.params.DetectorNumber = 0;
    // The result is kept and permissions are restored before any check, so a failed expectation
    // cannot leave a read-only directory behind.
    const int saved = SaveDefaults(f.ws);
    ::chmod(f.ws.defaultFilesDir().c_str(), 0755);
    EXPECT_EQ(saved, 0);
    EXPECT_TRUE(f.prompt.Saw("Could not write Defaults File:- "));
    // The old file is left intact.
    EXPECT_EQ(ReadBytes(DefaultsPath("Normal.000")), original);
}

TEST_F(DefaultsFileTest, SaveCreatesTheDefaultsDirectoryAndKeepsAFileNamesLetterCase) {
    // With the directory gone, the save must create it.
    std::filesystem::remove_all(f.ws.defaultFilesDir());
    f.ws.params = StableRecord();
    f.ws.params.AppName.set("Lab");
    f.ws.params.DetectorNumber = 6;
    ASSERT_EQ(SaveDefaults(f.ws), 1);
    EXPECT_TRUE(FileExists(DefaultsPath("Normal.000")));
    EXPECT_TRUE(FileExists(DefaultsPath("Lab.006")));

    // A file copied from Windows as "LAB.007" is replaced, not joined by a twin.
    Write("LAB.007", {1, 2, 3});
    std::filesystem::remove(DefaultsPath("Lab.006"));
    f.ws.params.DetectorNumber = 7;
    ASSERT_EQ(SaveDefaults(f.ws), 1);
    // The existing LAB.007 is overwritten with a full file, found despite the difference in letter
    // case.
    EXPECT_EQ(ReadBytes(DefaultsPath("LAB.007")).size(), kDefaultsFileSize);
    EXPECT_FALSE(FileExists(DefaultsPath("Lab.007")));
}

TEST_F(DefaultsFileTest, ReferenceDefaultsRoundTrip) {
    f.ws.params = StableRecord();
    f.ws.params.AppName.set("Lab");
    f.ws.params.DetectorNumber = 3;
    // No ref_dflt.003 exists yet.
    EXPECT_EQ(LoadReference(f.ws), 0);
    EXPECT_TRUE(f.prompt.Saw("There were no Reference Analysis Defaults for Detector 3"));

    f.ws.params.SearchDiscrim = 4.5f;
    ASSERT_EQ(SaveReference(f.ws), 1);
    const auto reference = ReadBytes(f.ws.workingDir / "ref_dflt.003");
    // The reference file holds the bare record, without password fields.
    EXPECT_EQ(reference.size(), kParametersSize);

    f.ws.params.SearchDiscrim = 8.0f;
    f.ws.params.PlotType = 0;
    f.prompt.Clear();
    ASSERT_EQ(LoadReference(f.ws), 1);
    EXPECT_TRUE(f.prompt.Saw("Load the Reference Analysis Defaults for Detector 3 ?"));
    EXPECT_EQ(f.ws.params.SearchDiscrim, 4.5f);
    EXPECT_EQ(f.ws.params.PlotType, 0);  // a preference, not a reference value

    f.prompt.Clear();
    // No to the update question leaves the reference file as it was.
    f.prompt.Queue(kAnswerNo);
    f.ws.params.SearchDiscrim = 6.0f;
    EXPECT_EQ(SaveReference(f.ws), 0);
    EXPECT_TRUE(f.prompt.Saw("Update the Reference Analysis Defaults for Detector 3 ?"));
    EXPECT_EQ(ReadBytes(f.ws.workingDir / "ref_dflt.003"), reference);
}

TEST_F(DefaultsFileTest, BadApplicationNamesNeverBecomePaths) {
    // A name with path parts falls back to Normal.
    EXPECT_EQ(DefaultsFilePath(f.ws, "../../x", 3), DefaultsPath("Normal.003"));
    // Detector 0 maps to Normal.000 even for Lab.
    EXPECT_EQ(DefaultsFilePath(f.ws, "Lab", 0), DefaultsPath("Normal.000"));
    // Detector numbers are written with three digits.
    EXPECT_EQ(DefaultsFilePath(f.ws, "Lab", 12), DefaultsPath("Lab.012"));

    AnalysisParameters p = StableRecord();
    p.AppName.set("../evil");
    // A record naming such an application still loads, but its name is replaced by Normal and the
    // user is told.
    ASSERT_EQ(LoadNormal(p), 1);
    EXPECT_EQ(f.ws.params.AppName.str(), "Normal");
    EXPECT_TRUE(f.prompt.Saw("The Application name in the Defaults File is not valid"));
}

}  // namespace
}  // namespace corvalites
