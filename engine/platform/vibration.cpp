/*
 * Holds the one current vibration backend in a function-local static, created on first use;
 * Install refuses null, so the reference from Current always has an object behind it.
 */
#include "engine/platform/vibration.h"

#include "engine/base/assert.h"

namespace engine {
namespace {

std::unique_ptr<Vibration>& Slot() {
    static std::unique_ptr<Vibration> vibration = std::make_unique<HeadlessVibration>();
    return vibration;
}

}  // namespace

Vibration& Vibration::Current() {
    return *Slot();
}

void Vibration::Install(std::unique_ptr<Vibration> vibration) {
    ENGINE_ASSERT(vibration,
                  "Vibration::Install needs a backend; install a HeadlessVibration to reset");
    Slot() = std::move(vibration);
}

}  // namespace engine
