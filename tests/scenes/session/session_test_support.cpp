/*
 * Loads the session scene with test micro-games and lets a test drive it by frames, clicks and
 * reports. The constructor turns the settings into builders; when the scene is built, they fill
 * microGames_, which the lookups by index then use. AddShell, called separately, adds the save
 * data and sound objects to the active scene. Enter and Leave switch the session on and off around
 * a game.
 */
#include "tests/scenes/session/session_test_support.h"

#include <cmath>

#include <gtest/gtest.h>
#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "game/shell/base/data_manager.h"
#include "game/shell/base/sound_manager.h"

namespace game::testing {

// The message starts at the first child and not at this object, so the micro-game needs at least
// one child; the harness creates "pieza" for that.
void TestMicroGame::ReportLost() {
    gameObject().Child(0)->SendMessageUpwards("LostGame");
}

void TestMicroGame::ReportWon() {
    gameObject().Child(0)->SendMessageUpwards("WonGame");
}

void TestMicroGame::ReportEnergy() {
    gameObject().Child(0)->SendMessageUpwards("ShouldAddEnergy");
}

// `driver` is declared before `runtime` in the class, so it exists when the reference is taken
// from it.
SessionHarness::SessionHarness(std::vector<MicroGameSettings> microGames)
    : driver(FRAME), runtime(driver.runtime()) {
    std::vector<MicroGameBuilder> builders;
    for (const MicroGameSettings& settings : microGames) {
        // `settings` is captured by value, so a builder doesn't depend on the constructor's
        // argument, while `this` is a plain pointer and the harness must stay at its address.
        builders.push_back([this, settings](engine::GameObject& juegos) {
            engine::GameObject& game = AddMicroGame(juegos, settings);
            game.CreateChild("pieza");
            microGames_.push_back(&game.AddComponent<TestMicroGame>());
        });
    }
    driver.LoadScene("session", [this, builders](engine::Scene& s) {
        scene = BuildSessionScene(s, builders, nullptr);
        games = scene.games;
    });
}

SessionHarness::~SessionHarness() = default;

void SessionHarness::AddShell(const std::filesystem::path& dataDir) {
    engine::Scene& s = runtime.ActiveScene();
    s.CreateObject("dataManager").AddComponent<DataManager>(dataDir);

    engine::GameObject& audio = s.CreateObject("soundManager");
    // The object stays inactive until its sources and clip table are set, so activating it at the
    // end finds them ready.
    audio.SetActive(false);
    SoundManager& sound = audio.AddComponent<SoundManager>();
    auto source = [&](const char* name) {
        return &audio.CreateChild(name).AddComponent<engine::AudioSource>();
    };
    sound.audioFx = source("audioFx");
    sound.audioFxSecondary = source("audioFxSecondary");
    sound.bgMain = source("bgMain");
    sound.bgJuego = source("bgJuego");
    for (engine::AudioSource* music : {sound.bgMain, sound.bgJuego}) {
        music->clip = engine::AudioClip::Silent("music", 30.0f);
        music->SetLoop(true);
    }
    std::vector<ClipObject> table;
    // Both ends count: ids 0 to 14 give fifteen clips, so id 3 gets a one-second clip named "3".
    for (int id = 0; id <= 14; ++id) {
        table.emplace_back(static_cast<Sonidos>(id),
                           engine::AudioClip::Silent(std::to_string(id), 1.0f));
    }
    sound.SetClipObjectList(std::move(table));
    audio.SetActive(true);
}

void SessionHarness::Enter() {
    scene.sessionPanels->SetActive(true);
    scene.juegos->SetActive(true);
}

// Undoes Enter in reverse order: the games go first, then the panels.
void SessionHarness::Leave() {
    scene.juegos->SetActive(false);
    scene.sessionPanels->SetActive(false);
}

void SessionHarness::Frames(int n) {
    driver.Frames(n);
}

void SessionHarness::Seconds(double seconds) {
    // Rounds to the nearest frame, since the division may land just below a whole number: 0.5 s
    // gives 30 frames, 0.01 s (0.6 of a frame) gives 1 and 0.005 s gives none.
    driver.Frames(static_cast<int>(std::lround(seconds / FRAME)));
}

TestMicroGame* SessionHarness::Playing() const {
    const int index = PlayingIndex();
    return index < 0 ? nullptr : microGames_[static_cast<std::size_t>(index)];
}

int SessionHarness::PlayingIndex() const {
    // Reads each object's own flag, and the first active one in build order wins.
    for (std::size_t i = 0; i < microGames_.size(); ++i) {
        if (microGames_[i]->gameObject().ActiveSelf()) return static_cast<int>(i);
    }
    return -1;
}

bool SessionHarness::Shown(const std::string& path) {
    return driver.Get(path).ActiveInHierarchy();
}

std::string SessionHarness::Text(const std::string& path) {
    engine::Result<std::string> text = driver.ReadText(path);
    // A failed read is reported but does not end the test; the caller still gets the result's
    // value.
    EXPECT_EQ(text.error, "") << path;
    return text.value;
}

void SessionHarness::Click(const std::string& path) {
    const std::string error = driver.Click(path).error;
    EXPECT_EQ(error, "") << path;
}

}  // namespace game::testing
