// The packet loop: choose the input to read, read a packet, correct its time
// stamps, decode and output it, report progress; then drain, write the
// trailers and give the final report.
#include <chrono>
#include <cctype>
#include <climits>
#include <cmath>
#include <thread>

#include "engine/codec/TimeStamps.h"
#include "engine/io/FormatIO.h"
#include "engine/transcode/pipeline/Transcoder.h"

namespace tessaro {
namespace {

constexpr double NoTime = 1e100;
// An input counts as read short when this much of it is missing, and this
// share of its length.
constexpr int64_t ShortReadMinimum_us = 1000000;
constexpr int64_t ShortReadShareDivisor = 20;  // 5 %

// "video", "audio", ... for the causes of a failure.
std::string KindInWords(int kind)
{
    std::string text = MediaTypeName(kind);
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

TTranscoder::TTranscoder(TCustomFFmpeg& job) : job_(job)
{
    decodedFrame_.reset(ff::av_frame_alloc());
    encodedPacket_.reset(ff::av_packet_alloc());
    if (!decodedFrame_ || !encodedPacket_)
        throw FFmpegException("av_mallocz fail");
}

TTranscoder::~TTranscoder()
{
    FreeTranscodeTables();
}

double TTranscoder::OutputTime(const TOutputStream& ost) const
{
    return static_cast<double>(ost.Shared->EndTime) * av_q2d(ost.Stream->time_base);
}

double TTranscoder::HandedOnTime(const TOutputStream& ost) const
{
    if (!ost.EncodingNeeded)
        return OutputTime(ost);
    const AVCodecContext* enc = ost.Encoder;
    // The encoders keep running into the next file and still hold frames
    // (look-ahead, B-frames, their start delay): what they were given tells
    // where the file ends in the output, not what has come out of them.
    if (enc->codec_type == AVMEDIA_TYPE_VIDEO)
        return static_cast<double>(ost.SyncOpts) * av_q2d(enc->time_base);
    if (enc->codec_type == AVMEDIA_TYPE_AUDIO && enc->sample_rate > 0) {
        const TOutputShared& shared = *ost.Shared;
        const int64_t sent = shared.AudioPtsStarted ? shared.NextAudioPts : std::max<int64_t>(0, ost.SyncOpts);
        const int64_t waiting = shared.Fifo ? ff::av_audio_fifo_size(shared.Fifo.get()) : 0;
        return static_cast<double>(sent + waiting) / enc->sample_rate;
    }
    return OutputTime(ost);
}

const TOutputStream* TTranscoder::CopiedPictureRecord(int fileIndex) const
{
    const int spf = streamsPerFile_;
    for (int n = fileIndex * spf; n < (fileIndex + 1) * spf && n < static_cast<int>(ost_.size()); ++n) {
        const TOutputStream& ost = *ost_[n];
        const AVStream* source = ist_[ost.SourceIndex]->Stream;
        if (!ost.EncodingNeeded && ost.Stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
            !(source->disposition & AV_DISPOSITION_ATTACHED_PIC))
            return &ost;
    }
    return nullptr;
}

bool TTranscoder::PastJoinedPictures(int fileIndex, const TInputStream& ist, const AVPacket& packet) const
{
    if (!job_.Join || packet.pts == AV_NOPTS_VALUE)
        return false;
    const TOutputStream* pictures = CopiedPictureRecord(fileIndex);
    if (!pictures)
        return false;
    const AVStream* st = ist_[pictures->SourceIndex]->Stream;
    if (st == ist.Stream || st->duration == AV_NOPTS_VALUE || st->duration <= 0)
        return false;
    const int64_t start = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
    const int64_t end = ToMicroseconds(start + st->duration, st->time_base);
    if (end == AV_NOPTS_VALUE)
        return false;
    int64_t at = ToMicroseconds(packet.pts, ist.Stream->time_base);
    // A sound packet plays whole: it goes when most of it lies past the
    // joint, so the joint is off by at most half a packet either way.
    if (ist.Stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && packet.duration > 0)
        at += ToMicroseconds(packet.duration, ist.Stream->time_base) / 2;
    return at >= end + job_.InputTsOffsets[fileIndex];
}

bool TTranscoder::SkippedAtJoinedStart(int fileIndex, const TInputStream& ist, const AVPacket& packet) const
{
    if (!job_.Join || fileIndex == 0 || ist.DecodingNeeded || !CopiedPictureRecord(fileIndex))
        return false;
    const AVCodecParameters* par = ist.Stream->codecpar;
    if (par->codec_type != AVMEDIA_TYPE_AUDIO || par->sample_rate <= 0 || packet.duration <= 0)
        return false;
    size_t size = 0;
    const uint8_t* skip = ff::av_packet_get_side_data(&packet, AV_PKT_DATA_SKIP_SAMPLES, &size);
    if (!skip || size < 4)
        return false;
    // The side data's first field: the samples to skip at its start, 32 bits little-endian.
    const int64_t skipped = static_cast<int64_t>(skip[0]) | static_cast<int64_t>(skip[1]) << 8 |
                            static_cast<int64_t>(skip[2]) << 16 | static_cast<int64_t>(skip[3]) << 24;
    const int64_t samples = ff::av_rescale_q(packet.duration, ist.Stream->time_base, AVRational{1, par->sample_rate});
    return samples > 0 && skipped >= samples;
}

int64_t TTranscoder::OutputBytes()
{
    AVIOContext* pb = OutputContext(0)->pb;
    if (!pb)
        return 0;
    std::lock_guard lock(writeLock_);
    return std::max(ff::AvioTell(pb), bytesToMuxer_.load());
}

bool TTranscoder::NearSizeLimit()
{
    // Frames in the stages' queues have not reached the muxer yet. Close to
    // the limit the loop waits for them every round, so it stops after the
    // same packet as the single-thread body.
    if (job_.LimitFileSize == 0 || !pipelined_)
        return false;
    const int64_t margin = std::max<int64_t>(4 << 20, job_.LimitFileSize / 4);
    return OutputBytes() + margin > job_.LimitFileSize;
}

void TTranscoder::ClearNoPacketFlags()
{
    std::fill(NoPacket.begin(), NoPacket.end(), false);
    NoPacketCount = 0;
}

void TTranscoder::Run()
{
    NoPacket.assign(job_.MaxFiles, false);
    // The stage that failed gives the task's cause in words.
    auto noteEncoderCause = [&] {
        for (auto& ost : ost_)
            if (ost->EncodingNeeded && ost->Encoder && !ff::avcodec_is_open(ost->Encoder)) {
                const int kind = ost->Encoder->codec_type;
                job_.NoteFailureCause(
                    TFailureKind::fkEncoder,
                    Format("the %s encoder refused its settings (%s)", KindInWords(kind),
                           kind == AVMEDIA_TYPE_VIDEO ? "the picture's size, format or rate"
                                                      : "the sample rate, the channels or the bit rate"));
                return;
            }
    };
    auto noteDecoderCause = [&] {
        for (auto& ist : ist_)
            if (ist->DecodingNeeded && ist->Decoder && !ff::avcodec_is_open(ist->Decoder)) {
                job_.NoteFailureCause(TFailureKind::fkInput,
                                      Format("the file's %s stream cannot be decoded", KindInWords(ist->Decoder->codec_type)));
                return;
            }
    };
    auto noteHeaderCause = [&] {
        for (int i = 0; i < job_.OutputFileCount(); ++i) {
            const AVFormatContext* oc = OutputContext(i);
            // A write that failed is told when the file is closed.
            if (oc && oc->pb && oc->pb->error < 0)
                return;
        }
        job_.NoteFailureCause(TFailureKind::fkOutput, "the output format cannot hold these streams");
    };
    auto noteNoStreamCause = [&] {
        for (int i = 0; i < job_.OutputFileCount(); ++i) {
            const AVFormatContext* oc = OutputContext(i);
            if (!oc || oc->nb_streams > 0)
                continue;
            // What the inputs lack that the output wanted.
            bool video = false, audio = false;
            for (const auto& ist : ist_) {
                video |= ist->Stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
                         !(ist->Stream->disposition & AV_DISPOSITION_ATTACHED_PIC);
                audio |= ist->Stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO;
            }
            job_.NoteFailureCause(TFailureKind::fkInput, !audio   ? "the file holds no sound"
                                                         : !video ? "the file holds no picture"
                                                                  : "the file holds no stream the output can take");
            return;
        }
    };
    try {
        BuildInputStreamTable();
        try {
            BuildOutputStreamTable();
        } catch (...) {
            noteNoStreamCause();
            throw;
        }
        // A frame limit is read by the loop every round: it must see the
        // stages' counts as the single-thread body would, and the decoders
        // must give each picture as its packet comes (see OpenDecoder).
        for (auto& ost : ost_) {
            const int type = ost->Stream->codecpar->codec_type;
            if (ost->EncodingNeeded && type >= 0 && type < MediaKindCount && job_.MaxFrames[type] != INT_MAX)
                frameLimited_ = true;
        }
        try {
            OpenEncoders();
        } catch (...) {
            noteEncoderCause();
            throw;
        }
        try {
            OpenDecoders();
        } catch (...) {
            noteDecoderCause();
            throw;
        }
        InitInputPts();
        ApplyMetaDataMaps();
        CopyAllChapters();
        try {
            WriteHeaders();
        } catch (...) {
            noteHeaderCause();
            throw;
        }
        DumpStreamMapping();
    } catch (...) {
        FreeTranscodeTables();
        throw;
    }
    // On two cores the encoder's and decoder's own threads already fill the
    // machine: stage threads beside them only add switching (measured slower).
    pipelined_ = job_.PipelinedBody && UsableCores() > 2;
    // Read before any stage runs: a hook that asks to stop clears these on
    // a stage's thread.
    hookStaged_ = pipelined_ && (job_.HookCallback || job_.UsingVHook);
    stages_.resize(ist_.size());
    hookStages_.resize(ist_.size());
    for (auto& ost : ost_)
        if (ost->SyncIst && ost->SyncIst != ist_[ost->SourceIndex].get())
            hasForeignSync_ = true;
    TimerStart = ff::av_gettime();
    lastReportTime_ = TimerStart;
    ClearNoPacketFlags();
    Loop();

    // At the size limit the frames still inside the codecs would only add
    // to a file that is already full: they are left out.
    if (!sizeLimitReached_) {
        for (int i = 0; i < static_cast<int>(ist_.size()); ++i) {
            TInputStream& ist = *ist_[i];
            if (ist.DecodingNeeded && ist.Flushed != 1)
                OutputPacket(ist, i, nullptr);
        }
        WaitStages();
        FlushAllEncoders();
    }
    // Nothing may reach the muxers after their trailers.
    WaitStages();
    for (int i = 0; i < job_.OutputFileCount(); ++i) {
        if (job_.Join && i > 0)
            break;
        ff::av_write_trailer(OutputContext(i));
    }
    PrintReport(true, -1);
    CloseEncoders();
    CloseDecoders();
    const std::string starved = job_.StopRequested ? std::string() : StarvedStreamText();
    const std::string readShort = starved.empty() ? ShortInputText() : std::string();
    // A short read keeps what it converted (a finished, playable file); the
    // task fails with how much that was.
    job_.Finished = !job_.StopRequested && starved.empty() && readShort.empty();
    // Stopped before its first packet, an output holds only its header: it goes.
    if (!starved.empty() || job_.StopRequested)
        MarkOutputsWithoutPackets();
    FreeTranscodeTables();
    // Every frame of an input may fail on its way to the encoder (a picture
    // that cannot be cropped, say), or its decoder may yield none at all (a
    // damaged file): the output then lacks that stream.
    if (!starved.empty())
        Fail(starved);
    if (!readShort.empty()) {
        job_.FailureKeepsOutputs = true;
        Fail(readShort);
    }
}

void TTranscoder::NoteReadPosition(int fileIndex, const AVFormatContext& ic, const AVPacket& packet)
{
    if (packet.stream_index < 0 || packet.stream_index >= static_cast<int>(ic.nb_streams))
        return;
    const int64_t at = packet.pts != AV_NOPTS_VALUE ? packet.pts : packet.dts;
    if (at == AV_NOPTS_VALUE)
        return;
    int64_t end = ToMicroseconds(at + std::max<int64_t>(packet.duration, 0), ic.streams[packet.stream_index]->time_base);
    if (end == AV_NOPTS_VALUE)
        return;
    if (ic.start_time != AV_NOPTS_VALUE)
        end -= ic.start_time;
    TInputFileState& file = fileTable_[fileIndex];
    file.ReadEnd = std::max(file.ReadEnd, end);
}

std::string TTranscoder::ShortInputText()
{
    if (job_.StopRequested || sizeLimitReached_)
        return {};
    for (int f = 0; f < static_cast<int>(fileTable_.size()); ++f) {
        const TInputFileState& file = fileTable_[f];
        // Left by a limit or by the other inputs, not by its end.
        if (!file.EofReached)
            continue;
        bool pastRange = false;
        for (int s = 0; s < file.StreamCount; ++s)
            pastRange |= ist_[file.IstIndex + s]->IsPastRecordingTime != 0;
        if (pastRange)
            continue;
        const TInputFile& input = *job_.InputFiles[f];
        // The length read when the task was planned: the file may have been
        // cut since, and its header with it.
        const int64_t length =
            input.PlannedDuration != AV_NOPTS_VALUE ? input.PlannedDuration : input.Context->duration;
        if (length == AV_NOPTS_VALUE || length <= 0)
            continue;
        const int64_t missing = length - file.ReadEnd;
        if (missing <= ShortReadMinimum_us || missing * ShortReadShareDivisor <= length)
            continue;
        const bool changed = input.PlannedFacts.Known && !(LocalFileFacts(input.FileName) == input.PlannedFacts);
        // Read to its end and unchanged, a file whose length is only an
        // estimate (from its bit rate, as a VBR MP3 without its table, or from
        // the time stamps of a stream without an index) was converted whole.
        if (file.ReadError == 0 && !changed && input.Context->duration_estimation_method != AVFMT_DURATION_FROM_STREAM)
            continue;
        const std::string read = DurationToStr(std::max<int64_t>(file.ReadEnd, 0));
        const std::string whole = DurationToStr(length);
        std::string cause;
        if (file.ReadError != 0)
            cause = Format("reading the file failed after %s of %s (%s)", read, whole, ff::ErrorText(file.ReadError));
        else if (changed)
            cause = Format("the file changed after it was added: only %s of %s could be converted", read, whole);
        else
            cause = Format("the file ends after %s of the %s its header gives", read, whole);
        job_.NoteFailureCause(TFailureKind::fkInput, cause);
        return Format("%s: %s", input.FileName, cause);
    }
    return {};
}

void TTranscoder::MarkOutputsWithoutPackets()
{
    for (int i = 0; i < job_.OutputFileCount(); ++i) {
        if (job_.Join && i > 0)
            break;
        bool written = false;
        for (auto& ost : ost_)
            if (ost->Shared->Context == OutputContext(i) && ost->Shared->Written)
                written = true;
        if (!written)
            OutputFile(i).HoldsNoPacket = true;
    }
}

std::string TTranscoder::StarvedStreamText() const
{
    for (auto& p : ost_) {
        const TOutputStream& ost = *p;
        const TInputStream& source = *ist_[ost.SourceIndex];
        const bool decodedNothing = source.PacketsDecoded > 0 && source.FramesDecoded == 0;
        if (ost.EncodingNeeded && ost.Shared->FramesSent == 0 && (ost.Shared->FramesOffered > 0 || decodedNothing)) {
            const std::string kind = KindInWords(ost.Stream->codecpar->codec_type);
            job_.NoteFailureCause(TFailureKind::fkInput,
                                  decodedNothing ? Format("none of the file's %s could be decoded", kind)
                                                 : Format("none of the file's %s frames could be converted", kind));
            return Format("Output stream #%d.%d received no frame from its input", job_.Join ? 0 : ost.FileIndex,
                          ost.Stream->index);
        }
    }
    return std::string();
}

int TTranscoder::ChooseFile()
{
    int fileIndex = -1;
    double ipts_min = NoTime;
    double opts_min = NoTime;
    for (auto& p : ost_) {
        TOutputStream& ost = *p;
        TInputStream& ist = *ist_[ost.SourceIndex];
        if (ist.IsPastRecordingTime || NoPacket[ist.FileIndex])
            continue;
        double opts = OutputTime(ost);
        double ipts = static_cast<double>(ist.Pts);
        if (!fileTable_[ist.FileIndex].EofReached) {
            if (ipts < ipts_min) {
                ipts_min = ipts;
                if (job_.InputSync)
                    fileIndex = ist.FileIndex;
            }
            if (opts < opts_min) {
                opts_min = opts;
                if (!job_.InputSync)
                    fileIndex = ist.FileIndex;
            }
        }
        int type = ost.Stream->codecpar->codec_type;
        if (type >= 0 && type < MediaKindCount && job_.MaxFrames[type] <= ost.FrameNumber) {
            fileIndex = -1;
            break;
        }
    }
    return fileIndex;
}

void TTranscoder::ChangeJoinFile(int& fileIndex, bool& leave)
{
    const int spf = streamsPerFile_;
    // Drain and flush only the decoders: the encoders keep running into the
    // next file, because an encoder that was drained cannot take frames again.
    for (int i = 0; i < static_cast<int>(ist_.size()); ++i) {
        TInputStream& ist = *ist_[i];
        if (ist.FileIndex != fileIndex || !ist.DecodingNeeded)
            continue;
        OutputPacket(ist, i, nullptr);
        ff::avcodec_flush_buffers(ist.Decoder);
        ist.Flushed = 1;
    }
    // The counters and clocks below are the stages' until they are idle.
    WaitStages();
    // The finished file's resamplers give their rest to the shared FIFOs.
    for (int n = fileIndex * spf; n < (fileIndex + 1) * spf && n < static_cast<int>(ost_.size()); ++n) {
        TOutputStream& ost = *ost_[n];
        if (ost.EncodingNeeded && ost.Resample && ost.Stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
            FlushResampler(ost);
    }
    for (int n = (fileIndex + 1) * spf; n < static_cast<int>(ost_.size()); ++n) {
        ost_[n]->SyncOpts = ost_[n - spf]->SyncOpts;
        ost_[n]->FrameNumber = ost_[n - spf]->FrameNumber.load();
    }
    // The finished file's last picture stays on screen until the next
    // file's first one: a gap at the joint shows it.
    for (int n = (fileIndex + 1) * spf; n < (fileIndex + 2) * spf && n < static_cast<int>(ost_.size()); ++n) {
        TOutputStream& before = *ost_[n - spf];
        TOutputStream& after = *ost_[n];
        if (!before.ShownFinal)
            continue;
        after.ShownSource.reset(ff::av_frame_clone(before.ShownSource.get()));
        after.ShownFinal.reset(ff::av_frame_clone(before.ShownFinal.get()));
        after.ShownFrameNumber = before.ShownFrameNumber;
    }
    // A stream copy cannot fill a gap in the pictures: its joint is where
    // the file's pictures end (the sound past them was left out).
    double maxPts = 0;
    const TOutputStream* copiedPictures = CopiedPictureRecord(fileIndex);
    for (int n = fileIndex * spf; n < (fileIndex + 1) * spf && n + spf < static_cast<int>(ost_.size()); ++n) {
        if (!copiedPictures)
            maxPts = std::max(maxPts, HandedOnTime(*ost_[n]));
        ost_[n]->Reported = 0;
    }
    if (copiedPictures)
        maxPts = OutputTime(*copiedPictures);
    if (fileIndex >= job_.InputFileCount() - 1) {
        leave = true;
        return;
    }
    job_.InputTsOffsets[fileIndex + 1] += static_cast<int64_t>(std::nearbyint(maxPts * 1000000.0));
    ++fileIndex;
}

int64_t TTranscoder::RecordingEnd() const
{
    if (job_.RecordingTime == INT64_MAX)
        return INT64_MAX;
    return job_.RecordingTime + job_.StartTime;
}

bool TTranscoder::DecodesPastTheEnd(const TInputStream& ist, const AVPacket& packet) const
{
    if (!ist.DecodingNeeded || ist.IsPastRecordingTime || ist.Stream->codecpar->codec_type != AVMEDIA_TYPE_VIDEO)
        return false;
    // Pictures refer only to pictures decoded before them: once the
    // decoding order passes the end, no picture before the end needs more.
    return packet.dts == AV_NOPTS_VALUE ||
           ff::av_compare_ts(packet.dts, ist.Stream->time_base, RecordingEnd(), MicrosecondBase) < 0;
}

// The packet's time stamps on the job's time line: the file's offset and
// scale, the correction of a discontinuity, and the stream's packet clock.
void TTranscoder::AdjustPacketTimes(int fileIndex, TInputStream& ist, const AVFormatContext& ic, AVPacket& packet)
{
    const AVRational tb = ist.Stream->time_base;
    const int64_t offset = FromMicroseconds(job_.InputTsOffsets[fileIndex], tb);
    // A coarse time base (an AVI's picture duration) rounds the offset by up
    // to half a picture; the frames' clock adds back what it lost.
    ist.OffsetRest_us = job_.InputTsOffsets[fileIndex] - ToMicroseconds(offset, tb);
    if (packet.dts != AV_NOPTS_VALUE)
        packet.dts += offset;
    if (packet.pts != AV_NOPTS_VALUE)
        packet.pts += offset;
    const double scale = job_.InputTsScales[fileIndex][packet.stream_index < MAX_STREAMS
                                                           ? packet.stream_index
                                                           : 0];
    if (scale != 0 && packet.stream_index < MAX_STREAMS) {
        if (packet.pts != AV_NOPTS_VALUE)
            packet.pts = static_cast<int64_t>(std::nearbyint(packet.pts * scale));
        if (packet.dts != AV_NOPTS_VALUE)
            packet.dts = static_cast<int64_t>(std::nearbyint(packet.dts * scale));
    }
    // Discontinuity: measured against the demuxer-side packet clock.
    if (packet.dts != AV_NOPTS_VALUE && ist.PacketNextDts != NoPtsValue && ic.iformat &&
        (ic.iformat->flags & AVFMT_TS_DISCONT)) {
        int64_t pktDts = ToMicroseconds(packet.dts, tb);
        int64_t delta = pktDts - ist.PacketNextDts;
        if ((std::llabs(delta) > static_cast<int64_t>(job_.DtsDeltaThreshold * 1000000.0) ||
             pktDts + 1 < ist.PacketDts) &&
            !job_.CopyTs) {
            job_.InputTsOffsets[fileIndex] -= delta;
            if (job_.Verbose > 2)
                Log(llVerbose, "timestamp discontinuity %d, new offset= %d", delta,
                    job_.InputTsOffsets[fileIndex]);
            int64_t shift = FromMicroseconds(delta, tb);
            packet.dts -= shift;
            if (packet.pts != AV_NOPTS_VALUE)
                packet.pts -= shift;
        }
    }
    if (packet.dts != AV_NOPTS_VALUE) {
        ist.PacketDts = ToMicroseconds(packet.dts, tb);
        int64_t duration = packet.duration > 0 ? ToMicroseconds(packet.duration, tb) : 0;
        ist.PacketNextDts = ist.PacketDts + duration;
    }
}

void TTranscoder::Loop()
{
    AVPacketPtr packet(ff::av_packet_alloc());
    if (!packet)
        Fail("av_mallocz fail");
    int fileIndex = 0;
    for (;;) {
        job_.PassPausePoint();
        if (job_.StopRequested)
            break;
        if (frameLimited_ || NearSizeLimit())
            WaitStages();

        if (job_.Join) {
            for (int n = fileIndex * streamsPerFile_;
                 n < (fileIndex + 1) * streamsPerFile_ && n < static_cast<int>(ost_.size()); ++n) {
                TOutputStream& ost = *ost_[n];
                int type = ost.Stream->codecpar->codec_type;
                if (type >= 0 && type < MediaKindCount && job_.MaxFrames[type] <= ost.FrameNumber) {
                    fileIndex = -1;
                    break;
                }
            }
        } else {
            fileIndex = ChooseFile();
        }
        if (fileIndex < 0) {
            if (job_.Join || NoPacketCount == 0)
                break;
            ClearNoPacketFlags();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        // Outputs without an I/O context of their own have no size to check.
        // The muxer may still queue packets for interleaving: they count too.
        if (job_.LimitFileSize != 0 && OutputBytes() > job_.LimitFileSize) {
            sizeLimitReached_ = true;
            break;
        }
        AVFormatContext* ic = job_.InputFiles[fileIndex]->Context.get();
        StartInputOperation(ic);
        int result = ff::av_read_frame(ic, packet.get());
        if (result == AVERROR(EAGAIN)) {
            NoPacket[fileIndex] = true;
            ++NoPacketCount;
            continue;
        }
        if (result < 0) {
            fileTable_[fileIndex].EofReached = 1;
            if (result != AVERROR_EOF)
                fileTable_[fileIndex].ReadError = result;
            if (job_.Shortest && !job_.Join)
                break;
            if (!job_.Join)
                continue;
            bool leave = false;
            ChangeJoinFile(fileIndex, leave);
            if (leave)
                break;
            continue;
        }
        ClearNoPacketFlags();
        NoteReadPosition(fileIndex, *ic, *packet);
        if (job_.DoPktDump)
            ff::av_pkt_dump_log2(nullptr, AV_LOG_DEBUG, packet.get(), job_.DoHexDump ? 1 : 0,
                                 ic->streams[packet->stream_index]);

        if (packet->stream_index < fileTable_[fileIndex].StreamCount) {
            const int istIndex = fileTable_[fileIndex].IstIndex + packet->stream_index;
            TInputStream& ist = *ist_[istIndex];
            if (!ist.Discard) {
                AdjustPacketTimes(fileIndex, ist, *ic, *packet);
                // The sound a joined file holds past its copied pictures would
                // play under the next file's pictures.
                // A copied file's leading sound that its own player skips (an
                // encoder's delay) would play at the joint, after the sound
                // before it.
                if (PastJoinedPictures(fileIndex, ist, *packet) || SkippedAtJoinedStart(fileIndex, ist, *packet)) {
                    ff::av_packet_unref(packet.get());
                    continue;
                }
                const AVRational tb = ist.Stream->time_base;
                TPacketUse use = TPacketUse::puDecodeAndCopy;
                bool past = job_.RecordingTime != INT64_MAX && packet->pts != AV_NOPTS_VALUE &&
                            ff::av_compare_ts(packet->pts, tb, RecordingEnd(), MicrosecondBase) >= 0;
                if (past && DecodesPastTheEnd(ist, *packet)) {
                    use = TPacketUse::puDecodeOnly;
                    past = false;
                }
                if (past) {
                    ist.IsPastRecordingTime = 1;
                } else if (OutputPacket(ist, istIndex, packet.get(), use) < 0) {
                    std::string text = Format("Error while decoding stream #%d.%d (%s)", fileIndex, ist.Index,
                                              MediaTypeName(ist.Stream->codecpar->codec_type));
                    if (job_.ExitOnError) {
                        ff::av_packet_unref(packet.get());
                        Fail(text);
                    }
                    if (job_.Verbose >= 0)
                        Log(llVerbose, text);
                    ff::av_packet_unref(packet.get());
                    continue;
                }
            }
        }
        ff::av_packet_unref(packet.get());
        int64_t now = ff::av_gettime();
        if (now - lastReportTime_ > job_.ProgressInterval) {
            lastReportTime_ = now;
            PrintReport(false, fileIndex);
        }
    }
}

}  // namespace tessaro
