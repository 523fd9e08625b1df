#include "engine/render/sdl/sdl_renderer.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string_view>

#include "engine/base/assert.h"

namespace engine {

namespace {

std::uint8_t Byte(float v) {
    return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

SDL_FRect ToSdl(PixelRect r) {
    return SDL_FRect{r.x, r.y, r.w, r.h};
}

// One axis of a scaled copy cut down to what lands on the output: the source pixels [from, to)
// and the output pixels [at, end) they go to.
struct CopySpan {
    int from, to, at, end;
};

// The source pixels of a copy of `size` texture pixels to the output pixels [x, x + w) that land
// on [0, output), and where they go; nothing when none does. The source span is rounded out to
// whole pixels, with one more beyond each cut for the linear filter (which blends a pixel at the
// cut with its neighbour past it), and put where the whole copy would put those pixels (to the
// nearest output pixel): a picture that moves or zooms shows no seam or jitter at the cut, and
// the copy overhangs the output by at most two source pixels.
std::optional<CopySpan> VisibleSpan(int size, int x, int w, int output, bool flip) {
    const int v0 = std::max(x, 0), v1 = std::min(x + w, output);
    if (v0 >= v1) return std::nullopt;
    const double scale = static_cast<double>(size) / w;
    // the source position of output position p, mirrored when flipped
    const auto source = [&](int p) {
        const double s = (p - x) * scale;
        return flip ? size - s : s;
    };
    double s0 = source(v0), s1 = source(v1);
    if (flip) std::swap(s0, s1);
    CopySpan span{};
    span.from = std::clamp(static_cast<int>(std::floor(s0)) - 1, 0, size - 1);
    span.to = std::clamp(static_cast<int>(std::ceil(s1)) + 1, span.from + 1, size);
    const auto place = [&](int s) {
        return x + static_cast<int>(std::lround((flip ? size - s : s) / scale));
    };
    span.at = flip ? place(span.to) : place(span.from);
    span.end = flip ? place(span.from) : place(span.to);
    return span;
}

}  // namespace

bool SdlRenderer::GpuUnavailable() {
    const char* forced = std::getenv("LIBGL_ALWAYS_SOFTWARE");
    if (forced && *forced && std::string_view(forced) != "0") return true;
#if defined(__linux__) && !defined(__ANDROID__)
    // Mesa reaches a GPU through a DRM device; without one its GL is llvmpipe or softpipe.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("renderD", 0) == 0 || name.rfind("card", 0) == 0) return false;
    }
    return true;
#else
    return false;
#endif
}

bool SdlRenderer::SoftwareGlRenderer(const std::string& glRenderer) {
    std::string text = glRenderer;
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const char* name : {"llvmpipe", "softpipe", "swrast", "software rasterizer", "swiftshader",
                             "microsoft basic render", "gdi generic"})
        if (text.find(name) != std::string::npos) return true;
    return false;
}

namespace {

// GL's own name for what draws (GL_RENDERER), when `renderer` is one of SDL's GL renderers; its
// context is current right after it is made.
std::string GlRendererText(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name) return {};
    if (std::string_view(info.name).rfind("opengl", 0) != 0) return {};
    using GetString = const unsigned char* (*)(unsigned int);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (!getString) return {};
    constexpr unsigned int GL_RENDERER_NAME = 0x1F01;
    const unsigned char* text = getString(GL_RENDERER_NAME);
    return text ? reinterpret_cast<const char*>(text) : std::string();
}

}  // namespace

int SdlRenderer::WatchWindow(void* self, SDL_Event* event) {
    auto* r = static_cast<SdlRenderer*>(self);
    if (event->type != SDL_WINDOWEVENT || !r->window_ ||
        event->window.windowID != SDL_GetWindowID(r->window_))
        return 0;
    switch (event->window.event) {
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            r->redrawRequested_ = true;
            break;
        default:
            break;
    }
    return 0;
}

