// The option dispatcher: every switch of the command-line transcoder became an
// option name that sets a field of the job.
#include <cmath>
#include <cstring>
#include <ctime>
#include <string_view>
#include <unordered_map>

#include <unistd.h>

#include "engine/transcode/CustomFFmpeg.h"
#include "platform/core/ProgramFolder.h"
#include "platform/core/TextTrim.h"
#include "engine/logger/FFLogger.h"
#include "engine/transcode/OptionNumbers.h"

namespace tessaro {
namespace {

// Returns fallback only for EConvertError; other exceptions still propagate. SetAspectRatio uses
// it so that bad parts become 0 and are then rejected.
int StrToIntDef(const std::string& text, int fallback)
{
    try {
        return StrToInt(text);
    } catch (const EConvertError&) {
        return fallback;
    }
}

// The floating-point counterpart of StrToIntDef, with the same fallback rule.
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

// Always leaves 64 entries: the vector is zero-filled first and then filled in order. Each
// coefficient except the last must have a comma somewhere after the point where its number
// stopped. Text after the 64th coefficient is ignored, and each value is stored as uint16_t.
void ParseMatrix(const std::string& text, std::vector<uint16_t>& matrix)
{
    matrix.assign(64, 0);
    size_t pos = 0;
    for (int i = 0; i < 64; ++i) {
        size_t end = pos;
        matrix[i] = static_cast<uint16_t>(StrToLongC(text, pos, end));
        if (i == 63)
            break;
        // Too few commas throws with the index of the last coefficient read, and the rest of the
        // matrix stays zero.
        size_t comma = text.find(',', end);
        if (comma == std::string::npos)
            throw FFmpegException(Format("Syntax error in matrix \"%s\" at coeff %d", text, i));
        pos = comma + 1;
    }
}

// Packs a four-character code with the first character in the lowest byte: "XVID" gives
// 0x44495658. Any length other than 4 throws.
uint32_t TagFromText(const std::string& value, const char* kindWord)
{
    if (value.size() != 4)
        throw FFmpegException(Format("%s tag parameter must be 4 chars", kindWord));
    auto b = [&](int i) { return static_cast<uint32_t>(static_cast<uint8_t>(value[i])); };
    return b(0) | (b(1) << 8) | (b(2) << 16) | (b(3) << 24);
}

// Returns microseconds. duration selects av_parse_time's duration syntax, where "1:30" is
// 90,000,000, instead of its date syntax. A parse failure or a result of INT64_MIN throws with the
// option's name.
int64_t ParseTimeOption(const std::string& name, const std::string& value, bool duration)
{
    int64_t us = 0;
    if (ff::av_parse_time(&us, value.c_str(), duration ? 1 : 0) < 0 || us == INT64_MIN)
        throw FFmpegException(
            Format("Invalid %s value for %s: %s", duration ? "duration" : "date", name, value));
    return us;
}

// What an option does with its value; the table below gives each name one.
enum class TOptionKind {
    Ignored,         // logged and dropped
    Flag,            // bool field: true unless the value is exactly "0"
    RetiredFlag,     // a flag the libraries no longer act on: stored, then a warning
    Switch,          // bool field set whatever the value
    Integer,         // int field
    RetiredInteger,  // an integer the libraries no longer act on: stored, then a warning
    Integer64,       // int64 field
    Float,           // float field
    Text,            // text field, taken as given
    MarkedText,      // text field, and the flag that says it was given
    Duration,        // int64 field of microseconds
    Matrix,          // 64 comma-separated coefficients
    FrameLimit,      // the frame limit of one media kind
    Rule,            // a parse rule of its own
};

using TFields = TTranscodeOptionFields;
using TOptionRule = void (*)(TCustomFFmpeg& job, const std::string& name, const std::string& value);

// One table row. Only the member that its Kind uses is set, and the rest stay null. ApplyOption
// dereferences that member without a check, so Kind and member must agree, which the builders
// below keep. Member pointers let one constant row write into any job.
struct TOptionEntry {
    const char* Name;
    TOptionKind Kind;
    bool TFields::*BoolField = nullptr;  // also MarkedText's flag
    int TFields::*IntField = nullptr;
    int64_t TFields::*Int64Field = nullptr;
    float TFields::*FloatField = nullptr;
    std::string TFields::*TextField = nullptr;
    std::vector<uint16_t> TFields::*MatrixField = nullptr;
    TMediaKind MediaKind = mkVideo;
    TOptionRule Parse = nullptr;
};

constexpr TOptionEntry Ignore(const char* name) { return {name, TOptionKind::Ignored}; }

// RetiredFlag and Switch rows share the Flag layout and differ only in kind.
constexpr TOptionEntry Flag(const char* name, bool TFields::*field, TOptionKind kind = TOptionKind::Flag)
{
    TOptionEntry entry{name, kind};
    entry.BoolField = field;
    return entry;
}

constexpr TOptionEntry Integer(const char* name, int TFields::*field, TOptionKind kind = TOptionKind::Integer)
{
    TOptionEntry entry{name, kind};
    entry.IntField = field;
    return entry;
}

constexpr TOptionEntry Integer64(const char* name, int64_t TFields::*field, TOptionKind kind = TOptionKind::Integer64)
{
    TOptionEntry entry{name, kind};
    entry.Int64Field = field;
    return entry;
}

// Durations use the 64-bit slot; only the parse differs.
constexpr TOptionEntry Duration(const char* name, int64_t TFields::*field)
{
    return Integer64(name, field, TOptionKind::Duration);
}

constexpr TOptionEntry Float(const char* name, float TFields::*field)
{
    TOptionEntry entry{name, TOptionKind::Float};
    entry.FloatField = field;
    return entry;
}

constexpr TOptionEntry Text(const char* name, std::string TFields::*field)
{
    TOptionEntry entry{name, TOptionKind::Text};
    entry.TextField = field;
    return entry;
}

// MarkedText keeps its given-flag in BoolField.
constexpr TOptionEntry MarkedText(const char* name, std::string TFields::*field, bool TFields::*given)
{
    TOptionEntry entry{name, TOptionKind::MarkedText};
    entry.TextField = field;
    entry.BoolField = given;
    return entry;
}

constexpr TOptionEntry Matrix(const char* name, std::vector<uint16_t> TFields::*field)
{
    TOptionEntry entry{name, TOptionKind::Matrix};
    entry.MatrixField = field;
    return entry;
}

// MediaKind indexes MaxFrames.
constexpr TOptionEntry FrameLimit(const char* name, TMediaKind kind)
{
    TOptionEntry entry{name, TOptionKind::FrameLimit};
    entry.MediaKind = kind;
    return entry;
}

constexpr TOptionEntry Rule(const char* name, TOptionRule parse)
{
    TOptionEntry entry{name, TOptionKind::Rule};
    entry.Parse = parse;
    return entry;
}

// Rules that hand the value to one of the job's setters.
template <void (TCustomFFmpeg::*Set)(int)>
void SetInteger(TCustomFFmpeg& job, const std::string&, const std::string& value)
{
    (job.*Set)(StrToInt(value));
}

// Each instantiation is a plain function that matches TOptionRule, so the job's setters can sit in
// the constexpr table as Rule rows.
template <void (TCustomFFmpeg::*Set)(const std::string&)>
void SetText(TCustomFFmpeg& job, const std::string&, const std::string& value)
{
    (job.*Set)(value);
}

// The setter also reads the option's name: the media kind is its first letter.
template <void (TCustomFFmpeg::*Set)(const std::string&, const std::string&)>
void SetNamed(TCustomFFmpeg& job, const std::string& name, const std::string& value)
{
    (job.*Set)(name, value);
}

// Ignores the value and adds the stream to the output file named last so far. Before any output it
// throws, so -newvideo and the like must follow their output.
template <void (TCustomFFmpeg::*Add)(TOutputFile&)>
void AddStream(TCustomFFmpeg& job, const std::string&, const std::string&)
{
    (job.*Add)(job.LastOutputFile());
}

// Rules of their own.
void ParseLogLevel(TCustomFFmpeg&, const std::string&, const std::string& value)
{
    FFLogger()->SetLogLevelByName(value);
}

void WarnTimeLimit(TCustomFFmpeg& job, const std::string&, const std::string&)
{
    // Accepts the option and only warns; the value is never read.
    FFLogger()->Log(&job, llWarning, "Warning: -timelimit not implemented on Windows");
}

void RefuseUnfinished(TCustomFFmpeg&, const std::string& name, const std::string&)
{
    // Always throws and names the option, so "threads" is refused instead of passing on to the
    // libraries' options.
    throw FFmpegException("TODO: option - " + name);
}

void ParsePadColor(TCustomFFmpeg& job, const std::string&, const std::string& value)
{
    // The number is taken as a packed colour with red in the lowest byte; a negative input wraps
    // through the cast.
    job.SetPadColor(static_cast<uint32_t>(StrToInt(value)));
}

void ParseQScale(TCustomFFmpeg& job, const std::string&, const std::string& value)
{
    double q = StrToFloat(value);
    // The accepted range is (0, 255]. NaN fails both comparisons and is rejected too.
    if (!(q > 0.0 && q <= 255.0))
        throw FFmpegException("qscale must be > 0.0 and <= 255");
    job.VideoQScale = static_cast<float>(q);
}

void StartVStats(TCustomFFmpeg& job, const std::string&, const std::string&) { job.SetVStats(); }

void ParseStreamMap(TCustomFFmpeg& job, const std::string&, const std::string& v)
{
    // Allows at most MaxFiles * MAX_STREAMS maps. The text is file, separator, stream, optionally
    // followed by separator, sync file, separator, sync stream. Each separator is one character
    // skipped after a number, so "0:1" maps input 0 stream 1 and syncs it to itself.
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
}

void ParseMetadataMap(TCustomFFmpeg& job, const std::string&, const std::string& v)
{
    // Allows at most MaxFiles maps. The text gives the output file first, then one separator
    // character, then the input file.
    if (static_cast<int>(job.MetadataMaps.size()) >= job.MaxFiles)
        throw FFmpegException(Format("Too many metadata maps (at most %d)", job.MaxFiles));
    TMetadataMap m;
    size_t end = 0;
    m.OutFile = static_cast<int>(StrToLongC(v, 0, end));
    size_t pos = end < v.size() ? end + 1 : end;
    m.InFile = static_cast<int>(StrToLongC(v, pos, end));
    job.MetadataMaps.push_back(m);
}

void ParseRecordingTime(TCustomFFmpeg& job, const std::string& name, const std::string& value)
{
    // SetRecordingTime also updates TotalDuration.
    job.SetRecordingTime(ParseTimeOption(name, value, true));
}

void ParseTimestamp(TCustomFFmpeg& job, const std::string& name, const std::string& value)
{
    // Turns the date's microseconds into whole seconds, rounded to nearest under the default
    // rounding mode, which sends halves to even: 2,500,000 becomes 2.
    job.RecordingTimestamp = static_cast<int64_t>(std::nearbyint(ParseTimeOption(name, value, false) / 1000000.0));
}

void ParseTsScale(TCustomFFmpeg& job, const std::string&, const std::string& v)
{
    size_t end = 0;
    // The text is a stream index, one separator character, then a scale. The scale goes to the
    // slot of the input not yet opened, at index InputFileCount(), so -itsscale must come before
    // that input.
    long index = StrToLongC(v, 0, end);
    size_t pos = end < v.size() ? end + 1 : end;
    double scale = StrToDoubleC(v, pos, end);
    if (index < 0 || index >= MAX_STREAMS)
        throw FFmpegException(Format("stream index over MAX_STREAMS(%d)", MAX_STREAMS));
    if (job.InputFileCount() >= job.MaxFiles)
        throw FFmpegException(Format("Too many input files for itsscale (at most %d)", job.MaxFiles));
    job.InputTsScales[job.InputFileCount()][index] = scale;
}

void ParsePixelFormat(TCustomFFmpeg& job, const std::string&, const std::string& value)
{
    // "list" logs the names of format codes -1 through 65 and leaves the field unchanged.
    if (value == "list") {
        char buffer[128];
        for (int i = -1; i <= 65; ++i) {
            ff::av_get_pix_fmt_string(buffer, sizeof buffer, static_cast<AVPixelFormat>(i));
            FFLogger()->Log(&job, llInfo, Trim(buffer));
        }
        return;
    }
    int format = ff::av_get_pix_fmt(value.c_str());
    // An unknown name throws; a known one is stored and also marked as asked for.
    if (format == AV_PIX_FMT_NONE)
        throw FFmpegException(Format("Unknown pixel format requested: %s", value));
    job.FramePixelFormat = format;
    job.PixelFormatAsked = true;
}

void ParseSampleFormat(TCustomFFmpeg& job, const std::string&, const std::string& value)
{
    if (value == "list") {
        char buffer[128];
        for (int i = -1; i <= 4; ++i) {
            ff::av_get_sample_fmt_string(buffer, sizeof buffer, static_cast<AVSampleFormat>(i));
            FFLogger()->Log(&job, llInfo, Trim(buffer));
        }
        return;
    }
    // An unknown name stores AV_SAMPLE_FMT_NONE, which is -1, the field's default, without an
    // error.
    job.AudioSampleFormat = ff::av_get_sample_fmt(value.c_str());
}

using K = TOptionKind;
using J = TCustomFFmpeg;

// Every switch name maps to one row. Names must be unique, because FindOption's index keeps the
// first row of a repeated name. Several names share a setter that reads the name: b, vb and ab
// pass it to SetBitrate, and the bsf and pre options take their media kind from its first letter.
constexpr TOptionEntry kOptions[] = {
    Ignore("L"), Ignore("h"), Ignore("version"), Ignore("formats"), Ignore("codecs"), Ignore("bsfs"),
    Ignore("protocols"), Ignore("filters"), Ignore("i"), Ignore("y"), Ignore("benchmark"),
    Rule("loglevel", ParseLogLevel),
    Rule("timelimit", WarnTimeLimit),
    Rule("threads", RefuseUnfinished),

    Flag("dump", &TFields::DoPktDump),
    Flag("hex", &TFields::DoHexDump),
    Flag("re", &TFields::RateEmu),
    Flag("shortest", &TFields::Shortest),
    Flag("intra", &TFields::IntraOnly),
    Flag("vn", &TFields::VideoDisable),
    Flag("deinterlace", &TFields::DoDeinterlace),
    Flag("psnr", &TFields::DoPsnr),
    Flag("force_fps", &TFields::ForceFps),
    Flag("an", &TFields::AudioDisable),
    Flag("sn", &TFields::SubtitleDisable),
    Flag("isync", &TFields::InputSync),
    // Kept for their parsing; the libraries no longer offer what they did.
    Flag("sameq", &TFields::SameQuality, K::RetiredFlag),
    Flag("qphist", &TFields::QpHist, K::RetiredFlag),
    // Becomes the image-sequence demuxer's "loop" on the next input.
    Flag("loop_input", &TFields::LoopInput),
    Flag("copyts", &TFields::CopyTs, K::Switch),
    Flag("xerror", &TFields::ExitOnError, K::Switch),

    FrameLimit("vframes", mkVideo),
    FrameLimit("aframes", mkAudio),
    FrameLimit("dframes", mkData),
    // Becomes the animated-GIF muxer's "loop" on the next output.
    Integer("loop_output", &TFields::LoopOutput),
    Integer("vsync", &TFields::VideoSyncMethod),
    Integer("async", &TFields::AudioSyncMethod),
    Integer("vglobal", &TFields::VideoGlobalHeader),
    Integer("programid", &TFields::ProgramID),
    Integer("copyinkf", &TFields::CopyInitialNonKeyframes),
    Integer("vdt", &TFields::VideoDiscard),
    Integer("dc", &TFields::IntraDcPrecision),
    Integer("vol", &TFields::AudioVolume),
    Integer("v", &TFields::Verbose),
    Integer("top", &TFields::TopFieldFirst),
    Integer("me_threshold", &TFields::MeThreshold, K::RetiredInteger),
    // Becomes the capture demuxer's "channel" on the next input.
    Integer("vc", &TFields::VideoChannel),
    Rule("ar", SetInteger<&J::SetAudioSampleRate>),
    Rule("ac", SetInteger<&J::SetAudioChannels>),
    Rule("padtop", SetInteger<&J::SetPadTop>),
    Rule("padbottom", SetInteger<&J::SetPadBottom>),
    Rule("padleft", SetInteger<&J::SetPadLeft>),
    Rule("padright", SetInteger<&J::SetPadRight>),
    Rule("croptop", SetInteger<&J::SetCropTop>),
    Rule("cropbottom", SetInteger<&J::SetCropBottom>),
    Rule("cropleft", SetInteger<&J::SetCropLeft>),
    Rule("cropright", SetInteger<&J::SetCropRight>),
    Rule("padcolor", ParsePadColor),
    Rule("pass", SetInteger<&J::SetPass>),
    Integer64("fs", &TFields::LimitFileSize),

    Float("adrift_threshold", &TFields::AudioDriftThreshold),
    Float("dts_delta_threshold", &TFields::DtsDeltaThreshold),
    Float("aq", &TFields::AudioQScale),
    Float("muxdelay", &TFields::MuxMaxDelay),
    Float("muxpreload", &TFields::MuxPreload),
    Rule("qscale", ParseQScale),

    Text("passlogfile", &TFields::PassLogFileName),
    Text("vlang", &TFields::VideoLanguage),
    Text("alang", &TFields::AudioLanguage),
    Text("slang", &TFields::SubtitleLanguage),
    Rule("vfilters", SetText<&J::SetVideoFilters>),
    MarkedText("rc_override", &TFields::VideoRcOverride, &TFields::HasVideoRcOverride),
    // Becomes the capture demuxer's "standard" on the next input.
    MarkedText("tvstd", &TFields::VideoStandard, &TFields::HasVideoStandard),
    MarkedText("vstats_file", &TFields::VStatsFileName, &TFields::HasVStatsFile),
    Rule("vstats", StartVStats),

    Rule("f", SetText<&J::SetFileFormat>),
    Rule("map", ParseStreamMap),
    Rule("map_meta_data", ParseMetadataMap),
    Rule("t", ParseRecordingTime),
    Duration("ss", &TFields::StartTime),
    Duration("itsoffset", &TFields::InputTsOffset),
    // Written as the output's "creation_time" metadata.
    Rule("timestamp", ParseTimestamp),
    Rule("itsscale", ParseTsScale),
    Rule("metadata", SetText<&J::AddMetadataText>),
    Rule("b", SetNamed<&J::SetBitrate>),
    Rule("vb", SetNamed<&J::SetBitrate>),
    Rule("ab", SetNamed<&J::SetBitrate>),
    Rule("r", SetText<&J::SetFrameRate>),
    Rule("s", SetText<&J::SetFrameSize>),
    Rule("aspect", SetText<&J::SetAspectRatio>),
    Rule("pix_fmt", ParsePixelFormat),
    Rule("sample_fmt", ParseSampleFormat),
    Rule("vcodec", SetText<&J::SetVideoCodec>),
    Rule("acodec", SetText<&J::SetAudioCodec>),
    Rule("scodec", SetText<&J::SetSubtitleCodec>),
    Rule("vtag", SetText<&J::SetVideoTag>),
    Rule("atag", SetText<&J::SetAudioTag>),
    Rule("stag", SetText<&J::SetSubtitleTag>),
    Rule("vhook", SetText<&J::AddVideoHookText>),
    Matrix("intra_matrix", &TFields::IntraMatrix),
    Matrix("inter_matrix", &TFields::InterMatrix),
    Rule("newvideo", AddStream<&J::NewVideoStream>),
    Rule("newaudio", AddStream<&J::NewAudioStream>),
    Rule("newsubtitle", AddStream<&J::NewSubtitleStream>),
    Rule("absf", SetNamed<&J::AddBitstreamFilter>),
    Rule("vbsf", SetNamed<&J::AddBitstreamFilter>),
    Rule("sbsf", SetNamed<&J::AddBitstreamFilter>),
    Rule("target", SetText<&J::SetTargetText>),
    Rule("apre", SetNamed<&J::ApplyPreset>),
    Rule("vpre", SetNamed<&J::ApplyPreset>),
    Rule("spre", SetNamed<&J::ApplyPreset>),
    Rule("fpre", SetNamed<&J::ApplyPreset>),
};

const TOptionEntry* FindOption(const std::string& name)
{
    // Built once, on the first call, by a thread-safe static initialiser. The string_view keys
    // point at the table's literal names, which live as long as the program.
    static const auto index = [] {
        std::unordered_map<std::string_view, const TOptionEntry*> byName;
        for (const TOptionEntry& entry : kOptions)
            byName.emplace(entry.Name, &entry);
        return byName;
    }();
    // Lookup is exact and case-sensitive.
    auto it = index.find(name);
    return it != index.end() ? it->second : nullptr;
}

// Number-parsing errors from StrToInt and the like propagate unchanged and leave the field as it
// was.
void ApplyOption(const TOptionEntry& entry, TCustomFFmpeg& job, const std::string& name, const std::string& value)
{
    switch (entry.Kind) {
    case K::Ignored:
        FFLogger()->Log(&job, llInfo, "Do nothing: option - " + name);
        break;
    case K::Flag:
        job.*entry.BoolField = OptionBool(value);
        break;
    case K::RetiredFlag:
        job.*entry.BoolField = OptionBool(value);
        LogNoEffect(job, name);
        break;
    case K::Switch:
        // Switch rows ignore the value, so "-copyts 0" still turns the switch on.
        job.*entry.BoolField = true;
        break;
    case K::Integer:
        job.*entry.IntField = StrToInt(value);
        break;
    case K::RetiredInteger:
        job.*entry.IntField = StrToInt(value);
        LogNoEffect(job, name);
        break;
    case K::Integer64:
        job.*entry.Int64Field = StrToInt64(value);
        break;
    case K::Float:
        job.*entry.FloatField = static_cast<float>(StrToFloat(value));
        break;
    case K::Text:
        job.*entry.TextField = value;
        break;
    case K::MarkedText:
        job.*entry.TextField = value;
        job.*entry.BoolField = true;
        break;
    case K::Duration:
        job.*entry.Int64Field = ParseTimeOption(name, value, true);
        break;
    case K::Matrix:
        ParseMatrix(value, job.*entry.MatrixField);
        break;
    case K::FrameLimit:
        job.MaxFrames[entry.MediaKind] = StrToInt(value);
        break;
    case K::Rule:
        entry.Parse(job, name, value);
        break;
    }
}

}  // namespace

// True only for table rows; names that ParseOption hands on to the libraries report false.
bool IsOptionName(const std::string& name) { return FindOption(name) != nullptr; }

void TCustomFFmpeg::ParseOption(const std::string& name, const std::string& value)
{
    if (const TOptionEntry* entry = FindOption(name)) {
        ApplyOption(*entry, *this, name, value);
        return;
    }
    // Any other name goes to the libraries' options; whether they took it is not checked here.
    SetDefaultOption(name, value);
}

// Passes the number on as decimal text.
void TCustomFFmpeg::SetDefaultOptionInt(const std::string& name, int value)
{
    SetDefaultOption(name, std::to_string(value));
}

TOutputFile& TCustomFFmpeg::LastOutputFile()
{
    // Options that act on an output throw here until at least one output file exists.
    if (OutputFiles.empty())
        throw FFmpegException("At least one output file must be specified");
    return *OutputFiles.back();
}

void TCustomFFmpeg::SetFileFormat(const std::string& name)
{
    // An empty name is ignored and keeps the current format.
    if (name.empty())
        return;
    std::string format = name;
    // pgmyuv becomes image2, with the compatibility flag set.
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
    // name is the option name: "ab" reads back the audio bitrate and any other name the video one.
    // The warning assumes kbit/s was meant, as with "ab=128", which reads back 128, below 1000.
    if (value.empty())
        return;
    // Nothing is read back when the option was refused.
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
    // av_parse_video_rate accepts "25", "30000/1001" or an abbreviation such as "ntsc", and the
    // fraction it returns is stored as is.
    if (ff::av_parse_video_rate(&rate, text.c_str()) < 0)
        throw FFmpegException("Incorrect frame rate");
    FrameRate = {rate.num, rate.den};
}

void TCustomFFmpeg::SetFrameSize(const std::string& text)
{
    if (text.empty())
        return;
    int width = 0, height = 0;
    // av_parse_video_size accepts "720x576" or an abbreviation such as "vga".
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
    // A colon means x:y, so "16:9" gives 1.7778; otherwise the text is one number such as "1.333".
    // Unreadable parts become 0, and y <= 0 leaves the ratio at 0; both are rejected below.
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
        throw FFmpegException("Incorrect aspect ratio value.");
    FrameAspectRatio = static_cast<float>(ratio);
}

namespace {
const char* kVerticalCrop =
    "Vertical crop dimensions are outside the range of the original image.\nRemember to crop first and scale second.";
const char* kHorizontalCrop =
    "Horizontal crop dimensions are outside the range of the original image.\nRemember to crop first and scale "
    "second.";
}  // namespace

// Crops shrink the current size, so they need -s first and they add up: a height of 576 with
// croptop 16 and cropbottom 16 leaves 544. While the size is still 0, any non-negative value
// throws; negative values are ignored.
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
    // Pads only store the amount. Negative values are ignored, and the frame size does not change.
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

// Converts a packed colour, red in the lowest byte, to Y, U and V using BT.601 weights in fixed
// point with 10 fractional bits; c scales each weight by 1024. White gives 255, 128, 128 and black
// gives 0, 128, 128, so the result is full range.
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
    // A count of zero or below is ignored.
    if (value > 0)
        AudioChannels = value;
}

