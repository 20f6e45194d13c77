// The option dispatcher: every switch of the command-line transcoder became an
// option name that sets a field of the job.
#include <cmath>
#include <cstring>
#include <ctime>
#include <functional>
#include <unordered_map>

#include <unistd.h>

#include "engine/transcode/CustomFFmpeg.h"
#include "platform/core/ProgramFolder.h"
#include "platform/core/TextTrim.h"
#include "engine/logger/FFLogger.h"
#include "engine/transcode/OptionNumbers.h"

namespace tessaro {
namespace {

using TOptionHandler = std::function<void(TCustomFFmpeg& job, const std::string& name, const std::string& value)>;

int StrToIntDef(const std::string& text, int fallback)
{
    try {
        return StrToInt(text);
    } catch (const EConvertError&) {
        return fallback;
    }
}

double StrToFloatDef(const std::string& text, double fallback)
{
    try {
        return StrToFloat(text);
    } catch (const EConvertError&) {
        return fallback;
    }
}

void LogNoEffect(TCustomFFmpeg& job, const std::string& name)
{
    FFLogger()->LogFmt(&job, llWarning, "Option %s has no effect with the installed libraries", name);
}

void ParseMatrix(const std::string& text, std::vector<uint16_t>& matrix)
{
    matrix.assign(64, 0);
    size_t pos = 0;
    for (int i = 0; i < 64; ++i) {
        size_t end = pos;
        matrix[i] = static_cast<uint16_t>(StrToLongC(text, pos, end));
        if (i == 63)
            break;
        size_t comma = text.find(',', end);
        if (comma == std::string::npos)
            throw FFmpegException(Format("Syntax error in matrix \"%s\" at coeff %d", text, i));
        pos = comma + 1;
    }
}

uint32_t TagFromText(const std::string& value, const char* kindWord)
{
    if (value.size() != 4)
        throw FFmpegException(Format("%s tag parameter must be 4 chars", kindWord));
    auto b = [&](int i) { return static_cast<uint32_t>(static_cast<uint8_t>(value[i])); };
    return b(0) | (b(1) << 8) | (b(2) << 16) | (b(3) << 24);
}

int64_t ParseTimeOption(const std::string& name, const std::string& value, bool duration)
{
    int64_t us = 0;
    if (ff::av_parse_time(&us, value.c_str(), duration ? 1 : 0) < 0 || us == INT64_MIN)
        throw FFmpegException(
            Format("Invalid %s specification for %s: %s", duration ? "duration" : "date", name, value));
    return us;
}

const std::unordered_map<std::string, TOptionHandler>& OptionTable()
{
    static const std::unordered_map<std::string, TOptionHandler> table = [] {
        std::unordered_map<std::string, TOptionHandler> t;
        auto ignore = [](TCustomFFmpeg& job, const std::string& name, const std::string&) {
            FFLogger()->Log(&job, llInfo, "Do nothing: option - " + name);
        };
        for (const char* n : {"L", "h", "version", "formats", "codecs", "bsfs", "protocols", "filters", "i", "y",
                              "benchmark"})
            t[n] = ignore;
        t["loglevel"] = [](TCustomFFmpeg&, const std::string&, const std::string& v) { FFLogger()->SetLogLevelByName(v); };
        t["timelimit"] = [](TCustomFFmpeg& job, const std::string&, const std::string&) {
            FFLogger()->Log(&job, llWarning, "Warning: -timelimit not implemented on Windows");
        };
        t["threads"] = [](TCustomFFmpeg&, const std::string& n, const std::string&) {
            throw FFmpegException("TODO: option - " + n);
        };

        // Booleans: True unless exactly "0".
        auto boolean = [&t](const char* name, bool TCustomFFmpeg::*field) {
            t[name] = [field](TCustomFFmpeg& job, const std::string&, const std::string& v) {
                job.*field = OptionBool(v);
            };
        };
        boolean("dump", &TCustomFFmpeg::DoPktDump);
        boolean("hex", &TCustomFFmpeg::DoHexDump);
        boolean("re", &TCustomFFmpeg::RateEmu);
        boolean("shortest", &TCustomFFmpeg::Shortest);
        boolean("intra", &TCustomFFmpeg::IntraOnly);
        boolean("vn", &TCustomFFmpeg::VideoDisable);
        boolean("deinterlace", &TCustomFFmpeg::DoDeinterlace);
        boolean("psnr", &TCustomFFmpeg::DoPsnr);
        boolean("force_fps", &TCustomFFmpeg::ForceFps);
        boolean("an", &TCustomFFmpeg::AudioDisable);
        boolean("sn", &TCustomFFmpeg::SubtitleDisable);
        boolean("isync", &TCustomFFmpeg::InputSync);
        // Kept for their parsing; the libraries no longer offer what they did.
        auto retiredBool = [&t](const char* name, bool TCustomFFmpeg::*field) {
            t[name] = [field](TCustomFFmpeg& job, const std::string& n, const std::string& v) {
                job.*field = OptionBool(v);
                LogNoEffect(job, n);
            };
        };
        retiredBool("sameq", &TCustomFFmpeg::SameQuality);
        retiredBool("qphist", &TCustomFFmpeg::QpHist);
        // Becomes the image-sequence demuxer's "loop" on the next input.
        boolean("loop_input", &TCustomFFmpeg::LoopInput);
        t["copyts"] = [](TCustomFFmpeg& job, const std::string&, const std::string&) { job.CopyTs = true; };
        t["xerror"] = [](TCustomFFmpeg& job, const std::string&, const std::string&) { job.ExitOnError = true; };

        // Integers stored directly.
        auto integer = [&t](const char* name, int TCustomFFmpeg::*field) {
            t[name] = [field](TCustomFFmpeg& job, const std::string&, const std::string& v) {
                job.*field = StrToInt(v);
            };
        };
        t["vframes"] = [](TCustomFFmpeg& job, const std::string&, const std::string& v) {
            job.MaxFrames[mkVideo] = StrToInt(v);
        };
        t["aframes"] = [](TCustomFFmpeg& job, const std::string&, const std::string& v) {
            job.MaxFrames[mkAudio] = StrToInt(v);
        };
        t["dframes"] = [](TCustomFFmpeg& job, const std::string&, const std::string& v) {
            job.MaxFrames[mkData] = StrToInt(v);
        };
        // Becomes the animated-GIF muxer's "loop" on the next output.
        integer("loop_output", &TCustomFFmpeg::LoopOutput);
        integer("vsync", &TCustomFFmpeg::VideoSyncMethod);
        integer("async", &TCustomFFmpeg::AudioSyncMethod);
        integer("vglobal", &TCustomFFmpeg::VideoGlobalHeader);
        integer("programid", &TCustomFFmpeg::ProgramID);
        integer("copyinkf", &TCustomFFmpeg::CopyInitialNonKeyframes);
        integer("vdt", &TCustomFFmpeg::VideoDiscard);
        integer("dc", &TCustomFFmpeg::IntraDcPrecision);
        integer("vol", &TCustomFFmpeg::AudioVolume);
        integer("v", &TCustomFFmpeg::Verbose);
        integer("top", &TCustomFFmpeg::TopFieldFirst);
        t["me_threshold"] = [](TCustomFFmpeg& job, const std::string& n, const std::string& v) {
            job.MeThreshold = StrToInt(v);
            LogNoEffect(job, n);
        };
        // Becomes the capture demuxer's "channel" on the next input.
        integer("vc", &TCustomFFmpeg::VideoChannel);

        t["ar"] = [](TCustomFFmpeg& job, const std::string&, const std::string& v) {
            job.SetAudioSampleRate(StrToInt(v));
        };
        t["ac"] = [](TCustomFFmpeg& job, const std::string&, const std::string& v) {
            job.SetAudioChannels(StrToInt(v));
        };
        t["padtop"] = [](TCustomFFmpeg& job, const std::string&, const std::string& v) { job.SetPadTop(StrToInt(v)); };
        t["padbottom"] = [](TCustomFFmpeg& job, const std::string&, const std::string& v) {
            job.SetPadBottom(StrToInt(v));
        };
        t["padleft"] = [](TCustomFFmpeg& job, const std::string&, const std::string& v) {
            job.SetPadLeft(StrToInt(v));
        };
        t["padright"] = [](TCustomFFmpeg& job, const std::string&, const std::string& v) {
            job.SetPadRight(StrToInt(v));
        };
        t["croptop"] = [](TCustomFFmpeg& job, const std::string&, const std::string& v) {
            job.SetCropTop(StrToInt(v));
        };
        t["cropbottom"] = [](TCustomFFmpeg& job, const std::string&, const std::string& v) {
            job.SetCropBottom(StrToInt(v));
        };
        t["cropleft"] = [](TCustomFFmpeg& job, const std::string&, const std::string& v) {
            job.SetCropLeft(StrToInt(v));
        };
        t["cropright"] = [](TCustomFFmpeg& job, const std::string&, const std::string& v) {
            job.SetCropRight(StrToInt(v));
        };
        t["padcolor"] = [](TCustomFFmpeg& job, const std::string&, const std::string& v) {
            job.SetPadColor(static_cast<uint32_t>(StrToInt(v)));
        };
        t["pass"] = [](TCustomFFmpeg& job, const std::string&, const std::string& v) { job.SetPass(StrToInt(v)); };
        t["fs"] = [](TCustomFFmpeg& job, const std::string&, const std::string& v) {
            job.LimitFileSize = StrToInt64(v);
        };

        // Floats.
        auto floating = [&t](const char* name, float TCustomFFmpeg::*field) {
            t[name] = [field](TCustomFFmpeg& job, const std::string&, const std::string& v) {
                job.*field = static_cast<float>(StrToFloat(v));
            };
        };
        floating("adrift_threshold", &TCustomFFmpeg::AudioDriftThreshold);
        floating("dts_delta_threshold", &TCustomFFmpeg::DtsDeltaThreshold);
        floating("aq", &TCustomFFmpeg::AudioQScale);
        floating("muxdelay", &TCustomFFmpeg::MuxMaxDelay);
        floating("muxpreload", &TCustomFFmpeg::MuxPreload);
        t["qscale"] = [](TCustomFFmpeg& job, const std::string&, const std::string& v) {
            double q = StrToFloat(v);
            if (!(q > 0.0 && q <= 255.0))
                throw FFmpegException("qscale must be > 0.0 and <= 255");
            job.VideoQScale = static_cast<float>(q);
        };

        // Texts.
        auto text = [&t](const char* name, std::string TCustomFFmpeg::*field) {
            t[name] = [field](TCustomFFmpeg& job, const std::string&, const std::string& v) { job.*field = v; };
        };
        text("passlogfile", &TCustomFFmpeg::PassLogFileName);
        text("vlang", &TCustomFFmpeg::VideoLanguage);
        text("alang", &TCustomFFmpeg::AudioLanguage);
        text("slang", &TCustomFFmpeg::SubtitleLanguage);
        t["vfilters"] = [](TCustomFFmpeg& job, const std::string&, const std::string& v) { job.SetVideoFilters(v); };
        t["rc_override"] = [](TCustomFFmpeg& job, const std::string&, const std::string& v) {
            job.VideoRcOverride = v;
            job.HasVideoRcOverride = true;
        };
        // Becomes the capture demuxer's "standard" on the next input.
        t["tvstd"] = [](TCustomFFmpeg& job, const std::string&, const std::string& v) {
            job.VideoStandard = v;
            job.HasVideoStandard = true;
        };
        t["vstats_file"] = [](TCustomFFmpeg& job, const std::string&, const std::string& v) {
            job.VStatsFileName = v;
            job.HasVStatsFile = true;
        };
        t["vstats"] = [](TCustomFFmpeg& job, const std::string&, const std::string&) { job.SetVStats(); };

        // Parsed values.
        t["f"] = [](TCustomFFmpeg& job, const std::string&, const std::string& v) { job.SetFileFormat(v); };
        t["map"] = [](TCustomFFmpeg& job, const std::string&, const std::string& v) {
            if (static_cast<int>(job.StreamMaps.size()) >= job.MaxFiles * MAX_STREAMS)
                throw FFmpegException(Format("Too many stream maps (at most %d)", job.MaxFiles * MAX_STREAMS));
            TStreamMap m;
            size_t pos = 0, end = 0;
            m.FileIndex = static_cast<int>(StrToLongC(v, pos, end));
            pos = end < v.size() ? end + 1 : end;
            m.StreamIndex = static_cast<int>(StrToLongC(v, pos, end));
            if (end < v.size()) {
                pos = end + 1;
                m.SyncFileIndex = static_cast<int>(StrToLongC(v, pos, end));
                pos = end < v.size() ? end + 1 : end;
                m.SyncStreamIndex = static_cast<int>(StrToLongC(v, pos, end));
            } else {
                m.SyncFileIndex = m.FileIndex;
                m.SyncStreamIndex = m.StreamIndex;
            }
            job.StreamMaps.push_back(m);
        };
        t["map_meta_data"] = [](TCustomFFmpeg& job, const std::string&, const std::string& v) {
            if (static_cast<int>(job.MetadataMaps.size()) >= job.MaxFiles)
                throw FFmpegException(Format("Too many metadata maps (at most %d)", job.MaxFiles));
            TMetadataMap m;
            size_t end = 0;
            m.OutFile = static_cast<int>(StrToLongC(v, 0, end));
            size_t pos = end < v.size() ? end + 1 : end;
            m.InFile = static_cast<int>(StrToLongC(v, pos, end));
            job.MetadataMaps.push_back(m);
        };
        t["t"] = [](TCustomFFmpeg& job, const std::string& n, const std::string& v) {
            job.SetRecordingTime(ParseTimeOption(n, v, true));
        };
        t["ss"] = [](TCustomFFmpeg& job, const std::string& n, const std::string& v) {
            job.StartTime = ParseTimeOption(n, v, true);
        };
        t["itsoffset"] = [](TCustomFFmpeg& job, const std::string& n, const std::string& v) {
            job.InputTsOffset = ParseTimeOption(n, v, true);
        };
        // Written as the output's "creation_time" metadata.
        t["timestamp"] = [](TCustomFFmpeg& job, const std::string& n, const std::string& v) {
            job.RecordingTimestamp = static_cast<int64_t>(std::nearbyint(ParseTimeOption(n, v, false) / 1000000.0));
        };
        t["itsscale"] = [](TCustomFFmpeg& job, const std::string&, const std::string& v) {
            size_t end = 0;
            long index = StrToLongC(v, 0, end);
            size_t pos = end < v.size() ? end + 1 : end;
            double scale = StrToDoubleC(v, pos, end);
            if (index < 0 || index >= MAX_STREAMS)
                throw FFmpegException(Format("stream index over MAX_STREAMS(%d)", MAX_STREAMS));
            if (job.InputFileCount() >= job.MaxFiles)
                throw FFmpegException(Format("Too many input files for itsscale (at most %d)", job.MaxFiles));
            job.InputTsScales[job.InputFileCount()][index] = scale;
        };
        t["metadata"] = [](TCustomFFmpeg& job, const std::string&, const std::string& v) { job.AddMetadataText(v); };
        auto bitrate = [](TCustomFFmpeg& job, const std::string& n, const std::string& v) { job.SetBitrate(n, v); };
        t["b"] = bitrate;
        t["vb"] = bitrate;
        t["ab"] = bitrate;
        t["r"] = [](TCustomFFmpeg& job, const std::string&, const std::string& v) { job.SetFrameRate(v); };
        t["s"] = [](TCustomFFmpeg& job, const std::string&, const std::string& v) { job.SetFrameSize(v); };
        t["aspect"] = [](TCustomFFmpeg& job, const std::string&, const std::string& v) { job.SetAspectRatio(v); };
        t["pix_fmt"] = [](TCustomFFmpeg& job, const std::string&, const std::string& v) {
            if (v == "list") {
                char buffer[128];
                for (int i = -1; i <= 65; ++i) {
                    ff::av_get_pix_fmt_string(buffer, sizeof buffer, static_cast<AVPixelFormat>(i));
                    FFLogger()->Log(&job, llInfo, Trim(buffer));
                }
                return;
            }
            int format = ff::av_get_pix_fmt(v.c_str());
            if (format == AV_PIX_FMT_NONE)
                throw FFmpegException(Format("Unknown pixel format requested: %s", v));
            job.FramePixelFormat = format;
        };
        t["sample_fmt"] = [](TCustomFFmpeg& job, const std::string&, const std::string& v) {
            if (v == "list") {
                char buffer[128];
                for (int i = -1; i <= 4; ++i) {
                    ff::av_get_sample_fmt_string(buffer, sizeof buffer, static_cast<AVSampleFormat>(i));
                    FFLogger()->Log(&job, llInfo, Trim(buffer));
                }
                return;
            }
            job.AudioSampleFormat = ff::av_get_sample_fmt(v.c_str());
        };
        t["vcodec"] = [](TCustomFFmpeg& job, const std::string&, const std::string& v) { job.SetVideoCodec(v); };
        t["acodec"] = [](TCustomFFmpeg& job, const std::string&, const std::string& v) { job.SetAudioCodec(v); };
        t["scodec"] = [](TCustomFFmpeg& job, const std::string&, const std::string& v) { job.SetSubtitleCodec(v); };
        t["vtag"] = [](TCustomFFmpeg& job, const std::string&, const std::string& v) { job.SetVideoTag(v); };
        t["atag"] = [](TCustomFFmpeg& job, const std::string&, const std::string& v) { job.SetAudioTag(v); };
        t["stag"] = [](TCustomFFmpeg& job, const std::string&, const std::string& v) { job.SetSubtitleTag(v); };
        t["vhook"] = [](TCustomFFmpeg& job, const std::string&, const std::string& v) { job.AddVideoHookText(v); };
        t["intra_matrix"] = [](TCustomFFmpeg& job, const std::string&, const std::string& v) {
            ParseMatrix(v, job.IntraMatrix);
        };
        t["inter_matrix"] = [](TCustomFFmpeg& job, const std::string&, const std::string& v) {
            ParseMatrix(v, job.InterMatrix);
        };
        t["newvideo"] = [](TCustomFFmpeg& job, const std::string&, const std::string&) {
            job.NewVideoStream(job.LastOutputFile());
        };
        t["newaudio"] = [](TCustomFFmpeg& job, const std::string&, const std::string&) {
            job.NewAudioStream(job.LastOutputFile());
        };
        t["newsubtitle"] = [](TCustomFFmpeg& job, const std::string&, const std::string&) {
            job.NewSubtitleStream(job.LastOutputFile());
        };
        auto bsf = [](TCustomFFmpeg& job, const std::string& n, const std::string& v) { job.AddBitstreamFilter(n, v); };
        t["absf"] = bsf;
        t["vbsf"] = bsf;
        t["sbsf"] = bsf;
        t["target"] = [](TCustomFFmpeg& job, const std::string&, const std::string& v) { job.SetTargetText(v); };
        auto preset = [](TCustomFFmpeg& job, const std::string& n, const std::string& v) { job.ApplyPreset(n, v); };
        t["apre"] = preset;
        t["vpre"] = preset;
        t["spre"] = preset;
        t["fpre"] = preset;
        return t;
    }();
    return table;
}

}  // namespace

bool IsOptionName(const std::string& name) { return OptionTable().count(name) != 0; }

void TCustomFFmpeg::ParseOption(const std::string& name, const std::string& value)
{
    const auto& table = OptionTable();
    auto it = table.find(name);
    if (it != table.end()) {
        it->second(*this, name, value);
        return;
    }
    SetDefaultOption(name, value);
}

void TCustomFFmpeg::SetDefaultOptionInt(const std::string& name, int value)
{
    SetDefaultOption(name, std::to_string(value));
}

TOutputFile& TCustomFFmpeg::LastOutputFile()
{
    if (OutputFiles.empty())
        throw FFmpegException("At least one output file must be specified");
    return *OutputFiles.back();
}

void TCustomFFmpeg::SetFileFormat(const std::string& name)
{
    if (name.empty())
        return;
    std::string format = name;
    if (format == "pgmyuv") {
        PgmYuvCompat = true;
        FFLogger()->Log(this, llInfo, "pgmyuv format is deprecated, use image2");
        format = "image2";
    }
    // The feed server's format left the libraries; opening such an output fails.
    if (format == "ffm")
        FFLogger()->Log(this, llWarning, "Option f ffm has no effect with the installed libraries");
    FileFormatName = format;
}

void TCustomFFmpeg::SetBitrate(const std::string& name, const std::string& value)
{
    if (value.empty())
        return;
    if (!SetDefaultOption(name, value))
        return;
    int64_t rate = 0;
    if (ReadKindOptionInt(!name.empty() && name[0] == 'a' ? mkAudio : mkVideo, "b", rate) && rate < 1000)
        FFLogger()->Log(this, llWarning,
                        "WARNING: The bitrate parameter is set too low. It takes bits/s as argument, not kbits/s");
}

void TCustomFFmpeg::SetFrameRate(const std::string& text)
{
    if (text.empty())
        return;
    AVRational rate{0, 0};
    if (ff::av_parse_video_rate(&rate, text.c_str()) < 0)
        throw FFmpegException("Incorrect frame rate");
    FrameRate = {rate.num, rate.den};
}

void TCustomFFmpeg::SetFrameSize(const std::string& text)
{
    if (text.empty())
        return;
    int width = 0, height = 0;
    if (ff::av_parse_video_size(&width, &height, text.c_str()) < 0)
        throw FFmpegException("Incorrect frame size");
    FrameWidth = width;
    FrameHeight = height;
}

void TCustomFFmpeg::SetAspectRatio(const std::string& text)
{
    if (text.empty())
        return;
    double ratio = 0;
    size_t colon = text.find(':');
    if (colon != std::string::npos) {
        int x = StrToIntDef(text.substr(0, colon), 0);
        int y = StrToIntDef(text.substr(colon + 1), 0);
        if (y > 0)
            ratio = static_cast<double>(x) / y;
    } else {
        ratio = StrToFloatDef(text, 0);
    }
    if (ratio == 0 || !std::isfinite(ratio))
        throw FFmpegException("Incorrect aspect ratio specification.");
    FrameAspectRatio = static_cast<float>(ratio);
}

namespace {
const char* kVerticalCrop =
    "Vertical crop dimensions are outside the range of the original image.\nRemember to crop first and scale second.";
const char* kHorizontalCrop =
    "Horizontal crop dimensions are outside the range of the original image.\nRemember to crop first and scale "
    "second.";
}  // namespace

void TCustomFFmpeg::SetCropTop(int value)
{
    if (value < 0)
        return;
    if (value >= FrameHeight)
        throw FFmpegException(kVerticalCrop);
    CropTop = value;
    FrameHeight -= value;
}

void TCustomFFmpeg::SetCropBottom(int value)
{
    if (value < 0)
        return;
    if (value >= FrameHeight)
        throw FFmpegException(kVerticalCrop);
    CropBottom = value;
    FrameHeight -= value;
}

void TCustomFFmpeg::SetCropLeft(int value)
{
    if (value < 0)
        return;
    if (value >= FrameWidth)
        throw FFmpegException(kHorizontalCrop);
    CropLeft = value;
    FrameWidth -= value;
}

void TCustomFFmpeg::SetCropRight(int value)
{
    if (value < 0)
        return;
    if (value >= FrameWidth)
        throw FFmpegException(kHorizontalCrop);
    CropRight = value;
    FrameWidth -= value;
}

void TCustomFFmpeg::SetPadTop(int value)
{
    if (value >= 0)
        PadTop = value;
}
void TCustomFFmpeg::SetPadBottom(int value)
{
    if (value >= 0)
        PadBottom = value;
}
void TCustomFFmpeg::SetPadLeft(int value)
{
    if (value >= 0)
        PadLeft = value;
}
void TCustomFFmpeg::SetPadRight(int value)
{
    if (value >= 0)
        PadRight = value;
}

void TCustomFFmpeg::SetPadColor(uint32_t color)
{
    const int r = static_cast<int>(color & 0xff);
    const int g = static_cast<int>((color >> 8) & 0xff);
    const int b = static_cast<int>((color >> 16) & 0xff);
    auto c = [](double x) { return static_cast<int>(std::nearbyint(x * 1024 + 0.5)); };
    PadColorY = (c(0.299) * r + c(0.587) * g + c(0.114) * b + 512) >> 10;
    PadColorU = ((-c(0.16874) * r - c(0.33126) * g + c(0.5) * b + 511) >> 10) + 128;
    PadColorV = ((c(0.5) * r - c(0.41869) * g - c(0.08131) * b + 511) >> 10) + 128;
}

void TCustomFFmpeg::SetAudioChannels(int value)
{
    if (value > 0)
        AudioChannels = value;
}

void TCustomFFmpeg::SetAudioSampleRate(int value)
{
    if (value > 0)
        AudioSampleRate = value;
}

void TCustomFFmpeg::SetVideoTag(const std::string& text)
{
    if (!text.empty())
        VideoCodecTag = TagFromText(text, "video");
}
void TCustomFFmpeg::SetAudioTag(const std::string& text)
{
    if (!text.empty())
        AudioCodecTag = TagFromText(text, "audio");
}
void TCustomFFmpeg::SetSubtitleTag(const std::string& text)
{
    if (!text.empty())
        SubtitleCodecTag = TagFromText(text, "subtitle");
}

namespace {
void SetCodecName(const std::string& value, std::string& name, bool& streamCopy)
{
    if (value.empty())
        return;
    name.clear();
    if (value == "copy")
        streamCopy = true;
    else
        name = value;
}
}  // namespace

void TCustomFFmpeg::SetVideoCodec(const std::string& name) { SetCodecName(name, VideoCodecName, VideoStreamCopy); }
void TCustomFFmpeg::SetAudioCodec(const std::string& name) { SetCodecName(name, AudioCodecName, AudioStreamCopy); }
void TCustomFFmpeg::SetSubtitleCodec(const std::string& name)
{
    SetCodecName(name, SubtitleCodecName, SubtitleStreamCopy);
}

void TCustomFFmpeg::SetVideoFilters(const std::string& text)
{
    if (!text.empty())
        VideoFilters = text;
}

void TCustomFFmpeg::AddMetadata(const std::string& key, const std::string& value)
{
    Metadata.push_back({key, value});
}

void TCustomFFmpeg::AddMetadataText(const std::string& text)
{
    size_t equal = text.find('=');
    if (equal == std::string::npos)
        throw FFmpegException("Missing =");
    AddMetadata(text.substr(0, equal), text.substr(equal + 1));
}

void TCustomFFmpeg::SetAudioVolume(int value)
{
    if (value >= 0)
        AudioVolume = value;
}
void TCustomFFmpeg::SetAudioSync(int value) { AudioSyncMethod = value; }
void TCustomFFmpeg::SetVideoSync(int value) { VideoSyncMethod = value; }
void TCustomFFmpeg::SetMuxPreload(float value)
{
    if (value > 0)
        MuxPreload = value;
}
void TCustomFFmpeg::SetMuxMaxDelay(float value)
{
    if (value > 0)
        MuxMaxDelay = value;
}
void TCustomFFmpeg::SetStartTime(int64_t value)
{
    if (value != NoPtsValue)
        StartTime = value;
}
void TCustomFFmpeg::SetRecordingTime(int64_t value)
{
    if (value == NoPtsValue)
        return;
    RecordingTime = value;
    TotalDuration = value;
}
void TCustomFFmpeg::SetProgramID(int value)
{
    if (value >= 0)
        ProgramID = value;
}

void TCustomFFmpeg::SetPreviewFlags(uint8_t flags)
{
    if (flags == PreviewFlags)
        return;
    // Clearing the window bit leaves the window to the job: it closes it on
    // its next preview step or in Cleanup.
    PreviewFlags = flags;
}

void TCustomFFmpeg::SetPreviewFlagsLocked(uint8_t flags)
{
    std::lock_guard lock(PreviewLock());
    SetPreviewFlags(flags);
}

uint8_t TCustomFFmpeg::PreviewFlagsLocked() const
{
    std::lock_guard lock(PreviewLock());
    return PreviewFlags;
}

void TCustomFFmpeg::SetPass(int value)
{
    if (value != 1 && value != 2)
        throw FFmpegException("pass number can be only 1 or 2");
    DoPass = value;
}

void TCustomFFmpeg::SetVStats()
{
    std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    char clock[16];
    std::strftime(clock, sizeof clock, "%H%M%S", &local);
    VStatsFileName = Format("%svstats_%s.log", ProgramFolder(), clock);
    HasVStatsFile = true;
}

void TCustomFFmpeg::AddBitstreamFilter(const std::string& name, const std::string& value)
{
    if (value.empty() || value[0] == '=')
        return;
    size_t equal = value.find('=');
    std::string filterName = equal != std::string::npos ? value.substr(0, equal) : value;
    const AVBitStreamFilter* filter = ff::av_bsf_get_by_name(filterName.c_str());
    AVBSFContext* context = nullptr;
    if (filter == nullptr || ff::av_bsf_alloc(filter, &context) < 0)
        throw FFmpegException(Format("Unknown bitstream filter %s", Trim(value)));
    AVBSFContextPtr owned(context);
    char kind = name.empty() ? 's' : name[0];
    auto& chain = kind == 'v' ? VideoBitstreamFilters : kind == 'a' ? AudioBitstreamFilters : SubtitleBitstreamFilters;
    chain.push_back(std::move(owned));
}

void TCustomFFmpeg::AddVideoHookText(const std::string& value)
{
    std::vector<char> copy(value.begin(), value.end());
    copy.push_back('\0');
    const char* separators = value.find('|') != std::string::npos ? "|" : " \t";
    std::vector<char*> args;
    char* save = nullptr;
    for (char* token = strtok_r(copy.data(), separators, &save); token; token = strtok_r(nullptr, separators, &save)) {
        if (static_cast<int>(args.size()) >= MaxVideoHookArgs)
            throw FFmpegException(Format("Too many video hook arguments (at most %d)", MaxVideoHookArgs));
        args.push_back(token);
    }
    args.push_back(nullptr);
    // The plug-in is loaded and configured outside the lock; only the append is guarded.
    TVideoHook* added = nullptr;
    if (AddVideoHook(added, static_cast<int>(args.size()) - 1, args.data()) != 0)
        throw FFmpegException("Failed to add video hook function: " + value);
    {
        std::lock_guard lock(PreviewLock());
        TVideoHook** tail = &VideoHooks;
        while (*tail)
            tail = &(*tail)->Next;
        *tail = added;
    }
    UsingVHook = true;
}

}  // namespace tessaro
