#include <gtest/gtest.h>

#include <SDL_image.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "engine/render/sdl/sdl_draw_list.h"
#include "engine/render/sdl/sdl_renderer.h"
#include "engine/ui/sdl/sdl_text.h"

namespace engine {
namespace {

// Rows are packed without padding, four bytes a pixel in the order red, green, blue, alpha, as
// Upload and ReadPixels use them.
std::vector<std::uint8_t> Solid(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                                std::uint8_t a) {
    std::vector<std::uint8_t> p(static_cast<std::size_t>(w * h) * 4);
    for (std::size_t i = 0; i < p.size(); i += 4) {
        p[i] = r;
        p[i + 1] = g;
        p[i + 2] = b;
        p[i + 3] = a;
    }
    return p;
}

// The caller passes the picture's own width and a point inside it; nothing is checked here. In a
// picture 64 wide, channel 2 of pixel (8, 8) is byte (8 × 64 + 8) × 4 + 2 = 2082.
std::uint8_t Channel(const std::vector<std::uint8_t>& px, int w, int x, int y, int c) {
    return px[static_cast<std::size_t>((y * w + x) * 4 + c)];
}

TEST(SdlRenderer, OffscreenDrawsTintedBlendedTexturesAtTheirPlace) {
    auto opened = SdlRenderer::OpenOffscreen(64, 32);
    ASSERT_TRUE(opened) << opened.error;
    auto& r = opened.value;
    EXPECT_EQ(r->Width(), 64);
    EXPECT_EQ(r->Height(), 32);
    auto white = Solid(4, 4, 255, 255, 255, 255);
    auto tex = r->Upload(4, 4, white.data());
    // Handle 0 stands for no texture.
    ASSERT_NE(tex, 0);
    r->Clear({0, 0, 1, 1});
    // The tint multiplies the texture, so white times red gives 255, 0, 0 and the blue background
    // is covered fully.
    r->Draw(tex, {0, 0, 16, 16}, 0, false, false, {1, 0, 0, 1});      // red square
    // Half of white's 255 over a red of 0 gives about 128, while blue stays at 255 from both
    // sides. The checks allow 2 steps for rounding.
    r->Draw(tex, {32, 0, 16, 16}, 0, false, false, {1, 1, 1, 0.5f});  // half white over blue
    r->Present();
    // The picture is read after Present, so the renderer has to keep the finished frame readable.
    auto px = r->ReadPixels();
    ASSERT_EQ(px.size(), 64u * 32 * 4);
    EXPECT_EQ(Channel(px, 64, 8, 8, 0), 255);
    EXPECT_EQ(Channel(px, 64, 8, 8, 2), 0);
    EXPECT_EQ(Channel(px, 64, 20, 8, 2), 255);  // background
    EXPECT_NEAR(Channel(px, 64, 40, 8, 0), 128, 2);
    EXPECT_NEAR(Channel(px, 64, 40, 8, 2), 255, 2);
    r->Release(tex);
    // Only uploaded textures count; whatever the renderer draws into offscreen is not among them.
    EXPECT_EQ(r->TextureCount(), 0);
}

// A picture scaled past the output's edges (a background zoomed in, moving, mirrored) shows on
// the output the very pixels the whole copy shows there, and one scaled past 65535 pixels is
// drawn too: only what lands on the output is scaled.
TEST(SdlRenderer, APictureScaledPastTheOutputShowsWhatTheWholeCopyShows) {
    // a gradient, so that a part shifted by a fraction of a source pixel shows
    const int tw = 32, th = 24;
    std::vector<std::uint8_t> ramp(static_cast<std::size_t>(tw * th) * 4, 255);
    for (int v = 0; v < th; ++v)
        for (int u = 0; u < tw; ++u) {
            std::uint8_t* p = &ramp[static_cast<std::size_t>((v * tw + u) * 4)];
            p[0] = static_cast<std::uint8_t>(8 * u + 4);
            p[1] = static_cast<std::uint8_t>(10 * v + 5);
            p[2] = 128;
        }
    // the whole copy, 4 times as large, inside a large output
    auto wide = SdlRenderer::OpenOffscreen(256, 192);
    ASSERT_TRUE(wide) << wide.error;
    auto small = SdlRenderer::OpenOffscreen(64, 48);
    ASSERT_TRUE(small) << small.error;
    const int wideTexture = wide.value->Upload(tw, th, ramp.data());
    const int smallTexture = small.value->Upload(tw, th, ramp.data());
    const struct {
        float x, y;
        bool flipX, flipY;
    } cases[] = {{-37, -21, false, false},
                 {-35, -30, true, false},
                 {-61, 3, false, true},
                 {-50, -40, true, true},
                 {10, -45, false, false}};
    for (const auto& c : cases) {
        const std::string name = "at " + std::to_string(int(c.x)) + "," + std::to_string(int(c.y)) +
                                 (c.flipX ? " flipped across" : "") +
                                 (c.flipY ? " flipped down" : "");
        wide.value->Clear({0, 0, 0, 1});
        wide.value->Draw(wideTexture, {0, 0, 128, 96}, 0, c.flipX, c.flipY, {});
        wide.value->Present();
        const auto whole = wide.value->ReadPixels();
        small.value->Clear({0, 0, 0, 1});
        small.value->Draw(smallTexture, {c.x, c.y, 128, 96}, 0, c.flipX, c.flipY, {});
        small.value->Present();
        const auto part = small.value->ReadPixels();
        int worst = 0, bad = 0;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x) {
                const int wx = x - static_cast<int>(c.x), wy = y - static_cast<int>(c.y);
                const bool covered = wx >= 0 && wx < 128 && wy >= 0 && wy < 96;
                for (int ch = 0; ch < 3; ++ch) {
                    const int expected = covered ? Channel(whole, 256, wx, wy, ch) : 0;
                    const int d = std::abs(Channel(part, 64, x, y, ch) - expected);
                    worst = std::max(worst, d);
                    bad += d > 2 ? 1 : 0;
                }
            }
        EXPECT_EQ(bad, 0) << name << ": the largest difference is " << worst;
    }
    // 2188 output pixels a source pixel: the output's middle on the middle of column 15
    small.value->Clear({0, 0, 0, 1});
    small.value->Draw(smallTexture, {-(15 * 2188 + 1094 - 32), -20, 32 * 2188, 96}, 0, false, false,
                      {});
    small.value->Present();
    const auto huge = small.value->ReadPixels();
    for (int x : {0, 32, 63}) {
        EXPECT_NEAR(Channel(huge, 64, x, 24, 0), 8 * 15 + 4, 1) << "at " << x;
        EXPECT_NEAR(Channel(huge, 64, x, 24, 1), 10 * 11 + 5, 6) << "at " << x;
    }
}

TEST(SdlRenderer, ScreenshotIsAPngOfTheScreenSize) {
    auto opened = SdlRenderer::OpenOffscreen(48, 80);
    ASSERT_TRUE(opened) << opened.error;
    auto& r = opened.value;
    // A path that cannot be written is reported by the return value, and the renderer stays usable
    // for the real save below.
    EXPECT_FALSE(r->SavePng("/nonexistent-dir/x.png"));
    r->Clear({0.1f, 0.2f, 0.3f, 1});
    r->FillRect({4, 4, 10, 10}, {1, 1, 0, 1});
    r->Present();
    auto path = std::filesystem::temp_directory_path() / "arbolada_renderer_test.png";
    ASSERT_TRUE(r->SavePng(path.string()));
    // The file is decoded by SDL_image and not by the renderer's own code. The returned surface
    // belongs to the test, which frees it.
    SDL_Surface* s = IMG_Load(path.string().c_str());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->w, 48);
    EXPECT_EQ(s->h, 80);
    SDL_FreeSurface(s);
    std::filesystem::remove(path);
}

