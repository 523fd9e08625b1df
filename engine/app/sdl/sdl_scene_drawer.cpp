#include "engine/app/sdl/sdl_scene_drawer.h"

#include <algorithm>
#include <cmath>

#include "engine/base/utf8.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "engine/platform/screen.h"
#include "engine/render/camera.h"
#include "engine/render/sprite_renderer.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"

namespace engine {

namespace {

DrawTint Tint(const Color& c) {
    return {c.r, c.g, c.b, c.a};
}

PixelSource SourceOf(const Texture& t) {
    // the pixels are asked for only at an upload: a lazy picture is not read back every frame
    return {t.Id(),
            t.Width(),
            t.Height(),
            nullptr,
            [](const void* owner) { static_cast<const Texture*>(owner)->ReleasePixels(); },
            &t,
            [](const void* owner) -> const std::uint8_t* {
                const std::vector<std::uint8_t>& p = static_cast<const Texture*>(owner)->Pixels();
                return p.empty() ? nullptr : p.data();
            },
            t.Reloadable()};
}

// Screen rectangles come bottom-left based; the draw list is top-left based.
PixelRect FromBottomLeft(const Rect& r, int screenHeight) {
    return {r.x, static_cast<float>(screenHeight) - r.y - r.height, r.width, r.height};
}

TextAlign AlignOf(TextAnchor a) {
    switch (a) {
        case TextAnchor::UpperLeft:
            return TextAlign::TopLeft;
        case TextAnchor::UpperCenter:
            return TextAlign::Top;
        case TextAnchor::UpperRight:
            return TextAlign::TopRight;
        case TextAnchor::MiddleLeft:
            return TextAlign::Left;
        case TextAnchor::MiddleCenter:
            return TextAlign::Centre;
        case TextAnchor::MiddleRight:
            return TextAlign::Right;
        case TextAnchor::LowerLeft:
            return TextAlign::BottomLeft;
        case TextAnchor::LowerCenter:
            return TextAlign::Bottom;
        case TextAnchor::LowerRight:
            return TextAlign::BottomRight;
    }
    return TextAlign::Centre;
}

bool IsPanel(const Sprite& s) {
    return s.Name().rfind("ui_panel", 0) == 0;
}

}  // namespace

bool SdlSceneDrawer::Opaque(const PixelSource& source) {
    // every source of this drawer comes from a Texture (SourceOf)
    return source.owner && static_cast<const Texture*>(source.owner)->Opaque();
}

namespace {

// How bright the backdrop runs on in the bands beside a landscape window's stage.
constexpr float BAND_DIM = 0.6f;

// Whether an item lies over the whole of a width × height output.
bool CoversAll(const DrawItem& it, float width, float height) {
    return it.rect.x <= 0 && it.rect.y <= 0 && it.rect.x + it.rect.w >= width &&
           it.rect.y + it.rect.h >= height;
}

}  // namespace

void SdlSceneDrawer::Build(SdlDrawList& list, int width, int height) {
    list.Clear();
    // The game's screen is the stage (a centred portrait part of a landscape window); another
    // output (a picture of some size) holds the stage alone.
    int stageW = width, stageH = height, stageX = 0, stageY = 0;
    if (width == Screen::WindowWidth() && height == Screen::WindowHeight()) {
        stageW = Screen::Width();
        stageH = Screen::Height();
        stageX = Screen::StageX();
        stageY = Screen::StageY();
    }
    AddWorld(list, stageW, stageH);
    AddWidgets(list, stageH);
    // What lies under the last opaque picture covering the whole screen (a panel's own
    // background) cannot be seen: drawing starts with it.
    const std::vector<DrawItem>& items = list.Items();
    int clipDepth = 0;
    std::size_t cover = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const DrawItem& it = items[i];
        if (it.kind == DrawItem::Kind::Clip) ++clipDepth;
        if (it.kind == DrawItem::Kind::Unclip) --clipDepth;
        if (clipDepth == 0 && it.kind == DrawItem::Kind::Image && it.degrees == 0.0f &&
            it.tint.a >= 1.0f &&
            CoversAll(it, static_cast<float>(stageW), static_cast<float>(stageH)) &&
            Opaque(it.source))
            cover = i;
    }
    if (cover > 0) list.DropFront(cover);
    if (stageW != width || stageH != height)
        PlaceStage(list, {stageX, stageY, stageW, stageH}, width, height);
}

