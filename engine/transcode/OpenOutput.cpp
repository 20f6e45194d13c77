// Opening an output file: the container, the streams the format, inputs and
// options call for, the metadata, and the file itself.
#include <cmath>
#include <ctime>

#include <sys/stat.h>

#include "engine/codec/CodecTexts.h"
#include "engine/io/FFmpegFileName.h"
#include "engine/loader/FFmpegLoader.h"
#include "engine/logger/FFLogger.h"
#include "engine/transcode/CustomFFmpeg.h"
#include "engine/transcode/JobFiles.h"
#include "engine/transcode/OptionNumbers.h"

namespace tessaro {
namespace {

constexpr size_t MaxOutputNameLength = 1023;

// The same file on disk (device and inode), when both names exist.
bool SameFile(const std::string& a, const std::string& b)
{
    struct stat sa {}, sb {};
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::string IsoUtc(int64_t seconds)
{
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
    for (const auto& input : InputFiles)
        if (SameFile(input->FileName, fileName))
            throw FFmpegException("Output file is the same as input file");
}

int TCustomFFmpeg::OpenOutputFile(const std::string& fileName, bool join)
{
    if (Join) {
        LastErrMsg = "Cannot join more than one output file.";
        return -1;
    }
    try {
        RefuseOutputSameAsInput(fileName);
    } catch (const FFmpegException& e) {
        LastErrMsg = e.what();
        return -1;
    }
    if (OutputFileCount() >= MaxFiles) {
        LastErrMsg = Format("Too many output files (at most %d)", MaxFiles);
        return -1;
    }
    UseVideoFilters = !VideoFilters.empty();
    // A failed open takes back the encoder slots its streams took.
    struct TSlotRollback {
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
    output->Context = ff::avformat_alloc_context();
    if (output->Context == nullptr)
        throw FFmpegException("avformat_alloc_context failed");
    AVFormatContext* oc = output->Context;

    const AVOutputFormat* format = nullptr;
    if (!FileFormatName.empty()) {
        format = ff::av_guess_format(FileFormatName.c_str(), nullptr, nullptr);
        if (format == nullptr) {
            LastErrMsg = Format("Requested output format '%s' is not a suitable output format", FileFormatName);
            return -1;
        }
        FileFormatName.clear();
    } else {
        format = ff::av_guess_format(nullptr, fileName.c_str(), nullptr);
        if (format == nullptr) {
            LastErrMsg = Format("Unable to find a suitable output format for '%s'", fileName);
            return -1;
        }
    }
    oc->oformat = format;
    std::string libraryName = ToFFmpegFileName(fileName).substr(0, MaxOutputNameLength);
    oc->url = ff::av_strdup(libraryName.c_str());

    if (std::string(format->name) == "ffm" && libraryName.rfind("http:", 0) == 0) {
        int result = ReadFeedStreams(*output, libraryName);
        if (result < 0) {
            LastErrMsg = OpenErrorText(fileName, result);
            return -1;
        }
    } else {
        bool useVideo = format->video_codec != AV_CODEC_ID_NONE || VideoStreamCopy || !VideoCodecName.empty();
        bool useAudio = format->audio_codec != AV_CODEC_ID_NONE || AudioStreamCopy || !AudioCodecName.empty();
        bool useSubtitle =
            format->subtitle_codec != AV_CODEC_ID_NONE || SubtitleStreamCopy || !SubtitleCodecName.empty();
        if (InputFileCount() > 0) {
            bool hasVideo = false, hasAudio = false, hasSubtitle = false;
            int inputs = join ? 1 : InputFileCount();
            for (int i = 0; i < inputs; ++i) {
                AVFormatContext* ic = InputFiles[i]->Context;
                for (unsigned s = 0; s < ic->nb_streams; ++s) {
                    AVMediaType type = ic->streams[s]->codecpar->codec_type;
                    if (type < AVMEDIA_TYPE_UNKNOWN || type > AVMEDIA_TYPE_ATTACHMENT) {
                        LastErrMsg = "check_audio_video_sub_inputs fail: invalid codec_type of input file";
                        return -1;
                    }
                    hasVideo |= type == AVMEDIA_TYPE_VIDEO;
                    hasAudio |= type == AVMEDIA_TYPE_AUDIO;
                    hasSubtitle |= type == AVMEDIA_TYPE_SUBTITLE;
                }
            }
            useVideo &= hasVideo;
            useAudio &= hasAudio;
            useSubtitle &= hasSubtitle;
        }
        useVideo &= !VideoDisable;
        useAudio &= !AudioDisable;
        useSubtitle &= !SubtitleDisable;

        auto create = [&](bool wanted, void (TCustomFFmpeg::*creator)(TOutputFile&), const char* failure) {
            if (!wanted)
                return true;
            try {
                (this->*creator)(*output);
            } catch (const std::exception& e) {
                LastErrMsg = Format(failure, e.what());
                return false;
            }
            return true;
        };
        if (!create(useVideo, &TCustomFFmpeg::NewVideoStream, "new_video_stream fail: %s") ||
            !create(useAudio, &TCustomFFmpeg::NewAudioStream, "new_audio_stream fail: %s") ||
            !create(useSubtitle, &TCustomFFmpeg::NewSubtitleStream, "new_subtitle_stream fail: %s"))
            return -1;

        // The old container timestamp is the "creation_time" tag now.
        if (RecordingTimestamp != 0)
            ff::av_dict_set(&oc->metadata, "creation_time", IsoUtc(RecordingTimestamp).c_str(), 0);
        // Last pair first, so of a key given twice the first value stays.
        for (auto it = Metadata.rbegin(); it != Metadata.rend(); ++it)
            ff::av_dict_set(&oc->metadata, it->Key.c_str(), it->Value.c_str(), 0);
        Metadata.clear();
    }

    OutputFiles.push_back(output);
    auto removeEntry = [this] { OutputFiles.pop_back(); };

    if ((format->flags & AVFMT_NEEDNUMBER) && !ff::av_filename_number_test(libraryName.c_str())) {
        // -33: the image-sequence name without a number pattern.
        LastErrMsg = OpenErrorText(fileName, -33);
        removeEntry();
        return -1;
    }
    // The engine's I/O also serves muxers that open their files themselves.
    struct stat before {};
    bool existed = stat(fileName.c_str(), &before) == 0;
    if (OpenOutputIO(*output) < 0) {
        LastErrMsg = Format("Could not open '%s'", fileName);
        removeEntry();
        return -1;
    }
    struct stat after {};
    if (!(format->flags & AVFMT_NOFILE) && stat(fileName.c_str(), &after) == 0 && S_ISREG(after.st_mode)) {
        output->CreatedByJob = !existed || S_ISREG(before.st_mode);
        output->Device = after.st_dev;
        output->Inode = after.st_ino;
    }

    oc->max_delay = static_cast<int>(MuxMaxDelay * 1000000);
    const AVClass* const* muxerClass = &format->priv_class;
    auto muxerKnows = [muxerClass](const char* name) {
        return *muxerClass &&
               ff::av_opt_find(const_cast<const AVClass**>(muxerClass), name, nullptr, 0, AV_OPT_SEARCH_FAKE_OBJ);
    };
    if (muxerKnows("preload"))
        output->HeaderOptions.Set("preload", std::to_string(static_cast<int64_t>(MuxPreload * 1000000)).c_str());
    // Output looping is the animated-GIF muxer's own option now.
    if (LoopOutput != -1 && muxerKnows("loop"))
        output->HeaderOptions.Set("loop", std::to_string(LoopOutput).c_str());
    oc->flags |= AVFMT_FLAG_NONBLOCK;
    ApplyOutputFormatOptions(oc);
    TakePendingFormatOptions(format, output->HeaderOptions);

    if (join && InputFileCount() > 1) {
        Join = true;
        int64_t sum = 0;
        for (const auto& input : InputFiles)
            if (input->Context->duration != AV_NOPTS_VALUE)
                sum += input->Context->duration;
        TotalDuration = sum == 0 ? -1 : sum;
        for (int i = 1; i < InputFileCount(); ++i)
            OutputFiles.push_back(output);
    }
    rollback.committed = true;
    return OutputFileCount();
}

}  // namespace tessaro
