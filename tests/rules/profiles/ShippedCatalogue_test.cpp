// The catalogue the program ships: its shape, its list items, and whether
// the installed FFmpeg encoders accept every profile's settings (the
// libraries are loaded from the program folder as the converter loads them).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "BoundLibraries.h"
#include "TestMedia.h"
#include "rules/profiles/FormatCatalogue.h"
#include "rules/profiles/Profiles.h"
#include "engine/loader/FFmpegApi.h"

namespace tessaro {
namespace {

// Converts each byte through unsigned char so bytes above 127 never reach tolower as negative
// values; every case-insensitive comparison below goes through here.
std::string Lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// The settings panel's split: items at every ",", leading blanks skipped,
// an item may be quoted.
std::vector<std::string> Items(const std::string& list)
{
    // An empty list gives no items at all, but a trailing comma does give a final empty item: "a,"
    // splits into "a" and "".
    std::vector<std::string> items;
    if (list.empty())
        return items;
    size_t start = 0;
    while (true) {
        size_t comma = list.find(',', start);
        // With no comma left, the item runs to the end of the list; otherwise it stops just before
        // the comma.
        std::string item = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        size_t first = 0;
        // Only leading bytes up to and including the space are skipped, tabs and control bytes
        // among them; trailing blanks stay, so "a ,b" yields "a " and "b".
        while (first < item.size() && static_cast<unsigned char>(item[first]) <= ' ')
            ++first;
        item = item.substr(first);
        // Quotes are removed only when the item both starts and ends with one, so a lone quote
        // character stays as it is.
        if (item.size() >= 2 && item.front() == '"' && item.back() == '"')
            item = item.substr(1, item.size() - 2);
        items.push_back(item);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return items;
}

// Compares whole items without regard to case, so "XviD" matches "xvid" but "640" does not match
// "640 kbps".
bool HasItem(const std::string& list, const std::string& text)
{
    for (const std::string& item : Items(list))
        if (Lower(item) == Lower(text))
            return true;
    return false;
}

// Tries 1 to 15 significant digits and stops at the first text that parses back to exactly the
// same double. For 29.97 that gives "3e+01", "30", "30", then "29.97"; for 12.2 it gives "12.2".
std::string Shortest(double value)
{
    char buffer[32];
    for (int digits = 1; digits <= 15; ++digits) {
        snprintf(buffer, sizeof buffer, "%.*g", digits, value);
        // If no digit count up to 15 round-trips, the loop ends with the 15-digit text left in the
        // buffer.
        if (std::stod(buffer) == value)
            break;
    }
    return buffer;
}

// The texts the settings panel selects for a profile's defaults.
std::string SizeText(const TFormat& p) { return std::to_string(p.Width) + "*" + std::to_string(p.Height); }
// Integer division truncates, so 640000 becomes "640 kbps" and 64500 becomes "64 kbps".
std::string VideoBitrateText(int64_t bits) { return std::to_string(bits / 1000) + " kbps"; }
std::string FrameRateText(double fps) { return Shortest(fps) + " fps"; }
// Keeps fractions the panel lists: 12200 bit/s becomes "12.2 kbps" and 128000 becomes "128 kbps".
std::string AudioBitrateText(int64_t bits) { return Shortest(static_cast<double>(bits) / 1000) + " kbps"; }
std::string SampleRateText(int64_t hz) { return std::to_string(hz) + " Hz"; }
std::string ChannelsText(int channels)
{
    // Only 1, 2 and 6 channels have worded items; any other count is the bare number, such as "4".
    switch (channels) {
    case 1: return "1 Channel Mono";
    case 2: return "2 Channels Stereo";
    case 6: return "6 Channels";
    default: return std::to_string(channels);
    }
}

// stoll also accepts leading whitespace and a sign, and it throws on out-of-range values.
// Requiring every character to be consumed makes "22050 Hz" fail, which is why callers cut at the
// blank first.
bool ParseInt(const std::string& text, int64_t& value)
{
    if (text.empty())
        return false;
    size_t used = 0;
    try {
        value = std::stoll(text, &used);
    } catch (...) {
        return false;
    }
    return used == text.size();
}

// The item parsers of the settings panel.
bool ParseSize(const std::string& item, int& w, int& h)
{
    // Splits at the first '*', and both sides must be whole integers: "1920*1080" gives 1920 and
    // 1080. On failure w and h keep whatever the caller put in them.
    size_t star = item.find('*');
    int64_t a, b;
    if (star == std::string::npos || !ParseInt(item.substr(0, star), a) || !ParseInt(item.substr(star + 1), b))
        return false;
    w = static_cast<int>(a);
    h = static_cast<int>(b);
    return true;
}
// When the item has no space, find returns npos and the whole item is kept.
std::string BeforeBlank(const std::string& item) { return item.substr(0, item.find(' ')); }
// Takes the longest run of digits and dots from the start and ignores the rest, so "29.97 fps"
// gives 29.97. A leading blank or sign gives false.
bool ParseLeadingNumber(const std::string& item, double& value)
{
    size_t n = 0;
    while (n < item.size() && (std::isdigit(static_cast<unsigned char>(item[n])) || item[n] == '.'))
        ++n;
    if (n == 0)
        return false;
    try {
        value = std::stod(item.substr(0, n));
    } catch (...) {
        return false;
    }
    return true;
}

// Loads the shipped catalogue once for the whole suite, after ClearProfiles, so Profiles holds
// only what that file defines.
class ShippedCatalogue : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ClearProfiles();
        readOk = ReadFormatCatalogue(TESSARO_SHIPPED_FORMAT_DAT);
    }
    static void TearDownTestSuite() { ClearProfiles(); }
    // The assertion stops each test before its body when the suite-level read failed, and it
    // prints the catalogue's path.
    void SetUp() override { ASSERT_TRUE(readOk) << TESSARO_SHIPPED_FORMAT_DAT; }
    static bool readOk;
};
bool ShippedCatalogue::readOk = false;

TEST_F(ShippedCatalogue, HoldsTwelveCategoriesInMenuOrder)
{
    std::set<int32_t> categories;
    std::set<std::string> names;
    int32_t previous = 0;
    for (const TFormat& p : Profiles) {
        SCOPED_TRACE(p.Name);
        // Categories may repeat but never go down; starting from 0 also rejects negative ids.
        EXPECT_GE(p.CategoryId, previous);
        previous = p.CategoryId;
        categories.insert(p.CategoryId);
        EXPECT_TRUE(names.insert(p.Name).second) << "name given twice";
        EXPECT_FALSE(p.Name.empty());
        EXPECT_FALSE(p.Description.empty());
        EXPECT_FALSE(p.IconName.empty());
        EXPECT_FALSE(p.FormatTag.empty());
        ASSERT_FALSE(p.Extension.empty());
        EXPECT_EQ(p.Extension[0], '.');
    }
    EXPECT_EQ(categories, (std::set<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    // LastBuiltinProfile is the last index of the catalogue, hence the plus one.
    EXPECT_EQ(LastBuiltinProfile + 1, static_cast<int32_t>(Profiles.size()));
    // Category 12 is "Common Audio": every profile there and only there is audio only.
    for (const TFormat& p : Profiles)
        EXPECT_EQ(p.Width == 0, p.CategoryId == 12) << p.Name;
}

TEST_F(ShippedCatalogue, EveryDefaultIsAnItemOfItsList)
{
    // Renders each default the way the panel selects it and requires that text to be an item of
    // the matching list; the video fields are checked only when the profile has a picture.
    for (const TFormat& p : Profiles) {
        SCOPED_TRACE(p.Name);
        if (p.Width > 0) {
            EXPECT_TRUE(HasItem(p.SizeList, SizeText(p))) << SizeText(p);
            EXPECT_TRUE(HasItem(p.VideoBitrateList, VideoBitrateText(p.VideoBitrate)));
            EXPECT_TRUE(HasItem(p.FrameRateList, FrameRateText(p.FrameRate))) << FrameRateText(p.FrameRate);
            EXPECT_TRUE(HasItem(p.VideoEnclist, p.VideoEncoder));
        } else {
            EXPECT_EQ(p.Height, 0);
            EXPECT_EQ(p.SizeList, "");
            EXPECT_EQ(p.VideoEnclist, "");
            EXPECT_EQ(p.VideoEncoder, "");
        }
        EXPECT_TRUE(HasItem(p.AudioBitrateList, AudioBitrateText(p.AudioBitrate)))
            << AudioBitrateText(p.AudioBitrate);
        EXPECT_TRUE(HasItem(p.SampleRateList, SampleRateText(p.SampleRate)));
        EXPECT_TRUE(HasItem(p.ChannelsList, ChannelsText(p.Channels)));
        EXPECT_TRUE(HasItem(p.AudioEnclist, p.AudioEncoder));
    }
}

TEST_F(ShippedCatalogue, EveryItemHasTheFormThePanelParses)
{
    // Requires the text to be strictly longer than the unit, so an item that is just " kbps"
    // fails.
    auto endsWith = [](const std::string& s, const std::string& tail) {
        return s.size() > tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
    };
    for (const TFormat& p : Profiles) {
        SCOPED_TRACE(p.Name);
        int w, h;
        int64_t n;
        double d;
        for (const std::string& item : Items(p.SizeList))
            EXPECT_TRUE(ParseSize(item, w, h) && w > 0 && h > 0) << item;
        for (const std::string& item : Items(p.VideoBitrateList))
            EXPECT_TRUE(endsWith(item, " kbps") && ParseInt(BeforeBlank(item), n) && n > 0) << item;
        for (const std::string& item : Items(p.AudioBitrateList)) {
            d = 0;
            EXPECT_TRUE(endsWith(item, " kbps") && ParseLeadingNumber(BeforeBlank(item), d) && d > 0) << item;
        }
        for (const std::string& item : Items(p.FrameRateList))
            EXPECT_TRUE(endsWith(item, " fps") && ParseLeadingNumber(item, d) && d > 0) << item;
        for (const std::string& item : Items(p.SampleRateList))
            EXPECT_TRUE(endsWith(item, " Hz") && ParseInt(BeforeBlank(item), n) && n > 0) << item;
        // A channels item must start with a digit and be either exactly the worded text for that
        // digit, such as "2 Channels Stereo", or a plain integer such as "4".
        for (const std::string& item : Items(p.ChannelsList))
            EXPECT_TRUE(!item.empty() && std::isdigit(static_cast<unsigned char>(item[0])) &&
                        (item == ChannelsText(item[0] - '0') || ParseInt(item, n)))
                << item;
        // Encoder lists only need non-empty items, which catches ",," and trailing commas.
        for (const std::string& list : {p.AudioEnclist, p.VideoEnclist})
            for (const std::string& item : Items(list))
                EXPECT_FALSE(item.empty());
    }
}

// The encoder the conversion asks the library for, from a profile's name
// for it and the output extension.
std::string VideoCodecFor(const TFormat& p, const std::string& name)
{
    // The extension decides first. .mkv always maps to libx264, whatever the name; .mpg maps by
    // its format tag. For .wmv the lowercased name is used as it stands; elsewhere known aliases
    // are mapped and unknown names pass through lowercased, so "XviD" in .avi becomes "libxvid".
    const std::string ext = Lower(p.Extension);
    if (ext == ".mkv")
        return "libx264";
    if (ext == ".mpg") {
        if (Lower(p.FormatTag) == "mpg1")
            return "mpeg1video";
        if (Lower(p.FormatTag) == "mpg2")
            return "mpeg2video";
    }
    const std::string n = Lower(name);
    if (ext == ".wmv")
        return n;
    static const std::map<std::string, std::string> map = {
        {"divx", "mpeg4"}, {"xvid", "libxvid"}, {"wmv3", "wmv2"}, {"x264", "libx264"}, {"h264", "libx264"}};
    auto it = map.find(n);
    return it == map.end() ? n : it->second;
}

std::string AudioCodecFor(const TFormat& p, const std::string& name)
{
    // .wma always maps to wmav2 and .wmv keeps the lowercased name; elsewhere "MP3" becomes
    // libmp3lame and "mp2a" becomes mp2.
    const std::string ext = Lower(p.Extension);
    if (ext == ".wma")
        return "wmav2";
    const std::string n = Lower(name);
    if (ext == ".wmv")
        return n;
    // "libfaac" of the old catalogue is the native AAC encoder.
    static const std::map<std::string, std::string> map = {
        {"aac", "aac"}, {"mp3", "libmp3lame"}, {"mp2a", "mp2"}, {"wma7", "wmav2"}};
    auto it = map.find(n);
    return it == map.end() ? n : it->second;
}

// Deleter for unique_ptr, so the context is freed on every return path of OpenVideo and OpenAudio.
struct CodecContextFree {
    void operator()(AVCodecContext* c) const { ff::avcodec_free_context(&c); }
};

// The conversion takes the supported rate nearest to the profile's.
AVRational NearestRate(const AVRational* rates, double fps)
{
    // The list ends at a rate with numerator 0 and must hold at least one rate. On a tie the
    // earlier rate stays.
    AVRational best = rates[0];
    for (const AVRational* r = rates; r->num != 0; ++r)
        if (std::fabs(av_q2d(*r) - fps) < std::fabs(av_q2d(best) - fps))
            best = *r;
    return best;
}

// Every encoder open in this file goes through CodecLock; the lock is held only for the open.
int OpenLocked(AVCodecContext* c, const AVCodec* codec)
{
    std::lock_guard lock(CodecLock);
    return ff::avcodec_open2(c, codec, nullptr);
}

// Opens the encoder with a picture size, rate and bit rate; empty when it accepts.
std::string OpenVideo(const std::string& codecName, int width, int height, double fps, int64_t bitRate)
{
    // An unknown name, or a name that belongs to an encoder of the other media type, is reported
    // instead of being opened.
    const AVCodec* codec = ff::avcodec_find_encoder_by_name(codecName.c_str());
    if (!codec || codec->type != AVMEDIA_TYPE_VIDEO)
        return "no video encoder " + codecName;
    std::unique_ptr<AVCodecContext, CodecContextFree> c(ff::avcodec_alloc_context3(codec));
    c->width = width;
    c->height = height;
    c->bit_rate = bitRate;
    // Uses the first pixel format the encoder lists, or YUV420P when it lists none.
    c->pix_fmt = codec->pix_fmts ? codec->pix_fmts[0] : AV_PIX_FMT_YUV420P;
    // Numerator and denominator are bounded by 1001000, which leaves room for NTSC-style rates
    // over 1001.
    AVRational rate = ff::av_d2q(fps, 1001000);
    if (codec->supported_framerates) {
        // The nearest rate the encoder supports must be the profile's own.
        rate = NearestRate(codec->supported_framerates, fps);
        // The tolerance is 0.1% of the profile's rate: 30000/1001 against 29.97 passes, but 24
        // against 25 fails.
        if (std::fabs(av_q2d(rate) - fps) > 0.001 * fps)
            return codecName + " has no frame rate " + Shortest(fps);
    }
    c->time_base = av_inv_q(rate);
    c->framerate = rate;
    // A fixed GOP and a single thread are used for every open.
    c->gop_size = 12;
    c->thread_count = 1;
    int error = OpenLocked(c.get(), codec);
    // Returns an empty string on success, so EXPECT_EQ against "" prints the refusal text when an
    // open fails.
    return error < 0 ? codecName + " refuses " + std::to_string(width) + "x" + std::to_string(height) +
                           " at " + Shortest(fps) + " fps: " + ff::ErrorText(error)
                     : "";
}

std::string OpenAudio(const std::string& codecName, int64_t sampleRate, int channels, int64_t bitRate)
{
    const AVCodec* codec = ff::avcodec_find_encoder_by_name(codecName.c_str());
    if (!codec || codec->type != AVMEDIA_TYPE_AUDIO)
        return "no audio encoder " + codecName;
    std::unique_ptr<AVCodecContext, CodecContextFree> c(ff::avcodec_alloc_context3(codec));
    c->sample_rate = static_cast<int>(sampleRate);
    // Fills in the default channel layout for the given count.
    ff::av_channel_layout_default(&c->ch_layout, channels);
    c->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    c->bit_rate = bitRate;
    // The time base is one sample.
    c->time_base = AVRational{1, static_cast<int>(sampleRate)};
    int error = OpenLocked(c.get(), codec);
    return error < 0 ? codecName + " refuses " + std::to_string(sampleRate) + " Hz, " +
                           std::to_string(channels) + " channels, " + std::to_string(bitRate) +
                           " bit/s: " + ff::ErrorText(error)
                     : "";
}

// Collects every item except "default", then adds the chosen encoder when it is real and not
// already listed. For example, list "Default,XviD" with chosen "DivX" gives XviD and DivX.
std::vector<std::string> EncoderNames(const std::string& list, const std::string& chosen)
{
    std::vector<std::string> names;
    for (const std::string& item : Items(list))
        if (Lower(item) != "default")
            names.push_back(item);
    if (!chosen.empty() && Lower(chosen) != "default" && !HasItem(list, chosen))
        names.push_back(chosen);
    return names;
}

TEST_F(ShippedCatalogue, InstalledEncodersAcceptEveryProfilesSettings)
{
    // The libraries must be bound before any ff:: call. Logging is silenced so that refusals show
    // only in the test's messages.
    test::BindConverterLibraries();
    ff::av_log_set_level(AV_LOG_QUIET);
    for (const TFormat& p : Profiles) {
        SCOPED_TRACE(p.Name);
        if (p.Width > 0) {
            // Every size and rate item is tried with the profile's own encoder; only the default
            // values are tried with each listed encoder.
            const std::string video = VideoCodecFor(p, p.VideoEncoder);
            for (const std::string& name : EncoderNames(p.VideoEnclist, p.VideoEncoder))
                EXPECT_EQ(OpenVideo(VideoCodecFor(p, name), p.Width, p.Height, p.FrameRate, p.VideoBitrate), "");
            for (const std::string& item : Items(p.SizeList)) {
                int w = 0, h = 0;
                // An item that does not parse leaves 0x0, and that size is what reaches the
                // encoder.
                ParseSize(item, w, h);
                EXPECT_EQ(OpenVideo(video, w, h, p.FrameRate, p.VideoBitrate), "");
            }
            for (const std::string& item : Items(p.FrameRateList)) {
                double fps = 0;
                ParseLeadingNumber(item, fps);
                EXPECT_EQ(OpenVideo(video, p.Width, p.Height, fps, p.VideoBitrate), "");
            }
        }
        const std::string audio = AudioCodecFor(p, p.AudioEncoder);
        for (const std::string& name : EncoderNames(p.AudioEnclist, p.AudioEncoder))
            EXPECT_EQ(OpenAudio(AudioCodecFor(p, name), p.SampleRate, p.Channels, p.AudioBitrate), "");
        for (const std::string& item : Items(p.SampleRateList))
            EXPECT_EQ(OpenAudio(audio, std::stoll(item), p.Channels, p.AudioBitrate), "");
        for (const std::string& item : Items(p.ChannelsList))
            EXPECT_EQ(OpenAudio(audio, p.SampleRate, item[0] - '0', p.AudioBitrate), "");
        for (const std::string& item : Items(p.AudioBitrateList)) {
            double kbps = 0;
            ParseLeadingNumber(item, kbps);
            // Rounds away the binary error of the decimal: "12.2 kbps" becomes 12200 bit/s.
            EXPECT_EQ(OpenAudio(audio, p.SampleRate, p.Channels, std::llround(kbps * 1000)), "");
        }
    }
}

TEST_F(ShippedCatalogue, ContainerLimitsAreKept)
{
    const std::set<std::string> h263Sizes = {"128*96", "176*144", "352*288", "704*576", "1408*1152"};
    for (const TFormat& p : Profiles) {
        SCOPED_TRACE(p.Name);
        const std::string ext = Lower(p.Extension);
        // FLV carries MP3 only at these rates.
        if (ext == ".flv") {
            EXPECT_TRUE(p.SampleRate == 11025 || p.SampleRate == 22050 || p.SampleRate == 44100);
            for (const std::string& item : Items(p.SampleRateList))
                EXPECT_TRUE(item == "11025 Hz" || item == "22050 Hz" || item == "44100 Hz") << item;
        }
        // 3GP with H.263: only its picture sizes, and narrow-band speech sound.
        if ((ext == ".3gp" || ext == ".3g2") && VideoCodecFor(p, p.VideoEncoder) != "mpeg4") {
            for (const std::string& item : Items(p.SizeList))
                EXPECT_TRUE(h263Sizes.count(item)) << item;
            EXPECT_EQ(p.SampleRate, 8000);
            EXPECT_EQ(p.Channels, 1);
            EXPECT_LE(p.AudioBitrate, 12200);
            EXPECT_EQ(p.SampleRateList, "8000 Hz");
            EXPECT_EQ(p.ChannelsList, "1 Channel Mono");
        }
        // H.264 needs even sizes.
        if (VideoCodecFor(p, p.VideoEncoder) == "libx264")
            for (const std::string& item : Items(p.SizeList)) {
                // Starts at odd values, so an item that fails to parse also fails the evenness
                // check.
                int w = 1, h = 1;
                ParseSize(item, w, h);
                EXPECT_TRUE(w % 2 == 0 && h % 2 == 0) << item;
            }
    }
}

}  // namespace
}  // namespace tessaro
