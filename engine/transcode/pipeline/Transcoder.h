// TTranscoder: the body of one conversion job. Built on a job whose inputs and
// outputs are open, Run sets up the stream tables and codecs, runs the packet
// loop, drains, writes the trailers, reports and closes the codecs.
//
// Threads: set-up, the packet loop, decoding, stream copies, subtitles, the
// drain and the report run on the job's thread. What happens to a decoded
// frame afterwards (hook, crop, scale, pad, resampling, encoding, preview)
// runs in the input stream's stage: on a thread of the stage's own in the
// pipelined body, on the job's thread in the single-thread body. With a hook,
// a picture stage of the pipelined body has a hook stage ahead of it, on a
// thread of its own, so the hook and its picture conversions overlap the
// scaling and encoding of the frames before. Stages share
// the muxers (writeLock_), the hook and its buffers (hookLock_), the preview
// (previewLock_), the statistics file (statsLock_) and the counters the report
// reads (atomic). Other threads touch only the job's StopRequested flag and
// pause state (read here once per round) and the preview flags under PreviewLock.
#pragma once

#include <cstdint>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/codec/CodecTexts.h"
#include "engine/logger/FFLogger.h"
#include "engine/transcode/CustomFFmpeg.h"
#include "engine/transcode/pipeline/FrameStage.h"
#include "engine/transcode/pipeline/TranscodeTables.h"

namespace tessaro {

class TTranscoder {
public:
    explicit TTranscoder(TCustomFFmpeg& job);
    ~TTranscoder();
    TTranscoder(const TTranscoder&) = delete;
    TTranscoder& operator=(const TTranscoder&) = delete;

    // The whole transcode; raises FFmpegException on failure.
    void Run();

    // The progress report (also used by the loop's final step).
    void PrintReport(bool isLastReport, int fileIndex);

private:
    // ---- set-up (stream tables, mapping, codec opening) ------------------
    void BuildInputStreamTable();
    void BuildOutputStreamTable();
    void MapOutputStreams();
    int FindSourceStream(int fileIndex, AVMediaType type);
    void SetupOutputStreams();
    void SetupStreamCopy(TOutputStream& ost, TInputStream& ist);
    void SetupEncoder(TOutputStream& ost, TInputStream& ist, int streamNumber);
    // The upright picture's facts of a video input, and its turner when the
    // stream's display matrix turns it.
    void PrepareUpright(TInputStream& ist);
    void OpenEncoders();
    void OpenDecoders();
    void OpenDecoder(TInputStream& ist);
    void InitInputPts();
    void ApplyMetaDataMaps();
    void CopyAllChapters();
    void CopyChapters(int inputIndex, AVFormatContext* output);
    void WriteHeaders();
    void DumpStreamMapping();
    void CloseEncoders();
    void CloseDecoders();
    void FreeTranscodeTables();
    bool IsFirstJoinRecord(int n) const { return !job_.Join || n < streamsPerFile_; }

    // ---- loop -------------------------------------------------------------
    void Loop();
    void ClearNoPacketFlags();
    int ChooseFile();
    void ChangeJoinFile(int& fileIndex, bool& leave);
    double OutputTime(const TOutputStream& ost) const;
    // Where a stream of the finished file ends in the output at a join's
    // file change (seconds): an encoded stream by what its encoder was given.
    double HandedOnTime(const TOutputStream& ost) const;
    // The record of file FileIndex (join mode) that copies its pictures, if any.
    const TOutputStream* CopiedPictureRecord(int fileIndex) const;
    // Whether a packet of another stream of a joined file begins at or past
    // the end of the file's copied pictures (a sound packet: its middle).
    bool PastJoinedPictures(int fileIndex, const TInputStream& ist, const AVPacket& packet) const;
    // Whether a copied sound packet of a later joined file is one its own
    // player leaves out whole (the decoder is told to skip all its samples).
    bool SkippedAtJoinedStart(int fileIndex, const TInputStream& ist, const AVPacket& packet) const;
    // The failure text of an encoded stream that took no frame though it was
    // offered some, or though its input's decoder was fed and yielded none.
    std::string StarvedStreamText() const;
    // After such a failure: the output files that got no packet at all.
    void MarkOutputsWithoutPackets();
    // The failure text of an input whose reading ended well short of its
    // length: through a read error, a change of the file since its task was
    // planned, or data that ends before its header's length. Empty when every
    // input that ended was read whole.
    std::string ShortInputText();
    void NoteReadPosition(int fileIndex, const AVFormatContext& ic, const AVPacket& packet);
    int64_t OutputBytes();
    bool NearSizeLimit();

