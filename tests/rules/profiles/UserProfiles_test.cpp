/*
 * Tests the saving of a task as a user profile into User.ini and the reading of those profiles
 * back at the next start. User.ini has twenty Save_N slots, newest first; each save shifts the
 * older ones down and drops whatever would land in a twenty-first. Each test writes a
 * three-profile format.dat into a fresh folder and calls Start to load the catalogue and the user
 * profiles. It then drives SaveTaskAsUserProfile with a prompt callback that supplies the name and
 * a menu callback that captures the submenu. The tests check the file key by key, the in-memory
 * Profiles indices, frame rates under a comma-decimal locale, cancelling, failed writes, an
 * unreadable file, that a save renames onto User.ini once, names with line breaks, and
 * ReadDefaultProfile's fallback.
 */
#include "rules/profiles/UserProfiles.h"

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <clocale>
#include <filesystem>

#include "rules/profiles/FormatCatalogue.h"
#include "rules/profiles/ProfileCatalogue.h"
#include "support/ProfileTestSupport.h"
#include "rules/profiles/Profiles.h"
#include "platform/core/IniFile.h"
#include "support/UnreadableIniFile.h"

namespace tessaro {
namespace {

// Holds the size any file of the process may reach, for the scope.
class FileSizeLimit {
public:
    // The saved limit is restored later. SIGXFSZ is ignored while the limit is lower, so a write
    // past the limit fails with an error instead of ending the process; only the soft limit is
    // changed.
    explicit FileSizeLimit(size_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Restores the limit before the signal handler, so the signal cannot arrive with the default
    // action back in place.
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, oldHandler_);
    }

private:
    rlimit saved_{};
    void (*oldHandler_)(int) = nullptr;
};

using test::CatalogueText;
using test::SampleProduct;

// The seventeen keys of a slot, the count the tests below expect in every Save_N section.
const char* const kSlotKeys[] = {"Index", "Name", "categoryid", "Width", "Height",
                                 "Video_Bitrate", "Frame_Rate", "Sample_Rate", "Audio_Bitrate",
                                 "Channels", "Interpolation", "ResizeStyle", "Zoom",
                                 "AudioEncoder", "VideoEncoder", "Norm", "Formate"};

class UserProfilesTest : public test::ProfileFolderTest {
protected:
    // Indices 0, 1 and 2 are the three sample products. Index 1 gets its own extension and a
    // single size so that profiles derived from it can be recognised.
    void SetUp() override
    {
        test::ProfileFolderTest::SetUp();
        auto a = SampleProduct(1, 1, "Phone MP4");
        auto b = SampleProduct(2, 2, "Phone 3GP");
        b.p.Extension = ".3gp";
        b.p.SizeList = "176*144";
        auto c = SampleProduct(3, 3, "Tablet MP4");
        WriteFile("format.dat", CatalogueText({a, b, c}));
    }

    // A start of the program: the catalogue and the user profiles.
    void Start() { ASSERT_TRUE(LoadProfileCatalogue(Folder())); }

    std::string UserIni() const { return PathOf("User.ini"); }

    // Every value differs from the sample defaults, so each key read back shows it came from the
    // task.
    TTree TaskOf(int32_t profile) const
    {
        TTree t;
        t.ProfileIndex = profile;
        t.ProfileName = Profiles[profile].Name;
        t.Width = 480;
        t.Height = 360;
        t.VideoBitrate = 640000;
        t.FrameRate = 29.97;
        t.SampleRate = 22050;
        t.AudioBitrate = 12200;
        t.Channels = 1;
        t.Interpolation = 5;
        t.ResizeStyle = 6;
        t.Zoom = 7;
        t.AudioEncoder = "aac";
        t.VideoEncoder = "mpeg4";
        t.Norm = 2;
        t.Formate = 9;
        return t;
    }

    // Saves Task under Name; the submenu's items land in Menu.
    bool Save(const TTree* task, const std::string& name)
    {
        // The prompt callback overwrites the proposed name and returns true to confirm; the menu
        // callback keeps the rebuilt submenu in menu.
        return SaveTaskAsUserProfile(
            task, UserIni(),
            [&name](std::string& entered) {
                entered = name;
                return true;
            },
            [this](const std::vector<TUserProfileItem>& items) { menu = items; });
    }