void SdlSceneDrawer::PlaceStage(SdlDrawList& list, const StageBox& stage, int width, int height) {
    const float sx = static_cast<float>(stage.x), sy = static_cast<float>(stage.y);
    const float sw = static_cast<float>(stage.w), sh = static_cast<float>(stage.h);
    staged_.clear();
    // The bands beside the stage, each drawn with what covers the whole stage (its backdrop,
    // a shade over it) in the stage's order: a picture goes on sideways, mirrored at each of
    // its edges so the ground and the sky run on; a plain fill is only made wider.
    const PixelRect bands[] = {
        {0, 0, sx, static_cast<float>(height)},
        {sx + sw, 0, static_cast<float>(width) - sx - sw, static_cast<float>(height)}};
    for (const PixelRect& band : bands) {
        if (band.w <= 0) continue;
        DrawItem clip;
        clip.kind = DrawItem::Kind::Clip;
        clip.rect = band;
        staged_.push_back(clip);
        int clipDepth = 0;
        for (const DrawItem& it : list.Items()) {
            if (it.kind == DrawItem::Kind::Clip) ++clipDepth;
            if (it.kind == DrawItem::Kind::Unclip) --clipDepth;
            if (clipDepth != 0 || it.degrees != 0.0f || !CoversAll(it, sw, sh)) continue;
            if (it.kind == DrawItem::Kind::Fill) {
                DrawItem wide = it;
                wide.rect = {band.x, it.rect.y + sy, band.w, it.rect.h};
                staged_.push_back(wide);
            } else if (it.kind == DrawItem::Kind::Image && it.rect.w > 0) {
                // copies side by side from the picture's own place outwards, every other one
                // mirrored
                const float x0 = it.rect.x + sx;
                const bool leftward = band.x < sx;
                for (int k = 0;; ++k) {
                    const float x = leftward ? x0 - static_cast<float>(k) * it.rect.w
                                             : x0 + static_cast<float>(k) * it.rect.w;
                    if (leftward ? x + it.rect.w <= band.x : x >= band.x + band.w) break;
                    DrawItem copy = it;
                    copy.rect.x = x;
                    copy.rect.y = it.rect.y + sy;
                    if (k % 2 == 1) copy.flipX = !copy.flipX;
                    // dimmer than the stage, which stays the one bright screen to play on
                    copy.tint.r *= BAND_DIM;
                    copy.tint.g *= BAND_DIM;
                    copy.tint.b *= BAND_DIM;
                    staged_.push_back(copy);
                }
            }
        }
        DrawItem unclip;
        unclip.kind = DrawItem::Kind::Unclip;
        staged_.push_back(unclip);
    }
    // the stage itself, moved to its place and kept inside it
    DrawItem clip;
    clip.kind = DrawItem::Kind::Clip;
    clip.rect = {sx, sy, sw, sh};
    staged_.push_back(clip);
    for (DrawItem it : list.Items()) {
        it.rect.x += sx;
        it.rect.y += sy;
        staged_.push_back(it);
    }
    DrawItem unclip;
    unclip.kind = DrawItem::Kind::Unclip;
    staged_.push_back(unclip);
    list.Clear();
    for (const DrawItem& it : staged_)
        list.Add(it);
}

void SdlSceneDrawer::AddWorld(SdlDrawList& list, int width, int height) {
    Camera::AllCameras(cameras_);
    background_ = cameras_.empty() ? DrawTint{0, 0, 0, 1} : Tint(cameras_.front()->backgroundColor);
    SpriteRenderer::DrawList(sprites_);
    const float screenW = static_cast<float>(width), screenH = static_cast<float>(height);
    for (Camera* cam : cameras_) {
        PixelRect view{cam->rect.x * screenW, (1.0f - cam->rect.y - cam->rect.height) * screenH,
                       cam->rect.width * screenW, cam->rect.height * screenH};
        bool partial = view.w < screenW || view.h < screenH;
        if (partial) {
            DrawItem clip;
            clip.kind = DrawItem::Kind::Clip;
            clip.rect = view;
            list.Add(clip);
            // a close-up camera clears its own viewport
            DrawItem fill;
            fill.kind = DrawItem::Kind::Fill;
            fill.rect = view;
            fill.tint = Tint(cam->backgroundColor);
            list.Add(fill);
        }
        for (SpriteRenderer* sr : sprites_) {
            if (!sr->sprite || sr->color.a <= 0.0f) continue;
            const Sprite& sprite = *sr->sprite;
            const Texture& texture = *sprite.GetTexture();
            if (!texture.HasPixels()) continue;
            // the sprite's corners in the world, through the camera to the screen
            Bounds local = sprite.GetBounds();
            const GameObject& object = sr->gameObject();
            Vector3 scale = object.transform().LossyScale();
            const float rz = object.transform().EulerAngles().z;
            const float rad = rz * 3.14159265f / 180.0f;
            const float cs = std::cos(rad), sn = std::sin(rad);
            Vector3 origin = object.transform().Position();
            // centre of the sprite rectangle relative to the pivot, scaled and turned
            float cx = local.center.x * scale.x, cy = local.center.y * scale.y;
            Vector3 centre{origin.x + cx * cs - cy * sn, origin.y + cx * sn + cy * cs, origin.z};
            Vector3 c = cam->WorldToScreenPoint(centre);
            Vector3 right = cam->WorldToScreenPoint(
                {centre.x + std::abs(local.extents.x * scale.x), centre.y, centre.z});
            Vector3 up = cam->WorldToScreenPoint(
                {centre.x, centre.y + std::abs(local.extents.y * scale.y), centre.z});
            float halfW = std::abs(right.x - c.x), halfH = std::abs(up.y - c.y);
            if (halfW <= 0 || halfH <= 0) continue;
            DrawItem item;
            item.source = SourceOf(texture);
            item.rect = {c.x - halfW + cam->drawShift.x,
                         static_cast<float>(height) - c.y - halfH - cam->drawShift.y, halfW * 2,
                         halfH * 2};
            item.degrees = -rz;  // counter-clockwise in the world, clockwise on screen
            item.flipX = sr->flipX != (scale.x < 0);
            item.flipY = sr->flipY != (scale.y < 0);
            item.tint = Tint(sr->color);
            list.Add(item);
        }
        if (partial) {
            DrawItem unclip;
            unclip.kind = DrawItem::Kind::Unclip;
            list.Add(unclip);
        }
    }
}

