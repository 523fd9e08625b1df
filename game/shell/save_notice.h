// game/shell/save_notice.h — tells the player once that the game could not be saved for want
// of room on the device.
//
// A save that fails for lack of space (a full disk, a quota, the file-size limit) keeps the
// previous save file and the record in memory, and the log says why; the player reads it too,
// once a run: the notice shows over every screen for `seconds` of real time (a paused game
// included) at the first such failure, and lets touches through to what lies below.
#pragma once

#include "engine/core/component.h"

namespace engine {
class GameObject;
}  // namespace engine

namespace game {

class SaveNotice : public engine::Component {
public:
    // What the notice says.
    static constexpr const char* TEXTO =
        "No hay espacio libre en el dispositivo: tu progreso no se pudo guardar.";

    // Scene settings: the notice (hidden until it is needed) and how long it stays.
    engine::GameObject* panel = nullptr;
    float seconds = 5.0f;

protected:
    void Update() override;

private:
    bool told_ = false;
    double hideAt_ = 0;
};

}  // namespace game