    std::vector<TUserProfileItem> menu;
};

TEST_F(UserProfilesTest, SaveWritesTheTaskIntoTheFirstSlotAndShiftsTheOthers)
{
    Start();
    TTree task = TaskOf(1);
    std::string proposed;
    bool saved = SaveTaskAsUserProfile(
        &task, UserIni(),
        [&proposed](std::string& name) {
            proposed = name;
            name = "My phone";
            return true;
        },
        [this](const std::vector<TUserProfileItem>& items) { menu = items; });
    ASSERT_TRUE(saved);
    // The prompt is offered the name of the task's profile, here index 1.
    EXPECT_EQ(proposed, "Phone 3GP");

    TIniFile ini(UserIni());
    EXPECT_EQ(ini.ReadInteger("Save_1", "Index", -9), 1);
    EXPECT_EQ(ini.ReadString("Save_1", "Name", ""), "My phone");
    // A saved user profile is stored under category 13.
    EXPECT_EQ(ini.ReadInteger("Save_1", "categoryid", -9), 13);
    EXPECT_EQ(ini.ReadInteger("Save_1", "Width", -9), 480);
    EXPECT_EQ(ini.ReadInteger("Save_1", "Height", -9), 360);
    EXPECT_EQ(ini.ReadInteger("Save_1", "Video_Bitrate", -9), 640000);
    EXPECT_DOUBLE_EQ(ini.ReadFloat("Save_1", "Frame_Rate", -9), 29.97);
    EXPECT_EQ(ini.ReadInteger("Save_1", "Sample_Rate", -9), 22050);
    EXPECT_EQ(ini.ReadInteger("Save_1", "Audio_Bitrate", -9), 12200);
    EXPECT_EQ(ini.ReadInteger("Save_1", "Channels", -9), 1);
    EXPECT_EQ(ini.ReadInteger("Save_1", "Interpolation", -9), 5);
    EXPECT_EQ(ini.ReadInteger("Save_1", "ResizeStyle", -9), 6);
    EXPECT_EQ(ini.ReadInteger("Save_1", "Zoom", -9), 7);
    EXPECT_EQ(ini.ReadString("Save_1", "AudioEncoder", ""), "aac");
    EXPECT_EQ(ini.ReadString("Save_1", "VideoEncoder", ""), "mpeg4");
    EXPECT_EQ(ini.ReadInteger("Save_1", "Norm", -9), 2);
    EXPECT_EQ(ini.ReadInteger("Save_1", "Formate", -9), 9);

    // The empty slots below were copied too: each holds all seventeen keys.
    for (int slot = 2; slot <= 20; ++slot) {
        TStringList keys;
        ini.ReadSection(UserProfileSection(slot), keys);
        EXPECT_EQ(keys.Count(), 17) << slot;
        EXPECT_EQ(ini.ReadInteger(UserProfileSection(slot), "Index", -9), -1) << slot;
    }
    EXPECT_FALSE(ini.SectionExists("Save_21"));

    // In memory: the profile it derives from, with the task's values.
    ASSERT_EQ(Profiles.size(), 4u);
    const TFormat& p = Profiles[3];
    EXPECT_EQ(p.Name, "My phone");
    EXPECT_EQ(p.CategoryId, 13);
    EXPECT_EQ(p.Extension, ".3gp");
    EXPECT_EQ(p.SizeList, "176*144");
    EXPECT_EQ(p.Width, 480);
    EXPECT_DOUBLE_EQ(p.FrameRate, 29.97);
    EXPECT_EQ(p.AudioBitrate, 12200);
    EXPECT_EQ(p.VideoEncoder, "mpeg4");
    ASSERT_EQ(menu.size(), 1u);
    EXPECT_EQ(menu[0].Caption, "My phone");
    EXPECT_EQ(menu[0].ProfileIndex, 3);
}

TEST_F(UserProfilesTest, TheTwentyFirstSaveDropsTheOldest)
{
    Start();
    TTree task = TaskOf(0);
    // Save i has width 100+i. After 21 saves, slot n holds save 22-n, so slot 1 has width 121,
    // slot 20 has width 102, and save 1 is gone.
    for (int i = 1; i <= 21; ++i) {
        task.Width = 100 + i;
        ASSERT_TRUE(Save(&task, "save " + std::to_string(i)));
    }
    TIniFile ini(UserIni());
    for (int slot = 1; slot <= 20; ++slot) {
        EXPECT_EQ(ini.ReadString(UserProfileSection(slot), "Name", ""),
                  "save " + std::to_string(22 - slot));
        EXPECT_EQ(ini.ReadInteger(UserProfileSection(slot), "Width", -1), 122 - slot);
    }
    EXPECT_FALSE(ini.SectionExists("Save_21"));
    // Everything saved stays in memory; the submenu lists the twenty kept.
    EXPECT_EQ(Profiles.size(), 3u + 21u);
    ASSERT_EQ(menu.size(), 20u);
    for (const TUserProfileItem& item : menu)
        EXPECT_EQ(Profiles[item.ProfileIndex].Name, item.Caption);
    EXPECT_EQ(menu.front().Caption, "save 21");
    EXPECT_EQ(menu.back().Caption, "save 2");

    // The next start reads the twenty in slot order, newest first.
    Start();
    ASSERT_EQ(Profiles.size(), 3u + 20u);
    EXPECT_EQ(Profiles[3].Name, "save 21");
    EXPECT_EQ(Profiles[22].Name, "save 2");
    EXPECT_EQ(Profiles[22].Width, 102);
}

// Runs under the C locale and a German locale, whose decimal separator is a comma; a locale that
// is not installed skips the test.
class FrameRateLocaleTest : public UserProfilesTest,
                            public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override
    {
        UserProfilesTest::SetUp();
        // The name is copied because a later setlocale call may overwrite the string it returned.
        saved_ = setlocale(LC_ALL, nullptr);
        if (!setlocale(LC_ALL, GetParam()))
            GTEST_SKIP() << "locale " << GetParam() << " is not installed";
    }
    void TearDown() override
    {
        setlocale(LC_ALL, saved_.c_str());
        UserProfilesTest::TearDown();
    }

private:
    std::string saved_;
};

