// One vertical scratch line of the Old Film effect: drawn once per frame at
// its position, drifting sideways and ageing until it is done.
#pragma once

#include "platform/core/Bitmap.h"

#include <cstdint>

namespace tessaro {

class TOLDLine {
public:
    TOLDLine(int x, int32_t life, double dx, TColor color) : Life(life), X(x), DX(dx), Color(color) {}
    virtual ~TOLDLine() = default;
    TOLDLine(const TOLDLine&) = delete;
    TOLDLine& operator=(const TOLDLine&) = delete;

    // Draws the line one pixel wide over the bitmap's full height at column
    // Round(X) (halves to even), then moves it by DX and takes one frame of
    // its life. A column outside the bitmap draws nothing.
    virtual void DrawScratch(TBitmap& bitmap);
    // The column the next DrawScratch fills on a bitmap this wide, or -1 when
    // it draws nothing.
    int ScratchColumn(int width) const;
    // Frees the line; its holder calls this instead of delete.
    virtual void Release();

    bool Done = false;
    int32_t Life;  // frames left
    double X;      // column in pixels
    double DX;     // drift per drawing
    TColor Color;
};

}  // namespace tessaro
