// The time limit of an unattended analysis (CORVALITES_RUN_TIME_LIMIT): once
// passed, the analysis stops, tells why and fails; it binds only the
// analysis it was armed for, and none binds the desktop's analysis.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "analysis/full_analysis.h"
#include "support/example_workspace.h"

namespace corvalites {
namespace {

namespace fs = std::filesystem;

struct RunTimeLimit : ::testing::Test {
    ~RunTimeLimit() override { ::unsetenv("CORVALITES_RUN_TIME_LIMIT"); }
    testing::ExampleWorkspace f{fs::path(CORVALITES_SOURCE_DIR) / "examples" / "SOIL0001.dat",
                                kFormatNative};
};

TEST_F(RunTimeLimit, APassedLimitFailsTheAnalysisWithItsMessage) {
    ASSERT_TRUE(f.opened);
    ::setenv("CORVALITES_RUN_TIME_LIMIT", "1e-9", 1);  // passed before the first step
    EXPECT_EQ(FullAnalysis(f.ws), 0);
    EXPECT_TRUE(f.prompt.Saw("The run time limit of 1e-09 s was reached"));
    EXPECT_FALSE(f.ws.quant.ran);
    EXPECT_FALSE(f.ws.stop.TimeLimitArmed());  // a waiting program is not stopped by it

    // The next command's analysis, with room enough, runs to its end.
    f.prompt.Clear();
    ::setenv("CORVALITES_RUN_TIME_LIMIT", "600", 1);
    EXPECT_EQ(FullAnalysis(f.ws), 1);
    EXPECT_FALSE(f.prompt.Saw("time limit"));
    EXPECT_TRUE(f.ws.quant.ran);
}

TEST_F(RunTimeLimit, NoLimitBindsAnAnalysisStartedAtTheDesktop) {
    ASSERT_TRUE(f.opened);
    ::setenv("CORVALITES_RUN_TIME_LIMIT", "1e-9", 1);
    f.ws.run.automated = false;
    EXPECT_EQ(FullAnalysis(f.ws), 1);
    EXPECT_FALSE(f.prompt.Saw("time limit"));
}

}  // namespace
}  // namespace corvalites
