/*
 * Tests for TAVProbe: loading clips, decoding their pictures in order with times in microseconds,
 * seeking, copying a picture into a TBitmap, and the error text left in LastErrMsg. AVProbeTest
 * binds the probe libraries in SetUp and holds one probe per test, and Load resolves clip names to
 * media paths. Some tests replace entries of the ff:: function table with recording or failing
 * wrappers and put the real ones back before checking. SeekTargetTest does this around every test,
 * and the others do it inside the test body.
 */
#include "media/probe/AVProbe.h"

#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ProbeTestSupport.h"
#include "engine/loader/FFmpegLoader.h"
#include "platform/core/Exceptions.h"

namespace tessaro {
namespace {

using test::MediaPath;

// Fixture shared by the probe tests; SeekTargetTest derives from it and chains its SetUp.
class AVProbeTest : public ::testing::Test {
protected:
    void SetUp() override { test::BindProbeLibraries(); }

    // A name without '/' is a clip under MediaPath and any other name is used as a path. The
    // ASSERT only leaves this helper, so the calling test goes on after a failed load.
    void Load(const std::string& name, const std::string& format = "")
    {
        ASSERT_TRUE(probe.LoadFile(name.find('/') == std::string::npos ? MediaPath(name) : name, format))
            << probe.LastErrMsg();
    }

    struct Picture {
        int64_t time;
        bool key;
    };
    // Decodes until DecodeNextFrame answers false, whether at the end or on an error, so callers
    // check EndOfStream to tell which happened.
    std::vector<Picture> DecodeAll()
    {
        std::vector<Picture> pictures;
        while (probe.DecodeNextFrame())
            pictures.push_back({probe.PictureTime(), probe.PictureKeyFrame()});
        return pictures;
    }

