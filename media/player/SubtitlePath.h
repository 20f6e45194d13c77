// Bitmap subtitles of a playback: the subtitle thread decodes them into four
// slots with their palettes turned into Y, U, V, A; the play thread blends
// the current one into the picture and frees them when they expire.
#pragma once

#include <cstdint>

#include "engine/loader/FFmpegApi.h"

namespace tessaro {

struct TPlaybackState;
struct TSubtitleSlot;

void SubtitleThread(TPlaybackState& playback);
// An RGBA palette entry (A, R, G, B from the high byte down) as A, Y, U, V
// (ITU-R BT.601 limited range).
uint32_t PaletteEntryToYuva(uint32_t argb);
// Blends the palettised rectangle (palette already in YUVA) into the YUV
// 4:2:0 picture of ImageWidth x ImageHeight.
void BlendSubtitleRect(AVFrame* picture, const AVSubtitleRect& rect, int imageWidth, int imageHeight);
void FreeSubtitleSlot(TSubtitleSlot& slot);

}  // namespace tessaro
