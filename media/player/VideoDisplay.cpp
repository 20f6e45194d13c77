#include "media/player/VideoDisplay.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace tessaro {

static_assert(std::endian::native == std::endian::little, "the screen's pixel format assumes a little-endian machine");

namespace {

bool UseSoftwareRenderer(bool foreign)
{
    // A foreign window gets a software renderer; so do the headless drivers.
    if (foreign)
        return true;
    const char* driver = ff::SDL_GetCurrentVideoDriver();
    return driver != nullptr && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

}  // namespace

bool TVideoDisplay::SetMode(uintptr_t hostHandle, int width, int height)
{
    if (window_ == nullptr) {
        if (hostHandle != 0) {
            window_ = ff::SDL_CreateWindowFrom(reinterpret_cast<const void*>(hostHandle));
            foreign_ = true;
        } else {
            window_ = ff::SDL_CreateWindow("FFPlayer", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                                           SDL_WINDOW_RESIZABLE);
            foreign_ = false;
        }
        if (window_ == nullptr)
            return false;
        const bool software = UseSoftwareRenderer(foreign_);
        // Otherwise SDL first tries a hardware renderer for the window's
        // surface, which costs the better part of a second where there is none.
        ff::SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, software ? "0" : nullptr);
        Uint32 flags = software ? SDL_RENDERER_SOFTWARE : 0;
        renderer_ = ff::SDL_CreateRenderer(window_, -1, flags);
        if (renderer_ == nullptr && flags == 0)
            renderer_ = ff::SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        if (renderer_ == nullptr) {
            ff::SDL_DestroyWindow(window_);
            window_ = nullptr;
            return false;
        }
        SDL_RendererInfo info{};
        software_ = ff::SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    } else if (!foreign_) {
        int w = 0, h = 0;
        ff::SDL_GetWindowSize(window_, &w, &h);
        if (w != width || h != height)
            ff::SDL_SetWindowSize(window_, width, height);
    }
    if (foreign_) {
        ff::SDL_GetWindowSize(window_, &width_, &height_);
    } else {
        width_ = width;
        height_ = height;
    }
    return true;
}

void TVideoDisplay::HostResized(int width, int height)
{
    if (window_ == nullptr)
        return;
    // SDL does not watch a window it did not create; this updates its idea of
    // the size, so the renderer draws on a surface of the new size.
    ff::SDL_SetWindowSize(window_, width, height);
    width_ = width;
    height_ = height;
}

void TVideoDisplay::Close()
{
    if (texture_ != nullptr)
        ff::SDL_DestroyTexture(texture_);
    if (renderer_ != nullptr)
        ff::SDL_DestroyRenderer(renderer_);
    if (window_ != nullptr)
        ff::SDL_DestroyWindow(window_);
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    textureWidth_ = textureHeight_ = 0;
    width_ = height_ = 0;
    foreign_ = false;
    software_ = false;
    textureFormat_ = 0;
    toScreen_.reset();
    screenPixels_.clear();
    uploadedWidth_ = uploadedHeight_ = 0;
}

bool TVideoDisplay::EnsureTexture(int width, int height, Uint32 format)
{
    if (renderer_ == nullptr || width <= 0 || height <= 0)
        return false;
    if (texture_ != nullptr && textureWidth_ == width && textureHeight_ == height && textureFormat_ == format)
        return true;
    if (texture_ != nullptr)
        ff::SDL_DestroyTexture(texture_);
    texture_ = ff::SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_STREAMING, width, height);
    textureWidth_ = texture_ ? width : 0;
    textureHeight_ = texture_ ? height : 0;
    textureFormat_ = texture_ ? format : 0;
    return texture_ != nullptr;
}

bool TVideoDisplay::CanShow(int width, int height)
{
    if (renderer_ == nullptr || width <= 0 || height <= 0)
        return false;
    return software_ || EnsureTexture(width, height);
}

namespace {

// The stored picture's place: turned a quarter, it covers Dest.
SDL_Rect StoredPlace(const SDL_Rect& dest, int rotation)
{
    if (rotation != 90 && rotation != 270)
        return dest;
    return SDL_Rect{dest.x + (dest.w - dest.h) / 2, dest.y + (dest.h - dest.w) / 2, dest.h, dest.w};
}

}  // namespace

