// Writes the clips the tests use into the folder given as the only argument:
// a moving test pattern and a 440 Hz tone in the usual containers, plus a few
// broken files. Run once per build; links the installed libraries directly.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/display.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Video half of a recipe. The lists in main fill it by position, so the order of fields here is
// the order of those braced lists: encoder, size, rate and key-frame interval, then the B-frame
// switch, the rotation and the gap. Any field an entry leaves out keeps the default given below.
struct VideoTrackDesc {
    const char* encoder = nullptr;  // nullptr: no video
    int width = 320;
    int height = 240;
    AVRational fps{25, 1};
    // Key-frame interval in pictures, given to the encoder as gop_size. At 25 fps, 12 puts a key
    // frame every 0.48 s.
    int gop = 12;
    // H.264 only: B-frames, and groups that refer to the group before.
    bool bFramesOpenGop = false;
    // Degrees clockwise a player turns the stored picture, as phones write it.
    int rotation = 0;
    // A gap in the pictures' times, as a screen recording leaves where nothing
    // moved: after the picture of this index the next one comes this many
    // pictures' time later (none when the index is negative).
    int gapAfterPicture = -1;
    // Added to the timestamp of every picture after gapAfterPicture. The picture count stays the
    // same, so the video ends gapPictures later than the recipe's length. Example at 25 fps with
    // index 4 and 3 pictures: the times are 0, 40, ..., 160 ms, then 320 ms.
    int gapPictures = 0;
};

// Audio half of a recipe, also filled by position: encoder, sample rate, channel count and bit
// rate.
struct AudioTrackDesc {
    const char* encoder = nullptr;  // nullptr: no audio
    int sampleRate = 48000;
    int channels = 2;
    int64_t bitRate = 128000;
};

// One output file, which WriteClip turns into a header, interleaved video and audio packets and a
// trailer. A track whose encoder is null is left out of the file.
struct ClipRecipe {
    std::string fileName;
    // Short muxer name handed to avformat_alloc_output_context2, such as "mp4", "avi" or "mpegts".
    // It picks the container whatever the file's extension is.
    const char* muxer;
    VideoTrackDesc video;
    AudioTrackDesc audio;
    // Length of each track in seconds. WriteClip rounds it to whole pictures and to whole samples.
    double seconds = 2.0;
    // Parsed as key=value pairs split by ':' and passed to avformat_write_header. Null means no
    // options.
    const char* muxerOptions = nullptr;  // e.g. "movflags=+faststart"
};

// Turns a negative libav return code into an exception that carries the step's name and the text
// from av_strerror. Zero and positive results are left alone.
void Check(int result, const std::string& what)
{
    if (result < 0) {
        char text[AV_ERROR_MAX_STRING_SIZE] = {0};
        av_strerror(result, text, sizeof text);
        throw std::runtime_error(what + ": " + text);
    }
}

// Throws when an allocation or lookup returned null, so a call and its use fit on one line.
// Otherwise it returns the pointer as it was given.
template <typename T>
T* NotNull(T* p, const std::string& what)
{
    if (p == nullptr)
        throw std::runtime_error(what + " failed");
    return p;
}

// State of one file being written, shared by the writers and by SendVideo, SendAudio and Drain. It
// holds the muxer, up to two encoders with their streams, and one frame and one packet that are
// reused for every encode. Its running counts serve as the next timestamps.
struct Output {
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    // Points into the recipe for the gap settings. SendVideo reads it for every picture that is
    // not a flush, so it must be set before the first picture and the recipe must outlive this
    // Output.
    const VideoTrackDesc* videoTrack = nullptr;
    // Pictures sent so far. Before any gap is added, this is also the next picture's timestamp in
    // the 1/fps time base.
    int64_t videoFrames = 0;
    // Samples sent so far, which is the next audio frame's timestamp in the 1/sample-rate time
    // base.
    int64_t audioSamples = 0;

