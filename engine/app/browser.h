// engine/app/browser.h — the game in a web page (the browser build only).
//
// The browser owns the frame loop: RunInBrowser hands the host to it and returns at once, and
// from then on every animation frame runs one frame of the game (SdlAppHost::StepFrame) and,
// when the page was given a script, moves the script driver on to its next wait. Nothing waits
// on the main thread. The tests' page (test_page.js) gives the script and reads how it went
// from `Module.arboladaScript` (one entry a line: its number, its text, whether it passed; then
// the exit code), and the same lines go to the console; the players' page gives none.
//
// The platform services of the page: the device's motion as the acceleration, and the save
// folder in the browser's storage, written back after every change (storage.cpp asks the page
// to). Dialogs are the game's own, drawn over the canvas as on a desktop. A focused input field
// has a real text input of the page under it, so that a phone opens its keyboard.
#pragma once

#include <memory>
#include <vector>

#include "engine/app/script.h"

namespace engine {

class SdlAppHost;

// Plays `script` (or, when empty, lets a person play) under the browser's frame loop; keeps the
// host until the game quits. Returns immediately.
void RunInBrowser(std::unique_ptr<SdlAppHost> host, std::vector<ScriptCommand> script);

// The host RunInBrowser runs, for the tests' page's questions to the game (nullptr before).
SdlAppHost* BrowserHost();

// The device's last motion reading in g (the game's axes), when the page has had one.
bool BrowserAcceleration(float* x, float* y, float* z);

// Starts listening to the device's motion.
void InstallBrowserPlatform();

// After each frame: keeps the page's text input, where the phone's keyboard types, on the input
// field that has the keyboard (opened at its place, given the text the game set, closed when
// editing ends).
void BrowserKeyboardFrame();

}  // namespace engine
