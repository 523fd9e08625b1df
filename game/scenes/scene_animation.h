// game/scenes/scene_animation.h — the game's animations written as scene code: a clip is a list
// of tracks (an object below the animator by path, a property, its keys), and most animators
// of the game play one clip in one state.
//
// Clips are built once per scene and shared by the animators that play them (controllers are
// data), so a scene that shows an animation many times allocates nothing for it.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>

#include "engine/render/animator.h"

namespace game {

// A clip under construction. Add tracks in any order, then hand it to an animator with
// `Controller()` (a single state named after the clip) or use `clip` in a state of your own.
class ClipBuilder {
public:
    ClipBuilder(std::string name, float length, bool loop = false);

    // One property of the object at `path` ("" = the animator's own object).
    ClipBuilder& Track(std::string path, engine::AnimatedProperty property,
                       std::initializer_list<engine::Keyframe> keys);
    // Both scale axes with the same keys: things grow and shrink evenly.
    ClipBuilder& Scale(std::string path, std::initializer_list<engine::Keyframe> keys);
    // Red, green and blue with the same keys: a sprite darkens or brightens without changing
    // its hue.
    ClipBuilder& Shade(std::string path, std::initializer_list<engine::Keyframe> keys);

    // A controller with one state, named after the clip, that plays it.
    std::shared_ptr<const engine::AnimatorController> Controller() const;

    std::shared_ptr<engine::AnimationClip> clip;
};

}  // namespace game
