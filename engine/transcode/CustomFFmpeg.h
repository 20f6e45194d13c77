// TCustomFFmpeg: one conversion job. Its option fields are set by ParseOption
// and the setters while the job is idle (the thread that builds the task), its
// inputs and outputs are opened on that thread, and its body runs either on
// the caller's thread or on a TConvertThread of its own.
//
// Threads: the option fields, tables and files belong to the building thread
// until Start and to the job's thread from Start until DoTerminate. Only the
// atomics below, the pause state (pauseMutex_) and the preview flags and
// window (PreviewLock) are touched from other threads while the job runs.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <sys/types.h>

#include "engine/codec/OptionContexts.h"
#include "engine/codec/PictureConverter.h"
#include "engine/loader/FFmpegApi.h"
#include "engine/codec/FFmpegPtr.h"
#include "engine/transcode/JobFailure.h"
#include "engine/transcode/JobTypes.h"
#include "engine/transcode/TranscodeOptionFields.h"
#include "engine/transcode/Previewer.h"
#include "engine/transcode/VideoHooks.h"
#include "platform/core/Bitmap.h"
#include "platform/core/Exceptions.h"
#include "platform/core/SyncObjects.h"
#include "platform/core/Thread.h"

namespace tessaro {

class TCustomFFmpeg;
class TConvertThread;

using THookCallback = std::function<void(TCustomFFmpeg* sender, TBitmap* bitmap, int frameNumber,
                                         int64_t pts, bool& update, bool& stopHook)>;
using TPreviewCallback =
    std::function<void(TCustomFFmpeg* sender, TBitmap* bitmap, int frameNumber, int64_t pts)>;
using TProgressCallback = std::function<void(TCustomFFmpeg* sender, int fileIndex, int frameNumber,
                                             float fps, float quality, float bitRate, int64_t size,
                                             int64_t currentDuration, int64_t totalDuration)>;
using TTerminateCallback = std::function<void(TCustomFFmpeg* sender)>;
// The job body run by Execute's first step (the transcode); tests replace it.
using TTranscodeBody = std::function<void(TCustomFFmpeg& job)>;

// Guards the preview flags and preview windows of every job; held only for
// short reads and changes, never while a thread waits for the main thread.
TCriticalSection& PreviewLock();

// Preview flag bits.
constexpr uint8_t PreviewWindowFlag = 1;
constexpr uint8_t PreviewBitmapFlag = 2;

// One opened input file: the demuxer and a decoder context of the job's own
// per stream (filled from the stream's parameters).
// The decoders are freed before the demuxer.
struct TInputFile {
    AVFormatContextInputPtr Context;
    std::vector<AVCodecContextPtr> Decoders;  // by stream index
    // The decoder forced by name for each stream (nullptr: by codec id). Data
    // streams have no slot in InputCodecs but keep nullptr here.
    std::vector<const AVCodec*> ForcedDecoders;
    std::string FileName;  // as the caller gave it
    // The file when it was opened, and (for a task set up earlier) when its
    // task was planned, with the duration the demuxer read then.
    TFileFacts Facts;
    TFileFacts PlannedFacts;
    int64_t PlannedDuration = AV_NOPTS_VALUE;  // µs
};

// One created output stream.
struct TOutputStreamSetup {
    AVCodecContextPtr Encoder;  // the job's own encoder context
    const AVCodec* Codec = nullptr;  // encoder found by name or guessed
    bool StreamCopy = false;
    std::vector<AVBSFContextPtr> BitstreamFilters;  // the stream's chain, in order
    TDictionaryOwner OpenOptions;  // private encoder options for avcodec_open2
};

// One output file. In join mode OutputFiles repeats the same record. The
// streams go first, then the file the job opened closes and the context is freed.
struct TOutputFile {
    AVFormatContextOutputPtr Context;
    std::vector<TOutputStreamSetup> Streams;  // by stream index
    TDictionaryOwner HeaderOptions;  // private muxer options for avformat_write_header
    std::string FileName;  // as the caller gave it
    // The regular file this job opened for writing (device and inode), so
    // cleanup deletes only that one when it stayed empty.
    bool CreatedByJob = false;
    dev_t Device = 0;
    ino_t Inode = 0;
    // The job failed and not one packet reached the file: cleanup deletes
    // the file it created even though the muxer wrote its header into it.
    bool HoldsNoPacket = false;
    // Writing it failed part-way (a full disk): cleanup deletes the cut file
    // it created. (A short read of the input keeps its finished output.)
    bool Cut = false;
};

// The transcode's stream records (engine/transcode/pipeline).
struct TInputStream;
struct TOutputStream;

// Entry of an open-codec list: a stream record of the transcode and its opened codec.
template <typename TStream>
struct TOpenCodec {
    TStream* Stream = nullptr;          // the stream record
    AVCodecContext* Context = nullptr;  // the opened codec context
    bool NeedsClose = true;             // encoding (or decoding) needed
};
using TOpenEncoderList = std::list<TOpenCodec<TOutputStream>>;
using TOpenDecoderList = std::list<TOpenCodec<TInputStream>>;

class TCustomFFmpeg : public TTranscodeOptionFields {
public:
    // MaxFiles outside 1..512 raises EAssertionFailed; no job is built.
    explicit TCustomFFmpeg(int maxFiles);
    virtual ~TCustomFFmpeg();

