/*
 * Sizing, copying and drawing for TFastDIB. Reshape sets the owned geometry: it grows own_ only
 * past capacity_, points bits_ at it and rebuilds the row table. SetSize, LoadFromBitmap and copy
 * assignment then fill the bytes. Borrow instead aims bits_ and the row table at a TBitmap's
 * buffer and leaves own_ as it was.
 */
#include "platform/core/FastDIB.h"

#include "platform/core/Bitmap.h"
#include "platform/core/Exceptions.h"

#include <algorithm>
#include <cstring>

namespace tessaro {

TFastDIB& TFastDIB::operator=(const TFastDIB& other)
{
    if (this != &other) {
        // A copy always owns its pixels, since Reshape points bits_ at own_ even when other is a
        // borrowed view.
        Reshape(other.width_, other.height_, other.bpp_);
        if (size_ != 0)
            std::memcpy(bits_, other.bits_, size_);
    }
    return *this;
}

TFastDIB& TFastDIB::operator=(TFastDIB&& other) noexcept
{
    if (this != &other) {
        width_ = other.width_;
        height_ = other.height_;
        bpp_ = other.bpp_;
        stride_ = other.stride_;
        // Moving the storage keeps its address, so the row table stays valid.
        own_ = std::move(other.own_);
        capacity_ = other.capacity_;
        bits_ = other.bits_;
        size_ = other.size_;
        rows_ = std::move(other.rows_);
        other.width_ = other.height_ = other.stride_ = 0;
        other.capacity_ = other.size_ = 0;
        other.bits_ = nullptr;
        other.rows_.clear();
    }
    return *this;
}

void TFastDIB::Reshape(int width, int height, int bitsPerPixel)
{
    if (bitsPerPixel != 8 && bitsPerPixel != 16 && bitsPerPixel != 24 && bitsPerPixel != 32)
        throw Exception("Unsupported image depth");
    width = std::max(width, 0);
    height = std::max(height, 0);
    const int stride = StrideFor(width, bitsPerPixel);
    const size_t size = static_cast<size_t>(stride) * static_cast<size_t>(height);
    // Equal or smaller sizes reuse the buffer: 1920 x 1080 at 24 bits needs 5760 x 1080 = 6220800
    // bytes, allocated once for a run of such frames.
    if (size > capacity_) {
        // Not value-initialised: every caller writes the bytes itself.
        own_.reset(new uint8_t[size]);
        capacity_ = size;
    }
    width_ = width;
    height_ = height;
    bpp_ = bitsPerPixel;
    stride_ = stride;
    bits_ = own_.get();
    size_ = size;
    BuildRowTable();
}

void TFastDIB::SetSize(int width, int height, int bitsPerPixel)
{
    Reshape(width, height, bitsPerPixel);
    if (size_ != 0)
        std::memset(bits_, 0, size_);
}

void TFastDIB::LoadFromBitmap(const TBitmap& bitmap)
{
    // TBitmap keeps the same layout: bottom row first, same padding.
    Reshape(bitmap.Width(), bitmap.Height(), 24);
    // An empty bitmap gives size_ 0, so memcpy never gets its buffer pointer.
    if (size_ != 0)
        std::memcpy(bits_, bitmap.Bits(), size_);
}

void TFastDIB::Borrow(TBitmap& bitmap)
{
    width_ = bitmap.Width();
    height_ = bitmap.Height();
    bpp_ = 24;
    // Both stride formulas round width x 3 up to a multiple of 4 (width 5 gives 16), so the table
    // matches the bitmap's rows.
    stride_ = StrideFor(width_, 24);
    size_ = bitmap.SizeInBytes();
    bits_ = size_ != 0 ? bitmap.Bits() : own_.get();
    BuildRowTable();
}

void TFastDIB::Draw(TBitmap& target, int x, int y) const
{
    if (bpp_ != 24)
        return;
    int srcX = std::max(0, -x), srcY = std::max(0, -y);
    int dstX = std::max(0, x), dstY = std::max(0, y);
    int w = std::min(width_ - srcX, target.Width() - dstX);
    int h = std::min(height_ - srcY, target.Height() - dstY);
    if (w <= 0 || h <= 0)
        return;
    for (int line = 0; line < h; ++line) {
        // Picture line srcY + line counted from the top.
        const uint8_t* src = Row(height_ - 1 - (srcY + line)) + srcX * 3;
        std::memcpy(target.ScanLine(dstY + line) + dstX * 3, src, static_cast<size_t>(w) * 3);
    }
}

void TFastDIB::Free()
{
    width_ = height_ = stride_ = 0;
    own_.reset();
    capacity_ = size_ = 0;
    bits_ = nullptr;
    rows_.clear();
    rows_.shrink_to_fit();
}

void TFastDIB::BuildRowTable()
{
    // Rebuilt whenever bits_ or the geometry change, since each entry is a pointer into the
    // buffer.
    rows_.resize(static_cast<size_t>(height_));
    for (int y = 0; y < height_; ++y)
        rows_[static_cast<size_t>(y)] = bits_ + static_cast<size_t>(y) * stride_;
}

}  // namespace tessaro
