/*
 * Checks how SampleInfo's fixed title field is packed and read back. Setting a title with a
 * description splits the field at a NUL, while a title alone may fill it. The readers rebuild the
 * title, the description, the full title and the sample type from those bytes. ForceTerminators
 * and IsWeightUnit are checked on the same record type.
 */
#include "workspace/sample_info.h"

#include <gtest/gtest.h>

namespace corvalites {
namespace {

TEST(DescriptionRule, ShortTitleNulAndDescriptionAtTheirBytes) {
    SampleInfo info;
    SetTitleAndDescription(info, "ABC", "XYZ");
    const auto& b = info.Title.bytes;
    EXPECT_EQ(std::string(b.begin(), b.begin() + 3), "ABC");
    // "ABC" takes bytes 0-2, so the title part is padded with 20 blanks through byte 22. Byte 23
    // is the separating NUL, and the description starts at byte 24.
    for (int i = 3; i <= 22; ++i) EXPECT_EQ(b[i], ' ') << i;
    EXPECT_EQ(b[23], '\0');
    EXPECT_EQ(std::string(b.begin() + 24, b.begin() + 27), "XYZ");
    EXPECT_EQ(b[27], '\0');

    EXPECT_TRUE(HasDescription(info));
    EXPECT_EQ(TitleText(info), "ABC");
    EXPECT_EQ(DescriptionText(info), "XYZ");
    EXPECT_EQ(FullTitle(info), "ABC XYZ");
    // SampleTypeText falls back to the description only while SamType is empty; setting SamType on
    // the next line switches it over.
    EXPECT_EQ(SampleTypeText(info), "XYZ");  // no SamType: the description serves
    info.SamType.set("soil");
    EXPECT_EQ(SampleTypeText(info), "soil");
}

TEST(DescriptionRule, LongTextsAreCutAndNulsInTheTitleBecomeBlanks) {
    SampleInfo info;
    // The string is built with an explicit length so the NUL at index 2 is kept. That gives 5 + 40
    // = 45 characters for a title part that holds only 23.
    const std::string title = std::string("AB\0CD", 5) + std::string(40, 't');
    SetTitleAndDescription(info, title, std::string(30, 'd'));
    // The embedded NUL is stored as a blank, so TitleText isn't cut at index 2 and still returns
    // all 23 kept characters.
    EXPECT_EQ(info.Title.bytes[2], ' ');
    EXPECT_EQ(info.Title.bytes[23], '\0');
    EXPECT_EQ(info.Title.bytes[47], '\0');
    EXPECT_EQ(TitleText(info).size(), 23u);
    // The 30 d's are cut to 23 (bytes 24-46), leaving byte 47 as the final NUL checked above.
    EXPECT_EQ(DescriptionText(info), std::string(23, 'd'));

    // Without a description the whole field holds one title of up to 47 characters.
    SetTitleAndDescription(info, std::string(60, 'T'), "");
    EXPECT_FALSE(HasDescription(info));
    EXPECT_EQ(FullTitle(info), std::string(47, 'T'));
    EXPECT_EQ(DescriptionText(info), "");
}

// Every field is filled to its end with no terminator. ForceTerminators puts a NUL at the last
// byte of each field it handles, giving the lengths below. The four-byte unit fields are not
// changed.
TEST(ForceTerminators, CutsTheTextFieldsButKeepsFourCharacterUnits) {
    SampleInfo info;
    info.Title.bytes.fill('t');
    info.User.bytes.fill('u');
    info.SamLocat.bytes.fill('l');
    info.SamID.bytes.fill('i');
    info.SamType.bytes.fill('y');
    info.QuantityUnits.bytes.fill('q');
    info.SizeUnits.setUnterminated("gram");
    info.WeightUnits.setUnterminated("kilo");
    ForceTerminators(info);
    EXPECT_EQ(info.Title.str(), std::string(47, 't'));
    EXPECT_EQ(info.User.str(), std::string(23, 'u'));
    EXPECT_EQ(info.SamLocat.str(), std::string(31, 'l'));
    EXPECT_EQ(info.SamID.str(), std::string(15, 'i'));
    EXPECT_EQ(info.SamType.str(), std::string(15, 'y'));
    EXPECT_EQ(info.SizeUnits.str(), "gram");
    EXPECT_EQ(info.WeightUnits.str(), "kilo");
    EXPECT_EQ(info.QuantityUnits.str(), std::string(16, 'q'));  // not one of the named fields
}

TEST(IsWeightUnit, LooksForGrOrKgInTheFirstFourCharacters) {
    const std::pair<const char*, bool> cases[] = {
        {"gram", true},  {"Gram", true},   {"GR", true},    {"kg", true}, {" KG ", true},
        {"grams", true}, {"xgr", true},    {"litr", false}, {"g", false}, {"", false},
        {"ml", false},   {"xxxgr", false}, {"Bq", false},
    };
    // Across these cases, "gr" or "kg" in any case counts only when it lies wholly within the
    // first four characters. "xgr" matches, but in "xxxgr" only "xxxg" is looked at, and a lone
    // "g" or "" never matches.
    for (const auto& [units, weight] : cases) EXPECT_EQ(IsWeightUnit(units), weight) << units;
}

}  // namespace
}  // namespace corvalites
