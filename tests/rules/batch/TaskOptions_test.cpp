/*
 * Checks how a task's engine options and output names are built. VideoTask makes a TTree as a
 * profile leaves it, and Context gives output and program folders and a FileExists that reports
 * only the names passed in. This way, name choices are tested without the disk except where
 * FileExists is null. Each output case changes the task, calls BuildOutputOptions and then checks
 * both the options and the task, because building can rewrite task fields such as encoder names.
 * The name tests cover numbering, shortening to kMaxFileNameBytes and moving on from a name found
 * taken.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "rules/batch/TaskOptions.h"

namespace tessaro {
namespace {

// A task as a profile leaves it: 320x240 .mp4, encoders set.
TTree VideoTask(const std::string& source = "/in/clip.avi")
{
    TTree t;
    t.SourceFile = source;
    // With no slash, find_last_of gives npos and the +1 wraps to 0, so the whole source becomes
    // the caption.
    t.Caption = source.substr(source.find_last_of('/') + 1);
    // The output base comes from this name without folder and extension: "/in/clip.avi" gives
    // "/out/clip_(new).mp4".
    t.OutputName = source;
    t.TaskId = 7;
    t.ProfileName = "MP4 Video";
    t.State = "Ready";
    t.SourceWidth = 640;
    t.SourceHeight = 480;
    t.Extension = ".mp4";
    t.Width = 320;
    t.Height = 240;
    t.AspectRatio = "Auto";
    t.VideoEncoder = "mpeg4";
    t.AudioEncoder = "aac";
    return t;
}

TTaskOptionContext Context(std::set<std::string> existing = {})
{
    TTaskOptionContext c;
    c.OutputFolder = "/out";
    c.ProgramFolder = "/prog/";
    // The set is captured by value, so the callback still has it after Context returns.
    c.FileExists = [existing](const std::string& name) { return existing.count(name) > 0; };
    return c;
}

struct TOutputCase {
    const char* name;
    void (*change)(TTree&);
    void (*check)(const TOutputOptions&, const TTree&);
};

const TOutputCase kOutputCases[] = {
    {"Rm10WritesRv10UnderItsOwnExtension", [](TTree& t) { t.Extension = ".rm10"; },
     [](const TOutputOptions& o, const TTree&) {
         // The .rm10 extension asks for the rv10 codec and a name ending in "_rv10.rm".
         EXPECT_EQ(o.FileName, "/out/clip_(new)_rv10.rm");
         EXPECT_EQ(o.VideoCodec, "rv10");
         EXPECT_EQ(o.FileExt, "_rv10.rm");
     }},
    {"SameAspectHasNoBars", [](TTree&) {},
     [](const TOutputOptions& o, const TTree&) {
         EXPECT_EQ(o.PadTop, 0);
         EXPECT_EQ(o.PadLeft, 0);
         EXPECT_EQ(o.FrameSize, "320x240");
         // Same 4:3 shape as the frame, so the aspect is 320/240 with no bars.
         EXPECT_EQ(o.AspectRatio, "1.33333333333333");
     }},
    {"WideSourceGetsBarsTopAndBottom", [](TTree& t) { t.SourceWidth = 720, t.SourceHeight = 400; },
     [](const TOutputOptions& o, const TTree&) {
         // A 720x400 source (r = 1.8) in 320 wide gives a picture 180 high, and the 60 lines left
         // are split 30 and 30.
         EXPECT_EQ(o.PadTop, 30);
         EXPECT_EQ(o.PadBottom, 30);
         EXPECT_EQ(o.PadLeft, 0);
         EXPECT_EQ(o.FrameSize, "320x180");
     }},
    {"PortraitSourceGetsBarsLeftAndRight", [](TTree& t) { t.SourceWidth = 480, t.SourceHeight = 640; },
     [](const TOutputOptions& o, const TTree&) {
         // A 480x640 source in 240 high gives a picture 180 wide, and the 140 columns left are
         // split 70 and 70.
         EXPECT_EQ(o.PadLeft, 70);
         EXPECT_EQ(o.PadRight, 70);
         EXPECT_EQ(o.PadTop, 0);
         EXPECT_EQ(o.FrameSize, "180x240");
     }},
    {"PortraitIntoNarrowFrameGetsBarsTopAndBottom",
     [](TTree& t) { t.SourceWidth = 600, t.SourceHeight = 640, t.Width = 240, t.Height = 320; },
     [](const TOutputOptions& o, const TTree&) {
         // A 600x640 source in 240 wide gives a picture 256 high, and the 64 lines left are split
         // 32 and 32.
         EXPECT_EQ(o.PadTop, 32);
         EXPECT_EQ(o.PadBottom, 32);
         EXPECT_EQ(o.PadLeft, 0);
         EXPECT_EQ(o.FrameSize, "240x256");
     }},
    // Bars for the picture as it is shown: its stored width times its pixel aspect.
    {"NonSquarePixelsGiveTheShownShape",
     [](TTree& t) { t.SourceWidth = 1440, t.SourceHeight = 1080, t.SourcePixelAspect = 4.0 / 3; },
     [](const TOutputOptions& o, const TTree&) {
         // 1920 x 1080 shown (r = 1.78): h = 180, bars of 2 x ((240 - 180) div 4) = 30.
         EXPECT_EQ(o.PadTop, 30);
         EXPECT_EQ(o.PadBottom, 30);
         EXPECT_EQ(o.FrameSize, "320x180");
         EXPECT_EQ(o.AspectRatio, "1.33333333333333");  // the whole frame: square output pixels
     }},
    {"NarrowPixelsOfASquareLookingFrame",
     [](TTree& t) { t.SourceWidth = 176, t.SourceHeight = 144, t.SourcePixelAspect = 12.0 / 11; },
     [](const TOutputOptions& o, const TTree&) {
         // 192 x 144 shown is 4:3 like the frame: no bars.
         EXPECT_EQ(o.PadTop + o.PadBottom + o.PadLeft + o.PadRight, 0);
         EXPECT_EQ(o.FrameSize, "320x240");
     }},
    {"CroppedNonSquarePixels",
     [](TTree& t) {
         // 720 times 64/45 is 1024 wide shown, so 1024x576 is 16:9, like the NonSquarePixels case.
         t.SourceWidth = 720, t.SourceHeight = 576, t.SourcePixelAspect = 64.0 / 45;
         t.HasCrop = true, t.CropLeft = 0, t.CropRight = 720, t.CropTop = 0, t.CropBottom = 576;
     },
     [](const TOutputOptions& o, const TTree&) {
         // The crop keeps the whole 16:9 picture: h = 180, bars of 30.
         EXPECT_EQ(o.PadTop, 30);
         EXPECT_EQ(o.FrameSize, "320x180");
     }},
    {"SourceWithoutSizeHasNoBars", [](TTree& t) { t.SourceWidth = 0, t.SourceHeight = -1; },
     [](const TOutputOptions& o, const TTree&) {
         // A width of zero or a negative height cannot give a shape, so the whole frame is used
         // without bars.
         EXPECT_EQ(o.PadTop + o.PadBottom + o.PadLeft + o.PadRight, 0);
         EXPECT_EQ(o.FrameSize, "320x240");
     }},
    {"ExplicitAspectHasNoPadding", [](TTree& t) { t.AspectRatio = "16:9", t.SourceWidth = 720, t.SourceHeight = 400; },
     [](const TOutputOptions& o, const TTree&) {
         // With an aspect given explicitly, the pads read -1 (not set) rather than 0, and the
         // frame is kept.
         EXPECT_EQ(o.PadTop, -1);
         EXPECT_EQ(o.AspectRatio, "16:9");
         EXPECT_EQ(o.FrameSize, "320x240");
     }},
    {"SizeZeroDisablesVideo", [](TTree& t) { t.Width = 0, t.Height = 0; },
     [](const TOutputOptions& o, const TTree&) {
         // A size of 0x0 means no video: empty frame size and unset pads.
         EXPECT_TRUE(o.DisableVideo);
         EXPECT_EQ(o.PadTop, -1);
         EXPECT_EQ(o.FrameSize, "");
     }},
    {"ThreeGpH263AtQcifIsMonoNarrowband",
     [](TTree& t) {
         t.Extension = ".3gp", t.VideoEncoder = "h263", t.AudioEncoder = "libopencore_amrnb";
         // The asked stereo, 44100 Hz and 32000 bps are replaced by mono, 8000 Hz and 12200 bps.
         t.Width = 176, t.Height = 144, t.AudioBitrate = 32000, t.SampleRate = 44100, t.Channels = 2;
     },
     [](const TOutputOptions& o, const TTree&) {
         EXPECT_EQ(o.VideoCodec, "h263");
         EXPECT_EQ(o.AudioChannels, 1);
         EXPECT_EQ(o.AudioSampleRate, 8000);
         EXPECT_EQ(o.AudioBitrate, 12200);
     }},
    {"ThreeGpAtOtherSizeBecomesMpeg4WithAac",
     [](TTree& t) { t.Extension = ".3gp", t.VideoEncoder = "h263", t.AudioEncoder = "libopencore_amrnb"; },
     [](const TOutputOptions& o, const TTree&) {
         // At the task's 320x240, h263 does not apply, so video and audio fall back to mpeg4 and
         // aac at 128000 bps and 44100 Hz.
         EXPECT_EQ(o.VideoCodec, "mpeg4");
         EXPECT_EQ(o.AudioCodec, "aac");
         EXPECT_EQ(o.AudioBitrate, 128000);
         EXPECT_EQ(o.AudioSampleRate, 44100);
     }},
    {"Ps3InTheNameMeansPspWhateverTheExtension", [](TTree& t) { t.ProfileName = "PS3 Video", t.Extension = ".avi"; },
     [](const TOutputOptions& o, const TTree&) { EXPECT_EQ(o.FileFormat, "psp"); }},
    {"FlvIsTestedBeforePs3", [](TTree& t) { t.ProfileName = "PS3 Flash", t.Extension = ".flv"; },
     [](const TOutputOptions& o, const TTree&) {
         // The .flv rule applies first, so the format stays empty and audio gets 22050 Hz.
         EXPECT_EQ(o.FileFormat, "");
         EXPECT_EQ(o.AudioSampleRate, 22050);
     }},
    {"DefaultOnWmvIsWmv2AndWmav2",
     [](TTree& t) { t.Extension = ".wmv", t.VideoEncoder = "Default", t.AudioEncoder = "Default"; },
     [](const TOutputOptions& o, const TTree& t) {
         // "Default" is resolved by extension, and the task's encoder fields are emptied.
         EXPECT_EQ(o.VideoCodec, "wmv2");
         EXPECT_EQ(o.AudioCodec, "wmav2");
         EXPECT_EQ(t.VideoEncoder, "");
         EXPECT_EQ(t.AudioEncoder, "");
     }},
    {"SixChannelsFromMkvBecomeTwo", [](TTree& t) { t.Caption = "movie.MKV", t.Channels = 6; },
     [](const TOutputOptions& o, const TTree&) { EXPECT_EQ(o.AudioChannels, 2); }},
    {"SixChannelsFromAviStaySix", [](TTree& t) { t.Channels = 6; },
     [](const TOutputOptions& o, const TTree&) { EXPECT_EQ(o.AudioChannels, 6); }},
    {"CodecNamesAreMapped", [](TTree& t) { t.VideoEncoder = "X264", t.AudioEncoder = "MP3", t.Extension = ".avi"; },
     [](const TOutputOptions& o, const TTree& t) {
         // Names are mapped to engine codecs and a preset, and the task keeps its encoder name in
         // lower case.
         EXPECT_EQ(o.VideoCodec, "libx264");
         EXPECT_EQ(o.VideoPreset, "libx264-default");
         EXPECT_EQ(o.AudioCodec, "libmp3lame");
         EXPECT_EQ(t.VideoEncoder, "x264");
     }},
    {"Mp4WithoutAudioEncoderTakesAac", [](TTree& t) { t.AudioEncoder = ""; },
     [](const TOutputOptions& o, const TTree&) { EXPECT_EQ(o.AudioCodec, "aac"); }},
    {"CropLinesAndCroppedSourceForTheBars",
     [](TTree& t) {
         t.HasCrop = true, t.CropLeft = 10, t.CropRight = 630, t.CropTop = 20, t.CropBottom = 420;
     },
     [](const TOutputOptions& o, const TTree& t) {
         // Crop edges become line counts: 20 at the top, 480 - 420 = 60 at the bottom, 10 on the
         // left and 640 - 630 = 10 on the right.
         EXPECT_EQ(o.ExtOptions, "croptop=20\r\ncropbottom=60\r\ncropleft=10\r\ncropright=10\r\n");
         // 620 x 400 (r = 1.55): h = 206, bars of 2 x ((240 - 206) div 4) = 16.
         EXPECT_EQ(o.PadTop, 16);
         // Bars are 16 each, so 240 - 32 = 208, while the task's source width stays 640.
         EXPECT_EQ(o.FrameSize, "320x208");
         EXPECT_EQ(t.SourceWidth, 640);
     }},
    {"ClipInAccuracyMode", [](TTree& t) { t.HasClip = true, t.ClipStart = 1000000, t.ClipEnd = 3500000; },
     [](const TOutputOptions& o, const TTree&) {
         // Outside speed mode, the clip goes on the output: it starts at 1000000 and records the
         // 3500000 - 1000000 = 2500000 between start and end.
         EXPECT_EQ(o.StartTime, 1000000);
         EXPECT_EQ(o.RecordingTime, 2500000);
     }},
    {"MergeGroupWritesTheTemporaryFile", [](TTree& t) { t.IsMergeGroup = true; },
     [](const TOutputOptions& o, const TTree&) { EXPECT_EQ(o.FileName, "/prog/Merge/Merge_Temp_(new).mp4"); }},
    {"EffectsTurnTheHookOn", [](TTree& t) { t.HasEffect = true; },
     [](const TOutputOptions& o, const TTree&) {
         // An effect turns on the hook, turns off subtitles and tags the output with the task id
         // 7.
         EXPECT_TRUE(o.CustomHook);
         EXPECT_TRUE(o.DisableSubtitle);
         EXPECT_EQ(o.Tag, 7);
     }},
};

class OutputOptionsTest : public ::testing::TestWithParam<TOutputCase> {};

TEST_P(OutputOptionsTest, FollowsTheRule)
{
    TTree task = VideoTask();
    GetParam().change(task);
    const TOutputOptions options = BuildOutputOptions(task, Context());
    GetParam().check(options, task);
}

INSTANTIATE_TEST_SUITE_P(Cases, OutputOptionsTest, ::testing::ValuesIn(kOutputCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OutputNameTest, TakesTheFirstFreeNumber)
{
    TTree task = VideoTask();
    const TOutputOptions options =
        BuildOutputOptions(task, Context({"/out/clip_(new).mp4", "/out/clip_(new_1).mp4"}));
    // Both first names are taken, so the count goes on to _(new_2).
    EXPECT_EQ(options.FileName, "/out/clip_(new_2).mp4");
}

TEST(OutputNameTest, OnDisk_AnyEntryTakesTheName_ADanglingLinkToo)
{
    namespace fs = std::filesystem;
    // The process id keeps the scratch folder apart from other runs of the test.
    const fs::path folder = fs::temp_directory_path() / ("tessaro_names_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path outside = folder / "elsewhere.mp4";
    // The link's target does not exist, yet the link still takes the name, and nothing may be
    // created at the target.
    fs::create_symlink(outside, folder / "clip_(new).mp4");  // dangling
    fs::create_directory(folder / "clip_(new_1).mp4");
    TTree task = VideoTask();
    TTaskOptionContext context = Context();
    context.OutputFolder = folder.string();
    // With no callback, names are checked on disk.
    context.FileExists = nullptr;  // the disk
    EXPECT_EQ(BuildOutputOptions(task, context).FileName, (folder / "clip_(new_2).mp4").string());
    EXPECT_FALSE(fs::exists(outside));
    fs::remove_all(folder);
}

// A name past what the file system takes cannot be made: the base gives way,
// the suffix and the extension stay, and no character is split.
TEST(OutputNameTest, ALongBaseIsShortenedToTheLongestFileName)
{
    struct TCase {
        const char* what;
        std::string base;
        std::set<std::string> taken;  // file names in /out/
        std::string suffix;           // the name's end
    };
    const std::string ascii(300, 'a');
    std::string wide;  // 100 characters of three bytes
    for (int i = 0; i < 100; ++i)
        wide += "\xe6\x97\xa5";
    // A base that with "_(new).mp4" is exactly kMaxFileNameBytes long, so it must come through
    // unshortened.
    const std::string fits(kMaxFileNameBytes - std::string("_(new).mp4").size(), 'b');
    const TCase cases[] = {
        {"ascii", ascii, {}, "_(new).mp4"},
        {"ascii, first name taken", ascii, {std::string(245, 'a') + "_(new).mp4"}, "_(new_1).mp4"},
        {"three-byte characters", wide, {}, "_(new).mp4"},
        {"fits exactly", fits, {}, "_(new).mp4"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = NewOutputFileName("/out/", c.base, ".mp4", [&](const std::string& path) {
            // Only the name after "/out/" (5 bytes) is looked up in the taken set.
            return c.taken.count(path.substr(5)) > 0;
        });
        ASSERT_EQ(name.rfind("/out/", 0), 0u);
        const std::string file = name.substr(5);
        EXPECT_LE(file.size(), kMaxFileNameBytes);
        ASSERT_GE(file.size(), c.suffix.size());
        EXPECT_EQ(file.substr(file.size() - c.suffix.size()), c.suffix);
        const std::string base = file.substr(0, file.size() - c.suffix.size());
        EXPECT_EQ(c.base.rfind(base, 0), 0u) << "a beginning of the base";
        // Fewer than 3 bytes may be left unused, which is at most what remains when a three-byte
        // character cannot fit whole.
        EXPECT_GT(file.size() + 3, kMaxFileNameBytes) << "no more cut than needed";
        if (c.base == wide) {
            EXPECT_EQ(base.size() % 3, 0u) << "whole characters";
        }
        if (c.base == fits) {
            EXPECT_EQ(base, fits);
        }
    }
}

// Found taken as its task creates it, an output takes the next name of its
// sequence that is free on disk, never one before it.
TEST(OutputNameTest, ANameFoundTakenAtTheRunGivesWayToTheNextFreeOne)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("tessaro_next_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    // Only _(new_2) exists on disk, so only the case that reaches it has to skip it.
    std::ofstream(folder / "clip_(new_2).mp4") << "x";
    const std::string f = folder.string() + "/";
    const struct {
        std::string taken, next;
    } cases[] = {
        {f + "clip_(new).mp4", f + "clip_(new_1).mp4"},
        {f + "clip_(new_1).mp4", f + "clip_(new_3).mp4"},  // _(new_2) is on disk
        {f + "clip_(new_9).mp4", f + "clip_(new_10).mp4"},
        {f + "Merge_Temp_(new).mp4", f + "Merge_Temp_(new_1).mp4"},
        {f + "clip.mp4", f + "clip_(new_1).mp4"},
        {f + "clip_(new_x).mp4", f + "clip_(new_x)_(new_1).mp4"},
        {f + "no extension_(new)", f + "no extension_(new_1)"},
    };
    // Counting goes on from the taken name's number. A name without a numbered "_(new" suffix
    // starts at _(new_1), and "_(new_x)" is no number, so a suffix is added after it.
    for (const auto& c : cases)
        EXPECT_EQ(NextFreeOutputName(c.taken), c.next) << c.taken;
    fs::remove_all(folder);
}

TEST(OutputNameTest, FolderWithTrailingSlashIsNotDoubled)
{
    // The dot in the folder "a.b" must not be taken as the extension, and "/out/" gets no second
    // slash.
    TTree task = VideoTask("/in/a.b/song.mp3");
    TTaskOptionContext context = Context();
    context.OutputFolder = "/out/";
    EXPECT_EQ(BuildOutputOptions(task, context).FileName, "/out/song_(new).mp4");
}

TEST(JoinPassTest, CopiesStreamsWithoutHookAndKeepsTheAspect)
{
    TTree task = VideoTask("/prog/Merge/Merge_Temp_(new).mp4");
    // The join output's base is taken from OutputName, not from the temporary source, giving
    // "/out/Holiday_(new).mp4".
    task.OutputName = "/in/Holiday";
    task.VideoEncoder = task.AudioEncoder = "copy";
    task.AspectRatio = "1";
    // An effect is set, yet the join pass must not hook the copied streams.
    task.HasEffect = true;
    TTaskOptionContext context = Context();
    context.JoinOutputs = context.JoinPass = true;
    const TOutputOptions options = BuildOutputOptions(task, context);
    EXPECT_TRUE(options.Join);
    EXPECT_FALSE(options.CustomHook);
    EXPECT_EQ(options.VideoCodec, "copy");
    EXPECT_EQ(options.AudioCodec, "copy");
    // The task's aspect of "1" comes out as the frame's 320/240.
    EXPECT_EQ(options.AspectRatio, "1.33333333333333");
    EXPECT_EQ(options.FileName, "/out/Holiday_(new).mp4");
}

TEST(InputOptionsTest, AudioExtensionsIgnoreVideoBySubstring)
{
    const struct {
        const char* source;
        const char* ext;
    } cases[] = {{"/m/song.mp3", "vn=1"}, {"/m/x.a", "vn=1"}, {"/m/SONG.FLAC", "vn=1"},
                 {"/m/clip.mp4", ""},     {"/m/noext", ""},   {"/m.mp3/noext", ""}};
    // The extension is matched as a substring, so ".a" counts as audio. A dot only in the folder,
    // as in "/m.mp3/noext", does not count.
    for (const auto& c : cases)
        EXPECT_EQ(BuildInputOptions(VideoTask(c.source), Context()).ExtOptions, c.ext) << c.source;
}

TEST(InputOptionsTest, ClipStartsTheInputOnlyInSpeedMode)
{
    TTree task = VideoTask();
    task.HasClip = true;
    task.ClipStart = 2000000;
    task.ClipEnd = 4000000;
    TTaskOptionContext context = Context();
    // Outside speed mode the input starts with no time set, and the clip is applied on the output.
    EXPECT_EQ(BuildInputOptions(task, context).StartTime, NoTimeValue);
    context.ClipSpeedMode = true;
    EXPECT_EQ(BuildInputOptions(task, context).StartTime, 2000000);
    const TOutputOptions output = BuildOutputOptions(task, context);
    EXPECT_EQ(output.StartTime, NoTimeValue);
    // In speed mode the start moves to the input, so the output keeps only the length of 4000000 -
    // 2000000 = 2000000.
    EXPECT_EQ(output.RecordingTime, 2000000);
}

}  // namespace
}  // namespace tessaro