void TCustomFFmpeg::SetAudioSampleRate(int value)
{
    // A rate of zero or below is ignored.
    if (value > 0)
        AudioSampleRate = value;
}

void TCustomFFmpeg::SetVideoTag(const std::string& text)
{
    // Empty text keeps the current tag; any other text must be exactly four characters.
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
    // An empty value changes nothing. The name is cleared first, so "copy" turns on stream copy
    // and leaves no codec name, and any other value becomes the name.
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
    // Empty text keeps the current filters.
    if (!text.empty())
        VideoFilters = text;
}

void TCustomFFmpeg::AddMetadata(const std::string& key, const std::string& value)
{
    Metadata.push_back({key, value});
}

void TCustomFFmpeg::AddMetadataText(const std::string& text)
{
    // Splits at the first '=': "title=a=b" stores key "title" with value "a=b". Text with no '='
    // throws.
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
    // NoPtsValue stands for unset and is ignored.
    if (value != NoPtsValue)
        StartTime = value;
}
void TCustomFFmpeg::SetRecordingTime(int64_t value)
{
    if (value == NoPtsValue)
        return;
    // Also sets TotalDuration, which changes only when the limit is real.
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
    // Takes the same lock that AddVideoHookText holds while it appends a hook.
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
    // Only 1 and 2 pass; anything else throws and DoPass keeps its value.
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
    // Names the file after the local time, so at 14:05:09 it is "vstats_140509.log" in the program
    // folder.
    std::strftime(clock, sizeof clock, "%H%M%S", &local);
    VStatsFileName = Format("%svstats_%s.log", ProgramFolder(), clock);
    HasVStatsFile = true;
}