    TCustomFFmpeg(const TCustomFFmpeg&) = delete;
    TCustomFFmpeg& operator=(const TCustomFFmpeg&) = delete;

    // ---- lifecycle -------------------------------------------------------
    void Reset();
    void SetDefaults();
    TConvertThread* Start(bool threaded, TThreadPriority priority = TThreadPriority::tpNormal);
    void Execute();
    void Stop(bool wait);
    void Terminate(bool wait);
    void Pause();
    void Resume();
    void DoTerminate();
    void Cleanup();
    // Reset for a job that opens its planned files: it keeps its run state
    // and the preview flags, which the owner's thread may set meanwhile.
    void ResetForPlannedFiles();

    // A job whose files are opened only when it starts (a converter task,
    // which keeps its set-up until then) opens them here: the first thing
    // Execute does, on the job's thread. A failure raises and ends the job.
    virtual void OpenPlannedFiles() {}
    // The outputs and inputs the job has once its files are open (Start
    // refuses a job without either).
    virtual int PlannedOutputCount() const { return OutputFileCount(); }
    virtual int PlannedInputCount() const { return InputFileCount(); }
    // The inputs are about to close: whatever reads their demuxers lets go.
    virtual void InputsClosing() {}
    // Notes why the job failed; the first cause noted stays.
    void NoteFailureCause(TFailureKind kind, const std::string& cause);
    // The job's thread calls this at the top of every round of its loop.
    void PassPausePoint();
    bool Paused() const;

    // Newest first.
    template <typename TStream>
    void AddOpenCodec(std::list<TOpenCodec<TStream>>& list, TStream* stream, AVCodecContext* context,
                      bool needsClose = true)
    {
        list.push_front({stream, context, needsClose});
    }
    template <typename TStream>
    void RemoveOpenCodec(std::list<TOpenCodec<TStream>>& list, const TStream* stream)
    {
        for (auto it = list.begin(); it != list.end(); ++it) {
            if (it->Stream == stream) {
                list.erase(it);
                return;
            }
        }
    }
    void CloseOpenEncoders(TOpenEncoderList& list);
    void CloseOpenDecoders(TOpenDecoderList& list);
    // Seconds of an output stream's sync input: (syncPts - startTime) / 1e6.
    static double SyncInputTime(int64_t syncInputPts, int64_t startTime);
    int ReadFeedStreams(TOutputFile& output, const std::string& fileName);

