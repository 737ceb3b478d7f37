/*
 * Checks DriveTypeOf: a scratch directory is Fixed, a path not yet made under it gets its parent's
 * type, and a missing relative path still gets a known type.
 */
#include "platform/drive_type.h"

#include <gtest/gtest.h>

#include "platform/test_support.h"

namespace corvalites {
namespace {

TEST(DriveType, LocalDirectoryIsFixedAndMissingPathsUseTheirParent) {
    testing_support::ScratchDir dir;
    ASSERT_FALSE(dir.path().empty());
    EXPECT_EQ(DriveTypeOf(dir.path()), DriveType::Fixed);
    EXPECT_EQ(DriveTypeOf(dir / "not" / "yet" / "made"), DriveType::Fixed);
    EXPECT_NE(DriveTypeOf("relative/not/made"), DriveType::Unknown);
}

}  // namespace
}  // namespace corvalites
