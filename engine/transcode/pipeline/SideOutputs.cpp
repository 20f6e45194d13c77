// Subtitles, the two-pass log files and the video statistics file.
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>

#include "engine/codec/TimeStamps.h"
#include "engine/transcode/pipeline/Transcoder.h"

namespace tessaro {
namespace {

constexpr int SubtitleOutSize = 1048576;
constexpr size_t MaxLogNameLength = 1023;
const AVRational MillisecondBase{1, 1000};

double Psnr(double d) { return -10.0 * std::log10(d); }

// A new file for writing that nobody else holds: an old file of the name (or
// a symbolic link put in its place) is removed first, and the new one is
// created exclusively, so the writes never go through a link.
FILE* CreateExclusive(const std::string& name)
{
    struct stat st {};
    if (::lstat(name.c_str(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)))
        ::unlink(name.c_str());
    return ff::fopen(name.c_str(), "wxe");
}

}  // namespace

void TTranscoder::DoSubtitleOut(TOutputStream& ost, int64_t pts, AVSubtitle* sub, TInputStream& ist)
{
    if (pts == AV_NOPTS_VALUE) {
        if (job_.ExitOnError)
            Fail("Subtitle packets must have a pts");
        Log(llError, std::string("Subtitle packets must have a pts"));
        return;
    }
    if (!subtitleOut_) {
        subtitleOut_.reset(static_cast<uint8_t*>(ff::av_malloc(SubtitleOutSize)));
        if (!subtitleOut_)
            Fail("av_malloc fail");
    }
    AVCodecContext* enc = ost.Encoder;
    const AVRational otb = ost.Stream->time_base;
    // DVB subtitles need a second packet that clears the screen.
    const int packets = enc->codec_id == AV_CODEC_ID_DVB_SUBTITLE ? 2 : 1;
    AVSubtitle local = *sub;
    const int64_t subPts = ToMicroseconds(pts, ist.Stream->time_base) +
                           ToMicroseconds(sub->start_display_time, MillisecondBase);
    local.end_display_time -= local.start_display_time;
    local.start_display_time = 0;
    local.pts = subPts;
    for (int i = 0; i < packets; ++i) {
        if (i == 1)
            local.num_rects = 0;  // the clearing packet shows nothing
        int size = ff::avcodec_encode_subtitle(enc, subtitleOut_.get(), SubtitleOutSize, &local);
        if (size < 0)
            Fail("Subtitle encoding failed");
        AVPacket* packet = encodedPacket_.get();
        if (ff::av_new_packet(packet, size) < 0)
            Fail("Subtitle encoding failed");
        std::memcpy(packet->data, subtitleOut_.get(), size);
        packet->stream_index = ost.Stream->index;
        packet->pts = FromMicroseconds(subPts, otb);
        if (enc->codec_id == AV_CODEC_ID_DVB_SUBTITLE) {
            const uint32_t shown = i == 0 ? local.start_display_time : local.end_display_time;
            packet->pts += ff::av_rescale_q(shown, MillisecondBase, otb);
        }
        packet->dts = packet->pts;
        // The cue's display time travels as the packet's duration.
        if (i == 0)
            packet->duration = ff::av_rescale_q(local.end_display_time, MillisecondBase, otb);
        WriteFrame(*ost.Shared, packet);
        ff::av_packet_unref(packet);
    }
}

void TTranscoder::OpenPassLogFile(int streamNumber, TOutputStream& ost)
{
    std::string prefix = job_.PassLogFileName;
    if (prefix.empty()) {
        // Beside the output the passes describe, so two jobs at once never
        // share a log; an output that is no local file keeps the plain name.
        const TOutputFile& output = OutputFile(job_.Join ? 0 : ost.FileIndex);
        prefix = output.Inode != 0 ? output.FileName + "-ffmpeg2pass" : "ffmpeg2pass";
    }
    std::string name = Format("%s-%d.log", prefix, streamNumber);
    if (name.size() > MaxLogNameLength)
        name.resize(MaxLogNameLength);
    AVCodecContext* enc = ost.Encoder;
    // libx264 keeps its own statistics file: give it the same name.
    const AVCodec* codec = ost.Shared->Setup ? ost.Shared->Setup->Codec : nullptr;
    if (!codec && streamNumber < static_cast<int>(job_.OutputCodecs.size()))
        codec = job_.OutputCodecs[streamNumber];
    if (!codec)
        codec = ff::avcodec_find_encoder(enc->codec_id);
    const bool x264 = codec && std::strncmp(codec->name, "libx264", 7) == 0;
    if (x264 && ost.Shared->Setup)
        ost.Shared->Setup->OpenOptions.Set("stats", name.c_str());
    if (x264 && (enc->flags & AV_CODEC_FLAG_PASS1)) {
        // libx264 writes its statistics to these and renames them at the
        // end: they are ours, fresh, before it opens them.
        const char* mbtree = ost.Shared->Setup ? ost.Shared->Setup->OpenOptions.Find("mbtree") : nullptr;
        const bool withTree = !mbtree || std::strcmp(mbtree, "0") != 0;
        for (const char* temp : {".temp", ".mbtree.temp"}) {
            if (std::strcmp(temp, ".mbtree.temp") == 0 && !withTree)
                continue;
            if (FILE* f = CreateExclusive(name + temp))
                ff::fclose(f);
        }
    }
    if (enc->flags & AV_CODEC_FLAG_PASS1) {
        FILE* f = CreateExclusive(name);
        if (!f)
            Fail(Format("Cannot write log file %s for pass-1 encoding", name));
        ost.Shared->LogFile.reset(f);
        return;
    }
    FILE* f = ff::fopen(name.c_str(), "r");
    if (!f)
        Fail(Format("Cannot read log file %s for pass-2 encoding", name));
    TFilePtr file(f);
    ff::fseek(f, 0, SEEK_END);
    long size = ff::ftell(f);
    ff::fseek(f, 0, SEEK_SET);
    if (size < 0)
        size = 0;
    auto* buffer = static_cast<char*>(ff::av_malloc(size + 1));
    if (!buffer)
        Fail("Could not allocate log buffer");
    size_t got = ff::fread(buffer, 1, size, f);
    buffer[got] = 0;
    if (enc->stats_in)
        ff::av_freep(&enc->stats_in);
    enc->stats_in = buffer;
}

void TTranscoder::WritePassLog(TOutputStream& ost)
{
    if (ost.Shared->LogFile && ost.Encoder->stats_out)
        ff::fprintf(ost.Shared->LogFile.get(), "%s", ost.Encoder->stats_out);
}

void TTranscoder::DoVideoStats(TOutputStream& ost, int frameSize)
{
    std::lock_guard lock(statsLock_);
    if (!vstatsFile_) {
        FILE* f = CreateExclusive(job_.VStatsFileName);
        if (!f)
            Fail("fopen fail: " + job_.VStatsFileName);
        vstatsFile_.reset(f);
    }
    AVCodecContext* enc = ost.Encoder;
    if (enc->codec_type != AVMEDIA_TYPE_VIDEO)
        return;
    FILE* f = vstatsFile_.get();
    const TOutputShared& shared = *ost.Shared;
    ff::fprintf(f, "frame= %5d q= %2.1f ", ost.FrameNumber.load(), shared.LastQuality.load() / FF_QP2LAMBDA);
    if (enc->flags & AV_CODEC_FLAG_PSNR)
        ff::fprintf(f, "PSNR= %6.2f ",
                    Psnr(static_cast<double>(shared.LastError[0].load()) / (enc->width * enc->height * 255.0 * 255.0)));
    ff::fprintf(f, "f_size= %6d ", frameSize);
    double ti1 = static_cast<double>(ost.SyncOpts) * av_q2d(enc->time_base);
    if (ti1 < 0.01)
        ti1 = 0.01;
    const double bitrate = frameSize * 8 / av_q2d(enc->time_base) / 1000.0;
    const double avgBitrate = static_cast<double>(job_.VideoSize) * 8 / ti1 / 1000.0;
    ff::fprintf(f, "s_size= %8.0fkB time= %0.3f br= %7.1fkbits/s avg_br= %7.1fkbits/s ",
                static_cast<double>(job_.VideoSize) / 1024, ti1, bitrate, avgBitrate);
    ff::fprintf(f, "type= %c\n", ff::av_get_picture_type_char(static_cast<AVPictureType>(shared.LastPictType.load())));
}

}  // namespace tessaro
