// The stream creators: the current option fields become a new output
// stream's encoder settings; the per-stream options are then reset.
#include <cmath>

#include "engine/io/FormatIO.h"
#include "engine/logger/FFLogger.h"
#include "engine/transcode/CustomFFmpeg.h"
#include "engine/transcode/OptionNumbers.h"
#include "engine/transcode/pipeline/VideoFrameOps.h"

namespace tessaro {
namespace {

// Turns a sample aspect ratio into a fraction with terms up to 255. For 16/9 on 720x576, 1.7778 *
// 576 / 720 = 1.4222 becomes 64/45. Zero, negative or non-finite input gives 0/1, the unknown
// ratio.
AVRational AspectFraction(double value)
{
    if (!std::isfinite(value) || value <= 0)
        return {0, 1};
    return ff::av_d2q(value, 255);
}

bool TagTaken(const AVOutputFormat* format, AVCodecID id, uint32_t tag)
{
    std::string name = format->name ? format->name : "";
    // AVI and ASF, formats with no tag table and an unknown codec accept any tag. Otherwise the
    // tag must map back to the encoder's codec id.
    if (name == "avi" || name == "asf" || format->codec_tag == nullptr || id == AV_CODEC_ID_NONE)
        return true;
    return ff::av_codec_get_id(format->codec_tag, tag) == id;
}

// A tag the container's table refuses would make the muxer fail; AVI and ASF take any.
void SetCodecTag(TCustomFFmpeg& job, const AVOutputFormat* format, AVCodecContext* encoder, uint32_t tag)
{
    // Zero means no tag was asked for, and the encoder's own tag stays.
    if (tag == 0)
        return;
    if (TagTaken(format, encoder->codec_id, tag)) {
        encoder->codec_tag = tag;
        return;
    }
    // The refused tag is logged as four characters, lowest byte first.
    char fourcc[5] = {static_cast<char>(tag & 0xff), static_cast<char>((tag >> 8) & 0xff),
                      static_cast<char>((tag >> 16) & 0xff), static_cast<char>((tag >> 24) & 0xff), 0};
    FFLogger()->LogFmt(&job, llWarning, "Codec tag %s is not accepted by the %s format, dropped", fourcc,
                       format->name);
}

// Groups "start,end,q" separated by "/".
std::vector<RcOverride> ParseRcOverride(const std::string& text)
{
    std::vector<RcOverride> entries;
    size_t pos = 0;
    // Each group is start frame, end frame, then q. "0,100,-50/200,300,5" yields quality factor
    // 0.5 with qscale 0 for frames 0-100, then qscale 5 with factor 1 for frames 200-300. Text
    // after q up to the next "/" is skipped, and empty text gives no entries.
    while (pos < text.size()) {
        size_t end = pos;
        RcOverride entry {};
        entry.start_frame = static_cast<int>(StrToLongC(text, pos, end));
        // StrToLongC leaves end at its start when no digits are read, so a missing number is
        // caught here as a missing comma.
        if (end >= text.size() || text[end] != ',')
            throw FFmpegException("error parsing rc_override");
        entry.end_frame = static_cast<int>(StrToLongC(text, end + 1, end));
        if (end >= text.size() || text[end] != ',')
            throw FFmpegException("error parsing rc_override");
        int q = static_cast<int>(StrToLongC(text, end + 1, end));
        if (q > 0) {
            entry.qscale = q;
            entry.quality_factor = 1.0f;
        } else {
            entry.qscale = 0;
            entry.quality_factor = -q / 100.0f;
        }
        entries.push_back(entry);
        size_t slash = text.find('/', end);
        if (slash == std::string::npos)
            break;
        pos = slash + 1;
    }
    return entries;
}

bool Lists(const AVCodec* codec, AVPixelFormat format)
{
    // No codec, or a codec without a format list, counts as not listing the format.
    if (!codec || !codec->pix_fmts)
        return false;
    for (const AVPixelFormat* p = codec->pix_fmts; *p != AV_PIX_FMT_NONE; ++p)
        if (*p == format)
            return true;
    return false;
}

bool JpegFamily(const AVCodec* codec)
{
    return codec && (codec->id == AV_CODEC_ID_MJPEG || codec->id == AV_CODEC_ID_LJPEG);
}

uint16_t* CopyMatrix(const std::vector<uint16_t>& matrix)
{
    // Allocated with av_malloc because the encoder context takes the table. Callers pass only
    // 64-entry matrices.
    auto* copy = static_cast<uint16_t*>(ff::av_malloc(64 * sizeof(uint16_t)));
    if (copy)
        std::copy(matrix.begin(), matrix.end(), copy);
    return copy;
}

void SetLanguage(AVStream* stream, std::string& language)
{
    if (!language.empty())
        ff::av_dict_set(&stream->metadata, "language", language.c_str(), 0);
    // Cleared even when empty, so a language applies to one stream only.
    language.clear();
}

}  // namespace

// The stream record and its encoder context; the encoder's defaults are the
// found codec's (or the kind's generic ones).
static TOutputStreamSetup& AddStream(TCustomFFmpeg& job, TOutputFile& output, AVMediaType kind,
                                     const AVCodec* codec, std::string& pendingName,
                                     std::vector<AVBSFContextPtr>& pendingFilters)
{
    // Every failure clears the pending codec name, so the next stream does not inherit a name that
    // was consumed here.
    if (output.Streams.size() >= static_cast<size_t>(MAX_STREAMS)) {
        pendingName.clear();
        throw FFmpegException(Format("Too many streams in one output file (at most %d)", MAX_STREAMS));
    }
    AVStream* stream = ff::avformat_new_stream(output.Context.get(), nullptr);
    if (stream == nullptr) {
        pendingName.clear();
        throw FFmpegException("Could not alloc stream");
    }
    // The stream id is its index in the output.
    stream->id = static_cast<int>(output.Context->nb_streams) - 1;
    TOutputStreamSetup setup;
    setup.Encoder.reset(ff::avcodec_alloc_context3(codec));
    if (!setup.Encoder) {
        pendingName.clear();
        throw FFmpegException("avcodec_alloc_context failed");
    }
    setup.Encoder->codec_type = kind;
    setup.Encoder->thread_count = job.ThreadCount;
    setup.Codec = codec;
    // Pending bitstream filters move to this stream, and the pending list is left empty for the
    // next one.
    setup.BitstreamFilters = std::move(pendingFilters);
    pendingFilters.clear();
    output.Streams.push_back(std::move(setup));
    return output.Streams.back();
}

// The encoder named, or the format's guess for the kind.
static const AVCodec* ChooseEncoder(TCustomFFmpeg& job, TOutputFile& output, AVMediaType kind,
                                    const std::string& name, bool streamCopy, bool guess)
{
    // Stream copy needs no encoder, so the result is null and the context is generic.
    if (streamCopy)
        return nullptr;
    if (!name.empty()) {
        AVCodecID id;
        // FindCodecId checks the name against the kind and leaves the message that is thrown.
        if (!job.FindCodecId(name, kind, true, id))
            throw FFmpegException(job.LastErrMsg);
        return ff::avcodec_find_encoder_by_name(name.c_str());
    }
    // Subtitles pass false, so without a name they get no encoder.
    if (!guess)
        return nullptr;
    AVCodecID id = ff::av_guess_codec(output.Context->oformat, nullptr, output.FileName.c_str(), nullptr, kind);
    return id == AV_CODEC_ID_NONE ? nullptr : ff::avcodec_find_encoder(id);
}

void TCustomFFmpeg::NewVideoStream(TOutputFile& output)
{
    const AVOutputFormat* format = output.Context->oformat;
    const AVCodec* codec;
    try {
        codec = ChooseEncoder(*this, output, AVMEDIA_TYPE_VIDEO, VideoCodecName, VideoStreamCopy, true);
    } catch (...) {
        VideoCodecName.clear();
        throw;
    }
    TOutputStreamSetup& setup =
        AddStream(*this, output, AVMEDIA_TYPE_VIDEO, codec, VideoCodecName, VideoBitstreamFilters);
    AVStream* stream = output.Context->streams[output.Context->nb_streams - 1];
    AVCodecContext* enc = setup.Encoder.get();

    if (VideoStreamCopy) {
        setup.StreamCopy = true;
        // FrameAspectRatio is a display ratio, and dividing by width/height gives the pixel ratio.
        // Without a size a 4:3 frame is assumed, so a 16/9 display ratio gives 4/3.
        double ratio = FrameWidth && FrameHeight ? FrameAspectRatio * FrameHeight / FrameWidth
                                                 : FrameAspectRatio * 3.0 / 4.0;
        enc->sample_aspect_ratio = AspectFraction(ratio);
        stream->sample_aspect_ratio = enc->sample_aspect_ratio;
    } else {
        // No rate asked for means 25 frames per second.
        AVRational rate = FrameRate.Num ? AVRational{FrameRate.Num, FrameRate.Den} : AVRational{25, 1};
        // Only an explicitly named encoder is recorded; a guessed one is recorded as null.
        if (!VideoCodecName.empty())
            OutputCodecs.push_back(codec);
        else
            OutputCodecs.push_back(nullptr);
        enc->codec_id = codec ? codec->id : AV_CODEC_ID_NONE;
        ApplyEncoderOptions(enc, mkVideo);
        // Encoders with a fixed list get the nearest listed rate unless ForceFps keeps the
        // requested one.
        if (codec && codec->supported_framerates && !ForceFps)
            rate = codec->supported_framerates[ff::av_find_nearest_q_idx(rate, codec->supported_framerates)];
        // The time base is the inverse rate: 30000/1001 fps gives 1001/30000.
        enc->time_base = {rate.den, rate.num};
        enc->framerate = rate;
        // Padding is part of the encoded picture, so the aspect ratio below uses the padded size.
        enc->width = FrameWidth + PadLeft + PadRight;
        enc->height = FrameHeight + PadTop + PadBottom;
        double ratio = enc->width && enc->height ? FrameAspectRatio * enc->height / enc->width
                                                 : FrameAspectRatio * 3.0 / 4.0;
        enc->sample_aspect_ratio = AspectFraction(ratio);
        stream->sample_aspect_ratio = enc->sample_aspect_ratio;
        enc->pix_fmt = static_cast<AVPixelFormat>(FramePixelFormat);
        // Devices play 8-bit 4:2:0: a source's 10-bit, 4:2:2 or 4:4:4 pictures
        // become that unless a format was asked for. JPEG encoders keep their
        // own full-range formats.
        if (!PixelFormatAsked && Lists(codec, AV_PIX_FMT_YUV420P) && !JpegFamily(codec))
            enc->pix_fmt = AV_PIX_FMT_YUV420P;
        if (codec && codec->pix_fmts) {
            // MJPEG with strict_std_compliance below zero may keep YUV420P or YUV422P even though
            // its list lacks them. Any other unlisted format becomes the codec's first listed one.
            bool mjpegException = codec->id == AV_CODEC_ID_MJPEG && enc->strict_std_compliance < 0 &&
                                  (enc->pix_fmt == AV_PIX_FMT_YUV420P || enc->pix_fmt == AV_PIX_FMT_YUV422P);
            if (!Lists(codec, enc->pix_fmt) && !mjpegException)
                enc->pix_fmt = codec->pix_fmts[0];
        }
        // Outputs are limited range (16-235) unless their format is a full-range one.
        if (enc->color_range == AVCOL_RANGE_UNSPECIFIED && video_ops::IsYuv(enc->pix_fmt))
            enc->color_range = video_ops::FullRangeOutput(enc->pix_fmt, AVCOL_RANGE_UNSPECIFIED) ? AVCOL_RANGE_JPEG
                                                                                                : AVCOL_RANGE_MPEG;
        // A GOP size of zero makes every frame a key frame.
        if (IntraOnly)
            enc->gop_size = 0;
        // Quality is a lambda: q 2 gives 236, that is 2 * FF_QP2LAMBDA (118). With SameQuality and
        // q 0, the flag is set with quality 0.
        if (VideoQScale != 0 || SameQuality) {
            enc->flags |= AV_CODEC_FLAG_QSCALE;
            enc->global_quality = static_cast<int>(FF_QP2LAMBDA * VideoQScale);
        }
        if (IntraMatrix.size() == 64)
            enc->intra_matrix = CopyMatrix(IntraMatrix);
        if (InterMatrix.size() == 64)
            enc->inter_matrix = CopyMatrix(InterMatrix);
        if (HasVideoRcOverride && !VideoRcOverride.empty()) {
            std::vector<RcOverride> entries;
            try {
                entries = ParseRcOverride(VideoRcOverride);
            } catch (...) {
                VideoCodecName.clear();
                throw;
            }
            // The table is allocated with av_malloc so the encoder context can own it. It is set
            // only when allocation succeeds.
            auto* table = static_cast<RcOverride*>(ff::av_malloc(entries.size() * sizeof(RcOverride)));
            if (table) {
                std::copy(entries.begin(), entries.end(), table);
                enc->rc_override = table;
                enc->rc_override_count = static_cast<int>(entries.size());
            }
        }
        // An unset initial buffer fill is three quarters of the buffer: 2000000 bits gives
        // 1500000.
        if (enc->rc_initial_buffer_occupancy == 0)
            enc->rc_initial_buffer_occupancy = enc->rc_buffer_size * 3 / 4;
        // The option counts total bits while the encoder counts bits above 8, so 10 becomes 2.
        enc->intra_dc_precision = IntraDcPrecision - 8;
        if (DoPsnr)
            enc->flags |= AV_CODEC_FLAG_PSNR;
        if (DoPass == 1)
            enc->flags |= AV_CODEC_FLAG_PASS1;
        else if (DoPass == 2)
            enc->flags |= AV_CODEC_FLAG_PASS2;
        TakePendingCodecOptions(mkVideo, codec, setup.OpenOptions);
    }
    // After the generic options, so that a "flags" option cannot clear them.
    SetCodecTag(*this, format, enc, VideoCodecTag);
    // The value 1 bit forces a global header. Zero follows the format's AVFMT_GLOBALHEADER. The
    // value 2 bit asks for local headers, so 3 sets both.
    if ((VideoGlobalHeader & 1) || (VideoGlobalHeader == 0 && (format->flags & AVFMT_GLOBALHEADER)))
        enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (VideoGlobalHeader & 2)
        enc->flags2 |= AV_CODEC_FLAG2_LOCAL_HEADER;
    // Copies the finished settings into the stream's parameters, so every encoder change must come
    // before this call.
    ff::avcodec_parameters_from_context(stream->codecpar, enc);
    ++OutputCodecCount;
    SetLanguage(stream, VideoLanguage);
    // Per-stream options are reset so the next stream starts from defaults; -1 leaves the pixel
    // format unset.
    VideoDisable = false;
    VideoCodecName.clear();
    VideoStreamCopy = false;
    FramePixelFormat = -1;
    PixelFormatAsked = false;
}

void TCustomFFmpeg::NewAudioStream(TOutputFile& output)
{
    const AVOutputFormat* format = output.Context->oformat;
    const AVCodec* codec;
    try {
        codec = ChooseEncoder(*this, output, AVMEDIA_TYPE_AUDIO, AudioCodecName, AudioStreamCopy, true);
    } catch (...) {
        AudioCodecName.clear();
        throw;
    }
    TOutputStreamSetup& setup =
        AddStream(*this, output, AVMEDIA_TYPE_AUDIO, codec, AudioCodecName, AudioBitstreamFilters);
    AVStream* stream = output.Context->streams[output.Context->nb_streams - 1];
    AVCodecContext* enc = setup.Encoder.get();

    // The context's layout is released before either branch builds a new one.
    ff::av_channel_layout_uninit(&enc->ch_layout);
    if (AudioStreamCopy) {
        setup.StreamCopy = true;
        // Stream copy takes the default layout for the channel count.
        ff::av_channel_layout_default(&enc->ch_layout, AudioChannels);
    } else {
        OutputCodecs.push_back(AudioCodecName.empty() ? nullptr : codec);
        enc->codec_id = codec ? codec->id : AV_CODEC_ID_NONE;
        ApplyEncoderOptions(enc, mkAudio);
        // An AudioQScale at or below -99999 means no quality was asked for.
        if (AudioQScale > -99999.0f) {
            enc->flags |= AV_CODEC_FLAG_QSCALE;
            enc->global_quality = static_cast<int>(FF_QP2LAMBDA * AudioQScale);
        }
        // A layout that does not match the count, or none, is the count's default
        // layout: encoders refuse an unordered one.
        ff::av_channel_layout_uninit(&enc->ch_layout);
        // A mask is used only when its bit count equals the channel count. Mask 0x3 with 2
        // channels keeps that layout; with 6 channels, the default 6-channel layout is used
        // instead.
        if (AudioChannelLayout != 0 && __builtin_popcountll(AudioChannelLayout) == AudioChannels) {
            enc->ch_layout.order = AV_CHANNEL_ORDER_NATIVE;
            enc->ch_layout.nb_channels = AudioChannels;
            enc->ch_layout.u.mask = AudioChannelLayout;
        } else {
            ff::av_channel_layout_default(&enc->ch_layout, AudioChannels);
        }
        enc->sample_fmt = static_cast<AVSampleFormat>(AudioSampleFormat);
        // An unsupported sample format falls back to the codec's first listed one.
        if (codec && codec->sample_fmts) {
            bool listed = false;
            for (const AVSampleFormat* p = codec->sample_fmts; *p != AV_SAMPLE_FMT_NONE; ++p)
                listed |= *p == enc->sample_fmt;
            if (!listed)
                enc->sample_fmt = codec->sample_fmts[0];
        }
        TakePendingCodecOptions(mkAudio, codec, setup.OpenOptions);
    }
    SetCodecTag(*this, format, enc, AudioCodecTag);
    if (format->flags & AVFMT_GLOBALHEADER)
        enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    ++OutputCodecCount;
    // Rate and time base are set after the encoder options and apply in both branches: 44100 gives
    // 1/44100.
    enc->sample_rate = AudioSampleRate;
    enc->time_base = {1, AudioSampleRate};
    ff::avcodec_parameters_from_context(stream->codecpar, enc);
    SetLanguage(stream, AudioLanguage);
    AudioDisable = false;
    AudioCodecName.clear();
    AudioStreamCopy = false;
}

void TCustomFFmpeg::NewSubtitleStream(TOutputFile& output)
{
    const AVOutputFormat* format = output.Context->oformat;
    const AVCodec* codec;
    try {
        codec = ChooseEncoder(*this, output, AVMEDIA_TYPE_SUBTITLE, SubtitleCodecName, SubtitleStreamCopy, false);
    } catch (...) {
        SubtitleCodecName.clear();
        throw;
    }
    TOutputStreamSetup& setup =
        AddStream(*this, output, AVMEDIA_TYPE_SUBTITLE, codec, SubtitleCodecName, SubtitleBitstreamFilters);
    AVStream* stream = output.Context->streams[output.Context->nb_streams - 1];
    AVCodecContext* enc = setup.Encoder.get();
    // For subtitles, the tag is set before the encoder options run.
    SetCodecTag(*this, format, enc, SubtitleCodecTag);
    if (SubtitleStreamCopy) {
        setup.StreamCopy = true;
    } else {
        ApplyEncoderOptions(enc, mkSubtitle);
        enc->codec_id = codec ? codec->id : AV_CODEC_ID_NONE;
        // Unlike audio and video, the chosen codec is recorded even without a name. It is null
        // then, since subtitles are never guessed.
        OutputCodecs.push_back(codec);
        TakePendingCodecOptions(mkSubtitle, codec, setup.OpenOptions);
    }
    ff::avcodec_parameters_from_context(stream->codecpar, enc);
    ++OutputCodecCount;
    SetLanguage(stream, SubtitleLanguage);
    SubtitleDisable = false;
    SubtitleCodecName.clear();
    SubtitleStreamCopy = false;
}

int TCustomFFmpeg::ReadFeedStreams(TOutputFile& output, const std::string& fileName)
{
    AVFormatContext* opened = nullptr;
    // A negative open result is returned unchanged, and no streams are added.
    int result = ::tessaro::OpenInputFile(&opened, fileName, nullptr, nullptr);
    if (result < 0)
        return result;
    AVFormatContextInputPtr feed(opened);
    AVFormatContext* ic = feed.get();
    bool bitExact = false;
    // Each feed stream becomes an output stream with the same codec parameters and an encoder
    // context filled from them.
    for (unsigned i = 0; i < ic->nb_streams; ++i) {
        AVStream* source = ic->streams[i];
        AVStream* stream = ff::avformat_new_stream(output.Context.get(), nullptr);
        TOutputStreamSetup setup;
        setup.Encoder.reset(ff::avcodec_alloc_context3(nullptr));
        if (stream == nullptr || !setup.Encoder)
            throw FFmpegException("avcodec_alloc_context failed");
        ff::avcodec_parameters_copy(stream->codecpar, source->codecpar);
        ff::avcodec_parameters_to_context(setup.Encoder.get(), source->codecpar);
        AVMediaType type = source->codecpar->codec_type;
        // Only audio and video follow the job's copy flags; other kinds are never stream copies.
        setup.StreamCopy = (type == AVMEDIA_TYPE_AUDIO && AudioStreamCopy) || (type == AVMEDIA_TYPE_VIDEO && VideoStreamCopy);
        setup.Encoder->thread_count = ThreadCount;
        bitExact |= (setup.Encoder->flags & AV_CODEC_FLAG_BITEXACT) != 0;
        output.Streams.push_back(std::move(setup));
    }
    // creation_time is set to now unless some stream's encoder context has the bit-exact flag.
    if (!bitExact)
        ff::av_dict_set(&output.Context->metadata, "creation_time", "now", 0);
    return 0;
}

}  // namespace tessaro
