/*
 * Checks the profile menu rules: row heights from a description's length or line count, when the
 * last chosen item stands out, item names that carry a profile index, and the recent list kept
 * under ProFiles in Setup.ini.
 */
#include <gtest/gtest.h>

#include "rules/profiles/ProfileMenuRules.h"
#include "platform/core/IniFile.h"
#include "support/ProfileTestSupport.h"

namespace tessaro {
namespace {

TEST(ProfileMenuRulesTest, ItemHeightsFollowTheDescription)
{
    // The heights fit 27 plus 17 for each description line of up to 63 characters. So 64
    // characters need two lines (61) and 200 need four (95).
    EXPECT_EQ(ProfileItemHeight(0), 27);
    EXPECT_EQ(ProfileItemHeight(1), 44);
    EXPECT_EQ(ProfileItemHeight(63), 44);
    EXPECT_EQ(ProfileItemHeight(64), 61);
    EXPECT_EQ(ProfileItemHeight(126), 61);
    EXPECT_EQ(ProfileItemHeight(200), 95);
}

TEST(ProfileMenuRulesTest, ItemHeightsForLinesOfDescription)
{
    EXPECT_EQ(ProfileItemHeightForLines(0), 27);
    EXPECT_EQ(ProfileItemHeightForLines(1), 44);
    EXPECT_EQ(ProfileItemHeightForLines(2), 61);
    // A negative line count gives the height of a row with no description.
    EXPECT_EQ(ProfileItemHeightForLines(-1), 27);
}

TEST(ProfileMenuRulesTest, TheLastChosenItemStandsOutOnlyWhileNoRowIsSelected)
{
    const TLastClick last{"R11", 2};
    struct Case {
        std::string menu;
        int position;
        bool rowSelected;
        bool shows;
    };
    const Case cases[] = {
        {"R11", 2, false, true},   // the menu just opened into its category
        {"R11", 2, true, false},   // the pointer is on another row of it
        {"R11", 1, false, false},  // another item
        {"R3", 2, false, false},   // the same place in another category
        {"R11", -1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.menu + " " + std::to_string(c.position) + (c.rowSelected ? " selected" : ""));
        EXPECT_EQ(ShowsAsLastChosen(last, c.menu, c.position, c.rowSelected), c.shows);
    }
    EXPECT_FALSE(ShowsAsLastChosen(TLastClick{}, "R0", -1, false));
}

TEST(ProfileMenuRulesTest, ItemNamesCarryTheProfileIndex)
{
    // A name is a prefix letter followed by the index. Parsing drops the first character and gives
    // -1 when the rest is not a number.
    EXPECT_EQ(CategoryItemName(3), "R3");
    EXPECT_EQ(ProfileItemName('H', 12), "H12");
    EXPECT_EQ(ProfileIndexOfItemName("C42"), 42);
    EXPECT_EQ(ProfileIndexOfItemName("U0"), 0);
    EXPECT_EQ(ProfileIndexOfItemName("X"), -1);
    EXPECT_EQ(ProfileIndexOfItemName("Cx"), -1);
    EXPECT_STREQ(kProfileCategoryCaptions[0], "Recent");
    EXPECT_STREQ(kProfileCategoryCaptions[13], "User Defined");
}

TEST(ProfileMenuRulesTest, ChoosingTheFourthRecentProfileShiftsTheList)
{
    const TRecentList before = {10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
    // The list moves right by one, dropping 19, and 13 goes in front. The moved copy of 13 at slot
    // 4 becomes -1.
    const TRecentList after = ShiftRecentProfiles(before, 13);
    EXPECT_EQ(after, (TRecentList{13, 10, 11, 12, -1, 14, 15, 16, 17, 18}));
}

class RecentFileTest : public test::ProfileFolderTest {};

TEST_F(RecentFileTest, UnknownIndicesReadAsEmptySlots)
{
    WriteFile("Setup.ini", "[ProFiles]\nRecent_1=3\nRecent_2=99\nRecent_3=x\nRecent_4=-1\nRecent_5=0\n");
    const TRecentList recent = ReadRecentProfiles(PathOf("Setup.ini"), 10);
    // Only 3 and 0 are kept. 99, the non-number x, -1 and the keys never written all read as -1.
    EXPECT_EQ(recent, (TRecentList{3, -1, -1, -1, 0, -1, -1, -1, -1, -1}));
}

TEST_F(RecentFileTest, ANewDefaultShiftsTheRecentListTheSameOneDoesNot)
{
    const std::string ini = PathOf("Setup.ini");
    WriteFile("Setup.ini", "[ProFiles]\nDefault=1\nRecent_1=1\nRecent_2=2\nRecent_3=3\nRecent_4=4\n");
    int32_t def = 1;
    // Choosing the current default returns false and leaves the list unchanged.
    EXPECT_FALSE(RecordChosenProfile(ini, 1, def));
    EXPECT_EQ(TIniFile(ini).ReadInteger("ProFiles", "Recent_1", -5), 1);
    // A new default returns true, updates def and the Default key, and shifts the list the same
    // way. The empty slots are written out as -1, since a missing key would read -5.
    EXPECT_TRUE(RecordChosenProfile(ini, 4, def));
    EXPECT_EQ(def, 4);
    TIniFile f(ini);
    EXPECT_EQ(f.ReadInteger("ProFiles", "Default", -5), 4);
    const int expected[] = {4, 1, 2, 3, -1, -1, -1, -1, -1, -1};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(f.ReadInteger("ProFiles", "Recent_" + std::to_string(i + 1), -5), expected[i]) << i;
    WriteLastClick(ini, {"R3", 2});
    const TLastClick last = ReadLastClick(ini);
    EXPECT_EQ(last.Root, "R3");
    EXPECT_EQ(last.Subitem, 2);
}

}  // namespace
}  // namespace tessaro
