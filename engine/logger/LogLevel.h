// The logger's levels and how FFmpeg's numeric levels map onto them.
#pragma once

namespace tessaro {

// FFmpeg's levels are (ordinal - 1) * 8: -8, 0, 8, 16, 24, 32, 40, 48.
enum TLogLevel : int { llQuiet, llPanic, llFatal, llError, llWarning, llInfo, llVerbose, llDebug };

// FFmpeg level -> TLogLevel: L div 8 + 1 (truncated), below 0 llQuiet, 7 and
// above llDebug (so AV_LOG_TRACE is llDebug). The colour bits FFmpeg may put
// above the low byte of a non-negative level are ignored.
TLogLevel LogLevelFromFFmpeg(int level);

constexpr int FFmpegLevelOf(TLogLevel level) { return (static_cast<int>(level) - 1) * 8; }

}  // namespace tessaro
