// game/shell/base/clip_object.h — `ClipObject`, one entry of the sound table: an effect id and the
// clip it sounds. The scene fills SoundManager's table with them.
#pragma once

#include "engine/audio/audio_source.h"
#include "game/shell/base/sonidos.h"

namespace game {

class ClipObject {
public:
    ClipObject() = default;
    ClipObject(Sonidos type, engine::AudioClipPtr clip) : type_(type), clip_(std::move(clip)) {}

    Sonidos Type() const { return type_; }
    void SetType(Sonidos type) { type_ = type; }
    const engine::AudioClipPtr& Clip() const { return clip_; }
    void SetClip(engine::AudioClipPtr clip) { clip_ = std::move(clip); }

private:
    Sonidos type_ = Sonidos::boton;
    engine::AudioClipPtr clip_;
};

}  // namespace game