    // Runs when a writer returns or throws, so a failed clip still gives back its encoders, frame,
    // packet and open file; that file is left without a trailer. pb is closed only for muxers
    // without AVFMT_NOFILE, since only those had it opened.
    ~Output()
    {
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        av_frame_free(&frame);
        av_packet_free(&packet);
        if (format != nullptr) {
            if (!(format->oformat->flags & AVFMT_NOFILE))
                avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }
};

// Builds and opens a video encoder for a track: YUV 4:2:0 at 800 kbit/s, with the track's size,
// rate and key-frame interval. The output context must exist before this runs, because the muxer's
// flags are read here. The stream's parameters must be copied from the encoder only after this
// runs.
AVCodecContext* OpenVideo(Output& out, const VideoTrackDesc& track)
{
    const AVCodec* codec = NotNull(avcodec_find_encoder_by_name(track.encoder), track.encoder);
    AVCodecContext* c = NotNull(avcodec_alloc_context3(codec), "video context");
    c->width = track.width;
    c->height = track.height;
    // One tick per picture, so a picture's timestamp is its index. 25 fps gives a time base of
    // 1/25, and the NTSC rate gives 1001/30000.
    c->time_base = av_inv_q(track.fps);
    c->framerate = track.fps;
    c->gop_size = track.gop;
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->bit_rate = 800000;
    c->thread_count = 1;
    // The open-GOP variant: up to 3 B-frames in a pyramid and open groups. Scene-cut detection is
    // off, so key frames fall only on the interval.
    if (codec->id == AV_CODEC_ID_H264 && track.bFramesOpenGop) {
        av_opt_set(c->priv_data, "preset", "veryfast", 0);
        c->max_b_frames = 3;
        av_opt_set(c->priv_data, "x264-params", "open-gop=1:b-pyramid=normal:scenecut=0", 0);
    } else if (codec->id == AV_CODEC_ID_H264) {
        av_opt_set(c->priv_data, "preset", "ultrafast", 0);
        av_opt_set(c->priv_data, "tune", "zerolatency", 0);
    }
    // MPEG-2 gets two B-frames, so its decode order differs from its display order.
    if (codec->id == AV_CODEC_ID_MPEG2VIDEO)
        c->max_b_frames = 2;
    // Containers such as MP4 keep the codec setup data in the file header, so the encoder must put
    // it in extradata rather than in the stream. The flag has to be set before avcodec_open2.
    if (out.format->oformat->flags & AVFMT_GLOBALHEADER)
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    Check(avcodec_open2(c, codec, nullptr), std::string("open ") + track.encoder);
    return c;
}

// Returns the first format in the encoder's own list that PaintTone can fill: interleaved or
// planar 16-bit, planar 32-bit, or interleaved or planar float. It returns S16 when the encoder
// lists no formats, and throws when the list has none of these.
AVSampleFormat PickSampleFormat(const AVCodec* codec)
{
    if (codec->sample_fmts == nullptr)
        return AV_SAMPLE_FMT_S16;
    for (const AVSampleFormat* f = codec->sample_fmts; *f != AV_SAMPLE_FMT_NONE; ++f) {
        switch (*f) {
        case AV_SAMPLE_FMT_S16:
        case AV_SAMPLE_FMT_S16P:
        case AV_SAMPLE_FMT_S32P:
        case AV_SAMPLE_FMT_FLT:
        case AV_SAMPLE_FMT_FLTP: return *f;
        default: break;
        }
    }
    throw std::runtime_error(std::string("no usable sample format for ") + codec->name);
}

// Builds and opens an audio encoder with the track's rate and bit rate, the default layout for its
// channel count, and a sample format from PickSampleFormat. As with OpenVideo, the output context
// must exist first.
AVCodecContext* OpenAudio(Output& out, const AudioTrackDesc& track)
{
    const AVCodec* codec = NotNull(avcodec_find_encoder_by_name(track.encoder), track.encoder);
    AVCodecContext* c = NotNull(avcodec_alloc_context3(codec), "audio context");
    c->sample_rate = track.sampleRate;
    av_channel_layout_default(&c->ch_layout, track.channels);
    c->sample_fmt = PickSampleFormat(codec);
    c->bit_rate = track.bitRate;
    // One tick per sample, so SendAudio can use the sample count as the timestamp.
    c->time_base = AVRational{1, track.sampleRate};
    if (out.format->oformat->flags & AVFMT_GLOBALHEADER)
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    Check(avcodec_open2(c, codec, nullptr), std::string("open ") + track.encoder);
    return c;
}

// A diagonal gradient that scrolls, a bright bar that moves right, and slowly turning colours.
void PaintPattern(AVFrame* f, int64_t index)
{
    // The bar's left edge moves 8 pixels per picture and wraps at the picture width, or at 16 when
    // the picture is narrower. At width 320, picture 45 puts it at 360 mod 320 = 40.
    const int w = f->width, h = f->height;
    const int bar = static_cast<int>((index * 8) % (w > 16 ? w : 16));
    for (int y = 0; y < h; ++y) {
        uint8_t* row = f->data[0] + static_cast<ptrdiff_t>(y) * f->linesize[0];
        for (int x = 0; x < w; ++x) {
            // The gradient shifts by 4 per picture and wraps every 256 steps. The next line maps
            // 0..255 onto limited-range luma 16..235 and draws the 16-pixel bar at 235.
            int v = (x + y + static_cast<int>(index) * 4) & 0xFF;
            row[x] = (x >= bar && x < bar + 16) ? 235 : static_cast<uint8_t>(16 + v * 219 / 255);
        }
    }
    // The chroma planes are half the picture size both ways, rounded up, so 321x241 gives 161x121.
    // U holds a sine of the column and V a cosine of the row, and both shift with the picture
    // index.
    for (int y = 0; y < (h + 1) / 2; ++y) {
        uint8_t* u = f->data[1] + static_cast<ptrdiff_t>(y) * f->linesize[1];
        uint8_t* v = f->data[2] + static_cast<ptrdiff_t>(y) * f->linesize[2];
        for (int x = 0; x < (w + 1) / 2; ++x) {
            u[x] = static_cast<uint8_t>(128 + 100 * std::sin((x + index) * 0.05));
            v[x] = static_cast<uint8_t>(128 + 100 * std::cos((y + index) * 0.05));
        }
    }
}

// Fills one frame with a 440 Hz sine at 0.4 of full scale in every channel. Time counts from the
// clip's first sample, so consecutive frames join with no phase jump. It writes the five formats
// PickSampleFormat can return; any other format leaves the buffer as it was allocated.
void PaintTone(AVFrame* f, int64_t firstSample, int sampleRate)
{
    const int channels = f->ch_layout.nb_channels;
    const auto format = static_cast<AVSampleFormat>(f->format);
    for (int i = 0; i < f->nb_samples; ++i) {
        double t = static_cast<double>(firstSample + i) / sampleRate;
        double s = 0.4 * std::sin(2 * M_PI * 440.0 * t);
        for (int ch = 0; ch < channels; ++ch) {
            switch (format) {
            case AV_SAMPLE_FMT_S16:
                // Interleaved formats keep all channels in plane 0, with sample i of channel ch at
                // i * channels + ch. The planar cases use one plane per channel.
                reinterpret_cast<int16_t*>(f->data[0])[i * channels + ch] = static_cast<int16_t>(s * 32767);
                break;
            case AV_SAMPLE_FMT_S16P:
                reinterpret_cast<int16_t*>(f->data[ch])[i] = static_cast<int16_t>(s * 32767);
                break;
            case AV_SAMPLE_FMT_S32P:
                reinterpret_cast<int32_t*>(f->data[ch])[i] = static_cast<int32_t>(s * 2147483647.0);
                break;
            case AV_SAMPLE_FMT_FLT:
                reinterpret_cast<float*>(f->data[0])[i * channels + ch] = static_cast<float>(s);
                break;
            case AV_SAMPLE_FMT_FLTP: reinterpret_cast<float*>(f->data[ch])[i] = static_cast<float>(s); break;
            default: break;
            }
        }
    }
}

// Pulls every packet the encoder has ready and hands each to the muxer. It stops when the encoder
// needs more input or, after a flush, has nothing left. Timestamps are rescaled from the encoder's
// time base to the stream's, which the muxer may have changed in avformat_write_header.
void Drain(Output& out, AVCodecContext* c, AVStream* st)
{
    for (;;) {
        int r = avcodec_receive_packet(c, out.packet);
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
            return;
        Check(r, "receive packet");
        av_packet_rescale_ts(out.packet, c->time_base, st->time_base);
        out.packet->stream_index = st->index;
        // av_interleaved_write_frame takes over the packet's data and leaves the packet blank, so
        // the next avcodec_receive_packet can reuse it.
        Check(av_interleaved_write_frame(out.format, out.packet), "write packet");
    }
}

// Encodes the next test-pattern picture and then drains whatever packets are ready. With flush
// set, it signals end of stream instead, and no further picture may be sent to this encoder.
void SendVideo(Output& out, bool flush)
{
    if (flush) {
        Check(avcodec_send_frame(out.video, nullptr), "flush video");
    } else {
        av_frame_unref(out.frame);
        out.frame->format = out.video->pix_fmt;
        out.frame->width = out.video->width;
        out.frame->height = out.video->height;
        Check(av_frame_get_buffer(out.frame, 0), "video buffer");
        PaintPattern(out.frame, out.videoFrames);
        const VideoTrackDesc& track = *out.videoTrack;
        // Pictures after gapAfterPicture are moved later by gapPictures ticks; a negative index
        // moves none. With index 4 and gap 3, pictures 0..4 keep times 0..4 and picture 5 gets 8.
        const bool afterGap = track.gapAfterPicture >= 0 && out.videoFrames > track.gapAfterPicture;
        out.frame->pts = out.videoFrames++ + (afterGap ? track.gapPictures : 0);
        Check(avcodec_send_frame(out.video, out.frame), "send video");
    }
    Drain(out, out.video, out.videoStream);
}

using AudioPainter = void (*)(AVFrame* f, int64_t firstSample, int sampleRate);

// The sound counterpart of SendVideo. It fills one encoder-sized frame with the painter's samples
// (PaintTone unless another is given), stamps it with the running sample count and drains.
// WriteMarkedClip passes PaintBeep here.
void SendAudio(Output& out, bool flush, AudioPainter paint = PaintTone)
{
    if (flush) {
        Check(avcodec_send_frame(out.audio, nullptr), "flush audio");
    } else {
        av_frame_unref(out.frame);
        out.frame->format = out.audio->sample_fmt;
        av_channel_layout_copy(&out.frame->ch_layout, &out.audio->ch_layout);
        out.frame->sample_rate = out.audio->sample_rate;
        // Encoders with a fixed frame size, such as AAC's 1024, get exactly that size; those that
        // take any size, such as PCM, report 0 and get 1024. The last frame is always full, so a
        // track can run slightly past its length. Example: 2 s at 48 kHz is 96000 samples, sent as
        // 94 frames of 1024, or 96256 samples in all.
        out.frame->nb_samples = out.audio->frame_size > 0 ? out.audio->frame_size : 1024;
        Check(av_frame_get_buffer(out.frame, 0), "audio buffer");
        paint(out.frame, out.audioSamples, out.audio->sample_rate);
        out.frame->pts = out.audioSamples;
        out.audioSamples += out.frame->nb_samples;
        Check(avcodec_send_frame(out.audio, out.frame), "send audio");
    }
    Drain(out, out.audio, out.audioStream);
}

// Writes one recipe in this order: encoders and streams, header, pictures and sound in time order
// until each track reaches its length, both encoder flushes, trailer. The video stream is created
// first, so it gets index 0 when the clip has one.
void WriteClip(const fs::path& folder, const ClipRecipe& recipe)
{
    // u8path reads the name as UTF-8, so names with non-ASCII letters land on disk as written. The
    // other writers build the path from the plain string.
    const std::string path = (folder / fs::u8path(recipe.fileName)).string();
    Output out;
    Check(avformat_alloc_output_context2(&out.format, nullptr, recipe.muxer, path.c_str()), "output " + path);
    out.frame = NotNull(av_frame_alloc(), "frame");
    out.packet = NotNull(av_packet_alloc(), "packet");
    if (recipe.video.encoder) {
        out.videoTrack = &recipe.video;
        out.video = OpenVideo(out, recipe.video);
        out.videoStream = NotNull(avformat_new_stream(out.format, nullptr), "video stream");
        // Set before the header. The muxer may pick another time base there, and Drain's rescale
        // absorbs the difference.
        out.videoStream->time_base = out.video->time_base;
        out.videoStream->avg_frame_rate = recipe.video.fps;
        Check(avcodec_parameters_from_context(out.videoStream->codecpar, out.video), "video parameters");
        // The rotation is stored as a display matrix on the stream; the pictures themselves stay
        // stored unturned.
        if (recipe.video.rotation != 0) {
            auto* matrix = reinterpret_cast<int32_t*>(
                NotNull(av_stream_new_side_data(out.videoStream, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(int32_t)),
                        "display matrix"));
            av_display_rotation_set(matrix, recipe.video.rotation);
        }
    }
    if (recipe.audio.encoder) {
        out.audio = OpenAudio(out, recipe.audio);
        out.audioStream = NotNull(avformat_new_stream(out.format, nullptr), "audio stream");
        out.audioStream->time_base = out.audio->time_base;
        Check(avcodec_parameters_from_context(out.audioStream->codecpar, out.audio), "audio parameters");
    }
    // Opened only after all streams exist and before the header, which is the first thing written
    // to the file.
    Check(avio_open(&out.format->pb, path.c_str(), AVIO_FLAG_WRITE), "open " + path);
    AVDictionary* muxerOptions = nullptr;
    if (recipe.muxerOptions)
        Check(av_dict_parse_string(&muxerOptions, recipe.muxerOptions, "=", ":", 0), "options " + path);
    // avformat_write_header leaves unused options in the dictionary. The dictionary is freed
    // before the result is checked, so a failed header does not leave it allocated.
    const int written = avformat_write_header(out.format, &muxerOptions);
    av_dict_free(&muxerOptions);
    Check(written, "header " + path);

    // Rounded to whole pictures: 2 s at 25 fps gives 50, and 59.94 at the NTSC rate rounds to 60.
    // A track that is not present counts as already done.
    const int64_t totalFrames = recipe.video.encoder ? std::llround(recipe.seconds * av_q2d(recipe.video.fps)) : 0;
    const int64_t totalSamples = recipe.audio.encoder ? std::llround(recipe.seconds * recipe.audio.sampleRate) : 0;
    bool videoDone = !recipe.video.encoder, audioDone = !recipe.audio.encoder;
    while (!videoDone || !audioDone) {
        // Picks video while its next time is not after audio's next time. When audio is absent or
        // done, the comparison is skipped, so out.audio is never read. Example at 25 fps and 48
        // kHz: the audio frame at sample 1024 (0.021 s) goes first, then picture 1 (0.04 s), then
        // the audio frame at sample 2048 (0.043 s).
        bool pickVideo = !videoDone &&
                         (audioDone || av_compare_ts(out.videoFrames, out.video->time_base, out.audioSamples,
                                                     out.audio->time_base) <= 0);
        if (pickVideo) {
            SendVideo(out, false);
            videoDone = out.videoFrames >= totalFrames;
        } else {
            SendAudio(out, false);
            audioDone = out.audioSamples >= totalSamples;
        }
    }
    // Each flush lets its encoder give back the packets it still holds, such as delayed B-frames.
    // Video is flushed and drained before audio, just ahead of the trailer.
    if (out.video)
        SendVideo(out, true);
    if (out.audio)
        SendAudio(out, true);
    // The trailer is where MP4 writes its index, unless faststart moves the index ahead of the
    // data.
    Check(av_write_trailer(out.format), "trailer " + path);
}

// A file with a cover picture: one picture stream marked as an attached
// picture (a tagger's APIC frame in MP3, the "covr" atom in MP4) after the
// sound (and the video, when there is one).
struct CoverArtRecipe {
    std::string fileName;
    const char* muxer;
    AudioTrackDesc audio;
    const char* coverEncoder;  // "mjpeg" or "png"
    double seconds = 2.0;
    // Optional video track, empty by default. The positional lists in main give it last.
    VideoTrackDesc video = {};
};

// Encodes one 96x96 still picture with the given image encoder and fills the cover stream's
// parameters from that encoder. It returns the packet, which the caller then owns and must free.
// The local ContextFreer frees the encoder context on every way out.
AVPacket* EncodeCoverPicture(const char* encoder, AVCodecParameters* parameters)
{
    const AVCodec* codec = NotNull(avcodec_find_encoder_by_name(encoder), encoder);
    AVCodecContext* c = NotNull(avcodec_alloc_context3(codec), "cover context");
    struct ContextFreer {
        AVCodecContext*& context;
        ~ContextFreer() { avcodec_free_context(&context); }
    } freeContext{c};
    c->width = 96;
    c->height = 96;
    c->time_base = AVRational{1, 25};
    // PNG is given packed RGB in a single plane; MJPEG gets full-range 4:2:0 in three planes.
    c->pix_fmt = codec->id == AV_CODEC_ID_PNG ? AV_PIX_FMT_RGB24 : AV_PIX_FMT_YUVJ420P;
    Check(avcodec_open2(c, codec, nullptr), std::string("open ") + encoder);
    AVFrame* frame = NotNull(av_frame_alloc(), "cover frame");
    frame->format = c->pix_fmt;
    frame->width = c->width;
    frame->height = c->height;
    Check(av_frame_get_buffer(frame, 0), "cover buffer");
    // Fills each plane that exists with a diagonal byte pattern, including the row padding. Planes
    // after the first get half the rows, which matches 4:2:0 chroma; RGB24 has only the first
    // plane.
    for (int plane = 0; plane < 4 && frame->data[plane]; ++plane) {
        const int rows = plane == 0 ? frame->height : frame->height / 2;
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < frame->linesize[plane]; ++x)
                frame->data[plane][y * frame->linesize[plane] + x] = static_cast<uint8_t>((x * 7 + y * 3) & 0xFF);
    }
    frame->pts = 0;
    AVPacket* packet = NotNull(av_packet_alloc(), "cover packet");
    // The picture and then the end-of-stream signal are both sent before receiving, so the single
    // packet is available even from an encoder that holds input back.
    Check(avcodec_send_frame(c, frame), "send cover");
    Check(avcodec_send_frame(c, nullptr), "flush cover");
    Check(avcodec_receive_packet(c, packet), "receive cover");
    av_frame_free(&frame);
    // Copied while the context is still open; ContextFreer frees it only when the function
    // returns.
    Check(avcodec_parameters_from_context(parameters, c), "cover parameters");
    return packet;
}