TEST(SdlText, RendersSpanishTextCachedAndWrapped) {
    auto opened = SdlRenderer::OpenOffscreen(200, 100);
    ASSERT_TRUE(opened) << opened.error;
    auto& r = opened.value;
    // Built on a reference to the renderer, so it is declared later and therefore destroyed
    // earlier.
    SdlText text(*r);
    ASSERT_TRUE(text.Ready()) << text.Error();
    auto a = text.Render("¿Jugar otra vez? ¡Sí!", 24, false, 0);
    ASSERT_NE(a.texture, 0);
    EXPECT_GT(a.width, 100);
    // The same text, size, style and wrap width give back the very same texture, which shows that
    // nothing was rendered twice.
    EXPECT_EQ(text.Render("¿Jugar otra vez? ¡Sí!", 24, false, 0).texture, a.texture);
    // The last argument is the wrap width in pixels, with 0 for a single line; at 120 the sentence
    // needs more lines and grows taller.
    auto wrapped = text.Render("¿Jugar otra vez? ¡Sí!", 24, false, 120);
    EXPECT_GT(wrapped.height, a.height);
    int w = 0, h = 0;
    text.Measure("ñandú", 24, true, &w, &h);
    EXPECT_GT(w, 0);
    EXPECT_GT(h, 0);
    EXPECT_TRUE(text.Render("", 24, false, 0).texture == 0);
    // Cached lines age by EndFrame calls in which nobody asked for them. Without this, text that
    // keeps changing, such as a score, would pile up textures.
    for (int i = 0; i < 400; ++i)
        text.EndFrame();
    EXPECT_EQ(text.CachedCount(), 0) << "unused lines are released";
    EXPECT_EQ(r->TextureCount(), 0);

    SdlText missing(*r, "/no/such/font.ttf", "/no/such/font.ttf");
    EXPECT_FALSE(missing.Ready());
    // The error names the path, so a wrong font setting can be found from the message alone.
    EXPECT_NE(missing.Error().find("/no/such/font.ttf"), std::string::npos);
}

