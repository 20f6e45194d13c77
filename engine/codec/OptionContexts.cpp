#include "engine/codec/OptionContexts.h"

#include "engine/logger/FFLogger.h"
#include "platform/core/Exceptions.h"

namespace tessaro {
namespace {

// The parameter flag of each kind; 0 matches every option.
constexpr int KindParamFlags[OptionKindCount] = {AV_OPT_FLAG_VIDEO_PARAM, AV_OPT_FLAG_AUDIO_PARAM, 0,
                                                 AV_OPT_FLAG_SUBTITLE_PARAM, 0};

constexpr size_t MaxOptionValueLength = 256;

std::string Trimmed(const std::string& s)
{
    size_t first = 0, last = s.size();
    while (first < last && static_cast<unsigned char>(s[first]) <= ' ')
        ++first;
    while (last > first && static_cast<unsigned char>(s[last - 1]) <= ' ')
        --last;
    return s.substr(first, last - first);
}

enum class TSetResult { NotFound, Set, Rejected };

// Sets Name on Obj when Obj has such an option (with Flags among its flags).
TSetResult TrySet(void* obj, const std::string& name, const std::string& value, int flags,
                  const AVOption** found)
{
    if (obj == nullptr)
        return TSetResult::NotFound;
    const AVOption* option = ff::av_opt_find(obj, name.c_str(), nullptr, flags, 0);
    if (option == nullptr)
        return TSetResult::NotFound;
    *found = option;
    return ff::av_opt_set(obj, name.c_str(), value.c_str(), 0) < 0 ? TSetResult::Rejected : TSetResult::Set;
}

bool HasPrivateOption(const AVClass* const* privClass, const std::string& name)
{
    return privClass != nullptr && *privClass != nullptr &&
           ff::av_opt_find(const_cast<const AVClass**>(privClass), name.c_str(), nullptr, 0,
                           AV_OPT_SEARCH_FAKE_OBJ) != nullptr;
}

void DictSet(AVDictionaryPtr& dictionary, const std::string& name, const std::string& value)
{
    AVDictionary* raw = dictionary.release();
    ff::av_dict_set(&raw, name.c_str(), value.c_str(), 0);
    dictionary.reset(raw);
}

int KindOf(AVMediaType type)
{
    return type >= 0 && type < OptionKindCount ? static_cast<int>(type) : -1;
}

// Keeps Name for the encoders and muxers that have it as a private option.
bool KeepPrivateOption(TOptionContexts& contexts, const std::string& name, const std::string& value)
{
    bool kinds[OptionKindCount] = {};
    void* iterator = nullptr;
    while (const AVCodec* codec = ff::av_codec_iterate(&iterator)) {
        int kind = KindOf(codec->type);
        if (kind >= 0 && !kinds[kind] && ff::av_codec_is_encoder(codec) && HasPrivateOption(&codec->priv_class, name))
            kinds[kind] = true;
    }
    bool muxer = false;
    iterator = nullptr;
    while (const AVOutputFormat* format = ff::av_muxer_iterate(&iterator)) {
        if (HasPrivateOption(&format->priv_class, name)) {
            muxer = true;
            break;
        }
    }
    bool kept = muxer;
    for (int kind = 0; kind < OptionKindCount; ++kind) {
        if (kinds[kind]) {
            DictSet(contexts.CodecPrivate[kind], name, value);
            kept = true;
        }
    }
    if (muxer)
        DictSet(contexts.FormatPrivate, name, value);
    return kept;
}

AVDictionary* CopyOf(const AVDictionaryPtr& dictionary)
{
    AVDictionary* copy = nullptr;
    if (dictionary)
        ff::av_dict_copy(&copy, dictionary.get(), 0);
    return copy;
}

}  // namespace

void InitOptionContexts(TOptionContexts& contexts)
{
    contexts = TOptionContexts{};
}

void AllocOptionContexts(TOptionContexts& contexts, int scalerFlags)
{
    for (int kind = 0; kind < OptionKindCount; ++kind) {
        contexts.Codec[kind].reset(ff::avcodec_alloc_context3(nullptr));
        if (contexts.Codec[kind])
            contexts.Codec[kind]->codec_type = static_cast<AVMediaType>(kind);
    }
    contexts.Format.reset(ff::avformat_alloc_context());
    contexts.Scaler.reset(ff::sws_getContext(16, 16, static_cast<AVPixelFormat>(0), 16, 16,
                                             static_cast<AVPixelFormat>(0), scalerFlags, nullptr, nullptr, nullptr));
}

void FreeOptionContexts(TOptionContexts& contexts)
{
    for (int kind = 0; kind < OptionKindCount; ++kind) {
        contexts.Codec[kind].reset();
        contexts.CodecPrivate[kind].reset();
    }
    contexts.Format.reset();
    contexts.Scaler.reset();
    contexts.FormatPrivate.reset();
    contexts.Names.clear();
}

bool SetDefaultOption(TOptionContexts& contexts, const std::string& rawName, const std::string& rawValue)
{
    const std::string name = Trimmed(rawName);
    const std::string value = Trimmed(rawValue);
    if (name.empty() || value.empty())
        return false;
    Assert(contexts.Codec[AVMEDIA_TYPE_VIDEO] != nullptr, "option contexts are not allocated");

    const AVOption* found = nullptr;
    bool rejected = false;
    void* video = contexts.Codec[AVMEDIA_TYPE_VIDEO].get();
    for (int kind = 0; kind < OptionKindCount && !rejected; ++kind) {
        const AVOption* option = ff::av_opt_find(video, name.c_str(), nullptr, KindParamFlags[kind], 0);
        if (option == nullptr)
            continue;
        found = option;
        rejected = ff::av_opt_set(contexts.Codec[kind].get(), name.c_str(), value.c_str(), 0) < 0;
    }
    if (found == nullptr) {
        for (void* obj : {static_cast<void*>(contexts.Format.get()), static_cast<void*>(contexts.Scaler.get())}) {
            TSetResult result = TrySet(obj, name, value, 0, &found);
            if (result != TSetResult::NotFound) {
                rejected = result == TSetResult::Rejected;
                break;
            }
        }
    }
    if (found == nullptr && name.size() > 1) {
        int kind = name[0] == 'a' ? AVMEDIA_TYPE_AUDIO
                   : name[0] == 'v' ? AVMEDIA_TYPE_VIDEO
                   : name[0] == 's' ? AVMEDIA_TYPE_SUBTITLE
                                    : -1;
        if (kind >= 0)
            rejected = TrySet(contexts.Codec[kind].get(), name.substr(1), value, 0, &found) == TSetResult::Rejected;
    }
    if (found == nullptr)
        return KeepPrivateOption(contexts, name, value);
    if (rejected) {
        ff::av_log(nullptr, AV_LOG_ERROR, "Invalid value \"%s\" for option \"%s\"\n", value.c_str(), name.c_str());
        return false;
    }
    contexts.Names.emplace_back(found->name);
    if (contexts.Codec[AVMEDIA_TYPE_VIDEO]->debug != 0 || (contexts.Format && contexts.Format->debug != 0))
        FFLogger()->SetLogLevel(llDebug);
    return true;
}

void ApplyOptionContexts(const TOptionContexts& contexts, void* target, void* source, int flags)
{
    if (target == nullptr || source == nullptr)
        return;
    for (const std::string& name : contexts.Names) {
        if (ff::av_opt_find(source, name.c_str(), nullptr, flags, 0) == nullptr)
            continue;
        uint8_t* text = nullptr;
        if (ff::av_opt_get(source, name.c_str(), 0, &text) < 0 || text == nullptr)
            continue;
        std::string value(reinterpret_cast<char*>(text));
        ff::av_free(text);
        if (value.size() > MaxOptionValueLength)
            value.resize(MaxOptionValueLength);
        ff::av_opt_set(target, name.c_str(), value.c_str(), 0);
    }
}

AVDictionary* CodecPrivateOptions(const TOptionContexts& contexts, int kind)
{
    Assert(kind >= 0 && kind < OptionKindCount, "media kind out of range");
    return CopyOf(contexts.CodecPrivate[kind]);
}

AVDictionary* FormatPrivateOptions(const TOptionContexts& contexts)
{
    return CopyOf(contexts.FormatPrivate);
}

}  // namespace tessaro
