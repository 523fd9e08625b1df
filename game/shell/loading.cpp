/*
 * Plays the loading sequence as a single task, Run, whose waits are all derived from the logo's
 * length and the group settings read at its start. Awake keeps the device from sleeping meanwhile.
 */
#include "game/shell/loading.h"

#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/platform/package_loader.h"
#include "engine/platform/screen.h"
#include "engine/render/animator.h"

namespace game {

// A 5 second logo, 3 groups, delay 0.5 and duration 1 give 5 - (1 + 1) = 3, so the groups show at
// 3, 3.5 and 4.
float Loading::FirstGroupDelay(float logoLength, int groups, float delay, float treeDuration) {
    return logoLength - (treeDuration + delay * static_cast<float>(groups - 1));
}

void Loading::Awake() {
    engine::Screen::SetNeverSleep(true);
}

void Loading::Start() {
    StartTask(Run());
}

engine::Task Loading::Run() {
    const float L = logoAnim ? logoAnim->GetCurrentAnimatorStateInfo(0).length : 0.0f;
    const int n = static_cast<int>(gruposAnim.size());
    const float d = delaysGruposAnim;
    const float T = duracionAnimArbol;
    const float first = FirstGroupDelay(L, n, d, T);
    co_await engine::Wait(first);
    for (engine::GameObject* group : gruposAnim) {
        engine::SetActiveSafe(group, true);
        co_await engine::Wait(d);
    }
    // The loop has also waited after the last group. In the example above it ends at 4.5, and 5 -
    // 3 - 1 = 1 more second leads to 5.5.
    co_await engine::Wait(L - first - d * static_cast<float>(n - 1));
    if (loadedSound) {
        loadedSound->Play();
        co_await engine::WaitUntil([this] { return !loadedSound->IsPlaying(); });
    }
    std::shared_ptr<engine::PackageOperation> op =
        engine::PackageLoader::LoadScene(MAIN_SCENE_PACKAGE, MAIN_SCENE_NAME, false);
    if (!op) co_return;
    // a plain pointer in the condition: GCC 12 destroys the captures of a temporary lambda in a
    // co_await expression twice; `op` itself stays alive in the frame
    engine::PackageOperation* pending = op.get();
    co_await engine::WaitUntil([pending] { return pending->IsDone(); });
}

}  // namespace game
