// The stop flag's time limit: it stops once passed, survives the clearing of
// requests that steps do between regions, ends with its scope, and is read
// from the environment with a sound default.

#include "platform/stop_flag.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <csignal>
#include <optional>
#include <string>
#include <thread>

namespace corvalites {
namespace {

using namespace std::chrono_literals;

TEST(StopFlagTimeLimit, StopsOncePassedAndSurvivesClearing) {
    StopFlag flag;
    flag.ArmTimeLimit(0.05);
    EXPECT_TRUE(flag.TimeLimitArmed());
    EXPECT_FALSE(flag.Requested());
    std::this_thread::sleep_for(80ms);
    EXPECT_TRUE(flag.TimeLimitReached());
    EXPECT_TRUE(flag.Requested());
    flag.Clear();  // as the fit does before every region
    EXPECT_TRUE(flag.Requested());
    flag.DisarmTimeLimit();
    EXPECT_FALSE(flag.Requested());
    EXPECT_FALSE(flag.TimeLimitReached());
}

TEST(StopFlagTimeLimit, NoLimitForZeroNegativeOrEndlessSeconds) {
    for (const double seconds : {0.0, -5.0, 1e300}) {
        StopFlag flag;
        flag.ArmTimeLimit(seconds);
        EXPECT_FALSE(flag.TimeLimitArmed()) << seconds;
        EXPECT_FALSE(flag.Requested()) << seconds;
    }
}

TEST(StopFlagTimeLimit, ARequestStillStopsUnderALimit) {
    StopFlag flag;
    flag.ArmTimeLimit(3600.0);
    flag.Request();
    EXPECT_TRUE(flag.Requested());
    EXPECT_FALSE(flag.TimeLimitReached());
    flag.Clear();
    EXPECT_FALSE(flag.Requested());
}

// A termination signal stops the run for good: the clearing of requests
// between regions must not lose it.
TEST(StopFlagTermination, ASignalSurvivesClearing) {
    StopFlag flag;
    RouteTerminationSignals(flag);
    ASSERT_EQ(::raise(SIGTERM), 0);
    EXPECT_TRUE(flag.Requested());
    flag.Clear();  // as the fit does before every region
    EXPECT_TRUE(flag.Requested());
    StopFlag other;
    RouteTerminationSignals(other);  // the test program goes on unstopped
}

// The scope that armed a limit disarms it; an inner scope leaves an outer
// scope's limit as it is.
TEST(StopFlagTimeLimit, ScopedLimitEndsWithTheScopeThatArmedIt) {
    StopFlag flag;
    {
        const ScopedTimeLimit outer(flag, 0.01);
        {
            const ScopedTimeLimit inner(flag, 3600.0);
            EXPECT_DOUBLE_EQ(flag.timeLimitSeconds(), 0.01);
        }
        EXPECT_TRUE(flag.TimeLimitArmed());
        std::this_thread::sleep_for(30ms);
        EXPECT_TRUE(flag.Requested());
    }
    EXPECT_FALSE(flag.TimeLimitArmed());
    EXPECT_FALSE(flag.Requested());
    const ScopedTimeLimit none(flag, 0.0);
    EXPECT_FALSE(flag.TimeLimitArmed());
}

TEST(StopFlagTimeLimit, ReadFromTheEnvironment) {
    struct Case {
        std::optional<std::string> value;
        double seconds;
    };
    const Case cases[] = {
        {std::nullopt, kDefaultRunTimeLimit},
        {"", kDefaultRunTimeLimit},
        {"120", 120.0},
        {" 2.5 ", 2.5},
        {"0", 0.0},
        {"ten", kDefaultRunTimeLimit},
        {"30s", kDefaultRunTimeLimit},
        {"-1", kDefaultRunTimeLimit},
        {"nan", kDefaultRunTimeLimit},
    };
    for (const Case& c : cases) {
        if (c.value)
            ::setenv("CORVALITES_RUN_TIME_LIMIT", c.value->c_str(), 1);
        else
            ::unsetenv("CORVALITES_RUN_TIME_LIMIT");
        EXPECT_DOUBLE_EQ(RunTimeLimitFromEnvironment(), c.seconds) << c.value.value_or("<unset>");
    }
    ::unsetenv("CORVALITES_RUN_TIME_LIMIT");
}

}  // namespace
}  // namespace corvalites
