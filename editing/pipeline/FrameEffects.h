// The per-frame effect pipeline: a task's twelve picture effects, Old Film
// included, applied in place to one frame of its conversion. Runs on the
// task's conversion thread; it reads the task record and may write its
// effect region, and touches no window.
#pragma once

#include <cstdint>

#include "app/tasks/TTree.h"
#include "editing/effects/OldFilmLines.h"
#include "platform/core/Bitmap.h"
#include "platform/core/FastDIB.h"

namespace tessaro {

class TAVProbe;

// The twelve effect amounts in the order the chain applies them.
struct TEffectValues {
    int32_t Brightness = 0, Mosaic = 0, Contrast = 0, Saturation = 0, Blur = 0, Sharpen = 0, Emboss = 0,
            Noise = 0, OldFilm = 0, Red = 0, Green = 0, Blue = 0;
};
TEffectValues EffectValuesOf(const TTree& task);

// Where Old Film takes its overlay pictures from: a video played in a loop.
class TOverlaySource {
public:
    virtual ~TOverlaySource() = default;
    virtual bool DecodeNextFrame() = 0;
    virtual bool EndOfStream() const = 0;
    virtual bool Rewind() = 0;
    virtual bool AssignPictureTo(TBitmap& picture) = 0;
};

// The overlay pictures of a probe that holds "data/oldfilm.dat" open.
class TProbeOverlaySource : public TOverlaySource {
public:
    explicit TProbeOverlaySource(TAVProbe* probe) : probe_(probe) {}
    bool DecodeNextFrame() override;
    bool EndOfStream() const override;
    bool Rewind() override;
    bool AssignPictureTo(TBitmap& picture) override;

private:
    TAVProbe* probe_;
};

// The next overlay picture: two pictures are decoded and the second is kept.
// At the end the video is rewound, at most once per fetch; false when no
// picture comes even then, or when the picture cannot be copied out.
bool FetchOverlayPicture(TOverlaySource& source, TBitmap& picture);

// Scratch lines, their erosion and the multiply with the next overlay
// picture (skipped for this call when there is none, or no source).
void ApplyOldFilm(TBitmap& region, TOldFilmLineList& lines, TOverlaySource* overlay);

// The twelve effect operations in their fixed order, each skipped at 0.
void ApplyEffectChain(TFastDIB& image, const TEffectValues& values);

// The task's effects on its region of Frame (the whole frame when the task
// says so, written back into the record). Old Film uses OldFilmLines and the
// overlay source.
void ApplyFrameEffects(TBitmap& frame, TTree& task, TOverlaySource* overlay);

}  // namespace tessaro