// Follows the same flow as WriteClip but adds a third stream for the cover, and audio is always
// present. The stream order is video when present, then audio, then the cover. The cover packet
// goes out right after the header, before any sound, with timestamp 0 and the key flag.
void WriteCoverArtClip(const fs::path& folder, const CoverArtRecipe& recipe)
{
    const std::string path = (folder / recipe.fileName).string();
    Output out;
    Check(avformat_alloc_output_context2(&out.format, nullptr, recipe.muxer, path.c_str()), "output " + path);
    out.frame = NotNull(av_frame_alloc(), "frame");
    out.packet = NotNull(av_packet_alloc(), "packet");
    if (recipe.video.encoder) {
        out.video = OpenVideo(out, recipe.video);
        out.videoTrack = &recipe.video;
        out.videoStream = NotNull(avformat_new_stream(out.format, nullptr), "video stream");
        out.videoStream->time_base = out.video->time_base;
        out.videoStream->avg_frame_rate = recipe.video.fps;
        Check(avcodec_parameters_from_context(out.videoStream->codecpar, out.video), "video parameters");
    }
    out.audio = OpenAudio(out, recipe.audio);
    out.audioStream = NotNull(avformat_new_stream(out.format, nullptr), "audio stream");
    out.audioStream->time_base = out.audio->time_base;
    Check(avcodec_parameters_from_context(out.audioStream->codecpar, out.audio), "audio parameters");
    AVStream* cover = NotNull(avformat_new_stream(out.format, nullptr), "cover stream");
    cover->disposition = AV_DISPOSITION_ATTACHED_PIC;
    // The cover's single packet is stamped 0 in this time base below.
    cover->time_base = AVRational{1, 90000};
    AVPacket* picture = EncodeCoverPicture(recipe.coverEncoder, cover->codecpar);
    Check(avio_open(&out.format->pb, path.c_str(), AVIO_FLAG_WRITE), "open " + path);
    Check(avformat_write_header(out.format, nullptr), "header " + path);
    picture->stream_index = cover->index;
    picture->pts = picture->dts = 0;
    picture->flags |= AV_PKT_FLAG_KEY;
    Check(av_interleaved_write_frame(out.format, picture), "write cover " + path);
    av_packet_free(&picture);
    const int64_t totalFrames = out.video ? std::llround(recipe.seconds * av_q2d(recipe.video.fps)) : 0;
    const int64_t totalSamples = std::llround(recipe.seconds * recipe.audio.sampleRate);
    // Makes the same choice as WriteClip, driven by the counters and the totals. With no video,
    // totalFrames is 0 and out.video is never read.
    while (out.videoFrames < totalFrames || out.audioSamples < totalSamples) {
        if (out.videoFrames < totalFrames &&
            (out.audioSamples >= totalSamples ||
             av_compare_ts(out.videoFrames, out.video->time_base, out.audioSamples, out.audio->time_base) <= 0))
            SendVideo(out, false);
        else
            SendAudio(out, false);
    }
    if (out.video)
        SendVideo(out, true);
    // Audio is always flushed here; video is flushed only when the recipe had it.
    SendAudio(out, true);
    Check(av_write_trailer(out.format), "trailer " + path);
}