TEST_P(FrameRateLocaleTest, FrameRateSurvivesTheShiftDownTheSlots)
{
    Start();
    TTree task = TaskOf(2);
    task.FrameRate = 29.97;
    ASSERT_TRUE(Save(&task, "ntsc"));
    task.FrameRate = 25;
    ASSERT_TRUE(Save(&task, "pal"));
    ASSERT_TRUE(Save(&task, "pal again"));

    // The file must hold the rate with a dot whichever locale is active.
    EXPECT_NE(ReadFile("User.ini").find("Frame_Rate=29.97"), std::string::npos);
    Start();
    ASSERT_EQ(Profiles.size(), 6u);
    // "ntsc" has been pushed down to slot 3, so after the restart it is at index 3 + 2.
    EXPECT_EQ(Profiles[5].Name, "ntsc");
    EXPECT_DOUBLE_EQ(Profiles[5].FrameRate, 29.97);
}

INSTANTIATE_TEST_SUITE_P(Locales, FrameRateLocaleTest,
                         ::testing::Values("C", "de_DE.UTF-8"),
                         [](const auto& info) { return std::string(info.index ? "German" : "C"); });

TEST_F(UserProfilesTest, CancelOnThePromptLeavesTheFileUntouched)
{
    Start();
    TTree task = TaskOf(0);
    ASSERT_TRUE(Save(&task, "kept"));
    const std::string before = ReadFile("User.ini");
    bool rebuilt = false;
    // A prompt that returns false ends the save: no file change, no menu rebuild and no new
    // profile.
    EXPECT_FALSE(SaveTaskAsUserProfile(
        &task, UserIni(), [](std::string&) { return false; },
        [&rebuilt](const std::vector<TUserProfileItem>&) { rebuilt = true; }));
    EXPECT_EQ(ReadFile("User.ini"), before);
    EXPECT_FALSE(rebuilt);
    EXPECT_EQ(Profiles.size(), 4u);
}

