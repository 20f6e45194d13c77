#include "engine/transcode/CustomFFmpeg.h"

#include <sys/stat.h>
#include <unistd.h>

#include "engine/core/FileUtils.h"
#include "engine/io/FormatIO.h"
#include "engine/logger/FFLogger.h"
#include "engine/transcode/JobServices.h"
#include "platform/core/MainThread.h"

namespace tessaro {

TCriticalSection& PreviewLock()
{
    static TCriticalSection lock;
    return lock;
}

namespace {

constexpr int StopWaitSliceMs = 20;

}  // namespace

// Runs off the caller's thread, so Terminate(false) returns at once.
class TCustomFFmpeg::TDoTerminateThread : public TThread {
public:
    explicit TDoTerminateThread(TCustomFFmpeg* job) : TThread(true), job_(job), ended_(job->TerminateEndedEvent)
    {
        SetFreeOnTerminate(true);
    }

protected:
    void Execute() override
    {
        // Setting the event is the last access to the job.
        try {
            job_->DoTerminate();
        } catch (...) {
        }
        ended_->SetEvent();
    }

private:
    TCustomFFmpeg* job_;
    std::shared_ptr<TEvent> ended_;
};

TConvertThread::TConvertThread(TCustomFFmpeg* job, TThreadPriority priority)
    : TThread(true), job_(job), ended_(job->JobEndedEvent)
{
    SetFreeOnTerminate(true);
    SetPriority(priority);
}

void TConvertThread::Execute()
{
    try {
        job_->Execute();
    } catch (...) {
    }
    // The last access to the job: a Stop(True) waiting on it may free the job now.
    ended_->SetEvent();
}

TCustomFFmpeg::TCustomFFmpeg(int maxFiles) : MaxFiles(maxFiles)
{
    Assert(maxFiles >= MinJobFiles && maxFiles <= MaxJobFiles,
           Format("MaxFiles must be between %d and %d", MinJobFiles, MaxJobFiles));
    InputTsOffsets.assign(MaxFiles, 0);
    InputTsScales.assign(MaxFiles, {});
    ProgressInterval = 500000;
    PreviewInterval = 100000;
    SetDefaults();
}

TCustomFFmpeg::~TCustomFFmpeg()
{
    Stop(true);
    WaitEvent(*TerminateEndedEvent, true);
    Cleanup();
    ReleaseVideoHooks(VideoHooks);
    Previewer.reset();
    FreeJobOptionContexts();
}

void TCustomFFmpeg::WaitEvent(TEvent& event, bool pumping)
{
    // Nothing to wait for, nothing to pump: freeing a job that never ran lets
    // no window event in (a batch start freeing its tasks may have used up
    // every descriptor, and a paint then cannot even start its threads).
    if (event.IsSet())
        return;
    if (pumping && IsMainThread()) {
        WaitPumping([&event] { return event.IsSet(); }, StopWaitSliceMs);
    } else {
        event.WaitFor();
    }
}

void TCustomFFmpeg::SetDefaults() { SetFieldDefaults(false); }

void TCustomFFmpeg::SetFieldDefaults(bool keepPreviewFlags)
{
    static_cast<TTranscodeOptionFields&>(*this) = TTranscodeOptionFields{};
    InputTsScales.assign(MaxFiles, {});
    StreamMaps.clear();
    MetadataMaps.clear();

    VideoSize = AudioSize = ExtraSize = 0;
    NbFramesDup = NbFramesDrop = 0;
    BitBufferSize = 262144;
    if (!keepPreviewFlags) {
        std::lock_guard lock(PreviewLock());
        PreviewFlags = 0;
    }
    ExceptionRaised = false;
    FailureKeepsOutputs = false;
    Failure = {};
    CheckOutputsOnly = false;
    CreateOutputExclusively = false;
    ReleaseVideoHooks(VideoHooks);
    ResetPictureConverter(*HookConverter);
    LastPreviewTime = CurrentPreviewTime = 0;
    OutputFilterName = "ffmpeg_output";
}

void TCustomFFmpeg::Reset() { RestartJob(false); }

void TCustomFFmpeg::ResetForPlannedFiles() { RestartJob(true); }

void TCustomFFmpeg::RestartJob(bool forPlannedFiles)
{
    if (!ConverterLibrariesBound())
        return;
    Cleanup();
    SetFieldDefaults(forPlannedFiles);
    Join = false;
    // A job that opens its planned files has started: it keeps its run state
    // (a stop asked meanwhile included).
    if (!forPlannedFiles) {
        Running = false;
        StopRequested = false;
        Finished = false;
        Done = false;
    }
    TotalDuration = -1;
    AllocJobOptionContexts();
}

TConvertThread* TCustomFFmpeg::Start(bool threaded, TThreadPriority priority)
{
    if (Running || Done)
        return nullptr;
    const char* missing = nullptr;
    if (PlannedOutputCount() == 0)
        missing = "At least one output file must be specified";
    else if (PlannedInputCount() == 0)
        missing = "At least one input file must be specified";
    if (missing) {
        Cleanup();
        FFLogger()->Log(this, llQuiet, missing);
        ExceptionRaised = true;
        ExceptionMsg = missing;
        Finished = false;
        DoTerminate();
        return nullptr;
    }
    Running = true;
    StopRequested = false;
    Finished = false;
    Done = false;
    if (!threaded) {
        Execute();
        return nullptr;
    }
    JobEndedEvent->ResetEvent();
    auto* thread = new TConvertThread(this, priority);
    JobThread = thread;
    return thread;
}

void TCustomFFmpeg::RecordStepError(const std::string& message)
{
    FFLogger()->Log(this, llQuiet, message);
    ExceptionRaised = true;
    ExceptionMsg = message;
}

void TCustomFFmpeg::RecordStepError(const std::exception& e) { RecordStepError(std::string(e.what())); }

void TCustomFFmpeg::NoteFailureCause(TFailureKind kind, const std::string& cause)
{
    if (Failure.Kind == TFailureKind::fkNone)
        Failure = {kind, cause};
}

void TCustomFFmpeg::Execute()
{
    auto guarded = [this](const std::function<void()>& step) {
        try {
            step();
        } catch (const std::exception& e) {
            RecordStepError(e);
        } catch (...) {
            RecordStepError("Unknown error");
        }
    };
    guarded([this] {
        Finished = false;
        // A job stopped before its thread got here opens and creates nothing;
        // one stopped while its files open ends stopped, not failed.
        if (StopRequested)
            return;
        try {
            OpenPlannedFiles();
        } catch (...) {
            if (StopRequested)
                return;
            throw;
        }
        if (StopRequested)
            return;
        if (TranscodeBody)
            TranscodeBody(*this);
        else
            Transcode();
    });
    guarded([this] { CloseOpenEncoders(OpenEncoderList); });
    guarded([this] { CloseOpenDecoders(OpenDecoderList); });
    guarded([this] { FinishOutputFiles(); });
    guarded([this] { Cleanup(); });
    guarded([this] { DoTerminate(); });
}

void TCustomFFmpeg::DoTerminate()
{
    Running = false;
    Done = true;
    JobThread = nullptr;
    if (TerminateCallback)
        TerminateCallback(this);
}

void TCustomFFmpeg::Stop(bool wait)
{
    StopRequested = true;
    {
        std::lock_guard lock(pauseMutex_);
        held_ = false;
    }
    pauseCv_.notify_all();
    if (wait)
        WaitEvent(*JobEndedEvent, true);
}

void TCustomFFmpeg::Terminate(bool wait)
{
    if (Running) {
        Stop(wait);
        return;
    }
    if (Done)
        return;
    TerminateEndedEvent->ResetEvent();
    Finished = false;
    ExceptionRaised = false;
    auto* thread = new TDoTerminateThread(this);
    thread->Start();
    if (wait)
        WaitEvent(*TerminateEndedEvent, true);
}

void TCustomFFmpeg::Pause()
{
    if (!Running || JobThread == nullptr)
        return;
    std::lock_guard lock(pauseMutex_);
    held_ = true;
}

void TCustomFFmpeg::Resume()
{
    {
        std::lock_guard lock(pauseMutex_);
        held_ = false;
    }
    pauseCv_.notify_all();
}

bool TCustomFFmpeg::Paused() const
{
    std::lock_guard lock(pauseMutex_);
    return held_;
}

void TCustomFFmpeg::PassPausePoint()
{
    std::unique_lock lock(pauseMutex_);
    if (!held_ || StopRequested)
        return;
    PauseHeldEvent->SetEvent();
    pauseCv_.wait(lock, [this] { return !held_ || StopRequested; });
    PauseHeldEvent->ResetEvent();
}

// The contexts stay allocated (their owners are the file records); closing
// here only guarantees that a job which failed midway leaves no codec open.
void TCustomFFmpeg::CloseOpenEncoders(TOpenEncoderList& list)
{
    for (auto& entry : list) {
        if (!entry.NeedsClose || entry.Context == nullptr)
            continue;
        std::lock_guard lock(CodecLock);
        if (entry.Context->stats_in && ff::av_freep)
            ff::av_freep(&entry.Context->stats_in);
        if (ff::avcodec_close)
            ff::avcodec_close(entry.Context);
    }
    list.clear();
}

void TCustomFFmpeg::CloseOpenDecoders(TOpenDecoderList& list)
{
    for (auto& entry : list) {
        if (!entry.NeedsClose || entry.Context == nullptr)
            continue;
        std::lock_guard lock(CodecLock);
        if (ff::avcodec_close)
            ff::avcodec_close(entry.Context);
    }
    list.clear();
}

double TCustomFFmpeg::SyncInputTime(int64_t syncInputPts, int64_t startTime)
{
    return static_cast<double>(syncInputPts - startTime) / 1000000.0;
}

void TCustomFFmpeg::FinishOutputFiles()
{
    std::string failure;
    for (size_t i = 0; i < OutputFiles.size(); ++i) {
        TOutputFile& output = *OutputFiles[i];
        AVFormatContext* oc = output.Context.get();
        if (oc == nullptr || (i > 0 && OutputFiles[i] == OutputFiles[i - 1]))
            continue;
        // An error the muxer met on the way stays in the context; the last
        // buffer only reaches the disk now.
        int error = oc->pb ? oc->pb->error : 0;
        const int closed = CloseOutputFile(oc);
        if (error >= 0)
            error = closed;
        if (error >= 0)
            continue;
        output.Cut = true;
        bool diskFull = false;
        const std::string cause = OutputWriteCause(error, FolderOf(output.FileName), diskFull);
        NoteFailureCause(diskFull ? TFailureKind::fkDiskFull : TFailureKind::fkWrite, cause);
        if (failure.empty())
            failure = Format("Could not write '%s': %s", output.FileName, ff::ErrorText(error));
    }
    if (failure.empty())
        return;
    Finished = false;
    // The transcode's own error (its write that failed) says it already.
    if (!ExceptionRaised)
        throw FFmpegException(failure);
}

void TCustomFFmpeg::ReleaseOutputs()
{
    // Join repeats one record: release each record once, in order.
    std::vector<std::shared_ptr<TOutputFile>> distinct;
    for (auto& output : OutputFiles)
        if (distinct.empty() || distinct.back() != output)
            distinct.push_back(output);
    OutputFiles.clear();
    for (auto& output : distinct) {
        std::string fileName = output->FileName;
        bool created = output->CreatedByJob;
        // A task that failed leaves nothing behind.
        bool empty = output->HoldsNoPacket || output->Cut || (ExceptionRaised && !FailureKeepsOutputs);
        dev_t device = output->Device;
        ino_t inode = output->Inode;
        // Streams, encoders, metadata and the context go first, then the I/O closes.
        output.reset();
        if (!created)
            continue;
        // Only the regular file this job opened, empty, holding nothing but
        // the muxer's own header or left by a failure: never a device, FIFO
        // or a file that another process put in its place meanwhile.
        if (!WideRegularFileExists(fileName))
            continue;
        struct stat info {};
        if (stat(fileName.c_str(), &info) == 0 && (info.st_size == 0 || empty) && info.st_dev == device &&
            info.st_ino == inode)
            unlink(fileName.c_str());
    }
}

void TCustomFFmpeg::ReleaseInputs()
{
    if (!InputFiles.empty())
        InputsClosing();
    InputFiles.clear();
    InputCodecs.clear();
}

void TCustomFFmpeg::Cleanup()
{
    if (!ConverterLibrariesBound())
        return;
    FreeJobOptionContexts();
    ReleaseOutputs();
    OutputCodecs.clear();
    OutputCodecCount = 0;
    ReleaseInputs();
    IntraMatrix.clear();
    InterMatrix.clear();
    VStatsFileName.clear();
    HasVStatsFile = false;
    VideoCodecName.clear();
    AudioCodecName.clear();
    SubtitleCodecName.clear();
    VideoStandard.clear();
    HasVideoStandard = false;
    VideoRcOverride.clear();
    HasVideoRcOverride = false;
    VideoLanguage.clear();
    AudioLanguage.clear();
    SubtitleLanguage.clear();
    SubtitleCodecTag = 0;
    ReleaseVideoHooks(VideoHooks);
    ResetPictureConverter(*HookConverter);
    // The window closes (on the main thread) before anything it showed is freed;
    // it keeps its own copy of the frame. Not under PreviewLock: closing waits
    // for the main thread.
    std::unique_ptr<TPreviewer> previewer;
    {
        std::lock_guard lock(PreviewLock());
        previewer = std::move(Previewer);
    }
    previewer.reset();
    ResetPictureConverter(*PreviewConverter);
    LastPreviewTime = CurrentPreviewTime = 0;
}

}  // namespace tessaro
