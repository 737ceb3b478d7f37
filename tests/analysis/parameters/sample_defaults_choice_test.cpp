#include "analysis/parameters/sample_defaults_choice.h"

#include <gtest/gtest.h>

#include "parameters_support.h"
#include "support/shell_fixture.h"

namespace corvalites {
namespace {

// The defaults files of application Normal for detectors 0 and 2, and of Lab
// for detector 2; the spectrum was counted on detector 5.
struct SampleDefaultsTest : ::testing::Test {
    SampleDefaultsTest() {
        AnalysisParameters p = testing::StableRecord();
        p.AppName.set("Normal");
        for (const char* name : {"Normal.000", "Normal.002", "Lab.002"})
            testing::WriteBytes(f.ws.defaultFilesDir() / name, testing::DefaultsFileBytes(p));
        f.ws.params = p;
        f.ws.spectrum.info.DetNum = 5;
    }
    testing::ShellFixture f;
};

TEST_F(SampleDefaultsTest, TheSpectrumFollowsTheChosenDetector) {
    ASSERT_EQ(ChooseSpectrumDetector(f.ws, 2), 1);
    EXPECT_EQ(f.ws.params.DetectorNumber, 2);
    EXPECT_EQ(f.ws.spectrum.info.DetNum, 2);
    EXPECT_TRUE(f.ws.spectrum.modified);

    ASSERT_EQ(ChooseApplication(f.ws, "Lab"), 1);
    EXPECT_EQ(f.ws.params.AppName.str(), "Lab");
    EXPECT_EQ(f.ws.spectrum.info.DetNum, 2);
}

// Declining a new defaults file leaves the application and the spectrum.
TEST_F(SampleDefaultsTest, AnApplicationWithoutDefaultsIsNotTaken) {
    f.ws.params.DetectorNumber = 2;
    f.prompt.Queue(kAnswerNo);  // no new Soil file
    f.prompt.Queue(kAnswerNo);  // no new Normal file either
    EXPECT_EQ(ChooseApplication(f.ws, "Soil"), 0);
    EXPECT_TRUE(f.prompt.Saw("Create a new Soil Defaults File ?"));
    EXPECT_EQ(f.ws.params.AppName.str(), "Normal");
    EXPECT_EQ(f.ws.spectrum.info.DetNum, 5);
    EXPECT_FALSE(f.ws.spectrum.modified);
}

}  // namespace
}  // namespace corvalites