    // ---- options ---------------------------------------------------------
    void ParseOption(const std::string& name, const std::string& value);
    bool SetDefaultOption(const std::string& name, const std::string& value);
    void SetDefaultOptionInt(const std::string& name, int value);
    // A record field of one media kind: sets only that kind's context.
    bool SetKindOption(TMediaKind kind, const std::string& name, const std::string& value);
    // Reads back an integer generic option from the kind's option context.
    bool ReadKindOptionInt(TMediaKind kind, const std::string& name, int64_t& value) const;
    // The last output file; raises "At least one output file must be specified".
    TOutputFile& LastOutputFile();

    void SetFileFormat(const std::string& name);
    // "b", "vb" and "ab": warns when the rate looks like kbit/s.
    void SetBitrate(const std::string& name, const std::string& value);
    void SetFrameRate(const std::string& text);
    void SetFrameSize(const std::string& text);
    void SetAspectRatio(const std::string& text);
    void SetCropTop(int value);
    void SetCropBottom(int value);
    void SetCropLeft(int value);
    void SetCropRight(int value);
    void SetPadTop(int value);
    void SetPadBottom(int value);
    void SetPadLeft(int value);
    void SetPadRight(int value);
    void SetPadColor(uint32_t color);
    void SetAudioChannels(int value);
    void SetAudioSampleRate(int value);
    void SetAudioTag(const std::string& text);
    void SetVideoTag(const std::string& text);
    void SetSubtitleTag(const std::string& text);
    void SetAudioCodec(const std::string& name);
    void SetVideoCodec(const std::string& name);
    void SetSubtitleCodec(const std::string& name);
    void SetVideoFilters(const std::string& text);
    void AddMetadata(const std::string& key, const std::string& value);
    void AddMetadataText(const std::string& text);
    void SetAudioVolume(int value);
    void SetAudioSync(int value);
    void SetVideoSync(int value);
    void SetMuxPreload(float value);
    void SetMuxMaxDelay(float value);
    void SetStartTime(int64_t value);
    void SetRecordingTime(int64_t value);
    void SetProgramID(int value);
    void SetPreviewFlags(uint8_t flags);
    void SetPreviewFlagsLocked(uint8_t flags);
    uint8_t PreviewFlagsLocked() const;
    void SetPass(int value);
    void SetVStats();
    void AddBitstreamFilter(const std::string& name, const std::string& value);
    void AddVideoHookText(const std::string& value);

    // ---- presets and targets ---------------------------------------------
    void ApplyPreset(const std::string& kind, const std::string& name);
    static std::string FindBuiltinPreset(const std::string& name);
    void SetTarget(const std::string& target, const std::string& norm, const std::string& defaultNorm);
    void SetTargetText(const std::string& value);

    // ---- files -----------------------------------------------------------
    bool OpenInputFile(const std::string& fileName);
    int OpenOutputFile(const std::string& fileName, bool join);
    void NewVideoStream(TOutputFile& output);
    void NewAudioStream(TOutputFile& output);
    void NewSubtitleStream(TOutputFile& output);
    // Codec id by name, or 0 for an empty name; false with LastErrMsg set.
    bool FindCodecId(const std::string& name, AVMediaType kind, bool encoder, AVCodecID& id);

    // ---- preview ----------------------------------------------------------
    // Installs the factory of preview windows (the converter binds its Qt one,
    // tests a fake). Process-wide; empty means no preview window is shown.
    static void SetPreviewWindowFactory(TPreviewWindowFactory factory);
    // Hands a frame to the job's preview window, creating it first (job thread).
    // False once the user closed it; the window flag is then cleared.
    bool ShowPreviewFrame(const TBitmap& bitmap, int frameNumber, int64_t pts);

    // ---- callbacks ---------------------------------------------------------
    THookCallback HookCallback;
    TPreviewCallback PreviewCallback;
    TProgressCallback ProgressCallback;
    TTerminateCallback TerminateCallback;
    // The transcode; Execute's first step runs it (empty: Transcode()).
    TTranscodeBody TranscodeBody;
    // The name to try when an output to be created exclusively finds its name
    // taken since it was planned (another program's file, or on a volume that
    // ignores case a name that is the same file there); empty or the same
    // name: the open fails. Called on the job's thread.
    std::function<std::string(const std::string& taken)> NextOutputName;

