// The job's generic options: the option contexts, and the private options of
// encoders and muxers that the chosen one receives when it is opened.
#include <algorithm>

#include "engine/transcode/CustomFFmpeg.h"

namespace tessaro {
namespace {

// True only when both pointers are non-null and the option exists on the class itself;
// AV_OPT_SEARCH_FAKE_OBJ lets the search run on the class pointer, without an allocated object.
bool ClassKnows(const AVClass* const* cls, const char* name)
{
    return cls && *cls &&
           ff::av_opt_find(const_cast<const AVClass**>(cls), name, nullptr, 0, AV_OPT_SEARCH_FAKE_OBJ) != nullptr;
}

// The entries of Kept that Cls knows, into Target.
void MoveKnown(const AVDictionaryPtr& kept, const AVClass* const* cls, TDictionaryOwner& target)
{
    // An empty key with AV_DICT_IGNORE_SUFFIX matches every entry; passing the previous entry
    // walks Kept in order until nullptr. Kept is only read: known entries are copied into Target,
    // and unknown ones are left out.
    const AVDictionaryEntry* entry = nullptr;
    while ((entry = ff::av_dict_get(kept.get(), "", entry, AV_DICT_IGNORE_SUFFIX)))
        if (ClassKnows(cls, entry->key))
            target.Set(entry->key, entry->value);
}

// Option flags of the copies into real contexts.
constexpr int DecodingFlag = AV_OPT_FLAG_DECODING_PARAM;
constexpr int EncodingFlag = AV_OPT_FLAG_ENCODING_PARAM;
// Video, audio and subtitle map to their option flag; data, attachment and any other kind give 0,
// so only the decoding or encoding flag then filters.
int KindFlag(TMediaKind kind)
{
    switch (kind) {
    case mkVideo: return AV_OPT_FLAG_VIDEO_PARAM;
    case mkAudio: return AV_OPT_FLAG_AUDIO_PARAM;
    case mkSubtitle: return AV_OPT_FLAG_SUBTITLE_PARAM;
    default: return 0;
    }
}

}  // namespace

void TCustomFFmpeg::AllocJobOptionContexts()
{
    // Freeing first lets a repeated call start over from freshly allocated contexts.
    FreeOptionContexts(OptionContexts);
    AllocOptionContexts(OptionContexts, SwsFlags);
}

void TCustomFFmpeg::FreeJobOptionContexts() { FreeOptionContexts(OptionContexts); }

bool TCustomFFmpeg::SetDefaultOption(const std::string& name, const std::string& value)
{
    // Without a format context, as before AllocJobOptionContexts, no option is accepted.
    if (!OptionContexts.Format)
        return false;
    return ::tessaro::SetDefaultOption(OptionContexts, name, value);
}

bool TCustomFFmpeg::SetKindOption(TMediaKind kind, const std::string& name, const std::string& value)
{
    // A kind outside 0..OptionKindCount-1, or one whose context is missing, yields nullptr and the
    // option is refused.
    AVCodecContext* context = kind >= 0 && kind < OptionKindCount ? OptionContexts.Codec[kind].get() : nullptr;
    // Empty names and empty values are refused before the library sees them.
    if (context == nullptr || name.empty() || value.empty())
        return false;
    // A rejected value is logged through the library's logger, and its name is not recorded.
    if (SetContextOption(OptionContexts, context, name, value) < 0) {
        ff::av_log(nullptr, AV_LOG_ERROR, "Invalid value \"%s\" for option \"%s\"\n", value.c_str(), name.c_str());
        return false;
    }
    // Names keeps each accepted name once, in the order first set; setting "b" after "b" adds
    // nothing.
    auto& names = OptionContexts.Names;
    if (std::find(names.begin(), names.end(), name) == names.end())
        names.push_back(name);
    return true;
}

bool TCustomFFmpeg::ReadKindOptionInt(TMediaKind kind, const std::string& name, int64_t& value) const
{
    AVCodecContext* context = kind >= 0 && kind < OptionKindCount ? OptionContexts.Codec[kind].get() : nullptr;
    // False when there is no context for the kind or the library cannot read the option as an
    // integer.
    return context && ff::av_opt_get_int(context, name.c_str(), 0, &value) >= 0;
}

void TCustomFFmpeg::ApplyInputFormatOptions(AVFormatContext* context)
{
    // Input and output formats draw on the same format context; only the decoding or encoding flag
    // tells which options are copied.
    ApplyOptionContexts(OptionContexts, context, OptionContexts.Format.get(), DecodingFlag);
}

void TCustomFFmpeg::ApplyOutputFormatOptions(AVFormatContext* context)
{
    ApplyOptionContexts(OptionContexts, context, OptionContexts.Format.get(), EncodingFlag);
}

void TCustomFFmpeg::ApplyDecoderOptions(AVCodecContext* context, TMediaKind kind)
{
    // Kind indexes OptionContexts.Codec directly, so it must be a valid index; the mask joins the
    // kind's flag with the decoding flag.
    ApplyOptionContexts(OptionContexts, context, OptionContexts.Codec[kind].get(), KindFlag(kind) | DecodingFlag);
}

void TCustomFFmpeg::ApplyEncoderOptions(AVCodecContext* context, TMediaKind kind)
{
    // Same source as for decoders, but filtered by the encoding flag.
    ApplyOptionContexts(OptionContexts, context, OptionContexts.Codec[kind].get(), KindFlag(kind) | EncodingFlag);
}

void TCustomFFmpeg::TakePendingCodecOptions(TMediaKind kind, const AVCodec* encoder, TDictionaryOwner& target)
{
    // Nothing is taken without an encoder or before the contexts exist; only the options the
    // encoder's private class knows reach Target.
    if (encoder && OptionContexts.Format)
        MoveKnown(CodecPrivateOptions(OptionContexts, kind), &encoder->priv_class, target);
}

void TCustomFFmpeg::TakePendingFormatOptions(const AVOutputFormat* format, TDictionaryOwner& target)
{
    // The muxer's counterpart: only options its private class knows are copied.
    if (format && OptionContexts.Format)
        MoveKnown(FormatPrivateOptions(OptionContexts), &format->priv_class, target);
}

}  // namespace tessaro
