// The per-frame effect pipeline: a task's twelve picture effects, Old Film
// included, applied in place to one frame of its conversion. Runs on the
// task's conversion thread over a copy of the task's record (a whole-frame
// effect writes the frame's size into that copy's region) and touches no
// window.
#pragma once

#include <cstdint>
#include <vector>

#include "editing/effects/FastSize.h"
#include "editing/effects/OldFilmLines.h"
#include "platform/core/Bitmap.h"
#include "platform/core/FastDIB.h"
#include "rules/tasks/EffectValues.h"
#include "rules/tasks/TTree.h"

namespace tessaro {

class TAVProbe;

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

// The working state of one task's effects from frame to frame: where Old
// Film's overlay comes from, and the buffers a frame needs (the region image,
// the pre-scratch bytes that the erosion reads back, the overlay picture and
// the stretch's rows), kept while the frame size stays, so that a steady run
// of frames allocates nothing. One thread uses a context at a time.
class TFrameEffectsContext {
public:
    // Old Film advances Lines, or the program's OldFilmLines when null.
    explicit TFrameEffectsContext(TOverlaySource* overlay = nullptr, TOldFilmLineList* lines = nullptr)
        : overlay_(overlay), lines_(lines)
    {
    }
    TFrameEffectsContext(const TFrameEffectsContext&) = delete;
    TFrameEffectsContext& operator=(const TFrameEffectsContext&) = delete;

    TOverlaySource* Overlay() const { return overlay_; }
    void SetOverlay(TOverlaySource* overlay) { overlay_ = overlay; }
    // Gives the buffers back; the next frame makes them again.
    void ReleaseBuffers();

private:
    friend void ApplyOldFilm(TBitmap& region, TOldFilmLineList& lines, TFrameEffectsContext& context);
    friend void ApplyFrameEffects(TBitmap& frame, TTree& task, TFrameEffectsContext& context);

    TOverlaySource* overlay_;
    TOldFilmLineList* lines_;
    TBitmap region_;                // a region that is not the whole frame
    TFastDIB work_;                 // the chain's view of the region
    TBitmap overlayPicture_;        // the overlay picture last fetched
    TFastDIB overlayView_;          // its pixels, as the stretch reads them
    TFastDIB regionView_;           // the region's pixels, as the multiply writes them
    TStretchWorkspace stretch_;
    std::vector<int32_t> byteSlot_;  // per byte of a stored row: scratched column slot, or -1
    std::vector<int> columns_;       // scratched columns of this frame
    std::vector<uint8_t> saved_;     // their bytes before the scratches, per slot and storage row
};

// Scratch lines, their erosion and the multiply with the next overlay
// picture (skipped for this call when there is none, or no source).
void ApplyOldFilm(TBitmap& region, TOldFilmLineList& lines, TFrameEffectsContext& context);
void ApplyOldFilm(TBitmap& region, TOldFilmLineList& lines, TOverlaySource* overlay);

// The twelve effect operations in their fixed order, each skipped at 0.
void ApplyEffectChain(TFastDIB& image, const TEffectValues& values);

// The task's effects on its region of Frame (the whole frame when the task
// says so, written back into the record). Old Film uses OldFilmLines and the
// context's overlay source. The form without a context makes one for the
// call.
void ApplyFrameEffects(TBitmap& frame, TTree& task, TFrameEffectsContext& context);
void ApplyFrameEffects(TBitmap& frame, TTree& task, TOverlaySource* overlay);

// A line for line copy of Old Film lines (their places, drift and ages).
TOldFilmLineList CopyOldFilmLines(const TOldFilmLineList& lines);

// One task's effects as its conversion thread applies them, owning all that
// advances from frame to frame: a copy of the task's record, Old Film lines
// of its own (a copy of the program's when the batch was set up) and the
// context. Made on the main thread before the task starts; from then on only
// the task's thread touches it, until the task has ended and the main thread
// reads the region back.
class TTaskFrameEffects {
public:
    TTaskFrameEffects(const TTree& task, const TOldFilmLineList& lines, TOverlaySource* overlay)
        : task_(task), lines_(CopyOldFilmLines(lines)), context_(overlay, &lines_)
    {
    }
    void Apply(TBitmap& frame) { ApplyFrameEffects(frame, task_, context_); }
    // The copy's record: its region as the frames left it.
    const TTree& Task() const { return task_; }
    const TOldFilmLineList& Lines() const { return lines_; }

private:
    TTree task_;
    TOldFilmLineList lines_;
    TFrameEffectsContext context_;
};

}  // namespace tessaro
