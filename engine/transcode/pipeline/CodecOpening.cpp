// Set-up after the mapping: opening the encoders and decoders under the codec
// lock, the initial clocks, metadata and chapters, the headers and the mapping
// dump; and the closing at the end of the run.
#include <cmath>
#include <cstring>
#include <mutex>

#include "engine/transcode/pipeline/Transcoder.h"

namespace tessaro {

// Keeps the current buffer when it is allocated, holds at least `samples`, and has the same
// channel count and format. Otherwise it frees and allocates exactly `samples`. With a stereo
// buffer of 1024, a request for 512 stereo keeps it; 2048 stereo or 512 mono reallocates. If
// allocation fails, the buffer is left freed with Capacity 0 and false is returned.
bool TSampleBuffer::Reserve(int samples, int channels, AVSampleFormat format)
{
    if (Data[0] && samples <= Capacity && channels == Channels && format == Format)
        return true;
    Free();
    if (ff::av_samples_alloc(Data, nullptr, channels, samples, format, 0) < 0)
        return false;
    Capacity = samples;
    Channels = channels;
    Format = format;
    return true;
}

void TSampleBuffer::Free()
{
    // av_freep is tested as a pointer; when it is null, the plane pointers are only cleared, not
    // freed.
    if (Data[0] && ff::av_freep)
        ff::av_freep(&Data[0]);
    // Every plane pointer is cleared, not just Data[0]. av_samples_alloc places all planes in the
    // one block anchored at Data[0].
    std::memset(Data, 0, sizeof Data);
    Capacity = 0;
}

// Fail always throws, so nothing after a call to it in the methods below ever runs.
void TTranscoder::Fail(const std::string& message) { throw FFmpegException(message); }

void TTranscoder::RefuseInputStream(const TInputStream& ist, const std::string& cause)
{
    // The cause is recorded on the job as an input failure before the message is logged and
    // thrown.
    job_.NoteFailureCause(TFailureKind::fkInput, cause);
    const std::string text = Format("Input stream #%d.%d: %s", ist.FileIndex, ist.Index, cause);
    Log(llError, text);
    Fail(text);
}

double TTranscoder::SyncInputTime(const TOutputStream& ost) const
{
    // The output side sees the clock of the frame in hand, not the loop's.
    const TInputStream& source = *ist_[ost.SourceIndex];
    // An output synced to its own source reads the frame being handled. An output synced to
    // another stream reads the clock stored on its record.
    const int64_t pts = ost.SyncIst == &source ? source.FramePts : ost.SyncPts;
    return TCustomFFmpeg::SyncInputTime(pts, job_.StartTime);
}

void TTranscoder::OpenEncoders()
{
    for (int n = 0; n < static_cast<int>(ost_.size()); ++n) {
        // The walk ends at the first record for which IsFirstJoinRecord is false; later records
        // are not opened here.
        if (!IsFirstJoinRecord(n))
            break;
        TOutputStream& ost = *ost_[n];
        if (!ost.EncodingNeeded)
            continue;
        AVCodecContext* enc = ost.Encoder;
        const AVCodec* codec = nullptr;
        // Codec choice in order: the job's per-index list, then the stream setup's codec, then the
        // default encoder for the context's codec id.
        if (n < static_cast<int>(job_.OutputCodecs.size()))
            codec = job_.OutputCodecs[n];
        if (!codec && ost.Shared->Setup)
            codec = ost.Shared->Setup->Codec;
        if (!codec)
            codec = ff::avcodec_find_encoder(enc->codec_id);
        if (!codec) {
            DumpStreamMapping();
            std::string text = Format("Encoder (codec id %d) not found for output stream #%d.%d (%s)",
                                      static_cast<int>(enc->codec_id), ost.FileIndex, ost.Index,
                                      MediaTypeName(enc->codec_type));
            Log(llError, text);
            Fail(text);
        }
        enc->thread_count = job_.ThreadCount;
        if (enc->codec_type == AVMEDIA_TYPE_SUBTITLE && !enc->subtitle_header) {
            // Text subtitle encoders need the style header their decoder makes
            // when it opens: that decoder opens first.
            TInputStream& source = *ist_[ost.SourceIndex];
            OpenDecoder(source);
            if (source.Decoder->subtitle_header && source.Decoder->subtitle_header_size > 0) {
                // One extra zeroed byte keeps the copied header NUL-terminated.
                enc->subtitle_header = static_cast<uint8_t*>(ff::av_mallocz(source.Decoder->subtitle_header_size + 1));
                if (!enc->subtitle_header)
                    Fail("av_mallocz fail");
                std::memcpy(enc->subtitle_header, source.Decoder->subtitle_header, source.Decoder->subtitle_header_size);
                enc->subtitle_header_size = source.Decoder->subtitle_header_size;
            }
        }
        // Without a setup the options pointer is null and the encoder opens with its defaults.
        AVDictionary** options = ost.Shared->Setup ? ost.Shared->Setup->OpenOptions.Address() : nullptr;
        std::string refusal;
        {
            std::lock_guard lock(CodecLock);
            // A non-empty string from PassTwoRefusal means the encoder must not be opened. The
            // refusal check runs under the same lock as the open.
            refusal = PassTwoRefusal(enc, codec, options);
        }
        if (!refusal.empty()) {
            // The context never opened: its statistics text is still ours.
            ff::av_freep(&enc->stats_in);
            DumpStreamMapping();
            std::string text =
                Format("Error while opening encoder for output stream #%d.%d (%s): %s", ost.FileIndex, ost.Index,
                       MediaTypeName(enc->codec_type), refusal);
            Log(llError, text);
            Fail(text);
        }
        int result;
        {
            std::lock_guard lock(CodecLock);
            // The codec id is saved under the lock, before the open is attempted.
            ost.Shared->SavedCodecId = enc->codec_id;
            result = ff::avcodec_open2(enc, codec, options);
        }
        if (result < 0) {
            ff::av_freep(&enc->stats_in);
            DumpStreamMapping();
            std::string text = Format(
                "Error while opening encoder for output stream #%d.%d (%s) - maybe incorrect parameters such "
                "as bit_rate, rate, width or height",
                ost.FileIndex, ost.Index, MediaTypeName(enc->codec_type));
            Log(llError, text);
            Fail(text);
        }
        // Once listed, the job can close this encoder through its context if the run fails later.
        // ExtraSize sums the extradata bytes of all opened encoders.
        job_.AddOpenCodec(job_.OpenEncoderList, &ost, enc);
        job_.ExtraSize += enc->extradata_size;
        // Stream parameters and time base are copied only after opening, since the open is what
        // fills in values such as extradata and the final time base.
        ff::avcodec_parameters_from_context(ost.Stream->codecpar, enc);
        ost.Stream->time_base = enc->time_base;
        if (enc->codec_type == AVMEDIA_TYPE_VIDEO) {
            ost.Stream->avg_frame_rate = enc->framerate;
            ost.Stream->sample_aspect_ratio = enc->sample_aspect_ratio;
        }
        if (enc->codec_type == AVMEDIA_TYPE_AUDIO) {
            // The audio FIFO matches the encoder's sample format and channel count, with initial
            // room for 1024 samples per channel.
            ost.Shared->Fifo.reset(ff::av_audio_fifo_alloc(enc->sample_fmt, enc->ch_layout.nb_channels, 1024));
            if (!ost.Shared->Fifo)
                Fail("av_fifo_alloc fail");
        }
    }
}

void TTranscoder::OpenDecoder(TInputStream& ist)
{
    AVCodecContext* dec = ist.Decoder;
    // A decoder already opened for a subtitle encoder's header is not opened twice.
    if (ff::avcodec_is_open(dec))
        return;
    const AVCodec* codec = ist.ForcedDecoder ? ist.ForcedDecoder : ff::avcodec_find_decoder(dec->codec_id);
    if (!codec) {
        DumpStreamMapping();
        std::string text =
            Format("Decoder (codec id %d) not found for input stream #%d.%d (%s)", static_cast<int>(dec->codec_id),
                   ist.FileIndex, ist.Index, MediaTypeName(dec->codec_type));
        Log(llError, text);
        Fail(text);
    }
    // The packet time base lets the decoder read packet timestamps in the stream's units.
    dec->pkt_timebase = ist.Stream->time_base;
    dec->thread_count = job_.ThreadCount;
    // Frame threads hold back one picture per thread, as many as the machine
    // has cores: at a frame limit the loop would read on by that much.
    if (frameLimited_)
        dec->thread_type = FF_THREAD_SLICE;
    int result;
    {
        std::lock_guard lock(CodecLock);
        result = ff::avcodec_open2(dec, codec, nullptr);
    }
    if (result < 0) {
        DumpStreamMapping();
        std::string text = Format("Error while opening decoder for input stream #%d.%d (%s)", ist.FileIndex,
                                  ist.Index, MediaTypeName(dec->codec_type));
        Log(llError, text);
        Fail(text);
    }
    job_.AddOpenCodec(job_.OpenDecoderList, &ist, dec);
}

void TTranscoder::OpenDecoders()
{
    for (auto& p : ist_)
        if (p->DecodingNeeded)
            OpenDecoder(*p);
}

void TTranscoder::InitInputPts()
{
    for (auto& p : ist_) {
        TInputStream& ist = *p;
        AVRational rate = ist.Stream->avg_frame_rate;
        ist.Pts = 0;
        if (rate.num != 0 && rate.den != 0 && ist.Decoder) {
            // Pts starts behind zero by the decoder's reorder delay in microseconds. For example,
            // has_b_frames 2 at 25 fps gives 2 × 1000000 / 25 = 80000, so Pts is -80000. A
            // non-finite result leaves Pts at 0.
            double pts = static_cast<double>(ist.Decoder->has_b_frames) * 1000000.0 / av_q2d(rate);
            if (std::isfinite(pts))
                ist.Pts = -static_cast<int64_t>(std::nearbyint(pts));
        }
        ist.NextPts = NoPtsValue;
        ist.IsStart = 1;
    }
}

void TTranscoder::ApplyMetaDataMaps()
{
    for (const TMetadataMap& map : job_.MetadataMaps) {
        // Both indices are checked before any context is touched. The message prints them as
        // map_meta_data(out,in).
        if (map.OutFile < 0 || map.OutFile >= job_.OutputFileCount()) {
            DumpStreamMapping();
            std::string text =
                Format("Invalid output file index %d map_meta_data(%d,%d)", map.OutFile, map.OutFile, map.InFile);
            Log(llError, text);
            Fail(text);
        }
        if (map.InFile < 0 || map.InFile >= job_.InputFileCount()) {
            DumpStreamMapping();
            std::string text =
                Format("Invalid input file index %d map_meta_data(%d,%d)", map.InFile, map.OutFile, map.InFile);
            Log(llError, text);
            Fail(text);
        }
        AVFormatContext* out = OutputContext(map.OutFile);
        AVFormatContext* in = job_.InputFiles[map.InFile]->Context.get();
        AVDictionaryEntry* tag = nullptr;
        // An empty key with AV_DICT_IGNORE_SUFFIX walks every entry; flags 0 let input values
        // replace existing output keys.
        while ((tag = ff::av_dict_get(in->metadata, "", tag, AV_DICT_IGNORE_SUFFIX)))
            ff::av_dict_set(&out->metadata, tag->key, tag->value, 0);
    }
}

void TTranscoder::CopyAllChapters()
{
    // A joined output repeats one context; its chapters are added once per input.
    for (int i = 0; i < job_.InputFileCount(); ++i) {
        if (job_.InputFiles[i]->Context->nb_chapters == 0)
            continue;
        for (int o = 0; o < job_.OutputFileCount(); ++o) {
            // When joined, input i is copied only into output i.
            if (job_.Join && o != i)
                continue;
            CopyChapters(i, OutputContext(o));
        }
    }
}

void TTranscoder::CopyChapters(int inputIndex, AVFormatContext* os)
{
    AVFormatContext* is = job_.InputFiles[inputIndex]->Context.get();
    const AVRational us{1, 1000000};
    for (unsigned c = 0; c < is->nb_chapters; ++c) {
        AVChapter* in = is->chapters[c];
        // The start offset in the chapter's time base. For example, StartTime 10 s, offset 0, time
        // base 1/1000 gives tsOff 10000. A chapter from 5000 to 15000 becomes 0 to 5000, and one
        // ending before 10000 is skipped.
        int64_t tsOff = ff::av_rescale_q(job_.StartTime - job_.InputTsOffsets[inputIndex], us, in->time_base);
        int64_t rt = job_.RecordingTime == INT64_MAX ? INT64_MAX
                                                      : ff::av_rescale_q(job_.RecordingTime, us, in->time_base);
        if (in->end < tsOff)
            continue;
        // With a recording time of 30 s, rt is 30000, so a chapter starting after 40000 ends the
        // loop; no later chapter is copied.
        if (rt != INT64_MAX && in->start > rt + tsOff)
            break;
        // The new chapter stays owned by AVChapterPtr until it is released into the output's
        // array.
        AVChapterPtr out(static_cast<AVChapter*>(ff::av_mallocz(sizeof(AVChapter))));
        if (!out)
            Fail("av_mallocz fail");
        out->id = in->id;
        out->time_base = in->time_base;
        out->start = std::max<int64_t>(0, in->start - tsOff);
        out->end = std::min(rt, in->end - tsOff);
        AVDictionaryEntry* tag = nullptr;
        while ((tag = ff::av_dict_get(in->metadata, "", tag, AV_DICT_IGNORE_SUFFIX)))
            ff::av_dict_set(&out->metadata, tag->key, tag->value, 0);
        auto* grown = static_cast<AVChapter**>(
            ff::av_realloc_array(os->chapters, os->nb_chapters + 1, sizeof(AVChapter*)));
        if (!grown)
            Fail("av_realloc fail");
        os->chapters = grown;
        os->chapters[os->nb_chapters++] = out.release();
    }
}

void TTranscoder::WriteHeaders()
{
    bool allRtp = true;
    int written = 0;
    for (int i = 0; i < job_.OutputFileCount(); ++i) {
        // A joined run writes only the first output file's header.
        if (job_.Join && i > 0)
            break;
        // The file's bitstream filters are set up before its header is written.
        for (auto& ost : ost_)
            if (ost->FileIndex == i)
                InitBitstreamFilters(*ost->Shared);
        TOutputFile& file = OutputFile(i);
        int result = ff::avformat_write_header(file.Context.get(), file.HeaderOptions.Address());
        if (result < 0) {
            DumpStreamMapping();
            std::string text = Format("Could not write header for output file #%d (incorrect codec parameters ?)", i);
            Log(llError, text);
            Fail(text);
        }
        ++written;
        // One written file whose format is not "rtp" is enough to suppress the SDP.
        if (!file.Context->oformat || std::strcmp(file.Context->oformat->name, "rtp") != 0)
            allRtp = false;
    }
    // The SDP is logged only when at least one header was written and every written file is RTP.
    // Trailing CR, LF and spaces are trimmed first.
    if (written > 0 && allRtp) {
        std::vector<AVFormatContext*> contexts;
        for (int i = 0; i < job_.OutputFileCount(); ++i)
            contexts.push_back(OutputContext(i));
        char sdp[2048] = {};
        ff::av_sdp_create(contexts.data(), static_cast<int>(contexts.size()), sdp, sizeof sdp);
        std::string text(sdp);
        while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' '))
            text.pop_back();
        Log(llInfo, "SDP:\r\n" + text);
    }
}

