#pragma once
// The real spectra and evaluated data some tests read, from the directory
// of the CMake setting CORVALITES_TEST_DATA. Those tests live in suites
// whose names end in "RealData": without the setting they are not
// registered (tests/CMakeLists.txt), so with it a missing file fails.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace corvalites::testing {

// The data directory the build was configured with; empty without one.
inline std::filesystem::path TestDataDir() {
    return std::filesystem::path(CORVALITES_TEST_DATA);
}

// Sets *path to `relative` in the data directory; fails, naming the path,
// when that file is not there. Use as ASSERT_TRUE(FindTestData(...)).
inline ::testing::AssertionResult FindTestData(const std::string& relative,
                                               std::filesystem::path* path) {
    const std::filesystem::path dir = TestDataDir();
    if (dir.empty())
        return ::testing::AssertionFailure()
               << "CORVALITES_TEST_DATA is not set, yet this test reads " << relative
               << ": tests that read real data belong in a suite named ...RealData";
    *path = dir / relative;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(*path, ec))
        return ::testing::AssertionFailure() << "missing test data file " << *path;
    return ::testing::AssertionSuccess();
}

}  // namespace corvalites::testing