    // ---- input decoding --------------------------------------------------
    // A packet past the output's end that pictures before the end may refer
    // to goes to the decoder alone, not to the stream copies.
    enum class TPacketUse { puDecodeAndCopy, puDecodeOnly };
    // Nil drains the stream's decoder; a negative answer is a decoding error.
    int OutputPacket(TInputStream& ist, int istIndex, const AVPacket* packet,
                     TPacketUse use = TPacketUse::puDecodeAndCopy);
    // The output's end on the job's time line (µs); INT64_MAX without a
    // recording time.
    int64_t RecordingEnd() const;
    // Whether a packet at or past the end still goes to the decoder: a
    // picture before the end may refer to it, until the decoding order has
    // passed the end or the decoder has given a picture at the end.
    bool DecodesPastTheEnd(const TInputStream& ist, const AVPacket& packet) const;
    void HandleDecodedFrame(TInputStream& ist, AVFrame* frame);
    // A picture longer than this (the one before it up to it, or its own
    // length) has time stamps no real file gives, as a fuzzed time base
    // leaves them: on a constant-rate output it alone would fill millions
    // of slots. Such a job fails at once and keeps no output.
    static constexpr int64_t LongestPicture_us = 24LL * 3600 * 1000000;
    void CheckPictureTimes(TInputStream& ist, int64_t durationUs);
    void HandleStageFrame(TInputStream& ist, TStageFrame& item);
    // The stage a decoded frame of Ist goes to first.
    TFrameStage& Stage(TInputStream& ist);
    std::unique_ptr<TFrameStage> MakeHookStage(TInputStream& ist, TFrameStage& output);
    void WaitStages();
    void CloseStages();
    void OutputVideoFrame(TInputStream& ist, AVFrame* frame);
    void OutputAudioFrame(TInputStream& ist, AVFrame* frame);
    void CopyPacket(TInputStream& ist, const AVPacket* packet);
    void OutputSubtitle(TInputStream& ist, const AVPacket* packet);
    void FlushEncoder(TOutputStream& ost);
    void FlushAllEncoders();

    // ---- video path -------------------------------------------------------
    // Pts and FrameNumber are the frame's own: the hook stage runs ahead of
    // the input stream's clocks that the output stage sets.
    void PreProcessVideoFrame(AVFrame* picture, int64_t pts, int frameNumber);
    // Turns a decoded picture upright in place (the first thing its stage does).
    void TurnUpright(TInputStream& ist, AVFrame* picture);
    // Hands Source to the hook as a bitmap; true when the edited bitmap was
    // written into hookFrame_ (which may be Source itself).
    bool CallCustomHook(const AVFrame* source, int64_t pts, int frameNumber);
    // Builds the output's filter graph for the pictures the record
    // describes (ResampleWidth plus the crop bands by ResampleHeight plus
    // them, ResamplePixFmt, ResampleAspect, ResampleColour) into the inner
    // area the pads leave. The first graph decides the encoder's size;
    // Again keeps it (the graph's pictures fill the inner area exactly).
    int ConfigureFilters(TInputStream& ist, TOutputStream& ost, bool again = false);
    int GetFilteredVideoFrame(TOutputStream& ost, AVFrame* picture);
    int DoVideoOut(TOutputStream& ost, AVFrame* inPicture, TInputStream& ist);
    // The constant-rate output's frame-rate conversion; answers the encoded size.
    int PlaceOnConstantRate(TOutputStream& ost, AVFrame* inPicture, TInputStream& ist, double syncIpts);
    // Counts a picture written NbFrames times (0: dropped) for the report.
    void NoteDupDrop(int nbFrames);
    // Encodes Final once at the next output slot; Props is the picture it
    // came from and FrameNumber that picture's number (for the preview).
    void EncodePicture(TOutputStream& ost, AVFrame* final, const AVFrame* props, int frameNumber, TInputStream& ist,
                       int& encodedSize);
    AVFramePtr FormatVideoFrame(TOutputStream& ost, AVFrame* inPicture, bool& skip);
    // The colours of a video input as its decoder tells them.
    TColourDescription SourceColour(const TInputStream& ist) const;
    // Makes the scaler (or the HDR mapping) from the source's cropped
    // SrcW x SrcH pictures of SrcFormat, SrcAspect and SrcColour into the
    // output's inner area; raises when it cannot.
    void SetUpPictureConversion(TOutputStream& ost, TInputStream& ist, int srcW, int srcH, int srcFormat,
                                AVRational srcAspect, const TColourDescription& srcColour);
    // A decoded picture of another size, format, pixel aspect or colours
    // than the last: the crop kept in proportion, the picture fitted anew
    // when the task fitted it, a new scaler.
    void AdaptToPicture(TOutputStream& ost, TInputStream& ist, const AVFrame* picture);
    // The same for an output with a filter graph: what the old graph holds
    // goes out, and a graph for the new pictures takes its place.
    void AdaptFilterGraph(TOutputStream& ost, TInputStream& ist, const AVFrame* picture);
    // Notes a decoded picture unlike the last in the record (crop, pads,
    // the source's description); false when it is like the last.
    bool NoteNewPicture(TOutputStream& ost, TInputStream& ist, const AVFrame* picture);
    // The HDR mapping's target: the output's colours and format, its inner
    // area, the source's peak light.
    TSdrTarget SdrTargetFor(const TOutputStream& ost, const TInputStream& ist) const;
    void DoPreview(AVFrame* picture, int64_t ptsUs, int frameNumber);
    void AdjustPacketTimes(int fileIndex, TInputStream& ist, const AVFormatContext& ic, AVPacket& packet);
    bool ConvertToBitmap(AVFrame* picture, TBitmap& bitmap, SwsContextPtr& context, std::vector<uint8_t>& lines);
    void ReceiveVideoPackets(TOutputStream& ost, int& encodedSize);