    // ---- lifecycle fields ----------------------------------------------------
    const int MaxFiles;
    int64_t ProgressInterval = 500000;  // µs
    int64_t PreviewInterval = 100000;   // µs
    std::atomic<TConvertThread*> JobThread{nullptr};  // cleared by the job's thread in DoTerminate
    // Shared with the thread that sets them: setting is that thread's last
    // access to the job, and the event itself must outlive a job freed at once.
    std::shared_ptr<TEvent> JobEndedEvent = std::make_shared<TEvent>(true);
    std::shared_ptr<TEvent> TerminateEndedEvent = std::make_shared<TEvent>(true);
    // Set while the job's thread is held in PassPausePoint, so a caller can
    // wait until a pause has taken hold.
    std::shared_ptr<TEvent> PauseHeldEvent = std::make_shared<TEvent>(false);
    bool Join = false;
    std::atomic<bool> Running{false};
    std::atomic<bool> StopRequested{false};
    std::atomic<bool> Finished{false};
    std::atomic<bool> Done{false};
    bool ExceptionRaised = false;
    // A failed job's outputs go, but for a short read of the input: what it
    // converted is a finished, playable file, which stays.
    bool FailureKeepsOutputs = false;
    std::string ExceptionMsg;
    std::string LastErrMsg;
    // Why the job, or its last failed open, failed (set on the thread that
    // runs or builds it; read by the owner after the terminate callback).
    TJobFailure Failure;
    // Set by the owner while it plans a task: OpenOutputFile checks that the
    // output can be made (creating and removing a free name, or checking
    // that an existing file is writable) and opens no file.
    bool CheckOutputsOnly = false;
    // Consumed by the next OpenOutputFile: the output's name was free when it
    // was planned, so the file is created only if it still does not exist.
    bool CreateOutputExclusively = false;
    int64_t TotalDuration = -1;  // µs; -1 unknown
    TOpenEncoderList OpenEncoderList;  // head first
    TOpenDecoderList OpenDecoderList;

    // ---- files and per-file tables -------------------------------------------
    std::vector<std::unique_ptr<TInputFile>> InputFiles;
    int InputFileCount() const { return static_cast<int>(InputFiles.size()); }
    std::vector<int64_t> InputTsOffsets;                       // MaxFiles entries, µs
    std::vector<std::array<double, MAX_STREAMS>> InputTsScales;  // MaxFiles rows
    std::vector<const AVCodec*> InputCodecs;                   // decoder slots
    int InputCodecCount() const { return static_cast<int>(InputCodecs.size()); }
    std::vector<std::shared_ptr<TOutputFile>> OutputFiles;    // join repeats one record
    int OutputFileCount() const { return static_cast<int>(OutputFiles.size()); }
    std::vector<const AVCodec*> OutputCodecs;                  // encoder slots
    int OutputCodecCount = 0;
    std::vector<TStreamMap> StreamMaps;
    std::vector<TMetadataMap> MetadataMaps;

    // ---- option fields: the TTranscodeOptionFields base ---------------------
    uint8_t PreviewFlags = 0;  // guarded by PreviewLock while the job runs

    // The transcode's body: decoded frames go through their output stages on
    // threads of their own (the default; on machines of more than two cores),
    // or everything runs on the job's thread. Both give the same output.
    bool PipelinedBody = true;

    // Counters and buffers of the transcode; the byte and frame counters are
    // written by the output stages while the job's thread reports them.
    std::atomic<int64_t> VideoSize{0}, AudioSize{0};
    int64_t ExtraSize = 0;
    std::atomic<int> NbFramesDup{0}, NbFramesDrop{0};
    int BitBufferSize = 262144;
    std::string OutputFilterName;  // the job's own buffersink definition name


