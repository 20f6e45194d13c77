// Where the engine tests find the program folder's libraries and the clips the
// build generates (tessaro_make_test_media writes them once per build).
#pragma once

#include <string>

namespace tessaro::test {

// build/bin
std::string BinPath();
// build/bin/LibAV, without a trailing "/".
std::string LibAVPath();
// build/tests/media
std::string MediaFolder();
// build/tests/media/<name>. The clips (about 2 s, 3 s for audio only):
//   h264_aac.mp4      H.264 1280x720 25 fps GOP 25 + AAC 48 kHz stereo
//   h264_bframes.mp4  H.264 320x240 25 fps GOP 12 with B-frames (up to 3) and open GOPs + AAC
//   mpeg4_mp3.avi     MPEG-4 320x240 29.97 fps GOP 12 + MP3 44.1 kHz stereo
//   mpeg2_mp2.mpg     MPEG-2 352x288 25 fps GOP 12 + MP2 48 kHz stereo (MPEG-PS)
//   mpeg2_mp2.ts      the same in MPEG-TS
//   audio.mp3, audio.wav   44.1 kHz stereo tone (MP3, PCM s16le)
//   video_only.mp4    MPEG-4 320x240 25 fps, no sound
//   mpeg4_640x480.mp4 MPEG-4 640x480 25 fps + AAC
//   odd_321x241.mp4   MPEG-4 321x241 + AAC
//   wide_854x480.mp4  MPEG-4 854x480 25 fps, 1 s, no sound (a width not a multiple of 8)
//   clip-äöü-日本.mp4  MPEG-4 320x240 + AAC under a non-ASCII name
//   long_6s.mp4       MPEG-4 320x240 25 fps GOP 12 + AAC, 6 s (ranges inside a file)
//   long_6s.mpg       MPEG-2 352x288 25 fps GOP 12 + MP2, 6 s (MPEG-PS)
//   rotated_90.mp4    H.264 stored 320x180 30 fps + AAC, 1 s, display matrix turning it 90 degrees clockwise
//   cover_art.m4a     AAC 44.1 kHz stereo in M4A with a 96x96 PNG cover (an attached picture stream)
//   cover_art.mp3     MP3 44.1 kHz stereo with a 96x96 JPEG cover (ID3 APIC)
//   cover_video.mp4   MPEG-4 320x240 25 fps + AAC, 1 s, with a 96x96 PNG cover after them
//   tiny_64x48.mp4    MPEG-4 64x48 10 fps + AAC mono, 0.5 s (batches of many tasks)
//   long_6s_indexfirst.mp4  MPEG-4 320x240 25 fps + AAC, 6 s, index ahead of the data (cut, it keeps its length)
//   vfr_gap.mp4       H.264 320x240 + AAC, 1.5 s, pictures every 40 ms but none between 160 and 320 ms
//   lying_source.*    what the tests of lying headers patch: WAV (0.25 s, 44 KB),
//                     AVI (MPEG-4 160x120, 16 pictures + PCM), WMV (WMV2 + WMA2 64 kbit/s, 0.5 s),
//                     WebM (VP8 160x120, 1 s, no sound)
//   real_7680x4320.avi, real_7680x5760.avi  MPEG-4, two pictures, no sound (8K and its 4:3 shape)
//   real_2160x3840.webm  VP8 portrait, two pictures, no sound
//   empty.mp4         zero bytes
//   garbage.avi       64 KiB of random bytes
//   truncated.mp4     the first 40 % of h264_aac.mp4 (its index is missing)
//   truncated.avi     the first half of mpeg4_mp3.avi (header intact)
//   zeroed.avi        mpeg4_mp3.avi with every packet's payload zeroed
//   marked_*          1.6 s clips marked at each whole second by a white flash
//                     and a 1 kHz beep (0.1 s), mid-grey with a white square at the
//                     upright picture's top-left (MarkedClips() in MakeTestMedia.cpp
//                     lists them): 10-bit and 4:4:4 H.264, 10-bit ProRes, full-range
//                     MJPEG, turned 90/180/270, non-square pixels, 25/23.976/59.94
//                     fps, a variable-rate clip and 4:3 pixels told by the
//                     Matroska display size alone.
//   colour_*          0.4 s colour bars (ColourBars.h; MakeColourMedia.cpp), 25 fps, no
//                     sound: bt709_1080p (H.264, tagged), untagged_1080p (H.264, no
//                     tags), bt601_576p (H.264, BT.470BG), full_range_480p (H.264
//                     yuvj420p, SMPTE 170M), rgb_720p.mkv (FFV1 bgr0), hdr10_pq
//                     (lossless HEVC Main 10, PQ/BT.2020, 1000 cd/m² mastering and
//                     MaxCLL) and hlg (the same in HLG), the HDR ones made from the
//                     SDR bars at 100 cd/m² white
//   size_change.ts    H.264 in MPEG-TS: 1280x720, then 720x576 square pixels, then
//                     1280x720 again (a broadcast's adverts)
//   aspect_change.ts  MPEG-2 720x576 in MPEG-TS, pixel aspect 16:15 (4:3) then 64:45 (16:9)
// Pictures are a moving pattern, sound a 440 Hz tone.
std::string MediaPath(const std::string& name);
// A new empty folder under the build's scratch area, unique per call.
std::string MakeScratchFolder(const std::string& hint);

}  // namespace tessaro::test
