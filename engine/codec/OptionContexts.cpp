#include "engine/codec/OptionContexts.h"
#include "platform/core/TextTrim.h"

#include "engine/logger/FFLogger.h"
#include "platform/core/Exceptions.h"

namespace tessaro {
namespace {

// The parameter flag of each kind; 0 matches every option.
constexpr int KindParamFlags[OptionKindCount] = {AV_OPT_FLAG_VIDEO_PARAM, AV_OPT_FLAG_AUDIO_PARAM, 0,
                                                 AV_OPT_FLAG_SUBTITLE_PARAM, 0};

// Values copied by ApplyOptionContexts are cut to this many characters.
constexpr size_t MaxOptionValueLength = 256;

// NotFound lets the caller try the next context; Rejected means the option exists there but its
// value was refused.
enum class TSetResult { NotFound, Set, Rejected };

// Sets Name on Obj when Obj has such an option (with Flags among its flags).
TSetResult TrySet(TOptionContexts& contexts, void* obj, const std::string& name, const std::string& value, int flags,
                  const AVOption** found)
{
    if (obj == nullptr)
        return TSetResult::NotFound;
    // With Flags nonzero only an option having all those flag bits is found.
    const AVOption* option = ff::av_opt_find(obj, name.c_str(), nullptr, flags, 0);
    if (option == nullptr)
        return TSetResult::NotFound;
    *found = option;
    return SetContextOption(contexts, obj, name, value) < 0 ? TSetResult::Rejected : TSetResult::Set;
}

// A flags option's bits: the library stores them in an int, so bit 31 reads
// back negative.
int ReadFlags(void* obj, const char* name, int64_t& value)
{
    const int result = ff::av_opt_get_int(obj, name, 0, &value);
    // Masking to 32 bits makes a bit-31 value that reads back as -2147483648 come out as
    // 0x80000000.
    value &= 0xFFFFFFFFLL;
    return result;
}

// The bits Value turns on from none, and those it turns off from all: the text
// evaluated on both ends of the option's range. Obj keeps its value.
int FlagChangeOf(void* obj, const AVOption* option, const std::string& value, TFlagChange& change)
{
    int64_t before = 0;
    int result = ReadFlags(obj, option->name, before);
    if (result < 0)
        return result;
    const int64_t all = static_cast<int64_t>(option->max) & 0xFFFFFFFFLL;
    int64_t fromNone = 0, fromAll = 0;
    // The text is applied twice, once starting from 0 and once from every bit of the option's max.
    // For "+a-b", the start from none leaves only a, so Set = a. The start from all leaves every
    // bit but b, so Clear = all & ~fromAll = b.
    result = ff::av_opt_set_int(obj, option->name, 0, 0);
    if (result >= 0)
        result = ff::av_opt_set(obj, option->name, value.c_str(), 0);
    if (result >= 0)
        result = ReadFlags(obj, option->name, fromNone);
    if (result >= 0)
        result = ff::av_opt_set_int(obj, option->name, all, 0);
    if (result >= 0)
        result = ff::av_opt_set(obj, option->name, value.c_str(), 0);
    if (result >= 0)
        result = ReadFlags(obj, option->name, fromAll);
    // The old bits are restored whether or not the evaluation failed, so Obj keeps its value.
    ff::av_opt_set_int(obj, option->name, before, 0);
    if (result < 0)
        return result;
    change.Set = fromNone;
    change.Clear = all & ~fromAll;
    return 0;
}

bool HasPrivateOption(const AVClass* const* privClass, const std::string& name)
{
    // AV_OPT_SEARCH_FAKE_OBJ searches the class itself, so no encoder or muxer instance is needed.
    return privClass != nullptr && *privClass != nullptr &&
           ff::av_opt_find(const_cast<const AVClass**>(privClass), name.c_str(), nullptr, 0,
                           AV_OPT_SEARCH_FAKE_OBJ) != nullptr;
}

void DictSet(AVDictionaryPtr& dictionary, const std::string& name, const std::string& value)
{
    // av_dict_set takes the pointer's address and may replace the dictionary, so ownership passes
    // through a raw pointer and back.
    AVDictionary* raw = dictionary.release();
    ff::av_dict_set(&raw, name.c_str(), value.c_str(), 0);
    dictionary.reset(raw);
}

int KindOf(AVMediaType type)
{
    // Types outside the five kinds, such as AVMEDIA_TYPE_UNKNOWN (-1), give -1 and are skipped.
    return type >= 0 && type < OptionKindCount ? static_cast<int>(type) : -1;
}

// Keeps Name for the encoders and muxers that have it as a private option.
bool KeepPrivateOption(TOptionContexts& contexts, const std::string& name, const std::string& value)
{
    bool kinds[OptionKindCount] = {};
    void* iterator = nullptr;
    // Each encoder kind is marked once; a muxer is searched for only until one has the name.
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
    // False only when neither an encoder nor a muxer has the option, which SetDefaultOption then
    // reports as unknown.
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

AVDictionaryPtr CopyOf(const AVDictionaryPtr& dictionary)
{
    AVDictionary* copy = nullptr;
    if (dictionary)
        ff::av_dict_copy(&copy, dictionary.get(), 0);
    return AVDictionaryPtr(copy);
}

}  // namespace

void InitOptionContexts(TOptionContexts& contexts)
{
    // Assigning a fresh record runs the deleters of whatever contexts it held.
    contexts = TOptionContexts{};
}

void AllocOptionContexts(TOptionContexts& contexts, int scalerFlags)
{
    for (int kind = 0; kind < OptionKindCount; ++kind) {
        // A context with no codec holds the generic defaults; its codec_type is set to the kind
        // index.
        contexts.Codec[kind].reset(ff::avcodec_alloc_context3(nullptr));
        if (contexts.Codec[kind])
            contexts.Codec[kind]->codec_type = static_cast<AVMediaType>(kind);
    }
    contexts.Format.reset(ff::avformat_alloc_context());
    // This scaler exists only to hold scaler options by name.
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
    contexts.FlagChanges.clear();
}

int SetContextOption(TOptionContexts& contexts, void* obj, const std::string& name, const std::string& value)
{
    const AVOption* option = ff::av_opt_find(obj, name.c_str(), nullptr, 0, 0);
    // Options that are not flags, and names Obj lacks, go straight to av_opt_set.
    if (option == nullptr || option->type != AV_OPT_TYPE_FLAGS)
        return ff::av_opt_set(obj, name.c_str(), value.c_str(), 0);
    TFlagChange change;
    int result = FlagChangeOf(obj, option, value, change);
    if (result < 0)
        return result;
    // Later texts act on what the earlier ones left.
    TFlagChange& kept = contexts.FlagChanges[{obj, option->name}];
    // Merging lets a later text undo an earlier one: "+a" then "-a" leaves Set without a and Clear
    // with a.
    kept.Set = (kept.Set & ~change.Clear) | change.Set;
    kept.Clear = (kept.Clear | change.Clear) & ~change.Set;
    int64_t current = 0;
    // A failed read leaves current at 0, so only the change's Set bits are written.
    ReadFlags(obj, option->name, current);
    return ff::av_opt_set_int(obj, option->name, (current & ~change.Clear) | change.Set, 0);
}

bool SetDefaultOption(TOptionContexts& contexts, const std::string& rawName, const std::string& rawValue)
{
    const std::string name = Trim(rawName);
    const std::string value = Trim(rawValue);
    // A name or value that is all whitespace counts as empty.
    if (name.empty() || value.empty())
        return false;
    Assert(contexts.Codec[AVMEDIA_TYPE_VIDEO] != nullptr, "option contexts are not allocated");

    const AVOption* found = nullptr;
    bool rejected = false;
    void* video = contexts.Codec[AVMEDIA_TYPE_VIDEO].get();
    // Options are looked up on the video context but set on each kind's own context. Data and
    // attachment have flag 0, so they take any option found. The loop stops at the first
    // rejection.
    for (int kind = 0; kind < OptionKindCount && !rejected; ++kind) {
        const AVOption* option = ff::av_opt_find(video, name.c_str(), nullptr, KindParamFlags[kind], 0);
        if (option == nullptr)
            continue;
        found = option;
        rejected = SetContextOption(contexts, contexts.Codec[kind].get(), name, value) < 0;
    }
    if (found == nullptr) {
        // Only when no codec context knows the name are the format and then the scaler context
        // tried, and the first that has it decides.
        for (void* obj : {static_cast<void*>(contexts.Format.get()), static_cast<void*>(contexts.Scaler.get())}) {
            TSetResult result = TrySet(contexts, obj, name, value, 0, &found);
            if (result != TSetResult::NotFound) {
                rejected = result == TSetResult::Rejected;
                break;
            }
        }
    }
    // Name size above 1 leaves a nonempty rest, so "ab" sets "b" on the audio context.
    if (found == nullptr && name.size() > 1) {
        int kind = name[0] == 'a' ? AVMEDIA_TYPE_AUDIO
                   : name[0] == 'v' ? AVMEDIA_TYPE_VIDEO
                   : name[0] == 's' ? AVMEDIA_TYPE_SUBTITLE
                                    : -1;
        if (kind >= 0)
            rejected = TrySet(contexts, contexts.Codec[kind].get(), name.substr(1), value, 0, &found) ==
                       TSetResult::Rejected;
    }
    if (found == nullptr)
        return KeepPrivateOption(contexts, name, value);
    if (rejected) {
        ff::av_log(nullptr, AV_LOG_ERROR, "Invalid value \"%s\" for option \"%s\"\n", value.c_str(), name.c_str());
        return false;
    }
    // The option's own name is recorded, so "ab" is stored as "b" and ApplyOptionContexts looks it
    // up by that name.
    contexts.Names.emplace_back(found->name);
    // A nonzero debug option on the video codec or format context raises the engine's log level to
    // debug.
    if (contexts.Codec[AVMEDIA_TYPE_VIDEO]->debug != 0 || (contexts.Format && contexts.Format->debug != 0))
        FFLogger()->SetLogLevel(llDebug);
    return true;
}

void ApplyOptionContexts(const TOptionContexts& contexts, void* target, void* source, int flags)
{
    if (target == nullptr || source == nullptr)
        return;
    for (const std::string& name : contexts.Names) {
        const AVOption* option = ff::av_opt_find(source, name.c_str(), nullptr, flags, 0);
        if (option == nullptr)
            continue;
        uint8_t* got = nullptr;
        const int read = ff::av_opt_get(source, name.c_str(), 0, &got);
        // av_opt_get allocates the text, and the AVMemoryPtr frees it on every path.
        AVMemoryPtr<uint8_t> text(got);
        if (read < 0 || !text)
            continue;
        std::string value(reinterpret_cast<const char*>(text.get()));
        if (option->type == AV_OPT_TYPE_FLAGS) {
            // Only a change made on this very context travels.
            auto change = contexts.FlagChanges.find({source, option->name});
            int64_t current = 0;
            if (change != contexts.FlagChanges.end() && ReadFlags(target, name.c_str(), current) >= 0)
                ff::av_opt_set_int(target, name.c_str(), (current & ~change->second.Clear) | change->second.Set, 0);
            continue;
        }
        if (value.size() > MaxOptionValueLength)
            value.resize(MaxOptionValueLength);
        ff::av_opt_set(target, name.c_str(), value.c_str(), 0);
    }
}

AVDictionaryPtr CodecPrivateOptions(const TOptionContexts& contexts, int kind)
{
    Assert(kind >= 0 && kind < OptionKindCount, "media kind out of range");
    // A copy lets each open consume its dictionary while the recorded options stay for the next
    // stream or output.
    return CopyOf(contexts.CodecPrivate[kind]);
}

AVDictionaryPtr FormatPrivateOptions(const TOptionContexts& contexts)
{
    return CopyOf(contexts.FormatPrivate);
}

}  // namespace tessaro