Result<std::unique_ptr<SdlRenderer>> SdlRenderer::OpenWindow(const std::string& title, int w, int h,
                                                             WindowDrawing drawing) {
    std::unique_ptr<SdlRenderer> r(new SdlRenderer());
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return Failure(SDL_GetError());
        r->ownsVideo_ = true;
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    bool software =
        drawing == WindowDrawing::Software || (drawing == WindowDrawing::Auto && GpuUnavailable());
    auto openWindow = [&] {
        // Otherwise SDL opens a hidden GL context to decide how to present a software frame,
        // which loads the whole GL driver.
        if (software)
            SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        else
            SDL_ResetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION);
#ifdef __EMSCRIPTEN__
        // In a page the canvas takes the size its style gives it and draws at the device's
        // pixel ratio: the window's size is in CSS pixels, the drawing (Width, Height) in real
        // ones.
        const Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
#else
        const Uint32 flags = SDL_WINDOW_RESIZABLE;
#endif
        r->window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                      w, h, flags);
        return r->window_ != nullptr;
    };
    if (!openWindow()) return Failure(SDL_GetError());
    if (!software) {
        r->renderer_ = SDL_CreateRenderer(r->window_, -1,
                                          SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
        const std::string gl = r->renderer_ ? GlRendererText(r->renderer_) : std::string();
        if (!gl.empty()) r->description_ = "GL: " + gl;
        if (r->renderer_ && drawing == WindowDrawing::Auto && SoftwareGlRenderer(gl)) {
            // GL that rasterises on the CPU: SDL's software renderer does the same work for far
            // less; the window is made again so that the GL driver is let go.
            SDL_DestroyRenderer(r->renderer_);
            r->renderer_ = nullptr;
            SDL_DestroyWindow(r->window_);
            r->window_ = nullptr;
            software = true;
            if (!openWindow()) return Failure(SDL_GetError());
        }
    }
    r->accelerated_ = r->renderer_ != nullptr;
    if (!r->renderer_) r->renderer_ = SDL_CreateRenderer(r->window_, -1, SDL_RENDERER_SOFTWARE);
    if (!r->renderer_) return Failure(SDL_GetError());
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(r->renderer_, &info) == 0) {
        r->vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
        const std::string name = info.name ? info.name : "?";
        r->description_ = r->description_.empty() ? name : name + ", " + r->description_;
    }
    SDL_SetRenderDrawBlendMode(r->renderer_, SDL_BLENDMODE_BLEND);
    SDL_AddEventWatch(&SdlRenderer::WatchWindow, r.get());
    return r;
}

double SdlRenderer::RefreshRate() const {
    SDL_DisplayMode mode;
    const int display = window_ ? SDL_GetWindowDisplayIndex(window_) : -1;
    if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0)
        return mode.refresh_rate;
    return 60.0;
}

bool SdlRenderer::Hidden() const {
    if (!window_) return false;
    return (SDL_GetWindowFlags(window_) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0;
}

bool SdlRenderer::TakeRedrawRequest() {
    return redrawRequested_.exchange(false);
}

Result<std::unique_ptr<SdlRenderer>> SdlRenderer::OpenOffscreen(int w, int h) {
    ENGINE_ASSERT(w > 0 && h > 0, "SdlRenderer::OpenOffscreen: the size must be positive");
    std::unique_ptr<SdlRenderer> r(new SdlRenderer());
    r->surface_ = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ABGR8888);
    if (!r->surface_) return Failure(SDL_GetError());
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    r->renderer_ = SDL_CreateSoftwareRenderer(r->surface_);
    if (!r->renderer_) return Failure(SDL_GetError());
    SDL_SetRenderDrawBlendMode(r->renderer_, SDL_BLENDMODE_BLEND);
    return r;
}

SdlRenderer::~SdlRenderer() {
    if (window_) SDL_DelEventWatch(&SdlRenderer::WatchWindow, this);
    for (Slot& s : textures_)
        if (s.texture) SDL_DestroyTexture(s.texture);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (surface_) SDL_FreeSurface(surface_);
    if (window_) SDL_DestroyWindow(window_);
    if (ownsVideo_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

int SdlRenderer::Width() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    return w;
}

int SdlRenderer::Height() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    return h;
}

