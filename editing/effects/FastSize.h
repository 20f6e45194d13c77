// Bilinear resize of a working image in 16.16 fixed point.
#pragma once

#include "platform/core/FastDIB.h"

#include <cstdint>
#include <vector>

namespace tessaro {

// What a stretch works with besides the images: the column steps and two
// source rows spread out to the destination's columns. A caller that
// stretches again and again to one size keeps one, so nothing is allocated
// after the first call.
class TStretchWorkspace {
public:
    // Makes the column tables for source width sw into destination width dw.
    void Prepare(const TFastDIB& source, int dw, int dh);
    // Destination storage row j: into out, or, when Multiply, multiplied
    // into out (out byte x row byte shr 8).
    template <bool Multiply>
    void Row(int j, uint8_t* out);

private:
    struct TSpreadRow {
        int source = -1;           // the source row spread here; -1 none
        std::vector<uint8_t> left;   // byte of the left source column, per destination byte
        std::vector<uint8_t> right;  // byte of the right source column
    };
    const TSpreadRow& Spread(int sourceRow, int keep);

    const TFastDIB* source_ = nullptr;
    int dw_ = 0, dh_ = 0;
    int64_t ys_ = 0;
    std::vector<uint32_t> leftByte_, rightByte_;  // source byte offsets, per destination byte
    std::vector<uint16_t> weight_;                // 16-bit fraction towards the right, per destination byte
    TSpreadRow rows_[2];
};

// Resizes source into destination's own size (both 24-bit, distinct images).
// Other depths, and an empty source or destination, leave the destination as
// it is.
void BilinearStretch(const TFastDIB& source, TFastDIB& destination);
void BilinearStretch(const TFastDIB& source, TFastDIB& destination, TStretchWorkspace& workspace);

// Every pixel byte of image becomes image x stretched shr 8, where stretched
// is source stretched to the image's size: the bytes of BilinearStretch into
// an image of that size followed by MultiplyImages(image, image, it), without
// that image. Both 24-bit and not empty, otherwise the image stays as it is.
void MultiplyStretched(TFastDIB& image, const TFastDIB& source, TStretchWorkspace& workspace);

}  // namespace tessaro
