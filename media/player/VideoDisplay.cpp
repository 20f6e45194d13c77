#include "media/player/VideoDisplay.h"

#include <algorithm>
#include <cstring>

namespace tessaro {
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
    shrinker_.reset();
    shrunk_.reset();
    uploadedWidth_ = uploadedHeight_ = 0;
}

bool TVideoDisplay::EnsureTexture(int width, int height)
{
    if (renderer_ == nullptr || width <= 0 || height <= 0)
        return false;
    if (texture_ != nullptr && textureWidth_ == width && textureHeight_ == height)
        return true;
    if (texture_ != nullptr)
        ff::SDL_DestroyTexture(texture_);
    texture_ = ff::SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_IYUV, SDL_TEXTUREACCESS_STREAMING, width, height);
    textureWidth_ = texture_ ? width : 0;
    textureHeight_ = texture_ ? height : 0;
    return texture_ != nullptr;
}

bool TVideoDisplay::CanShow(int width, int height)
{
    if (renderer_ == nullptr || width <= 0 || height <= 0)
        return false;
    return software_ || EnsureTexture(width, height);
}

bool TVideoDisplay::Shrink(const AVFrame* frame, int width, int height, int toWidth, int toHeight)
{
    if (!shrunk_ || shrunk_->width != toWidth || shrunk_->height != toHeight) {
        shrunk_.reset(ff::av_frame_alloc());
        if (!shrunk_)
            return false;
        shrunk_->format = AV_PIX_FMT_YUV420P;
        shrunk_->width = toWidth;
        shrunk_->height = toHeight;
        if (ff::av_frame_get_buffer(shrunk_.get(), 0) < 0) {
            shrunk_.reset();
            return false;
        }
    }
    // The fast bilinear filter: a picture a tenth of its size or less
    // costs next to nothing, and it is sharp enough at that size.
    if (!CacheScaler(shrinker_, width, height, static_cast<AVPixelFormat>(frame->format), toWidth, toHeight,
                     AV_PIX_FMT_YUV420P, SWS_FAST_BILINEAR))
        return false;
    ff::sws_scale(shrinker_.get(), frame->data, frame->linesize, 0, height, shrunk_->data, shrunk_->linesize);
    return true;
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

bool TVideoDisplay::ShrinksTo(int width, int height, const SDL_Rect& place, int& toWidth, int& toHeight) const
{
    toWidth = std::min(width, std::max(2, place.w & ~1));
    toHeight = std::min(height, std::max(2, place.h & ~1));
    return software_ && (toWidth < width || toHeight < height);
}

void TVideoDisplay::Prepare(int width, int height, const SDL_Rect& dest, int rotation)
{
    if (renderer_ == nullptr || width <= 0 || height <= 0)
        return;
    int toWidth = width, toHeight = height;
    if (!ShrinksTo(width, height, StoredPlace(dest, rotation), toWidth, toHeight)) {
        toWidth = width;
        toHeight = height;
    }
    EnsureTexture(toWidth, toHeight);
}

bool TVideoDisplay::ShowPicture(const AVFrame* frame, int width, int height, const SDL_Rect& dest, int rotation)
{
    if (frame == nullptr || frame->data[0] == nullptr || renderer_ == nullptr || width <= 0 || height <= 0)
        return false;
    const SDL_Rect place = StoredPlace(dest, rotation);
    const AVFrame* upload = frame;
    int uploadWidth = width, uploadHeight = height;
    int toWidth = 0, toHeight = 0;
    if (frame->format == AV_PIX_FMT_YUV420P && ShrinksTo(width, height, place, toWidth, toHeight) &&
        Shrink(frame, width, height, toWidth, toHeight)) {
        upload = shrunk_.get();
        uploadWidth = toWidth;
        uploadHeight = toHeight;
    }
    if (!EnsureTexture(uploadWidth, uploadHeight))
        return false;
    ff::SDL_UpdateYUVTexture(texture_, nullptr, upload->data[0], upload->linesize[0], upload->data[1],
                             upload->linesize[1], upload->data[2], upload->linesize[2]);
    uploadedWidth_ = uploadWidth;
    uploadedHeight_ = uploadHeight;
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
