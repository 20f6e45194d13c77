// Opening an output file: the container, the streams the format, inputs and
// options call for, the metadata, and the file itself.
#include <cmath>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "engine/codec/CodecTexts.h"
#include "engine/codec/DisplayRotation.h"
#include "engine/io/FFmpegFileName.h"
#include "engine/loader/FFmpegLoader.h"
#include "engine/logger/FFLogger.h"
#include "engine/transcode/CustomFFmpeg.h"
#include "engine/io/FormatIO.h"
#include "engine/transcode/OptionNumbers.h"

namespace tessaro {
namespace {

// Library URLs are cut to 1023 characters.
constexpr size_t MaxOutputNameLength = 1023;
// Names an exclusive create tries after its planned one was found taken.
constexpr int MaxOutputNameTries = 100;

// The same file on disk (device and inode), when both names exist.
bool SameFile(const std::string& a, const std::string& b)
{
    // Both names must exist for a match; because stat follows links, two names of one file compare
    // equal.
    struct stat sa {}, sb {};
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::string IsoUtc(int64_t seconds)
{
    // Seconds since 1970 become a UTC text with zero microseconds: 0 gives
    // "1970-01-01T00:00:00.000000Z".
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm utc {};
    gmtime_r(&t, &utc);
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S.000000Z", &utc);
    return text;
}

}  // namespace

void TCustomFFmpeg::RefuseOutputSameAsInput(const std::string& fileName)
{
    // Every input already opened is compared, so another name of the same file is caught too.
    for (const auto& input : InputFiles)
        if (SameFile(input->FileName, fileName))
            throw FFmpegException("Output file is the same as input file");
}

bool TCustomFFmpeg::MayOpenOutput(const std::string& fileName)
{
    // Once inputs are joined into an output, no further output is accepted.
    if (Join) {
        LastErrMsg = "Cannot join more than one output file.";
        return false;
    }
    try {
        // The exception becomes LastErrMsg, so this check only ever answers true or false.
        RefuseOutputSameAsInput(fileName);
    } catch (const FFmpegException& e) {
        LastErrMsg = e.what();
        return false;
    }
    if (OutputFileCount() >= MaxFiles) {
        LastErrMsg = Format("Too many output files (at most %d)", MaxFiles);
        return false;
    }
    return true;
}

const AVOutputFormat* TCustomFFmpeg::TakeOutputFormat(const std::string& fileName)
{
    // A given format name is consumed only when the library knows it; otherwise it stays set and
    // the open fails.
    if (!FileFormatName.empty()) {
        const AVOutputFormat* format = ff::av_guess_format(FileFormatName.c_str(), nullptr, nullptr);
        if (format == nullptr) {
            LastErrMsg = Format("Requested output format '%s' is not a suitable output format", FileFormatName);
            return nullptr;
        }
        FileFormatName.clear();
        return format;
    }
    // Without a name, the format is guessed from the file name.
    const AVOutputFormat* format = ff::av_guess_format(nullptr, fileName.c_str(), nullptr);
    if (format == nullptr)
        LastErrMsg = Format("Unable to find a suitable output format for '%s'", fileName);
    return format;
}

// Which kinds of stream the output gets: those its format, a stream copy or a
// named encoder asks for that the inputs have (in join mode the first input).
bool TCustomFFmpeg::WantedOutputKinds(const AVOutputFormat* format, bool join, bool& video, bool& audio,
                                      bool& subtitle)
{
    // A kind is wanted when the format has a default codec for it, a stream copy is asked, or an
    // encoder is named.
    video = format->video_codec != AV_CODEC_ID_NONE || VideoStreamCopy || !VideoCodecName.empty();
    audio = format->audio_codec != AV_CODEC_ID_NONE || AudioStreamCopy || !AudioCodecName.empty();
    subtitle = format->subtitle_codec != AV_CODEC_ID_NONE || SubtitleStreamCopy || !SubtitleCodecName.empty();
    if (InputFileCount() > 0) {
        bool hasVideo = false, hasAudio = false, hasSubtitle = false;
        // In join mode only the first input decides, since the others feed the same streams.
        int inputs = join ? 1 : InputFileCount();
        for (int i = 0; i < inputs; ++i) {
            AVFormatContext* ic = InputFiles[i]->Context.get();
            for (unsigned s = 0; s < ic->nb_streams; ++s) {
                AVMediaType type = ic->streams[s]->codecpar->codec_type;
                if (type < AVMEDIA_TYPE_UNKNOWN || type > AVMEDIA_TYPE_ATTACHMENT) {
                    LastErrMsg = "check_audio_video_sub_inputs fail: invalid codec_type of input file";
                    return false;
                }
                // Cover pictures do not count as video.
                hasVideo |= type == AVMEDIA_TYPE_VIDEO && !IsAttachedPicture(ic->streams[s]);
                hasAudio |= type == AVMEDIA_TYPE_AUDIO;
                hasSubtitle |= type == AVMEDIA_TYPE_SUBTITLE;
            }
        }
        // Kinds no input has are dropped; with no inputs at all, the format's wishes stand.
        video &= hasVideo;
        audio &= hasAudio;
        subtitle &= hasSubtitle;
    }
    // The disable switches win over everything else.
    video &= !VideoDisable;
    audio &= !AudioDisable;
    subtitle &= !SubtitleDisable;
    return true;
}

bool TCustomFFmpeg::AddOutputStreams(TOutputFile& output, bool join)
{
    bool video, audio, subtitle;
    if (!WantedOutputKinds(output.Context->oformat, join, video, audio, subtitle))
        return false;
    // The lambda runs one stream creator and turns an exception into LastErrMsg through the
    // failure template.
    auto create = [&](bool wanted, void (TCustomFFmpeg::*creator)(TOutputFile&), const char* failure) {
        if (!wanted)
            return true;
        try {
            (this->*creator)(output);
        } catch (const std::exception& e) {
            LastErrMsg = Format(failure, e.what());
            return false;
        }
        return true;
    };
    // The chain stops at the first failure, so a video failure skips audio and subtitles.
    if (!create(video, &TCustomFFmpeg::NewVideoStream, "new_video_stream fail: %s") ||
        !create(audio, &TCustomFFmpeg::NewAudioStream, "new_audio_stream fail: %s") ||
        !create(subtitle, &TCustomFFmpeg::NewSubtitleStream, "new_subtitle_stream fail: %s"))
        return false;

    // A RecordingTimestamp of 0 means none. av_dict_set with flags 0 overwrites, so walking the
    // pairs backwards keeps the first value: pairs (title, A) and (title, B) set B and then A, and
    // A stays. Metadata is used up by this output.
    AVFormatContext* oc = output.Context.get();
    // The old container timestamp is the "creation_time" tag now.
    if (RecordingTimestamp != 0)
        ff::av_dict_set(&oc->metadata, "creation_time", IsoUtc(RecordingTimestamp).c_str(), 0);
    // Last pair first, so of a key given twice the first value stays.
    for (auto it = Metadata.rbegin(); it != Metadata.rend(); ++it)
        ff::av_dict_set(&oc->metadata, it->Key.c_str(), it->Value.c_str(), 0);
    Metadata.clear();
    return true;
}

bool TCustomFFmpeg::OpenOutputFileIO(TOutputFile& output, const std::string& libraryName)
{
    const AVOutputFormat* format = output.Context->oformat;
    const std::string& fileName = output.FileName;
    // A format that needs a number in its name is refused when the name has no number pattern.
    if ((format->flags & AVFMT_NEEDNUMBER) && !ff::av_filename_number_test(libraryName.c_str())) {
        // -33: the image-sequence name without a number pattern.
        LastErrMsg = OpenErrorText(fileName, -33);
        return false;
    }
    // In check-only mode no file is opened; the check decides.
    if (CheckOutputsOnly)
        return CheckOutputCanBeMade(output);
    // The engine's I/O also serves muxers that open their files themselves.
    struct stat before {};
    // Whether the name existed, and what it was, is recorded before the open to decide
    // CreatedByJob below.
    bool existed = stat(fileName.c_str(), &before) == 0;
    const bool exclusive = CreateOutputExclusively;
    // The exclusive request is consumed by this output alone.
    CreateOutputExclusively = false;
    const std::string plannedName = fileName;
    int result = ::tessaro::OpenOutputFile(output.Context.get(), ToFFmpegFileName(fileName), nullptr, exclusive);
    // Taken since it was planned: the next free name, as the owner names them.
    for (int tries = 0; result == AVERROR(EEXIST) && exclusive && NextOutputName && tries < MaxOutputNameTries;
         ++tries) {
        // The owner's callback supplies each candidate; an empty or unchanged name stops the
        // search, and at most 100 tries are made.
        const std::string next = NextOutputName(output.FileName);
        if (next.empty() || next == output.FileName)
            break;
        output.FileName = next;
        // A name created exclusively did not exist before.
        existed = false;
        result = ::tessaro::OpenOutputFile(output.Context.get(), ToFFmpegFileName(next), nullptr, true);
    }
    // When a new name was used, the context's url is replaced with it, cut to the same length.
    if (output.FileName != plannedName && result >= 0) {
        AVFormatContext* oc = output.Context.get();
        ff::av_freep(&oc->url);
        oc->url = ff::av_strdup(ToFFmpegFileName(output.FileName).substr(0, MaxOutputNameLength).c_str());
    }
    if (result < 0) {
        // On failure the planned name is restored; fileName refers to output.FileName, so the
        // message names the planned file.
        output.FileName = plannedName;
        LastErrMsg = Format("Could not open '%s'", fileName);
        // Out of space or quota is a full disk; any other code is an output failure.
        NoteFailureCause(result == AVERROR(ENOSPC) || result == AVERROR(EDQUOT) ? TFailureKind::fkDiskFull
                                                                                : TFailureKind::fkOutput,
                         OutputOpenCause(result, FolderOf(fileName)));
        return false;
    }
    struct stat after {};
    // FileName now holds the name actually opened, since fileName refers to it. Identity is kept
    // only for regular files of formats that write a file.
    if (!(format->flags & AVFMT_NOFILE) && stat(fileName.c_str(), &after) == 0 && S_ISREG(after.st_mode)) {
        // False only when something other than a regular file stood at the name before the open.
        output.CreatedByJob = !existed || S_ISREG(before.st_mode);
        output.Device = after.st_dev;
        output.Inode = after.st_ino;
    }
    return true;
}

// What opening the file for real would find, without leaving a file: a free
// name is created and removed again, an existing file must be writable (the
// task replaces it when it runs).
bool TCustomFFmpeg::CheckOutputCanBeMade(TOutputFile& output)
{
    const std::string& fileName = output.FileName;
    // Formats that write no file and names with a pass-through prefix have nothing to check.
    if ((output.Context->oformat->flags & AVFMT_NOFILE) || !PassThroughPrefix(fileName).empty())
        return true;
    struct stat st {};
    int error = 0;
    // lstat does not follow links: an existing link is refused with ELOOP, and any other existing
    // file must pass access(W_OK). A free name is created with O_EXCL and O_NOFOLLOW, then closed
    // and removed; the errno of any failure becomes the cause.
    if (::lstat(fileName.c_str(), &st) == 0) {
        if (S_ISLNK(st.st_mode))
            error = AVERROR(ELOOP);
        else if (::access(fileName.c_str(), W_OK) != 0)
            error = AVERROR(errno);
    } else {
        const int fd = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            error = AVERROR(errno);
        } else {
            ::close(fd);
            ::unlink(fileName.c_str());
        }
    }
    if (error == 0)
        return true;
    LastErrMsg = Format("Could not open '%s'", fileName);
    // Every problem found here is an output failure, never a full disk.
    NoteFailureCause(TFailureKind::fkOutput, OutputOpenCause(error, FolderOf(fileName)));
    return false;
}

void TCustomFFmpeg::SetMuxerOptions(TOutputFile& output)
{
    AVFormatContext* oc = output.Context.get();
    const AVOutputFormat* format = oc->oformat;
    // The delay is in seconds and becomes microseconds: 0.7 gives 700000.
    oc->max_delay = static_cast<int>(MuxMaxDelay * 1000000);
    const AVClass* const* muxerClass = &format->priv_class;
    // The same class search as for pending options: an option is set only when the muxer's private
    // class knows it.
    auto muxerKnows = [muxerClass](const char* name) {
        return *muxerClass &&
               ff::av_opt_find(const_cast<const AVClass**>(muxerClass), name, nullptr, 0, AV_OPT_SEARCH_FAKE_OBJ);
    };
    // Preload is in microseconds, like the delay.
    if (muxerKnows("preload"))
        output.HeaderOptions.Set("preload", std::to_string(static_cast<int64_t>(MuxPreload * 1000000)).c_str());
    // Output looping is the animated-GIF muxer's own option now.
    if (LoopOutput != -1 && muxerKnows("loop"))
        output.HeaderOptions.Set("loop", std::to_string(LoopOutput).c_str());
    oc->flags |= AVFMT_FLAG_NONBLOCK;
    // Generic format options go onto the context first; the muxer's private ones are collected for
    // the header.
    ApplyOutputFormatOptions(oc);
    TakePendingFormatOptions(format, output.HeaderOptions);
}

// Every input after the first writes on into the same output.
void TCustomFFmpeg::JoinInputsInto(const std::shared_ptr<TOutputFile>& output)
{
    // Join set here makes MayOpenOutput refuse any further output.
    Join = true;
    int64_t sum = 0;
    for (const auto& input : InputFiles)
        if (input->Context->duration != AV_NOPTS_VALUE)
            sum += input->Context->duration;
    // Only known durations are summed; when none is known, or they sum to 0, the total is -1.
    TotalDuration = sum == 0 ? -1 : sum;
    // One entry per extra input: with 3 inputs, 2 more entries join the one already added, and all
    // share this output.
    for (int i = 1; i < InputFileCount(); ++i)
        OutputFiles.push_back(output);
}

int TCustomFFmpeg::OpenOutputFile(const std::string& fileName, bool join)
{
    // Checks come first, before anything is allocated.
    if (!MayOpenOutput(fileName))
        return -1;
    // Filters are used only when some are given.
    UseVideoFilters = !VideoFilters.empty();
    // A failed open takes back the encoder slots its streams took.
    struct TSlotRollback {
        // The sizes are read when the guard is built; its destructor restores them on every return
        // or throw unless committed.
        TCustomFFmpeg& job;
        size_t slots = job.OutputCodecs.size();
        int count = job.OutputCodecCount;
        bool committed = false;
        ~TSlotRollback()
        {
            if (!committed) {
                job.OutputCodecs.resize(slots);
                job.OutputCodecCount = count;
            }
        }
    } rollback{*this};
    auto output = std::make_shared<TOutputFile>();
    output->FileName = fileName;
    output->Context.reset(ff::avformat_alloc_context());
    if (!output->Context)
        throw FFmpegException("avformat_alloc_context failed");
    AVFormatContext* oc = output->Context.get();

    const AVOutputFormat* format = TakeOutputFormat(fileName);
    if (format == nullptr)
        return -1;
    oc->oformat = format;
    // The library's name is cut to 1023 characters.
    std::string libraryName = ToFFmpegFileName(fileName).substr(0, MaxOutputNameLength);
    oc->url = ff::av_strdup(libraryName.c_str());

    // An ffm output on an http address takes its streams from the feed instead of from the inputs.
    if (std::string(format->name) == "ffm" && libraryName.rfind("http:", 0) == 0) {
        int result = ReadFeedStreams(*output, libraryName);
        if (result < 0) {
            LastErrMsg = OpenErrorText(fileName, result);
            return -1;
        }
    } else if (!AddOutputStreams(*output, join)) {
        return -1;
    }

    // The output joins the list before its file opens and leaves it again when the open fails.
    OutputFiles.push_back(output);
    if (!OpenOutputFileIO(*output, libraryName)) {
        OutputFiles.pop_back();
        return -1;
    }
    SetMuxerOptions(*output);
    // Joining happens only with more than one input.
    if (join && InputFileCount() > 1)
        JoinInputsInto(output);
    rollback.committed = true;
    // Returns the new output count, so the first output gives 1; every failure gives -1.
    return OutputFileCount();
}

}  // namespace tessaro
