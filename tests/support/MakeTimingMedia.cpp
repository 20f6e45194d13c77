// Writes the clips of the timing tests into the folder given as the only
// argument: clips whose every picture carries its number (FrameCounter.h)
// over a fast moving pattern, with a beep in every second, in the
// shapes phones and cameras write (H.264 and HEVC with B-frames and open
// groups, 10-bit HEVC turned upright by its display matrix, an MPEG-4 AVI at
// 29.97 fps); and an AVI whose time base makes each of its pictures last 194
// days. Run once per build; links the installed libraries directly.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/display.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "FrameCounter.h"

namespace {

namespace fs = std::filesystem;

// Turns a negative libav return code into an exception whose message joins what with the library's
// error text. Zero and positive results are ignored.
void Check(int result, const std::string& what)
{
    if (result < 0) {
        char text[AV_ERROR_MAX_STRING_SIZE] = {0};
        av_strerror(result, text, sizeof text);
        throw std::runtime_error(what + ": " + text);
    }
}

// Hands a non-null pointer straight back, so allocation and lookup calls can be wrapped inline. A
// null one throws with what plus " failed".
template <typename T>
T* NotNull(T* p, const std::string& what)
{
    if (p == nullptr)
        throw std::runtime_error(what + " failed");
    return p;
}

// One clip to write. WriteCountedClip builds its encoders, streams and length from these fields,
// which main's aggregate initializers list in declaration order.
struct CountedRecipe {
    std::string fileName;
    const char* muxer;
    const char* videoEncoder;
    AVPixelFormat pixelFormat;
    int width, height;  // stored
    // Inverted, this is also the video encoder's time base, so a picture's pts is simply its
    // index.
    AVRational fps;
    int gop;            // pictures from one key frame to the next
    // For libx265 this value is also repeated into x265-params.
    int bFrames;
    int rotation;       // degrees clockwise a player turns the stored picture
    // Added to the picture index, so the second clip of a join is painted 10000, 10001 and so on.
    int firstNumber;    // the number the first picture carries
    const char* audioEncoder;
    int sampleRate;
    // Length of the picture stream: pictures = llround(seconds * fps), so 6.0 s at 25 fps gives
    // 150.
    double seconds;
    // Sound past the last picture, as phones often record it.
    double soundAfterPictures = 0;
};

// Every clip's sound: a quiet tone, and a loud 1 kHz beep of 0.1 s half a
// second into every second (none at a clip's end, where the next member of
// a join begins).
constexpr double kBeepStart = 0.5, kBeepSeconds = 0.1;

// Owns every libav object of one output file. The destructor frees whatever was allocated, so an
// exception thrown partway through a clip still releases everything.
struct Writer {
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;

