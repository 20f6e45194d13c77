#include "rules/profiles/UserProfiles.h"

#include <algorithm>
#include <limits>

#include "rules/profiles/Profiles.h"
#include "platform/core/IniFile.h"

namespace tessaro {
namespace {

// The seventeen keys of a slot: the fourteen settings, the base profile's
// index, the name and the category. ReadSlot gives a missing key its default.
struct SlotValues : TProfileSettings {
    int32_t Index = -1;
    std::string Name;
    int32_t CategoryId = -1;
};

SlotValues ReadSlot(const TIniFile& ini, int slot)
{
    const std::string s = UserProfileSection(slot);
    SlotValues v;
    v.Index = ini.ReadInteger(s, "Index", -1);
    v.Name = ini.ReadString(s, "Name", "");
    v.CategoryId = ini.ReadInteger(s, "categoryid", -1);
    v.Width = ini.ReadInteger(s, "Width", -1);
    v.Height = ini.ReadInteger(s, "Height", -1);
    v.VideoBitrate = ini.ReadInteger(s, "Video_Bitrate", -1);
    v.FrameRate = ini.ReadFloat(s, "Frame_Rate", -1.0);
    v.SampleRate = ini.ReadInteger(s, "Sample_Rate", -1);
    v.AudioBitrate = ini.ReadInteger(s, "Audio_Bitrate", -1);
    v.Channels = ini.ReadInteger(s, "Channels", -1);
    v.Interpolation = ini.ReadInteger(s, "Interpolation", -1);
    v.ResizeStyle = ini.ReadInteger(s, "ResizeStyle", -1);
    v.Zoom = ini.ReadInteger(s, "Zoom", -1);
    v.AudioEncoder = ini.ReadString(s, "AudioEncoder", "");
    v.VideoEncoder = ini.ReadString(s, "VideoEncoder", "");
    v.Norm = ini.ReadInteger(s, "Norm", -1);
    v.Formate = ini.ReadInteger(s, "Formate", -1);
    return v;
}

// The file stores 32-bit integers.
int32_t Stored32(int64_t value)
{
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

void WriteSlot(TIniFile& ini, int slot, const SlotValues& v)
{
    const std::string s = UserProfileSection(slot);
    ini.WriteInteger(s, "Index", v.Index);
    ini.WriteString(s, "Name", v.Name);
    ini.WriteInteger(s, "categoryid", v.CategoryId);
    ini.WriteInteger(s, "Width", v.Width);
    ini.WriteInteger(s, "Height", v.Height);
    ini.WriteInteger(s, "Video_Bitrate", Stored32(v.VideoBitrate));
    ini.WriteFloat(s, "Frame_Rate", v.FrameRate);
    ini.WriteInteger(s, "Sample_Rate", Stored32(v.SampleRate));
    ini.WriteInteger(s, "Audio_Bitrate", Stored32(v.AudioBitrate));
    ini.WriteInteger(s, "Channels", v.Channels);
    ini.WriteInteger(s, "Interpolation", v.Interpolation);
    ini.WriteInteger(s, "ResizeStyle", v.ResizeStyle);
    ini.WriteInteger(s, "Zoom", v.Zoom);
    ini.WriteString(s, "AudioEncoder", v.AudioEncoder);
    ini.WriteString(s, "VideoEncoder", v.VideoEncoder);
    ini.WriteInteger(s, "Norm", v.Norm);
    ini.WriteInteger(s, "Formate", v.Formate);
}

bool IsFilledSlot(const SlotValues& v)
{
    return v.Index >= 0 && v.Index <= LastBuiltinProfile;
}

SlotValues SlotFromTask(const TTree& task, int32_t base, const std::string& name)
{
    SlotValues v;
    static_cast<TProfileSettings&>(v) = task;
    v.Index = base;
    v.Name = name;
    v.CategoryId = kUserDefinedCategory;
    return v;
}

// Shifts the slots and writes slot 1 in one batch: the file is replaced once,
// and a failure on the way leaves it as it was. False when the file exists
// but could not be read, so it was not written.
bool WriteShiftedSlots(const std::string& iniFileName, const SlotValues& newest)
{
    TIniFile ini(iniFileName);
    TIniUpdate update(ini);
    for (int n = kUserProfileSlots - 1; n >= 1; --n)
        WriteSlot(ini, n + 1, ReadSlot(ini, n));
    WriteSlot(ini, 1, newest);
    return update.Commit();
}

}  // namespace

std::string UserProfileSection(int slot)
{
    return "Save_" + std::to_string(slot);
}

void ReadUserProfiles(const std::string& iniFileName)
{
    TIniFile ini(iniFileName);
    for (int slot = 1; slot <= kUserProfileSlots; ++slot) {
        UserSlotProfiles[slot - 1] = -1;
        SlotValues v = ReadSlot(ini, slot);
        if (!IsFilledSlot(v))
            continue;
        TFormat p = Profiles[v.Index];
        p.Name = v.Name;
        p.CategoryId = v.CategoryId;
        static_cast<TProfileSettings&>(p) = v;
        UserSlotProfiles[slot - 1] = AppendUserProfile(p, v.Index);
    }
}

std::vector<TUserProfileItem> UserProfileMenuItems(const std::string& iniFileName)
{
    TIniFile ini(iniFileName);
    std::vector<TUserProfileItem> items;
    for (int slot = 1; slot <= kUserProfileSlots; ++slot) {
        SlotValues v = ReadSlot(ini, slot);
        int32_t holder = UserSlotProfiles[slot - 1];
        if (IsFilledSlot(v) && holder >= 0)
            items.push_back({v.Name, holder});
    }
    return items;
}

bool SaveTaskAsUserProfile(const TTree* task, const std::string& iniFileName,
                           const TProfileNamePrompt& prompt,
                           const TUserProfileMenuRebuild& rebuildMenu)
{
    if (!task)
        return false;
    // A user profile is stored with the built-in profile it derives from, so
    // that it reads back with its lists at the next start.
    const int32_t base = BuiltinBaseOf(task->ProfileIndex);
    if (base < 0)
        return false;

    std::string name = task->ProfileName;
    if (!prompt || !prompt(name))
        return false;

    // Unreadable, the file keeps the user's profiles; this one is not saved.
    if (!WriteShiftedSlots(iniFileName, SlotFromTask(*task, base, name)))
        return false;

    TFormat p = Profiles[task->ProfileIndex];
    p.Name = name;
    p.CategoryId = kUserDefinedCategory;
    static_cast<TProfileSettings&>(p) = *task;
    int32_t added = AppendUserProfile(p, base);

    std::copy_backward(UserSlotProfiles.begin(), UserSlotProfiles.end() - 1, UserSlotProfiles.end());
    UserSlotProfiles[0] = added;

    if (rebuildMenu)
        rebuildMenu(UserProfileMenuItems(iniFileName));
    return true;
}

}  // namespace tessaro