void TTranscoder::DumpStreamMapping()
{
    for (int i = 0; i < job_.OutputFileCount(); ++i) {
        if (job_.Join && i > 0)
            break;
        AVFormatContext* oc = OutputContext(i);
        // The last argument 1 marks the context as an output in the dump.
        ff::av_dump_format(oc, i, oc->url ? oc->url : "", 1);
    }
    // A negative verbosity still dumps the formats but skips the stream list.
    if (job_.Verbose < 0)
        return;
    Log(llVerbose, std::string("Stream mapping:"));
    for (auto& p : ost_) {
        TOutputStream& ost = *p;
        if (ost.Stream == nullptr)
            continue;
        TInputStream& src = *ist_[ost.SourceIndex];
        std::string type = MediaTypeName(ost.Stream->codecpar->codec_type);
        // A joined run reports every output stream under file 0.
        Log(llVerbose, "  Stream #%d.%d -> #%d.%d (%s)", src.FileIndex, src.Index, job_.Join ? 0 : ost.FileIndex,
            ost.Index, type);
        if (ost.SyncIst && ost.SyncIst != &src)
            Log(llVerbose, " [sync #%d.%d (%s)]", ost.SyncIst->FileIndex, ost.SyncIst->Index, type);
    }
}

void TTranscoder::CloseEncoders()
{
    for (int n = 0; n < static_cast<int>(ost_.size()); ++n) {
        if (!IsFirstJoinRecord(n))
            break;
        TOutputStream& ost = *ost_[n];
        if (!ost.EncodingNeeded || !ost.Encoder)
            continue;
        // The statistics text is freed before the close, under this method's control.
        if (ost.Encoder->stats_in)
            ff::av_freep(&ost.Encoder->stats_in);
        // The lock is held per stream, across both the close and the removal from the open list.
        std::lock_guard lock(CodecLock);
        ff::avcodec_close(ost.Encoder);
        job_.RemoveOpenCodec(job_.OpenEncoderList, &ost);
    }
}

void TTranscoder::CloseDecoders()
{
    for (auto& p : ist_) {
        if (!p->DecodingNeeded)
            continue;
        std::lock_guard lock(CodecLock);
        ff::avcodec_close(p->Decoder);
        job_.RemoveOpenCodec(job_.OpenDecoderList, p.get());
    }
}

void TTranscoder::FreeTranscodeTables()
{
    // The stages' threads use the tables: they end first.
    CloseStages();
    // The open-codec lists point at these records: entries left there (after
    // a failure) are closed by the job through their contexts, not the records.
    for (auto& entry : job_.OpenEncoderList)
        entry.Stream = nullptr;
    for (auto& entry : job_.OpenDecoderList)
        entry.Stream = nullptr;
    fileTable_.clear();
    ost_.clear();
    ist_.clear();
}

}  // namespace tessaro