SdlRenderer::TextureId SdlRenderer::Upload(int width, int height, const std::uint8_t* rgba) {
    ENGINE_ASSERT(width > 0 && height > 0 && rgba, "SdlRenderer::Upload: empty image");
    // A picture without any transparent pixel (a background) is copied, not blended, while it
    // is drawn opaque: on the software renderer that is several times faster.
    bool opaque = true;
    for (std::size_t i = 3,
                     n = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
         i < n && opaque; i += 4)
        opaque = rgba[i] == 255;
    SDL_Texture* t = nullptr;
    const Uint32 output = OutputFormat();
    if (opaque && !accelerated_ && output != SDL_PIXELFORMAT_ABGR8888) {
        // On the software renderer an opaque picture is kept in the output's own format: each
        // copy onto the output is then a plain copy of rows, and a scaled one is stretched
        // straight onto it, without a converted scratch copy of the drawn size.
        t = SDL_CreateTexture(renderer_, output, SDL_TEXTUREACCESS_STREAMING, width, height);
        void* pixels = nullptr;
        int pitch = 0;
        if (t && SDL_LockTexture(t, nullptr, &pixels, &pitch) == 0) {
            SDL_ConvertPixels(width, height, SDL_PIXELFORMAT_ABGR8888, rgba, width * 4, output,
                              pixels, pitch);
            SDL_UnlockTexture(t);
        } else if (t) {
            SDL_DestroyTexture(t);
            t = nullptr;
        }
    }
    if (!t) {
        t = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, width,
                              height);
        if (!t) return 0;
        SDL_UpdateTexture(t, nullptr, rgba, width * 4);
    }
    SDL_SetTextureBlendMode(t, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    textures_.push_back(Slot{t, width, height, opaque});
    return static_cast<TextureId>(textures_.size());
}

std::uint32_t SdlRenderer::OutputFormat() const {
    Uint32 format = surface_  ? surface_->format->format
                    : window_ ? SDL_GetWindowPixelFormat(window_)
                              : static_cast<Uint32>(SDL_PIXELFORMAT_ARGB8888);
    return format == SDL_PIXELFORMAT_UNKNOWN ? static_cast<Uint32>(SDL_PIXELFORMAT_ARGB8888)
                                             : format;
}

SdlRenderer::TextureId SdlRenderer::CreateTarget(int width, int height) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer_, &info) != 0 || !(info.flags & SDL_RENDERER_TARGETTEXTURE))
        return 0;
    // the output's own format, so that copying the layer is a plain copy and what is drawn into
    // it blends exactly as it would on the output
    SDL_Texture* t =
        SDL_CreateTexture(renderer_, OutputFormat(), SDL_TEXTUREACCESS_TARGET, width, height);
    if (!t) return 0;
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_NONE);
    textures_.push_back(Slot{t, width, height, true});
    return static_cast<TextureId>(textures_.size());
}

