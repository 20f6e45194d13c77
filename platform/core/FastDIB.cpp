#include "platform/core/FastDIB.h"

#include "platform/core/Bitmap.h"
#include "platform/core/Exceptions.h"

#include <algorithm>
#include <cstring>

namespace tessaro {

TFastDIB& TFastDIB::operator=(const TFastDIB& other)
{
    if (this != &other) {
        width_ = other.width_;
        height_ = other.height_;
        bpp_ = other.bpp_;
        stride_ = other.stride_;
        data_ = other.data_;
        BuildRowTable();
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
        // Moving a vector keeps its buffer, so the row table stays valid.
        data_ = std::move(other.data_);
        rows_ = std::move(other.rows_);
        other.width_ = other.height_ = other.stride_ = 0;
        other.data_.clear();
        other.rows_.clear();
    }
    return *this;
}

void TFastDIB::SetSize(int width, int height, int bitsPerPixel)
{
    if (bitsPerPixel != 8 && bitsPerPixel != 16 && bitsPerPixel != 24 && bitsPerPixel != 32)
        throw Exception("Unsupported image depth");
    width = std::max(width, 0);
    height = std::max(height, 0);
    width_ = width;
    height_ = height;
    bpp_ = bitsPerPixel;
    stride_ = StrideFor(width, bitsPerPixel);
    data_.assign(static_cast<size_t>(stride_) * height, 0);
    BuildRowTable();
}

void TFastDIB::LoadFromBitmap(const TBitmap& bitmap)
{
    // TBitmap keeps the same layout: bottom row first, same padding.
    SetSize(bitmap.Width(), bitmap.Height(), 24);
    if (!data_.empty())
        std::memcpy(data_.data(), bitmap.Bits(), data_.size());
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
    data_.clear();
    data_.shrink_to_fit();
    rows_.clear();
    rows_.shrink_to_fit();
}

void TFastDIB::BuildRowTable()
{
    rows_.resize(static_cast<size_t>(height_));
    for (int y = 0; y < height_; ++y)
        rows_[static_cast<size_t>(y)] = data_.data() + static_cast<size_t>(y) * stride_;
}

}  // namespace tessaro
