// TEMPORARY stand-ins; see ProbeEngine.h.
#include "media/probe/ProbeEngine.h"


#include "platform/core/Format.h"

namespace tessaro {

// Only a missing file and unrecognised data get their own text; every other code gives the generic
// message.
std::string OpenErrorText(const std::string& fileName, int code)
{
    if (code == AVERROR(ENOENT))
        return Format("%s: no such file or directory", fileName);
    if (code == AVERROR_INVALIDDATA)
        return Format("%s: Unknown format", fileName);
    return Format("%s: Error while opening file", fileName);
}
// D is in microseconds: 3723500000 gives 01:02:03.500 (3723 whole seconds, and a remainder of
// 500000 µs read as 500 ms).
std::string DurationToStr(int64_t d)
{
    if (d == AV_NOPTS_VALUE)
        return "N/A";
    return Format("%.2d:%.2d:%.2d.%.3d", d / 1000000 / 60 / 60, d / 1000000 / 60 % 60, d / 1000000 % 60,
                  (d % 1000000) * 1000 / 1000000);
}
// Uses the decoder's name and long name; when no decoder is known it falls back to the codec tag
// as four hex digits.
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

// Both members are null afterwards, so a second call frees nothing twice.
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
    // On failure the bitmap keeps its new size but holds no picture.
    if (!c.ToRGB)
        return false;
    uint8_t* dst[4] = {c.Bitmap->ScanLine(0), nullptr, nullptr, nullptr};
    int dstLines[4] = {-c.Bitmap->Stride(), 0, 0, 0};
    ff::sws_scale(c.ToRGB, data, linesize, 0, height, dst, dstLines);
    return true;
}

}  // namespace tessaro
