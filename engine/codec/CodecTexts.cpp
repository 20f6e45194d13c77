/*
 * Turns library results into text for the user: durations, open errors, codec names, media kinds
 * and metadata values. OpenErrorText picks a printf-style template by error code through
 * TextForCode and puts the file name into it. Only an invalid-data error can cost a fresh probe of
 * the file, through ProbeFormat, and only when the caller brings no probe result. Everything else
 * is a lookup over the context, codec tables and dictionary it is given.
 */
#include "engine/codec/CodecTexts.h"
#include "platform/core/TextTrim.h"

#include "engine/io/FFmpegFileName.h"
#include "engine/io/FormatIO.h"
#include "engine/io/UnicodeIO.h"
#include "platform/core/Format.h"

namespace tessaro {
namespace {

// A null text reads as empty, so a codec with no long name gets its short name alone.
std::string Trimmed(const char* text) { return Trim(text ? text : ""); }

// Whether the library recognises the format of the file FileName names.
TFormatProbe ProbeFormat(const std::string& fileName)
{
    // Without the Unicode I/O layer the file cannot be read, so the answer stays Unknown and the
    // message becomes "Unknown format".
    if (!UnicodeIOReady())
        return TFormatProbe::Unknown;
    AVIOContext* pb = nullptr;
    const std::string path = FFmpegFileNameToWide(fileName);
    if (OpenUnicodeIO(&pb, path, AVIO_FLAG_READ) < 0)
        return TFormatProbe::Unknown;
    TUnicodeIOPtr io(pb);
    return ProbeInputData(pb, path);
}

constexpr char UnknownFormatText[] = "%s: Unknown format";
constexpr char ParsingHeaderText[] = "%s: Error while parsing header";

const char* TextForCode(const std::string& fileName, int code, TFormatProbe probed)
{
    // Only this code consults the probe. None means the caller did not probe, so the file is read
    // now; a file that will not open probes as Unknown and so gives "Unknown format".
    if (code == AVERROR_INVALIDDATA) {
        // The library answers unknown, empty and garbage files alike.
        if (probed == TFormatProbe::None)
            probed = ProbeFormat(fileName);
        return probed == TFormatProbe::Recognised ? ParsingHeaderText : UnknownFormatText;
    }
    if (code == ProtocolNotAllowedError)
        return "%s: Protocol not allowed";
    if (code == AVERROR(EILSEQ) || code == AVERROR_DEMUXER_NOT_FOUND)
        return UnknownFormatText;
    // The text is used as a format with the file name as its one argument, so each %% comes out as
    // a single % in the message.
    if (code == AVERROR(EDOM))
        return "%s: Incorrect image filename syntax.\r\n"
               "Use '%%d' to specify the image number:\r\n"
               "  for img1.jpg, img2.jpg, ..., use 'img%%d.jpg';\r\n"
               "  for img001.jpg, img002.jpg, ..., use 'img%%03d.jpg'.";
    if (code == AVERROR(EINVAL))
        return ParsingHeaderText;
    if (code == AVERROR(ENOMEM))
        return "%s: memory allocation error occurred";
    if (code == AVERROR(EIO) || code == AVERROR_EOF)
        return "%s: I/O error occurred\r\nUsually that means that input file is truncated and/or corrupted.";
    if (code == AVERROR(ENOENT))
        return "%s: no such file or directory";
    return "%s: Error while opening file";
}

}  // namespace

std::string DurationToStr(int64_t d)
{
    if (d == AV_NOPTS_VALUE)
        return "N/A";
    // Integer division drops the remainder: 3723456789 µs gives 3723 seconds, read as 01:02:03.
    // The remaining 456789 µs, times 1000 and divided by 1000000, give 456, so the result is
    // "01:02:03.456".
    const int64_t seconds = d / 1000000;
    return Format("%.2d:%.2d:%.2d.%.3d", seconds / 60 / 60, seconds / 60 % 60, seconds % 60,
                  d % 1000000 * 1000 / 1000000);
}

std::string OpenErrorText(const std::string& fileName, int errorCode, TFormatProbe probed)
{
    return Format(TextForCode(fileName, errorCode, probed), fileName);
}

std::string CodecNameText(const AVCodecContext* context, bool encoder)
{
    // When the bound library has no codec for this id in the direction asked, the name falls back
    // to the id or tag below.
    const AVCodec* codec = encoder ? ff::avcodec_find_encoder(context->codec_id)
                                   : ff::avcodec_find_decoder(context->codec_id);
    if (codec != nullptr) {
        const std::string longName = Trimmed(codec->long_name);
        if (longName.empty())
            return codec->name;
        return Format("%s(%s)", codec->name, longName);
    }
    if (context->codec_id == AV_CODEC_ID_MPEG2TS)
        return "mpeg2ts";
    const uint32_t tag = context->codec_tag;
    bool printable = true;
    std::string letters;
    // Bytes are read lowest first, so a tag of 0x34363248 gives "H264 / 0x34363248". A tag with
    // any byte outside printable ASCII is shown in hex alone, so 0 gives "0x0000".
    for (int i = 0; i < 4; ++i) {
        const char c = static_cast<char>((tag >> (8 * i)) & 0xFF);
        printable = printable && c >= 32 && c <= 126;
        letters += c;
    }
    if (printable)
        return Format("%s / 0x%.4X", letters, tag);
    return Format("0x%.4x", tag);
}

std::string MediaTypeName(int kind)
{
    switch (kind) {
    case AVMEDIA_TYPE_VIDEO: return "Video";
    case AVMEDIA_TYPE_AUDIO: return "Audio";
    case AVMEDIA_TYPE_DATA: return "Data";
    case AVMEDIA_TYPE_SUBTITLE: return "Subtitle";
    case AVMEDIA_TYPE_ATTACHMENT: return "Attachment";
    default: return "Unknown";
    }
}

std::string GetMetadataValue(const AVDictionary* metadata, const std::string& key, const std::string& defaultValue)
{
    if (metadata == nullptr)
        return defaultValue;
    const AVDictionaryEntry* entry = ff::av_dict_get(metadata, key.c_str(), nullptr, 0);
    return entry != nullptr && entry->value != nullptr ? entry->value : defaultValue;
}

}  // namespace tessaro
