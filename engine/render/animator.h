// engine/render/animator.h — plays animations: states of an animator controller, each a clip
// that moves, scales, turns, tints, shows or swaps the sprite of objects below the animator.
//
// An AnimatorController is data shared by every animator that uses it: a list of states (the
// first one is the default state), each with a clip and an optional state that follows when a
// non-looping clip ends. A clip has a length and tracks; a track names an object by path
// relative to the animator's object ("" is the object itself, "a/b" a descendant) and a
// property, with keyframes interpolated linearly (sprite tracks switch at each key).
//
// The animator advances its current state by game time (Time::DeltaTime() × speed) in its frame
// call and writes the sampled values. Showing the object or enabling the animator
// (SetEnabled(true) after SetEnabled(false)) starts the default state from its beginning; a
// controller set after the animator was added starts at the next frame. Play switches state
// (or, with hash 0, restarts the current one); Stop freezes the pose until the next Play.
// States are addressed by name hash (Animator::StringToHash), so 0 is never the hash of a name.
// The objects a clip drives are looked up when its state is entered and must live as long as
// the animator (scene objects are shown and hidden, not destroyed).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/render/sprite.h"

namespace engine {

class SpriteRenderer;

/// What a track drives on its object.
enum class AnimatedProperty {
    LocalPositionX,
    LocalPositionY,
    LocalPositionZ,
    LocalScaleX,
    LocalScaleY,
    LocalScaleZ,
    RotationZ,  ///< degrees
    ColorR,     ///< the object's SpriteRenderer colour
    ColorG,
    ColorB,
    ColorA,
    Active,  ///< the object's own shown flag: shown while the last key passed is ≥ 0.5
};

struct Keyframe {
    float time = 0;  ///< seconds from the clip's start
    float value = 0;
};

/// One property of one object over time.
struct AnimationTrack {
    std::string path;  ///< "" = the animator's object, else a path below it
    AnimatedProperty property = AnimatedProperty::LocalPositionX;
    std::vector<Keyframe> keys;  ///< sorted by time
};

struct SpriteKeyframe {
    float time = 0;
    SpritePtr sprite;
};

/// The sprite of one object's SpriteRenderer over time (each key holds until the next).
struct SpriteTrack {
    std::string path;
    std::vector<SpriteKeyframe> keys;  ///< sorted by time
};

struct AnimationClip {
    std::string name;
    float length = 1.0f;  ///< seconds
    bool loop = false;
    std::vector<AnimationTrack> tracks;
    std::vector<SpriteTrack> spriteTracks;
};

struct AnimatorState {
    std::string name;
    std::shared_ptr<const AnimationClip> clip;  ///< may be null: a state that only waits
    float speed = 1.0f;
    std::string next;  ///< the state that follows when a non-looping clip ends; "" = stay
};

struct AnimatorController {
    std::vector<AnimatorState> states;  ///< states[0] is the default state
};

/// The current state as the game asks about it.
struct AnimatorStateInfo {
    int nameHash = 0;
    float length = 0;          ///< seconds of one pass of the clip (0 without a state)
    float normalizedTime = 0;  ///< passes played: 0.5 is half way, 2.25 a quarter into the third
    bool loop = false;
};

class Animator : public Component {
public:
    /// The states this animator plays; set it before the object is first shown.
    std::shared_ptr<const AnimatorController> controller;
    /// Multiplies the speed of every state.
    float speed = 1.0f;

    /// The hash by which states are addressed; never 0.
    static int StringToHash(std::string_view name);

    /// Switches to the state with `nameHash` at `normalizedTime` (0 = its start); hash 0 means
    /// the current state. A hash the controller does not know is a programming mistake.
    /// Only layer 0 exists.
    void Play(int nameHash, int layer = 0, float normalizedTime = 0.0f);
    /// Play by state name.
    void Play(std::string_view stateName, int layer = 0, float normalizedTime = 0.0f);
    /// Freezes the current pose; the next Play starts again.
    void Stop();
    /// True while the current state advances (not stopped, enabled, shown).
    bool IsPlaying() const;

    /// The current state of `layer` (only 0 exists).
    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;

protected:
    void OnEnable() override;
    void Update() override;

private:
    const AnimatorState* FindState(int nameHash) const;
    void Enter(const AnimatorState* state, float normalizedTime);
    void Bind();
    void Sample();

    bool stopped_ = false;
    const AnimatorState* current_ = nullptr;
    float time_ = 0;  // seconds into the current state
    // Per track of the current clip: the object it drives (null when the path finds none).
    std::vector<GameObject*> trackTargets_;
    std::vector<SpriteRenderer*> spriteTargets_;
};

}  // namespace engine