void TCustomFFmpeg::AddBitstreamFilter(const std::string& name, const std::string& value)
{
    // An empty value, or one starting with '=', is ignored; otherwise only the part before the
    // first '=' names the filter.
    if (value.empty() || value[0] == '=')
        return;
    size_t equal = value.find('=');
    std::string filterName = equal != std::string::npos ? value.substr(0, equal) : value;
    const AVBitStreamFilter* filter = ff::av_bsf_get_by_name(filterName.c_str());
    AVBSFContext* context = nullptr;
    // An unknown name or a failed allocation throws; after allocation the context is owned by
    // AVBSFContextPtr at once.
    if (filter == nullptr || ff::av_bsf_alloc(filter, &context) < 0)
        throw FFmpegException(Format("Unknown bitstream filter %s", Trim(value)));
    AVBSFContextPtr owned(context);
    // The first letter of the option name picks the chain: 'v' for video, 'a' for audio, anything
    // else for subtitles. Filters are appended in the order given.
    char kind = name.empty() ? 's' : name[0];
    auto& chain = kind == 'v' ? VideoBitstreamFilters : kind == 'a' ? AudioBitstreamFilters : SubtitleBitstreamFilters;
    chain.push_back(std::move(owned));
}

void TCustomFFmpeg::AddVideoHookText(const std::string& value)
{
    // strtok_r writes into its buffer, so it works on a null-terminated copy. The copy must live
    // until AddVideoHook returns, because args point into it.
    std::vector<char> copy(value.begin(), value.end());
    copy.push_back('\0');
    // A '|' anywhere makes '|' the only separator, so arguments can hold blanks: "hook.so|-t a b"
    // gives two arguments. Otherwise blanks and tabs split the text. Empty fields are skipped
    // either way.
    const char* separators = value.find('|') != std::string::npos ? "|" : " \t";
    std::vector<char*> args;
    char* save = nullptr;
    for (char* token = strtok_r(copy.data(), separators, &save); token; token = strtok_r(nullptr, separators, &save)) {
        if (static_cast<int>(args.size()) >= MaxVideoHookArgs)
            throw FFmpegException(Format("Too many video hook arguments (at most %d)", MaxVideoHookArgs));
        args.push_back(token);
    }
    // An argv-style null terminator, left out of the count passed on.
    args.push_back(nullptr);
    // The plug-in is loaded and configured outside the lock; only the append is guarded.
    TVideoHook* added = nullptr;
    if (AddVideoHook(added, static_cast<int>(args.size()) - 1, args.data()) != 0)
        throw FFmpegException("Failed to add video hook function: " + value);
    {
        std::lock_guard lock(PreviewLock());
        // Walks to the end of the list so hooks keep the order they were added in.
        TVideoHook** tail = &VideoHooks;
        while (*tail)
            tail = &(*tail)->Next;
        *tail = added;
    }
    UsingVHook = true;
}

}  // namespace tessaro
