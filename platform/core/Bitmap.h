// A 24-bit picture in device-independent layout: BGR pixels, rows padded to a
// multiple of 4 bytes, stored bottom-up (storage row 0 is the bottom row), so
// ScanLine(0) is the top row at the end of the buffer.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

namespace tessaro {

// 0x00BBGGRR, as the VCL's TColor.
using TColor = uint32_t;

enum class TPixelFormat { pf24bit, pf32bit };

struct TRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
};

class TBitmap {
public:
    TBitmap() = default;
    TBitmap(int width, int height) { SetSize(width, height); }

    int Width() const { return width_; }
    int Height() const { return height_; }
    void SetWidth(int width) { SetSize(width, height_); }
    void SetHeight(int height) { SetSize(width_, height); }
    // Keeps the pixels that stay inside the new size; new pixels are black.
    void SetSize(int width, int height);

    TPixelFormat PixelFormat() const { return TPixelFormat::pf24bit; }
    static constexpr int BytesPerPixel = 3;
    static int StrideFor(int width) { return (width * 3 + 3) & ~3; }
    int Stride() const { return StrideFor(width_); }

    // Row y counted from the top.
    uint8_t* ScanLine(int y) { return data_.data() + static_cast<size_t>(height_ - 1 - y) * Stride(); }
    const uint8_t* ScanLine(int y) const
    {
        return data_.data() + static_cast<size_t>(height_ - 1 - y) * Stride();
    }
    // Storage start: the bottom row.
    uint8_t* Bits() { return data_.data(); }
    const uint8_t* Bits() const { return data_.data(); }
    size_t SizeInBytes() const { return data_.size(); }

    TColor Pixel(int x, int y) const;
    void SetPixel(int x, int y, TColor color);

    // Canvas operations.
    void FillRect(const TRect& rect, TColor color);
    void Clear(TColor color) { FillRect({0, 0, width_, height_}, color); }
    // Copies Source with its top-left corner at (X, Y), clipped to this bitmap.
    void Draw(int x, int y, const TBitmap& source);
    void Assign(const TBitmap& source) { *this = source; }

    // The canvas lock: held by a thread that draws while others may read.
    void Lock() { lock_.lock(); }
    void Unlock() { lock_.unlock(); }
    bool TryLock() { return lock_.try_lock(); }
    // BasicLockable, so std::unique_lock can hold the canvas lock.
    void lock() { Lock(); }
    void unlock() { Unlock(); }

    TBitmap(const TBitmap& other) : width_(other.width_), height_(other.height_), data_(other.data_) {}
    TBitmap& operator=(const TBitmap& other)
    {
        if (this != &other) {
            width_ = other.width_;
            height_ = other.height_;
            data_ = other.data_;
        }
        return *this;
    }

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<uint8_t> data_;
    std::recursive_mutex lock_;
};

}  // namespace tessaro
