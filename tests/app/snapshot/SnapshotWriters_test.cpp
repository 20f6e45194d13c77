// Snapshots of a known frame in every format, read back by readers that
// share no code with the writers, and the save parameters read from the
// files' own headers.
#include "app/snapshot/SnapshotWriter.h"
#include "app/snapshot/Snapshot.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QImageReader>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "TestMedia.h"
#include "support/BoundLibraries.h"
#include "engine/codec/FFmpegPtr.h"
#include "media/probe/AVProbe.h"
#include "platform/core/Bitmap.h"
#include "platform/core/Exceptions.h"

namespace tessaro {
namespace {

// 16 levels of red across and of green down, blue following red: 256
// colours in blocks, with red and blue telling the channel order apart.
TBitmap PaletteFrame()
{
    constexpr int width = 161, height = 97;  // odd sizes: rows are padded
    TBitmap frame(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t r = 17u * static_cast<uint32_t>(x * 16 / width);
            const uint32_t g = 17u * static_cast<uint32_t>(y * 16 / height);
            const uint32_t b = 255u - r / 2;
            frame.SetPixel(x, y, r | g << 8 | b << 16);
        }
    return frame;
}

// A picture as the player shows one: the first frame of a generated clip
// (odd size, so rows are padded).
TBitmap VideoFrame()
{
    TAVProbe probe;
    TBitmap frame;
    EXPECT_TRUE(probe.LoadAVLib(test::LibAVPath())) << probe.LastErrMsg();
    EXPECT_TRUE(probe.LoadFile(test::MediaPath("odd_321x241.mp4"))) << probe.LastErrMsg();
    EXPECT_TRUE(probe.DecodeNextFrame()) << probe.LastErrMsg();
    EXPECT_TRUE(probe.AssignPictureTo(frame)) << probe.LastErrMsg();
    return frame;
}

std::vector<uint8_t> ReadBytes(const std::string& fileName)
{
    std::ifstream in(fileName, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TBitmap FromQImage(const QImage& loaded)
{
    const QImage image = loaded.convertToFormat(QImage::Format_RGB888);
    TBitmap result(image.width(), image.height());
    for (int y = 0; y < image.height(); ++y) {
        const uchar* rgb = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x)
            result.SetPixel(x, y, rgb[x * 3] | rgb[x * 3 + 1] << 8 | rgb[x * 3 + 2] << 16);
    }
    return result;
}

TBitmap ReadWithQt(const std::string& fileName, const char* format)
{
    QImageReader reader(QString::fromStdString(fileName), format);
    QImage image = reader.read();
    EXPECT_FALSE(image.isNull()) << fileName << ": " << reader.errorString().toStdString();
    return FromQImage(image);
}

// The whole file as one packet for FFmpeg's image decoder.
TBitmap ReadWithFFmpeg(const std::string& fileName, AVCodecID codecId)
{
    TBitmap result;
    std::vector<uint8_t> bytes = ReadBytes(fileName);
    const AVCodec* codec = ff::avcodec_find_decoder(codecId);
    AVCodecContextPtr context(ff::avcodec_alloc_context3(codec));
    {
        std::lock_guard lock(CodecLock);
        EXPECT_EQ(ff::avcodec_open2(context.get(), codec, nullptr), 0);
    }
    AVPacketPtr packet(ff::av_packet_alloc());
    AVFramePtr frame(ff::av_frame_alloc());
    EXPECT_EQ(ff::av_new_packet(packet.get(), static_cast<int>(bytes.size())), 0);
    std::copy(bytes.begin(), bytes.end(), packet->data);
    EXPECT_EQ(ff::avcodec_send_packet(context.get(), packet.get()), 0);
    ff::avcodec_send_packet(context.get(), nullptr);
    if (ff::avcodec_receive_frame(context.get(), frame.get()) != 0) {
        ADD_FAILURE() << fileName << " does not decode";
        return result;
    }
    const bool rgb = frame->format == AV_PIX_FMT_RGB24;
    EXPECT_TRUE(rgb || frame->format == AV_PIX_FMT_BGR24)
        << ff::av_get_pix_fmt_name(static_cast<AVPixelFormat>(frame->format));
    result.SetSize(frame->width, frame->height);
    for (int y = 0; y < frame->height; ++y) {
        const uint8_t* p = frame->data[0] + static_cast<ptrdiff_t>(y) * frame->linesize[0];
        for (int x = 0; x < frame->width; ++x, p += 3) {
            const uint32_t r = rgb ? p[0] : p[2], g = p[1], b = rgb ? p[2] : p[0];
            result.SetPixel(x, y, r | g << 8 | b << 16);
        }
    }
    return result;
}

struct TDifference {
    int MaxChannel = 0;
    double Psnr_dB = INFINITY;
};

TDifference Compare(const TBitmap& expected, const TBitmap& actual)
{
    TDifference d;
    EXPECT_EQ(actual.Width(), expected.Width());
    EXPECT_EQ(actual.Height(), expected.Height());
    if (actual.Width() != expected.Width() || actual.Height() != expected.Height()) {
        d.MaxChannel = 255;
        d.Psnr_dB = 0;
        return d;
    }
    double squares = 0;
    for (int y = 0; y < expected.Height(); ++y)
        for (int x = 0; x < expected.Width() * 3; ++x) {
            const int diff = std::abs(expected.ScanLine(y)[x] - actual.ScanLine(y)[x]);
            d.MaxChannel = std::max(d.MaxChannel, diff);
            squares += double(diff) * diff;
        }
    const double mse = squares / (double(expected.Width()) * expected.Height() * 3);
    if (mse > 0)
        d.Psnr_dB = 10 * std::log10(255.0 * 255.0 / mse);
    return d;
}

class SnapshotWriters : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        test::BindConverterLibraries();
        frame_ = VideoFrame();
        paletteFrame_ = PaletteFrame();
    }