    // ---- audio path -------------------------------------------------------
    void DoAudioOut(TOutputStream& ost, const uint8_t* buf, int size, TInputStream& ist, int decRate,
                    int decChannels);
    void EnsureResampler(TOutputStream& ost, int decRate, int decChannels);
    void FlushResampler(TOutputStream& ost);
    // Samples the resampler gave (in the encoder's format) go to the FIFO of
    // encoder frames, or as one frame to a PCM-like encoder.
    void TakeResampled(TOutputStream& ost, uint8_t** data, int samples);
    void EncodeAudioFifo(TOutputStream& ost, bool last);
    void SendAudioFrame(TOutputStream& ost, AVFrame* frame);
    void ReceiveAudioPackets(TOutputStream& ost);

    // ---- subtitles, two-pass, statistics ---------------------------------
    void DoSubtitleOut(TOutputStream& ost, int64_t pts, AVSubtitle* sub, TInputStream& ist);
    void OpenPassLogFile(int streamNumber, TOutputStream& ost);
    void WritePassLog(TOutputStream& ost);
    // Why a second pass of Enc cannot open (the encoder's own message); empty
    // when it can. Called with CodecLock held.
    std::string PassTwoRefusal(AVCodecContext* enc, const AVCodec* codec, AVDictionary** options) const;
    void DoVideoStats(TOutputStream& ost, int frameSize);

    // ---- packets ---------------------------------------------------------
    void WriteFrame(TOutputShared& shared, AVPacket* packet);
    void WriteMuxerPacket(TOutputShared& shared, AVPacket* packet);
    void InitBitstreamFilters(TOutputShared& shared);
    void NoteCodedFrame(TOutputShared& shared, const AVPacket* packet);

    // ---- helpers ----------------------------------------------------------
    template <typename... Args>
    void Log(TLogLevel level, std::string_view format, const Args&... args)
    {
        FFLogger()->LogFmt(&job_, level, format, args...);
    }
    void Log(TLogLevel level, const std::string& text) { FFLogger()->Log(&job_, level, text); }
    [[noreturn]] void Fail(const std::string& message);
    // A stream whose header claims what no file holds: the task fails with the cause.
    [[noreturn]] void RefuseInputStream(const TInputStream& ist, const std::string& cause);
    TOutputFile& OutputFile(int index) const { return *job_.OutputFiles[index]; }
    AVFormatContext* OutputContext(int index) const { return job_.OutputFiles[index]->Context.get(); }
    double SyncInputTime(const TOutputStream& ost) const;

    TCustomFFmpeg& job_;

    std::vector<TInputFileState> fileTable_;
    std::vector<std::unique_ptr<TInputStream>> ist_;
    std::vector<std::unique_ptr<TOutputStream>> ost_;
    int streamsPerFile_ = 0;
    // One output stage per decoded input stream (by table index), made on
    // first use; the loop waits for them at every point where it reads what
    // they write (join changes, frame and size limits, the drain).
    std::vector<std::unique_ptr<TFrameStage>> stages_;
    // The hook stages ahead of the picture stages (same index), when the job
    // has a hook and runs pipelined; waited for and closed before them.
    std::vector<std::unique_ptr<TFrameStage>> hookStages_;
    bool pipelined_ = true;
    bool hookStaged_ = false;
    bool hasForeignSync_ = false;
    bool frameLimited_ = false;
    std::mutex writeLock_;    // the muxers, their streams' clocks, bitstream filters
    std::mutex hookLock_;     // the hook, its picture and converters
    std::mutex previewLock_;  // the preview bitmap, its converter and times
    std::mutex statsLock_;    // the video statistics file
    std::vector<bool> NoPacket;
    int NoPacketCount = 0;
    int64_t lastReportTime_ = 0;
    int64_t TimerStart = 0;
    std::atomic<bool> DupDropSeen{false};
    bool sizeLimitReached_ = false;
    std::atomic<int64_t> bytesToMuxer_{0};  // packet bytes handed to the first output's muxer

    // Work buffers of the job's thread, reused for every packet.
    AVFramePtr decodedFrame_;
    AVPacketPtr encodedPacket_;  // stream copies and subtitles
    AVMemoryPtr<uint8_t> subtitleOut_;
    TFilePtr vstatsFile_;
    int hookFrameNumber_ = 0;            // counted by the job's thread
    video_ops::TPicturePool hookPool_;   // buffers of the pre-processed pictures
    AVFramePtr hookFrame_;               // the pre-processed copy of a picture
    AVFramePtr hookProps_;               // the decoded picture's properties while it is replaced
    TBitmap hookBitmap_, previewBitmap_;
    SwsContextPtr hookToRgb_;
    SwsContextPtr hookFromRgb_;
    SwsContextPtr previewToRgb_;
    // Padded lines between a picture and a bitmap, one set per lock: the hook
    // and the preview may convert at once on two output stages.
    std::vector<uint8_t> hookLines_, previewLines_;
};

}  // namespace tessaro
