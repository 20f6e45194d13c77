// The fields a profile and a task share, one row each: applying a profile,
// "Default" and saving a task as a user profile must carry every one of them,
// so a field left out of any of these copies shows up here by name.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "platform/core/IniFile.h"
#include "rules/panel/PanelValues.h"
#include "rules/profiles/ProfileCatalogue.h"
#include "rules/profiles/Profiles.h"
#include "rules/profiles/UserProfiles.h"
#include "support/ProfileTestSupport.h"

namespace tessaro {
namespace {

struct SharedFieldCase {
    std::string Name;
    // One of the fourteen values a user profile stores and "Default" resets;
    // the others (the extension and the format tag) come with the profile.
    bool Setting = false;
    // Gives the field, on either record, a value no default or sample has.
    std::function<void(TFormat&)> MarkProfile;
    std::function<void(TTree&)> MarkTask;
    std::function<bool(const TFormat&)> ProfileMarked;
    std::function<bool(const TTree&)> TaskMarked;
};

// Failures name the field, not the bytes of its case.
void PrintTo(const SharedFieldCase& c, std::ostream* os) { *os << c.Name; }

// Get names the field by name, so it works on both records whatever they
// share underneath.
template <typename Get, typename T>
SharedFieldCase Field(const char* name, bool setting, Get get, T mark)
{
    return {name, setting,
            [get, mark](TFormat& p) { get(p) = mark; },
            [get, mark](TTree& t) { get(t) = mark; },
            [get, mark](const TFormat& p) { return get(p) == mark; },
            [get, mark](const TTree& t) { return get(t) == mark; }};
}

constexpr bool kSetting = true;
constexpr bool kFormat = false;

std::vector<SharedFieldCase> SharedFields()
{
    using S = std::string;
    return {
        Field("Extension", kFormat, [](auto& r) -> auto& { return r.Extension; }, S(".mkv7")),
        Field("FormatTag", kFormat, [](auto& r) -> auto& { return r.FormatTag; }, S("matroska7")),
        Field("Width", kSetting, [](auto& r) -> auto& { return r.Width; }, int32_t{1111}),
        Field("Height", kSetting, [](auto& r) -> auto& { return r.Height; }, int32_t{2222}),
        Field("VideoBitrate", kSetting, [](auto& r) -> auto& { return r.VideoBitrate; }, int64_t{3333000}),
        Field("FrameRate", kSetting, [](auto& r) -> auto& { return r.FrameRate; }, 44.5),
        Field("SampleRate", kSetting, [](auto& r) -> auto& { return r.SampleRate; }, int64_t{55555}),
        Field("AudioBitrate", kSetting, [](auto& r) -> auto& { return r.AudioBitrate; }, int64_t{66600}),
        Field("Channels", kSetting, [](auto& r) -> auto& { return r.Channels; }, int32_t{7}),
        Field("Interpolation", kSetting, [](auto& r) -> auto& { return r.Interpolation; }, int32_t{88}),
        Field("ResizeStyle", kSetting, [](auto& r) -> auto& { return r.ResizeStyle; }, int32_t{99}),
        Field("Zoom", kSetting, [](auto& r) -> auto& { return r.Zoom; }, int32_t{111}),
        Field("AudioEncoder", kSetting, [](auto& r) -> auto& { return r.AudioEncoder; }, S("libopus7")),
        Field("VideoEncoder", kSetting, [](auto& r) -> auto& { return r.VideoEncoder; }, S("libvpx7")),
        Field("Norm", kSetting, [](auto& r) -> auto& { return r.Norm; }, int32_t{222}),
        Field("Formate", kSetting, [](auto& r) -> auto& { return r.Formate; }, int32_t{333}),
    };
}

class SharedFieldTest : public ::testing::TestWithParam<SharedFieldCase> {};

TEST_P(SharedFieldTest, ApplyingAProfileCarriesItIntoTheTask)
{
    const SharedFieldCase& c = GetParam();
    TFormat profile;
    c.MarkProfile(profile);
    TTree task;
    ASSERT_FALSE(c.TaskMarked(task));
    CopyProfileIntoTask(task, 0, profile);
    EXPECT_TRUE(c.TaskMarked(task));
}

TEST_P(SharedFieldTest, DefaultResetsTheSettingsAndLeavesTheFormat)
{
    const SharedFieldCase& c = GetParam();
    TFormat profile;
    c.MarkProfile(profile);
    TTree task;
    CopyProfileSettings(task, profile);
    EXPECT_EQ(c.TaskMarked(task), c.Setting);
}

INSTANTIATE_TEST_SUITE_P(Fields, SharedFieldTest, ::testing::ValuesIn(SharedFields()),
                         [](const auto& info) { return info.param.Name; });

// A catalogue of one built-in profile and no user profiles yet.
class SavedProfileTest : public test::ProfileFolderTest {
protected:
    void SetUp() override
    {
        test::ProfileFolderTest::SetUp();
        WriteFile("format.dat", test::CatalogueText({test::SampleProduct(1, 1, "Phone MP4")}));
        ASSERT_TRUE(LoadProfileCatalogue(Folder()));
    }

