// engine/platform/vibration.h — a short buzz of the device's vibration motor, where it has one.
//
// The game calls `Vibration::Current().Vibrate(ms)`; which backend answers is chosen once at
// start: the window installs SDL's haptic rumble (a phone's motor, a pad's rumble), the web
// build installs the browser's vibration, and headless runs keep the default
// `HeadlessVibration`, which only records the buzzes for tests and scripts. A device without
// a motor does nothing; whether to buzz at all (the player's effects setting) is the caller's
// choice.
#pragma once

#include <memory>
#include <vector>

namespace engine {

class Vibration {
public:
    virtual ~Vibration() = default;

    // Buzzes for about `milliseconds` (> 0), cutting off a buzz still running.
    virtual void Vibrate(int milliseconds) = 0;

    // The backend the game uses; a `HeadlessVibration` until another is installed.
    static Vibration& Current();
    // Replaces the current backend (at start-up, or in a test); the previous one is destroyed.
    static void Install(std::unique_ptr<Vibration> vibration);
};

// Records every buzz instead of making one; main thread only.
class HeadlessVibration : public Vibration {
public:
    void Vibrate(int milliseconds) override { buzzes_.push_back(milliseconds); }

    // The length of every buzz asked for so far, oldest first.
    const std::vector<int>& Buzzes() const { return buzzes_; }
    void Clear() { buzzes_.clear(); }

private:
    std::vector<int> buzzes_;
};

}  // namespace engine
