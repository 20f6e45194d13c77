/*
 * Decodes single pictures from a media file that the base probe opens. Seek moves the input,
 * either by microseconds (turned into the decode stream's time base and shifted by its start) or
 * by bytes, and clears the decoder, the read-ahead packets and the held picture. DecodeNextFrame
 * selects a video stream, opens its decoder on demand and feeds it packets until a picture comes
 * out; packets read ahead by a key-frame seek are fed first. KeepPicture copies that picture, with
 * its time, byte position and rotation, into a buffer the probe owns, and AssignPictureTo turns
 * that copy into a bitmap. The time and position of the picture before are kept across resets.
 */
#include "media/probe/AVProbe.h"

#include "engine/codec/DisplayRotation.h"
#include "engine/codec/KeyFrameSeek.h"
#include "engine/codec/MediaBounds.h"
#include "engine/codec/TimeStamps.h"
#include "engine/io/FormatIO.h"
#include "engine/loader/FFmpegApi.h"
#include "engine/loader/FFmpegLoader.h"
#include "engine/logger/FFLogger.h"
#include "media/probe/ProbeText.h"
#include "platform/core/BitmapTurn.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Format.h"

namespace tessaro {

namespace {

// Message texts shared by Seek and DecodeNextFrame, so the end of input reads the same from both.
constexpr const char* kEofText = "stream eof reached.";
constexpr const char* kReadOnlyText = "file cannot be seeked, handle is readonly.";

}  // namespace

// Runs Recount once, so the decode stream and its start are set before any file is opened; with no
// context the start is -1.
TAVProbe::TAVProbe() { Recount(); }

TAVProbe::~TAVProbe()
{
    // Qualified so this class's CloseFile runs, which clears the probe's decoder, read-ahead
    // packets and picture and then closes the base.
    TAVProbe::CloseFile();
    ResetPictureConverter(pictureConverter_);
}

void TAVProbe::Recount()
{
    TCustomAVProbe::Recount();
    // The stream used for seeking is the first video stream, falling back to the first audio
    // stream.
    decodeStream_ = FirstVideoStream() >= 0 ? FirstVideoStream() : FirstAudioStream();
    AVFormatContext* context = FormatContext();
    if (context == nullptr) {
        decodeStreamStart_ = -1;
        return;
    }
    // With no stream of either kind, the container's start time stands in. An unknown start
    // becomes 0, so Seek adds no offset.
    decodeStreamStart_ = decodeStream_ >= 0 ? context->streams[decodeStream_]->start_time : context->start_time;
    if (decodeStreamStart_ == AV_NOPTS_VALUE)
        decodeStreamStart_ = 0;
}

void TAVProbe::CloseFile()
{
    decodeStream_ = -1;
    decodeStreamStart_ = -1;
    selectedStream_ = -1;
    endOfStream_ = false;
    readAhead_.clear();
    // Must come before the two lines after it: ResetPicture copies the current time and position
    // into the previous ones, which a closed file must not keep.
    ResetPicture();
    previousPictureTime_ = AV_NOPTS_VALUE;
    previousPicturePosition_ = -1;
    CloseDecoder();
    ResetPictureConverter(pictureConverter_);
    TCustomAVProbe::CloseFile();
}

void TAVProbe::ResetPicture()
{
    // Only known values move into the previous slots, so resetting an already empty picture keeps
    // the earlier previous time and position.
    if (pictureTime_ != AV_NOPTS_VALUE)
        previousPictureTime_ = pictureTime_;
    if (picturePosition_ != -1)
        previousPicturePosition_ = picturePosition_;
    picturePixelFormat_ = pictureWidth_ = pictureHeight_ = -1;
    pictureRotation_ = 0;
    pictureKeyFrame_ = false;
    pictureType_ = 0;
    pictureTime_ = pictureDts_ = picturePts_ = AV_NOPTS_VALUE;
    pictureStreamIndex_ = -1;
    picturePosition_ = -1;
    pictureReady_ = false;
}

bool TAVProbe::CheckFile()
{
    // With no file this is a warning and false; a file the probe does not own is logged and then
    // thrown, so callers never get false for that case.
    if (FormatContext() == nullptr) {
        SetError(AV_LOG_WARNING, "file not loaded.");
        return false;
    }
    if (!OwnsContext()) {
        SetError(AV_LOG_WARNING, kReadOnlyText);
        throw Exception(kReadOnlyText);
    }
    return true;
}

bool TAVProbe::Seek(uint8_t flags, int64_t position)
{
    if (!CheckFile())
        return false;
    if (IsStillImageFormat()) {
        SetError(AV_LOG_INFO, "\"image2\" format cannot to be seeked.");
        return false;
    }
    AVFormatContext* context = FormatContext();
    if (context->pb != nullptr)
        SetError(AV_LOG_DEBUG, Format("currunt position %d bytes", ff::AvioTell(context->pb)));

    // The low four bits hold libavformat's seek flags (backward, byte, any, frame), so the byte
    // flag is passed on as well. Any higher bits are dropped.
    const int seekFlags = flags & 0x0F;
    const bool byteMode = (flags & AVSEEK_FLAG_BYTE) != 0;
    int64_t target = position < 0 ? 0 : position;
    if (!byteMode) {
        if (decodeStream_ >= 0)
            target = FromMicroseconds(target, RepairedTimeBase(context->streams[decodeStream_]->time_base));
        // A stream starting at 900 units turns a target of 180000 units into 180900. A start of 0
        // or -1 adds nothing.
        if (decodeStreamStart_ > 0)
            target += decodeStreamStart_;
    }

    // Flushing, and clearing the drain, end-of-input and read-ahead state, keeps anything decoded
    // before the seek from coming out after it.
    if (decoder_ != nullptr)
        ff::avcodec_flush_buffers(decoder_.get());
    draining_ = false;
    endOfStream_ = false;
    readAhead_.clear();
    ResetPicture();

    int result;
    StartInputOperation(context);
    // A video picture is grabbed from the key frame at or before the target.
    const bool keyFrameSeek = !byteMode && !(seekFlags & (AVSEEK_FLAG_ANY | AVSEEK_FLAG_FRAME)) &&
                              decodeStream_ >= 0 &&
                              context->streams[decodeStream_]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
    // A position of 0 or less seeks to the start with the backward flag and retries without it if
    // that fails.
    if (position > 0 && keyFrameSeek) {
        // Fills readAhead_ with the packets read on the way to the key frame; DecodeNextFrame
        // consumes them before reading further.
        result = SeekToKeyFrame(context, decodeStream_, target, seekFlags, readAhead_);
    } else if (position > 0) {
        result = ff::av_seek_frame(context, decodeStream_, target, seekFlags);
    } else {
        result = ff::av_seek_frame(context, decodeStream_, 0, seekFlags | AVSEEK_FLAG_BACKWARD);
        if (result < 0)
            result = ff::av_seek_frame(context, decodeStream_, position, seekFlags & ~AVSEEK_FLAG_BACKWARD);
    }
    if (result < 0) {
        if (byteMode)
            SetError(AV_LOG_ERROR, Format("could not seek to position %d bytes", position));
        else
            SetError(AV_LOG_ERROR, Format("could not seek to position %0.3f seconds", position / 1000000.0));
        // The error stays the last message: no position line after it.
        if (context->pb != nullptr && context->pb->eof_reached)
            endOfStream_ = true;
        return false;
    }
    if (context->pb != nullptr) {
        SetError(AV_LOG_DEBUG, Format("seek to position %d bytes", ff::AvioTell(context->pb)));
        // Packets read on to the key frame are still to be decoded.
        if (context->pb->eof_reached && readAhead_.empty()) {
            SetError(AV_LOG_INFO, kEofText);
            endOfStream_ = true;
            return false;
        }
    }
    return true;
}

int TAVProbe::SelectVideoStream(int index)
{
    if (!CheckFile())
        return -1;
    if (index < 0) {
        // A negative index reuses the stream selected before, else the first video stream.
        index = selectedStream_ >= 0 ? selectedStream_ : FirstVideoStream();
        if (index < 0) {
            SetError(AV_LOG_ERROR, "no video stream.");
            return -1;
        }
    }
    if (index >= StreamCount()) {
        SetError(AV_LOG_ERROR, Format("stream index #%d is invalid.", index));
        return -1;
    }
    if (!IsVideoStream(index)) {
        SetError(AV_LOG_ERROR, Format("stream #%d is not video stream.", index));
        return -1;
    }
    // Switching streams drops the held picture, since it belongs to the other stream.
    if (index != selectedStream_)
        ResetPicture();
    selectedStream_ = index;
    return index;
}

void TAVProbe::CloseDecoder()
{
    decoder_.reset();
    decoderStream_ = -1;
    draining_ = false;
}

bool TAVProbe::OpenDecoder(int index)
{
    const AVStream* stream = FormatContext()->streams[index];
    const AVCodecParameters* parameters = stream->codecpar;
    // These checks run even when a decoder for this stream is already open, so a stream with no
    // usable size is always refused.
    if (parameters->width == 0 || parameters->height == 0) {
        SetError(AV_LOG_ERROR, "frame size of codec is invalid.");
        return false;
    }
    if (PictureSizeTooLarge(parameters->width, parameters->height)) {
        SetError(AV_LOG_ERROR, Format("frame size %dx%d of codec is too large.", parameters->width, parameters->height));
        return false;
    }
    // Keeping the open decoder holds its buffered pictures across calls; only a different stream
    // closes and reopens it.
    if (decoder_ != nullptr && decoderStream_ == index)
        return true;
    CloseDecoder();

    const AVCodec* codec = ff::avcodec_find_decoder(parameters->codec_id);
    if (codec == nullptr) {
        SetError(AV_LOG_ERROR, Format("Unsupported codec (id=%d) for input file stream #%d",
                                      static_cast<int>(parameters->codec_id), index));
        return false;
    }
    AVCodecContextPtr decoder(ff::avcodec_alloc_context3(codec));
    // A failed allocation takes the same error path as a failed parameter copy.
    int result = !decoder ? AVERROR(ENOMEM) : ff::avcodec_parameters_to_context(decoder.get(), parameters);
    if (result >= 0) {
        decoder->pkt_timebase = stream->time_base;
        LimitDecodedPictures(decoder.get());
        // avcodec_open2 runs under CodecLock.
        std::lock_guard lock(CodecLock);
        result = ff::avcodec_open2(decoder.get(), codec, nullptr);
    }
    if (result < 0) {
        SetError(AV_LOG_ERROR, Format("Error while opening codec for input file stream #%d", index));
        return false;
    }
    decoder_ = std::move(decoder);
    decoderStream_ = index;
    draining_ = false;
    return true;
}

bool TAVProbe::DecodeNextFrame(int streamIndex)
{
    int index = SelectVideoStream(streamIndex);
    if (index < 0)
        return false;
    // A still image is decoded once and then kept.
    if (pictureReady_ && IsStillImageFormat())
        return true;  // a still image is decoded once and then kept
    // Stays set after the input ends, so later calls fail at once until Seek clears it.
    if (endOfStream_) {
        SetError(AV_LOG_INFO, kEofText);
        return false;
    }
    if (!OpenDecoder(index))
        return false;
    // Made on first use: the probe may be created before its libraries are loaded.
    if (!frame_)
        frame_.reset(ff::av_frame_alloc());
    if (!packet_)
        packet_.reset(ff::av_packet_alloc());
    if (!frame_ || !packet_) {
        SetError(AV_LOG_ERROR, "memory allocation error occurred");
        return false;
    }

    AVFormatContext* context = FormatContext();
    // The recorded picture position is where reading resumes: the first read-ahead packet's
    // position if known, else the current input offset.
    int64_t position = context->pb != nullptr ? ff::AvioTell(context->pb) : -1;
    if (!readAhead_.empty() && readAhead_.front()->pos >= 0)
        position = readAhead_.front()->pos;
    for (;;) {
        // Pictures the decoder already holds come first; at the end of the
        // input it is drained, so a delaying decoder hands out its last ones.
        int result = ff::avcodec_receive_frame(decoder_.get(), frame_.get());
        if (result == 0) {
            FFLogger()->LogFmt(this, llDebug, "pkt.st_idx=%d, dts=%d, pts=%d, flags=%d, pict_type=%d",
                               packetStreamIndex_, packetDts_, packetPts_, packetFlags_,
                               static_cast<int>(frame_->pict_type));
            const bool kept = KeepPicture(frame_.get(), position);
            ff::av_frame_unref(frame_.get());
            return kept;
        }
        // While draining no packets can be sent, so any result other than a picture ends the
        // input.
        if (result == AVERROR_EOF || draining_)
            break;

        StartInputOperation(context);
        if (!readAhead_.empty()) {
            ff::av_packet_move_ref(packet_.get(), readAhead_.front().get());
            readAhead_.pop_front();
        } else if (ff::av_read_frame(context, packet_.get()) < 0) {
            // A null packet starts the drain, so the decoder gives up the pictures it still holds.
            // The packet times are cleared, because no packet belongs to them.
            ff::avcodec_send_packet(decoder_.get(), nullptr);
            draining_ = true;
            packetDts_ = packetPts_ = AV_NOPTS_VALUE;
            continue;
        }
        // Packets of other streams are read and dropped.
        if (packet_->stream_index == index) {
            packetDts_ = packet_->dts;
            packetPts_ = packet_->pts;
            packetStreamIndex_ = packet_->stream_index;
            packetFlags_ = packet_->flags;
            // A packet the decoder rejects is dropped, as a damaged one would be.
            ff::avcodec_send_packet(decoder_.get(), packet_.get());
        }
        // The packet is released after each pass, so the next read or move gets an empty packet.
        ff::av_packet_unref(packet_.get());
    }
    SetError(AV_LOG_INFO, kEofText);
    endOfStream_ = true;
    return false;
}

bool TAVProbe::KeepPicture(const AVFrame* frame, int64_t position)
{
    const auto format = static_cast<AVPixelFormat>(frame->format);
    int size = ff::av_image_get_buffer_size(format, frame->width, frame->height, 1);
    // A picture whose size cannot be had has no layout either: nothing of it
    // may be copied into the buffer of the one before, which stays held.
    if (size < 0) {
        SetError(AV_LOG_ERROR, Format("picture of %dx%d cannot be kept.", frame->width, frame->height));
        return false;
    }
    // The buffer only grows. The old one is freed before the new one is allocated, and a failed
    // allocation leaves the size at 0.
    if (size > pictureBufferSize_) {
        pictureBuffer_.reset();
        pictureBuffer_.reset(static_cast<uint8_t*>(ff::av_malloc(static_cast<size_t>(size))));
        pictureBufferSize_ = pictureBuffer_ ? size : 0;
    }
    // These fields are set even if the copy below fails, which then leaves pictureReady_ false.
    picturePixelFormat_ = frame->format;
    pictureWidth_ = frame->width;
    pictureHeight_ = frame->height;
    pictureRotation_ = DisplayRotationClockwise(FormatContext()->streams[selectedStream_]);
    pictureKeyFrame_ = frame->key_frame == 1;
    // Values outside 0..7, the range of AVPictureType, are stored as 0.
    pictureType_ = frame->pict_type >= 0 && frame->pict_type <= 7 ? static_cast<int>(frame->pict_type) : 0;

    // The picture's own presentation time: with frame threads and reordering
    // the packet that happened to deliver it says nothing about it.
    int64_t time = frame->best_effort_timestamp;
    if (time == AV_NOPTS_VALUE)
        time = frame->pts;
    if (time == AV_NOPTS_VALUE)
        time = frame->pkt_dts;
    // The time of the last kept picture becomes the previous one before it is overwritten.
    if (pictureTime_ != AV_NOPTS_VALUE)
        previousPictureTime_ = pictureTime_;
    if (time == AV_NOPTS_VALUE) {
        pictureTime_ = AV_NOPTS_VALUE;
    } else {
        const AVStream* stream = FormatContext()->streams[selectedStream_];
        if (stream->start_time != AV_NOPTS_VALUE)
            time -= stream->start_time;
        pictureTime_ = ToMicroseconds(time, RepairedTimeBase(stream->time_base));
        ff::av_log(nullptr, AV_LOG_DEBUG, "decode PTS: %0.3f\n", pictureTime_ / 1000000.0);
    }

    // These are the last packet sent, which under reordering may not be the packet of this
    // picture.
    pictureDts_ = packetDts_;
    picturePts_ = packetPts_;
    pictureStreamIndex_ = selectedStream_;
    if (picturePosition_ != -1)
        previousPicturePosition_ = picturePosition_;
    picturePosition_ = position;

    if (pictureBuffer_ == nullptr ||
        ff::av_image_fill_arrays(picture_.data, picture_.linesize, pictureBuffer_.get(), format, frame->width,
                                 frame->height, 1) < 0) {
        pictureReady_ = false;
        SetError(AV_LOG_ERROR, "memory allocation error occurred");
        return false;
    }
    // The planes are copied into the packed buffer using the line sizes that av_image_fill_arrays
    // set for alignment 1.
    ff::av_image_copy(picture_.data, picture_.linesize, const_cast<const uint8_t**>(frame->data), frame->linesize,
                      format, frame->width, frame->height);
    pictureReady_ = true;
    return true;
}

bool TAVProbe::AssignPictureTo(TBitmap& bitmap)
{
    if (!pictureReady_) {
        SetError(AV_LOG_ERROR, "picture not ready, please decode first");
        return false;
    }
    // The conversion goes through a converter the probe keeps, and the result is turned by the
    // stream's rotation into the caller's bitmap.
    if (PictureToBitmap(pictureConverter_, picture_, picturePixelFormat_, pictureHeight_, pictureWidth_) &&
        pictureConverter_.Bitmap != nullptr) {
        TurnClockwise(*pictureConverter_.Bitmap, pictureRotation_, bitmap);
        return true;
    }
    // On failure the bitmap still gets the picture's displayed size, with sides swapped when the
    // turn swaps them, and is cleared to 0.
    if (TurnSwapsSides(pictureRotation_))
        bitmap.SetSize(pictureHeight_, pictureWidth_);
    else
        bitmap.SetSize(pictureWidth_, pictureHeight_);
    bitmap.Clear(0);
    ff::av_log(nullptr, AV_LOG_ERROR, "convert picture to bitmap failed\n");
    return false;
}

}  // namespace tessaro