    // The frame hook's converter and the preview frames' converter.
    std::unique_ptr<TPictureConverter> HookConverter = std::make_unique<TPictureConverter>();
    std::unique_ptr<TPictureConverter> PreviewConverter = std::make_unique<TPictureConverter>();
    // The video-hook chain; guarded by PreviewLock.
    TVideoHook* VideoHooks = nullptr;
    // The job's preview window (window flag), or none; guarded by PreviewLock.
    std::unique_ptr<TPreviewer> Previewer;
    int64_t LastPreviewTime = 0, CurrentPreviewTime = 0;

    // The generic options and the encoders' and muxers' private ones; allocated by Reset.
    TOptionContexts OptionContexts;

protected:
    // The transcode; the body when TranscodeBody is empty.
    virtual void Transcode();

private:
    // Raises the terminate callback of a job that never ran.
    class TDoTerminateThread;

    void RecordStepError(const std::exception& e);
    void RecordStepError(const std::string& message);
    void SetFieldDefaults(bool keepPreviewFlags);
    void RestartJob(bool forPlannedFiles);
    // Closes every output's file and raises a write error the transcode did
    // not see (a full disk at the last flush); a failed output is cut.
    void FinishOutputFiles();
    bool CheckOutputCanBeMade(TOutputFile& output);
    void WaitEvent(TEvent& event, bool pumping);
    void ReleaseOutputs();
    void ReleaseInputs();
    void AllocJobOptionContexts();
    void FreeJobOptionContexts();
    void ApplyPresetText(const std::string& label, const std::string& text);
    void RefuseOutputSameAsInput(const std::string& fileName);

    // The steps of OpenInputFile.
    const AVInputFormat* TakeInputFormat();
    TDictionaryOwner DemuxerOptions() const;
    bool ForceInputCodecs(AVFormatContext* ic);
    bool ChooseProgram(AVFormatContext* ic);
    int64_t SeekInputToStart(AVFormatContext* ic, const std::string& fileName);
    void MakeInputDecoders(TInputFile& input);
    void TakeVideoFacts(AVStream* stream, AVCodecContext* decoder);
    void TakeAudioFacts(AVStream* stream, AVCodecContext* decoder);
    void ForgetInputNames();
    // The steps of OpenOutputFile.
    bool MayOpenOutput(const std::string& fileName);
    const AVOutputFormat* TakeOutputFormat(const std::string& fileName);
    bool WantedOutputKinds(const AVOutputFormat* format, bool join, bool& video, bool& audio, bool& subtitle);
    bool AddOutputStreams(TOutputFile& output, bool join);
    bool OpenOutputFileIO(TOutputFile& output, const std::string& libraryName);
    void SetMuxerOptions(TOutputFile& output);
    void JoinInputsInto(const std::shared_ptr<TOutputFile>& output);

    // Copy the generic options recorded so far into a real context.
    void ApplyInputFormatOptions(AVFormatContext* context);
    void ApplyOutputFormatOptions(AVFormatContext* context);
    void ApplyDecoderOptions(AVCodecContext* context, TMediaKind kind);
    void ApplyEncoderOptions(AVCodecContext* context, TMediaKind kind);
    // The kept private options that the chosen encoder or muxer knows, into Target.
    void TakePendingCodecOptions(TMediaKind kind, const AVCodec* encoder, TDictionaryOwner& target);
    void TakePendingFormatOptions(const AVOutputFormat* format, TDictionaryOwner& target);


    mutable std::mutex pauseMutex_;
    std::condition_variable pauseCv_;
    bool held_ = false;  // guarded by pauseMutex_
};

// Runs one job's Execute; created suspended, frees itself when it ends.
class TConvertThread : public TThread {
public:
    TConvertThread(TCustomFFmpeg* job, TThreadPriority priority);

protected:
    void Execute() override;

private:
    TCustomFFmpeg* job_;
    std::shared_ptr<TEvent> ended_;
};

}  // namespace tessaro
