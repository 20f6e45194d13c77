// The working image of the picture effects: a device-independent bitmap with
// rows padded to a multiple of 4 bytes and stored bottom-up (storage row 0 is
// the bottom line of the picture), addressed through a table of row starts.
// 24-bit pixels are blue, green, red. Plain memory, no Qt: the effects run on
// the conversion thread; one thread uses an image at a time.
//
// An image owns its pixels, or borrows those of a TBitmap (which has the same
// layout) so that effects change the bitmap without a copy. Owned storage is
// kept across size changes that fit in it, so an image reused for frames of
// one size allocates once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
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
    // Makes this image a 24-bit view of the bitmap's own pixels: changes to
    // the image are changes to the bitmap. The bitmap must keep its size and
    // outlive the view (until the next SetSize, LoadFromBitmap, Borrow or Free).
    // A copy of a view owns a copy of the pixels.
    void Borrow(TBitmap& bitmap);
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

    uint8_t* Bits() { return bits_; }
    const uint8_t* Bits() const { return bits_; }
    size_t SizeInBytes() const { return size_; }

    // Start of storage row y (0 = the bottom line).
    uint8_t* Row(int y) { return rows_[static_cast<size_t>(y)]; }
    const uint8_t* Row(int y) const { return rows_[static_cast<size_t>(y)]; }
    // The row table, indexed by storage row.
    uint8_t* const* Rows() const { return rows_.data(); }

private:
    // Sets the geometry over owned storage of at least its size; the bytes
    // are whatever the storage held.
    void Reshape(int width, int height, int bitsPerPixel);
    void BuildRowTable();

    int width_ = 0;
    int height_ = 0;
    int bpp_ = 24;
    int stride_ = 0;
    std::unique_ptr<uint8_t[]> own_;  // owned storage, capacity_ bytes
    size_t capacity_ = 0;
    uint8_t* bits_ = nullptr;  // own_ or a borrowed bitmap's pixels
    size_t size_ = 0;          // stride_ x height_
    std::vector<uint8_t*> rows_;
};

}  // namespace tessaro