TEST(SdlDrawList, UploadsEachSourceOnceClipsNestedAndAlignsText) {
    auto opened = SdlRenderer::OpenOffscreen(100, 100);
    ASSERT_TRUE(opened) << opened.error;
    auto& r = opened.value;
    SdlText text(*r);
    auto white = Solid(2, 2, 255, 255, 255, 255);
    // The first number is the key under which the list remembers the upload. Items a and b share
    // it, so they share one texture despite their different tints.
    PixelSource src{7, 2, 2, white.data()};
    SdlDrawList list;
    DrawItem a;
    a.source = src;
    a.rect = {0, 0, 100, 100};
    a.tint = {0, 1, 0, 1};
    // Clip items carry no picture; they limit everything after them until the matching Unclip. Two
    // are opened here, so two have to be closed before the text.
    DrawItem clip;
    clip.kind = DrawItem::Kind::Clip;
    clip.rect = {0, 0, 50, 100};
    DrawItem inner = clip;
    inner.rect = {25, 0, 50, 100};  // intersected with the outer clip: x 25 … 50
    DrawItem b = a;
    b.tint = {1, 0, 0, 1};
    DrawItem unclip;
    unclip.kind = DrawItem::Kind::Unclip;
    std::string label = "Hola";
    DrawItem t;
    t.kind = DrawItem::Kind::Text;
    // The item holds a pointer, not a copy, so the label has to outlive each Play.
    t.text = &label;
    t.fontSize = 20;
    t.rect = {0, 60, 100, 40};
    t.align = TextAlign::BottomRight;
    for (const DrawItem& item : {a, clip, inner, b, unclip, unclip, t})
        list.Add(item);
    // The second frame must find the first one's upload again; the count would be 2 or more if
    // each item or frame uploaded its own.
    for (int frame = 0; frame < 2; ++frame)
        list.Play(*r, &text, {0, 0, 0, 1});
    EXPECT_EQ(list.UploadedCount(), 1);
    // Text textures are counted as well, so the check compares with the number before Forget
    // instead of with 0.
    int alive = r->TextureCount();
    list.Forget(*r, 7);
    EXPECT_EQ(r->TextureCount(), alive - 1);
    auto px = r->ReadPixels();
    EXPECT_EQ(Channel(px, 100, 10, 10, 1), 255) << "left of the inner clip stays green";
    EXPECT_EQ(Channel(px, 100, 40, 10, 0), 255) << "inside both clips turns red";
    EXPECT_EQ(Channel(px, 100, 60, 10, 0), 0) << "outside the outer clip stays green";
    // the text sits in the bottom-right corner: some light pixels there, none top-left of it
    int lit = 0;
    // The area below y 60 is green with a red of 0, so a red above 200 can only come from the
    // light text.
    for (int y = 80; y < 100; ++y)
        for (int x = 55; x < 100; ++x)
            lit += Channel(px, 100, x, y, 0) > 200 ? 1 : 0;
    EXPECT_GT(lit, 10);
}

