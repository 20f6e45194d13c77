// Opening and closing the files of FFmpeg format contexts. Names are the ones
// ToFFmpegFileName gives: a "unicode:utf8:" name is read and written through
// the engine's own I/O, and so is every local file written; any other name
// goes through FFmpeg's own protocols. Every
// context gets a protocol list, and its io_open/io_close2 route the files that
// muxers and demuxers open themselves the same way.
//
// An input named by a file name may use local files only ("file" and the
// engine's own "unicode"), also for every file its demuxer opens from inside
// it: a playlist or reference file can never reach the network, and a name
// such as "concat:..." is refused. An input whose name is itself a URL of a
// pass-through network prefix (PassThroughPrefix) may use the network, and
// every blocking open and read on it gives up after NetworkIOTimeoutMs.
#pragma once

#include <atomic>
#include <string>

#include "engine/loader/FFmpegApi.h"

namespace tessaro {

// The protocols the engine's output contexts may use.
inline constexpr char EngineProtocolWhitelist[] = "file,pipe,unicode,stream,gopher,http,rtp,tcp,udp";
// The protocols of an input named by a file name, and of one named by a network URL.
inline constexpr char LocalProtocolWhitelist[] = "file,unicode";
inline constexpr char NetworkProtocolWhitelist[] = "gopher,http,rtp,tcp,udp";

// The open error of a name whose protocol the input's list refuses.
inline constexpr int ProtocolNotAllowedError = FFERRTAG(0xF8, 'P', 'N', 'A');

// The protocol list of an input named FileName (as ToFFmpegFileName gives it).
const char* InputProtocolWhitelist(const std::string& fileName);

// How long one blocking open or read of a network input may wait (default
// 20 s); a setting for tests. Inputs opened afterwards use the new value.
int NetworkIOTimeoutMs();
void SetNetworkIOTimeoutMs(int milliseconds);
// Starts the clock of the next blocking operation (read, seek, stream
// analysis) on an input that OpenInputFile opened; nothing for a local input
// or one with the caller's own interrupt callback.
void StartInputOperation(AVFormatContext* s);

// Sets the protocol list and the io_open/io_close2 callbacks on S.
int SetEngineFileIO(AVFormatContext* s);

// What a look at the start of a local file's data found: whether the library
// recognises its format (None: not looked at).
enum class TFormatProbe { None, Unknown, Recognised };
// Probes the data at the start of Pb, taking Path as the file's name. A match
// on the name's extension alone scores at most the library's "misdetection
// possible" threshold; that is no recognised format. The data read stays in
// Pb's buffer, so whoever reads Pb next reads no byte of the file again.
TFormatProbe ProbeInputData(AVIOContext* pb, const std::string& path);

// avformat_open_input with the engine's I/O and the input's protocol list
// (a refused protocol answers ProtocolNotAllowedError). *Ps may be null (a
// context is allocated) or a context of the caller's; on failure it is freed
// and *Ps is null, as with avformat_open_input. A context without an
// interrupt callback gets the engine's, which ends a blocking network
// operation after NetworkIOTimeoutMs (the open answers AVERROR(ETIMEDOUT)),
// and any blocking open, read or analysis of the input once *Stop is set
// (AVERROR_EXIT); Stop must outlive the input.
// With Probe, an open that detects the format of a local file reports what the
// file's first bytes showed (ProbeInputData), read only once for both.
int OpenInputFile(AVFormatContext** ps, const std::string& fileName, const AVInputFormat* format,
                  AVDictionary** options, TFormatProbe* probe = nullptr,
                  const std::atomic<bool>* stop = nullptr);
// avformat_close_input, and the engine's own I/O of the input after it.
void CloseInputFile(AVFormatContext** ps);

// Opens the file of an output context for writing unless its muxer writes no
// file (AVFMT_NOFILE). Answers 0 or the open error. Local files, also those a
// muxer opens itself, are written through the engine's own I/O and never
// through a link at their name (the open fails). Exclusive: the local file
// must not exist yet (AVERROR(EEXIST) otherwise).
int OpenOutputFile(AVFormatContext* s, const std::string& fileName, AVDictionary** options = nullptr,
                   bool exclusive = false);
// Closes what OpenOutputFile opened: the engine's own I/O by its own close,
// never by avio_closep. Answers 0 or the close error; S->pb becomes null.
int CloseOutputFile(AVFormatContext* s);

}  // namespace tessaro