SdlRenderer::TextureId SdlRenderer::Stretch(TextureId texture, int w, int h, PixelRect part) {
    SDL_Texture* source = Find(texture);
    if (!source || part.w <= 0 || part.h <= 0) return 0;
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer_, &info) != 0 || !(info.flags & SDL_RENDERER_TARGETTEXTURE))
        return 0;
    // The copy has the picture's own format: SDL's software renderer stretches between two
    // surfaces of one format directly, and between two formats through a scratch surface of the
    // copy's size (a screen of pixels more at the moment a background is stretched).
    Uint32 format = SDL_PIXELFORMAT_ARGB8888;
    SDL_QueryTexture(source, &format, nullptr, nullptr, nullptr);
    SDL_Texture* t = SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_TARGET,
                                       static_cast<int>(part.w), static_cast<int>(part.h));
    if (!t) return 0;
    const bool opaque = textures_[static_cast<std::size_t>(texture - 1)].opaque;
    SDL_Texture* before = SDL_GetRenderTarget(renderer_);
    if (SDL_SetRenderTarget(renderer_, t) != 0) {
        SDL_DestroyTexture(t);
        return 0;
    }
    // a plain copy, straight alpha kept: nothing blends into the empty texture
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
    SDL_RenderClear(renderer_);
    SDL_SetTextureColorMod(source, 255, 255, 255);
    SDL_SetTextureAlphaMod(source, 255);
    SDL_SetTextureBlendMode(source, SDL_BLENDMODE_NONE);
    // Only the source pixels under the part are stretched, onto the whole new texture: a
    // destination reaching past the texture's edges would make SDL's software renderer stretch
    // the whole picture into a scratch surface first (a picture zoomed past the screen is many
    // screens of pixels).
    const SDL_Rect from = StretchedSource(texture, w, h, part);
    const SDL_Rect to{0, 0, static_cast<int>(part.w), static_cast<int>(part.h)};
    SDL_RenderCopy(renderer_, source, &from, &to);
    SDL_SetTextureBlendMode(source, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_SetRenderTarget(renderer_, before);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    SDL_SetTextureBlendMode(t, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    textures_.push_back(Slot{t, static_cast<int>(part.w), static_cast<int>(part.h), opaque});
    return static_cast<TextureId>(textures_.size());
}

SDL_Rect SdlRenderer::StretchedSource(TextureId texture, int w, int h, PixelRect part) const {
    const Slot& whole = textures_[static_cast<std::size_t>(texture - 1)];
    const double sx = static_cast<double>(whole.width) / w,
                 sy = static_cast<double>(whole.height) / h;
    const auto edge = [](double v, int size) {
        return std::clamp(static_cast<int>(std::lround(v)), 0, size);
    };
    const int x0 = edge(part.x * sx, whole.width), x1 = edge((part.x + part.w) * sx, whole.width);
    const int y0 = edge(part.y * sy, whole.height), y1 = edge((part.y + part.h) * sy, whole.height);
    return SDL_Rect{x0, y0, std::max(1, x1 - x0), std::max(1, y1 - y0)};
}

void SdlRenderer::DrawStretched(TextureId texture, int w, int h, PixelRect part, float x, float y,
                                DrawTint tint) {
    SDL_Texture* t = Find(texture);
    if (!t || tint.a <= 0.0f || part.w <= 0 || part.h <= 0) return;
    SetTint(texture, t, tint);
    const SDL_Rect from = StretchedSource(texture, w, h, part);
    // whole output pixels inside the output: SDL stretches straight onto it
    const SDL_Rect to{static_cast<int>(x), static_cast<int>(y), static_cast<int>(part.w),
                      static_cast<int>(part.h)};
    SDL_RenderCopy(renderer_, t, &from, &to);
}

bool SdlRenderer::SetTarget(TextureId texture) {
    SDL_Texture* t = texture ? Find(texture) : nullptr;
    if (texture && !t) return false;
    return SDL_SetRenderTarget(renderer_, t) == 0;
}

void SdlRenderer::Release(TextureId texture) {
    if (texture <= 0 || texture > static_cast<int>(textures_.size())) return;
    Slot& s = textures_[static_cast<std::size_t>(texture - 1)];
    if (s.texture) SDL_DestroyTexture(s.texture);
    s = Slot{};
}

void SdlRenderer::SetTint(TextureId texture, SDL_Texture* t, DrawTint tint) {
    SDL_SetTextureColorMod(t, Byte(tint.r), Byte(tint.g), Byte(tint.b));
    SDL_SetTextureAlphaMod(t, Byte(tint.a));
    const bool opaque = textures_[static_cast<std::size_t>(texture - 1)].opaque;
    if (opaque)
        SDL_SetTextureBlendMode(t, tint.a < 1.0f ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
}

SDL_Texture* SdlRenderer::Find(TextureId texture) const {
    if (texture <= 0 || texture > static_cast<int>(textures_.size())) return nullptr;
    return textures_[static_cast<std::size_t>(texture - 1)].texture;
}

int SdlRenderer::TextureWidth(TextureId texture) const {
    return Find(texture) ? textures_[static_cast<std::size_t>(texture - 1)].width : 0;
}

int SdlRenderer::TextureHeight(TextureId texture) const {
    return Find(texture) ? textures_[static_cast<std::size_t>(texture - 1)].height : 0;
}

int SdlRenderer::TextureCount() const {
    return static_cast<int>(std::count_if(textures_.begin(), textures_.end(),
                                          [](const Slot& s) { return s.texture != nullptr; }));
}

void SdlRenderer::Clear(DrawTint c) {
    SDL_SetRenderDrawColor(renderer_, Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a));
    SDL_RenderClear(renderer_);
}

void SdlRenderer::Draw(TextureId texture, PixelRect dst, float degrees, bool flipX, bool flipY,
                       DrawTint tint) {
    SDL_Texture* t = Find(texture);
    if (!t || tint.a <= 0.0f) return;
    SetTint(texture, t, tint);
    SDL_FRect d = ToSdl(dst);
    int flip = (flipX ? SDL_FLIP_HORIZONTAL : 0) | (flipY ? SDL_FLIP_VERTICAL : 0);
    if (!accelerated_ && degrees == 0.0f) {
        // SDL's software renderer scales a copy that reaches past the edges of what it draws
        // into to a scratch surface of the copy's whole size before it clips: a picture zoomed
        // far past the screen took many screens of memory each frame, and one past 65535
        // pixels was not drawn at all. It is handed only the source pixels that land on the
        // output. The output pixels are the ones SDL itself takes (the rectangle truncated).
        const Slot& slot = textures_[static_cast<std::size_t>(texture - 1)];
        const int x = static_cast<int>(dst.x), y = static_cast<int>(dst.y);
        const int w = static_cast<int>(dst.w), h = static_cast<int>(dst.h);
        int outW = 0, outH = 0;
        SDL_GetRendererOutputSize(renderer_, &outW, &outH);
        const bool scaled = w != slot.width || h != slot.height;
        if (w > 0 && h > 0 && scaled && (x < 0 || y < 0 || x + w > outW || y + h > outH)) {
            const auto across = VisibleSpan(slot.width, x, w, outW, flipX);
            const auto down = VisibleSpan(slot.height, y, h, outH, flipY);
            if (!across || !down) return;
            const SDL_Rect s{across->from, down->from, across->to - across->from,
                             down->to - down->from};
            const SDL_Rect o{across->at, down->at, across->end - across->at, down->end - down->at};
            if (flip == 0)
                SDL_RenderCopy(renderer_, t, &s, &o);
            else
                SDL_RenderCopyEx(renderer_, t, &s, &o, 0, nullptr,
                                 static_cast<SDL_RendererFlip>(flip));
            return;
        }
    }
    if (degrees == 0.0f && flip == 0)
        SDL_RenderCopyF(renderer_, t, nullptr, &d);
    else
        SDL_RenderCopyExF(renderer_, t, nullptr, &d, degrees, nullptr,
                          static_cast<SDL_RendererFlip>(flip));
}

void SdlRenderer::DrawPart(TextureId texture, PixelRect src, PixelRect dst, DrawTint tint) {
    SDL_Texture* t = Find(texture);
    if (!t || tint.a <= 0.0f || dst.w <= 0 || dst.h <= 0) return;
    SetTint(texture, t, tint);
    SDL_Rect s{static_cast<int>(src.x), static_cast<int>(src.y), static_cast<int>(src.w),
               static_cast<int>(src.h)};
    SDL_FRect d = ToSdl(dst);
    SDL_RenderCopyF(renderer_, t, &s, &d);
}

void SdlRenderer::DrawNineSlice(TextureId texture, PixelRect dst, float corner, float dstCorner,
                                DrawTint tint, bool solidMiddle) {
    int tw = TextureWidth(texture), th = TextureHeight(texture);
    if (!tw) return;
    const float ftw = static_cast<float>(tw), fth = static_cast<float>(th);
    float c = std::min({corner, ftw * 0.5f, fth * 0.5f});
    float dc = std::min({dstCorner, dst.w * 0.5f, dst.h * 0.5f});
    const float sx[4] = {0, c, ftw - c, ftw};
    const float sy[4] = {0, c, fth - c, fth};
    // whole output pixels, so neighbouring slices meet without seams
    const float dx[4] = {std::round(dst.x), std::round(dst.x + dc), std::round(dst.x + dst.w - dc),
                         std::round(dst.x + dst.w)};
    const float dy[4] = {std::round(dst.y), std::round(dst.y + dc), std::round(dst.y + dst.h - dc),
                         std::round(dst.y + dst.h)};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            PixelRect part{dx[i], dy[j], dx[i + 1] - dx[i], dy[j + 1] - dy[j]};
            if (solidMiddle && (i == 1 || j == 1)) continue;  // filled below
            DrawPart(texture, {sx[i], sy[j], sx[i + 1] - sx[i], sy[j + 1] - sy[j]}, part, tint);
        }
    if (solidMiddle) {
        // the cross between the corners: the middle row full width, the top and bottom bands
        FillRect({dx[0], dy[1], dx[3] - dx[0], dy[2] - dy[1]}, tint);
        FillRect({dx[1], dy[0], dx[2] - dx[1], dy[1] - dy[0]}, tint);
        FillRect({dx[1], dy[2], dx[2] - dx[1], dy[3] - dy[2]}, tint);
    }
}

