// Opening and closing the files of FFmpeg format contexts. Names are the ones
// ToFFmpegFileName gives: a "unicode:utf8:" name is read and written through
// the engine's own I/O, any other name through FFmpeg's file protocol. Every
// context gets the engine's protocol list, so a file name can never be taken
// as a network or concat URL, and its io_open/io_close2 route the files that
// muxers and demuxers open themselves the same way.
#pragma once

#include <string>

#include "engine/loader/FFmpegApi.h"

namespace tessaro {

// The protocols the engine's contexts may use.
inline constexpr char EngineProtocolWhitelist[] = "file,pipe,unicode,stream,gopher,http,rtp,tcp,udp";

// Sets the protocol list and the io_open/io_close2 callbacks on S.
int SetEngineFileIO(AVFormatContext* s);

// avformat_open_input with the engine's I/O. *Ps may be null (a context is
// allocated) or a context of the caller's; on failure it is freed and *Ps is
// null, as with avformat_open_input.
int OpenInputFile(AVFormatContext** ps, const std::string& fileName, const AVInputFormat* format,
                  AVDictionary** options);
// avformat_close_input, and the engine's own I/O of the input after it.
void CloseInputFile(AVFormatContext** ps);

// Opens the file of an output context for writing unless its muxer writes no
// file (AVFMT_NOFILE). Answers 0 or the open error.
int OpenOutputFile(AVFormatContext* s, const std::string& fileName, AVDictionary** options = nullptr);
// Closes what OpenOutputFile opened: the engine's own I/O by its own close,
// never by avio_closep. Answers 0 or the close error; S->pb becomes null.
int CloseOutputFile(AVFormatContext* s);

}  // namespace tessaro