void TVideoDisplay::ScreenSizeFor(int width, int height, const SDL_Rect& place, int& toWidth, int& toHeight) const
{
    toWidth = width;
    toHeight = height;
    if (!software_)
        return;
    // Never larger than the picture: SDL scales a small one up.
    toWidth = std::min(width, std::max(1, place.w));
    toHeight = std::min(height, std::max(1, place.h));
}

bool TVideoDisplay::ToScreenPixels(const AVFrame* frame, int width, int height, int toWidth, int toHeight)
{
    const int stride = toWidth * 4;
    screenPixels_.resize(static_cast<size_t>(stride) * toHeight);
    // Area averaging: a picture shown at a tenth of its size keeps its
    // detail instead of flickering, and costs little more than its reading.
    if (!CacheScaler(toScreen_, width, height, static_cast<AVPixelFormat>(frame->format), toWidth, toHeight,
                     ScreenPixelFormat, SWS_AREA))
        return false;
    uint8_t* out[4] = {screenPixels_.data(), nullptr, nullptr, nullptr};
    const int outStride[4] = {stride, 0, 0, 0};
    ff::sws_scale(toScreen_.get(), frame->data, frame->linesize, 0, height, out, outStride);
    return true;
}

void TVideoDisplay::Prepare(int width, int height, const SDL_Rect& dest, int rotation)
{
    if (renderer_ == nullptr || width <= 0 || height <= 0)
        return;
    int toWidth = width, toHeight = height;
    ScreenSizeFor(width, height, StoredPlace(dest, rotation), toWidth, toHeight);
    EnsureTexture(toWidth, toHeight, software_ ? SDL_PIXELFORMAT_ARGB8888 : SDL_PIXELFORMAT_IYUV);
}

bool TVideoDisplay::ShowPicture(const AVFrame* frame, int width, int height, const SDL_Rect& dest, int rotation)
{
    if (frame == nullptr || frame->data[0] == nullptr || renderer_ == nullptr || width <= 0 || height <= 0)
        return false;
    const SDL_Rect place = StoredPlace(dest, rotation);
    int toWidth = width, toHeight = height;
    ScreenSizeFor(width, height, place, toWidth, toHeight);
    if (software_) {
        // SDL's own conversion of a YUV texture goes over every pixel of
        // the full picture before it scales it down (and garbles the right
        // edge of widths that are not a multiple of 32): the screen's
        // pixels are made here, at the size they show at.
        if (!ToScreenPixels(frame, width, height, toWidth, toHeight) ||
            !EnsureTexture(toWidth, toHeight, SDL_PIXELFORMAT_ARGB8888))
            return false;
        ff::SDL_UpdateTexture(texture_, nullptr, screenPixels_.data(), toWidth * 4);
    } else {
        if (!EnsureTexture(width, height))
            return false;
        ff::SDL_UpdateYUVTexture(texture_, nullptr, frame->data[0], frame->linesize[0], frame->data[1],
                                 frame->linesize[1], frame->data[2], frame->linesize[2]);
    }
    uploadedWidth_ = toWidth;
    uploadedHeight_ = toHeight;
    ff::SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    ff::SDL_RenderClear(renderer_);
    if (rotation == 0)
        ff::SDL_RenderCopy(renderer_, texture_, nullptr, &place);
    else
        ff::SDL_RenderCopyEx(renderer_, texture_, nullptr, &place, rotation, nullptr, SDL_FLIP_NONE);
    ff::SDL_RenderPresent(renderer_);
    return true;
}

void TVideoDisplay::FillRectangle(int x, int y, int w, int h, uint8_t r, uint8_t g, uint8_t b)
{
    if (renderer_ == nullptr)
        return;
    SDL_Rect rect{x, y, w, h};
    ff::SDL_SetRenderDrawColor(renderer_, r, g, b, 255);
    ff::SDL_RenderFillRect(renderer_, &rect);
}

void TVideoDisplay::Present()
{
    if (renderer_ != nullptr)
        ff::SDL_RenderPresent(renderer_);
}

}  // namespace tessaro