void SdlRenderer::FillRect(PixelRect dst, DrawTint c) {
    SDL_SetRenderDrawBlendMode(renderer_, c.a < 1.0f ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, Byte(c.r), Byte(c.g), Byte(c.b), Byte(c.a));
    SDL_FRect d = ToSdl(dst);
    SDL_RenderFillRectF(renderer_, &d);
}

void SdlRenderer::SetClip(PixelRect clip) {
    SDL_Rect r{static_cast<int>(clip.x), static_cast<int>(clip.y), static_cast<int>(clip.w),
               static_cast<int>(clip.h)};
    SDL_RenderSetClipRect(renderer_, &r);
}

void SdlRenderer::ClearClip() {
    SDL_RenderSetClipRect(renderer_, nullptr);
}

void SdlRenderer::Present() {
    if (surface_) return;  // the surface already holds the frame
    if (keepFrames_) {
        lastFrameWidth_ = Width();
        lastFrameHeight_ = Height();
        lastFrame_.resize(static_cast<std::size_t>(lastFrameWidth_) *
                          static_cast<std::size_t>(lastFrameHeight_) * 4);
        SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ABGR8888, lastFrame_.data(),
                             lastFrameWidth_ * 4);
    }
    SDL_RenderPresent(renderer_);
}

std::vector<std::uint8_t> SdlRenderer::ReadPixels() const {
    if (!surface_) return lastFrame_;
    std::vector<std::uint8_t> out(static_cast<std::size_t>(surface_->w) *
                                  static_cast<std::size_t>(surface_->h) * 4);
    SDL_LockSurface(surface_);
    for (int y = 0; y < surface_->h; ++y)
        std::copy_n(static_cast<const std::uint8_t*>(surface_->pixels) + y * surface_->pitch,
                    surface_->w * 4, out.data() + static_cast<std::size_t>(y * surface_->w) * 4);
    SDL_UnlockSurface(surface_);
    return out;
}

Result<void> SdlRenderer::SavePng(const std::string& path) const {
    int w = surface_ ? surface_->w : lastFrameWidth_;
    int h = surface_ ? surface_->h : lastFrameHeight_;
    if (w == 0 || h == 0) return Failure("no frame has been drawn yet");
    std::vector<std::uint8_t> pixels = ReadPixels();
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), w, h, 32, w * 4,
                                                        SDL_PIXELFORMAT_ABGR8888);
    if (!s) return Failure(SDL_GetError());
    int rc = IMG_SavePNG(s, path.c_str());
    SDL_FreeSurface(s);
    if (rc != 0) return Failure("cannot write " + path + ": " + IMG_GetError());
    return {};
}

}  // namespace engine
