// engine/core/singleton.h — components of which one instance lives at a time (the data
// manager, the music player): the first one claims the place and, usually, moves its object
// into the scene that survives scene loads; a second one that a later scene brings destroys its
// own object, so the scene that built it runs on with the first.
//
//     class Music : public engine::Component {
//     public:
//         static Music* instance;
//         ~Music() override { engine::ReleaseSingleton(instance, this); }
//     protected:
//         void Awake() override {
//             if (!engine::ClaimSingleton(instance, *this)) return;  // the second one goes
//             ...
//         }
//     };
#pragma once

#include "engine/core/game_object.h"
#include "engine/core/runtime.h"

namespace engine {

enum class SurviveSceneLoads { No, Yes };

// Makes `self` the instance when there is none; true then. With another instance in place, the
// object of `self` is destroyed at the end of the frame and false comes back: stop setting up.
template <class T>
bool ClaimSingleton(T*& instance, T& self, SurviveSceneLoads survive = SurviveSceneLoads::Yes) {
    if (instance != nullptr && instance != &self) {
        GameObject::Destroy(&self.gameObject());
        return false;
    }
    instance = &self;
    if (survive == SurviveSceneLoads::Yes) Runtime::Current().DontDestroyOnLoad(self.gameObject());
    return true;
}

// Frees the place if `self` holds it; call it from the destructor.
template <class T>
void ReleaseSingleton(T*& instance, const T* self) {
    if (instance == self) instance = nullptr;
}

}  // namespace engine
