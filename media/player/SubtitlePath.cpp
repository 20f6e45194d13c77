/*
 * Decodes bitmap subtitle packets into a ring of slots and blends their rectangles onto planar YUV
 * pictures with one chroma sample per 2 x 2 block. The decoding thread fills a slot only while
 * SubtitleCount, guarded by SubtitleMutex, is below SubtitleSlotCount. It converts each palette to
 * YUVA in place, then moves SubtitleWrite on and raises the count last, so a slot is counted only
 * once it is finished.
 */
#include "media/player/SubtitlePath.h"

#include <algorithm>

#include "engine/codec/TimeStamps.h"
#include "media/player/PlaybackState.h"

namespace tessaro {
namespace {

// Arithmetic shifts of negative sums floor, as the coefficients expect.
int FloorShift10(int value) { return value >> 10; }

// Mixes old and new by alpha out of 255, where newValue is the sum of 2^shift samples; e.g. alpha
// 128, old 16, new 235, shift 0 gives 32112/255 = 125.
int Blend(int alpha, int oldValue, int newValue, int shift)
{
    return ((oldValue << shift) * (255 - alpha) + newValue * alpha) / (255 << shift);
}

}  // namespace

// The coefficients are scaled by 1024, so white (255,255,255) gives y = (224655+16896)>>10 = 235
// and black gives 16; alpha passes through unchanged.
uint32_t PaletteEntryToYuva(uint32_t argb)
{
    int a = static_cast<int>(argb >> 24 & 0xFF);
    int r = static_cast<int>(argb >> 16 & 0xFF);
    int g = static_cast<int>(argb >> 8 & 0xFF);
    int b = static_cast<int>(argb & 0xFF);
    int y = FloorShift10(263 * r + 517 * g + 101 * b + 16896);
    int u = FloorShift10(-152 * r - 298 * g + 450 * b + 511) + 128;
    int v = FloorShift10(450 * r - 377 * g - 74 * b + 511) + 128;
    return static_cast<uint32_t>(a) << 24 | static_cast<uint32_t>(y) << 16 | static_cast<uint32_t>(u) << 8 |
           static_cast<uint32_t>(v);
}

void BlendSubtitleRect(AVFrame* picture, const AVSubtitleRect& rect, int imageWidth, int imageHeight)
{
    if (rect.data[0] == nullptr || rect.data[1] == nullptr)
        return;
    // The rectangle is clamped to the image and moved inward rather than cropped: image width 100
    // with x 90 and w 20 keeps w at 20 and starts at x0 80.
    const int w = std::clamp(rect.w, 0, imageWidth);
    const int h = std::clamp(rect.h, 0, imageHeight);
    const int x0 = std::clamp(rect.x, 0, imageWidth - w);
    const int y0 = std::clamp(rect.y, 0, imageHeight - h);
    const uint32_t* palette = reinterpret_cast<const uint32_t*>(rect.data[1]);
    auto entry = [&](int i, int j) { return palette[rect.data[0][j * rect.linesize[0] + i]]; };

    uint8_t* luma = picture->data[0];
    for (int j = 0; j < h; ++j) {
        uint8_t* row = luma + static_cast<ptrdiff_t>(y0 + j) * picture->linesize[0] + x0;
        for (int i = 0; i < w; ++i) {
            uint32_t e = entry(i, j);
            row[i] = static_cast<uint8_t>(Blend(static_cast<int>(e >> 24), row[i], static_cast<int>(e >> 16 & 0xFF), 0));
        }
    }

    // One chroma sample per 2 x 2 block; the rectangle's odd edges cover 1 or 2 of its pixels.
    for (int by = y0 / 2; by <= (y0 + h - 1) / 2 && h > 0; ++by) {
        for (int bx = x0 / 2; bx <= (x0 + w - 1) / 2 && w > 0; ++bx) {
            int count = 0, sumA = 0, sumU = 0, sumV = 0;
            for (int dy = 0; dy < 2; ++dy) {
                for (int dx = 0; dx < 2; ++dx) {
                    // Pixels of the 2 x 2 block that lie outside the rectangle are skipped, so an
                    // edge block counts 1 or 2 pixels and a full block counts 4.
                    int px = bx * 2 + dx - x0, py = by * 2 + dy - y0;
                    if (px < 0 || py < 0 || px >= w || py >= h)
                        continue;
                    uint32_t e = entry(px, py);
                    sumA += static_cast<int>(e >> 24);
                    sumU += static_cast<int>(e >> 8 & 0xFF);
                    sumV += static_cast<int>(e & 0xFF);
                    ++count;
                }
            }
            int shift = count == 4 ? 2 : count == 2 ? 1 : 0;
            // Alpha is divided by 4 whatever the count, so a block the rectangle only partly
            // covers is blended more weakly: one pixel of alpha 255 gives 63.
            int alpha = sumA / 4;
            uint8_t& u = picture->data[1][by * picture->linesize[1] + bx];
            uint8_t& v = picture->data[2][by * picture->linesize[2] + bx];
            u = static_cast<uint8_t>(Blend(alpha, u, sumU, shift));
            v = static_cast<uint8_t>(Blend(alpha, v, sumV, shift));
        }
    }
}

// Frees the decoded subtitle only when the slot holds one and the free function is present, then
// always leaves the slot empty.
void FreeSubtitleSlot(TSubtitleSlot& slot)
{
    if (slot.HasSub && ff::avsubtitle_free)
        ff::avsubtitle_free(&slot.Sub);
    slot.Sub = AVSubtitle{};
    slot.HasSub = false;
}

void SubtitleThread(TPlaybackState& playback)
{
    AVPacketPtr packet(ff::av_packet_alloc());
    if (!packet)
        return;
    const AVRational timeBase = playback.SubtitleStream->time_base;
    for (;;) {
        if (playback.SubtitleQueue.Get(packet.get(), true) < 0)
            break;
        if (IsFlushPacket(packet.get())) {
            ff::avcodec_flush_buffers(playback.SubtitleDecoder.get());
            ff::av_packet_unref(packet.get());
            continue;
        }
        {
            std::unique_lock lock(playback.SubtitleMutex);
            // Waits for a free slot; an aborted queue also ends the wait so the thread can leave.
            playback.SubtitleCond.wait(lock, [&] {
                return playback.SubtitleCount < SubtitleSlotCount || playback.SubtitleQueue.Aborted();
            });
        }
        if (playback.SubtitleQueue.Aborted())
            break;
        TSubtitleSlot& slot = playback.SubtitleSlots[playback.SubtitleWrite];
        // A packet without a pts is timed at 0 seconds.
        double time = packet->pts != AV_NOPTS_VALUE ? ToSeconds(packet->pts, timeBase) : 0;
        int got = 0;
        // The slot is emptied first because decoding writes into its Sub.
        FreeSubtitleSlot(slot);
        int result = ff::avcodec_decode_subtitle2(playback.SubtitleDecoder.get(), &slot.Sub, &got, packet.get());
        ff::av_packet_unref(packet.get());
        if (result < 0 || !got)
            continue;
        // Marked as holding a subtitle first, so the free below releases a non-bitmap one.
        slot.HasSub = true;
        if (slot.Sub.format != 0) {
            FreeSubtitleSlot(slot);  // only bitmap subtitles are shown
            continue;
        }
        slot.Pts = time;
        for (unsigned i = 0; i < slot.Sub.num_rects; ++i) {
            AVSubtitleRect* rect = slot.Sub.rects[i];
            uint32_t* palette = reinterpret_cast<uint32_t*>(rect->data[1]);
            // Each palette becomes YUVA in place once here, so blending needs no conversion per
            // pixel.
            for (int c = 0; palette != nullptr && c < rect->nb_colors; ++c)
                palette[c] = PaletteEntryToYuva(palette[c]);
        }
        playback.SubtitleWrite = (playback.SubtitleWrite + 1) % SubtitleSlotCount;
        {
            std::lock_guard lock(playback.SubtitleMutex);
            ++playback.SubtitleCount;
        }
    }
}

}  // namespace tessaro
