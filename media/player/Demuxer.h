// Opening and closing a playback: the demuxing thread (open, analyse, choose
// the streams, open their decoders, then read packets into the queues, carry
// out seeks and pauses, mark the end of the file) and the stream components.
#pragma once

#include <memory>
#include <string>

namespace tessaro {

struct TPlaybackState;
class TPlaybackHost;

// Caller's thread: makes the playback and waits (pumping on the main thread)
// until the demuxing thread has opened the file. Null on failure, with the
// reason in the player's LastErrMsg.
std::shared_ptr<TPlaybackState> OpenPlayback(TPlaybackHost& player, const std::string& fileName, bool startPaused);
// Any thread but the playback's own: ends every thread of the playback and
// frees its pictures. Touches no SDL video object.
void ClosePlayback(TPlaybackState& playback);

void DemuxThread(TPlaybackState& playback);
int OpenStreamComponent(TPlaybackState& playback, int streamIndex);
void CloseStreamComponent(TPlaybackState& playback, int streamIndex);
// FFmpeg's interrupt callback of the playback's input (Opaque: the playback).
int DemuxInterrupt(void* opaque);

}  // namespace tessaro
