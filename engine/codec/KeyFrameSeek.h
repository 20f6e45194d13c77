// Seeking by time so that decoding starts on a key frame at or before the
// target. Files whose seeks follow packet times (MPEG-TS, MPEG-PS) land on
// any packet, and a decoder flushed there shows nothing until the next key
// frame, a whole group later: after the landing the packets are read on to
// the last key frame at or before the target, and the seek goes further back
// while none comes. Runs on the thread that reads the input.
#pragma once

#include <cstdint>
#include <deque>

#include "engine/codec/FFmpegPtr.h"

namespace tessaro {

// Receives the packets read after the landing, from the key frame on, as
// they are read: they come before anything the input reads next.
class TKeyFrameSink {
public:
    virtual ~TKeyFrameSink() = default;
    // A key frame at or before the target begins here: the packets handed
    // over before (from an earlier key frame) are void.
    virtual void FromKeyFrame() = 0;
    virtual void Packet(AVPacketPtr packet) = 0;
    // Asked before every read and every library seek: true ends the search
    // there (the reader stops, or wants another target now).
    virtual bool Abandoned() const { return false; }
};

// Target is a time of Stream (a video stream) in its own time base; Flags are
// FFmpeg's seek flags, the backward bit is added. Answers the library's
// result of the seek (negative: it failed and nothing was handed over), or
// AVERROR_EXIT when the sink abandoned the search (what it was handed stays
// valid: the input is read on from there).
int SeekToKeyFrame(AVFormatContext* context, int stream, int64_t target, int flags, TKeyFrameSink& sink);
// The same, the packets kept in ReadAhead.
int SeekToKeyFrame(AVFormatContext* context, int stream, int64_t target, int flags,
                   std::deque<AVPacketPtr>& readAhead);

}  // namespace tessaro
