// Time per picture of PictureToBitmap: the direct row copy of a bitmap-shaped
// BGR picture against a YUV 4:2:0 picture that needs the scaler.
#include <chrono>
#include <cstdio>
#include <vector>

#include "engine/codec/PictureConverter.h"
#include "engine/loader/FFmpegLoader.h"

using namespace tessaro;

namespace {

double MicrosecondsPerPicture(TPictureConverter& converter, const TPicture& picture, int pixFmt, int width,
                              int height, int rounds)
{
    // The call passes height before width, and this untimed first call keeps the converter's
    // allocation out of the average.
    PictureToBitmap(converter, picture, pixFmt, height, width);  // first use allocates
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i)
        PictureToBitmap(converter, picture, pixFmt, height, width);
    std::chrono::duration<double, std::micro> elapsed = std::chrono::steady_clock::now() - start;
    // Total microseconds over the rounds, so each figure is a mean per picture.
    return elapsed.count() / rounds;
}

}  // namespace

int main()
{
    FFmpegLoader().SetLibraryPath(TESSARO_LIBAV_DIR);
    if (!FFmpegLoader().LoadSet(ProbeLibraries)) {
        std::fprintf(stderr, "%s\n", FFmpegLoader().LastErrMsg().c_str());
        return 1;
    }
    const int width = 1280, height = 720, rounds = 200;
    // Rows use TBitmap's stride, so the BGR picture has the bitmap's own row layout, the
    // direct-copy case; every byte is 90.
    std::vector<uint8_t> bgr(static_cast<size_t>(TBitmap::StrideFor(width)) * height, 90);
    TPicture direct;
    direct.data[0] = bgr.data();
    direct.linesize[0] = TBitmap::StrideFor(width);

    // Each chroma plane is 640x360, a quarter of the luma samples, with rows of 640 bytes.
    std::vector<uint8_t> y(width * height, 120), u(width * height / 4, 100), v(width * height / 4, 160);
    TPicture yuv;
    yuv.data[0] = y.data();
    yuv.data[1] = u.data();
    yuv.data[2] = v.data();
    yuv.linesize[0] = width;
    yuv.linesize[1] = yuv.linesize[2] = width / 2;

    // One converter serves both cases; each case's first call comes before its timing starts.
    TPictureConverter converter;
    std::printf("direct copy 1280x720 BGR24: %.1f us/picture\n",
                MicrosecondsPerPicture(converter, direct, AV_PIX_FMT_BGR24, width, height, rounds));
    std::printf("convert 1280x720 YUV420P:   %.1f us/picture\n",
                MicrosecondsPerPicture(converter, yuv, AV_PIX_FMT_YUV420P, width, height, rounds));
    return 0;
}