// A large picture zoomed past the output's edges is drawn from a stretched copy of the part on
// the output only; each frame of the zoom shows the right part, and old copies are let go.
TEST(SdlDrawList, APictureZoomedPastTheEdgesShowsTheRightPartAndKeepsFewCopies) {
    auto opened = SdlRenderer::OpenOffscreen(200, 200);
    ASSERT_TRUE(opened) << opened.error;
    auto& r = opened.value;
    // four quadrants: red, green / blue, white
    const int n = 40;
    const std::size_t side = n;
    // Starts as opaque white; the loop clears two colour channels in three of the quadrants and
    // leaves the last one white.
    std::vector<std::uint8_t> quads(side * side * 4, 255);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            std::uint8_t* p =
                &quads[(static_cast<std::size_t>(y) * side + static_cast<std::size_t>(x)) * 4];
            const bool right = x >= n / 2, bottom = y >= n / 2;
            if (!right && !bottom) p[1] = p[2] = 0;
            if (right && !bottom) p[0] = p[2] = 0;
            if (!right && bottom) p[0] = p[1] = 0;
        }
    SdlDrawList list;
    // Factors 10 to 13. At size 400 the picture starts at -100, so output x 60 shows source column
    // (60 + 100) / 10 = 16, left of the border at 20; at size 520 it is (60 + 160) / 13 ≈ 16.9.
    for (float size : {400.0f, 440.0f, 480.0f, 520.0f}) {
        DrawItem item;
        item.source = {9, n, n, quads.data()};
        // centred on the output, so the quadrants meet in its middle
        item.rect = {100 - size / 2, 100 - size / 2, size, size};
        list.Clear();
        list.Add(item);
        // A null text renderer will do because the list holds no text item.
        list.Play(*r, nullptr, {0, 0, 0, 1});
        auto px = r->ReadPixels();
        const struct {
            int x, y;
            // The points at 2 and 197 lie next to the output's edges, where a copy cut or placed
            // at the wrong offset would show first.
            std::uint8_t r, g, b;
        } expected[] = {{60, 60, 255, 0, 0},       {140, 60, 0, 255, 0}, {60, 140, 0, 0, 255},
                        {140, 140, 255, 255, 255}, {2, 2, 255, 0, 0},    {197, 197, 255, 255, 255}};
        for (const auto& e : expected) {
            EXPECT_EQ(Channel(px, 200, e.x, e.y, 0), e.r) << "size " << size << " at " << e.x;
            EXPECT_EQ(Channel(px, 200, e.x, e.y, 1), e.g) << "size " << size << " at " << e.x;
            EXPECT_EQ(Channel(px, 200, e.x, e.y, 2), e.b) << "size " << size << " at " << e.x;
        }
        // the picture itself and at most two stretched copies
        EXPECT_LE(r->TextureCount(), 3) << "size " << size;
    }
}

