/*
 * Opens or adopts a demuxer context and reports on it. LoadFile checks the libraries, opens the
 * file into a context the probe owns and runs stream analysis under CodecLock, while Attach only
 * points at a context held elsewhere. Both end in Recount, which rebuilds the file size, the
 * stream and program counts and the first stream of each kind, and the getters read those counts
 * or the context directly. CloseFile drops the pointer, frees only the owned context, then Recount
 * puts every count back to -1. Failures go through SetError or straight into the last error
 * message, and the stream getters leave their records reset when the index does not fit.
 */
#include "media/probe/CustomAVProbe.h"

#include <algorithm>
#include <cctype>
#include <limits>

#include "engine/codec/CodecTexts.h"
#include "engine/codec/DisplayRotation.h"
#include "engine/codec/MediaBounds.h"
#include "engine/codec/TimeStamps.h"
#include "engine/core/DateTimeUtils.h"
#include "engine/core/FileUtils.h"
#include "engine/core/TextUtils.h"
#include "engine/io/FFmpegFileName.h"
#include "engine/io/FormatIO.h"
#include "engine/loader/FFmpegApi.h"
#include "engine/loader/FFmpegLoader.h"
#include "engine/logger/FFLogger.h"
#include "media/probe/FileMetadata.h"
#include "media/probe/ProbeText.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Format.h"

