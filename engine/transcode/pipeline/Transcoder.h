// TTranscoder: the body of one conversion job. Built on a job whose inputs and
// outputs are open, Run sets up the stream tables and codecs, runs the packet
// loop, drains, writes the trailers, reports and closes the codecs.
//
// Threads: everything runs on the job's thread. Other threads touch only the
// job's StopRequested flag and pause state (read here once per round) and the
// preview flags under PreviewLock.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/codec/CodecTexts.h"
#include "engine/logger/FFLogger.h"
#include "engine/transcode/CustomFFmpeg.h"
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
    // The failure text of an encoded stream that was offered frames and took none.
    std::string StarvedStreamText() const;

    // ---- input decoding --------------------------------------------------
    // Nil drains the stream's decoder; a negative answer is a decoding error.
    int OutputPacket(TInputStream& ist, int istIndex, const AVPacket* packet);
    void HandleDecodedFrame(TInputStream& ist, AVFrame* frame);
    void OutputVideoFrame(TInputStream& ist, AVFrame* frame);
    void OutputAudioFrame(TInputStream& ist, AVFrame* frame);
    void CopyPacket(TInputStream& ist, const AVPacket* packet);
    void OutputSubtitle(TInputStream& ist, const AVPacket* packet);
    void FlushEncoder(TOutputStream& ost);
    void FlushAllEncoders();

    // ---- video path -------------------------------------------------------
    void PreProcessVideoFrame(TInputStream& ist, AVFrame* picture);
    void CallCustomHook(AVFrame* picture, int64_t pts);
    int ConfigureFilters(TInputStream& ist, TOutputStream& ost);
    int GetFilteredVideoFrame(TOutputStream& ost, AVFrame* picture);
    int DoVideoOut(TOutputStream& ost, AVFrame* inPicture, TInputStream& ist);
    AVFramePtr FormatVideoFrame(TOutputStream& ost, AVFrame* inPicture, bool& skip);
    void DoPreview(AVFrame* picture, int64_t ptsUs);
    bool ConvertToBitmap(AVFrame* picture, TBitmap& bitmap, SwsContext*& context);
    void ReceiveVideoPackets(TOutputStream& ost, int& encodedSize);

    // ---- audio path -------------------------------------------------------
    void DoAudioOut(TOutputStream& ost, const uint8_t* buf, int size, TInputStream& ist, int decRate,
                    int decChannels);
    void EnsureResampler(TOutputStream& ost, int decRate, int decChannels);
    void FlushResampler(TOutputStream& ost);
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
    TOutputFile& OutputFile(int index) const { return *job_.OutputFiles[index]; }
    AVFormatContext* OutputContext(int index) const { return job_.OutputFiles[index]->Context; }
    double SyncInputTime(const TOutputStream& ost) const;

    TCustomFFmpeg& job_;

    std::vector<TInputFileState> fileTable_;
    std::vector<std::unique_ptr<TInputStream>> ist_;
    std::vector<std::unique_ptr<TOutputStream>> ost_;
    int streamsPerFile_ = 0;
    std::vector<bool> NoPacket;
    int NoPacketCount = 0;
    int64_t lastReportTime_ = 0;
    int64_t TimerStart = 0;
    bool DupDropSeen = false;
    bool sizeLimitReached_ = false;
    int64_t bytesToMuxer_ = 0;  // packet bytes handed to the first output's muxer

    // Work buffers of the job, reused for every packet; they only grow.
    std::vector<uint8_t> samples_;       // decoded sound as interleaved s16
    std::vector<uint8_t> inputTmp_;      // s16 with silence inserted
    TSampleBuffer audioBuf_;             // converted to the encoder's format
    AVFramePtr decodedFrame_;
    AVFramePtr filteredFrame_;
    AVPacketPtr encodedPacket_;
    AVMemoryPtr<uint8_t> subtitleOut_;
    TFilePtr vstatsFile_;
    int hookFrameNumber_ = 0;
    AVFramePtr hookFrame_;               // the pre-processed copy of a picture
    TBitmap hookBitmap_, previewBitmap_;
    SwsContext* hookToRgb_ = nullptr;
    SwsContext* hookFromRgb_ = nullptr;
    SwsContext* previewToRgb_ = nullptr;
    std::vector<uint8_t> rgbLines_;  // padded lines between a picture and a bitmap
};

}  // namespace tessaro
