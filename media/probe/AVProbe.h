// TAVProbe adds to the probe what the editing dialogs and the effect pipeline
// need: seeking in a file it opened itself, decoding the next picture of a
// video stream with a decoder of its own, and copying that picture into a
// 24-bit bitmap. It decodes video only.
//
// One thread at a time uses a probe; opening and closing the decoder hold
// CodecLock, decoding and seeking do not.
#pragma once

#include <cstdint>
#include <deque>

#include "engine/codec/FFmpegPtr.h"
#include "engine/codec/PictureConverter.h"
#include "media/probe/CustomAVProbe.h"
#include "platform/core/Bitmap.h"

namespace tessaro {

class TAVProbe : public TCustomAVProbe {
public:
    TAVProbe();
    ~TAVProbe() override;

    void Recount() override;
    void CloseFile() override;

    // Position in microseconds from the start of the file, or in bytes when
    // Flags has the byte bit (2); the low four bits are FFmpeg's seek flags.
    bool Seek(uint8_t flags, int64_t position);
    // The video stream to decode (-1: the selected one, else the first video
    // stream); the index, or -1 when it cannot be decoded.
    int SelectVideoStream(int index);
    // Decodes the next picture of the stream and holds it; false when none
    // came or it cannot be held.
    bool DecodeNextFrame(int streamIndex = -1);
    // Copies the held picture into Bitmap (24 bits), upright: turned by its
    // stream's display matrix, as players show it.
    bool AssignPictureTo(TBitmap& bitmap);

    int DecodeStream() const { return decodeStream_; }
    int64_t DecodeStreamStart() const { return decodeStreamStart_; }
    int SelectedStream() const { return selectedStream_; }
    AVCodecContext* Decoder() const { return decoder_.get(); }
    bool EndOfStream() const { return endOfStream_; }

    bool PictureReady() const { return pictureReady_; }
    int PicturePixelFormat() const { return picturePixelFormat_; }
    int PictureWidth() const { return pictureWidth_; }
    int PictureHeight() const { return pictureHeight_; }
    // Degrees clockwise that turn the held (stored) picture upright.
    int PictureRotation() const { return pictureRotation_; }
    bool PictureKeyFrame() const { return pictureKeyFrame_; }
    int PictureType() const { return pictureType_; }
    int64_t PictureTime() const { return pictureTime_; }  // microseconds from the stream's start
    int64_t PictureDTS() const { return pictureDts_; }
    int64_t PicturePTS() const { return picturePts_; }
    int PictureStreamIndex() const { return pictureStreamIndex_; }
    int64_t PicturePosition() const { return picturePosition_; }
    int64_t PreviousPictureTime() const { return previousPictureTime_; }
    int64_t PreviousPicturePosition() const { return previousPicturePosition_; }
    // The held picture's planes, described on the probe's own buffer.
    const TPicture& Picture() const { return picture_; }

private:
    // False (reported) with no file; raises for an attached, read-only one.
    bool CheckFile();
    void ResetPicture();
    bool OpenDecoder(int index);
    void CloseDecoder();
    // Holds the frame's picture; false (reported) when it cannot be held.
    bool KeepPicture(const AVFrame* frame, int64_t position);

    int decodeStream_ = -1;
    int64_t decodeStreamStart_ = -1;
    int selectedStream_ = -1;
    AVCodecContextPtr decoder_;  // opened and freed under CodecLock
    int decoderStream_ = -1;
    bool draining_ = false;              // end of input sent to the decoder
    bool endOfStream_ = false;
    AVFramePtr frame_;
    AVPacketPtr packet_;
    std::deque<AVPacketPtr> readAhead_;  // read by a seek, decoded before the input's next packets
    // The last packet handed to the decoder.
    int64_t packetDts_ = AV_NOPTS_VALUE;
    int64_t packetPts_ = AV_NOPTS_VALUE;
    int packetStreamIndex_ = -1;
    int packetFlags_ = 0;

    bool pictureReady_ = false;
    int picturePixelFormat_ = -1;
    int pictureWidth_ = -1;
    int pictureHeight_ = -1;
    int pictureRotation_ = 0;
    bool pictureKeyFrame_ = false;
    int pictureType_ = 0;
    int64_t pictureTime_ = AV_NOPTS_VALUE;
    int64_t pictureDts_ = AV_NOPTS_VALUE;
    int64_t picturePts_ = AV_NOPTS_VALUE;
    int pictureStreamIndex_ = -1;
    int64_t picturePosition_ = -1;
    int64_t previousPictureTime_ = AV_NOPTS_VALUE;
    int64_t previousPicturePosition_ = -1;
    AVMemoryPtr<uint8_t> pictureBuffer_;  // grows, never shrinks
    int pictureBufferSize_ = 0;
    TPicture picture_;

    TPictureConverter pictureConverter_;
};

}  // namespace tessaro