namespace tessaro {

namespace {

// Saturates rather than truncates: a 64-bit bit rate of 5000000000 gives INT32_MAX instead of a
// wrapped, possibly negative value.
int32_t ToInt32(int64_t value)
{
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// An absent key gives empty text, so callers cannot tell it from a key whose value is empty.
std::string MetadataText(const AVDictionary* metadata, const char* key)
{
    return GetMetadataValue(metadata, key, "");
}

}  // namespace

// With no context Recount only sets every count to -1; called from a constructor, the virtual call
// runs this class's Recount, never a derived one.
TCustomAVProbe::TCustomAVProbe() { Recount(); }

// Qualified on purpose: during destruction a derived CloseFile is no longer reachable, and naming
// the class makes the call go to this one.
TCustomAVProbe::~TCustomAVProbe() { TCustomAVProbe::CloseFile(); }

// The path is set on the shared loader before the probe's set is loaded; only a failure touches
// the last error message.
bool TCustomAVProbe::LoadAVLib(const std::string& path)
{
    FFmpegLoader().SetLibraryPath(path);
    bool loaded = FFmpegLoader().LoadSet(ProbeLibraries);
    if (!loaded)
        lastErrMsg_ = FFmpegLoader().LastErrMsg();
    return loaded;
}

bool TCustomAVProbe::AVLibLoaded() const { return FFmpegLoader().LoadedSet(ProbeLibraries); }

void TCustomAVProbe::CheckLibraries()
{
    // Checked in this order, so the exception names the first missing one of the four libraries.
    static const struct {
        int index;
        const char* message;
    } kRequired[] = {
        {ff::libAvcodec, "LibAVCodec not loaded."},
        {ff::libAvformat, "LibAVFormat not loaded."},
        {ff::libAvutil, "LibAVUtil not loaded."},
        {ff::libSwscale, "LibSwScale not loaded."},
    };
    for (const auto& r : kRequired)
        if (!FFmpegLoader().Loaded(r.index))
            throw Exception(r.message);
}

void TCustomAVProbe::SetError(int level, const std::string& text)
{
    FFLogger()->Log(this, LogLevelFromFFmpeg(level), text);
    lastErrMsg_ = text;
}

// Any earlier file is closed first, so every failed load leaves the probe with no file, never with
// the previous one.
bool TCustomAVProbe::LoadFile(const std::string& fileName, const std::string& formatName)
{
    CheckLibraries();
    CloseFile();

    const AVInputFormat* format = nullptr;
    // An empty format name lets FFmpeg probe the format; an unknown name fails before anything is
    // opened, with the message kept but not logged.
    if (!formatName.empty()) {
        format = ff::av_find_input_format(formatName.c_str());
        if (format == nullptr) {
            lastErrMsg_ = Format("Unknown input format: %s", formatName);
            return false;
        }
    }

    AVFormatContext* context = ff::avformat_alloc_context();
    if (context == nullptr) {
        SetError(AV_LOG_ERROR, OpenErrorText(fileName, AVERROR(ENOMEM)));
        return false;
    }
    // Set before the open so the flag is in force for the demuxer's reads from the start.
    context->flags |= AVFMT_FLAG_NONBLOCK;
    // The open frees the context when it fails.
    TFormatProbe probed;
    // Probed collects what format probing found, so the error text can say more than the bare
    // code.
    int error = OpenInputFile(&context, ToFFmpegFileName(fileName), format, nullptr, &probed);
    if (error < 0) {
        SetError(AV_LOG_ERROR, OpenErrorText(fileName, error, probed));
        // Nothing is stored yet at this point, so this CloseFile only resets the counts.
        CloseFile();
        return false;
    }
    // Ownership passes to owned_ only after a successful open; formatContext_ then points at the
    // same context.
    owned_.reset(context);
    formatContext_ = context;
    ownsContext_ = true;

    int found;
    {
        // The analysis options live only for this block; StartInputOperation and the analysis both
        // run inside the lock.
        TStreamAnalysisOptions analysis(formatContext_);
        std::lock_guard lock(CodecLock);
        StartInputOperation(formatContext_);
        found = ff::avformat_find_stream_info(formatContext_, analysis.Get());
    }
    // A failed analysis closes the owned context again, so LoadFile returns either true with a
    // counted file or false with none.
    if (found < 0) {
        lastErrMsg_ = Format("%s: could not find codec parameters", fileName);
        CloseFile();
        return false;
    }
    // Counting waits until analysis has filled the codec parameters that Recount reads.
    Recount();
    formatName_ = formatName;
    return true;
}

// The context is not checked: a null one ends in the same state as no file, because Recount
// returns early on null.
void TCustomAVProbe::Attach(AVFormatContext* context)
{
    CheckLibraries();
    CloseFile();
    ownsContext_ = false;
    formatContext_ = context;
    Recount();
}

// The pointer is cleared before owned_ is reset, so it never points at a freed context; an
// attached context is simply forgotten.
void TCustomAVProbe::CloseFile()
{
    formatName_.clear();
    // An attached context is never closed here: it belongs to its component.
    formatContext_ = nullptr;
    owned_.reset();
    ownsContext_ = false;
    Recount();
}

// Every count starts at -1 for no file; with a file the kind counts restart at 0, so -1 and 0 tell
// no file from no stream of that kind.
void TCustomAVProbe::Recount()
{
    fileSize_ = streamCount_ = programCount_ = -1;
    audioStreamCount_ = videoStreamCount_ = subtitleStreamCount_ = -1;
    firstAudioStream_ = firstVideoStream_ = firstSubtitleStream_ = -1;
    if (formatContext_ == nullptr)
        return;

    // When the demuxer reports no positive size (unknown or unseekable input), the size is taken
    // from the file on disk; when no such file exists, the demuxer's value is kept.
    int64_t demuxerSize = -1;
    if (formatContext_->pb != nullptr)
        demuxerSize = ff::avio_size(formatContext_->pb);
    if (demuxerSize > 0) {
        fileSize_ = demuxerSize;
    } else {
        std::string name = ContextFileName();
        fileSize_ = WideFileExists(name) ? WideFileSize(name) : demuxerSize;
    }

    streamCount_ = static_cast<int>(formatContext_->nb_streams);
    programCount_ = static_cast<int>(formatContext_->nb_programs);
    audioStreamCount_ = videoStreamCount_ = subtitleStreamCount_ = 0;
    for (int i = 0; i < streamCount_; ++i) {
        // The test uses the count before the increment, so only the first counted stream of each
        // kind sets its first-stream index.
        switch (formatContext_->streams[i]->codecpar->codec_type) {
        case AVMEDIA_TYPE_VIDEO:
            // A cover picture is not counted at all: its file is a sound file.
            if (IsVideoStream(i) && videoStreamCount_++ == 0)
                firstVideoStream_ = i;
            break;
        case AVMEDIA_TYPE_AUDIO:
            if (audioStreamCount_++ == 0)
                firstAudioStream_ = i;
            break;
        case AVMEDIA_TYPE_SUBTITLE:
            if (subtitleStreamCount_++ == 0)
                firstSubtitleStream_ = i;
            break;
        default:
            break;
        }
    }
}

// No file or an index outside the streams gives false rather than raising.
bool TCustomAVProbe::IsVideoStream(int index) const
{
    if (formatContext_ == nullptr || index < 0 || index >= static_cast<int>(formatContext_->nb_streams))
        return false;
    const AVStream* stream = formatContext_->streams[index];
    return stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !IsAttachedPicture(stream);
}

std::string TCustomAVProbe::ContextFileName() const
{
    if (formatContext_ == nullptr || formatContext_->url == nullptr)
        return "";
    return FFmpegFileNameToWide(formatContext_->url);
}

// Compares a lowercased copy of the demuxer's short name; "png_pipe" ends in "_pipe" and is longer
// than it, so it counts, while "_pipe" alone does not.
bool TCustomAVProbe::IsStillImageFormat() const
{
    if (formatContext_ == nullptr || formatContext_->iformat == nullptr)
        return false;
    std::string name = formatContext_->iformat->name;
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    // A lone picture file opens as "<codec>_pipe" unless image2 is forced.
    const std::string pipe = "_pipe";
    return name == "image2" ||
           (name.size() > pipe.size() && name.compare(name.size() - pipe.size(), pipe.size(), pipe) == 0);
}

// The record is reset first, so with no file the caller gets the reset values plus a logged
// warning.
void TCustomAVProbe::GetFileStreamInfo(TFileStreamInfo& info)
{
    ResetStreamInfo(info);
    if (formatContext_ == nullptr) {
        SetError(AV_LOG_WARNING, "file not loaded.");
        return;
    }
    const AVDictionary* metadata = formatContext_->metadata;
    // Start and duration are in microseconds; -1 stands for unknown instead of AV_NOPTS_VALUE.
    info.StartTime = formatContext_->start_time == AV_NOPTS_VALUE ? -1 : formatContext_->start_time;
    info.Duration = formatContext_->duration == AV_NOPTS_VALUE ? -1 : formatContext_->duration;
    info.BitRate = ToInt32(formatContext_->bit_rate);
    info.Timestamp = MetadataTimestamp(metadata);
    info.Year = MetadataYear(metadata);
    info.Track = MetadataTrack(metadata);
    info.Title = MetadataText(metadata, "title");
    info.Author = MetadataAuthor(metadata);
    info.Copyright = MetadataText(metadata, "copyright");
    info.Comment = MetadataText(metadata, "comment");
    info.Album = MetadataText(metadata, "album");
    info.Genre = MetadataText(metadata, "genre");
}

// A negative index picks the first stream of the kind; any other must lie below the stream count
// and match the kind. Messages name every kind that is not audio "video".
int TCustomAVProbe::CheckedStreamIndex(int index, AVMediaType kind)
{
    const char* kindName = kind == AVMEDIA_TYPE_AUDIO ? "audio" : "video";
    if (formatContext_ == nullptr) {
        SetError(AV_LOG_WARNING, "file not loaded.");
        return -1;
    }
    if (index < 0) {
        index = kind == AVMEDIA_TYPE_AUDIO ? firstAudioStream_ : firstVideoStream_;
        if (index < 0) {
            SetError(AV_LOG_ERROR, Format("no %s stream.", kindName));
            return -1;
        }
    }
    if (index >= streamCount_) {
        SetError(AV_LOG_ERROR, Format("stream index #%d is invalid.", index));
        return -1;
    }
    // For video, cover pictures are refused through IsVideoStream, so a sound file's artwork is
    // never taken as its video stream.
    const bool fits = kind == AVMEDIA_TYPE_VIDEO ? IsVideoStream(index)
                                                 : formatContext_->streams[index]->codecpar->codec_type == kind;
    if (!fits) {
        SetError(AV_LOG_ERROR, Format("stream #%d is not %s stream.", index, kindName));
        return -1;
    }
    return index;
}

namespace {

// Codec name only when a short-lived context can be built from the parameters; the raw start and
// duration stay in stream units and may hold AV_NOPTS_VALUE, while the microsecond fields are set
// only when those are known.
template <typename Info>
void FillCommonStreamInfo(const AVStream* stream, Info& info)
{
    const AVCodecParameters* parameters = stream->codecpar;
    info.Language = MetadataText(stream->metadata, "language");
    if (AVCodecContextPtr codec = TransientCodecContext(parameters))
        info.CodecName = CodecNameText(codec.get(), false);
    info.StartTime = stream->start_time;
    info.Duration = stream->duration;
    // RepairedTimeBase returns a value; the stream's own time base is left as it is.
    const AVRational timeBase = RepairedTimeBase(stream->time_base);
    if (stream->start_time != AV_NOPTS_VALUE)
        info.StartTimeUS = ToMicroseconds(stream->start_time, timeBase);
    if (stream->duration != AV_NOPTS_VALUE)
        info.DurationUS = ToMicroseconds(stream->duration, timeBase);
    info.BitRate = ToInt32(parameters->bit_rate);
}

}  // namespace

void TCustomAVProbe::GetAudioStreamInfoAt(int index, TAudioStreamInfo& info)
{
    ResetStreamInfo(info);
    index = CheckedStreamIndex(index, AVMEDIA_TYPE_AUDIO);
    if (index < 0)
        return;
    const AVStream* stream = formatContext_->streams[index];
    FillCommonStreamInfo(stream, info);
    // The channel count comes from the channel layout.
    info.Channels = stream->codecpar->ch_layout.nb_channels;
    info.SampleRate = stream->codecpar->sample_rate;
    info.SampleFormat = stream->codecpar->format;
}

void TCustomAVProbe::GetVideoStreamInfoAt(int index, TVideoStreamInfo& info)
{
    ResetStreamInfo(info);
    index = CheckedStreamIndex(index, AVMEDIA_TYPE_VIDEO);
    if (index < 0)
        return;
    const AVStream* stream = formatContext_->streams[index];
    const AVCodecParameters* parameters = stream->codecpar;
    FillCommonStreamInfo(stream, info);
    info.Height = parameters->height;
    info.Width = parameters->width;
    // The container's pixel aspect where it gives one (Matroska's display
    // size, MP4's pasp), as players and the converter take it; else the codec's.
    AVRational ratio = stream->sample_aspect_ratio.num != 0 && stream->sample_aspect_ratio.den != 0
                           ? stream->sample_aspect_ratio
                           : parameters->sample_aspect_ratio;
    // Display aspect is pixel aspect × width / height: 720×576 with 16:15 gives 1.0667 × 720 / 576
    // ≈ 1.333; zero when no aspect or no height is known.
    info.DisplayAspectRatio = ratio.num == 0 || ratio.den == 0 || parameters->height == 0
                                  ? 0.0f
                                  : static_cast<float>(av_q2d(ratio) * parameters->width / parameters->height);
    info.PixelFormat = parameters->format;
    info.FrameRateNum = stream->r_frame_rate.num;
    info.FrameRateDen = stream->r_frame_rate.den;
    info.Rotation = DisplayRotationClockwise(stream);
}

// One summary line, then the stream's metadata indented by two spaces.
void TCustomAVProbe::AppendStreamLines(std::vector<std::string>& lines, int index) const
{
    lines.push_back(StreamLine(formatContext_, index));
    AppendMetadataBlock(lines, "  ", formatContext_->streams[index]->metadata);
}

// The text is cleared first, so with no file it stays empty and a warning is logged.
void TCustomAVProbe::GetFileInfoText(std::string& text)
{
    text.clear();
    if (formatContext_ == nullptr) {
        SetError(AV_LOG_WARNING, "file not loaded.");
        return;
    }
    TTextLines lines;
    const AVInputFormat* format = formatContext_->iformat;
    lines.push_back("File Name: " + ContextFileName());
    lines.push_back(Format("Format Name: %s", format && format->name ? format->name : ""));
    lines.push_back(Format("Format Long Name: %s", format && format->long_name ? format->long_name : ""));
    lines.push_back("File Size: " + FileSizeToStr(fileSize_));

    TFileStreamInfo info;
    GetFileStreamInfo(info);
    // Duration is in microseconds; a negative value means unknown.
    lines.push_back(info.Duration < 0 ? std::string("Duration: N/A") : "Duration: " + DurationToStr(info.Duration));
    if (info.StartTime >= 0)
        lines.push_back("StartTime: " + SecondsText(info.StartTime));
    // Bit rate is in bits per second and shown in kb/s by integer division: 128000 gives 128;
    // anything below 1 reads N/A.
    lines.push_back(info.BitRate < 1 ? std::string("Bit Rate: N/A") : Format("Bit Rate: %d kb/s", info.BitRate / 1000));
    // The time stamp is in seconds since 1970 and is shown only when positive.
    if (info.Timestamp > 0)
        lines.push_back("Time Stamp: " + FormatDateTimeStr("yyyy-mm-dd hh:nn:ss", UnixToDateTime(info.Timestamp)));
    AppendMetadataBlock(lines, "", formatContext_->metadata);

    // Streams named by a program are marked so the loop after lists each remaining stream once; a
    // stream in two programs is printed under both, and out-of-range indexes are skipped.
    std::vector<bool> listed(static_cast<size_t>(streamCount_), false);
    for (unsigned p = 0; p < formatContext_->nb_programs; ++p) {
        const AVProgram* program = formatContext_->programs[p];
        lines.push_back(Format("Program %d %s", program->id, ProgramNameText(program)));
        AppendMetadataBlock(lines, "  ", program->metadata);
        for (unsigned k = 0; k < program->nb_stream_indexes; ++k) {
            int index = static_cast<int>(program->stream_index[k]);
            if (index < 0 || index >= streamCount_)
                continue;
            listed[static_cast<size_t>(index)] = true;
            AppendStreamLines(lines, index);
        }
    }
    for (int i = 0; i < streamCount_; ++i)
        if (!listed[static_cast<size_t>(i)])
            AppendStreamLines(lines, i);

    // Every line, the last one too, ends in CR LF.
    for (const auto& line : lines)
        text += line + "\r\n";
}

}  // namespace tessaro
