/*
 * Reads converted media files back through the FFmpeg libraries, reached through the ff:: and
 * testff:: wrappers, and builds conversion jobs for the pipeline tests. Probe demuxes every packet
 * and records per-stream counts and time spans. When asked to decode, it sends each audio or video
 * packet to that stream's decoder, passes the frames to TakeFrame, and flushes every decoder with
 * a null packet once reading ends. DecodeLuma does the same for the first video stream only;
 * LumaPsnr and LumaWindow then compare the packed planes it returns. RunJob opens the inputs and
 * output on a TCustomFFmpeg and installs a callback that appends each progress report to JobRun's
 * lists.
 */
#include "PipelineTestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "TestExports.h"
#include "engine/codec/FFmpegPtr.h"

namespace tessaro::pipeline_test {

// Scans Streams in file order and returns the first stream of the given type, or nullptr if there
// is none; the pointer stays valid only while Streams is not resized.
const StreamFacts* FileFacts::First(AVMediaType type) const
{
    for (auto& s : Streams)
        if (s.Type == type)
            return &s;
    return nullptr;
}

namespace {

// For video, logs the picture time in seconds and copies the first yuv420p picture. For audio,
// counts samples and, with keepPcm, appends interleaved s16 PCM. It uses a resampler created here
// on first use; the caller owns swr and must free it.
void TakeFrame(StreamFacts& facts, AVFrame* frame, AVStream* stream, bool keepPcm, SwrContext*& swr)
{
    facts.DecodedFrames++;
    if (facts.Type == AVMEDIA_TYPE_VIDEO) {
        // A frame with no usable timestamp still counts in DecodedFrames but adds no FramePts
        // entry, so FramePts can be shorter than DecodedFrames.
        int64_t t = frame->best_effort_timestamp;
        if (t != AV_NOPTS_VALUE)
            facts.FramePts.push_back(t * av_q2d(stream->time_base));
        // Only the first picture is kept, and only if it is yuv420p; a stream that decodes to
        // another format leaves FirstPicture empty.
        if (facts.FirstPicture.empty() && frame->format == AV_PIX_FMT_YUV420P) {
            for (int p = 0; p < 3; ++p) {
                // Chroma planes have half the rows, rounded up: a 181-row picture gives 181 luma
                // rows and 91 for U and V. Whole linesize rows are copied, padding included, so
                // readers must step rows by FirstPictureLinesize.
                int h = p ? (frame->height + 1) / 2 : frame->height;
                facts.FirstPictureLinesize[p] = frame->linesize[p];
                facts.FirstPicture.insert(facts.FirstPicture.end(), frame->data[p],
                                          frame->data[p] + static_cast<size_t>(h) * frame->linesize[p]);
            }
        }
        return;
    }
    // nb_samples counts samples per channel, so DecodedSamples is per channel as well.
    facts.DecodedSamples += frame->nb_samples;
    if (!keepPcm)
        return;
    // The resampler is set up once, from the first frame's layout, format and rate; it keeps the
    // layout and rate and changes only the sample format.
    if (!swr) {
        ff::swr_alloc_set_opts2(&swr, &frame->ch_layout, AV_SAMPLE_FMT_S16, frame->sample_rate, &frame->ch_layout,
                                static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0, nullptr);
        ff::swr_init(swr);
    }
    const int channels = frame->ch_layout.nb_channels;
    size_t at = facts.Pcm.size();
    // Reserves nb_samples × channels values at the end; 1152 stereo samples add 2304 int16 slots,
    // which swr_convert fills in place.
    facts.Pcm.resize(at + static_cast<size_t>(frame->nb_samples) * channels);
    uint8_t* out[1] = {reinterpret_cast<uint8_t*>(facts.Pcm.data() + at)};
    int got = ff::swr_convert(swr, out, frame->nb_samples, const_cast<const uint8_t**>(frame->extended_data),
                              frame->nb_samples);
    // Trims to what was actually converted; a negative result counts as zero and drops the whole
    // reservation.
    facts.Pcm.resize(at + static_cast<size_t>(std::max(got, 0)) * channels);
}

}  // namespace

FileFacts Probe(const std::string& file, bool decode, bool keepPcm)
{
    FileFacts facts;
    AVFormatContext* ic = nullptr;
    // If opening or stream probing fails, facts comes back with Opened false and no streams.
    if (ff::avformat_open_input(&ic, file.c_str(), nullptr, nullptr) < 0)
        return facts;
    // owner closes the input on every return path from here on.
    AVFormatContextInputPtr owner(ic);
    if (ff::avformat_find_stream_info(ic, nullptr) < 0)
        return facts;
    facts.Opened = true;
    facts.Format = ic->iformat->name;
    // The container duration is in microseconds; dividing by 1e6 gives seconds, and an unknown
    // duration becomes 0.
    facts.Duration = ic->duration == AV_NOPTS_VALUE ? 0 : ic->duration / 1e6;
    // Indexed by stream index, in parallel with facts.Streams; an empty decoder means the stream
    // is only counted, never decoded.
    std::vector<AVCodecContextPtr> decoders(ic->nb_streams);
    std::vector<SwrContext*> swrs(ic->nb_streams, nullptr);
    for (unsigned i = 0; i < ic->nb_streams; ++i) {
        AVCodecParameters* par = ic->streams[i]->codecpar;
        StreamFacts s;
        s.Type = par->codec_type;
        s.Codec = testff::avcodec_get_name(par->codec_id);
        s.Width = par->width;
        s.Height = par->height;
        s.SampleRate = par->sample_rate;
        s.Channels = par->ch_layout.nb_channels;
        // Sentinels that let the first timestamp set both bounds through min and max.
        s.Start = 1e100;
        s.End = -1e100;
        facts.Streams.push_back(s);
        if (decode && (s.Type == AVMEDIA_TYPE_VIDEO || s.Type == AVMEDIA_TYPE_AUDIO)) {
            const AVCodec* codec = ff::avcodec_find_decoder(par->codec_id);
            if (codec) {
                decoders[i].reset(ff::avcodec_alloc_context3(codec));
                ff::avcodec_parameters_to_context(decoders[i].get(), par);
                // Gives the decoder the stream's time base, so best_effort_timestamp in TakeFrame
                // is in that base.
                decoders[i]->pkt_timebase = ic->streams[i]->time_base;
                if (ff::avcodec_open2(decoders[i].get(), codec, nullptr) < 0)
                    decoders[i].reset();
            }
        }
    }
    AVPacketPtr packet(ff::av_packet_alloc());
    AVFramePtr frame(ff::av_frame_alloc());
    // Pulls every frame the decoder has ready until receive_frame reports it needs input or has
    // ended; unref clears the frame before it is reused.
    auto drain = [&](unsigned i) {
        while (ff::avcodec_receive_frame(decoders[i].get(), frame.get()) >= 0) {
            TakeFrame(facts.Streams[i], frame.get(), ic->streams[i], keepPcm, swrs[i]);
            ff::av_frame_unref(frame.get());
        }
    };
    while (ff::av_read_frame(ic, packet.get()) >= 0) {
        unsigned i = packet->stream_index;
        StreamFacts& s = facts.Streams[i];
        AVRational tb = ic->streams[i]->time_base;
        s.Packets++;
        if (packet->flags & AV_PKT_FLAG_KEY)
            s.KeyPackets++;
        // pts is preferred, with dts as the fallback. End adds the packet duration: pts 1000 with
        // duration 512 in 1/12800 gives End 0.118125 s.
        int64_t t = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        if (t != AV_NOPTS_VALUE) {
            s.Start = std::min(s.Start, t * av_q2d(tb));
            s.End = std::max(s.End, (t + packet->duration) * av_q2d(tb));
        }
        if (decoders[i]) {
            ff::avcodec_send_packet(decoders[i].get(), packet.get());
            drain(i);
        }
        ff::av_packet_unref(packet.get());
    }
    for (unsigned i = 0; i < ic->nb_streams; ++i) {
        if (decoders[i]) {
            // A null packet switches the decoder to draining, so pictures it still holds (for
            // example reordered ones) are delivered before it is dropped.
            ff::avcodec_send_packet(decoders[i].get(), nullptr);
            drain(i);
        }
        if (swrs[i])
            ff::swr_free(&swrs[i]);
        // A stream whose packets never carried a timestamp gets Start = End = 0 instead of the
        // sentinels.
        if (facts.Streams[i].Start == 1e100)
            facts.Streams[i].Start = facts.Streams[i].End = 0;
    }
    return facts;
}

LumaPictures DecodeLuma(const std::string& file)
{
    LumaPictures pictures;
    AVFormatContext* ic = nullptr;
    if (ff::avformat_open_input(&ic, file.c_str(), nullptr, nullptr) < 0)
        return pictures;
    AVFormatContextInputPtr owner(ic);
    if (ff::avformat_find_stream_info(ic, nullptr) < 0)
        return pictures;
    int index = -1;
    // The loop ends as soon as index is set, so later video streams are ignored.
    for (unsigned i = 0; i < ic->nb_streams && index < 0; ++i)
        if (ic->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
            index = static_cast<int>(i);
    if (index < 0)
        return pictures;
    const AVCodec* codec = ff::avcodec_find_decoder(ic->streams[index]->codecpar->codec_id);
    if (!codec)
        return pictures;
    AVCodecContextPtr decoder(ff::avcodec_alloc_context3(codec));
    ff::avcodec_parameters_to_context(decoder.get(), ic->streams[index]->codecpar);
    if (ff::avcodec_open2(decoder.get(), codec, nullptr) < 0)
        return pictures;
    AVPacketPtr packet(ff::av_packet_alloc());
    AVFramePtr frame(ff::av_frame_alloc());
    auto drain = [&] {
        while (ff::avcodec_receive_frame(decoder.get(), frame.get()) >= 0) {
            // Width and Height are overwritten by each picture, so the last decoded picture's size
            // is what remains.
            pictures.Width = frame->width;
            pictures.Height = frame->height;
            // Copies width bytes from each row and drops the linesize padding, so every plane is
            // exactly width × height bytes.
            std::vector<uint8_t> plane(static_cast<size_t>(frame->width) * frame->height);
            for (int y = 0; y < frame->height; ++y)
                std::memcpy(plane.data() + static_cast<size_t>(y) * frame->width,
                            frame->data[0] + static_cast<ptrdiff_t>(y) * frame->linesize[0], frame->width);
            pictures.Planes.push_back(std::move(plane));
            ff::av_frame_unref(frame.get());
        }
    };
    while (ff::av_read_frame(ic, packet.get()) >= 0) {
        if (packet->stream_index == index) {
            ff::avcodec_send_packet(decoder.get(), packet.get());
            drain();
        }
        ff::av_packet_unref(packet.get());
    }
    ff::avcodec_send_packet(decoder.get(), nullptr);
    drain();
    return pictures;
}

// Computes 10·log10(255²·N / SSE), i.e. 10·log10(255²/MSE). Four pixels each off by one give MSE 1
// and about 48.13 dB. Planes of different sizes, or empty ones, give 0; identical planes give 100
// instead of infinity.
double LumaPsnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    if (a.size() != b.size() || a.empty())
        return 0;
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        const double d = static_cast<double>(a[i]) - b[i];
        sum += d * d;
    }
    if (sum == 0)
        return 100;
    return 10.0 * std::log10(255.0 * 255.0 * static_cast<double>(a.size()) / sum);
}

