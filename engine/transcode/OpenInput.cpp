// Opening an input file: the input-side options gathered so far are applied,
// the streams analysed, and what the outputs need later is recorded.
#include <cmath>

#include "engine/codec/CodecTexts.h"
#include "engine/codec/DisplayRotation.h"
#include "engine/codec/MediaBounds.h"
#include "engine/io/FFmpegFileName.h"
#include "engine/loader/FFmpegLoader.h"
#include "engine/io/FormatIO.h"
#include "engine/logger/FFLogger.h"
#include "engine/transcode/CustomFFmpeg.h"

namespace tessaro {
namespace {

// Picks the word the codec error messages use.
const char* KindWord(bool encoder) { return encoder ? "encoder" : "decoder"; }

}  // namespace

bool TCustomFFmpeg::FindCodecId(const std::string& name, AVMediaType kind, bool encoder, AVCodecID& id)
{
    // Id is reset first, so a failure leaves AV_CODEC_ID_NONE; an empty name succeeds with NONE,
    // meaning nothing is forced.
    id = AV_CODEC_ID_NONE;
    if (name.empty())
        return true;
    const AVCodec* codec =
        encoder ? ff::avcodec_find_encoder_by_name(name.c_str()) : ff::avcodec_find_decoder_by_name(name.c_str());
    // A name the library does not know fails with a message in LastErrMsg.
    if (codec == nullptr) {
        LastErrMsg = Format("Unknown %s '%s'", KindWord(encoder), name);
        return false;
    }
    // The codec exists but serves another media type, such as an audio decoder named for video.
    if (codec->type != kind) {
        LastErrMsg = Format("Invalid %s type '%s'", KindWord(encoder), name);
        return false;
    }
    id = codec->id;
    return true;
}

const AVInputFormat* TCustomFFmpeg::TakeInputFormat()
{
    const AVInputFormat* format = nullptr;
    // The format name is consumed once it is found, so it applies to this input alone; an unknown
    // name throws and stays set.
    if (!FileFormatName.empty()) {
        format = ff::av_find_input_format(FileFormatName.c_str());
        if (format == nullptr)
            throw FFmpegException(Format("Unknown input format: \"%s\"", FileFormatName));
        FileFormatName.clear();
    }
    return format;
}

// Raw and capture demuxers take these; the others leave them unused.
TDictionaryOwner TCustomFFmpeg::DemuxerOptions() const
{
    // Sample rate and channels are set on every call, from the job's current fields.
    TDictionaryOwner options;
    options.Set("sample_rate", std::to_string(AudioSampleRate).c_str());
    options.Set("channels", std::to_string(AudioChannels).c_str());
    if (FrameRate.Num > 0 && FrameRate.Den > 0)
        options.Set("framerate", Format("%d/%d", FrameRate.Num, FrameRate.Den).c_str());
    // The size counts the padding: 640 wide with 8 on each side gives "656x…".
    int width = FrameWidth + PadLeft + PadRight;
    int height = FrameHeight + PadTop + PadBottom;
    if (width > 0 && height > 0)
        options.Set("video_size", Format("%dx%d", width, height).c_str());
    // A negative pixel format means none was given.
    if (FramePixelFormat >= 0) {
        const char* name = ff::av_get_pix_fmt_name(static_cast<AVPixelFormat>(FramePixelFormat));
        if (name)
            options.Set("pixel_format", name);
    }
    // Channel 0 is treated as unset and not passed.
    if (VideoChannel != 0)
        options.Set("channel", std::to_string(VideoChannel).c_str());
    if (HasVideoStandard && !VideoStandard.empty())
        options.Set("standard", VideoStandard.c_str());
    // Input looping is the image-sequence demuxer's own option now.
    if (LoopInput)
        options.Set("loop", "1");
    // Options a demuxer does not take are left unused in the dictionary.
    return options;
}

bool TCustomFFmpeg::ForceInputCodecs(AVFormatContext* ic)
{
    // Each forced name is paired with its media type; the loop writes the matching codec id field
    // of the context.
    const std::pair<const std::string*, AVMediaType> forced[] = {
        {&VideoCodecName, AVMEDIA_TYPE_VIDEO}, {&AudioCodecName, AVMEDIA_TYPE_AUDIO},
        {&SubtitleCodecName, AVMEDIA_TYPE_SUBTITLE}};
    for (auto& [name, kind] : forced) {
        AVCodecID id;
        // An unknown or wrong-type name stops here, before later kinds are set; an empty name
        // writes AV_CODEC_ID_NONE.
        if (!FindCodecId(*name, kind, false, id))
            return false;
        if (kind == AVMEDIA_TYPE_VIDEO)
            ic->video_codec_id = id;
        else if (kind == AVMEDIA_TYPE_AUDIO)
            ic->audio_codec_id = id;
        else
            ic->subtitle_codec_id = id;
    }
    // Every input gets non-blocking reads.
    ic->flags |= AVFMT_FLAG_NONBLOCK;
    // This runs after the loop, so the compatibility switch overrides any video codec forced by
    // name.
    if (PgmYuvCompat)
        ic->video_codec_id = AV_CODEC_ID_PGMYUV;
    return true;
}

bool TCustomFFmpeg::ChooseProgram(AVFormatContext* ic)
{
    // Program id 0 means no program was chosen, and every stream stays as it is.
    if (ProgramID == 0)
        return true;
    // All streams are discarded first; only those listed by the chosen program are turned back on.
    for (unsigned i = 0; i < ic->nb_streams; ++i)
        ic->streams[i]->discard = AVDISCARD_ALL;
    bool found = false;
    for (unsigned p = 0; p < ic->nb_programs; ++p) {
        AVProgram* program = ic->programs[p];
        if (program->id == ProgramID) {
            found = true;
            program->discard = AVDISCARD_DEFAULT;
            for (unsigned k = 0; k < program->nb_stream_indexes; ++k)
                ic->streams[program->stream_index[k]]->discard = AVDISCARD_DEFAULT;
        } else {
            program->discard = AVDISCARD_ALL;
        }
    }
    // When no program matches, every stream stays discarded and the open fails.
    if (!found) {
        LastErrMsg = "Specified program id not found";
        return false;
    }
    // Reset, so the program choice applies to this input alone.
    ProgramID = 0;
    return true;
}

int64_t TCustomFFmpeg::SeekInputToStart(AVFormatContext* ic, const std::string& fileName)
{
    // Times are in AV_TIME_BASE units: a start of 5 s (5000000) in a file whose start_time is
    // 1400000 gives 6400000.
    int64_t timestamp = StartTime;
    if (ic->start_time != AV_NOPTS_VALUE)
        timestamp += ic->start_time;
    // The seek happens only for a nonzero start, but the returned timestamp still includes the
    // container's start time for the offset.
    if (StartTime != 0) {
        StartInputOperation(ic);
        // A failed seek is not fatal; it is only logged at verbose level.
        if (ff::av_seek_frame(ic, -1, timestamp, AVSEEK_FLAG_BACKWARD) < 0 && Verbose > 0)
            FFLogger()->LogFmt(this, llVerbose, "%s: could not seek to position %0.3f", fileName,
                               static_cast<double>(timestamp) / AV_TIME_BASE);
    }
    // The start time is consumed by this input.
    StartTime = 0;
    return timestamp;
}

void TCustomFFmpeg::TakeVideoFacts(AVStream* stream, AVCodecContext* dec)
{
    ApplyDecoderOptions(dec, mkVideo);
    // The conversion turns the pictures upright: crops, sizes and the aspect
    // count in the upright picture.
    const bool quarterTurn = DisplayRotationClockwise(stream) % 180 != 0;
    // A quarter turn swaps the sides: a 1920x1080 picture rotated 90 degrees counts as 1080x1920.
    const int width = quarterTurn ? dec->height : dec->width;
    const int height = quarterTurn ? dec->width : dec->height;
    FrameHeight = height;
    FrameWidth = width;
    // The stream's sample aspect ratio wins when its numerator is nonzero; otherwise the decoder's
    // is used.
    double ratio = stream->sample_aspect_ratio.num ? ::av_q2d(stream->sample_aspect_ratio)
                                                    : ::av_q2d(dec->sample_aspect_ratio);
    // A 0/0 ratio gives NaN in av_q2d and is treated as no ratio.
    if (!std::isfinite(ratio))
        ratio = 0;
    // Turned pictures have their sample aspect inverted: 4/3 becomes 3/4.
    if (quarterTurn && ratio != 0)
        ratio = 1 / ratio;
    // The display aspect is ratio times width over height, for example 1 × 1080 / 1920 = 0.5625.
    // With no area it falls back to the ratio itself, or 4/3 when there is none.
    if (width * height != 0)
        FrameAspectRatio = static_cast<float>(ratio ? ratio * width / height : static_cast<double>(width) / height);
    else if (ratio == 0)
        FrameAspectRatio = 4.0f / 3.0f;
    else
        FrameAspectRatio = static_cast<float>(ratio);
    // AV_PIX_FMT_NONE is replaced with enum value 0, so the recorded format is never negative.
    if (dec->pix_fmt == AV_PIX_FMT_NONE)
        dec->pix_fmt = static_cast<AVPixelFormat>(0);
    FramePixelFormat = dec->pix_fmt;
    PixelFormatAsked = false;
    // The container's r_frame_rate becomes the job's frame rate; the average rate is only compared
    // against it.
    AVRational reference = stream->r_frame_rate;
    // Lowres shifts both sides right once per step: 1920 at lowres 1 becomes 960. The aspect was
    // computed from the full size before this.
    if (dec->lowres) {
        FrameHeight >>= dec->lowres;
        FrameWidth >>= dec->lowres;
    }
    AVRational codecRate = stream->avg_frame_rate;
    // A differing average rate is logged, but the container rate is still kept.
    if (codecRate.num && codecRate.den && reference.den &&
        (codecRate.num != reference.num || codecRate.den != reference.den) && Verbose >= 0)
        FFLogger()->LogFmt(this, llInfo,
                           "Seems stream %d codec frame rate differs from container frame rate: %2.2f "
                           "(%d/%d) -> %2.2f (%d/%d)",
                           stream->index, ::av_q2d(codecRate), codecRate.num, codecRate.den,
                           ::av_q2d(reference), reference.num, reference.den);
    // A 0/0 reference is stored as well; DemuxerOptions passes a rate only when both parts are
    // positive.
    FrameRate = {reference.num, reference.den};
    // Disabling video wins over a discard level.
    if (VideoDisable)
        stream->discard = AVDISCARD_ALL;
    else if (VideoDiscard != 0)
        stream->discard = static_cast<AVDiscard>(VideoDiscard);
}

void TCustomFFmpeg::TakeAudioFacts(AVStream* stream, AVCodecContext* dec)
{
    ApplyDecoderOptions(dec, mkAudio);
    // Only native channel order has a bit mask; other orders record layout 0.
    AudioChannelLayout = dec->ch_layout.order == AV_CHANNEL_ORDER_NATIVE ? dec->ch_layout.u.mask : 0;
    AudioChannels = dec->ch_layout.nb_channels;
    AudioSampleRate = dec->sample_rate;
    AudioSampleFormat = dec->sample_fmt;
    // A disabled audio stream is still analysed, but its packets are discarded.
    if (AudioDisable)
        stream->discard = AVDISCARD_ALL;
}

// A decoder context of the job's own per stream; the last input's video and
// audio streams set the job's frame and sound fields.
void TCustomFFmpeg::MakeInputDecoders(TInputFile& input)
{
    // The current InputCodecs size is kept so an exception can take back this input's entries.
    AVFormatContext* ic = input.Context.get();
    const size_t slotsBefore = InputCodecs.size();
    auto forcedDecoder = [](const std::string& name) -> const AVCodec* {
        return name.empty() ? nullptr : ff::avcodec_find_decoder_by_name(name.c_str());
    };
    try {
        // Both tables are indexed by stream index and have one slot per stream.
        input.Decoders.resize(ic->nb_streams);
        input.ForcedDecoders.assign(ic->nb_streams, nullptr);
        for (unsigned i = 0; i < ic->nb_streams; ++i) {
            AVStream* stream = ic->streams[i];
            AVCodecParameters* par = stream->codecpar;
            // A codec type outside the library's range throws before any context is made for that
            // stream.
            if (par->codec_type < AVMEDIA_TYPE_UNKNOWN || par->codec_type > AVMEDIA_TYPE_ATTACHMENT)
                throw FFmpegException("invalid codec_type");
            // The context is allocated without a codec and filled from the stream's parameters;
            // either failing throws.
            AVCodecContextPtr decoder(ff::avcodec_alloc_context3(nullptr));
            if (!decoder || ff::avcodec_parameters_to_context(decoder.get(), par) < 0)
                throw FFmpegException("avcodec_alloc_context failed");
            decoder->thread_count = ThreadCount;
            // Packet times arrive in the stream's time base.
            decoder->pkt_timebase = stream->time_base;
            switch (par->codec_type) {
            case AVMEDIA_TYPE_VIDEO:
                // A cover picture is not the file's video: its facts are no defaults.
                if (!IsAttachedPicture(stream))
                    TakeVideoFacts(stream, decoder.get());
                // An unknown forced name yields nullptr here; ForceInputCodecs already rejected
                // unknown names for this input.
                input.ForcedDecoders[i] = forcedDecoder(VideoCodecName);
                InputCodecs.push_back(input.ForcedDecoders[i]);
                break;
            case AVMEDIA_TYPE_AUDIO:
                TakeAudioFacts(stream, decoder.get());
                input.ForcedDecoders[i] = forcedDecoder(AudioCodecName);
                InputCodecs.push_back(input.ForcedDecoders[i]);
                break;
            case AVMEDIA_TYPE_SUBTITLE:
                input.ForcedDecoders[i] = forcedDecoder(SubtitleCodecName);
                InputCodecs.push_back(input.ForcedDecoders[i]);
                if (SubtitleDisable)
                    stream->discard = AVDISCARD_ALL;
                break;
            // Data streams add no InputCodecs entry, so that list can be shorter than the stream
            // count.
            case AVMEDIA_TYPE_DATA:
                break;
            // Attachments and unknown types get an empty entry.
            default:
                InputCodecs.push_back(nullptr);
                break;
            }
            LimitDecodedPictures(decoder.get());
            input.Decoders[i] = std::move(decoder);
        }
    } catch (...) {
        // On any exception, InputCodecs drops back to its size before this input and the exception
        // is rethrown.
        InputCodecs.resize(slotsBefore);
        throw;
    }
}

// The names given for one input apply to it alone.
void TCustomFFmpeg::ForgetInputNames()
{
    // Called after every attempt, successful or not, so these per-input choices never carry over
    // to the next input.
    VideoCodecName.clear();
    AudioCodecName.clear();
    SubtitleCodecName.clear();
    VideoChannel = 0;
}

bool TCustomFFmpeg::OpenInputFile(const std::string& fileName)
{
    // The format name is consumed before the count check, so a throw for too many inputs has
    // already used it.
    const AVInputFormat* format = TakeInputFormat();
    if (InputFileCount() >= MaxFiles)
        throw FFmpegException(Format("Too many input files (at most %d)", MaxFiles));

    auto input = std::make_unique<TInputFile>();
    input->FileName = fileName;
    input->Context.reset(ff::avformat_alloc_context());
    if (!input->Context)
        throw FFmpegException("avformat_alloc_context failed");

    // Demuxer options come from the job's fields as they stand before this input.
    TDictionaryOwner demuxerOptions = DemuxerOptions();
    ApplyInputFormatOptions(input->Context.get());
    // Format options are applied before codecs are forced, and both are set before the open reads
    // the file.
    if (!ForceInputCodecs(input->Context.get())) {
        ForgetInputNames();
        return false;
    }
    // The library frees the context when the open fails.
    AVFormatContext* ic = input->Context.release();
    TFormatProbe probed;
    // A stop asked while the input opens (a slow share) ends the open too.
    int result = ::tessaro::OpenInputFile(&ic, ToFFmpegFileName(fileName), format, demuxerOptions.Address(),
                                          &probed, &StopRequested);
    // Context takes back whatever pointer the open left in ic, so the owner never holds a context
    // the library freed.
    input->Context.reset(ic);
    if (result < 0) {
        // The probe result lets the message tell what the file appeared to be.
        LastErrMsg = OpenErrorText(fileName, result, probed);
        // The raw code decides the person-facing cause, such as the file not existing.
        NoteFailureCause(TFailureKind::fkInput, InputOpenCause(result));
        ForgetInputNames();
        return false;
    }
    // The facts are taken right after a successful open, while the file is the one just read.
    input->Facts = LocalFileFacts(fileName);
    if (!ChooseProgram(ic)) {
        ForgetInputNames();
        return false;
    }
    {
        // Stream analysis runs under CodecLock, with the input operation started before the
        // library call.
        TStreamAnalysisOptions analysis(ic);
        std::lock_guard lock(CodecLock);
        StartInputOperation(ic);
        result = ff::avformat_find_stream_info(ic, analysis.Get());
    }
    if (result < 0 && Verbose >= 0) {
        LastErrMsg = Format("%s: could not find codec parameters", fileName);
        // A failed analysis is reported as an input holding no readable media.
        NoteFailureCause(TFailureKind::fkInput, InputOpenCause(AVERROR_INVALIDDATA));
        FFLogger()->Log(this, llVerbose, LastErrMsg);
        ForgetInputNames();
        return false;
    }
    const int64_t timestamp = SeekInputToStart(ic, fileName);
    // More streams than MAX_STREAMS (20) would overflow the per-file tables, so the open throws.
    if (ic->nb_streams > static_cast<unsigned>(MAX_STREAMS))
        throw FFmpegException(Format("%s: more than %d streams in one file", fileName, MAX_STREAMS));
    MakeInputDecoders(*input);

    // TotalDuration keeps the longest input duration seen so far.
    if (ic->duration != AV_NOPTS_VALUE && ic->duration > TotalDuration)
        TotalDuration = ic->duration;
    int index = InputFileCount();
    // Without CopyTs the start is subtracted: with offset 0 and timestamp 6400000 the input's
    // times are shifted by -6400000 to start near zero; with CopyTs the original times stay.
    InputTsOffsets[index] = InputTsOffset - (CopyTs ? 0 : timestamp);
    // The input's index in the dump equals its position, since the input is added only below.
    if (Verbose >= 0)
        ff::av_dump_format(ic, index, fileName.c_str(), 0);
    // The input is only kept after every step has succeeded.
    InputFiles.push_back(std::move(input));
    ForgetInputNames();
    return true;
}

}  // namespace tessaro
