/*
 * Assembles keyframe animations through chained calls. Each call appends tracks to one clip held
 * by the builder and returns the builder, and the finished controller refers to that same clip.
 */
#include "game/scenes/scene_animation.h"

#include <utility>

namespace game {

using engine::AnimatedProperty;

ClipBuilder::ClipBuilder(std::string name, float length, bool loop)
    : clip(std::make_shared<engine::AnimationClip>()) {
    clip->name = std::move(name);
    clip->length = length;
    clip->loop = loop;
}

ClipBuilder& ClipBuilder::Track(std::string path, AnimatedProperty property,
                                std::initializer_list<engine::Keyframe> keys) {
    clip->tracks.push_back(engine::AnimationTrack{std::move(path), property, keys});
    return *this;
}

ClipBuilder& ClipBuilder::Scale(std::string path, std::initializer_list<engine::Keyframe> keys) {
    // The path is copied here and moved only in the last call, because a moved-from string could
    // no longer name the object.
    Track(path, AnimatedProperty::LocalScaleX, keys);
    return Track(std::move(path), AnimatedProperty::LocalScaleY, keys);
}

ClipBuilder& ClipBuilder::Shade(std::string path, std::initializer_list<engine::Keyframe> keys) {
    Track(path, AnimatedProperty::ColorR, keys);
    Track(path, AnimatedProperty::ColorG, keys);
    return Track(std::move(path), AnimatedProperty::ColorB, keys);
}

std::shared_ptr<const engine::AnimatorController> ClipBuilder::Controller() const {
    auto controller = std::make_shared<engine::AnimatorController>();
    // The state holds the builder's clip itself, so tracks added later also reach controllers
    // already handed out.
    controller->states.push_back({clip->name, clip, 1.0f, ""});
    return controller;
}

}  // namespace game