    ~Writer()
    {
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        av_frame_free(&frame);
        av_packet_free(&packet);
        if (format != nullptr) {
            // Muxers flagged AVFMT_NOFILE never get an opened pb, so only the others have a file
            // to close before the context is freed.
            if (!(format->oformat->flags & AVFMT_NOFILE))
                avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }

    // Pulls every packet the encoder has ready and writes it. EAGAIN (more input needed) and EOF
    // (fully flushed) both end the loop normally.
    void Drain(AVCodecContext* c, AVStream* st)
    {
        for (;;) {
            const int r = avcodec_receive_packet(c, packet);
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
                return;
            Check(r, "receive packet");
            // Packets carry the encoder's time base (1/fps or 1/sampleRate), while the stream's
            // may differ once the header is written, so timestamps are rescaled before muxing.
            av_packet_rescale_ts(packet, c->time_base, st->time_base);
            packet->stream_index = st->index;
            Check(av_interleaved_write_frame(format, packet), "write packet");
        }
    }
};

// Needs the output context to exist already, because the global-header choice reads the muxer's
// flags.
AVCodecContext* OpenCountedVideo(Writer& out, const CountedRecipe& recipe)
{
    const AVCodec* codec = NotNull(avcodec_find_encoder_by_name(recipe.videoEncoder), recipe.videoEncoder);
    AVCodecContext* c = NotNull(avcodec_alloc_context3(codec), "video context");
    c->width = recipe.width;
    c->height = recipe.height;
    // One tick per picture: 1/25 at 25 fps, 1001/30000 at 29.97.
    c->time_base = av_inv_q(recipe.fps);
    c->framerate = recipe.fps;
    c->gop_size = recipe.gop;
    c->max_b_frames = recipe.bFrames;
    c->pix_fmt = recipe.pixelFormat;
    c->bit_rate = 1500000;
    c->thread_count = 1;
    const std::string gop = std::to_string(recipe.gop);
    // keyint equal to min-keyint with scenecut off places key frames exactly gop pictures apart,
    // e.g. 50 at 25 fps is every 2 s. open-gop lets B-frames refer across them. The mpeg4 encoder
    // gets no private options, only gop_size and max_b_frames.
    if (codec->id == AV_CODEC_ID_H264) {
        av_opt_set(c->priv_data, "preset", "veryfast", 0);
        av_opt_set(c->priv_data, "x264-params",
                   ("open-gop=1:b-pyramid=normal:scenecut=0:keyint=" + gop + ":min-keyint=" + gop).c_str(), 0);
    } else if (codec->id == AV_CODEC_ID_HEVC) {
        av_opt_set(c->priv_data, "preset", "veryfast", 0);
        av_opt_set(c->priv_data, "x265-params",
                   ("log-level=error:open-gop=1:scenecut=0:frame-threads=1:pools=none:bframes=" +
                    std::to_string(recipe.bFrames) + ":keyint=" + gop + ":min-keyint=" + gop)
                       .c_str(),
                   0);
    }
    // With this flag, codec headers go into the stream parameters rather than into the packets.
    if (out.format->oformat->flags & AVFMT_GLOBALHEADER)
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    Check(avcodec_open2(c, codec, nullptr), std::string("open ") + recipe.videoEncoder);
    return c;
}

// Opens a stereo encoder with one tick per sample, so a frame's pts is the index of its first
// sample.
AVCodecContext* OpenCountedAudio(Writer& out, const char* encoder, int sampleRate)
{
    const AVCodec* codec = NotNull(avcodec_find_encoder_by_name(encoder), encoder);
    AVCodecContext* c = NotNull(avcodec_alloc_context3(codec), "audio context");
    c->sample_rate = sampleRate;
    av_channel_layout_default(&c->ch_layout, 2);
    // Takes the first sample format the encoder lists. PaintSound throws on any format it does not
    // handle.
    c->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    c->bit_rate = 128000;
    c->time_base = AVRational{1, sampleRate};
    if (out.format->oformat->flags & AVFMT_GLOBALHEADER)
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    Check(avcodec_open2(c, codec, nullptr), std::string("open ") + encoder);
    return c;
}

// Where upright pixel (U, V) of a picture turned by Rotation lies in the
// stored W x H picture.
void StoredPosition(int rotation, int u, int v, int w, int h, int& x, int& y)
{
    // For 90 with a stored 320 x 180 picture, the upright picture is 180 wide and 320 high.
    // Upright (0, 0) maps to stored (0, 179), the stored bottom left.
    switch (rotation) {
    case 90: x = v; y = h - 1 - u; break;
    case 180: x = w - 1 - u; y = h - 1 - v; break;
    case 270: x = w - 1 - v; y = u; break;
    default: x = u; y = v; break;
    }
}

// A scrolling gradient and a bar that moves 8 pixels a picture, so that
// neighbouring pictures differ everywhere, with the picture's number on top.
void PaintCountedPicture(AVFrame* f, const CountedRecipe& recipe, int number)
{
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(f->format));
    // 0 for 8-bit formats and 2 for 10-bit ones, so put multiplies values by four there; 235
    // becomes 940.
    const int shift = desc->comp[0].depth - 8;
    auto put = [shift](uint8_t* row, int x, int value) {
        if (shift > 0)
            reinterpret_cast<uint16_t*>(row)[x] = static_cast<uint16_t>(value << shift);
        else
            row[x] = static_cast<uint8_t>(value);
    };
    const bool sideways = recipe.rotation == 90 || recipe.rotation == 270;
    const int uprightW = sideways ? f->height : f->width;
    const int uprightH = sideways ? f->width : f->height;
    // The bar's left edge moves 8 upright columns per picture and wraps around. On a 320-wide
    // picture, picture 50 starts at 400 % 320 = 80; the bar is 12 pixels wide.
    const int bar = (number * 8) % uprightW;
    for (int v = 0; v < uprightH; ++v)
        for (int u = 0; u < uprightW; ++u) {
            int x, y;
            StoredPosition(recipe.rotation, u, v, f->width, f->height, x, y);
            // A negative result means the pixel lies outside the counter's area, so the bar or
            // gradient is painted there instead.
            const int bit = tessaro::test::CounterBitAt(u, v, uprightW, uprightH, number);
            int value;
            // The gradient maps 0..255 onto 16..235, the limited luma range, and shifts by 6 per
            // picture.
            if (bit >= 0)
                value = bit ? tessaro::test::kCounterLight : tessaro::test::kCounterDark;
            else if (u >= bar && u < bar + 12)
                value = 235;
            else
                value = 16 + ((u * 2 + v + number * 6) & 0xFF) * 219 / 255;
            // Values are chosen in upright coordinates but stored where StoredPosition says, so a
            // player applying the display matrix shows the counter upright.
            put(f->data[0] + static_cast<ptrdiff_t>(y) * f->linesize[0], x, value);
        }
    // Chroma is painted in stored coordinates, with sizes rounded up for subsampling. 4:2:0 at 320
    // x 180 gives 160 x 90 chroma samples, with values within 68..188.
    const int chromaW = AV_CEIL_RSHIFT(f->width, desc->log2_chroma_w);
    const int chromaH = AV_CEIL_RSHIFT(f->height, desc->log2_chroma_h);
    for (int y = 0; y < chromaH; ++y)
        for (int x = 0; x < chromaW; ++x) {
            put(f->data[1] + static_cast<ptrdiff_t>(y) * f->linesize[1], x,
                static_cast<int>(128 + 60 * std::sin((x + number) * 0.07)));
            put(f->data[2] + static_cast<ptrdiff_t>(y) * f->linesize[2], x,
                static_cast<int>(128 + 60 * std::cos((y + number) * 0.07)));
        }
}

// Fills one audio frame starting at absolute sample firstSample and writes the same value to every
// channel.
void PaintSound(AVFrame* f, int64_t firstSample, int sampleRate)
{
    const int channels = f->ch_layout.nb_channels;
    const auto format = static_cast<AVSampleFormat>(f->format);
    for (int i = 0; i < f->nb_samples; ++i) {
        const double t = static_cast<double>(firstSample + i) / sampleRate;
        // The fractional part of the second. The 1e-9 keeps a sample exactly on a whole second,
        // such as sample 48000 at 48 kHz, from rounding to just under 1.0.
        const double since = t - std::floor(t + 1e-9);
        // At 48 kHz the beep covers samples 24000 through 28799 of each second, i.e. 0.5 s up to
        // 0.6 s.
        const bool beep = since >= kBeepStart - 1e-9 && since < kBeepStart + kBeepSeconds - 1e-9;
        const double s = beep ? 0.5 * std::sin(2 * M_PI * 1000.0 * t) : 0.08 * std::sin(2 * M_PI * 440.0 * t);
        for (int ch = 0; ch < channels; ++ch) {
            // Interleaved formats put channel ch at i * channels + ch in one plane. Planar formats
            // give each channel its own plane.
            switch (format) {
            case AV_SAMPLE_FMT_S16:
                reinterpret_cast<int16_t*>(f->data[0])[i * channels + ch] = static_cast<int16_t>(s * 32767);
                break;
            case AV_SAMPLE_FMT_S16P: reinterpret_cast<int16_t*>(f->data[ch])[i] = static_cast<int16_t>(s * 32767); break;
            case AV_SAMPLE_FMT_S32P:
                reinterpret_cast<int32_t*>(f->data[ch])[i] = static_cast<int32_t>(s * 2147483647.0);
                break;
            case AV_SAMPLE_FMT_FLTP: reinterpret_cast<float*>(f->data[ch])[i] = static_cast<float>(s); break;
            case AV_SAMPLE_FMT_FLT:
                reinterpret_cast<float*>(f->data[0])[i * channels + ch] = static_cast<float>(s);
                break;
            default: throw std::runtime_error("sound: sample format");
            }
        }
    }
}

// Order matters. First the output context, then each encoder, its stream and its parameters
// (copied after opening so any global header is included), then side data, the file and the
// header. After that come the interleaved frames, two flushes and the trailer.
void WriteCountedClip(const fs::path& folder, const CountedRecipe& recipe)
{
    const std::string path = (folder / recipe.fileName).string();
    Writer out;
    Check(avformat_alloc_output_context2(&out.format, nullptr, recipe.muxer, path.c_str()), "output " + path);
    out.frame = NotNull(av_frame_alloc(), "frame");
    out.packet = NotNull(av_packet_alloc(), "packet");
    out.video = OpenCountedVideo(out, recipe);
    out.videoStream = NotNull(avformat_new_stream(out.format, nullptr), "video stream");
    out.videoStream->time_base = out.video->time_base;
    out.videoStream->avg_frame_rate = recipe.fps;
    Check(avcodec_parameters_from_context(out.videoStream->codecpar, out.video), "video parameters");
    // Attached before the header so the muxer can write it; the pixels were already painted
    // sideways to match.
    if (recipe.rotation != 0) {
        auto* matrix = reinterpret_cast<int32_t*>(NotNull(
            av_stream_new_side_data(out.videoStream, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(int32_t)), "matrix"));
        av_display_rotation_set(matrix, recipe.rotation);
    }
    out.audio = OpenCountedAudio(out, recipe.audioEncoder, recipe.sampleRate);
    out.audioStream = NotNull(avformat_new_stream(out.format, nullptr), "audio stream");
    out.audioStream->time_base = out.audio->time_base;
    Check(avcodec_parameters_from_context(out.audioStream->codecpar, out.audio), "audio parameters");
    Check(avio_open(&out.format->pb, path.c_str(), AVIO_FLAG_WRITE), "open " + path);
    Check(avformat_write_header(out.format, nullptr), "header " + path);

    const int64_t pictures = std::llround(recipe.seconds * av_q2d(recipe.fps));
    // Sound may outlast the pictures: (3.0 + 0.08) s at 48000 Hz is 147840 samples.
    const int64_t totalSamples = std::llround((recipe.seconds + recipe.soundAfterPictures) * recipe.sampleRate);
    // An encoder reporting no fixed frame size gets 1024. Frames are always whole, so sound can
    // overrun totalSamples: 145 frames of 1024 give 148480.
    const int frameSize = out.audio->frame_size > 0 ? out.audio->frame_size : 1024;
    int64_t picture = 0, samples = 0;
    while (picture < pictures || samples < totalSamples) {
        // Video is sent when its next picture starts no later than the next sound frame. Picture 1
        // at 0.04 s loses to sample 1024 at about 0.021 s, so sound goes next.
        const bool pickVideo = picture < pictures &&
                               (samples >= totalSamples ||
                                av_compare_ts(picture, out.video->time_base, samples, out.audio->time_base) <= 0);
        av_frame_unref(out.frame);
        if (pickVideo) {
            out.frame->format = out.video->pix_fmt;
            out.frame->width = out.video->width;
            out.frame->height = out.video->height;
            Check(av_frame_get_buffer(out.frame, 0), "video buffer");
            PaintCountedPicture(out.frame, recipe, recipe.firstNumber + static_cast<int>(picture));
            out.frame->pts = picture++;
            Check(avcodec_send_frame(out.video, out.frame), "send video");
            out.Drain(out.video, out.videoStream);
        } else {
            out.frame->format = out.audio->sample_fmt;
            av_channel_layout_copy(&out.frame->ch_layout, &out.audio->ch_layout);
            out.frame->sample_rate = out.audio->sample_rate;
            out.frame->nb_samples = frameSize;
            Check(av_frame_get_buffer(out.frame, 0), "audio buffer");
            PaintSound(out.frame, samples, out.audio->sample_rate);
            out.frame->pts = samples;
            samples += frameSize;
            Check(avcodec_send_frame(out.audio, out.frame), "send audio");
            out.Drain(out.audio, out.audioStream);
        }
    }
    // Sending null flushes each encoder, and draining collects held-back packets, including
    // reordered B-frames, before the trailer is written.
    Check(avcodec_send_frame(out.video, nullptr), "flush video");
    out.Drain(out.video, out.videoStream);
    Check(avcodec_send_frame(out.audio, nullptr), "flush audio");
    out.Drain(out.audio, out.audioStream);
    Check(av_write_trailer(out.format), "trailer " + path);
}

// 16 small MPEG-4 pictures in an AVI whose video stream header says that
// one picture lasts 16761600 seconds (194 days), as a fuzzer leaves it.
void WriteMonthsLongAvi(const fs::path& folder)
{
    const fs::path path = folder / "months_long.avi";
    // The audio fields are never read here, since only a video stream is created.
    const CountedRecipe recipe{path.filename().string(), "avi", "mpeg4", AV_PIX_FMT_YUV420P, 64, 48, {25, 1}, 16, 0,
                               0, 0, "libmp3lame", 44100, 0};
    {
        // The writer lives in its own block so its destructor closes the file before the fstream
        // reopens it for patching.
        Writer out;
        Check(avformat_alloc_output_context2(&out.format, nullptr, "avi", path.string().c_str()), "output avi");
        out.frame = NotNull(av_frame_alloc(), "frame");
        out.packet = NotNull(av_packet_alloc(), "packet");
        out.video = OpenCountedVideo(out, recipe);
        out.videoStream = NotNull(avformat_new_stream(out.format, nullptr), "video stream");
        out.videoStream->time_base = out.video->time_base;
        Check(avcodec_parameters_from_context(out.videoStream->codecpar, out.video), "video parameters");
        Check(avio_open(&out.format->pb, path.string().c_str(), AVIO_FLAG_WRITE), "open avi");
        Check(avformat_write_header(out.format, nullptr), "header avi");
        for (int i = 0; i < 16; ++i) {
            av_frame_unref(out.frame);
            out.frame->format = out.video->pix_fmt;
            out.frame->width = out.video->width;
            out.frame->height = out.video->height;
            Check(av_frame_get_buffer(out.frame, 0), "video buffer");
            PaintCountedPicture(out.frame, recipe, i);
            out.frame->pts = i;
            Check(avcodec_send_frame(out.video, out.frame), "send video");
            out.Drain(out.video, out.videoStream);
        }
        Check(avcodec_send_frame(out.video, nullptr), "flush video");
        out.Drain(out.video, out.videoStream);
        Check(av_write_trailer(out.format), "trailer avi");
    }
    // The video stream header: "strh", its size, then fccType "vids", the
    // handler, flags, priority and language, initial frames, dwScale, dwRate.
    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    // The whole file is read into memory and written back over itself at the same length.
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const char tag[] = "strhvids";
    // Keeping i + 40 < size holds every byte read or written, up to i + 35, inside the buffer. A
    // match needs "strh" at i and "vids" 8 bytes later, past the size field.
    for (size_t i = 0; i + 40 < bytes.size(); ++i) {
        if (std::memcmp(&bytes[i], tag, 4) != 0 || std::memcmp(&bytes[i + 8], tag + 4, 4) != 0)
            continue;
        const uint32_t scale = 16761600, rate = 1;
        for (int b = 0; b < 4; ++b) {
            // dwScale lies 20 bytes past fccType and dwRate 24 bytes past it. Both are written
            // little-endian byte by byte, so a picture lasts scale / rate = 16761600 s.
            bytes[i + 8 + 20 + b] = static_cast<char>((scale >> (8 * b)) & 0xFF);
            bytes[i + 8 + 24 + b] = static_cast<char>((rate >> (8 * b)) & 0xFF);
        }
        file.seekp(0);
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Only the first matching video stream header is patched.
        return;
    }
    throw std::runtime_error("months_long.avi: no video stream header");
}

}  // namespace

