// Time stamps between a stream's time base and the engine's microseconds.
// A time base with a zero or negative denominator has no answer: the helpers
// give AV_NOPTS_VALUE (seconds: NaN) for it.
#pragma once

#include <cmath>
#include <cstdint>

#include "engine/loader/FFmpegApi.h"

namespace tessaro {

inline constexpr AVRational MicrosecondBase{1, 1000000};

inline bool HasTimeBase(AVRational timeBase) { return timeBase.den > 0; }

// The probe's reading of a stream whose time base has a zero denominator:
// the numerator takes its place, and 0/0 reads as 0/1.
inline AVRational RepairedTimeBase(AVRational timeBase)
{
    if (timeBase.den == 0)
        timeBase.den = timeBase.num;
    if (timeBase.den == 0)
        timeBase.den = 1;
    return timeBase;
}

inline int64_t ToMicroseconds(int64_t ts, AVRational timeBase)
{
    return HasTimeBase(timeBase) ? ff::av_rescale_q(ts, timeBase, MicrosecondBase) : AV_NOPTS_VALUE;
}

inline int64_t FromMicroseconds(int64_t us, AVRational timeBase)
{
    return HasTimeBase(timeBase) ? ff::av_rescale_q(us, MicrosecondBase, timeBase) : AV_NOPTS_VALUE;
}

inline double ToSeconds(int64_t ts, AVRational timeBase)
{
    return HasTimeBase(timeBase) ? static_cast<double>(ts) * av_q2d(timeBase) : NAN;
}

}  // namespace tessaro
