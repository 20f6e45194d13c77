// Owners for FFmpeg objects. Each deleter calls the bound free function; while
// the library is not bound the object cannot be freed and is left alone.
// Codec contexts are freed under CodecLock, as every closing of one must be.
#pragma once

#include <memory>
#include <mutex>

#include "engine/io/FormatIO.h"
#include "engine/loader/FFmpegApi.h"
#include "engine/loader/FFmpegLoader.h"

namespace tessaro {

struct AVFrameDeleter {
    void operator()(AVFrame* p) const
    {
        if (ff::av_frame_free)
            ff::av_frame_free(&p);
    }
};
struct AVPacketDeleter {
    void operator()(AVPacket* p) const
    {
        if (ff::av_packet_free)
            ff::av_packet_free(&p);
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
struct SwsContextDeleter {
    void operator()(SwsContext* p) const
    {
        if (ff::sws_freeContext)
            ff::sws_freeContext(p);
    }
};
struct SwrContextDeleter {
    void operator()(SwrContext* p) const
    {
        if (ff::swr_free)
            ff::swr_free(&p);
    }
};
struct AVDictionaryDeleter {
    void operator()(AVDictionary* p) const
    {
        if (ff::av_dict_free)
            ff::av_dict_free(&p);
    }
};
struct AVFilterGraphDeleter {
    void operator()(AVFilterGraph* p) const
    {
        if (ff::avfilter_graph_free)
            ff::avfilter_graph_free(&p);
    }
};
struct AVFilterInOutDeleter {
    void operator()(AVFilterInOut* p) const
    {
        if (ff::avfilter_inout_free)
            ff::avfilter_inout_free(&p);
    }
};
struct AVAudioFifoDeleter {
    void operator()(AVAudioFifo* p) const
    {
        if (ff::av_audio_fifo_free)
            ff::av_audio_fifo_free(p);
    }
};
// Memory from av_malloc and friends.
struct AVMemoryDeleter {
    void operator()(void* p) const
    {
        if (ff::av_free)
            ff::av_free(p);
    }
};

using AVFramePtr = std::unique_ptr<AVFrame, AVFrameDeleter>;
using AVPacketPtr = std::unique_ptr<AVPacket, AVPacketDeleter>;
using AVCodecContextPtr = std::unique_ptr<AVCodecContext, AVCodecContextDeleter>;
using AVFormatContextInputPtr = std::unique_ptr<AVFormatContext, AVFormatContextInputDeleter>;
using AVFormatContextOutputPtr = std::unique_ptr<AVFormatContext, AVFormatContextOutputDeleter>;
using SwsContextPtr = std::unique_ptr<SwsContext, SwsContextDeleter>;
using SwrContextPtr = std::unique_ptr<SwrContext, SwrContextDeleter>;
using AVDictionaryPtr = std::unique_ptr<AVDictionary, AVDictionaryDeleter>;
using AVFilterGraphPtr = std::unique_ptr<AVFilterGraph, AVFilterGraphDeleter>;
using AVFilterInOutPtr = std::unique_ptr<AVFilterInOut, AVFilterInOutDeleter>;
using AVAudioFifoPtr = std::unique_ptr<AVAudioFifo, AVAudioFifoDeleter>;
template <typename T>
using AVMemoryPtr = std::unique_ptr<T, AVMemoryDeleter>;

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

}  // namespace tessaro
