#include "media/player/VideoDisplay.h"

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
        if (software)
            ff::SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        Uint32 flags = software ? SDL_RENDERER_SOFTWARE : 0;
        renderer_ = ff::SDL_CreateRenderer(window_, -1, flags);
        if (renderer_ == nullptr && flags == 0)
            renderer_ = ff::SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        if (renderer_ == nullptr) {
            ff::SDL_DestroyWindow(window_);
            window_ = nullptr;
            return false;
        }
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

bool TVideoDisplay::ShowPicture(const AVFrame* frame, int width, int height, const SDL_Rect& dest)
{
    if (frame == nullptr || frame->data[0] == nullptr || !EnsureTexture(width, height))
        return false;
    ff::SDL_UpdateYUVTexture(texture_, nullptr, frame->data[0], frame->linesize[0], frame->data[1],
                             frame->linesize[1], frame->data[2], frame->linesize[2]);
    ff::SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    ff::SDL_RenderClear(renderer_);
    ff::SDL_RenderCopy(renderer_, texture_, nullptr, &dest);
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
