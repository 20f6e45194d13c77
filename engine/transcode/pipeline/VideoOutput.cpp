// The video path between decoder and muxer: pre-processing and hooks, frame
// rate conversion by dropping and duplicating, crop, scale and pad, encoding
// and the preview.
#include <algorithm>
#include <cmath>
#include <mutex>

#include "engine/codec/TimeStamps.h"
#include "engine/codec/PictureConverter.h"
#include "engine/transcode/VideoHooks.h"
#include "engine/transcode/pipeline/Transcoder.h"
#include "engine/transcode/pipeline/VideoFrameOps.h"

namespace tessaro {
namespace {

constexpr int BicubicFlags = SWS_BICUBIC;

// Rounds halves to even, as the engine's Round does.
int64_t RoundHalfEven(double value) { return static_cast<int64_t>(std::nearbyint(value)); }

}  // namespace

std::unique_ptr<TFrameStage> TTranscoder::MakeHookStage(TInputStream& ist, TFrameStage& output)
{
    // Three decoded pictures, as ahead of the output stage. The hook's
    // pictures come from its pool while the output side still holds the
    // ones before.
    return std::make_unique<TFrameStage>(
        [this, &output, &ist](TStageFrame& item) {
            TurnUpright(ist, item.Frame.get());
            PreProcessVideoFrame(item.Frame.get(), item.Pts, item.HookFrameNumber);
            item.PreProcessed = true;
            output.Submit(std::move(item));
        },
        TStageMode::smThreaded, 3);
}

void TTranscoder::TurnUpright(TInputStream& ist, AVFrame* picture)
{
    if (ist.Turner && !ist.Turner->Turn(picture))
        Fail(Format("Cannot turn the pictures of input stream #%d.%d upright", ist.FileIndex, ist.Index));
}

void TTranscoder::PreProcessVideoFrame(AVFrame* picture, int64_t pts, int frameNumber)
{
    // One picture at a time through the hook, whichever stage it comes from.
    std::lock_guard hookLock(hookLock_);
    if (!job_.DoDeinterlace && !job_.HookCallback && !job_.UsingVHook)
        return;
    // The decoder may still reference its picture: the processed picture is a
    // copy that no encoder holds (a buffer of the pool whenever the last one
    // is still in use; the encoders give them back).
    if (!hookFrame_ || hookFrame_->width != picture->width || hookFrame_->height != picture->height ||
        hookFrame_->format != picture->format || !ff::av_frame_is_writable(hookFrame_.get())) {
        hookFrame_ = hookPool_.Get(picture->width, picture->height, picture->format);
        if (!hookFrame_) {
            Log(llError, std::string("hook buf malloc error."));
            return;
        }
    }
    // Whether hookFrame_ holds the picture to go on with; until then the
    // decoded picture is only read.
    bool processed = false;
    if (job_.DoDeinterlace) {
        if (video_ops::Deinterlace(picture, hookFrame_.get()))
            processed = true;
        else
            Log(llError, std::string("Deinterlacing failed."));
    }
    if (job_.HookCallback) {
        // A hook that writes its bitmap back covers every pixel, so the
        // picture is not copied before.
        if (CallCustomHook(processed ? hookFrame_.get() : picture, pts, frameNumber))
            processed = true;
    } else if (job_.UsingVHook) {
        // The plug-ins edit the picture in place.
        if (!processed) {
            if (ff::av_frame_copy(hookFrame_.get(), picture) < 0)
                return;
            processed = true;
        }
        TVideoHookPicture hookPicture{};
        for (int p = 0; p < 4; ++p) {
            hookPicture.data[p] = hookFrame_->data[p];
            hookPicture.linesize[p] = hookFrame_->linesize[p];
        }
        std::lock_guard lock(PreviewLock());
        ProcessVideoHooks(job_.VideoHooks, &hookPicture, hookFrame_->format, hookFrame_->width, hookFrame_->height,
                          pts);
    }
    if (!processed)
        return;
    // The processed copy stands in for the decoded picture from here on.
    if (!hookProps_)
        hookProps_.reset(ff::av_frame_alloc());
    if (!hookProps_ || ff::av_frame_copy_props(hookProps_.get(), picture) < 0)
        return;
    ff::av_frame_unref(picture);
    ff::av_frame_ref(picture, hookFrame_.get());
    ff::av_frame_copy_props(picture, hookProps_.get());
    ff::av_frame_unref(hookProps_.get());
}

bool TTranscoder::ConvertToBitmap(AVFrame* picture, TBitmap& bitmap, SwsContextPtr& context,
                                  std::vector<uint8_t>& lines)
{
    return ScaleToBitmap(context, BicubicFlags, picture->data, picture->linesize, picture->format, picture->width,
                         picture->height, lines, bitmap);
}

bool TTranscoder::CallCustomHook(const AVFrame* source, int64_t pts, int frameNumber)
{
    bool update = true;
    bool stopHook = false;
    bool written = false;
    if (!ScaleToBitmap(hookToRgb_, BicubicFlags, source->data, source->linesize, source->format, source->width,
                       source->height, hookLines_, hookBitmap_)) {
        Log(llError, std::string("Cannot initialize the toRGB conversion context"));
        stopHook = true;
    } else {
        try {
            job_.HookCallback(&job_, &hookBitmap_, frameNumber, pts, update, stopHook);
        } catch (const std::exception& e) {
            Log(llError, std::string("Error occurs OnCustomHook: ") + e.what());
            update = false;
        } catch (...) {
            Log(llError, std::string("Error occurs OnCustomHook: "));
            update = false;
        }
        AVFrame* target = hookFrame_.get();
        if (update) {
            if (!CacheScaler(hookFromRgb_, target->width, target->height, AV_PIX_FMT_BGR24, target->width,
                             target->height, static_cast<AVPixelFormat>(target->format), BicubicFlags)) {
                Log(llError, std::string("Cannot initialize the fromRGB conversion context"));
                stopHook = true;
            } else {
                const uint8_t* src[4] = {hookBitmap_.ScanLine(0), nullptr, nullptr, nullptr};
                int srcStride[4] = {-hookBitmap_.Stride(), 0, 0, 0};
                ff::sws_scale(hookFromRgb_.get(), src, srcStride, 0, target->height, target->data, target->linesize);
                written = true;
            }
        }
    }
    if (stopHook) {
        job_.HookCallback = nullptr;
        job_.UsingVHook = false;
    }
    return written;
}

AVFramePtr TTranscoder::FormatVideoFrame(TOutputStream& ost, AVFrame* in, bool& skip)
{
    skip = false;
    AVCodecContext* enc = ost.Encoder;
    TInputStream& ist = *ist_[ost.SourceIndex];
    const bool graph = static_cast<bool>(ost.FilterGraph);
    const int decW = in->width, decH = in->height;

    // A picture unlike the last (size, shape, colours) gets a conversion of its own.
    if (!graph)
        AdaptToPicture(ost, ist, in);

    // Crop without a graph: a view into the decoded picture.
    AVFramePtr formatted(ff::av_frame_alloc());
    if (!formatted)
        Fail("av_mallocz fail");
    if (ost.VideoCrop && !graph) {
        if (!video_ops::CropView(in, ost.TopBand, ost.LeftBand, decW - ost.LeftBand - ost.RightBand,
                                 decH - ost.TopBand - ost.BottomBand, formatted.get())) {
            if (job_.ExitOnError)
                Fail("error cropping picture");
            Log(llError, std::string("error cropping picture"));
            skip = true;
            return nullptr;
        }
    } else if (ff::av_frame_ref(formatted.get(), in) < 0) {
        Fail("av_mallocz fail");
    }

    const bool scale = ost.VideoResample && !graph;
    if (!scale && !ost.VideoPad)
        return formatted;

    // A picture of its own for every frame (the encoder may still hold the
    // last one), from recycled buffers.
    AVFramePtr final = ost.PicturePool.Get(enc->width, enc->height, enc->pix_fmt);
    if (!final)
        Fail("Cannot allocate temp picture, check pix fmt");
    ff::av_frame_copy_props(final.get(), formatted.get());
    uint8_t* inner[4];
    int innerStride[4];
    const int innerW = enc->width - ost.LeftPad - ost.RightPad;
    const int innerH = enc->height - ost.TopPad - ost.BottomPad;
    if (!video_ops::InnerView(final.get(), ost.TopPad, ost.LeftPad, innerW, innerH, inner, innerStride)) {
        if (job_.ExitOnError)
            Fail("error padding picture");
        Log(llError, std::string("error padding picture"));
        skip = true;
        return nullptr;
    }
    if (scale) {
        // Scaled straight into the picture (or its inner area when padded).
        AVFramePtr target(ff::av_frame_alloc());
        if (!target || !video_ops::CropView(final.get(), ost.TopPad, ost.LeftPad, innerW, innerH, target.get()))
            Fail("Cannot get resampling context");
        formatted->height = ost.ResampleHeight;
        const int converted = ost.Mapper ? ost.Mapper->Map(target.get(), formatted.get())
                                         : ost.ImgResampleCtx.Scale(target.get(), formatted.get());
        if (converted < 0)
            Fail("Cannot get resampling context");
    } else {
        if (formatted->width != innerW || formatted->height != innerH || formatted->format != enc->pix_fmt) {
            if (job_.ExitOnError)
                Fail("error padding picture");
            Log(llError, std::string("error padding picture"));
            skip = true;
            return nullptr;
        }
        ff::av_image_copy(inner, innerStride, const_cast<const uint8_t**>(formatted->data), formatted->linesize,
                          enc->pix_fmt, innerW, innerH);
    }
    if (ost.VideoPad &&
        !video_ops::PaintPadBands(final.get(), ost.TopPad, ost.BottomPad, ost.LeftPad, ost.RightPad, ost.PadY,
                                  ost.PadU, ost.PadV)) {
        if (job_.ExitOnError)
            Fail("error padding picture");
        Log(llError, std::string("error padding picture"));
        skip = true;
        return nullptr;
    }
    return final;
}

int TTranscoder::DoVideoOut(TOutputStream& ost, AVFrame* inPicture, TInputStream& ist)
{
    AVCodecContext* enc = ost.Encoder;
    const double syncIpts = SyncInputTime(ost) / av_q2d(enc->time_base);
    int nbFrames = 1;
    int encodedSize = 0;
    if (!std::isfinite(syncIpts))
        return 0;
    // After a seek back to a key frame the pictures that end before the start
    // are dropped, as the audio path drops its samples before the start; the
    // picture the start falls in is kept.
    // The frame in hand's own clock: the loop's has moved on when the output
    // side runs on a stage thread.
    if (ost.SyncIst == &ist && syncIpts < 0 && ist.FramePts - job_.StartTime + ist.FrameDurationUs <= 0)
        return 0;
    ++ost.Shared->FramesOffered;
    const bool variable =
        ost.Shared->Context->oformat && (ost.Shared->Context->oformat->flags & AVFMT_VARIABLE_FPS);
    const bool constantRate =
        job_.VideoSyncMethod != 0 && job_.VideoSyncMethod != 2 && !(job_.VideoSyncMethod < 0 && variable);
    if (constantRate)
        return PlaceOnConstantRate(ost, inPicture, ist, syncIpts);
    if (job_.VideoSyncMethod != 0) {
        const double vdelta = syncIpts - static_cast<double>(ost.SyncOpts);
        // A variable-rate output: each picture at its own time, a late one dropped.
        if (vdelta <= -0.6) {
            nbFrames = 0;
        } else if (vdelta > 0.6) {
            ost.SyncOpts = RoundHalfEven(syncIpts);
        }
        NoteDupDrop(nbFrames);
    } else {
        ost.SyncOpts = RoundHalfEven(syncIpts);
    }
    nbFrames = std::min<int64_t>(nbFrames, static_cast<int64_t>(job_.MaxFrames[mkVideo]) - ost.FrameNumber);
    if (nbFrames <= 0)
        return 0;

    bool skip = false;
    AVFramePtr final = FormatVideoFrame(ost, inPicture, skip);
    if (skip || !final)
        return 0;
    for (int i = 0; i < nbFrames && !job_.StopRequested; ++i)
        EncodePicture(ost, final.get(), inPicture, ist.HookFrameNumber, ist, encodedSize);
    return encodedSize;
}

// Output slot n (at n output frame times) shows the source picture on screen
// at that time, to the nearest slot: a picture from source time s to e fills
// the slots from round(s) to round(e), and slots before a picture's start
// that no picture filled yet (a gap in a variable-rate source) show the
// picture before it; the stream starts at its first picture's slot. The
// sound keeps its own times, so the picture stays within half an output
// frame of it whatever the two rates.
int TTranscoder::PlaceOnConstantRate(TOutputStream& ost, AVFrame* inPicture, TInputStream& ist, double syncIpts)
{
    AVCodecContext* enc = ost.Encoder;
    const double slotsPerUs = 1e-6 / av_q2d(enc->time_base);
    const double durationSlots = static_cast<double>(ist.FrameDurationUs) * slotsPerUs;
    const int64_t first = static_cast<int64_t>(std::floor(syncIpts + 0.5));
    // A picture of unknown length holds its own slot until the next one comes.
    const int64_t end =
        durationSlots > 0 ? static_cast<int64_t>(std::floor(syncIpts + durationSlots + 0.5)) : first + 1;
    int64_t room = static_cast<int64_t>(job_.MaxFrames[mkVideo]) - ost.FrameNumber;
    if (room <= 0)
        return 0;
    int encodedSize = 0;
    int64_t written = 0;

    // Before the first picture nothing is on screen: the stream starts with it.
    if (!ost.ShownSource && first > ost.SyncOpts)
        ost.SyncOpts = first;
    int64_t fill = first - ost.SyncOpts;
    if (fill > 0 && ost.ShownSource) {
        if (!ost.ShownFinal) {
            bool skip = false;
            ost.ShownFinal = FormatVideoFrame(ost, ost.ShownSource.get(), skip);
            if (skip)
                ost.ShownFinal.reset();
        }
        if (ost.ShownFinal) {
            for (int64_t i = 0; i < fill && i < room && !job_.StopRequested; ++i, ++written)
                EncodePicture(ost, ost.ShownFinal.get(), ost.ShownSource.get(), ost.ShownFrameNumber, ist,
                              encodedSize);
            room -= written;
        }
    }
    // The rest up to its end is this picture's.
    const int64_t own = end - ost.SyncOpts;
    AVFramePtr final;
    if (own > 0 && room > 0) {
        bool skip = false;
        final = FormatVideoFrame(ost, inPicture, skip);
        if (!skip && final) {
            for (int64_t i = 0; i < own && i < room && !job_.StopRequested; ++i, ++written)
                EncodePicture(ost, final.get(), inPicture, ist.HookFrameNumber, ist, encodedSize);
        }
    }
    NoteDupDrop(static_cast<int>(std::min<int64_t>(written, INT32_MAX)));
    // This picture is on screen until the next one starts.
    ost.ShownSource.reset(ff::av_frame_clone(inPicture));
    ost.ShownFinal = std::move(final);
    ost.ShownFrameNumber = ist.HookFrameNumber;
    return encodedSize;
}

void TTranscoder::NoteDupDrop(int nbFrames)
{
    if (nbFrames == 0) {
        ++job_.NbFramesDrop;
        DupDropSeen = true;
        if (job_.Verbose > 2)
            Log(llVerbose, std::string("*** drop!"));
    } else if (nbFrames > 1) {
        job_.NbFramesDup += nbFrames - 1;
        DupDropSeen = true;
        if (job_.Verbose > 2)
            Log(llVerbose, "*** %d dup!", nbFrames - 1);
    }
}

void TTranscoder::EncodePicture(TOutputStream& ost, AVFrame* final, const AVFrame* props, int frameNumber,
                                TInputStream& ist, int& encodedSize)
{
    AVCodecContext* enc = ost.Encoder;
    // Each send hands the encoder its own reference; nothing written to the
    // picture afterwards can reach a frame the encoder holds.
    AVFramePtr frame(ff::av_frame_clone(final));
    if (!frame)
        Fail("av_mallocz fail");
    frame->interlaced_frame = props->interlaced_frame;
    if (enc->flags & (AV_CODEC_FLAG_INTERLACED_DCT | AV_CODEC_FLAG_INTERLACED_ME))
        frame->top_field_first = job_.TopFieldFirst == -1 ? props->top_field_first : job_.TopFieldFirst;
    // The fixed quantiser travels with each picture.
    frame->quality = job_.SameQuality ? static_cast<int>(std::nearbyint(ist.FrameQuality))
                                      : ((enc->flags & AV_CODEC_FLAG_QSCALE) ? enc->global_quality : 0);
    frame->pict_type = AV_PICTURE_TYPE_NONE;
    frame->key_frame = 0;
    // The encoders refuse time stamps that do not increase.
    int64_t pts = ost.SyncOpts;
    if (ost.Shared->LastVideoPts != NoPtsValue && pts <= ost.Shared->LastVideoPts)
        pts = ost.Shared->LastVideoPts + 1;
    ost.Shared->LastVideoPts = pts;
    frame->pts = pts;
    frame->sample_aspect_ratio = enc->sample_aspect_ratio;
    // The picture's colours are the stream's, whatever it was made from.
    frame->color_range = enc->color_range;
    frame->colorspace = enc->colorspace;
    frame->color_primaries = enc->color_primaries;
    frame->color_trc = enc->color_trc;
    if (ff::avcodec_send_frame(enc, frame.get()) < 0)
        Fail("Video encoding failed");
    ++ost.Shared->FramesSent;
    ReceiveVideoPackets(ost, encodedSize);
    DoPreview(final, ToMicroseconds(pts, enc->time_base), frameNumber);
    ost.SyncOpts += 1;
    ost.FrameNumber += 1;
}

void TTranscoder::ReceiveVideoPackets(TOutputStream& ost, int& encodedSize)
{
    AVCodecContext* enc = ost.Encoder;
    TOutputShared& shared = *ost.Shared;
    AVPacket* packet = shared.Packet.get();
    for (;;) {
        int result = ff::avcodec_receive_packet(enc, packet);
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
            return;
        if (result < 0)
            Fail("Video encoding failed");
        job_.VideoSize += packet->size;
        NoteCodedFrame(shared, packet);
        WritePassLog(ost);
        if (packet->duration <= 0)
            packet->duration = ff::av_rescale_q(1, enc->time_base, ost.Stream->time_base);
        else
            packet->duration = ff::av_rescale_q(packet->duration, enc->time_base, ost.Stream->time_base);
        if (packet->pts != AV_NOPTS_VALUE)
            packet->pts = ff::av_rescale_q(packet->pts, enc->time_base, ost.Stream->time_base);
        if (packet->dts != AV_NOPTS_VALUE)
            packet->dts = ff::av_rescale_q(packet->dts, enc->time_base, ost.Stream->time_base);
        packet->stream_index = ost.Stream->index;
        encodedSize = packet->size;
        WriteFrame(shared, packet);
        ff::av_packet_unref(packet);
    }
}

void TTranscoder::DoPreview(AVFrame* picture, int64_t ptsUs, int frameNumber)
{
    std::lock_guard previewLock(previewLock_);
    uint8_t flags;
    bool hasWindow;
    {
        std::lock_guard lock(PreviewLock());
        flags = job_.PreviewFlags;
        hasWindow = static_cast<bool>(job_.Previewer);
    }
    if ((flags & PreviewWindowFlag) == 0 && hasWindow) {
        // The owner cleared the window flag: the window goes now.
        job_.ShowPreviewFrame(previewBitmap_, frameNumber, ptsUs);
    }
    if (flags == 0)
        return;
    const int64_t now = ff::av_gettime();
    job_.CurrentPreviewTime = now;
    if (now - job_.LastPreviewTime <= job_.PreviewInterval)
        return;
    job_.LastPreviewTime = now;
    if ((flags & PreviewBitmapFlag) && job_.PreviewCallback) {
        if (ConvertToBitmap(picture, previewBitmap_, previewToRgb_, previewLines_)) {
            job_.PreviewCallback(&job_, &previewBitmap_, frameNumber, ptsUs);
        } else {
            Log(llError, std::string("Cannot initialize the toRGB conversion context"));
            std::lock_guard lock(PreviewLock());
            job_.PreviewFlags &= static_cast<uint8_t>(~PreviewBitmapFlag);
        }
    } else if (flags & PreviewWindowFlag) {
        if (ConvertToBitmap(picture, previewBitmap_, previewToRgb_, previewLines_)) {
            // A window the user closed clears its own flag.
            job_.ShowPreviewFrame(previewBitmap_, frameNumber, ptsUs);
        } else {
            Log(llError, std::string("Cannot initialize the toRGB conversion context"));
            std::lock_guard lock(PreviewLock());
            job_.PreviewFlags &= static_cast<uint8_t>(~PreviewWindowFlag);
        }
    }
}

}  // namespace tessaro