// A long sitting: a large background that can be read again loses its device copy (and its
// stretched copy) once no frame has shown it for a while, and comes back the same when shown
// again; a picture that cannot be read again, or a small one, keeps its copy.
TEST(SdlDrawList, ALargeReloadablePictureNotShownForAWhileIsLetGoAndComesBack) {
    auto opened = SdlRenderer::OpenOffscreen(400, 400);
    ASSERT_TRUE(opened) << opened.error;
    auto& r = opened.value;
    // Counts how often its pixels are asked for, which tells a fresh upload from the reuse of an
    // old one.
    struct Picture {
        std::vector<std::uint8_t> pixels;
        int asked = 0;
    };
    Picture big{Solid(256, 256, 200, 40, 40, 255)}, kept{Solid(256, 256, 40, 200, 40, 255)},
        small{Solid(16, 16, 40, 40, 200, 255)};
    // The callback captures nothing and reaches its Picture through the owner pointer, so the
    // pictures have to outlive the list's use of them. The const is cast away only to raise the
    // counter.
    const auto source = [](std::uint64_t key, int side, Picture& p, bool reloadable) {
        PixelSource s{key, side, side};
        s.owner = &p;
        s.pixelsOf = [](const void* owner) -> const std::uint8_t* {
            auto& picture = *static_cast<Picture*>(const_cast<void*>(owner));
            ++picture.asked;
            return picture.pixels.data();
        };
        s.reloadable = reloadable;
        return s;
    };
    DrawItem background, other, icon;
    background.source = source(1, 256, big, true);
    background.rect = {0, 0, 400, 400};  // stretched: a copy of the output's size
    other.source = source(2, 256, kept, false);
    other.rect = {0, 0, 400, 400};
    // Drawn at its own size, so it needs no stretched copy and adds a single texture.
    icon.source = source(3, 16, small, true);
    icon.rect = {10, 10, 16, 16};
    SdlDrawList list;
    const auto show = [&](std::initializer_list<DrawItem> items, int frames) {
        for (int f = 0; f < frames; ++f) {
            list.Clear();
            for (const DrawItem& item : items)
                list.Add(item);
            list.Play(*r, nullptr, {0, 0, 0, 1});
        }
    };
    show({background, icon}, 5);
    // Only the second picture is shown for longer than the idle limit; the extra frames leave time
    // for the release to happen after the limit has passed.
    show({other}, SdlDrawList::IDLE_FRAMES + 61);
    EXPECT_EQ(list.UploadedCount(), 2) << "the large reloadable picture is let go";
    EXPECT_EQ(r->TextureCount(), 3) << "with its stretched copy: the other, its copy, the icon";
    // The icon has now been idle for twice as long and is still held, because its small size
    // exempts it.
    show({other}, SdlDrawList::IDLE_FRAMES + 61);
    EXPECT_EQ(list.UploadedCount(), 2) << "one that cannot be read again, or a small one, stays";
    show({background}, 1);
    // Asked once for the first upload and once for the return, not once per frame; the other two
    // were never uploaded again.
    EXPECT_EQ(big.asked, 2);
    EXPECT_EQ(kept.asked, 1);
    EXPECT_EQ(small.asked, 1);
    EXPECT_EQ(Channel(r->ReadPixels(), 400, 200, 200, 0), 200) << "drawn again as it was";
}

// The decision rests on the renderer's name alone. A driver family does not settle it: "Mesa"
// occurs in both groups, so the match has to be on the software rasteriser's own name.
TEST(SdlRenderer, RecognisesGlThatRasterisesOnTheCpu) {
    for (const char* software :
         {"llvmpipe (LLVM 15.0.6, 256 bits)", "softpipe", "Mesa X11 swrast", "Software Rasterizer",
          "Google SwiftShader", "Microsoft Basic Render Driver"})
        EXPECT_TRUE(SdlRenderer::SoftwareGlRenderer(software)) << software;
    for (const char* gpu :
         {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", "AMD Radeon RX 6600 (radeonsi)",
          "NVIDIA GeForce GTX 1060/PCIe/SSE2", "Mali-G52", ""})
        EXPECT_FALSE(SdlRenderer::SoftwareGlRenderer(gpu)) << gpu;
}

