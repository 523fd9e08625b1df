// What the tests' page asks the running game (Module.ccall): whether an object is shown, where
// it is (its middle, or a widget's rectangle), a label's text, the acceleration the game reads, the
// game clock's time scale, the picture an image shows, and where the shown children of an object
// with a given name are on the screen. They hand out exact target positions, so only the page the
// tests use has them: its link exports them by name (game/app/CMakeLists.txt), the players' page
// leaves this file out of its module. Positions are top-left pixels of the canvas's drawing buffer.
#include <string>

#include "engine/app/browser.h"
#include "engine/app/sdl/sdl_app_host.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/input/input.h"
#include "engine/platform/screen.h"
#include "engine/render/camera.h"
#include "engine/render/sprite_renderer.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout_check.h"

namespace {

engine::GameObject* FindShown(const char* name) {
    engine::SdlAppHost* host = engine::BrowserHost();
    if (!host) return nullptr;
    engine::GameObject* o = host->GetRuntime().Find(name);
    return o && o->ActiveInHierarchy() ? o : nullptr;
}

}  // namespace

extern "C" {

int arbolada_is_shown(const char* name) {
    return FindShown(name) ? 1 : 0;
}

// Where a finger goes to touch the object: "[x, y]", empty when it is not on screen.
const char* arbolada_screen_position(const char* name) {
    static std::string json;
    json.clear();
    engine::SdlAppHost* host = engine::BrowserHost();
    if (!host) return json.c_str();
    if (engine::Result<engine::Vector2> at = host->ScreenPosition(name))
        json = "[" + std::to_string(at.value.x) + "," + std::to_string(at.value.y) + "]";
    return json.c_str();
}

// A shown widget's rectangle: "[x, y, width, height]" (top-left corner), empty when none.
const char* arbolada_screen_rect(const char* name) {
    static std::string json;
    json.clear();
    engine::Rect r;
    if (engine::GameObject* o = FindShown(name); o && engine::WidgetScreenRect(*o, &r))
        json = "[" + std::to_string(r.x) + "," + std::to_string(r.y) + "," +
               std::to_string(r.width) + "," + std::to_string(r.height) + "]";
    return json.c_str();
}

// The device's acceleration as the game reads it this frame: "[x, y, z]" in g.
const char* arbolada_acceleration() {
    static std::string json;
    const engine::Vector3 a = engine::Input::Acceleration();
    json = "[" + std::to_string(a.x) + "," + std::to_string(a.y) + "," + std::to_string(a.z) + "]";
    return json.c_str();
}

const char* arbolada_text(const char* name) {
    static std::string text;
    text.clear();
    if (engine::SdlAppHost* host = engine::BrowserHost()) text = host->Text(name).value;
    return text.c_str();
}

// The game clock's time scale: 0 while the game is paused or covered (a social network
// dialog open in its tab), 1 otherwise.
double arbolada_time_scale() {
    return engine::Time::TimeScale();
}

// The picture a shown image draws: {"texture":NAME,"width":W,"height":H}; "" when none.
const char* arbolada_image(const char* name) {
    static std::string json;
    json.clear();
    engine::GameObject* o = FindShown(name);
    auto* image = o ? o->GetComponent<engine::Image>() : nullptr;
    if (image && image->sprite) {
        const engine::Rect& r = image->sprite->GetRect();
        json = "{\"texture\":\"" + image->sprite->Name() +
               "\",\"width\":" + std::to_string(static_cast<int>(r.width)) +
               ",\"height\":" + std::to_string(static_cast<int>(r.height)) + "}";
    }
    return json.c_str();
}

// The shown children named `name` of the shown object `parent`: [[x, y], …].
const char* arbolada_shown_children(const char* parent, const char* name) {
    static std::string json;
    json = "[";
    engine::GameObject* p = FindShown(parent);
    engine::Camera* camera = engine::Camera::Main();
    if (p && camera) {
        for (engine::GameObject* child : p->Children()) {
            if (child->Name() != name || !child->ActiveInHierarchy()) continue;
            auto* sprite = child->GetComponent<engine::SpriteRenderer>();
            engine::Vector3 at =
                sprite ? sprite->GetBounds().center : child->transform().Position();
            engine::Vector3 screen = camera->WorldToScreenPoint(at);
            if (json.size() > 1) json += ",";
            // window pixels from the top left, as the page's touches are (the stage sits in
            // the middle of a landscape window)
            json += "[" + std::to_string(screen.x + static_cast<float>(engine::Screen::StageX())) +
                    "," +
                    std::to_string(static_cast<float>(engine::Screen::Height()) - screen.y +
                                   static_cast<float>(engine::Screen::StageY())) +
                    "]";
        }
    }
    json += "]";
    return json.c_str();
}
}