int main(int argc, char** argv)
{
    // Any argument count other than one prints the usage and exits with 2.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    av_log_set_level(AV_LOG_ERROR);
    const fs::path folder = argv[1];
    // Creates the folder and any missing parents; an existing folder is accepted.
    fs::create_directories(folder);
    const AVRational ntsc{30000, 1001};
    // Key frames every 2 s; B-frames that refer across the key frames (open groups).
    const std::vector<CountedRecipe> clips = {
        {"counted_h264.mp4", "mp4", "libx264", AV_PIX_FMT_YUV420P, 320, 180, {25, 1}, 50, 3, 0, 0, "aac", 48000, 6.0},
        {"counted_hevc.mp4", "mp4", "libx265", AV_PIX_FMT_YUV420P, 320, 180, {25, 1}, 50, 4, 0, 0, "aac", 48000, 6.0},
        // A phone's portrait clip: 10-bit, stored sideways, 30 fps.
        {"counted_hevc_10bit_portrait.mp4", "mp4", "libx265", AV_PIX_FMT_YUV420P10LE, 320, 180, {30, 1}, 60, 4, 90, 0,
         "aac", 48000, 6.0},
        // The two members of a join of unlike rates; the second one's numbers
        // start at 10000. The first one's sound lasts 80 ms past its pictures.
        {"counted_25fps.mp4", "mp4", "libx264", AV_PIX_FMT_YUV420P, 320, 180, {25, 1}, 25, 3, 0, 0, "aac", 48000, 3.0,
         0.08},
        {"counted_2997fps.avi", "avi", "mpeg4", AV_PIX_FMT_YUV420P, 320, 180, ntsc, 15, 0, 0, 10000, "libmp3lame",
         44100, 3.0},
    };
    // The first failure stops the run: its message goes to stderr and the exit code is 1. Clips
    // already written stay on disk.
    try {
        for (const CountedRecipe& clip : clips)
            WriteCountedClip(folder, clip);
        WriteMonthsLongAvi(folder);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "timing media: %s\n", e.what());
        return 1;
    }
    return 0;
}
