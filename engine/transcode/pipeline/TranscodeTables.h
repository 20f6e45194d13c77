// The state tables of one transcode run: one record per input file, per input
// stream and per output stream. They live only while TTranscoder::Run runs and
// are touched by the job's thread alone. The owners below release the library
// objects when the tables are dropped.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "engine/codec/FFmpegPtr.h"
#include "engine/transcode/CustomFFmpeg.h"
#include "engine/transcode/pipeline/PictureTurner.h"
#include "engine/transcode/pipeline/SdrMapper.h"
#include "engine/transcode/pipeline/SliceScaler.h"
#include "engine/transcode/pipeline/VideoFrameOps.h"

namespace tessaro {

struct TFileCloser {
    void operator()(FILE* f) const
    {
        if (f && ff::fclose)
            ff::fclose(f);
    }
};
using TFilePtr = std::unique_ptr<FILE, TFileCloser>;

// Samples in av_samples_alloc memory: the planes share one allocation.
struct TSampleBuffer {
    TSampleBuffer() = default;
    TSampleBuffer(const TSampleBuffer&) = delete;
    TSampleBuffer& operator=(const TSampleBuffer&) = delete;
    ~TSampleBuffer() { Free(); }

    // Room for Samples samples of Format with Channels; keeps the buffer when
    // it is large enough already (it only grows).
    bool Reserve(int samples, int channels, AVSampleFormat format);
    void Free();

    uint8_t* Data[AV_NUM_DATA_POINTERS] = {};
    int Capacity = 0;  // samples
    int Channels = 0;
    AVSampleFormat Format = AV_SAMPLE_FMT_NONE;
};

struct TInputFileState {
    int EofReached = 0;
    int IstIndex = 0;
    int StreamCount = 0;
    // The error that ended its reading, when that was not its end (0: none),
    // and how far the packets read reach (µs from the file's start).
    int ReadError = 0;
    int64_t ReadEnd = 0;
};

struct TInputStream {
    int TableIndex = 0;  // in the input-stream table
    int FileIndex = 0;
    int Index = 0;
    AVStream* Stream = nullptr;
    AVCodecContext* Decoder = nullptr;  // owned by the input file record
    const AVCodec* ForcedDecoder = nullptr;
    int Discard = 1;
    int DecodingNeeded = 0;
    int64_t Start = 0;               // µs, with rate emulation
    int64_t NextPts = NoPtsValue;    // µs
    int64_t Pts = 0;                 // µs
    // The part of the file's time-stamp offset that the stream's time base
    // cannot hold (µs), added to the clock above.
    int64_t OffsetRest_us = 0;
    int64_t LastPicturePts = NoPtsValue;  // µs, of the last picture decoded
    // The packet clock of the demuxer side (µs): end and start of the last
    // packet read, for the discontinuity check. Decoders answer frames late,
    // so the frame clock above trails the packets by the decoder's delay.
    int64_t PacketNextDts = NoPtsValue;
    int64_t PacketDts = NoPtsValue;
    int IsStart = 0;
    int ShowedMultiPacketWarning = 0;
    int IsPastRecordingTime = 0;
    int Flushed = 0;
    // Packets handed to the decoder and the frames it gave back: a stream
    // that was fed and yielded nothing cannot feed its outputs.
    int64_t PacketsDecoded = 0;
    int64_t FramesDecoded = 0;
    float Quality = 0;  // of the last decoded picture
    // Video: the picture as players show it. Rotation is the display
    // matrix's turn (degrees clockwise); the output side works on the turned
    // picture's size, format and pixel aspect. Set up with the encoders.
    int Rotation = 0;
    int UprightWidth = 0, UprightHeight = 0, UprightFormat = -1;
    AVRational UprightPixelAspect{0, 1};
    bool UprightFullRange = false;  // the source's levels are 0-255 (JPEG range)
    std::unique_ptr<TPictureTurner> Turner;  // used by the stream's first stage
    // Conversion of decoded sound into the interleaved signed 16-bit form.
    SwrContextPtr ToS16;
    AVSampleFormat ToS16Format = AV_SAMPLE_FMT_NONE;
    int ToS16Rate = 0, ToS16Channels = 0;

