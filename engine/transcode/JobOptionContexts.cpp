// The job's generic options: the option contexts, and the private options of
// the pending encoder and muxer for the names the generic contexts do not know.
#include "engine/transcode/CustomFFmpeg.h"
#include "engine/logger/FFLogger.h"

namespace tessaro {
namespace {

bool ClassKnows(const AVClass* const* cls, const std::string& name)
{
    return cls && *cls && ff::av_opt_find(const_cast<const AVClass**>(cls), name.c_str(), nullptr, 0,
                                          AV_OPT_SEARCH_FAKE_OBJ) != nullptr;
}

}  // namespace

void TCustomFFmpeg::AllocJobOptionContexts() {}

void TCustomFFmpeg::FreeJobOptionContexts() {}

bool TCustomFFmpeg::KeepPrivateOption(const std::string& name, const std::string& value)
{
    if (name.empty() || value.empty())
        return false;
    const std::pair<TMediaKind, const std::string*> pending[] = {
        {mkVideo, &VideoCodecName}, {mkAudio, &AudioCodecName}, {mkSubtitle, &SubtitleCodecName}};
    for (auto& [kind, codecName] : pending) {
        if (codecName->empty())
            continue;
        const AVCodec* encoder = ff::avcodec_find_encoder_by_name(codecName->c_str());
        if (encoder && ClassKnows(&encoder->priv_class, name)) {
            PendingCodecOptions[kind].Set(name.c_str(), value.c_str());
            return true;
        }
    }
    if (!FileFormatName.empty()) {
        const AVOutputFormat* format = ff::av_guess_format(FileFormatName.c_str(), nullptr, nullptr);
        if (format && ClassKnows(&format->priv_class, name)) {
            PendingFormatOptions.Set(name.c_str(), value.c_str());
            return true;
        }
    }
    return false;
}

bool TCustomFFmpeg::SetDefaultOption(const std::string& name, const std::string& value)
{
    return KeepPrivateOption(name, value);
}

bool TCustomFFmpeg::SetKindOption(TMediaKind kind, const std::string& name, const std::string& value)
{
    return false;
}

bool TCustomFFmpeg::ReadKindOptionInt(TMediaKind kind, const std::string& name, int64_t& value) const
{
    return false;
}

void TCustomFFmpeg::ApplyInputFormatOptions(AVFormatContext* context) {}
void TCustomFFmpeg::ApplyOutputFormatOptions(AVFormatContext* context) {}
void TCustomFFmpeg::ApplyDecoderOptions(AVCodecContext* context, TMediaKind kind) {}
void TCustomFFmpeg::ApplyEncoderOptions(AVCodecContext* context, TMediaKind kind) {}

namespace {

// Moves the entries of Source that Cls knows into Target.
void MoveKnown(TJobDictionary& source, const AVClass* const* cls, TJobDictionary& target, bool all)
{
    if (source.Count() == 0)
        return;
    TJobDictionary rest;
    AVDictionaryEntry* entry = nullptr;
    while ((entry = ff::av_dict_get(source.Get(), "", entry, AV_DICT_IGNORE_SUFFIX)))
        if (all || ClassKnows(cls, entry->key))
            target.Set(entry->key, entry->value);
        else
            rest.Set(entry->key, entry->value);
    source = std::move(rest);
}

}  // namespace

void TCustomFFmpeg::TakePendingCodecOptions(TMediaKind kind, const AVCodec* encoder, TJobDictionary& target)
{
    MoveKnown(PendingCodecOptions[kind], nullptr, target, true);
    if (encoder)
        MoveKnown(PendingUnresolvedOptions, &encoder->priv_class, target, false);
}

void TCustomFFmpeg::TakePendingFormatOptions(const AVOutputFormat* format, TJobDictionary& target)
{
    MoveKnown(PendingFormatOptions, nullptr, target, true);
    if (format)
        MoveKnown(PendingUnresolvedOptions, &format->priv_class, target, false);
}

}  // namespace tessaro
