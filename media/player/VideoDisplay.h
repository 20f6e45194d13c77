// The SDL window, renderer and picture texture of the player. Every call of
// this class is made on the play thread: SDL's video objects belong to the
// thread that runs the event loop.
#pragma once

#include <cstdint>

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

    // A streaming IYUV texture of this size; re-made when the size changes.
    bool EnsureTexture(int width, int height);
    // Whether pictures of this size can be shown (a software renderer shows
    // any size; otherwise the texture is made now).
    bool CanShow(int width, int height);
    // Clears, uploads the top-left Width x Height of the YUV 4:2:0 frame,
    // turns it Rotation degrees clockwise (0, 90, 180, 270) into Dest (the
    // turned picture's place) and presents. A software renderer gets the
    // picture shrunk to the size it is shown at: SDL would convert every
    // pixel of the full picture before scaling it down.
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
    // Whether a picture of Width x Height shown at Place is shrunk first,
    // and to what size.
    bool ShrinksTo(int width, int height, const SDL_Rect& place, int& toWidth, int& toHeight) const;
    // Shrinks the picture into shrunk_ (Width x Height); false when it cannot.
    bool Shrink(const AVFrame* frame, int width, int height, int toWidth, int toHeight);

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int textureWidth_ = 0, textureHeight_ = 0;
    int width_ = 0, height_ = 0;
    bool foreign_ = false;
    bool software_ = false;  // the renderer draws in software
    SwsContextPtr shrinker_;
    AVFramePtr shrunk_;
    int uploadedWidth_ = 0, uploadedHeight_ = 0;
};

}  // namespace tessaro