TEST_F(UserProfilesTest, AFailedWriteRaisesAndLeavesTheFileAsItWas)
{
    Start();
    TTree task = TaskOf(0);
    ASSERT_TRUE(Save(&task, "kept"));
    const std::string before = ReadFile("User.ini");
    {
        // No file may grow beyond what the old one holds: the new one cannot be written.
        FileSizeLimit limit(before.size());
        // The second save needs more bytes than the current file holds, so writing under this
        // limit fails and must throw.
        EXPECT_THROW(Save(&task, "lost"), EIniFileException);
    }
    EXPECT_EQ(ReadFile("User.ini"), before);
    EXPECT_EQ(Profiles.size(), 4u);
    // Only the two original files remain, so the file written before the replace is removed when
    // the write fails.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Folder()), std::filesystem::directory_iterator()),
              2);  // format.dat and User.ini: no temporary file left

    // A folder that does not exist cannot take the file at all.
    EXPECT_THROW(SaveTaskAsUserProfile(
                     &task, PathOf("missing/User.ini"),
                     [](std::string&) { return true; }, {}),
                 EIniFileException);
}

// Three saved profiles are made unreadable and the program restarts. The save must then refuse, so
// the file keeps the three profiles it cannot read instead of losing them to a rewrite.
TEST_F(UserProfilesTest, AnUnreadableFileKeepsItsThreeProfilesThroughASave)
{
    Start();
    for (const char* name : {"one", "two", "three"}) {
        TTree task = TaskOf(0);
        ASSERT_TRUE(Save(&task, name));
    }
    const std::string before = ReadFile("User.ini");
    ClearProfiles();
    // Reading fails with EACCES while this object lives, and each notice it records names the file
    // involved.
    test::TUnreadableIniFile unreadable(UserIni(), EACCES);
    Start();
    EXPECT_EQ(Profiles.size(), 3u);  // no user profiles: the defaults
    TTree task = TaskOf(1);
    bool rebuilt = false;
    EXPECT_FALSE(SaveTaskAsUserProfile(
        &task, UserIni(), [](std::string& name) { name = "four"; return true; },
        [&rebuilt](const std::vector<TUserProfileItem>&) { rebuilt = true; }));
    EXPECT_EQ(ReadFile("User.ini"), before);
    EXPECT_FALSE(rebuilt);
    EXPECT_EQ(Profiles.size(), 3u);
    ASSERT_EQ(unreadable.notices.size(), 1u);
    EXPECT_EQ(unreadable.notices[0].first, UserIni());
}

TEST_F(UserProfilesTest, OneSaveReplacesTheFileOnce)
{
    Start();
    TTree task = TaskOf(0);
    ASSERT_TRUE(Save(&task, "first"));
    // Non-blocking, so read returns -1 once the queue is empty and the loop ends.
    const int watch = ::inotify_init1(IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, Folder().c_str(), IN_MOVED_TO | IN_CLOSE_WRITE), 0);
    ASSERT_TRUE(Save(&task, "second"));
    int replaced = 0, written = 0;
    // Aligned so the event headers can be cast in place. Each event is its header followed by len
    // bytes of name, which is the stride of the inner loop.
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
        const ssize_t length = ::read(watch, buffer, sizeof buffer);
        if (length <= 0)
            break;
        for (ssize_t at = 0; at < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if (event->mask & IN_MOVED_TO) {
                ++replaced;
                EXPECT_STREQ(event->name, "User.ini");
            }
            if (event->mask & IN_CLOSE_WRITE)
                ++written;
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    ::close(watch);
    // One rename onto User.ini and one closed write show that the whole file was written once and
    // moved into place.
    EXPECT_EQ(replaced, 1);
    EXPECT_EQ(written, 1);
    // The previous save has moved down to Save_2.
    EXPECT_EQ(TIniFile(UserIni()).ReadString("Save_2", "Name", ""), "first");
}