    bool Save(const TTree& task)
    {
        return SaveTaskAsUserProfile(
            &task, PathOf("User.ini"), [](std::string&) { return true; },
            [](const std::vector<TUserProfileItem>&) {});
    }
};

class SavedFieldTest : public SavedProfileTest, public ::testing::WithParamInterface<SharedFieldCase> {};

// The saved profile takes the settings from the task and the format from the
// built-in profile it derives from, in memory and at the next start.
TEST_P(SavedFieldTest, SavingATaskCarriesTheSettingsBackIntoTheProfile)
{
    const SharedFieldCase& c = GetParam();
    TTree task;
    CopyProfileIntoTask(task, 0, Profiles[0]);
    c.MarkTask(task);
    ASSERT_TRUE(Save(task));
    ASSERT_EQ(Profiles.size(), 2u);
    EXPECT_EQ(c.ProfileMarked(Profiles[1]), c.Setting);

    ASSERT_TRUE(LoadProfileCatalogue(Folder()));
    ASSERT_EQ(Profiles.size(), 2u);
    EXPECT_EQ(c.ProfileMarked(Profiles[1]), c.Setting);
}

INSTANTIATE_TEST_SUITE_P(Fields, SavedFieldTest, ::testing::ValuesIn(SharedFields()),
                         [](const auto& info) { return info.param.Name; });

// The file holds 32-bit integers: a larger rate is stored at the limit, while
// the profile saved in this run keeps the task's full value.
TEST_F(SavedProfileTest, RatesBeyondThirtyTwoBitsAreStoredAtTheLimit)
{
    TTree task;
    CopyProfileIntoTask(task, 0, Profiles[0]);
    task.VideoBitrate = 3000000000LL;
    task.SampleRate = 4000000000LL;
    task.AudioBitrate = -3000000000LL;
    ASSERT_TRUE(Save(task));
    TIniFile ini(PathOf("User.ini"));
    const int32_t top = std::numeric_limits<int32_t>::max();
    const int32_t bottom = std::numeric_limits<int32_t>::min();
    EXPECT_EQ(ini.ReadInteger("Save_1", "Video_Bitrate", 0), top);
    EXPECT_EQ(ini.ReadInteger("Save_1", "Sample_Rate", 0), top);
    EXPECT_EQ(ini.ReadInteger("Save_1", "Audio_Bitrate", 0), bottom);
    ASSERT_EQ(Profiles.size(), 2u);
    EXPECT_EQ(Profiles[1].VideoBitrate, 3000000000LL);
    EXPECT_EQ(Profiles[1].SampleRate, 4000000000LL);
    EXPECT_EQ(Profiles[1].AudioBitrate, -3000000000LL);

    // A later save shifts the stored limits down unchanged.
    ASSERT_TRUE(Save(task));
    EXPECT_EQ(ini.ReadInteger("Save_2", "Video_Bitrate", 0), top);
    EXPECT_EQ(ini.ReadInteger("Save_2", "Audio_Bitrate", 0), bottom);
}

}  // namespace
}  // namespace tessaro
