// The working image of the picture effects: a device-independent bitmap with
// rows padded to a multiple of 4 bytes and stored bottom-up (storage row 0 is
// the bottom line of the picture), addressed through a table of row starts.
// 24-bit pixels are blue, green, red. Plain memory, no Qt: the effects run on
// the conversion thread; one thread uses an image at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tessaro {

class TBitmap;

class TFastDIB {
public:
    TFastDIB() = default;
    TFastDIB(int width, int height, int bitsPerPixel = 24) { SetSize(width, height, bitsPerPixel); }
    TFastDIB(const TFastDIB& other) { *this = other; }
    TFastDIB& operator=(const TFastDIB& other);
    TFastDIB(TFastDIB&& other) noexcept { *this = std::move(other); }
    TFastDIB& operator=(TFastDIB&& other) noexcept;

    // Makes a black image of the size and depth (8, 16, 24 or 32 bits; raises
    // Exception otherwise). Only 24-bit images have effect workers.
    void SetSize(int width, int height, int bitsPerPixel = 24);
    // Makes a copy of the bitmap: its depth, size and storage order, so each
    // storage row here holds the same picture line as there.
    void LoadFromBitmap(const TBitmap& bitmap);
    // Copies the image onto the bitmap with its top-left corner at (x, y) in
    // picture coordinates, clipped to the bitmap. Only a 24-bit image draws.
    void Draw(TBitmap& target, int x, int y) const;
    // Releases the pixels; the image is 0 x 0 afterwards.
    void Free();

    int Width() const { return width_; }
    int Height() const { return height_; }
    int Bpp() const { return bpp_; }
    // Bytes per stored row.
    int Stride() const { return stride_; }
    // Padding bytes after the last pixel of a row.
    int Gap() const { return stride_ - (width_ * bpp_ + 7) / 8; }
    static int StrideFor(int width, int bitsPerPixel) { return ((width * bitsPerPixel + 31) / 32) * 4; }

    uint8_t* Bits() { return data_.data(); }
    const uint8_t* Bits() const { return data_.data(); }
    size_t SizeInBytes() const { return data_.size(); }

    // Start of storage row y (0 = the bottom line).
    uint8_t* Row(int y) { return rows_[static_cast<size_t>(y)]; }
    const uint8_t* Row(int y) const { return rows_[static_cast<size_t>(y)]; }
    // The row table, indexed by storage row.
    uint8_t* const* Rows() const { return rows_.data(); }

private:
    void BuildRowTable();

    int width_ = 0;
    int height_ = 0;
    int bpp_ = 24;
    int stride_ = 0;
    std::vector<uint8_t> data_;
    std::vector<uint8_t*> rows_;
};

}  // namespace tessaro
