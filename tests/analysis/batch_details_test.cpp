// "Batch Sample details": a numbered batch edited together and written back
// into its files without touching their counts or trailers.

#include <gtest/gtest.h>

#include <filesystem>

#include "analysis/batch/batch_details.h"
#include "analysis/batch/batch_list.h"
#include "support/native_file_builder.h"
#include "support/shell_fixture.h"
#include "support/temp_dir.h"
#include "workspace/date_time.h"

namespace corvalites {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::WriteBytes;

// Decodes only the first kSampleInfoSize bytes of the file as the sample header, so the counts and
// trailer that follow have no effect on the result.
SampleInfo HeaderOf(const fs::path& file) {
    const auto bytes = ReadBytes(file);
    return DecodeSampleInfo(std::span<const std::uint8_t, kSampleInfoSize>(bytes.data(), kSampleInfoSize));
}

// Two numbered batch files, NumberedBatchName(1) and (2), with sample numbers 101 and 102 and
// geometries 1 and 2. File n ends in 40 extra bytes of value i*n, so the two trailers differ: file
// 2's runs 0, 2, 4 and so on.
struct NumberedBatch : testing::ShellFixture {
    NumberedBatch() {
        for (int n = 1; n <= 2; ++n) {
            testing::NativeFileBuilder b;
            b.info.SampleNum = 100 + n;
            b.info.GeomNum = static_cast<std::int16_t>(n);
            auto bytes = b.Build();
            // Stands for a background trailer: it must come through unchanged.
            for (int i = 0; i < 40; ++i) bytes.push_back(static_cast<std::uint8_t>(i * n));
            WriteBytes(dir / NumberedBatchName(n), bytes);
            // original[n - 1] holds the exact bytes of file n, for the byte-for-byte checks after
            // the write back.
            original.push_back(bytes);
        }
    }
    std::vector<std::vector<std::uint8_t>> original;
};

TEST(BatchDetails, NumberedBatchIsEditedAndWrittenBack) {
    NumberedBatch f;
    WriteBytes(f.dir / "SOIL02.dat", {1, 2, 3});
    auto session = BatchDetailsSession::OpenNumbered(f.ws);
    ASSERT_TRUE(session);
    ASSERT_EQ(session->records().size(), 2u);
    EXPECT_EQ(session->Lines()[1][0], "102");
    EXPECT_EQ(session->Lines()[0][6], "Bat_0001");

    // The common name gets a two-digit number after it: "SOIL" gives SOIL01.dat and SOIL02.dat, as
    // the checks below show.
    EXPECT_FALSE(session->SetCommonFileName("SOILABC").empty());  // 7 characters
    EXPECT_EQ(session->SetCommonFileName("SOIL"), "");
    // 31 February does not exist; the accepted "5-Jun-24" is stored as day 5, month 6, year 2024.
    EXPECT_EQ(session->Edit(0, BatchColumn::SampleDate, "31-02-24"), "This Date is invalid");
    EXPECT_EQ(session->Edit(0, BatchColumn::SampleDate, "5-Jun-24"), "");
    EXPECT_EQ(session->Edit(0, BatchColumn::Description, "Garden soil"), "");
    EXPECT_EQ(session->Edit(1, BatchColumn::Geometry, "4"), "");
    f.prompt.Queue(kAnswerYes);
    EXPECT_TRUE(session->CopyGeometryToAll(1));
    EXPECT_TRUE(f.prompt.Saw("The Geometry number is set to 4"));
    session->SetCommonTitle("Lab run");
    session->SetCommonUser("JB");

    // SOIL02.dat already exists with three bytes, so Close asks about overwriting it. No to all
    // named files and No to this one leave it as it was, while SOIL01.dat is still written.
    f.prompt.Queue(kAnswerYes);  // update the data files
    f.prompt.Queue(kAnswerNo);   // not all named files
    f.prompt.Queue(kAnswerNo);   // nor this one
    EXPECT_EQ(session->Close(), 1);
    EXPECT_TRUE(f.prompt.Saw("Spectrum data file SOIL02.dat already exists"));

    const SampleInfo first = HeaderOf(f.dir / "Bat_0001.dat");
    EXPECT_EQ(first.GeomNum, 4);
    EXPECT_EQ(first.SampleNum, 101);
    EXPECT_EQ(first.SampleDate, (DateStamp{5, 6, 2024}));
    EXPECT_EQ(first.Title.str(), "Lab run                ");  // blanks to 23
    EXPECT_EQ(DescriptionText(first), "Garden soil");
    EXPECT_EQ(first.User.str(), "JB");
    // Everything after the header is as it was, trailer included.
    const auto written = ReadBytes(f.dir / "Bat_0001.dat");
    // Only the header is rewritten: the length is the same, and every byte from kSampleInfoSize on
    // matches the original.
    ASSERT_EQ(written.size(), f.original[0].size());
    EXPECT_TRUE(std::equal(written.begin() + kSampleInfoSize, written.end(),
                           f.original[0].begin() + kSampleInfoSize));
    EXPECT_EQ(ReadBytes(f.dir / "SOIL01.dat"), written);
    EXPECT_EQ(ReadBytes(f.dir / "SOIL02.dat"), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(HeaderOf(f.dir / "Bat_0002.dat").GeomNum, 4);

    // The three flags are stored as 1, 0, 1, and the new names go to the batch list with CRLF
    // endings.
    ASSERT_EQ(session->Analyse({true, false, true}), 1);
    EXPECT_EQ(testing::ReadText(f.dir / kBatchListName), "SOIL01.dat\r\nSOIL02.dat\r\n");
    EXPECT_EQ(f.ws.params.batchOptions, (std::array<std::int32_t, 3>{1, 0, 1}));
    EXPECT_TRUE(f.ws.run.analyse);
}

TEST(BatchDetails, CancelStopsTheUpdateAndNoBatchMeansNoSession) {
    NumberedBatch f;
    WriteBytes(f.dir / "S01.dat", {9});
    auto session = BatchDetailsSession::OpenNumbered(f.ws);
    ASSERT_TRUE(session);
    ASSERT_EQ(session->SetCommonFileName("S"), "");
    // Cancel at the overwrite question for S01.dat ends the whole update. UpdateFiles returns 0,
    // the edits stay pending, S01.dat keeps its one byte and S02.dat is never created.
    f.prompt.Queue(kAnswerCancel);
    EXPECT_EQ(session->UpdateFiles(), 0);
    EXPECT_TRUE(session->modified());
    EXPECT_EQ(ReadBytes(f.dir / "S01.dat"), (std::vector<std::uint8_t>{9}));
    EXPECT_FALSE(fs::exists(f.dir / "S02.dat"));  // the update stopped there

    // A fixture with no numbered batch files gives no session.
    testing::ShellFixture empty;
    EXPECT_FALSE(BatchDetailsSession::OpenNumbered(empty.ws));
    EXPECT_TRUE(empty.prompt.Saw("There is not yet any Sample data"));
}

TEST(BatchDetails, SelectedSpectraOfTwoOtherDetectorsAreRefused) {
    testing::ShellFixture f;
    f.ws.params.SetDefaultsFromDetector = 1;
    for (int det : {2, 3}) {
        testing::NativeFileBuilder b;
        b.info.DetNum = static_cast<std::int16_t>(det);
        WriteBytes(f.dir / ("d" + std::to_string(det) + ".dat"), b.Build());
    }
    // The refusal names d3.dat, the second file given, not d2.dat.
    EXPECT_FALSE(BatchDetailsSession::OpenSelected(f.ws, f.dir.path(), {"d2.dat", "d3.dat"}));
    EXPECT_TRUE(f.prompt.Saw("File:- d3.dat appears to come from a different detector number"));
}

}  // namespace
}  // namespace corvalites