void SdlSceneDrawer::AddText(SdlDrawList& list, const Text& text, const UiDrawItem& w,
                             const PixelRect& rect, const DrawTint& tint) {
    // The text is fitted at the canvas's scale; a widget scaled on the way in (a panel growing)
    // stretches the fitted lines with it rather than fitting them again at each step.
    const Canvas* canvas = text.rectTransform().GetCanvas();
    const float f = canvas ? canvas->ScaleFactor() : 1.0f;
    const float kx = w.unitScale.x != 0 ? std::abs(w.unitScale.x) / f : 1.0f;
    const float ky = w.unitScale.y != 0 ? std::abs(w.unitScale.y) / f : 1.0f;
    if (kx <= 0 || ky <= 0) return;
    const TextFit& fit = text.Fitted({rect.w / kx, rect.h / ky}, f);
    DrawItem item;
    item.kind = DrawItem::Kind::Text;
    item.text = &fit.shown;
    item.fontSize = fit.pixelSize;
    item.bold = text.fontStyle == FontStyle::Bold;
    item.wrap = false;  // the lines come broken
    item.align = AlignOf(text.alignment);
    item.rect = rect;
    item.tint = tint;
    item.textScaleX = kx;
    item.textScaleY = ky;
    const auto* field = text.gameObject().GetComponentInParent<InputField>();
    if (!field || field->textComponent != &text) {
        list.Add(item);
        return;
    }
    // An input field's one line scrolls inside its box to keep the caret in sight.
    if (field->IsFocused()) {
        // the caret of a focused field blinks after its text
        item.caret = std::fmod(caretClock_, 1.0) < 0.5;
        item.caretChars = field->CaretIndex();
    }
    const float boxWidth = rect.w / kx;
    if (static_cast<float>(fit.width) <= boxWidth) {
        field->TextScroll(0, static_cast<float>(fit.width), boxWidth);
        list.Add(item);
        return;
    }
    float caretX = static_cast<float>(fit.width);
    if (field->IsFocused() && field->CaretIndex() >= 0) {
        caretPrefix_.clear();
        const std::string& all = fit.shown;
        const std::size_t end = Utf8::Advance(all, 0, field->CaretIndex());
        caretPrefix_.assign(all, 0, end);
        caretX = static_cast<float>(
            FontMetrics::Current().LineWidth(caretPrefix_, fit.pixelSize, item.bold));
    }
    const float scroll = field->TextScroll(caretX, static_cast<float>(fit.width), boxWidth);
    DrawItem clip;
    clip.kind = DrawItem::Kind::Clip;
    clip.rect = rect;
    list.Add(clip);
    item.rect.x = rect.x - scroll * kx;
    item.rect.w = static_cast<float>(fit.width) * kx;
    // lined up on the left: the box shows a window onto the line
    item.align = static_cast<TextAlign>(static_cast<int>(item.align) / 3 * 3);
    list.Add(item);
    DrawItem unclip;
    unclip.kind = DrawItem::Kind::Unclip;
    list.Add(unclip);
}

