// The progress report: figures for the job's progress callback, or a status
// line for the logger; and the size summary of the final report.
#include <array>
#include <atomic>
#include <cmath>

#include "engine/transcode/pipeline/Transcoder.h"

namespace tessaro {
namespace {

// Quantiser histogram of the process, shared by every job and never reset.
std::array<std::atomic<int>, 52>& QpHistogram()
{
    // A function-local static, so the counters are built on first use and zero-initialised by the
    // braces; atomics because every job shares them.
    static std::array<std::atomic<int>, 52> histogram{};
    return histogram;
}

// Takes a squared error already divided by its peak scale, so 10·log10(peak²/MSE) becomes
// -10·log10(d); d = 0.001 gives 30 dB.
double Psnr(double d) { return -10.0 * std::log10(d); }

}  // namespace

void TTranscoder::PrintReport(bool isLastReport, int fileIndex)
{
    AVFormatContext* oc = OutputContext(0);
    int64_t totalSize = 0;
    // The output size is read under the write lock so it is not taken while a packet is being
    // written through the same context.
    std::unique_lock writeLock(writeLock_);
    if (oc->pb) {
        // avio_size fails on outputs that cannot report a size; the current write position then
        // gives the bytes written.
        totalSize = ff::avio_size(oc->pb);
        if (totalSize < 0)
            totalSize = ff::AvioTell(oc->pb);
    }
    writeLock.unlock();
    std::string line;
    int frameNumber = -1;
    int fps = -1;
    float quality = -1.0f;
    double ti1 = 1e10;
    bool mainFound = false;
    for (auto& p : ost_) {
        TOutputStream& ost = *p;
        AVCodecContext* enc = ost.Encoder;
        const int type = ost.Stream->codecpar->codec_type;
        if (type == AVMEDIA_TYPE_VIDEO) {
            // The stored quality is in lambda units; dividing by FF_QP2LAMBDA gives a quantiser.
            // Copied streams, or streams with no quality yet, show -1.
            const float q = !ost.EncodingNeeded || ost.Shared->LastQuality < 0
                                ? -1.0f
                                : ost.Shared->LastQuality / static_cast<float>(FF_QP2LAMBDA);
            // Only the first video stream with Reported set gets the full figures; later video
            // streams add just their q.
            if (mainFound) {
                line += Format("q=%2.1f ", q);
            } else if (ost.Reported == 1) {
                mainFound = true;
                const double t = static_cast<double>(ff::av_gettime() - TimerStart) / 1000000.0;
                frameNumber = ost.FrameNumber;
                // Until the main stream has a frame out there is no report at all, not even the
                // size line.
                if (frameNumber < 1)
                    return;
                // Rounded to the nearest frame: 250 frames after 10.2 s gives trunc(24.5 + 0.5) =
                // 25; during the first second fps reads 0.
                fps = t > 1 ? static_cast<int>(std::trunc(frameNumber / t + 0.5)) : 0;
                quality = q;
                line += Format("frame=%5d fps=%3d q=%3.1f ", frameNumber, fps, quality);
                if (isLastReport)
                    line += "L";
                if (job_.QpHist) {
                    auto& histogram = QpHistogram();
                    // Each report counts once in the bucket of its rounded quantiser; each shown
                    // bucket prints as one hex digit of log2(count + 1), so 7 hits print 3.
                    const int qp = static_cast<int>(std::nearbyint(quality));
                    if (qp >= 0 && qp < 52)
                        ++histogram[qp];
                    for (int j = 0; j < 32; ++j)
                        line += Format("%x", static_cast<int>(std::nearbyint(std::log2(histogram[j].load() + 1))));
                }
                if (enc && ost.EncodingNeeded && (enc->flags & AV_CODEC_FLAG_PSNR)) {
                    double errorSum = 0, scaleSum = 0;
                    const char planes[3] = {'Y', 'U', 'V'};
                    line += "PSNR=";
                    for (int j = 0; j < 3; ++j) {
                        // The last report uses the encoder's error sums over the whole run; the
                        // others use the last picture's errors.
                        double error = isLastReport ? static_cast<double>(enc->error[j])
                                                    : static_cast<double>(ost.Shared->LastError[j]);
                        // Peak power per pixel times pixel count, multiplied by the frame count
                        // for the whole-run sums and quartered for the two chroma planes.
                        double scale = enc->width * enc->height * 255.0 * 255.0;
                        if (isLastReport)
                            scale *= frameNumber;
                        if (j)
                            scale /= 4;
                        errorSum += error;
                        scaleSum += scale;
                        line += Format("%s:%2.2f ", std::string(1, planes[j]), Psnr(error / scale));
                    }
                    line += Format("*:%2.2f ", Psnr(errorSum / scaleSum));
                }
            }
        }
        // A stream whose encoder still holds its first frames is at 0: left
        // out, the figure would follow the other streams and then fall back.
        // (Subtitles have no such delay; their first cue may come late.)
        const TInputStream& source = *ist_[ost.SourceIndex];
        // A stream whose source has ended or passed its recording time can write nothing more, so
        // it no longer holds the figure at 0.
        const bool sourceLeft = fileTable_[source.FileIndex].EofReached || source.IsPastRecordingTime;
        const bool delayed = type == AVMEDIA_TYPE_VIDEO || type == AVMEDIA_TYPE_AUDIO;
        const double pts = OutputTime(ost);
        // ti1 ends as the smallest positive output time, so the slowest stream sets how far the
        // report says the job has got.
        if (delayed && ost.EncodingNeeded && !ost.Shared->Written && !sourceLeft)
            ti1 = 0;
        else if (pts > 0 && pts < ti1)
            ti1 = pts;
    }
    // Nothing written yet: the output time is 0, not the search's start value.
    if (ti1 == 1e10)
        ti1 = 0;
    // currentDuration is in microseconds for the callback; the rate divides by at least 10 ms so
    // the start never divides by zero.
    const int64_t currentDuration = static_cast<int64_t>(std::trunc(ti1 * 1000000.0));
    const double timeForRate = ti1 < 0.01 ? 0.01 : ti1;
    if (job_.ProgressCallback || job_.Verbose > 0 || isLastReport) {
        // Bytes × 8 / seconds / 1000: 1,000,000 bytes after 8 s gives 1000 kbit/s.
        const double bitrate = static_cast<double>(totalSize) * 8 / timeForRate / 1000.0;
        line += Format("size=%8.0fkB time=%0.2f bitrate=%6.1fkbits/s", static_cast<double>(totalSize) / 1024, ti1,
                       bitrate);
        if (job_.NbFramesDup || job_.NbFramesDrop) {
            line += Format(" dup=%d drop=%d", job_.NbFramesDup.load(), job_.NbFramesDrop.load());
            // With a callback taking the figures, the line is otherwise never logged, so it is
            // logged once each time DupDropSeen is raised.
            if (DupDropSeen && job_.Verbose >= 0 && job_.ProgressCallback) {
                DupDropSeen = false;
                Log(llVerbose, line);
            }
        }
        if (job_.ProgressCallback)
            job_.ProgressCallback(&job_, fileIndex, frameNumber, static_cast<float>(fps), quality,
                                  static_cast<float>(bitrate), totalSize, currentDuration, job_.TotalDuration);
        else if (job_.Verbose >= 0)
            Log(llVerbose, line);
    }
    if (isLastReport && job_.Verbose >= 0) {
        const int64_t raw = job_.VideoSize.load() + job_.AudioSize.load() + job_.ExtraSize;
        // Overhead is the file's bytes beyond the streams' payload, as a percentage of that
        // payload: 1,050,000 total over 1,000,000 raw gives 5%; with no payload it is 0.
        const double overhead = raw > 0 ? static_cast<double>(totalSize - raw) * 100.0 / raw : 0.0;
        Log(llVerbose, "video:%1.0fkB audio:%1.0fkB global headers:%1.0fkB muxing overhead %f%%\r\n",
            job_.VideoSize.load() / 1024.0, job_.AudioSize.load() / 1024.0, job_.ExtraSize / 1024.0, overhead);
    }
}

}  // namespace tessaro
