// Owners for FFmpeg objects. Each deleter calls the bound free function; while
// the library is not bound the object cannot be freed and is left alone.
// Codec contexts are freed under CodecLock, as every closing of one must be.
#pragma once

#include <memory>
#include <mutex>
#include <type_traits>

#include "engine/io/FormatIO.h"
#include "engine/loader/FFmpegApi.h"
#include "engine/loader/FFmpegLoader.h"

namespace tessaro {

// Frees through the bound function whose table slot is Slot: with the
// object's address for the free functions that take one (and clear it),
// else with the object.
template <auto* Slot>
struct TBoundFree {
    template <typename T>
    void operator()(T* p) const
    {
        if (*Slot == nullptr)
            return;
        if constexpr (std::is_invocable_v<decltype(*Slot), T*>)
            (*Slot)(p);
        else
            (*Slot)(&p);
    }
};

struct AVCodecContextDeleter {
    void operator()(AVCodecContext* p) const
    {
        if (ff::avcodec_free_context) {
            std::lock_guard lock(CodecLock);
            ff::avcodec_free_context(&p);
        }
    }
};
// An input opened by OpenInputFile: closes it, then the engine's own I/O.
struct AVFormatContextInputDeleter {
    void operator()(AVFormatContext* p) const
    {
        if (ff::avformat_close_input)
            CloseInputFile(&p);
    }
};
// An output context: closes the file OpenOutputFile opened, if still open,
// then frees the context.
struct AVFormatContextOutputDeleter {
    void operator()(AVFormatContext* p) const
    {
        if (ff::avformat_free_context) {
            CloseOutputFile(p);
            ff::avformat_free_context(p);
        }
    }
};

// An I/O context made by avio_alloc_context over a buffer from av_malloc:
// frees the buffer it holds now (the library may have replaced the one it
// was given), then the context. Whatever its opaque holds, the maker closes.
struct AVIOContextDeleter {
    void operator()(AVIOContext* p) const
    {
        if (ff::avio_context_free && ff::av_freep) {
            ff::av_freep(&p->buffer);
            ff::avio_context_free(&p);
        }
    }
};

// A chapter from av_mallocz before an output's chapter list takes it; the
// list's chapters go with the output context.
struct AVChapterDeleter {
    void operator()(AVChapter* p) const
    {
        if (ff::av_dict_free && ff::av_free) {
            ff::av_dict_free(&p->metadata);
            ff::av_free(p);
        }
    }
};

using AVFramePtr = std::unique_ptr<AVFrame, TBoundFree<&ff::av_frame_free>>;
using AVPacketPtr = std::unique_ptr<AVPacket, TBoundFree<&ff::av_packet_free>>;
using AVCodecContextPtr = std::unique_ptr<AVCodecContext, AVCodecContextDeleter>;
// A context that no open has taken yet.
using AVFormatContextPtr = std::unique_ptr<AVFormatContext, TBoundFree<&ff::avformat_free_context>>;
using AVFormatContextInputPtr = std::unique_ptr<AVFormatContext, AVFormatContextInputDeleter>;
using AVFormatContextOutputPtr = std::unique_ptr<AVFormatContext, AVFormatContextOutputDeleter>;
using SwsContextPtr = std::unique_ptr<SwsContext, TBoundFree<&ff::sws_freeContext>>;
using SwrContextPtr = std::unique_ptr<SwrContext, TBoundFree<&ff::swr_free>>;
using AVDictionaryPtr = std::unique_ptr<AVDictionary, TBoundFree<&ff::av_dict_free>>;
using AVFilterGraphPtr = std::unique_ptr<AVFilterGraph, TBoundFree<&ff::avfilter_graph_free>>;
using AVFilterInOutPtr = std::unique_ptr<AVFilterInOut, TBoundFree<&ff::avfilter_inout_free>>;
using AVAudioFifoPtr = std::unique_ptr<AVAudioFifo, TBoundFree<&ff::av_audio_fifo_free>>;
using AVBSFContextPtr = std::unique_ptr<AVBSFContext, TBoundFree<&ff::av_bsf_free>>;
using AVIOContextPtr = std::unique_ptr<AVIOContext, AVIOContextDeleter>;
using AVChapterPtr = std::unique_ptr<AVChapter, AVChapterDeleter>;
// Memory from av_malloc and friends.
template <typename T>
using AVMemoryPtr = std::unique_ptr<T, TBoundFree<&ff::av_free>>;

// Makes Scaler fit these sizes and formats, reusing it when it already does;
// sws_getCachedContext frees the old one when it makes another. False (and
// Scaler empty) when none can be made.
inline bool CacheScaler(SwsContextPtr& scaler, int srcW, int srcH, AVPixelFormat srcFormat, int dstW, int dstH,
                        AVPixelFormat dstFormat, int flags)
{
    scaler.reset(ff::sws_getCachedContext(scaler.release(), srcW, srcH, srcFormat, dstW, dstH, dstFormat, flags,
                                          nullptr, nullptr, nullptr));
    return scaler != nullptr;
}

// A resampler between these layouts, formats and rates, not yet initialised
// (swr_init); empty when the library refuses them. swr_alloc_set_opts2 frees
// what it made when it fails, and only reads the layouts (5.1 declares them
// writable).
inline SwrContextPtr AllocResampler(const AVChannelLayout* outLayout, AVSampleFormat outFormat, int outRate,
                                    const AVChannelLayout* inLayout, AVSampleFormat inFormat, int inRate)
{
    SwrContext* made = nullptr;
    int result = ff::swr_alloc_set_opts2(&made, const_cast<AVChannelLayout*>(outLayout), outFormat, outRate,
                                         const_cast<AVChannelLayout*>(inLayout), inFormat, inRate, 0, nullptr);
    SwrContextPtr resampler(made);
    if (result < 0)
        resampler.reset();
    return resampler;
}

// An AVDictionary with its own set and find; Get() answers the pointer the
// library's calls take.
class TDictionaryOwner {
public:
    TDictionaryOwner() = default;
    TDictionaryOwner(const TDictionaryOwner&) = delete;
    TDictionaryOwner& operator=(const TDictionaryOwner&) = delete;
    TDictionaryOwner(TDictionaryOwner&& other) noexcept : dict_(other.dict_) { other.dict_ = nullptr; }
    TDictionaryOwner& operator=(TDictionaryOwner&& other) noexcept
    {
        if (this != &other) {
            Clear();
            dict_ = other.dict_;
            other.dict_ = nullptr;
        }
        return *this;
    }
    ~TDictionaryOwner() { Clear(); }

    AVDictionary** Address() { return &dict_; }
    AVDictionary* Get() const { return dict_; }
    void Set(const char* key, const char* value)
    {
        if (ff::av_dict_set)
            ff::av_dict_set(&dict_, key, value, 0);
    }
    int Count() const { return dict_ && ff::av_dict_count ? ff::av_dict_count(dict_) : 0; }
    const char* Find(const char* key) const
    {
        if (!dict_ || !ff::av_dict_get)
            return nullptr;
        AVDictionaryEntry* e = ff::av_dict_get(dict_, key, nullptr, 0);
        return e ? e->value : nullptr;
    }
    void Clear()
    {
        if (dict_ && ff::av_dict_free)
            ff::av_dict_free(&dict_);
        dict_ = nullptr;
    }

private:
    AVDictionary* dict_ = nullptr;
};

}  // namespace tessaro