    TAVProbe probe;
};

TEST_F(AVProbeTest, FirstPicturesAndTheirTimes)
{
    Load("h264_aac.mp4");
    // Right after loading, decoding would use stream 0 from its start, but no stream is selected
    // and no picture is held until the first decode.
    EXPECT_EQ(probe.DecodeStream(), 0);
    EXPECT_EQ(probe.DecodeStreamStart(), 0);
    EXPECT_EQ(probe.SelectedStream(), -1);
    EXPECT_FALSE(probe.PictureReady());

    // An index of -1 lets the probe pick the video stream itself, and it then reports stream 0 as
    // selected.
    ASSERT_TRUE(probe.DecodeNextFrame(-1)) << probe.LastErrMsg();
    EXPECT_EQ(probe.SelectedStream(), 0);
    EXPECT_TRUE(probe.PictureReady());
    EXPECT_EQ(probe.PictureTime(), 0);
    EXPECT_TRUE(probe.PictureKeyFrame());
    EXPECT_EQ(probe.PictureType(), 1);
    EXPECT_EQ(probe.PictureWidth(), 1280);
    EXPECT_EQ(probe.PictureHeight(), 720);
    EXPECT_EQ(probe.PicturePixelFormat(), AV_PIX_FMT_YUV420P);
    EXPECT_EQ(probe.PictureStreamIndex(), 0);
    EXPECT_EQ(probe.PreviousPictureTime(), AV_NOPTS_VALUE);
    EXPECT_GE(probe.PicturePosition(), 0);

    ASSERT_TRUE(probe.DecodeNextFrame(-1)) << probe.LastErrMsg();
    // 1,000,000 µs / 25 = 40000, the second picture's time.
    EXPECT_EQ(probe.PictureTime(), 40000);  // one frame at 25 fps
    EXPECT_EQ(probe.PreviousPictureTime(), 0);
    EXPECT_FALSE(probe.PictureKeyFrame());
}

// Every picture of the file comes out, in presentation order; a decoder that
// delays pictures (B-frames in H.264 and MPEG-2) is drained at the end of the file.
TEST_F(AVProbeTest, DecodingToTheEndYieldsEveryFrame)
{
    // Expected picture count for each clip decoded from start to end.
    struct Case {
        const char* clip;
        size_t frames;
    } cases[] = {
        {"h264_aac.mp4", 50}, {"h264_bframes.mp4", 50}, {"mpeg2_mp2.mpg", 50}, {"mpeg2_mp2.ts", 50},
        {"mpeg4_mp3.avi", 60}, {"video_only.mp4", 50}, {"odd_321x241.mp4", 50},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clip);
        // The same probe reloads every clip, so each Load must replace what the previous case
        // left.
        Load(c.clip);
        auto pictures = DecodeAll();
        EXPECT_EQ(pictures.size(), c.frames);
        EXPECT_TRUE(probe.EndOfStream());
        EXPECT_EQ(probe.LastErrMsg(), "stream eof reached.");
        ASSERT_FALSE(pictures.empty());
        EXPECT_EQ(pictures[0].time, 0);
        EXPECT_TRUE(pictures[0].key);
        // Presentation order means strictly rising times, even for the clips with delayed
        // B-frames.
        for (size_t i = 1; i < pictures.size(); ++i)
            EXPECT_GT(pictures[i].time, pictures[i - 1].time) << "picture " << i;
        // Past the end it fails at once until a seek.
        EXPECT_FALSE(probe.DecodeNextFrame());
        EXPECT_EQ(probe.LastErrMsg(), "stream eof reached.");
    }
}

TEST_F(AVProbeTest, SeekToZeroRewinds)
{
    Load("mpeg2_mp2.mpg");
    auto first = DecodeAll();
    ASSERT_TRUE(probe.EndOfStream());
    // The first argument holds seek flags and the second a position in microseconds.
    ASSERT_TRUE(probe.Seek(0, 0)) << probe.LastErrMsg();
    EXPECT_FALSE(probe.EndOfStream());
    // A seek drops the held picture until the next decode.
    EXPECT_FALSE(probe.PictureReady());
    ASSERT_TRUE(probe.DecodeNextFrame()) << probe.LastErrMsg();
    EXPECT_EQ(probe.PictureTime(), 0);
    // The last picture before the seek is the previous one now.
    EXPECT_EQ(probe.PreviousPictureTime(), first.back().time);

    // A negative position seeks to the start as well.
    DecodeAll();
    // -5 µs is before the start and must land on the first picture as well.
    ASSERT_TRUE(probe.Seek(0, -5)) << probe.LastErrMsg();
    ASSERT_TRUE(probe.DecodeNextFrame());
    EXPECT_EQ(probe.PictureTime(), 0);
}

// Indexed files and files whose seeks follow packet times (MPEG-TS, MPEG-PS
// land on any packet): the picture grabbed is the key frame at or before the
// target, in any order of seeks.
TEST_F(AVProbeTest, SeekGrabsTheKeyFrameAtOrBeforeTheTarget)
{
    for (const char* clip :
         {"mpeg4_mp3.avi", "mpeg2_mp2.ts", "mpeg2_mp2.mpg", "long_6s.mpg", "h264_aac.mp4", "h264_bframes.mp4"}) {
        SCOPED_TRACE(clip);
        Load(clip);
        std::vector<int64_t> keys;
        for (const auto& p : DecodeAll())
            if (p.key)
                keys.push_back(p.time);
        // Two key frames are needed so that each target can lie between a pair.
        ASSERT_GE(keys.size(), 2u);  // a key frame every 12 or 25 pictures over 2 s
        std::vector<int64_t> targets;
        // Runs k from the last key down to 1, so the seeks go backwards through the file. With
        // keys 0 and 480000 the targets are 240000, 460000 and 480000, which expect 0, 0 and
        // 480000.
        for (size_t k = keys.size() - 1; k >= 1; --k) {
            targets.push_back((keys[k - 1] + keys[k]) / 2);
            targets.push_back(keys[k] - 20000);  // less than a picture before it
            targets.push_back(keys[k]);
        }
        for (int64_t target : targets) {
            // The expected picture is the last key at or below the target, with keys[0] as a
            // floor.
            int64_t expected = keys[0];
            for (int64_t key : keys)
                if (key <= target)
                    expected = key;
            ASSERT_TRUE(probe.Seek(0, target)) << probe.LastErrMsg();
            ASSERT_TRUE(probe.DecodeNextFrame()) << probe.LastErrMsg() << " seek to " << target;
            EXPECT_TRUE(probe.PictureKeyFrame()) << "seek to " << target;
            EXPECT_EQ(probe.PictureTime(), expected) << "seek to " << target;
        }
    }
}

// The seek calls the probe makes, recorded through the function table; the
// first g_seekFailures fail, the others seek.
struct SeekCall {
    int stream;
    int64_t timestamp;
    int flags;
};
// Every call RecordingSeek sees, in order; tests clear it between steps.
std::vector<SeekCall> g_seekCalls;
int g_seekFailures = 0;
decltype(ff::av_seek_frame) g_realSeek = nullptr;
int RecordingSeek(AVFormatContext* context, int stream, int64_t timestamp, int flags)
{
    g_seekCalls.push_back({stream, timestamp, flags});
    // The post-decrement makes the first g_seekFailures calls fail with EINVAL. Later calls push
    // the counter below zero and reach the real seek.
    return g_seekFailures-- > 0 ? AVERROR(EINVAL) : g_realSeek(context, stream, timestamp, flags);
}

class SeekTargetTest : public AVProbeTest {
protected:
    void SetUp() override
    {
        AVProbeTest::SetUp();
        // The real function is kept twice: in saved_ for TearDown, and in g_realSeek for
        // RecordingSeek to call.
        saved_ = ff::av_seek_frame;
        g_realSeek = saved_;
        ff::av_seek_frame = RecordingSeek;
        g_seekCalls.clear();
        g_seekFailures = 0;
    }
    // Restores the table even after a failed test, so later tests seek for real.
    void TearDown() override { ff::av_seek_frame = saved_; }
    decltype(ff::av_seek_frame) saved_ = nullptr;
};

TEST_F(SeekTargetTest, TargetIsInTheStreamTimeBaseFromItsStart)
{
    Load("mpeg2_mp2.ts");  // video: 1/90000, first time stamp 3600
    ASSERT_EQ(probe.FormatContext()->streams[0]->start_time, 3600);
    EXPECT_EQ(probe.DecodeStreamStart(), 3600);
    ASSERT_TRUE(probe.Seek(0, 10000000));
    ASSERT_GE(g_seekCalls.size(), 1u);
    EXPECT_EQ(g_seekCalls[0].stream, 0);
    // 10,000,000 µs is 10 s, and 10 × 90000 = 900000 ticks plus the start 3600 gives 903600.
    EXPECT_EQ(g_seekCalls[0].timestamp, 903600);
    EXPECT_EQ(g_seekCalls[0].flags, AVSEEK_FLAG_BACKWARD);  // the key frame at or before

    // Byte positions go through unchanged; only the low four bits are seek flags.
    g_seekCalls.clear();
    // 0xF2 keeps only its low four bits, 2, as the flags, and the position is passed as is.
    ASSERT_TRUE(probe.Seek(0xF2, 5000));
    ASSERT_EQ(g_seekCalls.size(), 1u);
    EXPECT_EQ(g_seekCalls[0].timestamp, 5000);
    EXPECT_EQ(g_seekCalls[0].flags, 2);
}

TEST_F(SeekTargetTest, StartSeeksBackwardToZeroThenRetries)
{
    Load("mpeg4_mp3.avi");
    // A negative target becomes 0 with AVSEEK_FLAG_BACKWARD, in a single call.
    ASSERT_TRUE(probe.Seek(0, -5));
    ASSERT_EQ(g_seekCalls.size(), 1u);
    EXPECT_EQ(g_seekCalls[0].timestamp, 0);
    EXPECT_EQ(g_seekCalls[0].flags, AVSEEK_FLAG_BACKWARD);

    g_seekCalls.clear();
    // With one failure, the first call fails and the second retries the unchanged -5 with only
    // AVSEEK_FLAG_ANY left of the given flags.
    g_seekFailures = 1;
    ASSERT_TRUE(probe.Seek(AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY, -5));
    ASSERT_EQ(g_seekCalls.size(), 2u);
    EXPECT_EQ(g_seekCalls[1].timestamp, -5);
    EXPECT_EQ(g_seekCalls[1].flags, AVSEEK_FLAG_ANY);

    g_seekCalls.clear();
    // When both attempts fail, Seek answers false and names the time in seconds with three
    // decimals: 1500000 µs reads "1.500".
    g_seekFailures = 2;
    EXPECT_FALSE(probe.Seek(0, 0));
    EXPECT_EQ(probe.LastErrMsg(), "could not seek to position 0.000 seconds");
    g_seekFailures = 1000;
    EXPECT_FALSE(probe.Seek(0, 1500000));
    EXPECT_EQ(probe.LastErrMsg(), "could not seek to position 1.500 seconds");
}

TEST_F(AVProbeTest, FailedByteSeekNamesTheBytes)
{
    Load("h264_aac.mp4");  // the MP4 demuxer does not seek by bytes
    EXPECT_FALSE(probe.Seek(2, 1000));
    EXPECT_EQ(probe.LastErrMsg(), "could not seek to position 1000 bytes");
}

TEST_F(AVProbeTest, AudioOnlyFileHasNothingToDecode)
{
    Load("audio.mp3");
    EXPECT_EQ(probe.DecodeStream(), 0);  // the audio stream's time base serves seeking
    TVideoStreamInfo info;
    probe.GetVideoStreamInfo(info);
    EXPECT_EQ(probe.LastErrMsg(), "no video stream.");
    // Each way to ask for a missing video stream has its own message: a stream that is not video,
    // no video stream at all, or an index past the streams.
    EXPECT_FALSE(probe.DecodeNextFrame(0));
    EXPECT_EQ(probe.LastErrMsg(), "stream #0 is not video stream.");
    EXPECT_FALSE(probe.DecodeNextFrame(-1));
    EXPECT_EQ(probe.LastErrMsg(), "no video stream.");
    EXPECT_FALSE(probe.DecodeNextFrame(3));
    EXPECT_EQ(probe.LastErrMsg(), "stream index #3 is invalid.");
}

TEST_F(AVProbeTest, ACoverPictureIsNotDecodedAsVideo)
{
    for (const char* clip : {"cover_art.m4a", "cover_art.mp3"}) {
        SCOPED_TRACE(clip);
        // Index 1 is the cover picture's stream, which still counts as not video.
        Load(clip);
        EXPECT_EQ(probe.DecodeStream(), 0);  // the sound's time base serves seeking
        EXPECT_FALSE(probe.DecodeNextFrame(-1));
        EXPECT_EQ(probe.LastErrMsg(), "no video stream.");
        EXPECT_FALSE(probe.DecodeNextFrame(1));
        EXPECT_EQ(probe.LastErrMsg(), "stream #1 is not video stream.");
        EXPECT_FALSE(probe.PictureReady());
    }
}

TEST_F(AVProbeTest, AssignBeforeDecodeLeavesTheBitmapAlone)
{
    Load("video_only.mp4");
    // The bitmap is filled with a known colour so that any write to it would show.
    TBitmap bitmap(7, 5);
    bitmap.Clear(0x123456);
    EXPECT_FALSE(probe.AssignPictureTo(bitmap));
    EXPECT_EQ(probe.LastErrMsg(), "picture not ready, please decode first");
    EXPECT_EQ(bitmap.Width(), 7);
    EXPECT_EQ(bitmap.Height(), 5);
    EXPECT_EQ(bitmap.Pixel(3, 2), 0x123456u);
}

TEST_F(AVProbeTest, AssignCopiesThePicture)
{
    for (const char* clip : {"video_only.mp4", "odd_321x241.mp4"}) {
        SCOPED_TRACE(clip);
        Load(clip);
        ASSERT_TRUE(probe.DecodeNextFrame()) << probe.LastErrMsg();
        TBitmap bitmap;
        ASSERT_TRUE(probe.AssignPictureTo(bitmap)) << probe.LastErrMsg();
        EXPECT_EQ(bitmap.Width(), probe.PictureWidth());
        EXPECT_EQ(bitmap.Height(), probe.PictureHeight());
        bool anyLit = false;
        // Samples every eighth pixel in both directions and stops at the first one that is not
        // zero.
        for (int y = 0; y < bitmap.Height() && !anyLit; y += 8)
            for (int x = 0; x < bitmap.Width() && !anyLit; x += 8)
                anyLit = bitmap.Pixel(x, y) != 0;
        EXPECT_TRUE(anyLit) << "picture came out black";
    }
}

// A phone's portrait clip is stored sideways with a display matrix: its
// pictures come out upright, as players show them.
TEST_F(AVProbeTest, PicturesOfATurnedClipComeUpright)
{
    Load("rotated_90.mp4");
    ASSERT_TRUE(probe.DecodeNextFrame()) << probe.LastErrMsg();
    // The probe's size getters report the stored frame, while AssignPictureTo turns it, so width
    // and height swap in the bitmap.
    EXPECT_EQ(probe.PictureWidth(), 320);  // the held picture is the stored one
    EXPECT_EQ(probe.PictureHeight(), 180);
    TBitmap upright;
    ASSERT_TRUE(probe.AssignPictureTo(upright)) << probe.LastErrMsg();
    ASSERT_EQ(upright.Width(), 180);
    ASSERT_EQ(upright.Height(), 320);
    // The clip's first picture has a bright bar down the stored left edge:
    // turned a quarter clockwise, it runs along the top.
    const auto rowsMean = [&upright](int from, int to) {
        double sum = 0;
        for (int y = from; y < to; ++y)
            for (int x = 0; x < upright.Width(); ++x)
                sum += (upright.Pixel(x, y) >> 8) & 0xFF;
        return sum / ((to - from) * upright.Width());
    };
    // The top rows must beat both the bottom and the middle rows by more than 50.
    EXPECT_GT(rowsMean(2, 14), rowsMean(306, 318) + 50);
    EXPECT_GT(rowsMean(2, 14), rowsMean(150, 162) + 50);
}

TEST_F(AVProbeTest, AttachedProbeRefusesToSeekOrDecode)
{
    Load("mpeg4_mp3.avi");
    TAVProbe attached;
    // The attached probe shares the owner's format context instead of opening the file.
    attached.Attach(probe.FormatContext());
    EXPECT_EQ(attached.DecodeStream(), 0);
    try {
        attached.Seek(0, 0);
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        // Seek reports the refusal both by throwing and in LastErrMsg.
        EXPECT_STREQ(e.what(), "file cannot be seeked, handle is readonly.");
    }
    EXPECT_EQ(attached.LastErrMsg(), "file cannot be seeked, handle is readonly.");
    EXPECT_THROW(attached.DecodeNextFrame(), Exception);
    // Closing the attached probe must leave the shared context usable by its owner.
    attached.CloseFile();
    // The owner still reads its file.
    ASSERT_TRUE(probe.DecodeNextFrame()) << probe.LastErrMsg();
}

TEST_F(AVProbeTest, NoFileIsNotLoaded)
{
    // Without a file, Seek and DecodeNextFrame answer false instead of throwing, and the stream
    // getters answer -1.
    EXPECT_FALSE(probe.Seek(0, 0));
    EXPECT_EQ(probe.LastErrMsg(), "file not loaded.");
    EXPECT_FALSE(probe.DecodeNextFrame());
    EXPECT_EQ(probe.LastErrMsg(), "file not loaded.");
    EXPECT_EQ(probe.DecodeStream(), -1);
    EXPECT_EQ(probe.DecodeStreamStart(), -1);
}

TEST_F(AVProbeTest, ZeroFrameSizeIsRefused)
{
    Load("video_only.mp4");
    // The codec parameters are changed before the first decode, so the decode sees the zero width.
    probe.FormatContext()->streams[0]->codecpar->width = 0;
    EXPECT_FALSE(probe.DecodeNextFrame());
    EXPECT_EQ(probe.LastErrMsg(), "frame size of codec is invalid.");
}

TEST_F(AVProbeTest, FrameSizePastTheBoundIsRefused)
{
    Load("video_only.mp4");
    AVCodecParameters* parameters = probe.FormatContext()->streams[0]->codecpar;
    parameters->width = 13573;
    parameters->height = 8193;
    EXPECT_FALSE(probe.DecodeNextFrame());
    // The refusal leaves no decoder behind.
    EXPECT_EQ(probe.LastErrMsg(), "frame size 13573x8193 of codec is too large.");
    EXPECT_EQ(probe.Decoder(), nullptr);
}

// A picture whose buffer size cannot be had (a size past what the library
// takes) is not copied over the one held before, which stays as it was.
decltype(ff::av_image_get_buffer_size) g_realBufferSize = nullptr;
// The real copy function, so CountedImageCopy can forward to it.
decltype(ff::av_image_copy) g_realImageCopy = nullptr;
int g_imageCopies = 0;
// Answers EINVAL for every format and size, so no buffer size can be had.
int NoBufferSize(AVPixelFormat, int, int, int) { return AVERROR(EINVAL); }
// Counts each picture copy and then does the real copy.
void CountedImageCopy(uint8_t* dst[4], int dstLinesizes[4], const uint8_t* src[4], const int srcLinesizes[4],
                      AVPixelFormat format, int width, int height)
{
    ++g_imageCopies;
    g_realImageCopy(dst, dstLinesizes, src, srcLinesizes, format, width, height);
}

TEST_F(AVProbeTest, PictureWithoutABufferSize_IsNotCopiedOverTheHeldOne)
{
    Load("video_only.mp4");
    ASSERT_TRUE(probe.DecodeNextFrame()) << probe.LastErrMsg();
    const int64_t heldTime = probe.PictureTime();
    g_realBufferSize = ff::av_image_get_buffer_size;
    g_realImageCopy = ff::av_image_copy;
    ff::av_image_get_buffer_size = NoBufferSize;
    ff::av_image_copy = CountedImageCopy;
    g_imageCopies = 0;
    // Both pointers are restored before any check, so the final decode below runs on the real
    // functions.
    const bool decoded = probe.DecodeNextFrame();
    ff::av_image_get_buffer_size = g_realBufferSize;
    ff::av_image_copy = g_realImageCopy;
    EXPECT_FALSE(decoded);
    EXPECT_EQ(g_imageCopies, 0);
    // 320x240 is the clip's frame size, named in the refusal.
    EXPECT_EQ(probe.LastErrMsg(), "picture of 320x240 cannot be kept.");
    EXPECT_TRUE(probe.PictureReady());
    EXPECT_EQ(probe.PictureTime(), heldTime);
    // The next picture is kept again.
    EXPECT_TRUE(probe.DecodeNextFrame()) << probe.LastErrMsg();
    EXPECT_GT(probe.PictureTime(), heldTime);
}

TEST_F(AVProbeTest, CloseFileForgetsThePicture)
{
    Load("video_only.mp4");
    ASSERT_TRUE(probe.DecodeNextFrame());
    ASSERT_NE(probe.Decoder(), nullptr);
    // CloseFile frees the decoder and resets the held-picture and stream state to the values of a
    // fresh probe.
    probe.CloseFile();
    EXPECT_EQ(probe.Decoder(), nullptr);
    EXPECT_FALSE(probe.PictureReady());
    EXPECT_EQ(probe.PreviousPictureTime(), AV_NOPTS_VALUE);
    EXPECT_EQ(probe.PreviousPicturePosition(), -1);
    EXPECT_EQ(probe.SelectedStream(), -1);
    TBitmap bitmap;
    EXPECT_FALSE(probe.AssignPictureTo(bitmap));
}

// A single picture, forced to "image2" or opened as its "_pipe" demuxer,
// decodes once and is then kept; it cannot be seeked.
TEST_F(AVProbeTest, StillImageDecodesOnceAndRefusesToSeek)
{
    // Writes a 64x48 picture into a scratch folder for this test.
    const std::string path = test::MakeScratchFolder("still") + "/still.ppm";
    test::WritePpmPicture(path, 64, 48);
    struct Case {
        const char* format;
        const char* demuxer;
    } cases[] = {{"image2", "image2"}, {"", "ppm_pipe"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.demuxer);
        Load(path, c.format);
        EXPECT_STREQ(probe.FormatContext()->iformat->name, c.demuxer);
        ASSERT_TRUE(probe.DecodeNextFrame()) << probe.LastErrMsg();
        TBitmap first, second;
        ASSERT_TRUE(probe.AssignPictureTo(first));
        EXPECT_EQ(first.Width(), 64);
        // Decoding again after the only picture still answers true, and the same picture stays
        // held.
        ASSERT_TRUE(probe.DecodeNextFrame()) << probe.LastErrMsg();
        ASSERT_TRUE(probe.DecodeNextFrame()) << probe.LastErrMsg();
        ASSERT_TRUE(probe.AssignPictureTo(second));
        EXPECT_EQ(first.Width(), second.Width());
        EXPECT_EQ(first.Height(), second.Height());
        EXPECT_EQ(first.Pixel(40, 30), second.Pixel(40, 30));
        EXPECT_FALSE(probe.Seek(0, 0));
        // The message names "image2" for the "ppm_pipe" case as well.
        EXPECT_EQ(probe.LastErrMsg(), "\"image2\" format cannot to be seeked.");
    }
}

}  // namespace
}  // namespace tessaro