    // Owned by the stream's output stage (its thread when pipelined): the
    // frame in hand as the decoding side saw it, and the stage's work buffers,
    // which are reused for every frame and only grow.
    int64_t FramePts = 0;  // µs
    int64_t FrameDurationUs = 0;
    float FrameQuality = 0;
    int HookFrameNumber = 0;
    std::vector<uint8_t> Samples;   // decoded sound as interleaved s16
    std::vector<uint8_t> InputTmp;  // s16 with silence inserted
    TSampleBuffer AudioBuf;         // converted to the encoder's format
    AVFramePtr FilteredFrame;
};

// What all records of one output stream share: in join mode every input
// file has its own records, but they feed one stream and one encoder.
struct TOutputShared {
    AVFormatContext* Context = nullptr;
    AVStream* Stream = nullptr;
    AVCodecContext* Encoder = nullptr;  // owned by the output file record
    TOutputStreamSetup* Setup = nullptr;
    // The stream's own clock in its time base: the end of the last packet
    // written and whether one was (atomic: the loop's progress report reads
    // them while a stage writes), and the last dts, which stays strictly
    // increasing.
    std::atomic<int64_t> EndTime{0};
    int64_t LastDts = NoPtsValue;
    std::atomic<bool> Written{false};
    bool EncoderFlushed = false;
    // Audio: the encoder's samples waiting for a whole frame, and the next pts
    // (the frames' own counter, monotonic).
    AVAudioFifoPtr Fifo;
    int64_t NextAudioPts = 0;
    bool AudioPtsStarted = false;
    int64_t LastVideoPts = NoPtsValue;
    // Frames (audio blocks) that reached the output path, and those the
    // encoder took: a stream that was offered some and took none failed.
    // Read once the stream's stage has finished.
    int64_t FramesOffered = 0;
    int64_t FramesSent = 0;
    // Statistics of the last coded frame (quality side data); atomic, as the
    // progress report reads them on the job's thread.
    std::atomic<float> LastQuality{-1.0f};
    std::atomic<int> LastPictType{0};
    std::atomic<uint64_t> LastError[4] = {};
    std::atomic<bool> HasLastError{false};
    // The encoder's packet, used by whichever thread feeds the encoder.
    AVPacketPtr Packet;
    TFilePtr LogFile;  // two-pass log
    int SavedCodecId = 0;
    bool BsfReady = false;
};

struct TOutputStream {
    int FileIndex = 0;
    int Index = 0;
    int SourceIndex = 0;
    std::shared_ptr<TOutputShared> Shared;
    AVStream* Stream = nullptr;
    AVCodecContext* Encoder = nullptr;
    int EncodingNeeded = 0;
    std::atomic<int> FrameNumber{0};  // written by the stage, read by the loop
    TInputStream* SyncIst = nullptr;
    int64_t SyncOpts = 0;
    // The sync stream's clock at the frame in hand, when SyncIst is not the
    // source (set by the source's stage from what the loop saw).
    int64_t SyncPts = 0;
    int Reported = 0;

    // Video scaling without a graph.
    int VideoResample = 0;
    TSliceScaler ImgResampleCtx;
    video_ops::TPicturePool PicturePool;  // the scaled or padded pictures
    int ResampleHeight = 0, ResampleWidth = 0, ResamplePixFmt = -1;
    int OriginalHeight = 0, OriginalWidth = 0;
    int VideoCrop = 0;
    int TopBand = 0, BottomBand = 0, LeftBand = 0, RightBand = 0;
    int OriginalTopBand = 0, OriginalBottomBand = 0, OriginalLeftBand = 0, OriginalRightBand = 0;
    int VideoPad = 0;
    int TopPad = 0, BottomPad = 0, LeftPad = 0, RightPad = 0;
    // The pad colour in the output's levels (16-235 for limited-range YUV).
    int PadY = 16, PadU = 128, PadV = 128;
    // Colours: what the encoder's pictures stand for (as tagged), and the
    // source's pixel aspect and colours the scaler (or the HDR mapping, in
    // its place) was made for; a picture that differs gets a new one.
    TColourDescription OutputColour;
    TColourDescription ResampleColour;
    AVRational ResampleAspect{1, 1};
    std::unique_ptr<TSdrMapper> Mapper;
    // The task fitted the first picture into the frame with bars: a picture
    // of another size or shape is fitted anew.
    bool RefitsPicture = false;
    // Constant-rate output: the source picture on screen at the next free
    // output slot (the last one handed to the output, written or not), and
    // its formatted picture once one was made; gaps before a later picture
    // are filled with it.
    AVFramePtr ShownSource;
    AVFramePtr ShownFinal;
    int ShownFrameNumber = 0;

    // The filter graph of this record, when the output asked for filters.
    AVFilterGraphPtr FilterGraph;
    AVFilterContext* InputVideoFilter = nullptr;
    AVFilterContext* OutputVideoFilter = nullptr;

    // Audio: the s16 intermediate converted to the encoder's format, rate and layout.
    int AudioResample = 0;
    SwrContextPtr Resample;
    int ResampleInRate = 0, ResampleInChannels = 0;
};

}  // namespace tessaro
