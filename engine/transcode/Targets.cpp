// Targets: the codecs, container, picture, rates and mux settings of a disc or
// camcorder standard, in its PAL, NTSC or film variant.
#include <cmath>

#include "engine/transcode/CustomFFmpeg.h"
#include "engine/logger/FFLogger.h"

namespace tessaro {
namespace {

// The video norm of a target. FILM takes NTSC's picture sizes and GOP and differs only in the
// frame rate that FrameRateOf gives.
enum class TNorm { PAL, NTSC, FILM };

const char* FrameRateOf(TNorm norm)
{
    switch (norm) {
    case TNorm::PAL: return "25";
    case TNorm::NTSC: return "30000/1001";
    case TNorm::FILM: return "24000/1001";
    }
    // Reached only for a value outside the enum.
    return "25";
}

// Frames per 1000 seconds, rounded halves to even; 0 when not a number.
long RateTimes1000(int num, int den)
{
    if (den == 0)
        return 0;
    // Example: 30000/1001 gives 29970.03, stored as 29970; 24000/1001 gives 23976.
    double value = static_cast<double>(num) * 1000.0 / den;
    return std::isfinite(value) ? std::lrint(value) : 0;
}

// Both NTSC-family rates, 23.976 included, map to NTSC, so FILM is chosen only by name or as the
// default. Any other rate leaves norm alone and returns false.
bool NormOfRate(long fr, TNorm& norm)
{
    if (fr == 25000) {
        norm = TNorm::PAL;
        return true;
    }
    if (fr == 29970 || fr == 23976) {
        norm = TNorm::NTSC;
        return true;
    }
    return false;
}

}  // namespace

// Trims blanks, then splits off a norm prefix: "pal-dvd" becomes target "dvd" with norm "pal",
// while a bare "dvd" detects the norm and falls back to NTSC. The prefixes are matched with case.
void TCustomFFmpeg::SetTargetText(const std::string& value)
{
    size_t first = value.find_first_not_of(" \t\r\n");
    size_t last = value.find_last_not_of(" \t\r\n");
    std::string text = first == std::string::npos ? "" : value.substr(first, last - first + 1);
    std::string norm = "auto";
    std::string target = text;
    if (text.rfind("pal-", 0) == 0) {
        norm = "pal";
        target = text.substr(4);
    } else if (text.rfind("ntsc-", 0) == 0) {
        norm = "ntsc";
        target = text.substr(5);
    } else if (text.rfind("film-", 0) == 0) {
        norm = "film";
        target = text.substr(5);
    }
    SetTarget(target, norm, "ntsc");
}

// Any norm name other than pal, ntsc or film means the norm is detected from frame rates. The
// target name is checked only after the norm is settled, so a bad frame rate throws before an
// unknown target does.
void TCustomFFmpeg::SetTarget(const std::string& target, const std::string& normName, const std::string& defaultNorm)
{
    TNorm norm = TNorm::PAL;
    if (normName == "pal") {
        norm = TNorm::PAL;
    } else if (normName == "ntsc") {
        norm = TNorm::NTSC;
    } else if (normName == "film") {
        norm = TNorm::FILM;
    } else {
        if (FrameRate.Den == 0)
            throw FFmpegException("frame_rate is invalid.");
        // The job's own frame rate is tried first, so an explicit -r decides the norm before any
        // input does.
        bool found = NormOfRate(RateTimes1000(FrameRate.Num, FrameRate.Den), norm);
        // The codec time base of the old libraries is the stream's frame rate here.
        for (int i = 0; !found && i < InputFileCount(); ++i) {
            AVFormatContext* input = InputFiles[i]->Context.get();
            for (unsigned s = 0; !found && input && s < input->nb_streams; ++s) {
                AVStream* stream = input->streams[s];
                if (stream->codecpar->codec_type != AVMEDIA_TYPE_VIDEO)
                    continue;
                // r_frame_rate falls back to avg_frame_rate when its numerator is 0. The first
                // video stream whose rate matches ends both loops.
                AVRational rate = stream->r_frame_rate.num ? stream->r_frame_rate : stream->avg_frame_rate;
                found = NormOfRate(RateTimes1000(rate.num, rate.den), norm);
            }
        }
        if (!found)
            norm = defaultNorm == "film" ? TNorm::FILM : defaultNorm == "ntsc" ? TNorm::NTSC : TNorm::PAL;
        if (Verbose > 0)
            FFLogger()->LogFmt(this, llVerbose, "Assuming %s for target.", norm == TNorm::PAL ? "PAL" : "NTSC");
    }
    const bool pal = norm == TNorm::PAL;
    // Sets the aspect ratio only while none has been given, since a FrameAspectRatio of 0 means
    // unset.
    auto aspect = [this](const char* ratio) {
        if (FrameAspectRatio != 0)
            return;
        FFLogger()->LogFmt(this, llInfo, "Assuming %s for aspect ratio", ratio);
        SetAspectRatio(ratio);
    };

    if (target == "vcd") {
        SetVideoCodec("mpeg1video");
        SetAudioCodec("mp2");
        SetFileFormat("vcd");
        SetFrameSize(pal ? "352x288" : "352x240");
        SetFrameRate(FrameRateOf(norm));
        // A GOP of 15 frames for PAL, and 18 for NTSC and film.
        SetDefaultOption("g", pal ? "15" : "18");
        SetDefaultOption("b", "1150000");
        SetDefaultOption("maxrate", "1150000");
        SetDefaultOption("minrate", "1150000");
        SetDefaultOption("bufsize", "327680");
        SetDefaultOption("ab", "224000");
        AudioSampleRate = 44100;
        AudioChannels = 2;
        SetDefaultOption("packetsize", "2324");
        SetDefaultOption("muxrate", "1411200");
        MuxPreload = 0.44f;
        aspect("4:3");
    } else if (target == "svcd") {
        SetVideoCodec("mpeg2video");
        SetAudioCodec("mp2");
        SetFileFormat("svcd");
        SetFrameSize(pal ? "480x576" : "480x480");
        SetFrameRate(FrameRateOf(norm));
        SetDefaultOption("g", pal ? "15" : "18");
        SetDefaultOption("b", "2040000");
        SetDefaultOption("maxrate", "2516000");
        SetDefaultOption("minrate", "0");
        SetDefaultOption("bufsize", "1835008");
        // The scan-offset flag became an option of the MPEG-2 encoder itself.
        SetDefaultOption("scan_offset", "1");
        SetDefaultOption("ab", "224000");
        AudioSampleRate = 44100;
        SetDefaultOption("packetsize", "2324");
        // VCD forces stereo, but SVCD and DVD only raise mono to stereo and keep larger channel
        // counts.
        if (AudioChannels == 1)
            AudioChannels = 2;
        aspect("4:3");
    } else if (target == "dvd") {
        SetVideoCodec("mpeg2video");
        SetAudioCodec("ac3");
        SetFileFormat("dvd");
        SetFrameSize(pal ? "720x576" : "720x480");
        SetFrameRate(FrameRateOf(norm));
        SetDefaultOption("g", pal ? "15" : "18");
        SetDefaultOption("b", "6000000");
        SetDefaultOption("maxrate", "9000000");
        SetDefaultOption("minrate", "0");
        SetDefaultOption("bufsize", "1835008");
        SetDefaultOption("packetsize", "2048");
        SetDefaultOption("muxrate", "10080000");
        SetDefaultOption("ab", "448000");
        AudioSampleRate = 48000;
        if (AudioChannels == 1)
            AudioChannels = 2;
        aspect("16:9");
    } else if (target == "dv" || target == "dv50") {
        SetFileFormat("dv");
        SetFrameSize(pal ? "720x576" : "720x480");
        // DV50 is 4:2:2; plain DV is 4:2:0 for PAL and 4:1:1 otherwise. The DV targets set no
        // codec here.
        const char* pixelFormat = target == "dv50" ? "yuv422p" : pal ? "yuv420p" : "yuv411p";
        FramePixelFormat = ff::av_get_pix_fmt(pixelFormat);
        // Marked as asked for, the same as an explicit pix_fmt.
        PixelFormatAsked = true;
        SetFrameRate(FrameRateOf(norm));
        AudioSampleRate = 48000;
        AudioChannels = 2;
    } else {
        throw FFmpegException("Unknown target type");
    }
}

}  // namespace tessaro
