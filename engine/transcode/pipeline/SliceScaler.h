// TSliceScaler: the scaler of a video output without a filter graph. How many
// slice threads pay off depends on the picture size, the cores and what else
// runs beside it (the encoder's threads), so the scaler measures: its first
// pictures go through scalers of 1, 2, 4, ... slices in turn, then it keeps
// the fastest. Every slice count gives the same picture.
//
// Threads: used by one thread at a time (the output's stage).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/codec/ColourDescription.h"
#include "engine/codec/FFmpegPtr.h"

namespace tessaro {

class TSliceScaler {
public:
    // False when no scaler can be made for these sizes and formats. The
    // colours of either side give the levels and matrices to convert between.
    bool Init(int srcW, int srcH, int srcFormat, int dstW, int dstH, int dstFormat, int flags,
              const TColourDescription& srcColour = {}, const TColourDescription& dstColour = {});
    explicit operator bool() const { return !candidates_.empty(); }
    // sws_scale_frame's answer.
    int Scale(AVFrame* target, const AVFrame* source);
    // The slice count in use (0 while still measuring).
    int Slices() const { return chosen_ >= 0 ? candidates_[chosen_].Slices : 0; }

private:
    struct TCandidate {
        int Slices = 1;
        SwsContextPtr Context;
        std::vector<int64_t> Times;  // ns per picture
    };
    void Choose();

    std::vector<TCandidate> candidates_;
    int chosen_ = -1;
    int turn_ = 0;
};

}  // namespace tessaro