// Copies the first part of a file's bytes, rounded down: a fraction of 0.4 of a 100000-byte file
// keeps 40000 bytes. The whole file is read into memory first.
void WriteTruncatedCopy(const fs::path& from, const fs::path& to, double fraction)
{
    std::ifstream in(from, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    bytes.resize(static_cast<size_t>(bytes.size() * fraction));
    std::ofstream(to, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The same container and streams with every packet's payload zeroed: the
// file opens and its streams read, but no decoder gets a frame out of it.
void WriteZeroedCopy(const fs::path& from, const fs::path& to)
{
    // The input stays open until the function ends. InputCloser holds a reference to the pointer
    // and closes it in its destructor, which runs after out has been torn down.
    AVFormatContext* in = nullptr;
    Check(avformat_open_input(&in, from.string().c_str(), nullptr, nullptr), "open " + from.string());
    struct InputCloser {
        AVFormatContext*& context;
        ~InputCloser() { avformat_close_input(&context); }
    } closeIn{in};
    Check(avformat_find_stream_info(in, nullptr), "stream info " + from.string());
    Output out;
    // With no muxer name, the container is picked from the target file's extension.
    Check(avformat_alloc_output_context2(&out.format, nullptr, nullptr, to.string().c_str()), "output " + to.string());
    for (unsigned i = 0; i < in->nb_streams; ++i) {
        AVStream* st = NotNull(avformat_new_stream(out.format, nullptr), "stream");
        Check(avcodec_parameters_copy(st->codecpar, in->streams[i]->codecpar), "parameters");
        // The tag is cleared so the output muxer chooses its own tag for the codec instead of
        // reusing the input's.
        st->codecpar->codec_tag = 0;
        st->time_base = in->streams[i]->time_base;
    }
    Check(avio_open(&out.format->pb, to.string().c_str(), AVIO_FLAG_WRITE), "open " + to.string());
    Check(avformat_write_header(out.format, nullptr), "header " + to.string());
    out.packet = NotNull(av_packet_alloc(), "packet");
    // Each packet is first made writable, so the zeroing cannot touch a buffer the demuxer may
    // still share. It is then zeroed, rescaled to the output stream's time base (which the header
    // step may have changed) and written. Sizes, timestamps and flags stay the same, so the file
    // still parses.
    while (av_read_frame(in, out.packet) >= 0) {
        Check(av_packet_make_writable(out.packet), "writable packet");
        std::fill(out.packet->data, out.packet->data + out.packet->size, uint8_t{0});
        av_packet_rescale_ts(out.packet, in->streams[out.packet->stream_index]->time_base,
                             out.format->streams[out.packet->stream_index]->time_base);
        // -1 means the byte position is unknown; the input's offsets do not apply to the new file.
        out.packet->pos = -1;
        Check(av_interleaved_write_frame(out.format, out.packet), "write " + to.string());
    }
    Check(av_write_trailer(out.format), "trailer " + to.string());
}


// ---- Clips that mark their own timing: a white flash and a 1 kHz beep at
// every whole second, in the shapes cameras, phones and broadcasts write
// (10-bit, 4:2:2, 4:4:4, full range, turned, non-square pixels, odd and
// variable rates). The picture is mid grey with a white square in the top
// left corner of the upright picture; a flash turns every pixel white.

struct MarkedClipRecipe {
    std::string fileName;
    const char* muxer;
    const char* videoEncoder;
    AVPixelFormat pixelFormat;
    int width, height;           // stored
    AVRational fps;              // nominal rate (the clock of a variable-rate clip)
    AVRational pixelAspect{1, 1};
    int rotation = 0;            // degrees clockwise a player turns the stored picture
    bool variableRate = false;   // pictures at uneven times, a long gap before a flash
    const char* audioEncoder = "aac";
    int sampleRate = 48000;
    double seconds = 1.6;
    // The pixel aspect in the container alone (Matroska's display size), none
    // in the coded stream, as remuxed anamorphic files carry it.
    bool aspectInContainerOnly = false;
};

// InFlash uses it for both the picture flash and the beep: the first 0.1 s of every second.
constexpr double kFlashSeconds = 0.1;  // flash and beep both last this long

// The picture times of a screen recording: 30 fps, nothing from 0.5 s until
// the flash at 1 s, a burst at 60 fps, then 20 fps.
std::vector<double> VariableRateTimes(double seconds)
{
    std::vector<double> times;
    // The times are built by adding steps, so each value carries rounding, and the loop bounds are
    // compared against those sums.
    for (double t = 0; t < 0.5; t += 1.0 / 30)
        times.push_back(t);
    // The burst also stops at the clip's end, so a clip shorter than 1.3 s keeps only part of it.
    for (double t = 1.0; t < 1.3 && t < seconds; t += 1.0 / 60)
        times.push_back(t);
    // With 1.6 s this gives 1.3, 1.35 and so on, up to the last step below 1.6.
    for (double t = 1.3; t < seconds; t += 1.0 / 20)
        times.push_back(t);
    return times;
}

// True during the first 0.1 s of each whole second. The 1e-9 margins keep rounded sums on the
// intended side: 0.9999999999 counts as second 1 and flashes, while a time just under 2.1 does
// not.
bool InFlash(double t)
{
    const double since = t - std::floor(t + 1e-9);
    return since < kFlashSeconds - 1e-9;
}

// Where stored pixel (X, Y) of a W x H picture lands in the upright picture,
// as fractions of the upright width and height.
void UprightPosition(int rotation, int x, int y, int w, int h, double& u, double& v)
{
    // u is a fraction of the upright width, which is the stored height after a quarter turn. At
    // 320x180 turned 90, stored pixel (0, 0) gives u = 179.5/180 and v = 0.5/320, the top right
    // corner of the upright picture. The same pixel lands bottom right at 180 and bottom left at
    // 270.
    switch (rotation) {
    case 90: u = (h - 1 - y + 0.5) / h; v = (x + 0.5) / w; break;
    case 180: u = (w - 1 - x + 0.5) / w; v = (h - 1 - y + 0.5) / h; break;
    case 270: u = (y + 0.5) / h; v = (w - 1 - x + 0.5) / w; break;
    default: u = (x + 0.5) / w; v = (y + 0.5) / h; break;
    }
}

// Paints the picture for one moment. In a flash every luma sample is white; otherwise the picture
// is mid grey with a white square from 0.05 to 0.3 of the upright width and height. Chroma is
// neutral throughout. Levels are scaled by the bit depth and follow the frame's range.
void PaintMarkedPicture(AVFrame* f, const MarkedClipRecipe& recipe, bool flash)
{
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(f->format));
    const int depth = desc->comp[0].depth;
    const bool full = f->color_range == AVCOL_RANGE_JPEG;
    const int shift = depth - 8;
    // Shifting scales the 8-bit levels: at 10 bits, white is 235 << 2 = 940, grey is 504 and
    // neutral chroma is 512. Full range uses 255 and 128 as the 8-bit levels.
    const int white = (full ? 255 : 235) << shift;
    const int grey = (full ? 128 : 126) << shift;
    const int neutral = 128 << shift;
    // Formats deeper than 8 bits keep each sample in a 16-bit word, so x counts words there and
    // bytes otherwise.
    auto put = [depth](uint8_t* row, int x, int value) {
        if (depth > 8)
            reinterpret_cast<uint16_t*>(row)[x] = static_cast<uint16_t>(value);
        else
            row[x] = static_cast<uint8_t>(value);
    };
    for (int y = 0; y < f->height; ++y) {
        uint8_t* row = f->data[0] + static_cast<ptrdiff_t>(y) * f->linesize[0];
        for (int x = 0; x < f->width; ++x) {
            double u, v;
            UprightPosition(recipe.rotation, x, y, f->width, f->height, u, v);
            const bool marker = u >= 0.05 && u < 0.3 && v >= 0.05 && v < 0.3;
            put(row, x, flash || marker ? white : grey);
        }
    }
    // Chroma size comes from the format's subsampling, rounded up: 4:2:0 halves both ways, 4:2:2
    // halves only the width, and 4:4:4 halves neither. Only planes 1 and 2 are painted.
    const int chromaW = AV_CEIL_RSHIFT(f->width, desc->log2_chroma_w);
    const int chromaH = AV_CEIL_RSHIFT(f->height, desc->log2_chroma_h);
    for (int p = 1; p <= 2; ++p)
        for (int y = 0; y < chromaH; ++y)
            for (int x = 0; x < chromaW; ++x)
                put(f->data[p] + static_cast<ptrdiff_t>(y) * f->linesize[p], x, neutral);
}

// Fills the sound that goes with the marked pictures: a 1 kHz sine at half scale while InFlash
// holds, and silence otherwise, in every channel. Four sample formats are written; any other
// throws.
void PaintBeep(AVFrame* f, int64_t firstSample, int sampleRate)
{
    const int channels = f->ch_layout.nb_channels;
    const auto format = static_cast<AVSampleFormat>(f->format);
    for (int i = 0; i < f->nb_samples; ++i) {
        const double t = static_cast<double>(firstSample + i) / sampleRate;
        const double s = InFlash(t) ? 0.5 * std::sin(2 * M_PI * 1000.0 * t) : 0.0;
        for (int ch = 0; ch < channels; ++ch) {
            switch (format) {
            case AV_SAMPLE_FMT_S16:
                reinterpret_cast<int16_t*>(f->data[0])[i * channels + ch] = static_cast<int16_t>(s * 32767);
                break;
            case AV_SAMPLE_FMT_S16P: reinterpret_cast<int16_t*>(f->data[ch])[i] = static_cast<int16_t>(s * 32767); break;
            case AV_SAMPLE_FMT_FLTP: reinterpret_cast<float*>(f->data[ch])[i] = static_cast<float>(s); break;
            case AV_SAMPLE_FMT_FLT:
                reinterpret_cast<float*>(f->data[0])[i * channels + ch] = static_cast<float>(s);
                break;
            default: throw std::runtime_error("beep: sample format");
            }
        }
    }
}

// Sets up its own video encoder from the recipe (pixel format, range, aspect and time base) and
// stereo sound through OpenAudio. It then sends pictures at the listed times, interleaved with
// beep audio. Each picture's flash is decided from its own time and the beep from each sample's
// time, so both mark the same seconds.
void WriteMarkedClip(const fs::path& folder, const MarkedClipRecipe& recipe)
{
    const std::string path = (folder / recipe.fileName).string();
    Output out;
    Check(avformat_alloc_output_context2(&out.format, nullptr, recipe.muxer, path.c_str()), "output " + path);
    out.frame = NotNull(av_frame_alloc(), "frame");
    out.packet = NotNull(av_packet_alloc(), "packet");

    const AVCodec* vcodec = NotNull(avcodec_find_encoder_by_name(recipe.videoEncoder), recipe.videoEncoder);
    AVCodecContext* c = out.video = NotNull(avcodec_alloc_context3(vcodec), "video context");
    c->width = recipe.width;
    c->height = recipe.height;
    // A variable-rate clip counts in milliseconds, as Matroska does.
    c->time_base = recipe.variableRate ? AVRational{1, 1000} : av_inv_q(recipe.fps);
    c->framerate = recipe.fps;
    c->gop_size = 12;
    c->pix_fmt = recipe.pixelFormat;
    // A coded aspect of 0/1 leaves the aspect unset in the video stream itself. The stream's
    // sample_aspect_ratio, set below, still carries the recipe's value for the container.
    const AVRational codedAspect = recipe.aspectInContainerOnly ? AVRational{0, 1} : recipe.pixelAspect;
    c->sample_aspect_ratio = codedAspect;
    c->bit_rate = 1000000;
    c->thread_count = 1;
    // Only the two YUVJ formats are tagged full range; every other format is tagged limited, and
    // PaintMarkedPicture reads this through the frame.
    const bool fullRange = recipe.pixelFormat == AV_PIX_FMT_YUVJ420P || recipe.pixelFormat == AV_PIX_FMT_YUVJ422P;
    c->color_range = fullRange ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
    if (vcodec->id == AV_CODEC_ID_H264)
        av_opt_set(c->priv_data, "preset", "ultrafast", 0);
    if (vcodec->id == AV_CODEC_ID_MPEG2VIDEO)
        c->max_b_frames = 2;
    if (out.format->oformat->flags & AVFMT_GLOBALHEADER)
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    Check(avcodec_open2(c, vcodec, nullptr), std::string("open ") + recipe.videoEncoder);
    out.videoStream = NotNull(avformat_new_stream(out.format, nullptr), "video stream");
    out.videoStream->time_base = c->time_base;
    out.videoStream->sample_aspect_ratio = recipe.pixelAspect;
    // A variable-rate clip declares no average rate.
    if (!recipe.variableRate)
        out.videoStream->avg_frame_rate = recipe.fps;
    Check(avcodec_parameters_from_context(out.videoStream->codecpar, c), "video parameters");
    if (recipe.rotation != 0) {
        auto* matrix = reinterpret_cast<int32_t*>(NotNull(
            av_stream_new_side_data(out.videoStream, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(int32_t)), "matrix"));
        av_display_rotation_set(matrix, recipe.rotation);
    }
    // Stereo at the recipe's rate, with the default bit rate of 128 kbit/s.
    out.audio = OpenAudio(out, {recipe.audioEncoder, recipe.sampleRate, 2});
    out.audioStream = NotNull(avformat_new_stream(out.format, nullptr), "audio stream");
    out.audioStream->time_base = out.audio->time_base;
    Check(avcodec_parameters_from_context(out.audioStream->codecpar, out.audio), "audio parameters");
    Check(avio_open(&out.format->pb, path.c_str(), AVIO_FLAG_WRITE), "open " + path);
    Check(avformat_write_header(out.format, nullptr), "header " + path);

    std::vector<double> times;
    if (recipe.variableRate) {
        times = VariableRateTimes(recipe.seconds);
    } else {
        // Constant-rate times are index / fps. 1.6 s at 25 fps gives 40 pictures at 0, 0.04 and so
        // on; at 24000/1001 it gives round(38.36) = 38.
        const int64_t frames = std::llround(recipe.seconds * av_q2d(recipe.fps));
        for (int64_t k = 0; k < frames; ++k)
            times.push_back(static_cast<double>(k) / av_q2d(recipe.fps));
    }
    const int64_t totalSamples = std::llround(recipe.seconds * recipe.sampleRate);
    size_t next = 0;
    while (next < times.size() || out.audioSamples < totalSamples) {
        // The same rule as WriteClip, compared in seconds: a picture goes first when its time is
        // not after the start of the next audio frame.
        const bool pickVideo = next < times.size() &&
                               (out.audioSamples >= totalSamples ||
                                times[next] <= static_cast<double>(out.audioSamples) / recipe.sampleRate);
        if (pickVideo) {
            av_frame_unref(out.frame);
            out.frame->format = c->pix_fmt;
            out.frame->width = c->width;
            out.frame->height = c->height;
            out.frame->color_range = c->color_range;
            // The frame also carries the coded aspect, so the encoder sees the same value as its
            // context.
            out.frame->sample_aspect_ratio = codedAspect;
            Check(av_frame_get_buffer(out.frame, 0), "video buffer");
            PaintMarkedPicture(out.frame, recipe, InFlash(times[next]));
            // Variable-rate pictures are stamped in milliseconds, rounded, so 1 + 1/60 s becomes
            // 1017. Constant-rate pictures use their index as ticks of 1/fps.
            out.frame->pts = recipe.variableRate ? std::llround(times[next] * 1000) : static_cast<int64_t>(next);
            ++next;
            Check(avcodec_send_frame(c, out.frame), "send video");
            Drain(out, c, out.videoStream);
        } else {
            SendAudio(out, false, PaintBeep);
        }
    }
    // The flush goes through SendVideo, which reads only the encoder and the stream when flushing,
    // so videoTrack, never set here, is not read.
    SendVideo(out, true);
    SendAudio(out, true);
    Check(av_write_trailer(out.format), "trailer " + path);
}

// Built on the first call and kept for the rest of the program. Entries fill MarkedClipRecipe by
// position, so an optional field can be given only after every field before it: pixel aspect,
// rotation, variable rate, audio encoder, rate, length and container-only aspect.
const std::vector<MarkedClipRecipe>& MarkedClips()
{
    // Used only while the list is first built.
    const AVRational ntsc{30000, 1001};
    static const std::vector<MarkedClipRecipe> clips = {
        {"marked_h264_10bit.mp4", "mp4", "libx264", AV_PIX_FMT_YUV420P10LE, 320, 180, {25, 1}},
        {"marked_prores_422_10bit.mov", "mov", "prores_ks", AV_PIX_FMT_YUV422P10LE, 320, 180, {25, 1}, {1, 1}, 0,
         false, "pcm_s16le"},
        {"marked_h264_444.mp4", "mp4", "libx264", AV_PIX_FMT_YUV444P, 320, 180, {25, 1}},
        {"marked_mjpeg_full_range.avi", "avi", "mjpeg", AV_PIX_FMT_YUVJ420P, 320, 240, ntsc, {1, 1}, 0, false,
         "pcm_s16le"},
        {"marked_rotate_90.mp4", "mp4", "libx264", AV_PIX_FMT_YUV420P, 320, 180, ntsc, {1, 1}, 90},
        {"marked_rotate_180.mp4", "mp4", "libx264", AV_PIX_FMT_YUV420P, 320, 180, ntsc, {1, 1}, 180},
        {"marked_rotate_270.mp4", "mp4", "libx264", AV_PIX_FMT_YUV420P, 320, 180, ntsc, {1, 1}, 270},
        // The shape of HDV's 1440x1080 with 4:3 pixels (16:9 shown), in an MPEG-TS as cameras write it.
        {"marked_hdv_shape.m2ts", "mpegts", "libx264", AV_PIX_FMT_YUV420P, 480, 360, {25, 1}, {4, 3}, 0, false,
         "ac3"},
        // DV PAL 16:9 halved: 360x288 with 64:45 pixels, MPEG-2 in a program stream.
        {"marked_pal_wide.mpg", "mpeg", "mpeg2video", AV_PIX_FMT_YUV420P, 360, 288, {25, 1}, {64, 45}, 0, false,
         "mp2"},
        {"marked_qcif_12_11.3gp", "3gp", "mpeg4", AV_PIX_FMT_YUV420P, 176, 144, {15, 1}, {12, 11}, 0, false, "aac",
         22050},
        {"marked_25fps.mp4", "mp4", "libx264", AV_PIX_FMT_YUV420P, 320, 240, {25, 1}},
        {"marked_23976fps.mp4", "mp4", "libx264", AV_PIX_FMT_YUV420P, 320, 240, {24000, 1001}},
        {"marked_5994fps.mp4", "mp4", "libx264", AV_PIX_FMT_YUV420P, 320, 240, {60000, 1001}},
        {"marked_variable_rate.mkv", "matroska", "libx264", AV_PIX_FMT_YUV420P, 320, 240, {30, 1}, {1, 1}, 0, true},
        // 4:3 pixels (16:9 shown) that only the Matroska display size tells.
        {"marked_container_aspect.mkv", "matroska", "libx264", AV_PIX_FMT_YUV420P, 480, 360, {25, 1}, {4, 3}, 0,
         false, "aac", 48000, 1.6, true},
    };
    return clips;
}

}  // namespace

// Takes the output folder as its only argument and writes every clip into it. It returns 2 on
// wrong usage, and 1 with a message when any step throws; clips written before the failure stay on
// disk.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    // Only errors from the libraries are logged, so their notices for each clip stay hidden.
    av_log_set_level(AV_LOG_ERROR);
    const fs::path folder = argv[1];
    // Also creates parent folders that do not exist yet, and does nothing when the folder already
    // exists.
    fs::create_directories(folder);
    const AVRational ntsc{30000, 1001};
    // Each entry is {name, muxer, video, audio, seconds[, muxer options]}. Video is {encoder,
    // width, height, fps, key interval[, B-frames, rotation, gap index, gap pictures]} and audio
    // is {encoder, rate, channels[, bit rate]}; an empty {} leaves that track out.
    const std::vector<ClipRecipe> clips = {
        {"h264_aac.mp4", "mp4", {"libx264", 1280, 720, {25, 1}, 25}, {"aac", 48000, 2}, 2.0},
        {"h264_bframes.mp4", "mp4", {"libx264", 320, 240, {25, 1}, 12, true}, {"aac", 48000, 2}, 2.0},
        {"mpeg4_mp3.avi", "avi", {"mpeg4", 320, 240, ntsc, 12}, {"libmp3lame", 44100, 2}, 2.0},
        {"mpeg2_mp2.mpg", "mpeg", {"mpeg2video", 352, 288, {25, 1}, 12}, {"mp2", 48000, 2}, 2.0},
        {"mpeg2_mp2.ts", "mpegts", {"mpeg2video", 352, 288, {25, 1}, 12}, {"mp2", 48000, 2}, 2.0},
        {"audio.mp3", "mp3", {}, {"libmp3lame", 44100, 2}, 3.0},
        {"audio.wav", "wav", {}, {"pcm_s16le", 44100, 2}, 3.0},
        {"video_only.mp4", "mp4", {"mpeg4", 320, 240, {25, 1}, 12}, {}, 2.0},
        {"mpeg4_640x480.mp4", "mp4", {"mpeg4", 640, 480, {25, 1}, 12}, {"aac", 44100, 2}, 2.0},
        {"odd_321x241.mp4", "mp4", {"mpeg4", 321, 241, {25, 1}, 12}, {"aac", 44100, 2}, 2.0},
        {"wide_854x480.mp4", "mp4", {"mpeg4", 854, 480, {25, 1}, 12}, {}, 1.0},
        {"clip-äöü-日本.mp4", "mp4", {"mpeg4", 320, 240, {25, 1}, 12}, {"aac", 44100, 2}, 2.0},
        {"long_6s.mp4", "mp4", {"mpeg4", 320, 240, {25, 1}, 12}, {"aac", 44100, 2}, 6.0},
        {"long_6s.mpg", "mpeg", {"mpeg2video", 352, 288, {25, 1}, 12}, {"mp2", 48000, 2}, 6.0},
        // One key frame every 250 pictures, as many encoders write: at 0 and 8.33 s.
        {"long_gop.mp4", "mp4", {"libx264", 320, 240, {30, 1}, 250}, {"aac", 48000, 2}, 10.0},
        // A phone's portrait clip: stored 320x180, shown turned a quarter clockwise (180x320).
        {"rotated_90.mp4", "mp4", {"libx264", 320, 180, {30, 1}, 30, false, 90}, {"aac", 48000, 2}, 1.0},
        // Batches of many tasks, and inputs that are cut under a batch (with
        // its index ahead of the data, a cut MP4 still gives its whole length,
        // as a download that broke off does).
        {"tiny_64x48.mp4", "mp4", {"mpeg4", 64, 48, {10, 1}, 5}, {"aac", 22050, 1}, 0.5},
        {"long_6s_indexfirst.mp4", "mp4", {"mpeg4", 320, 240, {25, 1}, 12}, {"aac", 44100, 2}, 6.0,
         "movflags=+faststart"},
        // Pictures every 40 ms up to 160 ms, then none until 320 ms: a
        // variable-rate file whose nominal rate says nothing of the gap.
        {"vfr_gap.mp4", "mp4", {"libx264", 320, 240, {25, 1}, 25, false, 0, 4, 3}, {"aac", 48000, 2}, 1.5},
        // Seeks and ends in the shapes of phone clips, screen recordings and
        // older downloads: H.263 with AAC in 3GP, Windows Media in ASF,
        // Sorenson Spark with MP3 in FLV; without sound H.264 in MP4, an
        // odd-sized AVI and a variable-rate Matroska file (a 0.2 s gap at 2 s).
        {"h263_aac.3gp", "3gp", {"h263", 176, 144, {15, 1}, 30}, {"aac", 22050, 1}, 6.0},
        {"wmv2_wma.wmv", "asf", {"wmv2", 320, 240, {25, 1}, 100}, {"wmav2", 44100, 2}, 6.0},
        {"flv1_mp3.flv", "flv", {"flv", 320, 240, {25, 1}, 25}, {"libmp3lame", 44100, 2}, 6.0},
        {"h264_5s.mp4", "mp4", {"libx264", 320, 240, {25, 1}, 25}, {}, 5.0},
        {"mpeg4_853x479.avi", "avi", {"mpeg4", 853, 479, {25, 1}, 12}, {}, 3.0},
        {"vfr_video_only.mkv", "matroska", {"libx264", 320, 240, {25, 1}, 25, false, 0, 50, 5}, {}, 4.0},
    };
    // Small valid files that the tests of lying headers patch (tests/media/lying).
    const std::vector<ClipRecipe> lyingSources = {
        {"lying_source.wav", "wav", {}, {"pcm_s16le", 44100, 2}, 0.25},
        {"lying_source.avi", "avi", {"mpeg4", 160, 120, {25, 1}, 8}, {"pcm_s16le", 44100, 2}, 0.64},
        {"lying_source.wmv", "asf", {"wmv2", 160, 120, {25, 1}, 12}, {"wmav2", 44100, 2, 64000}, 0.5},
        {"lying_source.webm", "webm", {"libvpx", 160, 120, {25, 1}, 25}, {}, 1.0},
        // Real sizes next to the bound, which must keep working: 8K, its
        // 4:3 shape and a tall portrait picture, two pictures each.
        {"real_7680x4320.avi", "avi", {"mpeg4", 7680, 4320, {25, 1}, 25}, {}, 0.08},
        {"real_7680x5760.avi", "avi", {"mpeg4", 7680, 5760, {25, 1}, 25}, {}, 0.08},
        {"real_2160x3840.webm", "webm", {"libvpx", 2160, 3840, {25, 1}, 25}, {}, 0.08},
    };
    // The order matters: the truncated and zeroed copies read files written by the first loop.
    try {
        for (const ClipRecipe& clip : clips)
            WriteClip(folder, clip);
        for (const ClipRecipe& clip : lyingSources)
            WriteClip(folder, clip);
        // Sound files with cover art: the picture stream is no video.
        const std::vector<CoverArtRecipe> covered = {
            {"cover_art.m4a", "ipod", {"aac", 44100, 2}, "png", 2.0},
            {"cover_art.mp3", "mp3", {"libmp3lame", 44100, 2}, "mjpeg", 2.0},
            {"cover_video.mp4", "mp4", {"aac", 44100, 2}, "png", 1.0, {"mpeg4", 320, 240, {25, 1}, 12}},
        };
        for (const CoverArtRecipe& clip : covered)
            WriteCoverArtClip(folder, clip);
        // A zero-byte file: the stream is opened with truncation and closed at once.
        std::ofstream(folder / "empty.mp4", std::ios::binary | std::ios::trunc);
        // The fixed seed makes mt19937 produce the same 64 KiB of bytes on every run.
        std::mt19937 random(20100101);
        std::ofstream garbage(folder / "garbage.avi", std::ios::binary);
        for (int i = 0; i < 64 * 1024; ++i)
            garbage.put(static_cast<char>(random() & 0xFF));
        garbage.close();
        // No index at the end: the header of an MP4 cannot be read.
        WriteTruncatedCopy(folder / "h264_aac.mp4", folder / "truncated.mp4", 0.4);
        // Header intact, data cut short.
        WriteTruncatedCopy(folder / "mpeg4_mp3.avi", folder / "truncated.avi", 0.5);
        // Zeroes the payloads of the AVI written earlier; its streams and timing stay as they
        // were.
        WriteZeroedCopy(folder / "mpeg4_mp3.avi", folder / "zeroed.avi");
        // The marked clips come last, after every other file.
        for (const MarkedClipRecipe& clip : MarkedClips())
            WriteMarkedClip(folder, clip);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "test media: %s\n", e.what());
        return 1;
    }
    return 0;
}
