// The analysis as acquisition software runs it: the real program on a copy
// of the example working directory, reporting the nuclides of the soil.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/process.h"
#include "support/temp_dir.h"

namespace corvalites {
namespace {

using testing::ReadText;

TEST(ActivityRun, ExampleSoilSpectrumReportsItsNuclides) {
    testing::TempDir work;
    std::filesystem::copy(std::filesystem::path(CORVALITES_SOURCE_DIR) / "examples", work.path(),
                          std::filesystem::copy_options::recursive);
    ASSERT_EQ(testing::RunProgram(work.path(), {"/batch", "/file=SOIL0001.dat"}), 1)
        << ReadText(work / "run.err");

    const std::string activity = ReadText(work / "Activity Report.txt");
    for (const char* name : {"K-40", "Cs-137", "Ra-226"})
        EXPECT_NE(activity.find(std::string("\r\n ") + name), std::string::npos) << name << "\n"
                                                                                 << activity;
    EXPECT_EQ(activity.find("nan"), std::string::npos);
    EXPECT_NE(ReadText(work / "Diagnostic Report.txt").find("Considering K-40"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(work / "QuanMat.bin"));

    const std::string out = ReadText(work / "run.out");
    EXPECT_NE(out.find("  K-40     "), std::string::npos) << out;
    EXPECT_NE(out.find("Bq/gram"), std::string::npos) << out;
}

}  // namespace
}  // namespace corvalites
