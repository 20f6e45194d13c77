// TEMPORARY stand-ins; see ProbeEngine.h.
#include "media/probe/ProbeEngine.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <ctime>

#include "platform/core/Format.h"

namespace tessaro {

void TFFLogger::Log(const void*, TLogLevel, const std::string&) {}
TFFLogger& FFLogger()
{
    static TFFLogger logger;
    return logger;
}
TCriticalSection CodecLock;
TFFmpegLoader& FFmpegLoader()
{
    static TFFmpegLoader loader;
    return loader;
}

bool TFFmpegLoader::LoadSet(TLibrarySet set)
{
    static const char* names[] = {"libavcodec.so.59", "libavdevice.so.59", "libavfilter.so.8",
                                  "libavformat.so.59", "libavutil.so.57", "libswscale.so.6",
                                  "libswresample.so.4", "libc.so.6", "libSDL2-2.0.so.0"};
    for (int i = 0; i < ff::LibraryCount; ++i) {
        if (!((set >> i) & 1) || Loaded(i))
            continue;
        void* h = dlopen(names[i], RTLD_NOW);
        if (!h) {
            lastErrMsg_ = dlerror();
            return false;
        }
        ff::BindLibraryExports(i, names[i], h);
        loaded_ |= 1u << i;
    }
    return true;
}

bool WideFileExists(const std::string& name)
{
    struct stat st;
    return stat(name.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}
int64_t WideFileSize(const std::string& name)
{
    struct stat st;
    if (stat(name.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        return -1;
    return st.st_size;
}
std::string FileSizeToStr(int64_t size)
{
    if (size > 1073741824)
        return Format("%.2f GB", size / 1073741824.0);
    if (size > 1048576)
        return Format("%.2f MB", size / 1048576.0);
    if (size > 1024)
        return Format("%.2f KB", size / 1024.0);
    return Format("%d Byte", size);
}
double UnixToDateTime(int64_t seconds) { return seconds / 86400.0 + 25569; }
std::string FormatDateTimeStr(const std::string&, double dateTime)
{
    time_t t = static_cast<time_t>((dateTime - 25569) * 86400 + 0.5);
    struct tm tm;
    gmtime_r(&t, &tm);
    char b[64];
    strftime(b, sizeof b, "%Y-%m-%d %H:%M:%S", &tm);
    return b;
}

std::string OpenErrorText(const std::string& fileName, int code)
{
    if (code == AVERROR(ENOENT))
        return Format("%s: no such file or directory", fileName);
    if (code == AVERROR_INVALIDDATA)
        return Format("%s: Unknown format", fileName);
    return Format("%s: Error while opening file", fileName);
}
std::string DurationToStr(int64_t d)
{
    if (d == AV_NOPTS_VALUE)
        return "N/A";
    return Format("%.2d:%.2d:%.2d.%.3d", d / 1000000 / 60 / 60, d / 1000000 / 60 % 60, d / 1000000 % 60,
                  (d % 1000000) * 1000 / 1000000);
}
std::string CodecNameText(const AVCodecParameters* parameters, bool)
{
    const AVCodec* codec = ff::avcodec_find_decoder(parameters->codec_id);
    if (codec)
        return Format("%s(%s)", codec->name, codec->long_name ? codec->long_name : "");
    return Format("0x%.4x", parameters->codec_tag);
}
std::string GetMetadataValue(const AVDictionary* metadata, const std::string& key, const std::string& def)
{
    const AVDictionaryEntry* e = ff::av_dict_get(metadata, key.c_str(), nullptr, 0);
    return e ? e->value : def;
}

void ResetPictureConverter(TPictureConverter& c)
{
    delete c.Bitmap;
    c.Bitmap = nullptr;
    if (c.ToRGB)
        ff::sws_freeContext(c.ToRGB);
    c.ToRGB = nullptr;
}
bool PictureToBitmap(TPictureConverter& c, uint8_t* const data[4], const int linesize[4], int pixFmt, int height,
                     int width)
{
    if (!c.Bitmap)
        c.Bitmap = new TBitmap;
    c.Bitmap->SetSize(width, height);
    c.ToRGB = ff::sws_getCachedContext(c.ToRGB, width, height, AVPixelFormat(pixFmt), width, height,
                                       AV_PIX_FMT_BGR24, 4, nullptr, nullptr, nullptr);
    if (!c.ToRGB)
        return false;
    uint8_t* dst[4] = {c.Bitmap->ScanLine(0), nullptr, nullptr, nullptr};
    int dstLines[4] = {-c.Bitmap->Stride(), 0, 0, 0};
    ff::sws_scale(c.ToRGB, data, linesize, 0, height, dst, dstLines);
    return true;
}

std::string ToFFmpegFileName(const std::string& name) { return name; }
std::string FFmpegFileNameToWide(const std::string& text) { return text; }
int OpenInputFile(AVFormatContext** context, const std::string& fileName, const AVInputFormat* format)
{
    return ff::avformat_open_input(context, fileName.c_str(), format, nullptr);
}
void CloseInputFile(AVFormatContext** context) { ff::avformat_close_input(context); }

}  // namespace tessaro
