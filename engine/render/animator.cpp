/*
 * Turns a state's clip and a running time into values written to scene objects. Enter is the one
 * way into a state: it sets the time, has Bind look up the objects when the clip changes, and
 * calls Sample at once so the pose shows without waiting for a frame. Update advances the time and
 * then either samples or enters the following state. Sample reads the target lists by track index,
 * so they must always match the current clip.
 */
#include "engine/render/animator.h"

#include <algorithm>
#include <cmath>

#include "engine/base/assert.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/render/sprite_renderer.h"

namespace engine {
namespace {

// Linear interpolation between the keys around `t`; before the first and after the last key the
// end values hold.
float Evaluate(const std::vector<Keyframe>& keys, float t) {
    if (keys.empty()) return 0.0f;
    if (t <= keys.front().time) return keys.front().value;
    if (t >= keys.back().time) return keys.back().value;
    // The first key later than t. The two returns above leave t strictly between the end keys, so
    // next is neither begin nor end and prev exists. With keys (0 s, 0) and (2 s, 10), t = 0.5
    // gives f = 0.25 and the value 2.5.
    auto next = std::upper_bound(keys.begin(), keys.end(), t,
                                 [](float v, const Keyframe& k) { return v < k.time; });
    auto prev = next - 1;
    float span = next->time - prev->time;
    float f = span > 0 ? (t - prev->time) / span : 1.0f;
    return prev->value + (next->value - prev->value) * f;
}

// The value of the last key at or before `t` (the shown flag switches, it does not fade).
float Step(const std::vector<Keyframe>& keys, float t) {
    // Needs at least one key, which Sample checks before calling. Ahead of the first key, that
    // key's value already applies.
    auto after = std::upper_bound(keys.begin(), keys.end(), t,
                                  [](float v, const Keyframe& k) { return v < k.time; });
    return after == keys.begin() ? keys.front().value : (after - 1)->value;
}

GameObject* Resolve(GameObject& root, const std::string& path) {
    return path.empty() ? &root : root.Find(path);
}

}  // namespace

int Animator::StringToHash(std::string_view name) {
    // FNV-1a: stable across runs and platforms, so hashes can be written down in scene code.
    std::uint32_t h = 2166136261u;
    for (char c : name) {
        // The cast makes bytes above 127 hash alike whether char is signed or unsigned.
        h ^= static_cast<unsigned char>(c);
        h *= 16777619u;
    }
    int hash = static_cast<int>(h);
    return hash == 0 ? 1 : hash;  // 0 stands for "the current state"
}

// Hashes the names afresh on each call and returns the first match, so of two states with the same
// name only the earlier can be reached.
const AnimatorState* Animator::FindState(int nameHash) const {
    if (!controller) return nullptr;
    for (const auto& s : controller->states) {
        if (StringToHash(s.name) == nameHash) return &s;
    }
    return nullptr;
}

void Animator::Play(int nameHash, int layer, float normalizedTime) {
    ENGINE_ASSERT(layer == 0, "Animator::Play: only layer 0 exists");
    (void)layer;
    const AnimatorState* state = current_;
    if (nameHash != 0) {
        state = FindState(nameHash);
        ENGINE_ASSERT(state != nullptr,
                      "Animator::Play: the controller has no state with this hash");
    } else if (state == nullptr && controller && !controller->states.empty()) {
        // Hash 0 before any state was entered falls back to the default state. Without a
        // controller or states, state stays null and Enter accepts that.
        state = &controller->states.front();
    }
    stopped_ = false;
    Enter(state, normalizedTime);
}

void Animator::Play(std::string_view stateName, int layer, float normalizedTime) {
    Play(StringToHash(stateName), layer, normalizedTime);
}

void Animator::Stop() {
    stopped_ = true;
}

bool Animator::IsPlaying() const {
    // A non-looping clip that has ended with no following state still counts as playing; a
    // normalizedTime of 1 or more tells that it is over.
    return IsActiveAndEnabled() && !stopped_ && current_ != nullptr;
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
    ENGINE_ASSERT(layer == 0, "Animator::GetCurrentAnimatorStateInfo: only layer 0 exists");
    (void)layer;
    if (current_ == nullptr) {
        // Not entered yet (see Update): the default state, at its start.
        if (!controller || controller->states.empty()) return {};
        const AnimatorState& first = controller->states.front();
        return {StringToHash(first.name), first.clip ? first.clip->length : 0.0f, 0.0f,
                first.clip && first.clip->loop};
    }
    AnimatorStateInfo info;
    info.nameHash = StringToHash(current_->name);
    info.length = current_->clip ? current_->clip->length : 0.0f;
    // Not wrapped or clamped: 1.25 s into a 0.5 s clip reports 2.5, although Sample wraps or
    // clamps the time for the pose.
    info.normalizedTime = info.length > 0 ? time_ / info.length : 0.0f;
    info.loop = current_->clip && current_->clip->loop;
    return info;
}

void Animator::OnEnable() {
    stopped_ = false;
    // Restarts even after Stop. With no controller yet this enters null, and Update picks the
    // default state later.
    Enter(controller && !controller->states.empty() ? &controller->states.front() : nullptr, 0);
}

void Animator::Update() {
    // Scenes built in code set the controller after adding the animator (which was shown at
    // once, with nothing to play): the default state starts at the first frame instead.
    if (current_ == nullptr && !stopped_ && controller && !controller->states.empty()) {
        Enter(&controller->states.front(), 0);
    }
    if (stopped_ || current_ == nullptr) return;
    time_ += Time::DeltaTime() * speed * current_->speed;
    const AnimationClip* clip = current_->clip.get();
    // Only a non-looping clip hands over; a state without a clip stays until Play or a restart,
    // whatever its next says.
    if (clip != nullptr && !clip->loop && time_ >= clip->length && !current_->next.empty()) {
        const AnimatorState* next = FindState(StringToHash(current_->next));
        ENGINE_ASSERT(next != nullptr, "AnimatorState::next names a state the controller lacks");
        // Carries the time past the end into the next state, as a fraction of its clip because
        // Enter multiplies by that length. Ending a 1 s clip at 1.1 s before a 0.5 s clip gives
        // over = 0.2, so the next starts at 0.1 s. The lower bound avoids dividing by a zero
        // length.
        float over =
            (time_ - clip->length) / std::max(next->clip ? next->clip->length : 1.0f, 1e-6f);
        Enter(next, over);
        // Enter has already sampled the new state, and at most one change of state happens per
        // frame.
        return;
    }
    Sample();
}

void Animator::Enter(const AnimatorState* state, float normalizedTime) {
    // Must be worked out before current_ is overwritten. Restarting a state, or moving to one that
    // shares its clip, keeps the targets already found and saves the path lookups.
    bool sameClip = current_ != nullptr && state != nullptr && current_->clip == state->clip;
    current_ = state;
    time_ = state && state->clip ? normalizedTime * state->clip->length : 0.0f;
    if (!sameClip) Bind();
    Sample();
}

// Fills one entry per track, null included, so that index i in each list belongs to track i of the
// clip. The lists are cleared first, so a state without a clip leaves them empty.
void Animator::Bind() {
    trackTargets_.clear();
    spriteTargets_.clear();
    if (current_ == nullptr || !current_->clip) return;
    GameObject& root = gameObject();
    for (const auto& track : current_->clip->tracks)
        trackTargets_.push_back(Resolve(root, track.path));
    for (const auto& track : current_->clip->spriteTracks) {
        GameObject* target = Resolve(root, track.path);
        spriteTargets_.push_back(target ? target->GetComponent<SpriteRenderer>() : nullptr);
    }
}

void Animator::Sample() {
    if (current_ == nullptr || !current_->clip) return;
    const AnimationClip& clip = *current_->clip;
    float t = time_;
    if (clip.loop && clip.length > 0) {
        t = std::fmod(time_, clip.length);
        // fmod keeps the sign of time_, which a negative speed can take below zero: -0.5 s in a 2
        // s loop becomes 1.5 s.
        if (t < 0) t += clip.length;
    } else {
        // Holds the last pose once time_ has run past the end, and the first one when it is below
        // zero.
        t = std::clamp(t, 0.0f, clip.length);
    }
    for (size_t i = 0; i < clip.tracks.size(); ++i) {
        GameObject* target = trackTargets_[i];
        const AnimationTrack& track = clip.tracks[i];
        if (target == nullptr || track.keys.empty()) continue;
        float v = track.property == AnimatedProperty::Active ? Step(track.keys, t)
                                                             : Evaluate(track.keys, t);
        Transform& tr = target->transform();
        // Read again for each track, so that separate X and Y tracks on one object each keep what
        // the other has just written.
        Vector3 p = tr.LocalPosition(), sc = tr.LocalScale(), r = tr.LocalEulerAngles();
        switch (track.property) {
            case AnimatedProperty::LocalPositionX:
                tr.SetLocalPosition({v, p.y, p.z});
                break;
            case AnimatedProperty::LocalPositionY:
                tr.SetLocalPosition({p.x, v, p.z});
                break;
            case AnimatedProperty::LocalPositionZ:
                tr.SetLocalPosition({p.x, p.y, v});
                break;
            case AnimatedProperty::LocalScaleX:
                tr.SetLocalScale({v, sc.y, sc.z});
                break;
            case AnimatedProperty::LocalScaleY:
                tr.SetLocalScale({sc.x, v, sc.z});
                break;
            case AnimatedProperty::LocalScaleZ:
                tr.SetLocalScale({sc.x, sc.y, v});
                break;
            case AnimatedProperty::RotationZ:
                tr.SetLocalEulerAngles({r.x, r.y, v});
                break;
            case AnimatedProperty::Active:
                SetActiveSafe(target, v >= 0.5f);
                break;
            case AnimatedProperty::ColorR:
            case AnimatedProperty::ColorG:
            case AnimatedProperty::ColorB:
            case AnimatedProperty::ColorA:
                // Looked up at each sample, since trackTargets_ holds only the object; a colour
                // track on an object without a SpriteRenderer does nothing.
                if (auto* sr = target->GetComponent<SpriteRenderer>()) {
                    Color& c = sr->color;
                    float& channel = track.property == AnimatedProperty::ColorR   ? c.r
                                     : track.property == AnimatedProperty::ColorG ? c.g
                                     : track.property == AnimatedProperty::ColorB ? c.b
                                                                                  : c.a;
                    channel = v;
                }
                break;
        }
    }
    for (size_t i = 0; i < clip.spriteTracks.size(); ++i) {
        SpriteRenderer* sr = spriteTargets_[i];
        const auto& keys = clip.spriteTracks[i].keys;
        if (sr == nullptr || keys.empty()) continue;
        auto after = std::upper_bound(keys.begin(), keys.end(), t,
                                      [](float v, const SpriteKeyframe& k) { return v < k.time; });
        // Each sprite holds until the next key's time, and the first one also covers the time
        // before its own key.
        sr->sprite = after == keys.begin() ? keys.front().sprite : (after - 1)->sprite;
    }
}

}  // namespace engine