    void SetUp() override
    {
        // A folder and names with bytes above 0x7F: written as they are.
        folder_ = test::MakeScratchFolder("snapshot") + "/Schnappschüsse-日本";
        std::filesystem::create_directory(folder_);
    }

    std::string Save(TSnapshotFormat format, const TBitmap& frame)
    {
        const std::string name =
            folder_ + "/clip-äöü_" + std::to_string(++saved_) + SnapshotExtension(format);
        auto writer = SnapshotWriterForFile(name);
        EXPECT_TRUE(writer);
        if (writer)
            writer->Write(frame, name);
        EXPECT_TRUE(std::filesystem::exists(name)) << name;
        return name;
    }
    std::string Save(TSnapshotFormat format) { return Save(format, frame_); }

    std::string folder_;
    int saved_ = 0;
    static inline TBitmap frame_;
    static inline TBitmap paletteFrame_;
};

TEST_F(SnapshotWriters, LosslessFormatsReadBackExactly)
{
    ASSERT_GT(frame_.Width(), 0);
    for (const TBitmap* frame : {&frame_, &paletteFrame_}) {
        EXPECT_EQ(Compare(*frame, ReadWithQt(Save(sfPNG, *frame), "png")).MaxChannel, 0) << "PNG";
        EXPECT_EQ(Compare(*frame, ReadWithQt(Save(sfBMP, *frame), "bmp")).MaxChannel, 0) << "BMP";
        EXPECT_EQ(Compare(*frame, ReadWithFFmpeg(Save(sfTIFF, *frame), AV_CODEC_ID_TIFF)).MaxChannel,
                  0)
            << "TIFF";
        EXPECT_EQ(Compare(*frame, ReadWithFFmpeg(Save(sfTGA, *frame), AV_CODEC_ID_TARGA)).MaxChannel,
                  0)
            << "TGA";
    }
}

TEST_F(SnapshotWriters, JpegKeepsTheFrameAbove40dBAndCarries300Dpi)
{
    const std::string name = Save(sfJPEG);
    const TDifference d = Compare(frame_, ReadWithQt(name, "jpeg"));
    EXPECT_GT(d.Psnr_dB, 40.0);
    EXPECT_GT(d.MaxChannel, 0) << "a JPEG is not expected to be exact";

    // SOI, then the JFIF segment: units 1 (dots per inch), X and Y density.
    const std::vector<uint8_t> b = ReadBytes(name);
    ASSERT_GE(b.size(), 18u);
    EXPECT_EQ(b[0], 0xFF);
    EXPECT_EQ(b[1], 0xD8);
    EXPECT_EQ(b[2], 0xFF);
    EXPECT_EQ(b[3], 0xE0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[6]), 5), std::string("JFIF\0", 5));
    EXPECT_EQ(b[13], 1);
    EXPECT_EQ(b[14] << 8 | b[15], 300);
    EXPECT_EQ(b[16] << 8 | b[17], 300);
}