// Row y of the window starts at (top + y) × planeWidth + left in the source; with planeWidth 320,
// left 10 and top 2, row 0 starts at 650. The window must lie inside the plane, because no bounds
// are checked.
std::vector<uint8_t> LumaWindow(const std::vector<uint8_t>& plane, int planeWidth, int left, int top, int width,
                                int height)
{
    std::vector<uint8_t> window(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        std::memcpy(window.data() + static_cast<size_t>(y) * width,
                    plane.data() + static_cast<size_t>(top + y) * planeWidth + left, width);
    return window;
}

JobRun RunJob(const std::vector<std::string>& inputs, const TOptions& inputOptions, const std::string& output,
              const TOptions& outputOptions, bool join, bool start)
{
    JobRun run;
    run.Job = std::make_unique<TCustomFFmpeg>(8);
    TCustomFFmpeg& job = *run.Job;
    // Reset runs before any option is parsed, so every option applies to a cleared job.
    job.Reset();
    for (size_t i = 0; i < inputs.size(); ++i) {
        // Input options are parsed only before the first input; later inputs open without any.
        if (i == 0)
            for (auto& [name, value] : inputOptions)
                job.ParseOption(name, value);
        // On any open failure, Opened stays false and OpenError holds the job's last message.
        if (!job.OpenInputFile(inputs[i])) {
            run.OpenError = job.LastErrMsg;
            return run;
        }
    }
    for (auto& [name, value] : outputOptions)
        job.ParseOption(name, value);
    // Output options are parsed after all inputs, and a negative result from opening the output
    // stops the run.
    if (job.OpenOutputFile(output, join) < 0) {
        run.OpenError = job.LastErrMsg;
        return run;
    }
    run.Opened = true;
    JobRun* self = &run;
    // Only the frame number, current duration and quality are kept; the other report arguments are
    // ignored.
    job.ProgressCallback = [self](TCustomFFmpeg*, int, int frameNumber, float, float quality, float, int64_t,
                                  int64_t currentDuration, int64_t) {
        self->ProgressFrames.push_back(frameNumber);
        self->ProgressDurations.push_back(currentDuration);
        self->ProgressQualities.push_back(quality);
    };
    // With start false, the caller can adjust the job (interval, total duration, callback) before
    // calling Start itself.
    if (start)
        job.Start(false);
    return run;
}

std::string ScratchFile(const std::string& hint, const std::string& name)
{
    // Each call makes a fresh folder through MakeScratchFolder, so two calls never share a path.
    return test::MakeScratchFolder(hint) + "/" + name;
}

}  // namespace tessaro::pipeline_test
