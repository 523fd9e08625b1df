#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <SDL.h>

#include <cstdlib>

#include "engine/app/sdl/sdl_app_host.h"
#include "engine/app/sdl/sdl_scene_drawer.h"
#include "engine/app/sdl/sdl_url_opener.h"
#include "engine/app/test_driver.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/platform/screen.h"
#include "engine/render/camera.h"
#include "engine/render/sdl/sdl_draw_list.h"
#include "engine/render/sdl/sdl_renderer.h"
#include "engine/render/sprite_renderer.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/sdl/sdl_font_metrics.h"
#include "engine/ui/sdl/sdl_text.h"
#include "engine/ui/selectable.h"

namespace engine {
namespace {

// The address is judged by its form alone: http and https pass through unchanged, and a market
// link turns into the https store page with its id kept. A file path, a script and a text that
// looks like a command-line option yield no address to open.
TEST(SdlUrlOpener, OpensWebAddressesAndStoreLinksOnly) {
    struct Case {
        const char* url;
        const char* desktop;
    };
    for (Case c : {Case{"https://twitter.com/intent/tweet?text=a",
                        "https://twitter.com/intent/tweet?text=a"},
                   Case{"http://localhost:8080/x", "http://localhost:8080/x"},
                   Case{"market://details?id=com.arbolada.juego",
                        "https://play.google.com/store/apps/details?id=com.arbolada.juego"},
                   Case{"file:///etc/passwd", ""}, Case{"javascript:alert(1)", ""},
                   Case{"-e /bin/sh", ""}}) {
        EXPECT_EQ(SdlUrlOpener::DesktopAddress(c.url), c.desktop) << c.url;
    }
}

// Fills w × h pixels with four bytes of 255 each, so 10 × 10 gives 400 bytes. Opaque white leaves
// the drawn colour to the tint of the sprite or image, and makes the picture count as covering
// what lies under it.
TexturePtr SolidTexture(int w, int h) {
    return Texture::Create("solid", w, h,
                           std::vector<std::uint8_t>(static_cast<std::size_t>(w * h) * 4, 255));
}

// Rows run from the top, four bytes a pixel, with c = 0 for red and 2 for blue. At width 200,
// pixel (100, 350) has its blue at (350 * 200 + 100) * 4 + 2 = 280402. Nothing checks the range,
// so x must stay below w.
std::uint8_t Channel(const std::vector<std::uint8_t>& px, int w, int x, int y, int c) {
    return px[static_cast<std::size_t>((y * w + x) * 4 + c)];
}

// A camera over a red sprite in the world, and a canvas with a blue button over it: the drawn
// frame shows both in place, the widget on top, a locked button greyed.
TEST(SdlSceneDrawer, DrawsTheWorldThroughTheCameraAndTheWidgetsOverIt) {
    TestDriver driver;
    ScreenSettings screen;
    screen.width = 200;
    screen.height = 400;
    // The screen matches the canvas's reference resolution below, so one canvas unit is one pixel
    // and the expected positions can be read straight off the layout.
    Screen::Configure(screen);
    Button* button = nullptr;
    driver.LoadScene("s", [&](Scene& s) {
        GameObject& cam = s.CreateObject("Main Camera");
        cam.SetTag(Camera::MAIN_CAMERA_TAG);
        cam.transform().SetLocalPosition({0, 0, -10});
        auto& c = cam.AddComponent<Camera>();
        c.orthographicSize = 2;  // 4 units high, 2 wide: 100 pixels a unit
        c.backgroundColor = Color(0, 0, 0, 1);
        // a 1 × 1 unit red square, centred 1 unit above the middle of the screen
        GameObject& sq = s.CreateObject("square");
        // One unit is 100 pixels, so the centre sits 100 pixels above the middle row 200, on row
        // 100 from the top.
        sq.transform().SetLocalPosition({0, 1, 0});
        auto& sr = sq.AddComponent<SpriteRenderer>();
        // Ten pixels at 10 pixels a unit give the one-unit side, and the pivot of 0.5 puts the
        // object's position at the square's centre.
        sr.sprite = Sprite::Create(SolidTexture(10, 10), Rect{0, 0, 10, 10}, {0.5f, 0.5f}, 10);
        sr.color = Color(1, 0, 0, 1);
        GameObject& canvas = s.CreateObject("Canvas");
        canvas.AddComponent<RectTransform>().Stretch();
        auto& cv = canvas.AddComponent<Canvas>();
        cv.referenceResolution = {200, 400};
        GameObject& b = canvas.CreateChild("StartGame");
        b.AddComponent<RectTransform>().Pin({0.5f, 0.0f}, {100, 50}, {0, 25});
        auto& image = b.AddComponent<Image>();
        image.color = Color(0, 0, 1, 1);
        button = &b.AddComponent<Button>();
        // Ties the button to the image whose blue must drop once the button is locked.
        button->targetGraphic = &image;
    });
    driver.Frames(1);
    auto opened = SdlRenderer::OpenOffscreen(200, 400);
    // This has to stop the test, since the renderer is dereferenced right after it.
    ASSERT_TRUE(opened) << opened.error;
    auto& renderer = opened.value;
    SdlText text(*renderer);
    SdlDrawList list;
    SdlSceneDrawer drawer;
    // Build comes before Play: it fills the list, and the drawer is asked for the background
    // colour once it has seen the scene.
    drawer.Build(list, 200, 400);
    list.Play(*renderer, &text, drawer.Background());
    auto px = renderer->ReadPixels();
    // the square covers x 50 … 150, y 50 … 150 (top-left pixels)
    EXPECT_EQ(Channel(px, 200, 100, 100, 0), 255);
    // Row 160 is 10 pixels below the square and column 20 is 30 pixels left of it; both must show
    // the black background.
    EXPECT_EQ(Channel(px, 200, 100, 160, 0), 0);
    EXPECT_EQ(Channel(px, 200, 20, 100, 0), 0);
    // the button: x 50 … 150, y 325 … 375
    EXPECT_EQ(Channel(px, 200, 100, 350, 2), 255);
    EXPECT_EQ(Channel(px, 200, 20, 350, 2), 0);

    // No frame runs between this change and the next Build, so the drawer itself has to pick up
    // the locked state.
    button->interactable = false;
    drawer.Build(list, 200, 400);
    list.Play(*renderer, &text, drawer.Background());
    px = renderer->ReadPixels();
    // The two bounds belong together: below 128 means dimmed, above 0 means the button is still
    // drawn and not left out.
    EXPECT_LT(Channel(px, 200, 100, 350, 2), 128) << "a locked button is drawn greyed";
    EXPECT_GT(Channel(px, 200, 100, 350, 2), 0);
}

// A screen covered by an opaque picture draws nothing under it; a see-through one keeps it.
TEST(SdlSceneDrawer, SkipsWhatAnOpaqueFullScreenPictureHides) {
    TestDriver driver;
    ScreenSettings screen;
    screen.width = 100;
    screen.height = 200;
    Screen::Configure(screen);
    Image* cover = nullptr;
    driver.LoadScene("s", [&](Scene& s) {
        GameObject& cam = s.CreateObject("Main Camera");
        cam.SetTag(Camera::MAIN_CAMERA_TAG);
        cam.transform().SetLocalPosition({0, 0, -10});
        // Half the height is 1 unit, so 200 pixels show 2 units and the one-unit square lies in
        // view. It can be missing from the list just because the cover hides it.
        cam.AddComponent<Camera>().orthographicSize = 1;
        auto& sr = s.CreateObject("square").AddComponent<SpriteRenderer>();
        sr.sprite = Sprite::Create(SolidTexture(10, 10), Rect{0, 0, 10, 10}, {0.5f, 0.5f}, 10);
        GameObject& canvas = s.CreateObject("Canvas");
        canvas.AddComponent<RectTransform>().Stretch();
        canvas.AddComponent<Canvas>().referenceResolution = {100, 200};
        GameObject& bg = canvas.CreateChild("fondo");
        bg.AddComponent<RectTransform>().Stretch();
        cover = &bg.AddComponent<Image>();
        // The cover's texture is 4 pixels wide and the square's is 10, which lets the source width
        // below tell which of the two was drawn.
        cover->sprite = Sprite::Create(SolidTexture(4, 4), Rect{0, 0, 4, 4});
    });
    driver.Frames(1);
    SdlDrawList list;
    SdlSceneDrawer drawer;
    drawer.Build(list, 100, 200);
    ASSERT_EQ(list.Items().size(), 1u) << "only the cover is drawn";
    EXPECT_EQ(list.Items()[0].source.width, 4);
    // The texture stays opaque and the tint alone turns see-through, so the decision to skip must
    // take the image's colour into account as well as its pixels.
    cover->color = Color(1, 1, 1, 0.5f);
    drawer.Build(list, 100, 200);
    // Two and not three: Build starts the list afresh instead of adding to the items of the build
    // before.
    EXPECT_EQ(list.Items().size(), 2u) << "the square shows through";
}

// A portrait game in a window wider than tall: the stage is drawn in the middle of the window
// and takes the taps there; the bands beside it show the stage's backdrop running on, mirrored
// at the stage's edges and dimmer, under the shade that covers the stage; nothing of the world
// beyond the stage's sides is drawn in them.
TEST(SdlSceneDrawer, ALandscapeWindowShowsTheStageInTheMiddleAndItsBackdropBesideIt) {
    TestDriver driver;
    ScreenSettings screen;
    screen.width = 400;
    screen.height = 200;
    screen.landscapeStageAspect = 0.5f;  // a 100 × 200 stage at x 150
    Screen::Configure(screen);
    ASSERT_EQ(Screen::Width(), 100);
    ASSERT_EQ(Screen::StageX(), 150);
    int clicks = 0;
    Image* shade = nullptr;
    driver.LoadScene("s", [&](Scene& s) {
        GameObject& cam = s.CreateObject("Main Camera");
        cam.SetTag(Camera::MAIN_CAMERA_TAG);
        cam.transform().SetLocalPosition({0, 0, -10});
        auto& c = cam.AddComponent<Camera>();
        c.orthographicSize = 1;  // 100 pixels a unit on the stage
        c.backgroundColor = Color(0, 0, 0, 1);
        // the backdrop, a world picture as large as the view: red on its left half, green on
        // its right half
        std::vector<std::uint8_t> px(2 * 1 * 4, 255);
        px[1] = px[2] = 0;  // red
        px[4] = px[6] = 0;  // green
        GameObject& bg = s.CreateObject("fondo");
        bg.transform().SetLocalScale({1, 4, 1});
        auto& back = bg.AddComponent<SpriteRenderer>();
        back.sprite =
            Sprite::Create(Texture::Create("halves", 2, 1, px), Rect{0, 0, 2, 1}, {0.5f, 0.5f}, 2);
        back.sortingOrder = -1;
        // a white square in the world reaching past the stage's left side
        GameObject& sq = s.CreateObject("square");
        sq.transform().SetLocalPosition({-0.5f, 0, 0});
        sq.AddComponent<SpriteRenderer>().sprite =
            Sprite::Create(SolidTexture(10, 10), Rect{0, 0, 10, 10}, {0.5f, 0.5f}, 20);
        GameObject& canvas = s.CreateObject("Canvas");
        canvas.AddComponent<RectTransform>().Stretch();
        canvas.AddComponent<Canvas>().referenceResolution = {100, 200};
        GameObject& b = canvas.CreateChild("boton");
        b.AddComponent<RectTransform>().Pin({0.5f, 0.5f}, {40, 40});
        auto& image = b.AddComponent<Image>();
        image.color = Color(0, 0, 1, 1);
        auto& button = b.AddComponent<Button>();
        button.targetGraphic = &image;
        button.onClick.AddListener([&clicks] { ++clicks; });
        GameObject& dark = canvas.CreateChild("sombra");
        dark.AddComponent<RectTransform>().Stretch();
        shade = &dark.AddComponent<Image>();
        shade->color = Color(0, 0, 0, 0.5f);
        shade->raycastTarget = false;
    });
    driver.Frames(1);
    auto opened = SdlRenderer::OpenOffscreen(400, 200);
    ASSERT_TRUE(opened) << opened.error;
    auto& renderer = opened.value;
    SdlDrawList list;
    SdlSceneDrawer drawer;
    auto draw = [&] {
        drawer.Build(list, 400, 200);
        list.Play(*renderer, nullptr, drawer.Background());
        return renderer->ReadPixels();
    };
    shade->SetEnabled(false);
    auto px = draw();
    EXPECT_EQ(Channel(px, 400, 200, 100, 2), 255) << "the button in the middle of the window";
    EXPECT_EQ(Channel(px, 400, 155, 20, 0), 255) << "the stage's backdrop, red on its left";
    EXPECT_EQ(Channel(px, 400, 245, 20, 1), 255) << "and green on its right";
    EXPECT_EQ(Channel(px, 400, 160, 100, 1), 255) << "the square on the stage";
    // the bands: mirrored at the stage's edges (red beside the left, green beside the right,
    // red again half a stage further right), dimmer
    struct Band {
        int x, channel;
    };
    for (Band b : {Band{145, 0}, Band{255, 1}, Band{345, 0}, Band{45, 1}}) {
        SCOPED_TRACE(b.x);
        EXPECT_GT(Channel(px, 400, b.x, 20, b.channel), 100);
        EXPECT_LT(Channel(px, 400, b.x, 20, b.channel), 200);
        EXPECT_EQ(Channel(px, 400, b.x, 20, 2), 0);
    }
    EXPECT_LT(Channel(px, 400, 145, 100, 1), 100) << "the square's part beyond the stage is cut";
    // the shade over the stage darkens the bands too
    shade->SetEnabled(true);
    const std::uint8_t bright = Channel(px, 400, 145, 20, 0);
    px = draw();
    EXPECT_LT(Channel(px, 400, 145, 20, 0), bright * 0.6f);
    EXPECT_LT(Channel(px, 400, 155, 20, 0), 200);
    // a tap in window pixels reaches the button where it is drawn
    driver.Tap(200, 100);
    EXPECT_EQ(clicks, 1);
    driver.Tap(50, 100);
    EXPECT_EQ(clicks, 1) << "a band takes no tap";
    Screen::Configure({});
}

// Labels are drawn at their fitted size; a field's line longer than its box is clipped to the
// box and moved left so that the caret at its end stays in sight.
TEST(SdlSceneDrawer, FitsLabelsAndScrollsALongFieldLineInsideItsBox) {
    TestDriver driver;
    ScreenSettings screen;
    screen.width = 400;
    screen.height = 200;
    Screen::Configure(screen);
    SdlFontMetrics metrics(SdlText::DEFAULT_REGULAR, SdlText::DEFAULT_BOLD);
    ASSERT_TRUE(metrics.Ready()) << metrics.Error();
    // Text is measured through this shared pointer, and metrics is a local of the test. The last
    // line takes the pointer out again before metrics goes.
    FontMetrics::Install(&metrics);
    InputField* field = nullptr;
    Text* caption = nullptr;
    driver.LoadScene("s", [&](Scene& s) {
        GameObject& canvas = s.CreateObject("Canvas");
        canvas.AddComponent<RectTransform>().Stretch();
        canvas.AddComponent<Canvas>().referenceResolution = {400, 200};
        GameObject& box = canvas.CreateChild("email");
        // A width of 200 centred on a screen of 400 puts the field between x 100 and x 300, the
        // edges that the scrolling is measured against.
        box.AddComponent<RectTransform>().Pin({0.5f, 0.5f}, {200, 40}, {0, 40});
        box.AddComponent<Image>();
        field = &box.AddComponent<InputField>();
        GameObject& line = box.CreateChild("Text");
        line.AddComponent<RectTransform>().Stretch();
        // The field shows its value through this child label, so the item looked for in the list
        // comes from the child and not from the box.
        field->textComponent = &line.AddComponent<Text>();
        field->textComponent->fontSize = 20;
        GameObject& b = canvas.CreateChild("Compartir");
        b.AddComponent<RectTransform>().Pin({0.5f, 0.5f}, {80, 40}, {0, -40});
        caption = &b.AddComponent<Text>();
        caption->text = "Compartir en Facebook";
        caption->fontSize = 20;
        // Without wrapping the caption has to stay on one line, so a smaller font is what can
        // bring it inside its width of 80.
        caption->wrap = false;
    });
    field->SetText("maximiliano.alejandro.fernandez@example.com");
    // Focus decides which end of the long line shows: with it the line follows the caret at the
    // end, without it the line starts at the left edge.
    field->Focus();
    driver.Frames(1);
    SdlDrawList list;
    SdlSceneDrawer drawer;
    drawer.Build(list, 400, 200);
    const auto& items = list.Items();
    const DrawItem* fieldText = nullptr;
    const DrawItem* captionText = nullptr;
    std::size_t fieldAt = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // The scene has two labels, so a text item that doesn't start with the caption's first
        // word must be the field's line. Its index is kept because the clip items are expected
        // right beside it.
        if (items[i].kind != DrawItem::Kind::Text) continue;
        if (items[i].text->find("Compartir") == 0) {
            captionText = &items[i];
        } else {
            fieldText = &items[i];
            fieldAt = i;
        }
    }
    ASSERT_NE(fieldText, nullptr);
    ASSERT_NE(captionText, nullptr);
    // Guards the look at the item before the line; at index 0 the subtraction would wrap round.
    ASSERT_GT(fieldAt, 0u);
    const PixelRect box{100, 60, 200, 40};  // top-left pixels
    ASSERT_EQ(items[fieldAt - 1].kind, DrawItem::Kind::Clip) << "the line is clipped to its box";
    EXPECT_FLOAT_EQ(items[fieldAt - 1].rect.x, box.x);
    EXPECT_FLOAT_EQ(items[fieldAt - 1].rect.w, box.w);
    EXPECT_EQ(items[fieldAt + 1].kind, DrawItem::Kind::Unclip);
    EXPECT_EQ(fieldText->fontSize, 20) << "a field keeps its size";
    EXPECT_LT(fieldText->rect.x, box.x) << "scrolled left";
    EXPECT_LE(fieldText->rect.x + fieldText->rect.w, box.x + box.w) << "its end in sight";
    // With the check above, the line's right edge must fall above 290 and at most at 300, so it
    // ends close to the box's edge and isn't scrolled too far.
    EXPECT_GT(fieldText->rect.x + fieldText->rect.w, box.x + box.w - 10);
    EXPECT_LT(captionText->fontSize, 20) << "the caption shrank to fit";
    EXPECT_LE(metrics.LineWidth(*captionText->text, captionText->fontSize, false), 80);
    field->EndEdit();
    // Building again refills the list that fieldText and captionText point into, so neither
    // pointer may be used from here on.
    drawer.Build(list, 400, 200);
    for (const DrawItem& it : list.Items()) {
        if (it.kind == DrawItem::Kind::Text && it.text->find("maxi") == 0) {
            EXPECT_FLOAT_EQ(it.rect.x, box.x) << "not focused: the start shows";
        }
    }
    // Has to come before metrics is destroyed, or later text would be measured through a dangling
    // pointer.
    FontMetrics::Install(nullptr);
}

// A picture that envelops its box keeps its shape: a square on a wide box overflows above and
// below, cut to the box.
TEST(SdlSceneDrawer, AnEnvelopingPictureKeepsItsShapeCutToItsBox) {
    TestDriver driver;
    ScreenSettings screen;
    screen.width = 400;
    screen.height = 400;
    Screen::Configure(screen);
    driver.LoadScene("s", [&](Scene& s) {
        GameObject& canvas = s.CreateObject("Canvas");
        canvas.AddComponent<RectTransform>().Stretch();
        canvas.AddComponent<Canvas>().referenceResolution = {400, 400};
        GameObject& o = canvas.CreateChild("fondo");
        // Centred on 400 × 400, the box covers x 100 to 300 and y 150 to 250.
        o.AddComponent<RectTransform>().Pin({0.5f, 0.5f}, {200, 100});
        auto& image = o.AddComponent<Image>();
        image.sprite = Sprite::Create(SolidTexture(8, 8), Rect{0, 0, 8, 8});
        // The picture is scaled by the larger of 200 / 8 and 100 / 8, which is 25, so 8 × 8
        // becomes 200 × 200. Centred on row 200 it runs from y 100 to 300, 50 pixels past the box
        // at the top and at the bottom.
        image.envelopeAspect = true;
    });
    driver.Frames(1);
    SdlDrawList list;
    SdlSceneDrawer drawer;
    drawer.Build(list, 400, 400);
    const auto& items = list.Items();
    // The order matters as much as the count: clip, picture, unclip. Without the last one the cut
    // would carry over to whatever is drawn next.
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].kind, DrawItem::Kind::Clip);
    EXPECT_FLOAT_EQ(items[0].rect.y, 150);
    EXPECT_FLOAT_EQ(items[0].rect.h, 100);
    EXPECT_FLOAT_EQ(items[1].rect.w, 200);
    EXPECT_FLOAT_EQ(items[1].rect.h, 200) << "square, as its picture";
    EXPECT_FLOAT_EQ(items[1].rect.y, 100);
    EXPECT_EQ(items[2].kind, DrawItem::Kind::Unclip);
}