// The value of a tag of the first directory, read from the file's bytes.
int TiffTag(const std::vector<uint8_t>& b, int tag)
{
    const bool little = b[0] == 'I';
    auto u16 = [&](size_t at) { return little ? b[at] | b[at + 1] << 8 : b[at] << 8 | b[at + 1]; };
    auto u32 = [&](size_t at) {
        return little ? uint32_t(u16(at)) | uint32_t(u16(at + 2)) << 16
                      : uint32_t(u16(at)) << 16 | uint32_t(u16(at + 2));
    };
    const size_t ifd = u32(4);
    const int count = u16(ifd);
    for (int i = 0; i < count; ++i) {
        const size_t entry = ifd + 2 + 12 * static_cast<size_t>(i);
        if (u16(entry) == tag)
            return u16(entry + 8);  // a SHORT value sits in the first bytes of the field
    }
    return -1;
}

TEST_F(SnapshotWriters, TiffIsLzwCompressed)
{
    const std::vector<uint8_t> b = ReadBytes(Save(sfTIFF));
    ASSERT_GE(b.size(), 8u);
    ASSERT_TRUE((b[0] == 'I' && b[1] == 'I') || (b[0] == 'M' && b[1] == 'M'));
    EXPECT_EQ(TiffTag(b, 259), 5) << "compression LZW";
    EXPECT_EQ(TiffTag(b, 262), 2) << "photometric RGB";
}

TEST_F(SnapshotWriters, GifStaysWithinItsPaletteError)
{
    // giflib quantises on 5 bits per channel; the known frame's 256 colours
    // each keep an entry, so no channel is off by more than the dropped bits.
    const TDifference d = Compare(paletteFrame_, ReadWithQt(Save(sfGIF, paletteFrame_), "gif"));
    EXPECT_LE(d.MaxChannel, 7);
    EXPECT_GT(d.Psnr_dB, 35.0);
}

TEST_F(SnapshotWriters, FailuresRaiseAndLoseNothing)
{
    // A missing folder.
    ASSERT_GT(frame_.Width(), 0);
    for (int format = 0; format < SnapshotFormatCount; ++format) {
        const std::string name = folder_ + "/missing/shot_1" + SnapshotExtension(format);
        EXPECT_THROW(SnapshotWriterForFile(name)->Write(frame_, name), Exception) << name;
    }
    // An existing file is never replaced, and a failed write leaves no file.
    for (int format = 0; format < SnapshotFormatCount; ++format) {
        const std::string name = folder_ + "/taken" + SnapshotExtension(format);
        std::ofstream(name) << "earlier";
        EXPECT_THROW(SnapshotWriterForFile(name)->Write(frame_, name), Exception) << name;
        EXPECT_EQ(ReadBytes(name).size(), 7u) << name;

        const std::string empty = folder_ + "/empty" + SnapshotExtension(format);
        EXPECT_THROW(SnapshotWriterForFile(empty)->Write(TBitmap(), empty), Exception) << empty;
        EXPECT_FALSE(std::filesystem::exists(empty)) << empty;
    }
    EXPECT_EQ(SnapshotWriterForFile(folder_ + "/shot.xyz"), nullptr);
    EXPECT_EQ(SnapshotWriterForFile(folder_ + "/shot"), nullptr);
}

TEST_F(SnapshotWriters, SnapshotsInARowAreNumberedAndAMissingFolderRaises)
{
    // Format 3: ".TIFF", LZW; two in a row of the same file are _1 and _2.
    const TSnapshotName first = SaveSnapshot(frame_, folder_, "/v/trip.avi", sfTIFF, 0);
    EXPECT_EQ(first.FileName, folder_ + "/trip_1.TIFF");
    EXPECT_EQ(first.Number, 1);
    EXPECT_EQ(TiffTag(ReadBytes(first.FileName), 259), 5);
    const TSnapshotName second = SaveSnapshot(frame_, folder_ + "/", "/v/trip.avi", sfTIFF, 1);
    EXPECT_EQ(second.FileName, folder_ + "/trip_2.TIFF");

    // The counter set back to 0 skips both names instead of replacing one.
    const auto before = std::filesystem::last_write_time(first.FileName);
    const TSnapshotName third = SaveSnapshot(frame_, folder_, "/v/trip.avi", sfTIFF, 0);
    EXPECT_EQ(third.FileName, folder_ + "/trip_3.TIFF");
    EXPECT_EQ(third.Number, 3);
    EXPECT_EQ(std::filesystem::last_write_time(first.FileName), before);

    EXPECT_THROW(SaveSnapshot(frame_, folder_ + "/missing", "/v/trip.avi", sfJPEG, 0), Exception);
    EXPECT_THROW(SaveSnapshot(frame_, folder_, "/v/trip.avi", 6, 0), Exception);
}

}  // namespace
}  // namespace tessaro

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