TEST_F(UserProfilesTest, ANameWithALineBreakLeavesTheFileReadable)
{
    Start();
    TTree task = TaskOf(0);
    // The name tries to inject a section header and a key through line breaks.
    ASSERT_TRUE(Save(&task, "two\nlines\r\n[Save_1]\nIndex=2"));
    ASSERT_TRUE(Save(&task, "plain"));

    TIniFile ini(UserIni());
    // Each line-break byte becomes a space, so "\r\n" gives two spaces and the injected header
    // stays inside the value.
    EXPECT_EQ(ini.ReadString("Save_2", "Name", ""), "two lines  [Save_1] Index=2");
    // The Index is that of the base profile 0, not the injected 2.
    EXPECT_EQ(ini.ReadInteger("Save_2", "Index", -9), 0);
    EXPECT_EQ(ini.ReadString("Save_1", "Name", ""), "plain");
    TStringList sections;
    ini.ReadSections(sections);
    // Still exactly twenty sections: the injection created none.
    EXPECT_EQ(sections.Count(), 20);
    for (int slot = 1; slot <= 20; ++slot) {
        TStringList keys;
        ini.ReadSection(UserProfileSection(slot), keys);
        EXPECT_EQ(keys.Count(), 17) << slot;
    }

    // The next start reads both profiles back.
    ClearProfiles();
    Start();
    const auto items = UserProfileMenuItems(UserIni());
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].Caption, "plain");
    EXPECT_EQ(items[1].Caption, "two lines  [Save_1] Index=2");
}

TEST_F(UserProfilesTest, ATaskWithoutProfileIsRefusedWithoutAsking)
{
    Start();
    TTree task = TaskOf(0);
    // -1 and 99 lie outside the three profiles. These and a null task are refused before the
    // prompt is shown, and no file is created.
    task.ProfileIndex = -1;
    bool asked = false;
    auto prompt = [&asked](std::string&) {
        asked = true;
        return true;
    };
    EXPECT_FALSE(SaveTaskAsUserProfile(&task, UserIni(), prompt, {}));
    task.ProfileIndex = 99;
    EXPECT_FALSE(SaveTaskAsUserProfile(&task, UserIni(), prompt, {}));
    EXPECT_FALSE(SaveTaskAsUserProfile(nullptr, UserIni(), prompt, {}));
    EXPECT_FALSE(asked);
    EXPECT_FALSE(std::filesystem::exists(UserIni()));
    EXPECT_EQ(Profiles.size(), 3u);
}

TEST_F(UserProfilesTest, AProfileSavedFromAUserProfileKeepsItsBuiltinBase)
{
    Start();
    TTree task = TaskOf(1);
    ASSERT_TRUE(Save(&task, "first"));
    // Index 3 is the user profile derived from index 1; saving from it stores that built-in base,
    // 1, in the new slot.
    TTree derived = TaskOf(3);  // the user profile just saved
    derived.Width = 176;
    ASSERT_TRUE(Save(&derived, "second"));
    EXPECT_EQ(TIniFile(UserIni()).ReadInteger("Save_1", "Index", -9), 1);

    Start();
    ASSERT_EQ(Profiles.size(), 5u);
    EXPECT_EQ(Profiles[3].Name, "second");
    // After the restart the size list again comes from "Phone 3GP".
    EXPECT_EQ(Profiles[3].SizeList, "176*144");
    EXPECT_EQ(Profiles[3].Width, 176);
}

TEST_F(UserProfilesTest, SavingAFourthListsFourItemsThatApplyTheirProfiles)
{
    Start();
    for (const char* name : {"one", "two", "three"}) {
        TTree task = TaskOf(0);
        ASSERT_TRUE(Save(&task, name));
    }
    // After the restart the three user profiles sit at indices 3 to 5, so the fourth is appended
    // at 6.
    Start();
    ASSERT_EQ(Profiles.size(), 6u);
    TTree task = TaskOf(2);
    ASSERT_TRUE(Save(&task, "four"));
    ASSERT_EQ(menu.size(), 4u);
    const char* expected[] = {"four", "three", "two", "one"};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(menu[i].Caption, expected[i]);
        EXPECT_EQ(Profiles[menu[i].ProfileIndex].Name, expected[i]);
    }
    EXPECT_EQ(menu[0].ProfileIndex, 6);
}

