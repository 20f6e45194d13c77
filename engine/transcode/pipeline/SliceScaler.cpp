/*
 * Makes scalers of 1, 2, 4, ... slices, up to a limit set by the cores and the picture height,
 * times each picture while there is more than one, and after enough pictures keeps the one with
 * the lowest median time. Init fills the candidates; Scale runs them in turn and calls Choose once
 * every candidate has its measured pictures; Choose frees the others. With a single candidate the
 * choice is made at once.
 */
#include "engine/transcode/pipeline/SliceScaler.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "engine/transcode/pipeline/FrameStage.h"
#include "engine/transcode/pipeline/VideoFrameOps.h"

namespace tessaro {
namespace {

// Pictures per slice count: the first warms the slice threads up, the
// median of the rest counts.
constexpr size_t MeasuredTurns = 5;

// Slices below this many output rows each only add hand-over costs.
constexpr int MinRowsPerSlice = 64;

}  // namespace

bool TSliceScaler::Init(int srcW, int srcH, int srcFormat, int dstW, int dstH, int dstFormat, int flags,
                        const TColourDescription& srcColour, const TColourDescription& dstColour)
{
    candidates_.clear();
    chosen_ = -1;
    turn_ = 0;
    const int cores = UsableCores();
    // Bounded by the cores and by the taller side / 64 rows: 1080 rows on 8 cores gives min(8, 16)
    // = 8, so 1, 2, 4 and 8 are tried; under 128 rows only 1 is.
    const int maxSlices = std::max(1, std::min(cores, std::max(srcH, dstH) / MinRowsPerSlice));
    for (int slices = 1; slices <= maxSlices; slices *= 2) {
        SwsContextPtr context = video_ops::NewScaler(srcW, srcH, srcFormat, dstW, dstH, dstFormat, flags, slices,
                                                     srcColour, dstColour);
        // A slice count the library refuses ends the search; larger counts are never tried.
        if (!context)
            break;
        candidates_.push_back({slices, std::move(context), {}});
    }
    if (candidates_.size() == 1)
        chosen_ = 0;
    return !candidates_.empty();
}

int TSliceScaler::Scale(AVFrame* target, const AVFrame* source)
{
    if (chosen_ >= 0)
        return ff::sws_scale_frame(candidates_[chosen_].Context.get(), target, source);
    // In turn, so each candidate scales every n-th picture and any load beside it falls on all of
    // them alike.
    TCandidate& candidate = candidates_[turn_ % candidates_.size()];
    const auto start = std::chrono::steady_clock::now();
    const int result = ff::sws_scale_frame(candidate.Context.get(), target, source);
    const auto took = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start);
    candidate.Times.push_back(took.count());
    ++turn_;
    // With 4 candidates this happens after 24 pictures: 6 each, the first dropped as warm-up and 5
    // measured.
    if (static_cast<size_t>(turn_) >= candidates_.size() * (MeasuredTurns + 1))
        Choose();
    return result;
}

void TSliceScaler::Choose()
{
    int64_t best = INT64_MAX;
    for (size_t i = 0; i < candidates_.size(); ++i) {
        // Each candidate's first time is its warm-up and is left out; of the 5 remaining, element
        // 2 is the median.
        std::vector<int64_t> times(candidates_[i].Times.begin() + 1, candidates_[i].Times.end());
        std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
        const int64_t median = times[times.size() / 2];
        // Strictly lower, so a tie keeps the smaller slice count, which comes first.
        if (median < best) {
            best = median;
            chosen_ = static_cast<int>(i);
        }
    }
    // The others' slice threads go.
    for (size_t i = 0; i < candidates_.size(); ++i)
        if (static_cast<int>(i) != chosen_)
            candidates_[i].Context.reset();
}

}  // namespace tessaro