namespace tessaro {
namespace {

// Stream analysis and opening the decoder run under CodecLock: the wrapped
// library calls check that another thread cannot take it meanwhile.
bool LockHeldElsewhere()
{
    // Tries CodecLock from a new thread and joins it before reading the result. If the lock is
    // held, the try fails. A successful try is undone at once, so the check leaves the lock as it
    // was.
    bool taken = false;
    std::thread other([&] {
        taken = CodecLock.try_lock();
        if (taken)
            CodecLock.unlock();
    });
    other.join();
    return !taken;
}
decltype(ff::avformat_find_stream_info) g_realFindStreamInfo = nullptr;
decltype(ff::avcodec_open2) g_realOpen = nullptr;
int g_lockedCalls = 0;
int g_unlockedCalls = 0;
int CheckedFindStreamInfo(AVFormatContext* s, AVDictionary** options)
{
    // Bumps one of the two counters, chosen by whether the lock is held during the call, and then
    // runs the real call.
    ++(LockHeldElsewhere() ? g_lockedCalls : g_unlockedCalls);
    return g_realFindStreamInfo(s, options);
}
int CheckedOpen(AVCodecContext* c, const AVCodec* codec, AVDictionary** options)
{
    ++(LockHeldElsewhere() ? g_lockedCalls : g_unlockedCalls);
    return g_realOpen(c, codec, options);
}

TEST_F(AVProbeTest, AnalysisAndDecoderOpenHoldTheCodecLock)
{
    g_realFindStreamInfo = ff::avformat_find_stream_info;
    g_realOpen = ff::avcodec_open2;
    ff::avformat_find_stream_info = CheckedFindStreamInfo;
    ff::avcodec_open2 = CheckedOpen;
    g_lockedCalls = g_unlockedCalls = 0;
    Load("video_only.mp4");
    // Load runs the stream analysis and the first decode opens the decoder, so both wrapped calls
    // happen before the pointers are restored.
    bool decoded = probe.DecodeNextFrame();
    ff::avformat_find_stream_info = g_realFindStreamInfo;
    ff::avcodec_open2 = g_realOpen;
    EXPECT_TRUE(decoded) << probe.LastErrMsg();
    EXPECT_EQ(g_lockedCalls, 2);  // the stream analysis and the probe's own decoder
    EXPECT_EQ(g_unlockedCalls, 0);
}

}  // namespace
}  // namespace tessaro