TEST_F(UserProfilesTest, ReadingSkipsEmptyAndInvalidSlotsAndFillsDefaults)
{
    // Slot 1 is empty (Index -1), slot 3 is below range and slot 4 is beyond the three built-ins,
    // so all three are skipped. Slot 2 has a comma-decimal rate and an unparsable width, and slot
    // 5 uses lowercase section and key names.
    WriteFile("User.ini",
              "[Save_1]\nIndex=-1\nName=empty\nWidth=10\n"
              "[Save_2]\nIndex=2\nName=partial\nFrame_Rate=23,976\nWidth=wide\n"
              "[Save_3]\nIndex=-7\nName=below\n"
              "[Save_4]\nIndex=3\nName=beyond\n"
              "[save_5]\nindex=0\nname=lower case\ncategoryid=13\nVideo_Bitrate=512000\n");
    Start();
    ASSERT_EQ(Profiles.size(), 5u);
    const TFormat& partial = Profiles[3];
    EXPECT_EQ(partial.Name, "partial");
    // Keys missing from the slot come from its base profile, here index 2, "Tablet MP4".
    EXPECT_EQ(partial.Extension, ".mp4");
    EXPECT_EQ(partial.Description, "Description of Tablet MP4");
    EXPECT_EQ(partial.SizeList, "320*240,640*480");
    // "23,976" is read as 23.976.
    EXPECT_DOUBLE_EQ(partial.FrameRate, 23.976);
    // Numbers that are missing or do not parse default to -1, and strings to "".
    EXPECT_EQ(partial.CategoryId, -1);
    EXPECT_EQ(partial.Width, -1);  // does not parse: the default
    EXPECT_EQ(partial.Height, -1);
    EXPECT_EQ(partial.VideoBitrate, -1);
    EXPECT_EQ(partial.AudioEncoder, "");
    EXPECT_EQ(partial.VideoEncoder, "");
    EXPECT_EQ(partial.Norm, -1);
    EXPECT_EQ(partial.Formate, -1);
    // Section and key names are matched without regard to case.
    EXPECT_EQ(Profiles[4].Name, "lower case");
    EXPECT_EQ(Profiles[4].CategoryId, 13);
    EXPECT_EQ(Profiles[4].VideoBitrate, 512000);
    EXPECT_EQ(Profiles[4].Id, 1);

    // Maps each slot to its profile index, with -1 for a slot that was skipped.
    const std::array<int32_t, 20> slots = UserSlotProfiles;
    EXPECT_EQ(slots[0], -1);
    EXPECT_EQ(slots[1], 3);
    EXPECT_EQ(slots[2], -1);
    EXPECT_EQ(slots[3], -1);
    EXPECT_EQ(slots[4], 4);
    std::vector<TUserProfileItem> items = UserProfileMenuItems(UserIni());
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[1].Caption, "lower case");
    EXPECT_EQ(items[1].ProfileIndex, 4);
}

TEST_F(UserProfilesTest, DefaultProfileFallsBackWhenItNamesNoProfile)
{
    Start();
    struct Case {
        const char* stored;
        int32_t expected;
    };
    // A stored index is used only when it names one of the three loaded profiles; "3", "-1" and
    // "x" all fall back to 0.
    for (const Case& c : {Case{"2", 2}, Case{"3", 0}, Case{"-1", 0}, Case{"x", 0}}) {
        WriteFile("Setup.ini", std::string("[ProFiles]\nDefault=") + c.stored + "\n");
        EXPECT_EQ(ReadDefaultProfile(PathOf("Setup.ini")), c.expected) << c.stored;
    }
    // A settings file that does not exist also gives 0.
    EXPECT_EQ(ReadDefaultProfile(PathOf("none.ini")), 0);
}

}  // namespace
}  // namespace tessaro
