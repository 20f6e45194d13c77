// Set-up of the stream tables: which input stream feeds each output stream,
// and how each output stream is prepared (stream copy or encoding).
#include <cmath>

#include "engine/codec/DisplayRotation.h"
#include "engine/codec/MediaBounds.h"
#include "engine/transcode/pipeline/OutputColour.h"
#include "engine/transcode/pipeline/PictureFit.h"
#include "engine/transcode/pipeline/Transcoder.h"
#include "engine/transcode/pipeline/VideoFrameOps.h"

namespace tessaro {
namespace {

constexpr int DiscardAll = AVDISCARD_ALL;  // 48

// Every program with the id is searched, not just the first one found.
bool StreamInProgram(AVFormatContext* ic, int programId, int streamIndex)
{
    for (unsigned p = 0; p < ic->nb_programs; ++p) {
        AVProgram* program = ic->programs[p];
        if (program->id != programId)
            continue;
        for (unsigned k = 0; k < program->nb_stream_indexes; ++k)
            if (static_cast<int>(program->stream_index[k]) == streamIndex)
                return true;
    }
    return false;
}

// A stream that can feed an output stream of the kind: a cover picture is no video.
bool OfKind(const AVStream* stream, AVMediaType type)
{
    return stream->codecpar->codec_type == type && !(type == AVMEDIA_TYPE_VIDEO && IsAttachedPicture(stream));
}

// A stream's parameters are usable when a decoder could start from them.
bool UsableParameters(const AVCodecParameters* par)
{
    switch (par->codec_type) {
    case AVMEDIA_TYPE_VIDEO:
        return par->width > 0 && par->height > 0 && par->format >= 0;
    case AVMEDIA_TYPE_AUDIO:
        return par->sample_rate > 0 && par->ch_layout.nb_channels > 0 && par->format >= 0;
    default:
        // Other kinds, subtitles among them, need only a known codec.
        return par->codec_id != AV_CODEC_ID_NONE;
    }
}

}  // namespace

void TTranscoder::BuildInputStreamTable()
{
    // The first pass sizes the table: each file's streams take a run starting at IstIndex, so
    // files of 2 and 3 streams start at 0 and 2, 5 streams in all.
    const int fileCount = job_.InputFileCount();
    fileTable_.assign(fileCount, {});
    int total = 0;
    for (int f = 0; f < fileCount; ++f) {
        fileTable_[f].IstIndex = total;
        fileTable_[f].StreamCount = static_cast<int>(job_.InputFiles[f]->Context->nb_streams);
        total += fileTable_[f].StreamCount;
    }
    ist_.clear();
    // The pushes follow file order then stream order, so each TableIndex equals IstIndex + stream
    // index.
    ist_.reserve(total);
    for (int f = 0; f < fileCount; ++f) {
        TInputFile& input = *job_.InputFiles[f];
        for (int s = 0; s < fileTable_[f].StreamCount; ++s) {
            auto ist = std::make_unique<TInputStream>();
            ist->TableIndex = static_cast<int>(ist_.size());
            ist->FileIndex = f;
            ist->Index = s;
            ist->Stream = input.Context->streams[s];
            // The file's decoder list grows to cover every stream; decoders already there are
            // kept.
            if (static_cast<size_t>(s) >= input.Decoders.size())
                input.Decoders.resize(s + 1);
            if (!input.Decoders[s]) {
                // A decoder context of our own, from the stream's parameters.
                input.Decoders[s].reset(ff::avcodec_alloc_context3(nullptr));
                if (!input.Decoders[s])
                    Fail("av_mallocz fail");
                ff::avcodec_parameters_to_context(input.Decoders[s].get(), ist->Stream->codecpar);
            }
            ist->Decoder = input.Decoders[s].get();
            if (static_cast<size_t>(s) < input.ForcedDecoders.size())
                ist->ForcedDecoder = input.ForcedDecoders[s];
            // Discard 1 marks the stream unclaimed; MapOutputStreams sets it to 0 for each source
            // it picks, and FindSourceStream's scoring only considers streams still at 1.
            ist->Discard = 1;
            if (ist->Stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
                ist->Rotation = DisplayRotationClockwise(ist->Stream);
            ist->FilteredFrame.reset(ff::av_frame_alloc());
            if (!ist->FilteredFrame)
                Fail("av_mallocz fail");
            // With RateEmu each stream records the wall-clock time it starts from.
            if (job_.RateEmu)
                ist->Start = ff::av_gettime();
            ist_.push_back(std::move(ist));
        }
    }
}

void TTranscoder::BuildOutputStreamTable()
{
    int total = 0;
    for (int i = 0; i < job_.OutputFileCount(); ++i) {
        AVFormatContext* oc = OutputContext(i);
        // An output with no streams is fatal, after its layout is dumped to the log.
        if (oc->nb_streams == 0) {
            ff::av_dump_format(oc, i, oc->url ? oc->url : "", 1);
            Fail(Format("Output file #%d does not contain any stream", i));
        }
        // streamsPerFile_ comes from file 0 only.
        if (i == 0)
            streamsPerFile_ = static_cast<int>(oc->nb_streams);
        total += static_cast<int>(oc->nb_streams);
    }
    const auto& maps = job_.StreamMaps;
    // Maps are all or nothing: one per output stream across all files, in order.
    if (!maps.empty() && static_cast<int>(maps.size()) != total)
        Fail("Number of stream maps must match number of output streams");
    for (const TStreamMap& map : maps) {
        // Every source and sync entry is checked before anything is built, so later lookups index
        // fileTable_ and ist_ without checks.
        if (map.FileIndex < 0 || map.FileIndex >= job_.InputFileCount() || map.StreamIndex < 0 ||
            map.StreamIndex >= fileTable_[map.FileIndex].StreamCount)
            Fail(Format("Could not find input stream #%d.%d", map.FileIndex, map.StreamIndex));
        if (map.SyncFileIndex < 0 || map.SyncFileIndex >= job_.InputFileCount() || map.SyncStreamIndex < 0 ||
            map.SyncStreamIndex >= fileTable_[map.SyncFileIndex].StreamCount)
            Fail(Format("Could not find sync stream #%d.%d", map.SyncFileIndex, map.SyncStreamIndex));
    }
    ost_.clear();
    ost_.reserve(total);
    // One record per output stream, in file order then stream order, the same order in which n
    // walks in MapOutputStreams.
    for (int n = 0; n < total; ++n)
        ost_.push_back(std::make_unique<TOutputStream>());
    // Mapping comes first, since set-up reads each record's source, sync stream and shared state.
    MapOutputStreams();
    SetupOutputStreams();
}

int TTranscoder::FindSourceStream(int fileIndex, AVMediaType type)
{
    // Score: the library's own pick 2, usable parameters 1, else 0.
    int found = -1;
    int bestScore = -1;
    // The library's best stream per file is cached; -2 marks "not yet asked", as
    // av_find_best_stream answers with an index or a negative error.
    std::vector<int> bestOfFile(job_.InputFileCount(), -2);
    for (int j = 0; j < static_cast<int>(ist_.size()); ++j) {
        TInputStream& ist = *ist_[j];
        AVFormatContext* ic = job_.InputFiles[ist.FileIndex]->Context.get();
        // With a program id set, only that program's streams count; in join mode, only streams of
        // the output's own file.
        bool skip = job_.ProgramID != 0 && !StreamInProgram(ic, job_.ProgramID, ist.Index);
        if (ist.Discard != 1 || ist.Stream->discard == DiscardAll || skip ||
            !OfKind(ist.Stream, type) || (job_.Join && ist.FileIndex != fileIndex))
            continue;
        if (bestOfFile[ist.FileIndex] == -2)
            bestOfFile[ist.FileIndex] = ff::av_find_best_stream(ic, type, -1, -1, nullptr, 0);
        // The library's pick scores 2 and beats any other stream; among streams with usable
        // parameters the first stays, since only a strictly higher score replaces it.
        int score = bestOfFile[ist.FileIndex] == ist.Index ? 2 : UsableParameters(ist.Stream->codecpar) ? 1 : 0;
        if (score > bestScore) {
            bestScore = score;
            found = j;
        }
    }
    // When nothing scored, any stream of the kind that the demuxer does not discard is taken, even
    // one already claimed; the loop keeps the last such stream.
    if (found < 0 && job_.ProgramID == 0 && !job_.Join) {
        for (int j = 0; j < static_cast<int>(ist_.size()); ++j) {
            TInputStream& ist = *ist_[j];
            if (OfKind(ist.Stream, type) && ist.Stream->discard != DiscardAll)
                found = j;
        }
    }
    return found;
}

void TTranscoder::MapOutputStreams()
{
    const auto& maps = job_.StreamMaps;
    int n = 0;
    for (int k = 0; k < job_.OutputFileCount(); ++k) {
        TOutputFile& file = OutputFile(k);
        AVFormatContext* oc = file.Context.get();
        for (int i = 0; i < static_cast<int>(oc->nb_streams); ++i, ++n) {
            TOutputStream& ost = *ost_[n];
            ost.FileIndex = k;
            ost.Index = i;
            ost.Stream = oc->streams[i];
            AVMediaType type = ost.Stream->codecpar->codec_type;
            // The encoder comes from the file's stream set-up; a stream of unknown type takes its
            // type from that encoder.
            if (static_cast<size_t>(i) < file.Streams.size() && file.Streams[i].Encoder) {
                ost.Encoder = file.Streams[i].Encoder.get();
                if (type == AVMEDIA_TYPE_UNKNOWN)
                    type = ost.Encoder->codec_type;
            }
            if (!maps.empty()) {
                const TStreamMap& map = maps[n];
                ost.SourceIndex = fileTable_[map.FileIndex].IstIndex + map.StreamIndex;
                AVMediaType srcType = ist_[ost.SourceIndex]->Stream->codecpar->codec_type;
                // A map must join streams of the same kind; a mismatch dumps the output and fails.
                if (srcType != type) {
                    ff::av_dump_format(oc, k, oc->url ? oc->url : "", 1);
                    Fail(Format("Codec type mismatch for mapping #%d.%d (%s) -> #%d.%d (%s)", map.FileIndex,
                                map.StreamIndex, MediaTypeName(srcType), k, i, MediaTypeName(type)));
                }
            } else {
                int found = FindSourceStream(k, type);
                if (found < 0) {
                    ff::av_dump_format(oc, k, oc->url ? oc->url : "", 1);
                    Fail(Format("Could not find input stream matching output stream #%d.%d (%s)", k, i,
                                MediaTypeName(type)));
                }
                ost.SourceIndex = found;
            }
            // Marks the source as claimed, so later automatic picks pass it over.
            ist_[ost.SourceIndex]->Discard = 0;
            if (!maps.empty()) {
                const TStreamMap& map = maps[n];
                ost.SyncIst = ist_[fileTable_[map.SyncFileIndex].IstIndex + map.SyncStreamIndex].get();
            } else {
                // Without maps, each stream syncs to its own source.
                ost.SyncIst = ist_[ost.SourceIndex].get();
            }
            // Reported 1 lets the stream be picked as the main stream of the progress line.
            ost.Reported = 1;
        }
    }
    // The records of one stream share its encoder and clock; in join mode the
    // records of every file point at the same stream.
    std::vector<std::shared_ptr<TOutputShared>> shared;
    // Records are grouped by AVStream pointer: the first record of a stream creates the shared
    // state from its own file, encoder and set-up, and later records with that stream reuse it.
    for (auto& ost : ost_) {
        std::shared_ptr<TOutputShared> found;
        for (auto& s : shared)
            if (s->Stream == ost->Stream)
                found = s;
        if (!found) {
            found = std::make_shared<TOutputShared>();
            found->Context = OutputContext(ost->FileIndex);
            found->Stream = ost->Stream;
            found->Encoder = ost->Encoder;
            found->Packet.reset(ff::av_packet_alloc());
            if (!found->Packet)
                Fail("av_mallocz fail");
            TOutputFile& file = OutputFile(ost->FileIndex);
            // Setup stays null when the file has no set-up entry for this stream index.
            if (static_cast<size_t>(ost->Index) < file.Streams.size())
                found->Setup = &file.Streams[ost->Index];
            shared.push_back(found);
        }
        ost->Shared = found;
    }
}

void TTranscoder::SetupOutputStreams()
{
    for (int n = 0; n < static_cast<int>(ost_.size()); ++n) {
        TOutputStream& ost = *ost_[n];
        TInputStream& ist = *ist_[ost.SourceIndex];
        // Join records after the first file's share what those set up, except
        // what depends on their own source (scaling, filters, resampling).
        const bool first = IsFirstJoinRecord(n);
        // Only the first record copies metadata, disposition and decoder traits, since join
        // records after it would write onto the same stream again.
        if (first) {
            AVDictionary*& out = ost.Stream->metadata;
            // A language already set on the output is kept; every other source tag overwrites the
            // output's tag of the same key.
            bool hadLanguage = ff::av_dict_get(out, "language", nullptr, 0) != nullptr;
            AVDictionaryEntry* tag = nullptr;
            while ((tag = ff::av_dict_get(ist.Stream->metadata, "", tag, AV_DICT_IGNORE_SUFFIX))) {
                if (hadLanguage && std::string(tag->key) == "language")
                    continue;
                ff::av_dict_set(&out, tag->key, tag->value, 0);
            }
            ost.Stream->disposition = ist.Stream->disposition;
            if (ost.Encoder) {
                // Bit depth and chroma siting pass to the encoder; SetupEncoder clears
                // bits_per_raw_sample again when it converts the picture itself.
                ost.Encoder->bits_per_raw_sample = ist.Decoder->bits_per_raw_sample;
                ost.Encoder->chroma_sample_location = ist.Decoder->chroma_sample_location;
            }
        }
        // Stream copy follows the set-up; without a set-up, a record with no encoder is a copy.
        const bool copy = ost.Shared->Setup ? ost.Shared->Setup->StreamCopy : ost.Encoder == nullptr;
        if (copy) {
            // Copy parameters are written once per stream, by the first record.
            if (first)
                SetupStreamCopy(ost, ist);
        } else {
            if (!ost.Encoder)
                Fail("invalid codec_type of output stream");
            SetupEncoder(ost, ist, n);
        }
        if (ost.Encoder && ost.Encoder->codec_type == AVMEDIA_TYPE_VIDEO && !copy) {
            // Worst-case bytes for one encoded picture, 6 per pixel plus 200: 1920x1080 gives
            // 12,441,800. The job's buffer size only ever grows.
            int needed = ost.Encoder->width * ost.Encoder->height * 6 + 200;
            if (needed > job_.BitBufferSize)
                job_.BitBufferSize = needed;
        }
    }
}

void TTranscoder::SetupStreamCopy(TOutputStream& ost, TInputStream& ist)
{
    AVCodecParameters* par = ost.Stream->codecpar;
    const AVCodecParameters* ipar = ist.Stream->codecpar;
    const AVMediaType type = ipar->codec_type;
    // Any volume other than 256 needs decoded samples, which a copy never has.
    if (type == AVMEDIA_TYPE_AUDIO && job_.AudioVolume != 256)
        Fail("-acodec copy and -vol are incompatible (frames are not decoded)");
    if (type == AVMEDIA_TYPE_VIDEO) {
        if (job_.HookCallback)
            Fail("-vcodec copy and CustomHook are incompatible (frames are not decoded)");
        if (job_.UsingVHook)
            Fail("-vcodec copy and -vhook are incompatible (frames are not decoded)");
        uint8_t flags;
        {
            // PreviewFlags is read under the preview lock, and only the local copy is tested.
            std::lock_guard lock(PreviewLock());
            flags = job_.PreviewFlags;
        }
        if (flags != 0)
            Fail("-vcodec copy and PostHooks are incompatible (frames are not decoded)");
    }
    if (type != AVMEDIA_TYPE_AUDIO && type != AVMEDIA_TYPE_VIDEO && type != AVMEDIA_TYPE_SUBTITLE)
        Fail("invalid codec_type of output stream");

    // A tag the output already has, or failing that the encoder's, is preferred to the source's.
    uint32_t wantedTag = par->codec_tag;
    if (wantedTag == 0 && ost.Encoder)
        wantedTag = ost.Encoder->codec_tag;
    // Copies the extradata too: the output owns its own bytes.
    if (ff::avcodec_parameters_copy(par, ipar) < 0)
        Fail("av_mallocz fail");
    // With no tag asked for, the source's tag is kept when the muxer has no table, when that tag
    // maps back to the same codec in it, or when the muxer has no tag for the codec; otherwise the
    // tag stays 0.
    if (wantedTag == 0) {
        const AVOutputFormat* format = ost.Shared->Context->oformat;
        const AVCodecTag* const* table = format ? format->codec_tag : nullptr;
        unsigned tag = 0;
        if (!table || ff::av_codec_get_id(table, ipar->codec_tag) == ipar->codec_id ||
            !ff::av_codec_get_tag2(table, ipar->codec_id, &tag))
            wantedTag = ipar->codec_tag;
    }
    par->codec_tag = wantedTag;
    // The packets keep their source timing, so the output stream takes the source's time base.
    ost.Stream->time_base = ist.Stream->time_base;
    if (type == AVMEDIA_TYPE_AUDIO) {
        if ((par->block_align == 1 && par->codec_id == AV_CODEC_ID_MP3) || par->codec_id == AV_CODEC_ID_AC3)
            par->block_align = 0;
    }
    ost.Stream->avg_frame_rate = ist.Stream->avg_frame_rate;
    ost.Stream->r_frame_rate = ist.Stream->r_frame_rate;
    ost.Stream->sample_aspect_ratio = ist.Stream->sample_aspect_ratio;
    // EncodingNeeded 0 marks the record as a copy.
    ost.EncodingNeeded = 0;
}

void TTranscoder::SetupEncoder(TOutputStream& ost, TInputStream& ist, int streamNumber)
{
    AVCodecContext* enc = ost.Encoder;
    AVCodecContext* icodec = ist.Decoder;
    const bool first = IsFirstJoinRecord(streamNumber);
    switch (enc->codec_type) {
    case AVMEDIA_TYPE_AUDIO: {
        // Resampled to the output's rate, a claim of a few samples a second
        // would become hours of sound.
        if (icodec->sample_rate != 0 && !SampleRateConvertible(icodec->sample_rate))
            RefuseInputStream(ist, SampleRateRefusal(icodec->sample_rate, false));
        // Audio defaults are filled once per stream: the first record's choices hold for every
        // join record.
        if (first) {
            if (enc->sample_rate <= 0)
                enc->sample_rate = job_.AudioSampleRate;
            if (enc->ch_layout.nb_channels <= 0) {
                // Channels come from the job's count, else the source's, else 2, as the default
                // layout of that count.
                int channels = job_.AudioChannels > 0 ? job_.AudioChannels : icodec->ch_layout.nb_channels;
                ff::av_channel_layout_default(&enc->ch_layout, channels > 0 ? channels : 2);
            } else if (enc->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
                // A layout known only by its count becomes the default layout.
                int channels = enc->ch_layout.nb_channels;
                ff::av_channel_layout_uninit(&enc->ch_layout);
                ff::av_channel_layout_default(&enc->ch_layout, channels);
            }
            if (enc->sample_fmt == AV_SAMPLE_FMT_NONE) {
                const AVCodec* codec = ost.Shared->Setup ? ost.Shared->Setup->Codec : nullptr;
                if (!codec)
                    codec = ff::avcodec_find_encoder(enc->codec_id);
                // The codec's first listed sample format, else signed 16-bit.
                enc->sample_fmt = codec && codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
            }
            // A missing time base becomes one tick per sample, e.g. 1/48000.
            if (enc->time_base.num <= 0 || enc->time_base.den <= 0)
                enc->time_base = AVRational{1, enc->sample_rate};
        }
        // Resampling is needed when the rates differ or when AudioSyncMethod is above 1.
        ost.AudioResample = enc->sample_rate != icodec->sample_rate || job_.AudioSyncMethod > 1;
        ost.EncodingNeeded = 1;
        ist.DecodingNeeded = 1;
        break;
    }
    case AVMEDIA_TYPE_VIDEO: {
        if (enc->pix_fmt == AV_PIX_FMT_NONE)
            Fail("Video pixel format is unknown, stream cannot be encoded");
        // A missing frame rate is the inverse of the time base: 1/25 gives 25/1.
        if (first && (enc->framerate.num == 0 || enc->framerate.den == 0) && enc->time_base.num > 0)
            enc->framerate = AVRational{enc->time_base.den, enc->time_base.num};
        if (first) {
            // Sub-sampled chroma needs whole chroma samples: an odd size
            // (an odd source) is scaled to the even size below it.
            const AVPixFmtDescriptor* desc = ff::av_pix_fmt_desc_get(enc->pix_fmt);
            // For example, 4:2:0 at 1279x721 becomes 1278x720; a size of 1 is left as it is.
            if (desc && desc->log2_chroma_w > 0 && (enc->width & 1) && enc->width > 1)
                enc->width &= ~1;
            if (desc && desc->log2_chroma_h > 0 && (enc->height & 1) && enc->height > 1)
                enc->height &= ~1;
        }
        // Everything after the decoder works on the upright picture.
        PrepareUpright(ist);
        // From here on, size and format are those after the turn: a 1920x1080 source turned 90
        // counts as 1080x1920.
        const int srcW = ist.UprightWidth, srcH = ist.UprightHeight, srcFmt = ist.UprightFormat;
        if (PictureSizeTooLarge(srcW, srcH))
            RefuseInputStream(ist, PictureSizeRefusal(srcW, srcH));
        const TColourDescription srcColour = SourceColour(ist);
        if (first) {
            // The output's colours, tagged on the encoder; colours asked for
            // by option stay.
            const AVOutputFormat* muxer = ost.Shared->Context ? ost.Shared->Context->oformat : nullptr;
            // Each colour field that the options left unspecified takes the chosen value; fields
            // already set stay.
            const TOutputColour chosen = ChooseOutputColour(srcColour, enc->pix_fmt, enc->height, enc->color_range,
                                                            enc->codec_id, muxer ? muxer->name : nullptr);
            if (enc->colorspace == AVCOL_SPC_UNSPECIFIED)
                enc->colorspace = chosen.Colour.Matrix;
            if (enc->color_primaries == AVCOL_PRI_UNSPECIFIED)
                enc->color_primaries = chosen.Colour.Primaries;
            if (enc->color_trc == AVCOL_TRC_UNSPECIFIED)
                enc->color_trc = chosen.Colour.Transfer;
        }
        ost.OutputColour = TColourDescription{enc->colorspace, enc->color_primaries, enc->color_trc, enc->color_range};
        const bool outFull = video_ops::FullRangeOutput(enc->pix_fmt, enc->color_range);
        const bool yuvToYuv = video_ops::IsYuv(enc->pix_fmt) && video_ops::IsYuv(srcFmt);
        // Levels change between full-range and limited-range YUV, values
        // between two matrices, light between HDR and SDR.
        const bool levels = yuvToYuv && ist.UprightFullRange != outFull;
        const bool matrix = yuvToYuv && !SameMatrixCoefficients(srcColour.Matrix, ost.OutputColour.Matrix);
        const bool toSdr = IsHdrTransfer(srcColour.Transfer) && !IsHdrTransfer(ost.OutputColour.Transfer);
        ost.VideoCrop = (job_.CropTop + job_.CropBottom + job_.CropLeft + job_.CropRight) != 0;
        ost.VideoPad = (job_.PadTop + job_.PadBottom + job_.PadLeft + job_.PadRight) != 0;
        // Conversion is needed unless the picture after crop and pad fits the encoder exactly and
        // no level, matrix or HDR-to-SDR change is due; 1080 rows cropped 8 top and bottom into a
        // 1064-row encoder of the same width and format need none.
        ost.VideoResample = enc->width != srcW - job_.CropLeft - job_.CropRight + job_.PadLeft + job_.PadRight ||
                            enc->height != srcH - job_.CropTop - job_.CropBottom + job_.PadTop + job_.PadBottom ||
                            enc->pix_fmt != srcFmt || levels || matrix || toSdr;
        if (ost.VideoCrop) {
            ost.TopBand = ost.OriginalTopBand = job_.CropTop;
            ost.BottomBand = ost.OriginalBottomBand = job_.CropBottom;
            ost.LeftBand = ost.OriginalLeftBand = job_.CropLeft;
            ost.RightBand = ost.OriginalRightBand = job_.CropRight;
        }
        ost.TopPad = job_.PadTop;
        ost.BottomPad = job_.PadBottom;
        ost.LeftPad = job_.PadLeft;
        ost.RightPad = job_.PadRight;
        // The pad colour is given in full-range levels.
        video_ops::PadColourInRange(job_.PadColorY, job_.PadColorU, job_.PadColorV, outFull, ost.PadY, ost.PadU,
                                    ost.PadV);
        ost.OriginalHeight = srcH;
        ost.OriginalWidth = srcW;
        // The size reaching the converter is the upright picture less the crop bands.
        ost.ResampleHeight = srcH - ost.TopBand - ost.BottomBand;
        ost.ResampleWidth = srcW - ost.LeftBand - ost.RightBand;
        ost.ResamplePixFmt = srcFmt;
        // An unknown pixel aspect counts as square.
        ost.ResampleAspect = ist.UprightPixelAspect.num > 0 ? ist.UprightPixelAspect : AVRational{1, 1};
        ost.ResampleColour = srcColour;
        // Without video filters, the picture conversion is set up here, and the copied source bit
        // depth is dropped because it no longer describes the converted picture.
        if (ost.VideoResample && !job_.UseVideoFilters) {
            SetUpPictureConversion(ost, ist, ost.ResampleWidth, ost.ResampleHeight, srcFmt, ost.ResampleAspect,
                                   srcColour);
            enc->bits_per_raw_sample = 0;
        }
        ost.EncodingNeeded = 1;
        ist.DecodingNeeded = 1;
        job_.LastErrMsg.clear();
        // LastErrMsg is cleared first, so any message present after ConfigureFilters comes from
        // this call.
        if (job_.UseVideoFilters && ConfigureFilters(ist, ost) != 0) {
            if (!job_.LastErrMsg.empty())
                Fail("Error opening filters: " + job_.LastErrMsg);
            Fail("Error opening filters!");
        }
        {
            // Pictures fitted with the letterbox's arithmetic are fitted so again when they change.
            const TPictureFit fit = FitPicture(ost.ResampleWidth, ost.ResampleHeight, ost.ResampleAspect,
                                               enc->width, enc->height, enc->sample_aspect_ratio);
            // True only when the pads asked for equal FitPicture's bars for this picture and
            // encoder, as with a letterboxed picture.
            ost.RefitsPicture = fit == TPictureFit{ost.TopPad, ost.BottomPad, ost.LeftPad, ost.RightPad};
        }
        break;
    }
    case AVMEDIA_TYPE_SUBTITLE:
        // Subtitle encoders want a clock; the source's serves.
        if (first && (enc->time_base.num <= 0 || enc->time_base.den <= 0))
            enc->time_base = ist.Stream->time_base;
        ost.EncodingNeeded = 1;
        ist.DecodingNeeded = 1;
        break;
    default:
        Fail("invalid codec_type of output stream");
    }
    // Pass logs are opened once per stream, by the first record, and only for encoded streams with
    // a pass flag.
    if (first && ost.EncodingNeeded && (enc->flags & (AV_CODEC_FLAG_PASS1 | AV_CODEC_FLAG_PASS2)))
        OpenPassLogFile(streamNumber, ost);
}

void TTranscoder::PrepareUpright(TInputStream& ist)
{
    // Computed once per input stream; a positive UprightWidth shows it is done, so several outputs
    // of one source share the result and the turner.
    if (ist.UprightWidth > 0)
        return;
    const AVCodecContext* dec = ist.Decoder;
    // The container's pixel aspect wins over the bitstream's, as players take it.
    AVRational aspect = ist.Stream->sample_aspect_ratio.num > 0 ? ist.Stream->sample_aspect_ratio
                                                                : dec->sample_aspect_ratio;
    // Only YUV sources can count as full-range here; any other format counts as not full-range.
    ist.UprightFullRange = video_ops::IsYuv(dec->pix_fmt) &&
                           video_ops::FullRangeOutput(dec->pix_fmt, dec->color_range);
    UprightSize(ist.Rotation, dec->width, dec->height, ist.UprightWidth, ist.UprightHeight);
    ist.UprightPixelAspect = UprightPixelAspect(ist.Rotation, aspect);
    ist.UprightFormat = dec->pix_fmt;
    // An upright source needs no turner and keeps the decoder's format.
    if (ist.Rotation == 0)
        return;
    ist.Turner = std::make_unique<TPictureTurner>(ist.Rotation);
    if (!ist.Turner->Configure(dec->width, dec->height, dec->pix_fmt, aspect))
        Fail(Format("Cannot turn the pictures of input stream #%d.%d upright", ist.FileIndex, ist.Index));
    // The turner's graph may settle on another layout, so later stages take its output format.
    ist.UprightFormat = ist.Turner->OutputFormat();
}

}  // namespace tessaro
