// Batches: the list file, the directory batch's choice of spectra, the run
// over the example spectra (skips, abort, options put back) and merging.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "analysis/batch/batch_list.h"
#include "analysis/batch/batch_run.h"
#include "analysis/batch/directory_batch.h"
#include "analysis/batch/merge_spectra.h"
#include "analysis/parameters/defaults_load.h"
#include "support/native_file_builder.h"
#include "support/shell_fixture.h"
#include "support/temp_dir.h"
#include "workspace/spectrum_record.h"

namespace corvalites {
namespace {

namespace fs = std::filesystem;
using testing::NativeFileBuilder;
using testing::ReadText;
using testing::WriteBytes;

// Copies the characters byte for byte with no terminator, so an empty string gives an empty
// buffer.
std::vector<std::uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

// A list ends at its first empty line or at the end of the text. CRLF, LF and a lone CR each end a
// line, and a last name without an ending still counts. So "a\r\n\r\nb" keeps only a, and a
// leading empty line gives no names at all.
TEST(BatchList, ReadsNamesUpToAnEmptyLineWhateverTheLineEnds) {
    struct Case {
        const char* text;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"a.dat\r\nb.dat\r\n", {"a.dat", "b.dat"}},
        {"a.dat\nb.dat", {"a.dat", "b.dat"}},
        {"a.dat\rb.dat\r\n", {"a.dat", "b.dat"}},
        {"a.dat\r\n\r\nb.dat\r\n", {"a.dat"}},
        {"\r\na.dat\r\n", {}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseBatchList(Bytes(c.text)), c.names) << c.text;
}

TEST(BatchList, WritesPlainNamesWithCrLfAndRefusesPaths) {
    testing::TempDir dir;
    // Spaces and upper case are kept; each name is written as given and followed by CRLF.
    ASSERT_TRUE(WriteBatchList(dir / "list", {"a.dat", "B 2.dat"}));
    EXPECT_EQ(ReadText(dir / "list"), "a.dat\r\nB 2.dat\r\n");
    std::string bad;
    // A name with a path part is refused and returned through the last argument. No file is left,
    // not even one holding the names before it.
    EXPECT_FALSE(WriteBatchList(dir / "list2", {"a.dat", "../b.dat"}, &bad));
    EXPECT_EQ(bad, "../b.dat");
    EXPECT_FALSE(fs::exists(dir / "list2"));
}

// Builds a header with the given channel count and data type (float or 16-bit integer), and every
// channel holds 10 counts.
std::vector<std::uint8_t> NativeFile(int channels, bool floats = false) {
    NativeFileBuilder b;
    b.info.NumChannels = static_cast<std::int16_t>(channels);
    b.info.DataType = floats ? kCountsFloat : kCountsUInt16;
    b.counts.assign(channels, 10.0);
    return b.Build();
}

// Only two of the five files qualify. c512.dat has an unusual channel count, small.dat is too
// short for its 1024 channels, and other.chn is not a .dat file. The extension is matched
// regardless of case, and the list is in byte order, so "UPPER.DAT" comes before "c4096.dat".
TEST(DirectoryBatch, ListsOnlyLargerFilesOfUsualChannelCounts) {
    testing::ShellFixture f;
    const fs::path spectra = f.dir / "spectra";
    fs::create_directories(spectra);
    WriteBytes(spectra / "c4096.dat", NativeFile(4096));
    WriteBytes(spectra / "UPPER.DAT", NativeFile(1024));
    // 512 float channels make a file of 3072 bytes: only its count leaves it out.
    WriteBytes(spectra / "c512.dat", NativeFile(512, true));
    // A 1024-channel header in a file of exactly 2048 bytes.
    auto small = NativeFile(1024);
    // Cut to 2048 bytes while the header still claims 1024 16-bit channels. 2048 bytes is too few,
    // while the 3072 of c512.dat is enough.
    small.resize(2048);
    WriteBytes(spectra / "small.dat", small);
    WriteBytes(spectra / "other.chn", NativeFile(4096));
    f.ws.spectrum.format = kFormatNative;

    EXPECT_EQ(BuildDirectoryBatch(f.ws, spectra), 2);
    EXPECT_EQ(ReadText(f.dir / kBatchListName), "UPPER.DAT\r\nc4096.dat\r\n");

    // A CHN file whose first word is not -1 is no CHN spectrum.
    f.ws.spectrum.format = kFormatChn;
    // In CHN mode the only .chn file has the native layout, so nothing qualifies: the result is
    // -1, a prompt is shown and no list file is written.
    EXPECT_EQ(BuildDirectoryBatch(f.ws, spectra), -1);
    EXPECT_TRUE(f.prompt.Saw("No Spectra data files found"));
    EXPECT_FALSE(fs::exists(f.dir / kBatchListName));
}

// The example working directory with a batch list over its spectra.
struct ExampleBatch : testing::ShellFixture {
    // Copies the examples into the temporary directory, makes it the program directory and marks
    // the run automated before loading defaults. `loaded` records whether LoadDefaults returned 1,
    // and each test asserts it before going on.
    ExampleBatch() {
        fs::copy(fs::path(CORVALITES_SOURCE_DIR) / "examples", dir.path(),
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        ws.programDir = dir.path();
        ws.run.automated = true;
        loaded = LoadDefaults(ws, 0) == 1;
    }
    void List(const std::vector<std::string>& names) {
        // A failing assertion here returns only from List; the calling test goes on.
        ASSERT_TRUE(WriteBatchList(dir / kBatchListName, names));
    }
    bool loaded = false;
};

// Records each spectrum name passed to Analysing. When `control` is set, it sets abort during the
// first call, so the run sees Abort while that spectrum is being analysed.
struct RecordingObserver : BatchObserver {
    void Analysing(const std::string& name) override {
        analysing.push_back(name);
        if (control) control->abort = true;
    }
    void Finished(const BatchSummary&) override { finished = true; }
    std::vector<std::string> analysing;
    BatchControl* control = nullptr;
    bool finished = false;
};

TEST(RunBatch, SkipsSpectraThatCannotBeOpenedAndGoesOn) {
    ExampleBatch f;
    ASSERT_TRUE(f.loaded);
    WriteBytes(f.dir / "broken.dat", Bytes("not a spectrum"));
    // Two good spectra surround a file that does not exist and one that is not a spectrum; both
    // bad ones count as skipped, not failed.
    f.List({"SOIL0001.dat", "missing.dat", "broken.dat", "WATR0001.dat"});
    f.ws.params.PromptAddPeak = 1;
    f.ws.params.PromptRemovePeak = 1;
    f.ws.params.AutoSaveAnalysePrint = 1;
    f.ws.run.saveAsBackground = true;
    // Reports of an earlier spectrum are never left for a skipped one.
    WriteBytes(f.dir / "Main Report.txt", Bytes("stale"));
    const fs::path elsewhere = f.dir / "elsewhere";
    f.ws.currentSpectraDir = elsewhere;

    RecordingObserver observer;
    // The summary keeps one entry per listed name in list order, skipped ones included.
    const BatchSummary s = RunBatch(f.ws, f.dir.path(), kFormatNative, &observer);

    EXPECT_EQ(s.analysed, 2);
    EXPECT_EQ(s.skipped, 2);
    EXPECT_EQ(s.failed, 0);
    EXPECT_FALSE(s.aborted);
    ASSERT_EQ(s.spectra.size(), 4u);
    EXPECT_EQ(s.spectra[1].outcome, BatchOutcome::Skipped);
    EXPECT_EQ(s.spectra[3].outcome, BatchOutcome::Analysed);
    // Analysing is called only for spectra that opened.
    EXPECT_EQ(observer.analysing, (std::vector<std::string>{"SOIL0001.dat", "WATR0001.dat"}));
    EXPECT_TRUE(observer.finished);
    EXPECT_TRUE(f.prompt.Saw("missing.dat could not be opened: it was skipped"));
    EXPECT_TRUE(f.prompt.Saw("Batch analysis: 2 analysed, 2 skipped, 0 failed"));
    // The last spectrum's reports, written in the working directory.
    EXPECT_NE(ReadText(f.dir / "Main Report.txt").find("WATR0001"), std::string::npos);
    // The run's settings are put back and the list is used up.
    EXPECT_EQ(f.ws.params.PromptAddPeak, 1);
    EXPECT_EQ(f.ws.params.PromptRemovePeak, 1);
    EXPECT_EQ(f.ws.params.AutoSaveAnalysePrint, 1);
    EXPECT_TRUE(f.ws.run.saveAsBackground);
    EXPECT_FALSE(f.ws.run.analyse);
    // The spectra directory set before the run is put back, and the list file is deleted
    // afterwards.
    EXPECT_EQ(f.ws.currentSpectraDir, elsewhere);
    EXPECT_FALSE(fs::exists(f.dir / kBatchListName));
}

TEST(RunBatch, AbortEndsTheBatchAfterTheCurrentSpectrum) {
    ExampleBatch f;
    ASSERT_TRUE(f.loaded);
    f.List({"SOIL0001.dat", "SOIL0002.dat", "SOIL0003.dat"});
    f.ws.params.PromptAddPeak = 1;
    BatchControl control;
    RecordingObserver observer;
    observer.control = &control;  // Abort pressed while the first is analysed

    // Abort is set during the first spectrum. That spectrum still finishes as Analysed and the
    // rest are never started, so the summary holds one entry; Succeeded() is false for an aborted
    // run.
    const BatchSummary s = RunBatch(f.ws, f.dir.path(), kFormatNative, &observer, &control);

    EXPECT_TRUE(s.aborted);
    ASSERT_EQ(s.spectra.size(), 1u);
    EXPECT_EQ(s.spectra[0].outcome, BatchOutcome::Analysed);
    EXPECT_FALSE(s.Succeeded());
    EXPECT_EQ(f.ws.params.PromptAddPeak, 1);
    EXPECT_FALSE(fs::exists(f.dir / kBatchListName));
}

TEST(RunBatch, WithoutAListNothingRunsAndTheOptionsStay) {
    testing::ShellFixture f;
    f.ws.params.PromptAddPeak = 1;
    const BatchSummary s = RunBatch(f.ws, f.dir.path(), kFormatNative);
    // Without a list file, listRead is false and the prompt settings are left as they were.
    EXPECT_FALSE(s.listRead);
    EXPECT_FALSE(s.Succeeded());
    EXPECT_TRUE(f.prompt.Saw("Could not open the batch list"));
    EXPECT_EQ(f.ws.params.PromptAddPeak, 1);
}

// Three spectra told apart by their counts, times and titles.
struct MergeFixture : testing::ShellFixture {
    // File i has live time 100i, true time 110i, title "Sample i" and i*10 + c%3 counts in channel
    // c, so each sum can be worked out by hand.
    MergeFixture() {
        for (int i = 1; i <= 3; ++i) {
            NativeFileBuilder b;
            b.info.Title.set("Sample " + std::to_string(i));
            b.info.LiveTime = 100.0f * i;
            b.info.TrueTime = 110.0f * i;
            for (std::size_t c = 0; c < b.counts.size(); ++c) b.counts[c] = i * 10.0 + c % 3;
            files.push_back(dir / ("m" + std::to_string(i) + ".dat"));
            WriteBytes(files.back(), b.Build());
        }
    }
    std::vector<fs::path> files;
};

TEST(MergeSpectra, SumsCountsAndTimesWithTheLastSampleInformation) {
    MergeFixture f;
    ASSERT_EQ(MergeSpectra(f.ws, f.files, false), 1);
    const SpectrumRecord& s = f.ws.spectrum;
    EXPECT_EQ(s.fileName, "Sum_Spec.dat");
    EXPECT_TRUE(s.modified);
    EXPECT_FLOAT_EQ(s.info.LiveTime, 600.0f);
    EXPECT_FLOAT_EQ(s.info.TrueTime, 660.0f);
    EXPECT_EQ(TitleText(s.info), "Sample 3");
    // Summing i*10 + c%3 over i = 1..3 gives 60 + 3*(c%3): channel 500 (500%3 = 2) holds 66. The
    // live times sum to 600 and the true times to 660.
    for (int c : {2, 3, 500, 1023}) EXPECT_DOUBLE_EQ(s.counts[c], 60.0 + 3 * (c % 3)) << c;
}

TEST(MergeSpectra, AnotherChannelCountEndsTheMergeAndKeepsTheSpectrum) {
    MergeFixture f;
    NativeFileBuilder wide;
    wide.info.NumChannels = 2048;
    wide.counts.assign(2048, 7.0);
    WriteBytes(f.dir / "wide.dat", wide.Build());
    ASSERT_EQ(MergeSpectra(f.ws, {f.files[0]}, false), 1);  // nothing open: opens it
    const SpectrumRecord before = f.ws.spectrum;

    // The mismatch ends the merge partway. Even the counts of m2.dat, read before wide.dat, are
    // not kept: the name, header and counts equal the copy taken before.
    EXPECT_EQ(MergeSpectra(f.ws, {f.files[1], f.dir / "wide.dat", f.files[2]}, false), 0);
    EXPECT_TRUE(f.prompt.Saw("Cannot add wide.dat: it has 2048 channels"));
    EXPECT_TRUE(f.prompt.Saw("The spectra were not merged"));
    EXPECT_EQ(f.ws.spectrum.fileName, before.fileName);
    EXPECT_EQ(f.ws.spectrum.info, before.info);
    EXPECT_EQ(f.ws.spectrum.counts, before.counts);
}

TEST(MergeSpectra, OneFileIsAddedToTheCurrentSpectrum) {
    MergeFixture f;
    ASSERT_EQ(MergeSpectra(f.ws, {f.files[0]}, false), 1);
    ASSERT_EQ(MergeSpectra(f.ws, {f.files[1]}, false), 1);
    EXPECT_FLOAT_EQ(f.ws.spectrum.info.LiveTime, 300.0f);
    // m1 then m2 in channel 4 (4%3 = 1) gives 11 + 21 = 32, and the live times give 100 + 200 =
    // 300.
    EXPECT_DOUBLE_EQ(f.ws.spectrum.counts[4], 30.0 + 2 * 1);
}

}  // namespace
}  // namespace corvalites