// A window (SDL's dummy video driver: no display needed) draws a frame only when what it shows
// changed, and nothing while it is hidden; the game goes on ticking meanwhile, and the window
// is drawn again once it is back.
TEST(SdlAppHost, DrawsOnlyChangedFramesAndNothingWhileHidden) {
    // SDL reads these variables when its subsystems start, so they must be set before the host
    // opens.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    SdlAppHost host({.headless = false, .fast = true, .width = 200, .height = 400});
    const Result<void> opened = host.Open();
    ASSERT_TRUE(opened) << opened.error;
    // Filled in when the scene is built and used afterwards to change the text from outside, which
    // stays valid as long as the scene is loaded.
    Text* label = nullptr;
    host.GetRuntime().RegisterScene("s", [&](Scene& s) {
        GameObject& canvas = s.CreateObject("Canvas");
        canvas.AddComponent<RectTransform>().Stretch();
        canvas.AddComponent<Canvas>().referenceResolution = {200, 400};
        GameObject& t = canvas.CreateChild("label");
        t.AddComponent<RectTransform>().Pin({0.5f, 0.5f}, {180, 40}, {0, 0});
        label = &t.AddComponent<Text>();
        label->text = "Hola";
    });
    host.GetRuntime().LoadScene("s");
    // The first step draws and the four after it find nothing new, so the count stays at 1.
    for (int i = 0; i < 5; ++i)
        host.StepFrame();
    EXPECT_EQ(host.DrawnFrames(), 1) << "an unchanged screen is drawn once";
    label->text = "Adiós";
    // The first of these two steps draws the new text and the second finds it unchanged, which
    // brings the count from 1 to 2.
    host.StepFrame();
    host.StepFrame();
    EXPECT_EQ(host.DrawnFrames(), 2);

    SDL_Window* window = host.Renderer()->Window();
    SDL_HideWindow(window);
    const std::int64_t frame = host.GetRuntime().FrameCount();
    // The text changes while the window is hidden, so it is the hiding, and not a lack of news,
    // that keeps the count at 2.
    label->text = "Hola otra vez";
    for (int i = 0; i < 3; ++i)
        host.StepFrame();
    EXPECT_EQ(host.DrawnFrames(), 2) << "a hidden window draws nothing";
    EXPECT_EQ(host.GetRuntime().FrameCount(), frame + 3) << "the game goes on";
    SDL_ShowWindow(window);
    // One step is enough after the window is back, and it brings the count to 3.
    host.StepFrame();
    EXPECT_EQ(host.DrawnFrames(), 3);
}

}  // namespace
}  // namespace engine
