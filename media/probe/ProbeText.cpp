/*
 * Builds the parts of the probe's information text: one summary line per stream, metadata blocks
 * whose ID3 frame names are shown as common key names, program names, rates and times.
 * TransientCodecContext gives the codec-dependent parts a short-lived context built from the
 * stream's parameters, freed when the returned pointer goes. All of it reads the demuxer's
 * structures without changing them.
 */
#include "media/probe/ProbeText.h"

#include <cmath>
#include <cstring>
#include <cstdlib>
#include <memory>

#include "engine/loader/FFmpegApi.h"
#include "engine/codec/CodecTexts.h"
#include "engine/codec/DisplayRotation.h"
#include "engine/codec/TimeStamps.h"
#include "platform/core/Format.h"

namespace tessaro {

namespace {

struct KeyName {
    const char* key;
    const char* shown;
};

// ID3v2.2, v2.3 and v2.4 frame names of the common tags.
constexpr KeyName kMetadataKeys[] = {
    {"TALB", "album"},   {"TAL", "album"},      {"TCOM", "composer"},  {"TCON", "genre"},
    {"TCO", "genre"},    {"TCOP", "copyright"}, {"TDRL", "date"},      {"TENC", "encoder"},
    {"TEN", "encoder"},  {"TIT2", "title"},     {"TSOT", "titlesort"}, {"TT2", "title"},
    {"TLAN", "language"}, {"TPE1", "artist"},   {"TP1", "artist"},     {"TPOS", "disc"},
    {"TPUB", "publisher"}, {"TRCK", "track"},   {"TRK", "track"},      {"TSOA", "albumsort"},
    {"TSOP", "authorsort"}, {"TYER", "year"},
};

// ASCII letters only, independent of the locale, unlike tolower.
std::string Lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Empty for an absent key or a null value.
std::string MetadataValue(const AVDictionary* metadata, const char* key)
{
    const AVDictionaryEntry* entry = ff::av_dict_get(metadata, key, nullptr, 0);
    return entry && entry->value ? entry->value : "";
}

// Avcodec_string writes at most the 256 bytes of the buffer, terminator included; empty when no
// context can be built.
std::string CodecDescription(const AVCodecParameters* parameters)
{
    AVCodecContextPtr context = TransientCodecContext(parameters);
    if (!context)
        return "";
    char buffer[256] = {0};
    ff::avcodec_string(buffer, sizeof buffer, context.get(), 0);
    return buffer;
}

}  // namespace

// Null when allocation or the parameter copy fails; callers test the pointer.
AVCodecContextPtr TransientCodecContext(const AVCodecParameters* parameters)
{
    AVCodecContextPtr context(ff::avcodec_alloc_context3(nullptr));
    if (context && ff::avcodec_parameters_to_context(context.get(), parameters) < 0)
        context.reset();
    return context;
}

// Exact, case-sensitive match: "TIT2" becomes "title", while unknown keys pass through unchanged.
std::string ConvertMetadataKey(const std::string& key)
{
    for (const auto& k : kMetadataKeys)
        if (key == k.key)
            return k.shown;
    return key;
}

// A dictionary holding only "language" prints nothing, since the stream line already shows the
// language; otherwise that entry is skipped among the rest.
void AppendMetadataBlock(TTextLines& lines, const std::string& prefix, const AVDictionary* metadata)
{
    if (metadata == nullptr)
        return;
    int count = ff::av_dict_count(metadata);
    if (count == 0)
        return;
    if (count == 1 && ff::av_dict_get(metadata, "language", nullptr, 0) != nullptr)
        return;
    lines.push_back(prefix + "Metadata:");
    const AVDictionaryEntry* entry = nullptr;
    // An empty key with AV_DICT_IGNORE_SUFFIX matches every entry; passing the previous entry
    // walks the dictionary in order.
    while ((entry = ff::av_dict_get(metadata, "", entry, AV_DICT_IGNORE_SUFFIX)) != nullptr) {
        if (std::strcmp(entry->key, "language") == 0)
            continue;
        // The key is padded to 16 columns after two more spaces of indent.
        lines.push_back(Format("%s  %-16s: %s", prefix, ConvertMetadataKey(entry->key),
                               entry->value ? entry->value : ""));
    }
}

// Rounding to hundredths picks the form: 29.97 gives ", 29.97 fps", 25 gives ", 25 fps", and 90000
// (a multiple of 1000) gives ", 90k tbn". Empty for a zero term or a non-finite value.
std::string RateText(AVRational rate, const std::string& unit)
{
    if (rate.num == 0 || rate.den == 0)
        return "";
    double v = av_q2d(rate);
    double hundredths = std::nearbyint(v * 100);
    if (!std::isfinite(hundredths))
        return "";
    auto scaled = static_cast<int64_t>(hundredths);
    if (scaled % 100 != 0)
        return Format(", %3.2f %s", v, unit);
    if (scaled % 100000 != 0)
        return Format(", %1.0f %s", v, unit);
    return Format(", %1.0fk %s", v / 1000, unit);
}

// Unsigned negation also covers the most negative value, which has no positive int64 counterpart;
// -1500000 gives "-1.500000".
std::string SecondsText(int64_t microseconds)
{
    // Split the magnitude: integer division would put the sign on both parts.
    uint64_t magnitude = microseconds < 0 ? 0 - static_cast<uint64_t>(microseconds)
                                          : static_cast<uint64_t>(microseconds);
    return Format("%s%u.%.6u", microseconds < 0 ? "-" : "", magnitude / 1000000, magnitude % 1000000);
}

// Terms in order: index, the id in lowercase hex when the demuxer shows ids, language, reduced
// time base, codec, PAR and DAR when the stream's pixel aspect differs from the codec's, rates for
// real video, then start and duration.
std::string StreamLine(const AVFormatContext* context, int index)
{
    const AVStream* stream = context->streams[index];
    const AVCodecParameters* parameters = stream->codecpar;
    std::string line = Format("Stream #%d", index);
    if (context->iformat && (context->iformat->flags & AVFMT_SHOW_IDS))
        line += "[0x" + Lower(Format("%x", stream->id)) + "]";
    std::string language = MetadataValue(stream->metadata, "language");
    if (!language.empty())
        line += "(" + language + ")";

    // Repaired on a copy: the stream may belong to another component.
    const AVRational base = RepairedTimeBase(stream->time_base);
    // Reduced by the gcd, so 2/50 reads 1/25; a zero gcd (both terms zero) is replaced by 1 to
    // avoid dividing by zero.
    int64_t gcd = ff::av_gcd(base.num, base.den);
    if (gcd == 0)
        gcd = 1;
    line += Format(", %d/%d", base.num / gcd, base.den / gcd);
    // A cover picture is no video: its line must not read as one, and its
    // rates (one picture) mean nothing.
    const bool cover = IsAttachedPicture(stream);
    std::string codec = CodecDescription(parameters);
    const std::string videoKind = "Video: ";
    // Rfind at position 0 is a prefix test.
    if (cover && codec.rfind(videoKind, 0) == 0)
        codec = "Attached pic: " + codec.substr(videoKind.size());
    line += ": " + codec;

    AVRational streamRatio = stream->sample_aspect_ratio;
    if (streamRatio.num != 0 && av_cmp_q(streamRatio, parameters->sample_aspect_ratio) != 0) {
        int darNum = 0, darDen = 0;
        // DAR is width × PAR num : height × PAR den, reduced with terms up to 1024×1024: 720×576
        // with 16:15 gives 11520:8640, which reduces to 4:3.
        ff::av_reduce(&darNum, &darDen, int64_t{parameters->width} * streamRatio.num,
                      int64_t{parameters->height} * streamRatio.den, 1024 * 1024);
        line = Format("%s, PAR %d:%d DAR %d:%d", line, streamRatio.num, streamRatio.den, darNum, darDen);
    }

    if (parameters->codec_type == AVMEDIA_TYPE_VIDEO && !cover) {
        line += RateText(stream->avg_frame_rate, "fps");
        line += RateText(stream->r_frame_rate, "tbr");
        // Tbn is the inverse of the time base, so 1/90000 shows as "90k tbn".
        line += RateText(AVRational{base.den, base.num}, "tbn");
        // The codec time base is gone from the library: its "tbc" term is unknown.
    }

    // Start is printed in seconds, duration as hh:mm:ss.mmm.
    if (stream->start_time != AV_NOPTS_VALUE)
        line += ", StartTime: " + SecondsText(ToMicroseconds(stream->start_time, base));
    if (stream->duration == AV_NOPTS_VALUE)
        line += ", Duration: N/A";
    else
        line += ", Duration: " + DurationToStr(ToMicroseconds(stream->duration, base));
    return line;
}

// Each part prefers the current key, then the older one, else N/A; a program with no metadata
// reads "N/A@N/A".
std::string ProgramNameText(const AVProgram* program)
{
    auto pick = [program](const char* current, const char* old) {
        std::string value = MetadataValue(program->metadata, current);
        if (value.empty())
            value = MetadataValue(program->metadata, old);
        return value.empty() ? std::string("N/A") : value;
    };
    return pick("service_provider", "provider_name") + "@" + pick("service_name", "name");
}

}  // namespace tessaro
