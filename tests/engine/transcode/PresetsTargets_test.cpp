/*
 * Tests how a transcode job applies built-in presets, preset files and target shortcuts. Options
 * go in through ParseOption and are read back from the job's fields, from its per-kind option
 * store, or from the encoder and muxer options that OpenOutputFile sets up. The preset tests cover
 * built-in lookup, file syntax errors, retired keys and TranslatePresetKey's mapping of old-style
 * keys. The target tests check the frame size, rate, codecs and bitrates chosen for each norm, and
 * the messages raised when a combination is refused. Tests that loop over cases call Reset first,
 * so each case starts from a clean job.
 */
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include <gtest/gtest.h>

#include "JobTestSupport.h"
#include "engine/transcode/Presets.h"

namespace tessaro {
namespace {

using test::JobTest;
using test::MessageOf;

std::string WriteFile(const std::string& path, const std::string& text)
{
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete before its path is returned and read.
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// Runs Call with a scratch folder as the current directory.
template <typename F>
void InScratchFolder(F&& call)
{
    // The old directory is restored after call returns; if call throws, the scratch folder stays
    // the current directory.
    std::string previous = std::filesystem::current_path().string();
    // Bare file names written inside call land in this folder, which is where
    // MissingPresetAndBadLines expects the preset lookup to find them.
    std::filesystem::current_path(test::MakeScratchFolder("presets"));
    call();
    std::filesystem::current_path(previous);
}

TEST_F(JobTest, EveryBuiltinPresetApplies)
{
    // Pins the table at 16 entries, so the loop below runs over every one of them.
    ASSERT_EQ(BuiltinPresetCount(), 16);
    for (int i = 0; i < BuiltinPresetCount(); ++i) {
        // Reset clears the previous preset's options, so each preset is applied to a job that has
        // only libx264 chosen.
        job->Reset();
        job->ParseOption("vcodec", "libx264");
        // The streamed name labels any failure with the preset that threw.
        EXPECT_NO_THROW(job->ParseOption("vpre", BuiltinPresetName(i))) << BuiltinPresetName(i);
    }
    // Without libx264 chosen its own options are kept only for it.
    job->Reset();
    // Upper case shows that the built-in lookup accepts the name regardless of case.
    EXPECT_NO_THROW(job->ParseOption("vpre", "LIBX264-DEFAULT"));
}

TEST_F(JobTest, DefaultPresetOpensLibx264WithEveryOption)
{
    job->ParseOption("vcodec", "libx264");
    job->ParseOption("vpre", "libx264-default");
    job->ParseOption("s", "64x48");
    job->ParseOption("an", "1");
    std::string out = test::MakeScratchFolder("x264") + "/out.mp4";
    // The test expects 1 on success; on failure LastErrMsg is printed with the assertion.
    ASSERT_EQ(job->OpenOutputFile(out, false), 1) << job->LastErrMsg;
    // Streams.at throws if no stream was set up; "an" removed audio, so index 0 is the video
    // stream.
    TOutputStreamSetup& stream = job->OutputFiles[0]->Streams.at(0);
    // These keys are looked up in OpenOptions, the dictionary later handed to avcodec_open2, so
    // they are encoder options rather than codec context fields.
    EXPECT_STREQ(stream.OpenOptions.Find("coder"), "1");
    EXPECT_STREQ(stream.OpenOptions.Find("direct-pred"), "1");
    EXPECT_STREQ(stream.OpenOptions.Find("partitions"), "i8x8,i4x4,p8x8,b8x8");
    EXPECT_STREQ(stream.OpenOptions.Find("8x8dct"), "1");
    EXPECT_STREQ(stream.OpenOptions.Find("weightb"), "1");
    EXPECT_STREQ(stream.OpenOptions.Find("me_method"), "hex");
    // bf and g from the preset land on the codec context fields instead of in OpenOptions.
    EXPECT_EQ(stream.Encoder->max_b_frames, 3);
    EXPECT_EQ(stream.Encoder->gop_size, 250);
    // "flags=+loop" adds its bit to libx264's own closed-GOP default.
    EXPECT_EQ(stream.Encoder->flags & (AV_CODEC_FLAG_LOOP_FILTER | AV_CODEC_FLAG_CLOSED_GOP),
              AV_CODEC_FLAG_LOOP_FILTER | AV_CODEC_FLAG_CLOSED_GOP);
    AVDictionary* options = nullptr;
    // A copy is opened so stream.OpenOptions stays intact, because avcodec_open2 leaves only the
    // unconsumed entries in the dictionary it is given.
    ff::av_dict_copy(&options, stream.OpenOptions.Get(), 0);
    int result;
    {
        // The scoped lock holds CodecLock only while the codec opens.
        std::lock_guard lock(CodecLock);
        result = ff::avcodec_open2(stream.Encoder.get(), stream.Codec, &options);
    }
    EXPECT_EQ(result, 0);
    EXPECT_EQ(ff::av_dict_count(options), 0);  // libx264 took every one
    // Frees whatever the encoder left in the copy.
    ff::av_dict_free(&options);
}

// Flag texts reach the encoder as the bits they name, applied to its own defaults.
TEST_F(JobTest, FlagTextsChangeOnlyTheBitsTheyName)
{
    // Each case lists the flag options in the order they are applied, then the bits that must end
    // up set and the bits that must end up clear; other bits are not checked. For example,
    // "+loop+psnr" and then "-loop" drops only loop, so psnr stays and libx264's closed-GOP
    // default remains.
    const struct {
        std::vector<std::pair<std::string, std::string>> options;
        unsigned set, clear;
    } cases[] = {
        {{{"flags", "+loop"}}, AV_CODEC_FLAG_LOOP_FILTER | AV_CODEC_FLAG_CLOSED_GOP, 0},
        {{{"flags", "-cgop"}}, 0, AV_CODEC_FLAG_CLOSED_GOP},
        {{{"flags", "+loop+psnr"}, {"flags", "-loop"}}, AV_CODEC_FLAG_PSNR | AV_CODEC_FLAG_CLOSED_GOP,
         AV_CODEC_FLAG_LOOP_FILTER},
        {{{"flags", "-cgop"}, {"flags", "+cgop+loop"}}, AV_CODEC_FLAG_LOOP_FILTER | AV_CODEC_FLAG_CLOSED_GOP, 0},
        {{{"flags", "psnr"}}, AV_CODEC_FLAG_PSNR, AV_CODEC_FLAG_CLOSED_GOP},  // no sign: the whole value
    };
    for (auto& c : cases) {
        // The trace names each case by the value of its first option.
        SCOPED_TRACE(c.options.front().second);
        // Reset per case so flags set in the previous case do not carry over.
        job->Reset();
        job->ParseOption("vcodec", "libx264");
        for (auto& [name, value] : c.options)
            job->ParseOption(name, value);
        // "an" drops audio, so stream 0 is the video encoder.
        job->ParseOption("an", "1");
        ASSERT_EQ(job->OpenOutputFile(test::MakeScratchFolder("flags") + "/out.mp4", false), 1) << job->LastErrMsg;
        // Cast to unsigned so the flags compare directly with the unsigned masks.
        const unsigned flags = static_cast<unsigned>(job->OutputFiles[0]->Streams.at(0).Encoder->flags);
        EXPECT_EQ(flags & c.set, c.set);
        EXPECT_EQ(flags & c.clear, 0u);
    }
}

TEST(PresetKeys, TranslatedToTodaysOptions)
{
    // Joins the returned settings as key=value; pairs in the order TranslatePresetKey returns
    // them, so a check covers both the keys and their order.
    auto one = [](const char* key, const char* value) {
        auto settings = TranslatePresetKey(key, value);
        std::string text;
        for (auto& s : settings)
            text += s.Key + "=" + s.Value + ";";
        return text;
    };
    EXPECT_EQ(one("directpred", "3"), "direct-pred=3;");
    EXPECT_EQ(one("cqp", "0"), "qp=0;");
    // When every part is removed the result is "none", not an empty list.
    EXPECT_EQ(one("partitions", "-parti8x8-parti4x4-partp8x8-partp4x4-partb8x8"), "partitions=none;");
    // Only the parts with + survive, named without their prefix: +parti4x4 becomes i4x4 and
    // +partp8x8 becomes p8x8.
    EXPECT_EQ(one("partitions", "-parti8x8+parti4x4+partp8x8-partp4x4-partb8x8"), "partitions=i4x4,p8x8;");
    // One flags2 value fans out into one setting per named flag, with - giving 0 or none and +
    // giving 1.
    EXPECT_EQ(one("flags2", "-bpyramid-wpred-mixed_refs-dct8x8+fastpskip+mbtree"),
              "b-pyramid=none;weightb=0;mixed-refs=0;8x8dct=0;fast-pskip=1;mbtree=1;");
    // +fast stays under flags2, while -dct8x8 in the same text becomes 8x8dct=0.
    EXPECT_EQ(one("flags2", "+fast-dct8x8"), "flags2=+fast;8x8dct=0;");
    // A key with no translation passes through unchanged.
    EXPECT_EQ(one("subq", "7"), "subq=7;");
}

TEST_F(JobTest, MissingPresetAndBadLines)
{
    InScratchFolder([&] {
        job->ParseOption("vcodec", "libx264");
        // No file named fast exists yet in the scratch folder, so the lookup itself fails.
        EXPECT_EQ(MessageOf([&] { job->ParseOption("vpre", "fast"); }), "Preset \"fast\" not found");
        // CRLF endings are stripped, as the quoted "coder" shows; that line has no "=" and is
        // refused even though bf=2 before it is valid.
        WriteFile("fast", "bf=2\r\ncoder\r\n");
        EXPECT_EQ(MessageOf([&] { job->ParseOption("vpre", "fast"); }), "libx264-fast: Invalid syntax: \"coder\"");
        WriteFile("fast", "coder=\n");
        // An empty value is a syntax error too.
        EXPECT_EQ(MessageOf([&] { job->ParseOption("vpre", "fast"); }), "libx264-fast: Invalid syntax: \"coder=\"");
        WriteFile("fast", "coder =1\n");
        // Blanks around "=" are kept, so the key becomes "coder " with a trailing blank, which
        // matches no option.
        EXPECT_EQ(MessageOf([&] { job->ParseOption("vpre", "fast"); }),
                  "libx264-fast: Invalid option or argument: \"coder =1\", parsed as \"coder \" = \"1\"");
        WriteFile("fast", "no_such_key=1\n");
        EXPECT_EQ(MessageOf([&] { job->ParseOption("vpre", "fast"); }),
                  "libx264-fast: Invalid option or argument: \"no_such_key=1\", parsed as \"no_such_key\" = \"1\"");
    });
}

TEST_F(JobTest, PresetFileLinesApplyInOrder)
{
    // Lines end in CRLF, a lone CR or LF, and blank or whitespace-only lines are skipped; g=12
    // reads as 12 only because the lone CR ends its line before bf=2.
    std::string path = WriteFile(test::MakeScratchFolder("fpre") + "/mine.ffpreset",
                                 "  \r\ng=12\rbf=2\n\nacodec=copy\nvcodec=mpeg4\ndirectpred=1\n  ");
    // fpre takes a path to a preset file rather than a preset name.
    job->ParseOption("fpre", path);
    int64_t gop = 0;
    // g from the file lands in the video kind's option store.
    ASSERT_TRUE(job->ReadKindOptionInt(mkVideo, "g", gop));
    EXPECT_EQ(gop, 12);
    // acodec=copy turns on stream copy for audio instead of naming a codec.
    EXPECT_TRUE(job->AudioStreamCopy);
    EXPECT_EQ(job->VideoCodecName, "mpeg4");
    // "fpre" never takes a built-in preset.
    EXPECT_EQ(MessageOf([&] { job->ParseOption("fpre", "libx264-default"); }),
              "Preset \"libx264-default\" not found");
}

TEST_F(JobTest, RetiredPresetKeyIsLoggedAndSkipped)
{
    test::LogCapture log;
    // The retired flag is followed by a valid line, to show that reading goes on after the skip.
    std::string path = WriteFile(test::MakeScratchFolder("retired") + "/old.ffpreset", "flags2=+sgop\nbf=1\n");
    // "sgop" was a flag of the old libraries; no encoder has it now.
    EXPECT_NO_THROW(job->ParseOption("fpre", path));
    EXPECT_TRUE(log.Contains("option \"flags2\" exists no more, skipped"));
    int64_t bf = 0;
    ASSERT_TRUE(job->ReadKindOptionInt(mkVideo, "bf", bf));
    EXPECT_EQ(bf, 1);
}

TEST_F(JobTest, BitrateBelow1000Warns)
{
    test::LogCapture log;
    // vb sets only the video b; audio keeps its own value.
    job->ParseOption("vb", "500");
    int64_t video = 0, audio = 0;
    ASSERT_TRUE(job->ReadKindOptionInt(mkVideo, "b", video));
    ASSERT_TRUE(job->ReadKindOptionInt(mkAudio, "b", audio));
    EXPECT_EQ(video, 500);
    EXPECT_NE(audio, 500);
    // 500 is below the 1000 threshold named by the test, so a warning is logged.
    EXPECT_TRUE(log.Contains("WARNING: The bitrate parameter is set too low"));
    job->ParseOption("ab", "128000");
    ASSERT_TRUE(job->ReadKindOptionInt(mkAudio, "b", audio));
    EXPECT_EQ(audio, 128000);
    // 128000 raises no second warning, so the count stays at 1.
    EXPECT_EQ(log.Count("WARNING: The bitrate parameter is set too low"), 1);
}

TEST_F(JobTest, KindOptionSetsOnlyItsKind)
{
    // SetKindOption reports acceptance of the option for the video kind only.
    ASSERT_TRUE(job->SetKindOption(mkVideo, "maxrate", "2000000"));
    int64_t video = 0, audio = 0;
    job->ReadKindOptionInt(mkVideo, "maxrate", video);
    job->ReadKindOptionInt(mkAudio, "maxrate", audio);
    EXPECT_EQ(video, 2000000);
    EXPECT_EQ(audio, 0);
}

TEST_F(JobTest, TargetPalDvd)
{
    // pal-dvd names both the norm and the type, so no input or frame rate is needed to choose the
    // settings.
    job->ParseOption("target", "pal-dvd");
    EXPECT_EQ(job->FrameWidth, 720);
    EXPECT_EQ(job->FrameHeight, 576);
    EXPECT_EQ(job->FrameRate.Num, 25);
    EXPECT_EQ(job->FrameRate.Den, 1);
    EXPECT_EQ(job->VideoCodecName, "mpeg2video");
    EXPECT_EQ(job->AudioCodecName, "ac3");
    EXPECT_EQ(job->FileFormatName, "dvd");
    EXPECT_EQ(job->AudioSampleRate, 48000);
    // No aspect was given, so the pal-dvd target sets 16:9.
    EXPECT_FLOAT_EQ(job->FrameAspectRatio, 16.0f / 9.0f);
    int64_t b = 0, gop = 0, ab = 0;
    job->ReadKindOptionInt(mkVideo, "b", b);
    job->ReadKindOptionInt(mkVideo, "g", gop);
    job->ReadKindOptionInt(mkAudio, "b", ab);
    EXPECT_EQ(b, 6000000);
    EXPECT_EQ(gop, 15);
    EXPECT_EQ(ab, 448000);
}

TEST_F(JobTest, TargetNtscVcd)
{
    test::LogCapture log;
    job->ParseOption("target", "ntsc-vcd");
    EXPECT_EQ(job->FrameWidth, 352);
    EXPECT_EQ(job->FrameHeight, 240);
    EXPECT_EQ(job->FrameRate.Num, 30000);
    EXPECT_EQ(job->FrameRate.Den, 1001);
    EXPECT_EQ(job->VideoCodecName, "mpeg1video");
    EXPECT_EQ(job->AudioCodecName, "mp2");
    // MuxPreload is in seconds here; the muxer receives it in microseconds below, 0.44 × 1000000 =
    // 440000.
    EXPECT_FLOAT_EQ(job->MuxPreload, 0.44f);
    EXPECT_FLOAT_EQ(job->FrameAspectRatio, 4.0f / 3.0f);
    // With no aspect given, this target assumes 4:3 and logs that it did.
    EXPECT_TRUE(log.Contains("Assuming 4:3 for aspect ratio"));
    int64_t gop = 0;
    job->ReadKindOptionInt(mkVideo, "g", gop);
    EXPECT_EQ(gop, 18);
    // The mux rate is the MPEG muxer's own option, given to it when the file opens.
    std::string out = test::MakeScratchFolder("vcd") + "/out.mpg";
    ASSERT_EQ(job->OpenOutputFile(out, false), 1) << job->LastErrMsg;
    EXPECT_STREQ(job->OutputFiles[0]->HeaderOptions.Find("muxrate"), "1411200");
    EXPECT_STREQ(job->OutputFiles[0]->HeaderOptions.Find("preload"), "440000");
}

TEST_F(JobTest, TargetDvdOnNtscInputAssumesNtsc)
{
    test::LogCapture log;
    // "dvd" alone names no norm; the log checked below shows the norm is then taken as NTSC once
    // an input is open.
    ASSERT_TRUE(job->OpenInputFile(test::MediaPath("mpeg4_mp3.avi"))) << job->LastErrMsg;
    // The aspect is given before the target, and the target keeps it.
    job->ParseOption("aspect", "4:3");
    job->ParseOption("target", "dvd");
    EXPECT_TRUE(log.Contains("Assuming NTSC for target."));
    EXPECT_EQ(job->FrameWidth, 720);
    EXPECT_EQ(job->FrameHeight, 480);
    EXPECT_EQ(job->FrameRate.Num, 30000);
    EXPECT_EQ(job->FrameRate.Den, 1001);
    EXPECT_FLOAT_EQ(job->FrameAspectRatio, 4.0f / 3.0f);  // a given aspect stays
    EXPECT_FALSE(log.Contains("Assuming 16:9 for aspect ratio"));
}

TEST_F(JobTest, TargetRefusals)
{
    // With no norm in the name and no input or frame rate, the target can't choose a norm and
    // raises this message.
    EXPECT_EQ(MessageOf([&] { job->ParseOption("target", "vcd"); }), "frame_rate is invalid.");
    // Once r gives a rate the norm is settled, so the next refusals come from the type: "cd" is
    // unknown with or without a norm prefix.
    job->ParseOption("r", "25");
    EXPECT_EQ(MessageOf([&] { job->ParseOption("target", "cd"); }), "Unknown target type");
    EXPECT_EQ(MessageOf([&] { job->ParseOption("target", "pal-cd"); }), "Unknown target type");
}

TEST_F(JobTest, TargetDvAndUnknownRateFallsBackToTheDefaultNorm)
{
    // 50 fps does not pick a norm here, so the option's default norm is used.
    job->ParseOption("r", "50");
    job->ParseOption("target", "dv");
    EXPECT_EQ(job->FrameHeight, 480);  // "ntsc" is the option's default norm
    EXPECT_EQ(job->FramePixelFormat, AV_PIX_FMT_YUV411P);
    job->Reset();
    job->ParseOption("r", "50");
    // Called directly with type dv50 and norm pal, instead of relying on the option's default
    // norm.
    job->SetTarget("dv50", "auto", "pal");
    EXPECT_EQ(job->FrameHeight, 576);
    // dv50 gives 4:2:2 here, where dv on NTSC gave 4:1:1.
    EXPECT_EQ(job->FramePixelFormat, AV_PIX_FMT_YUV422P);
    EXPECT_EQ(job->FileFormatName, "dv");
}

}  // namespace
}  // namespace tessaro