void SdlSceneDrawer::AddWidgets(SdlDrawList& list, int height) {
    caretClock_ = Time::Realtime();
    // the widgets a finger holds down now
    pressed_.clear();
    for (const Touch& t : Input::Touches()) {
        if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) continue;
        if (!Input::IsTakenByWidget(t.fingerId)) continue;
        if (GameObject* hit = Ui::Raycast(t.position))
            if (const Selectable* s = hit->GetComponentInParent<Selectable>())
                pressed_.push_back(s);
    }
    Ui::CollectDrawList(widgets_);
    bool clipped = false;
    Rect clip{};
    for (const UiDrawItem& w : widgets_) {
        // scroll views: open, change or close the clip as the items say
        if (w.clipped != clipped ||
            (w.clipped && (w.clip.x != clip.x || w.clip.y != clip.y || w.clip.width != clip.width ||
                           w.clip.height != clip.height))) {
            if (clipped) {
                DrawItem unclip;
                unclip.kind = DrawItem::Kind::Unclip;
                list.Add(unclip);
            }
            clipped = w.clipped;
            clip = w.clip;
            if (clipped) {
                DrawItem c;
                c.kind = DrawItem::Kind::Clip;
                c.rect = FromBottomLeft(clip, height);
                list.Add(c);
            }
        }
        const Graphic* g = w.graphic;
        if (g->color.a <= 0.0f) continue;  // an invisible graphic (a touch area) draws nothing
        PixelRect rect = FromBottomLeft(w.rect, height);
        Color colour = g->color;
        // a button's look follows its state
        if (const Selectable* s = g->gameObject().GetComponent<Selectable>();
            s && s->targetGraphic == g) {
            if (!s->IsInteractable())
                colour = StateTint(colour, SelectionState::Disabled);
            else if (std::find(pressed_.begin(), pressed_.end(), s) != pressed_.end())
                colour = StateTint(colour, SelectionState::Pressed);
        }
        DrawTint tint = Tint(colour);
        if (const auto* image = dynamic_cast<const Image*>(g)) {
            bool envelopeClip = false;
            DrawItem item;
            item.tint = tint;
            item.rect = rect;
            if (!image->sprite || !image->sprite->GetTexture()->HasPixels()) {
                item.kind = DrawItem::Kind::Fill;
            } else {
                const Texture& t = *image->sprite->GetTexture();
                item.source = SourceOf(t);
                if (IsPanel(*image->sprite)) {
                    item.kind = DrawItem::Kind::NineSlice;
                    item.solidMiddle = true;
                    item.corner = static_cast<float>(t.Width()) * PANEL_CORNER_SHARE;
                    // corners of a quarter of the short side, at most 40 canvas pixels
                    item.dstCorner = std::min({rect.w, rect.h}) * 0.25f;
                    item.dstCorner = std::min(item.dstCorner, 40.0f);
                } else if (image->preserveAspect && t.Height() > 0) {
                    float aspect = static_cast<float>(t.Width()) / static_cast<float>(t.Height());
                    float w2 = rect.w, h2 = rect.w / aspect;
                    if (h2 > rect.h) {
                        h2 = rect.h;
                        w2 = rect.h * aspect;
                    }
                    item.rect = {rect.x + (rect.w - w2) * 0.5f, rect.y + (rect.h - h2) * 0.5f, w2,
                                 h2};
                } else if (image->envelopeAspect && t.Height() > 0) {
                    const float aspect =
                        static_cast<float>(t.Width()) / static_cast<float>(t.Height());
                    float w2 = rect.w, h2 = rect.w / aspect;
                    if (h2 < rect.h) {
                        h2 = rect.h;
                        w2 = rect.h * aspect;
                    }
                    item.rect = {rect.x + (rect.w - w2) * 0.5f, rect.y + (rect.h - h2) * 0.5f, w2,
                                 h2};
                    // what lies beyond the rectangle is cut off (beyond the screen, it is not
                    // drawn anyway)
                    envelopeClip = rect.x > 0 || rect.y > 0 ||
                                   rect.x + rect.w < static_cast<float>(Screen::Width()) ||
                                   rect.y + rect.h < static_cast<float>(height);
                }
            }
            if (envelopeClip) {
                DrawItem c;
                c.kind = DrawItem::Kind::Clip;
                c.rect = rect;
                list.Add(c);
            }
            list.Add(item);
            if (envelopeClip) {
                DrawItem unclip;
                unclip.kind = DrawItem::Kind::Unclip;
                list.Add(unclip);
            }
        } else if (const auto* text = dynamic_cast<const Text*>(g)) {
            AddText(list, *text, w, rect, tint);
        }
    }
    if (clipped) {
        DrawItem unclip;
        unclip.kind = DrawItem::Kind::Unclip;
        list.Add(unclip);
    }
}

}  // namespace engine