// Two lists that draw the same frame share a fingerprint; any change a player would see (a
// text's content behind the same pointer, a place, a tint, a picture) gives another.
TEST(SdlDrawList, FingerprintFollowsWhatIsDrawn) {
    std::string label = "Hola";
    DrawItem picture;
    // Null pixels are enough because these lists are never played; a fingerprint goes by the key
    // and not by the pixel data.
    picture.source = {7, 2, 2, nullptr};
    picture.rect = {0, 0, 10, 10};
    DrawItem text;
    text.kind = DrawItem::Kind::Text;
    text.text = &label;
    text.fontSize = 20;
    // Each call builds a new list, so equal results cannot come from a value remembered by an
    // earlier one.
    auto fingerprint = [&](const DrawItem& a, const DrawItem& b) {
        SdlDrawList list;
        list.Add(a);
        list.Add(b);
        return list.Fingerprint();
    };
    const std::uint64_t base = fingerprint(picture, text);
    EXPECT_EQ(fingerprint(picture, text), base);
    std::string copy = label;
    DrawItem sameText = text;
    sameText.text = &copy;
    EXPECT_EQ(fingerprint(picture, sameText), base) << "texts compare by content";
    label = "Adiós";
    EXPECT_NE(fingerprint(picture, text), base);
    // Put back before the next checks; with the other text still in place they would pass whatever
    // the changed picture did.
    label = "Hola";
    DrawItem moved = picture;
    moved.rect.x = 1;
    DrawItem tinted = picture;
    tinted.tint.a = 0.5f;
    DrawItem other = picture;
    other.source.key = 8;
    // Each variant differs from the base in a single field: the x position, the alpha of the tint
    // or the source key.
    for (const DrawItem& changed : {moved, tinted, other})
        EXPECT_NE(fingerprint(changed, text), base);
    EXPECT_NE(fingerprint(text, picture), base) << "order matters";
}

// A screen whose lower items stay the same draws them once into the cached layer and then only
// the items above it; every frame looks exactly as a frame drawn item by item, and a change
// among the layer's items is seen at once (the layer is dropped and made again later).
TEST(SdlDrawList, UnchangedItemsGoIntoALayerThatLooksTheSameAndFollowsChanges) {
    auto openedLayered = SdlRenderer::OpenOffscreen(80, 80);
    auto openedPlain = SdlRenderer::OpenOffscreen(80, 80);
    ASSERT_TRUE(openedLayered && openedPlain) << openedLayered.error << openedPlain.error;
    auto& layered = openedLayered.value;
    auto& plain = openedPlain.value;
    // Each renderer gets its own text cache, as a texture made by one renderer cannot be drawn by
    // another.
    SdlText text(*layered), plainText(*plain);
    auto white = Solid(4, 4, 255, 255, 255, 255);
    // Half transparent on purpose: blending it twice, or into a layer with the wrong alpha, would
    // change the colour.
    auto glass = Solid(4, 4, 255, 255, 255, 128);
    std::string label = "12";
    DrawItem background;
    background.source = {1, 4, 4, white.data()};
    background.rect = {0, 0, 80, 80};
    background.tint = {0.2f, 0.3f, 0.8f, 1};
    DrawItem panel;
    panel.source = {2, 4, 4, glass.data()};
    panel.rect = {10, 10, 60, 40};
    DrawItem score;
    score.kind = DrawItem::Kind::Text;
    score.text = &label;
    score.fontSize = 16;
    score.rect = {10, 10, 60, 40};
    DrawItem bar = panel;
    bar.rect = {15, 52, 50, 6};
    DrawItem mover;
    mover.source = {1, 4, 4, white.data()};
    mover.rect = {0, 60, 10, 10};
    mover.tint = {1, 0, 0, 1};
    SdlDrawList a, b;
    b.UseLayer(false);
    // Feeds both lists the same items and compares the whole outputs byte for byte, so even a
    // rounding difference in the layer fails.
    auto frame = [&] {
        for (SdlDrawList* list : {&a, &b}) {
            list->Clear();
            for (const DrawItem& item : {background, panel, score, bar, mover})
                list->Add(item);
        }
        a.Play(*layered, &text, {0, 0, 0, 1});
        b.Play(*plain, &plainText, {0, 0, 0, 1});
        return layered->ReadPixels() == plain->ReadPixels();
    };
    // Only the last item changes from frame to frame, so the four below it count as settled after
    // LAYER_SETTLE_FRAMES frames.
    for (int i = 0; i < SdlDrawList::LAYER_SETTLE_FRAMES + 2; ++i) {
        mover.rect.x = static_cast<float>(i * 5);
        EXPECT_TRUE(frame()) << "frame " << i;
    }
    EXPECT_EQ(a.LayerItems(), 4u) << "everything below the moving square";
    EXPECT_EQ(b.LayerItems(), 0u);
    label = "13";  // the same pointer, another text
    EXPECT_TRUE(frame());
    EXPECT_EQ(a.LayerItems(), 0u) << "a change inside the layer drops it";
    for (int i = 0; i < SdlDrawList::LAYER_SETTLE_FRAMES + 2; ++i) {
        // The square now moves down from the top across the panel and the score, so it is also
        // drawn over the layer's transparent parts.
        mover.rect.y = static_cast<float>(i * 2);
        EXPECT_TRUE(frame()) << "frame " << i;
    }
    EXPECT_EQ(a.LayerItems(), 4u) << "and it is made again once the screen settles";
}

