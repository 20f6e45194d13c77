// The SDL window, renderer and picture texture of the player. Every call of
// this class is made on the play thread: SDL's video objects belong to the
// thread that runs the event loop.
#pragma once

#include <cstdint>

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

    // A streaming IYUV texture of this size; re-made when the size changes.
    bool EnsureTexture(int width, int height);
    // Clears, uploads the top-left Width x Height of the YUV 4:2:0 frame,
    // copies it to Dest and presents.
    bool ShowPicture(const AVFrame* frame, int width, int height, const SDL_Rect& dest);

    void FillRectangle(int x, int y, int w, int h, uint8_t r, uint8_t g, uint8_t b);
    void Present();

private:
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int textureWidth_ = 0, textureHeight_ = 0;
    int width_ = 0, height_ = 0;
    bool foreign_ = false;
};

}  // namespace tessaro
