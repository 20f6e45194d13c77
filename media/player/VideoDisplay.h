// The SDL window, renderer and picture texture of the player. Every call of
// this class is made on the play thread: SDL's video objects belong to the
// thread that runs the event loop.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/codec/FFmpegPtr.h"
#include "engine/loader/FFmpegApi.h"

namespace tessaro {

class TVideoDisplay {
public:
    TVideoDisplay() = default;
    ~TVideoDisplay() { Close(); }
    TVideoDisplay(const TVideoDisplay&) = delete;
    TVideoDisplay& operator=(const TVideoDisplay&) = delete;

    // Makes the window (on HostHandle when not 0, else one of its own of
    // Width x Height captioned "FFPlayer") with a renderer, or resizes the
    // player's own window. False with SDL's error text left in SDL_GetError.
    bool SetMode(uintptr_t hostHandle, int width, int height);
    // Tells SDL that the host changed the size of its window.
    void HostResized(int width, int height);
    void Close();

    bool HasWindow() const { return window_ != nullptr; }
    bool IsForeign() const { return foreign_; }
    SDL_Window* Window() const { return window_; }
    SDL_Renderer* Renderer() const { return renderer_; }
    // The drawable size.
    int Width() const { return width_; }
    int Height() const { return height_; }

    // A streaming texture of this size and format; re-made when they change.
    bool EnsureTexture(int width, int height, Uint32 format = SDL_PIXELFORMAT_IYUV);
    // Whether pictures of this size can be shown (a software renderer shows
    // any size; otherwise the texture is made now).
    bool CanShow(int width, int height);
    // Clears, shows the top-left Width x Height of the YUV 4:2:0 frame
    // turned Rotation degrees clockwise (0, 90, 180, 270) in Dest (the
    // turned picture's place), and presents. A software renderer gets the
    // screen's pixels made with swscale at the size the picture shows at
    // (never larger than the picture); other renderers get the picture.
    bool ShowPicture(const AVFrame* frame, int width, int height, const SDL_Rect& dest, int rotation = 0);
    // Makes the texture ShowPicture will want for such pictures (making one
    // costs a good part of the first picture's time).
    void Prepare(int width, int height, const SDL_Rect& dest, int rotation);
    // The size of the picture last uploaded (after any shrinking; tests).
    int UploadedWidth() const { return uploadedWidth_; }
    int UploadedHeight() const { return uploadedHeight_; }

    void FillRectangle(int x, int y, int w, int h, uint8_t r, uint8_t g, uint8_t b);
    void Present();

private:
    // The size a Width x Height picture shown at Place is uploaded at.
    void ScreenSizeFor(int width, int height, const SDL_Rect& place, int& toWidth, int& toHeight) const;
    // Converts (and scales) the picture into screenPixels_; false when it cannot.
    bool ToScreenPixels(const AVFrame* frame, int width, int height, int toWidth, int toHeight);
    // SDL_PIXELFORMAT_ARGB8888 in memory, on a little-endian machine.
    static constexpr AVPixelFormat ScreenPixelFormat = AV_PIX_FMT_BGRA;

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int textureWidth_ = 0, textureHeight_ = 0;
    int width_ = 0, height_ = 0;
    bool foreign_ = false;
    bool software_ = false;  // the renderer draws in software
    Uint32 textureFormat_ = 0;
    SwsContextPtr toScreen_;
    std::vector<uint8_t> screenPixels_;
    int uploadedWidth_ = 0, uploadedHeight_ = 0;
};

}  // namespace tessaro