// A large background stretched past the output's edges looks the same drawn through the layer
// as drawn every frame from its stretched copy, before and after the screen changes to another
// background; a list holds the layer or a background's stretched copy, never both, and lets go
// of the copy of a background no longer shown.
TEST(SdlDrawList, AStretchedBackgroundLooksTheSameInTheLayerAndIsNotHeldTwice) {
    auto openedLayered = SdlRenderer::OpenOffscreen(300, 500);
    auto openedPlain = SdlRenderer::OpenOffscreen(300, 500);
    ASSERT_TRUE(openedLayered && openedPlain) << openedLayered.error << openedPlain.error;
    auto& layered = openedLayered.value;
    auto& plain = openedPlain.value;
    const auto ramp = [](int w, int h, std::uint8_t blue) {
        std::vector<std::uint8_t> p(static_cast<std::size_t>(w * h) * 4, 255);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                std::uint8_t* q = &p[static_cast<std::size_t>((y * w + x) * 4)];
                q[0] = static_cast<std::uint8_t>(x * 2);
                q[1] = static_cast<std::uint8_t>(y);
                q[2] = blue;
            }
        return p;
    };
    const auto first = ramp(120, 200, 40), second = ramp(120, 200, 200);
    const auto white = Solid(4, 4, 255, 255, 255, 255);
    DrawItem background;
    background.source = {1, 120, 200, first.data()};
    background.rect = {-30.5f, -25.25f, 361, 601};  // cover: past every edge
    std::vector<DrawItem> still;
    for (int i = 0; i < 3; ++i) {
        DrawItem mark;
        mark.source = {10, 4, 4, white.data()};
        mark.rect = {20.0f + 90 * static_cast<float>(i), 30, 40, 40};
        mark.tint = {0.9f, 0.5f, 0.1f, 1};
        still.push_back(mark);
    }
    DrawItem mover = still[0];
    mover.tint = {1, 0, 0, 1};
    SdlDrawList a, b;
    b.UseLayer(false);
    auto frame = [&](int i) {
        mover.rect.y = 100.0f + 7 * static_cast<float>(i);
        for (SdlDrawList* list : {&a, &b}) {
            list->Clear();
            list->Add(background);
            for (const DrawItem& item : still)
                list->Add(item);
            list->Add(mover);
        }
        a.Play(*layered, nullptr, {0, 0, 0, 1});
        b.Play(*plain, nullptr, {0, 0, 0, 1});
        return layered->ReadPixels() == plain->ReadPixels();
    };
    for (const auto* pixels : {&first, &second}) {
        background.source = {pixels == &first ? 1u : 2u, 120, 200, pixels->data()};
        for (int i = 0; i < SdlDrawList::LAYER_SETTLE_FRAMES + 3; ++i)
            EXPECT_TRUE(frame(i)) << "background " << background.source.key << ", frame " << i;
        EXPECT_EQ(a.LayerItems(), 4u) << "the background and the marks";
        // the pictures and the layer; the pictures and the shown background's stretched copy
        EXPECT_EQ(layered->TextureCount(), a.UploadedCount() + 1);
        EXPECT_EQ(plain->TextureCount(), b.UploadedCount() + 1);
    }
}

}  // namespace
}  // namespace engine
