/*
 * Checks the store of default options. It holds one codec context per media kind plus a format and
 * a scaler context, records in Names the options set on them, and keeps private encoder and muxer
 * options aside by kind. ApplyOptionContexts copies the recorded options into a real codec
 * context. Each test starts from InitOptionContexts then AllocOptionContexts and ends with
 * FreeOptionContexts. A LogCapture at info level collects what is logged, so a test can demand
 * silence or one exact message.
 */
#include "engine/codec/OptionContexts.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "LoadedLibraries.h"
#include "LogCapture.h"

namespace tessaro {
namespace {

class OptionContexts : public test::LoadedLibraries {
protected:
    void SetUp() override
    {
        InitOptionContexts(contexts_);
        AllocOptionContexts(contexts_, SWS_BICUBIC);
    }
    void TearDown() override { FreeOptionContexts(contexts_); }

    // The stored context of one media kind, indexed by the kind's value.
    AVCodecContext* Codec(AVMediaType kind) { return contexts_.Codec[kind].get(); }

    test::LogCapture log_{llInfo};
    TOptionContexts contexts_;
};

TEST_F(OptionContexts, AllocMakesEveryContext)
{
    for (int kind = 0; kind < OptionKindCount; ++kind) {
        ASSERT_NE(contexts_.Codec[kind], nullptr);
        EXPECT_EQ(contexts_.Codec[kind]->codec_type, kind);
    }
    EXPECT_NE(contexts_.Format, nullptr);
    EXPECT_NE(contexts_.Scaler, nullptr);
    // TearDown frees again after this, so FreeOptionContexts has to work on contexts already
    // freed; it also empties Names.
    FreeOptionContexts(contexts_);
    EXPECT_EQ(contexts_.Format, nullptr);
    EXPECT_TRUE(contexts_.Names.empty());
}

TEST_F(OptionContexts, GopGoesToTheVideoContext)
{
    // The audio GOP is read first to show that setting g leaves every context but the video one
    // unchanged.
    const int audioGop = Codec(AVMEDIA_TYPE_AUDIO)->gop_size;
    EXPECT_TRUE(SetDefaultOption(contexts_, "g", "12"));
    EXPECT_EQ(Codec(AVMEDIA_TYPE_VIDEO)->gop_size, 12);
    EXPECT_EQ(Codec(AVMEDIA_TYPE_AUDIO)->gop_size, audioGop);
    EXPECT_EQ(contexts_.Names, std::vector<std::string>{"g"});
    EXPECT_EQ(log_.Size(), 0u);
}

TEST_F(OptionContexts, KindLetterAddressesOneContext)
{
    const int64_t audioRate = Codec(AVMEDIA_TYPE_AUDIO)->bit_rate;
    EXPECT_TRUE(SetDefaultOption(contexts_, "vb", "500000"));
    EXPECT_EQ(Codec(AVMEDIA_TYPE_VIDEO)->bit_rate, 500000);
    EXPECT_EQ(Codec(AVMEDIA_TYPE_AUDIO)->bit_rate, audioRate);
    EXPECT_TRUE(SetDefaultOption(contexts_, "ab", "96000"));
    EXPECT_EQ(Codec(AVMEDIA_TYPE_AUDIO)->bit_rate, 96000);
    EXPECT_EQ(Codec(AVMEDIA_TYPE_VIDEO)->bit_rate, 500000);
    // "ab" is an audio option of its own; "vb" is the video "b".
    EXPECT_EQ(contexts_.Names, (std::vector<std::string>{"b", "ab"}));
}

TEST_F(OptionContexts, FormatAndScalerOptions)
{
    EXPECT_TRUE(SetDefaultOption(contexts_, "probesize", "123456"));
    EXPECT_EQ(contexts_.Format->probesize, 123456);
    EXPECT_TRUE(SetDefaultOption(contexts_, "sws_flags", "bilinear"));
    EXPECT_EQ(contexts_.Names, (std::vector<std::string>{"probesize", "sws_flags"}));
}

TEST_F(OptionContexts, RefusedNamesAndValues)
{
    // Each is refused and nothing is logged: an unknown name, an empty or blank value or name, and
    // v, a kind letter with no option after it.
    struct Case {
        const char* name;
        const char* value;
    } cases[] = {
        {"no_such_option", "1"}, {"g", ""}, {"g", "  "}, {"", "12"}, {"  ", "12"}, {"v", "1"},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(SetDefaultOption(contexts_, c.name, c.value)) << c.name << "=" << c.value;
    EXPECT_TRUE(contexts_.Names.empty());
    EXPECT_EQ(log_.Size(), 0u);
}

TEST_F(OptionContexts, RejectedValueIsLogged)
{
    // A known option with a value it cannot parse is refused and, unlike the cases above, logs the
    // value and the name.
    EXPECT_FALSE(SetDefaultOption(contexts_, "g", "abc"));
    EXPECT_TRUE(contexts_.Names.empty());
    ASSERT_GT(log_.Size(), 0u);
    EXPECT_EQ(log_.Lines().back(), "Invalid value \"abc\" for option \"g\"");
}

TEST_F(OptionContexts, EncoderAndMuxerOptionsAreKeptByKind)
{
    // crf and movflags are not options of the stored contexts: they are accepted but not put in
    // Names. They come back as one dictionary per kind: crf for video, none for audio, movflags
    // only in the format's.
    EXPECT_TRUE(SetDefaultOption(contexts_, "crf", "23"));
    EXPECT_TRUE(SetDefaultOption(contexts_, "movflags", "+faststart"));
    EXPECT_TRUE(contexts_.Names.empty());
    AVDictionaryPtr video(CodecPrivateOptions(contexts_, AVMEDIA_TYPE_VIDEO));
    AVDictionaryPtr audio(CodecPrivateOptions(contexts_, AVMEDIA_TYPE_AUDIO));
    AVDictionaryPtr format(FormatPrivateOptions(contexts_));
    ASSERT_NE(video, nullptr);
    EXPECT_STREQ(ff::av_dict_get(video.get(), "crf", nullptr, 0)->value, "23");
    EXPECT_EQ(ff::av_dict_get(video.get(), "movflags", nullptr, 0), nullptr);
    EXPECT_EQ(audio, nullptr);
    ASSERT_NE(format, nullptr);
    EXPECT_STREQ(ff::av_dict_get(format.get(), "movflags", nullptr, 0)->value, "+faststart");
}

TEST_F(OptionContexts, DebugSettingRaisesTheLogLevel)
{
    // Setting debug also raises the FFmpeg logger's level to debug.
    EXPECT_TRUE(SetDefaultOption(contexts_, "debug", "pict"));
    EXPECT_EQ(FFLogger()->LogLevel(), llDebug);
}

TEST_F(OptionContexts, ApplyCopiesRecordedOptionsThatFitTheFlags)
{
    ASSERT_TRUE(SetDefaultOption(contexts_, "g", "12"));
    ASSERT_TRUE(SetDefaultOption(contexts_, "flags", "+qscale+global_header"));
    ASSERT_TRUE(SetDefaultOption(contexts_, "ab", "64000"));
    ASSERT_TRUE(SetDefaultOption(contexts_, "vb", "700000"));

    AVCodecContextPtr video(ff::avcodec_alloc_context3(nullptr));
    // Only recorded options whose flags fit the mask are copied. With video and encoding flags, g,
    // flags and the video b arrive, and "+qscale+global_header" becomes the two flag bits ORed
    // together.
    ApplyOptionContexts(contexts_, video.get(), Codec(AVMEDIA_TYPE_VIDEO),
                        AV_OPT_FLAG_VIDEO_PARAM | AV_OPT_FLAG_ENCODING_PARAM);
    EXPECT_EQ(video->gop_size, 12);
    EXPECT_EQ(video->flags, AV_CODEC_FLAG_QSCALE | AV_CODEC_FLAG_GLOBAL_HEADER);
    EXPECT_EQ(video->bit_rate, 700000);

    AVCodecContextPtr audio(ff::avcodec_alloc_context3(nullptr));
    const int gop = audio->gop_size;
    // With audio flags the audio bit rate set through ab arrives.
    ApplyOptionContexts(contexts_, audio.get(), Codec(AVMEDIA_TYPE_AUDIO),
                        AV_OPT_FLAG_AUDIO_PARAM | AV_OPT_FLAG_ENCODING_PARAM);
    EXPECT_EQ(audio->gop_size, gop);  // "g" is no audio option
    EXPECT_EQ(audio->bit_rate, 64000);
}

}  // namespace
}  // namespace tessaro
