#include "engine/app/test_driver.h"

#include "engine/core/assert.h"
#include "engine/core/log.h"

namespace engine {

TestDriver::TestDriver(double frameStep)
    : frameStep_(frameStep),
      runtime_(std::make_unique<Runtime>(std::make_unique<FixedClock>(frameStep))) {
    Log::SetConsoleEnabled(false);
    Log::ClearCaptured();
}

TestDriver::~TestDriver() = default;

Scene& TestDriver::LoadScene(const std::string& name, Runtime::SceneBuilder builder) {
    runtime_->RegisterScene(name, std::move(builder));
    return LoadScene(name);
}

Scene& TestDriver::LoadScene(const std::string& name) {
    runtime_->LoadScene(name);
    return runtime_->ActiveScene();
}

void TestDriver::Frames(int count) {
    for (int i = 0; i < count && !runtime_->QuitRequested(); ++i)
        runtime_->Step();
}

void TestDriver::RunFor(double seconds) {
    runtime_->RunFor(seconds);
}

bool TestDriver::AdvanceGameTime(double seconds, double maxSeconds) {
    const double target = runtime_->GameTime() + seconds - 1e-9;
    return RunUntil([&] { return runtime_->GameTime() >= target; }, maxSeconds);
}

bool TestDriver::RunUntil(const std::function<bool()>& condition, double maxSeconds) {
    const double end = runtime_->UnscaledTime() + maxSeconds;
    while (!condition()) {
        if (runtime_->UnscaledTime() >= end || runtime_->QuitRequested()) return false;
        runtime_->Step();
    }
    return true;
}

GameObject* TestDriver::Find(std::string_view path) {
    return runtime_->Find(path);
}

GameObject& TestDriver::Get(std::string_view path) {
    std::string error;
    GameObject* found = nullptr;
    if (runtime_->HasActiveScene()) found = runtime_->ActiveScene().FindUnique(path, &error);
    if (!found) {
        std::string persistentError;
        found = runtime_->PersistentScene().FindUnique(path, &persistentError);
    }
    ENGINE_ASSERT(found != nullptr, "TestDriver::Get: " + error);
    return *found;
}

bool TestDriver::IsShown(std::string_view path) {
    GameObject* o = Find(path);
    return o && o->ActiveInHierarchy();
}

bool TestDriver::LogContains(std::string_view text) const {
    return Log::Contains(text);
}

}  // namespace engine
