// SdlRenderer: draws textured quads with SDL2, in a window or into an offscreen surface.
//
// The window form asks for an accelerated SDL_Renderer and falls back to SDL's software
// renderer when the machine has none; the offscreen form draws with the software renderer into
// a surface of the screen size, which is how headless runs take screenshots. Textures are
// uploaded once from RGBA pixels and drawn any number of times, tinted, rotated, flipped or as
// a nine-slice. Coordinates are output pixels from the top left.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/result.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;
struct SDL_Rect;
union SDL_Event;

namespace engine {

// A colour multiplied into a draw, floats 0..1 (opaque white leaves a texture as it is).
struct DrawTint {
    float r = 1, g = 1, b = 1, a = 1;
};

// A rectangle in output pixels.
struct PixelRect {
    float x = 0, y = 0, w = 0, h = 0;
};

class SdlRenderer {
public:
    // Which texture to draw: the id Upload returned. 0 is never a texture.
    using TextureId = int;

    // How a window draws.
    enum class WindowDrawing {
        // SDL's accelerated renderer on a real GPU; SDL's software renderer when there is none
        // or when the GL driver is itself a software rasteriser (llvmpipe under a virtual
        // display), where the software renderer is both cheaper and far smaller
        Auto,
        Software,     // SDL's software renderer only, without loading the GL driver at all
        Accelerated,  // SDL's accelerated renderer whatever it runs on (its software one if none)
    };
    // Whether Auto should not even try GL: told so (LIBGL_ALWAYS_SOFTWARE), or a Linux machine
    // without a GPU render node, where GL can only be a software rasteriser.
    static bool GpuUnavailable();
    // Whether a GL_RENDERER text names a software rasteriser (llvmpipe, softpipe, swrast, …).
    static bool SoftwareGlRenderer(const std::string& glRenderer);
    // Opens a resizable window of w × h pixels; fails with SDL's reason when SDL cannot.
    // Software drawing suits machines whose GL is itself a software rasteriser (a virtual
    // display): it draws as fast and needs far less memory.
    static Result<std::unique_ptr<SdlRenderer>> OpenWindow(
        const std::string& title, int w, int h, WindowDrawing drawing = WindowDrawing::Auto);
    // A software renderer drawing into a w × h surface; needs no display.
    static Result<std::unique_ptr<SdlRenderer>> OpenOffscreen(int w, int h);

    ~SdlRenderer();
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    // Output size in pixels (follows the window when it is resized).
    int Width() const;
    int Height() const;
    // Whether SDL gave a hardware-accelerated renderer.
    bool Accelerated() const { return accelerated_; }
    bool Offscreen() const { return surface_ != nullptr; }
    SDL_Window* Window() const { return window_; }
    // Whether Present waits for the display's vertical blank.
    bool VSync() const { return vsync_; }
    // The display's refresh rate in frames a second (60 when the display does not say).
    double RefreshRate() const;
    // Whether the window is minimised or hidden (nothing drawn is seen).
    bool Hidden() const;
    // Whether the window system asked for the frame again (exposed, shown, restored, resized)
    // since the last call: a host that skips unchanged frames must draw this one.
    bool TakeRedrawRequest();
    // What drew the window: SDL's renderer name, and GL's renderer text when GL was tried.
    const std::string& Description() const { return description_; }

    // Uploads straight-alpha RGBA pixels (rows top to bottom) and returns the new texture.
    TextureId Upload(int width, int height, const std::uint8_t* rgba);
    // An opaque texture of w × h pixels that drawing can go into (SetTarget); 0 when the
    // renderer cannot draw into textures.
    TextureId CreateTarget(int width, int height);
    // Draws into `texture` from now on (a CreateTarget one), or into the output again with 0;
    // false when SDL refuses.
    bool SetTarget(TextureId texture);
    // A new texture holding the part `part` (output pixels) of `texture` stretched to w × h
    // with linear filtering, drawn by the renderer from its own copy; 0 when it cannot. Drawing
    // goes back to the target it went to before; the clip is reset.
    TextureId Stretch(TextureId texture, int w, int h, PixelRect part);
    // Draws what Stretch would copy, straight onto the output at (x, y) and tinted, without the
    // copy: for a picture drawn once (into a cached layer).
    void DrawStretched(TextureId texture, int w, int h, PixelRect part, float x, float y,
                       DrawTint tint);
    // Frees a texture; its id is not reused.
    void Release(TextureId texture);
    int TextureWidth(TextureId texture) const;
    int TextureHeight(TextureId texture) const;
    // How many textures are alive (for leak checks).
    int TextureCount() const;

    void Clear(DrawTint colour);
    // Draws the whole texture into `dst`, rotated by `degrees` clockwise about its centre.
    void Draw(TextureId texture, PixelRect dst, float degrees, bool flipX, bool flipY,
              DrawTint tint);
    // Draws a part `src` (texture pixels) of a texture into `dst`.
    void DrawPart(TextureId texture, PixelRect src, PixelRect dst, DrawTint tint);
    // Draws the texture as a nine-slice: corners of `corner` texture pixels stay unscaled
    // (shrunk when `dst` is smaller), `dstCorner` output pixels wide. With `solidMiddle` the
    // texture is opaque white away from its corners (a rounded panel), so the edges and the
    // middle are filled with the tint instead of stretched, which is much cheaper.
    void DrawNineSlice(TextureId texture, PixelRect dst, float corner, float dstCorner,
                       DrawTint tint, bool solidMiddle = false);
    void FillRect(PixelRect dst, DrawTint colour);
    // Limits drawing to `clip` until ClearClip (scroll views).
    void SetClip(PixelRect clip);
    void ClearClip();

    // Shows the frame (window) or finishes it (offscreen).
    void Present();
    // The last finished frame as RGBA pixels, rows top to bottom.
    std::vector<std::uint8_t> ReadPixels() const;
    // Writes the last finished frame as a PNG.
    Result<void> SavePng(const std::string& path) const;

private:
    SdlRenderer() = default;
    SDL_Texture* Find(TextureId texture) const;
    // The pixel format of what is drawn into (the window's, or the offscreen surface's).
    std::uint32_t OutputFormat() const;
    // Colour and alpha of the next copy of `t`; an opaque picture drawn see-through blends.
    void SetTint(TextureId texture, SDL_Texture* t, DrawTint tint);
    // The source pixels of the part `part` (output pixels) of `texture` drawn at w × h, its
    // edges rounded to whole source pixels.
    SDL_Rect StretchedSource(TextureId texture, int w, int h, PixelRect part) const;

    SDL_Window* window_ = nullptr;
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    bool accelerated_ = false;
    bool vsync_ = false;
    bool ownsVideo_ = false;
    std::atomic<bool> redrawRequested_{true};
    std::string description_;
    static int WatchWindow(void* self, SDL_Event* event);
    struct Slot {
        SDL_Texture* texture = nullptr;
        int width = 0, height = 0;
        bool opaque = false;  // no transparent pixel
    };
    std::vector<Slot> textures_;           // index = id − 1
    std::vector<std::uint8_t> lastFrame_;  // window form: kept at Present for screenshots
    int lastFrameWidth_ = 0, lastFrameHeight_ = 0;
    bool keepFrames_ = false;

public:
    // Window form only: keep a copy of every presented frame so SavePng can read it (set by the
    // script driver when a script takes screenshots; reading back each frame costs time).
    void KeepFrames(bool keep) { keepFrames_ = keep; }
};

}  // namespace engine
