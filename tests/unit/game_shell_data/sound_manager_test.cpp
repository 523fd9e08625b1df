// The audio manager on the real runtime with the silent device: music states, effects on the
// two effect sources, the toggles that save the record, the stored choices applied at start,
// and PlaySound's list.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/app/test_driver.h"
#include "engine/audio/audio_source.h"
#include "game/shell/base/data_manager.h"
#include "game/shell/base/play_sound.h"
#include "game/shell/base/sound_manager.h"

namespace game {
namespace {

namespace fs = std::filesystem;

// Each test gets its own scratch directory, so the record it saves or preloads is separate from
// that of the other tests. Clips are built once per test in SetUp, and the scene is built only
// when a test calls LoadMain, which leaves room to write a stored record first.
class SoundManagerTest : public testing::Test {
protected:
    void SetUp() override {
        // The process id separates runs going on at the same time, and the test name separates
        // tests within one run, so no two of them share a savedData.dat.
        dir_ = fs::temp_directory_path() /
               ("arbolada_sound_" + std::to_string(::getpid()) + "_" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids come round again, and a savedData.dat left by an earlier run would be
        // applied at start and change the mute states the tests expect.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // The index into clips_ is the numeric value of the Sonidos id, so a test can tell which
        // sound was chosen by comparing pointers: vfxPerdida must give clips_[8].
        for (int id = 0; id < 15; ++id) {
            clips_[id] = engine::AudioClip::Silent("clip" + std::to_string(id), 1.0f);
        }
    }
    void TearDown() override { fs::remove_all(dir_); }

    // The main scene's record and audio: SoundManager with its four sources as children and a
    // table holding every id but caidaBichito (13), with a second, unused entry for victoria.
    SoundManager& LoadMain() {
        // The builder reads dir_ and clips_ through this, so SetUp must have filled them before
        // the scene loads.
        driver_.LoadScene("main", [this](engine::Scene& scene) {
            scene.CreateObject("dataManager").AddComponent<DataManager>(dir_);
            engine::GameObject& root = scene.CreateObject("soundManager");
            SoundManager& sm = root.AddComponent<SoundManager>();
            sm.audioFx = &root.CreateChild("audioFx").AddComponent<engine::AudioSource>();
            sm.audioFxSecondary =
                &root.CreateChild("audioFxSecondary").AddComponent<engine::AudioSource>();
            sm.bgMain = &root.CreateChild("bgMain").AddComponent<engine::AudioSource>();
            sm.bgJuego = &root.CreateChild("bgJuego").AddComponent<engine::AudioSource>();
            sm.bgMain->clip = engine::AudioClip::Silent("menu", 30.0f);
            sm.bgMain->SetLoop(true);
            sm.bgJuego->clip = engine::AudioClip::Silent("juego", 30.0f);
            sm.bgJuego->SetLoop(true);
            std::vector<ClipObject> table;
            for (int id = 0; id < 15; ++id) {
                if (id != static_cast<int>(Sonidos::caidaBichito)) {
                    table.emplace_back(static_cast<Sonidos>(id), clips_[id]);
                }
            }
            // This entry comes after the one for id 9 added by the loop. A lookup that took the
            // last match would pick "otra" and fail the comparison with clips_[9].
            table.emplace_back(Sonidos::victoria, engine::AudioClip::Silent("otra", 1.0f));
            sm.SetClipObjectList(std::move(table));
        });
        // The frame lets the scene's components start before inst is dereferenced and before a
        // test looks at the applied mute states.
        driver_.Frames(1);
        return *SoundManager::inst;
    }

    // Decodes the file itself instead of asking DataManager, so a choice held only in memory would
    // not pass. A failed decode marks the test as failed but does not stop it, and d.value is
    // still returned.
    PlayerData OnDisk() const {
        std::ifstream in(dir_ / "savedData.dat", std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        engine::Result<PlayerData> d = DecodePlayerData(s.str());
        EXPECT_TRUE(d.Ok()) << d.error;
        return d.value;
    }

    // Members are destroyed after TearDown, so the scene still exists while its directory is being
    // removed.
    engine::TestDriver driver_;
    fs::path dir_;
    engine::AudioClipPtr clips_[15];
};

TEST_F(SoundManagerTest, MusicMovesBetweenTheMenuAndTheGame) {
    SoundManager& sm = LoadMain();
    sm.PlayMainBG();
    EXPECT_TRUE(sm.bgMain->IsPlaying());
    EXPECT_FALSE(sm.bgJuego->IsPlaying());
    // Moves the menu track off position zero. Without these frames a restarted track would also
    // read zero, and the comparison below could not tell the two apart.
    driver_.Frames(10);
    const float menuPosition = sm.bgMain->PlaybackTime();
    sm.PlayMainBG();  // already playing: not started over
    EXPECT_EQ(sm.bgMain->PlaybackTime(), menuPosition);

    sm.PlayGameBG();
    EXPECT_FALSE(sm.bgMain->IsPlaying());
    EXPECT_TRUE(sm.bgJuego->IsPlaying());
    // The speed acts as a pitch on the game track alone; the menu track must stay at 1.0.
    sm.SetAudioSpeed(1.5f);
    EXPECT_FLOAT_EQ(sm.bgJuego->Pitch(), 1.5f);
    EXPECT_FLOAT_EQ(sm.bgMain->Pitch(), 1.0f);

    sm.PlayMainBG();
    EXPECT_TRUE(sm.bgMain->IsPlaying());
    EXPECT_FALSE(sm.bgJuego->IsPlaying());
}

TEST_F(SoundManagerTest, EffectsReplaceOnTheMainSourceAndSoundAlongsideOnTheSecondary) {
    SoundManager& sm = LoadMain();
    sm.PlayEffect(Sonidos::vfxPerdida);
    EXPECT_EQ(sm.audioFx->clip, clips_[8]);
    EXPECT_TRUE(sm.audioFx->IsPlaying());
    // Gives the first effect a position above zero, so the zero read after the next call shows
    // that playback began again.
    driver_.Frames(6);
    sm.PlayEffect(Sonidos::victoria);  // cuts the running effect off; first table entry wins
    EXPECT_EQ(sm.audioFx->clip, clips_[9]);
    EXPECT_TRUE(sm.audioFx->IsPlaying());
    EXPECT_EQ(sm.audioFx->PlaybackTime(), 0.0f);

    // The secondary source has its own clip and playback, so conteo starts while victoria goes on
    // untouched on the main source.
    sm.PlayEffectSecondary(Sonidos::conteo);
    EXPECT_EQ(sm.audioFxSecondary->clip, clips_[11]);
    EXPECT_TRUE(sm.audioFxSecondary->IsPlaying());
    EXPECT_TRUE(sm.audioFx->IsPlaying());
    EXPECT_EQ(sm.audioFx->clip, clips_[9]);

    sm.PlayEffect(Sonidos::caidaBichito);  // no clip in the table: nothing happens
    // A plain number outside the ids 0 to 14 is ignored just like an id without a clip. No frame
    // has run since victoria began, so its position is still exactly zero.
    sm.PlayEffect(99);
    EXPECT_EQ(sm.audioFx->clip, clips_[9]);
    EXPECT_EQ(sm.audioFx->PlaybackTime(), 0.0f);
}

TEST_F(SoundManagerTest, TogglesMuteBothSourcesAndSaveTheChoice) {
    SoundManager& sm = LoadMain();
    sm.PlayMainBG();
    sm.ChangeMusicState();
    EXPECT_TRUE(sm.bgMain->Mute() && sm.bgJuego->Mute());
    EXPECT_TRUE(sm.IsMusicOff());
    EXPECT_TRUE(sm.bgMain->IsPlaying()) << "muted music keeps playing";
    // The choice is checked in three places: the mute flags on the sources, the record in memory
    // and the file on disk.
    EXPECT_TRUE(DataManager::dataControl->musicOff);
    EXPECT_TRUE(OnDisk().musicOff);

    sm.ChangeMusicState();
    EXPECT_FALSE(sm.bgMain->Mute() || sm.bgJuego->Mute());
    EXPECT_FALSE(DataManager::dataControl->musicOff);
    EXPECT_FALSE(OnDisk().musicOff);

    sm.ChangeFxState();
    EXPECT_TRUE(sm.audioFx->Mute() && sm.audioFxSecondary->Mute());
    EXPECT_TRUE(sm.IsFxOff());
    EXPECT_TRUE(OnDisk().fxOff);
    // Saving the effects choice must keep the music choice already in the record, which the second
    // toggle set back to false.
    EXPECT_FALSE(OnDisk().musicOff);
}

TEST_F(SoundManagerTest, StoredChoicesAreAppliedAtStartAndTheMusicStillStartsMuted) {
    PlayerData stored;
    stored.musicOff = true;
    stored.fxOff = true;
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // LoadMain reads the file.
    std::ofstream(dir_ / "savedData.dat", std::ios::binary) << EncodePlayerData(stored);
    SoundManager& sm = LoadMain();
    EXPECT_TRUE(sm.musicOff && sm.fxOff);
    EXPECT_TRUE(sm.IsMusicOff());
    EXPECT_TRUE(sm.IsFxOff());
    EXPECT_TRUE(sm.bgMain->Mute() && sm.bgJuego->Mute());
    EXPECT_TRUE(sm.audioFx->Mute() && sm.audioFxSecondary->Mute());

    sm.PlayMainBG();
    EXPECT_TRUE(sm.bgMain->IsPlaying());
    driver_.Frames(30);
    sm.ChangeMusicState();  // heard at once, from where the muted music had got to
    EXPECT_FALSE(sm.IsMusicOff());
    EXPECT_TRUE(sm.bgMain->IsPlaying());
    // No frame runs between the toggle and this check, so a track started over by the toggle would
    // read zero. The bound is a loose one, as the exact position is not the point.
    EXPECT_GT(sm.bgMain->PlaybackTime(), 0.4f);
}

TEST_F(SoundManagerTest, PlaySoundPlaysItsListOnePerShowingThenWarns) {
    SoundManager& sm = LoadMain();
    engine::GameObject& holder = driver_.runtime().ActiveScene().CreateObject("pieza");
    // The object is inactive while the component is added and its list filled, so the first
    // showing finds both sounds in place.
    holder.SetActive(false);
    PlaySound& ps = holder.AddComponent<PlaySound>();
    ps.sonidosToPlay = {Sonidos::estripado, Sonidos::limpiar};

    holder.SetActive(true);
    EXPECT_EQ(sm.audioFx->clip, clips_[4]);
    holder.SetActive(false);
    holder.SetActive(true);
    EXPECT_EQ(sm.audioFx->clip, clips_[7]);
    holder.SetActive(false);
    // Clears the clip left by the second showing. Otherwise limpiar played again would look the
    // same as nothing played.
    sm.audioFx->clip = nullptr;
    holder.SetActive(true);
    EXPECT_EQ(sm.audioFx->clip, nullptr);
    EXPECT_TRUE(driver_.LogContains("No more sounds asigned"));

    holder.SetActive(false);
    // With the flag set, the next showing goes back to the first entry, estripado, although the
    // list had run out.
    ps.restartSounds = true;
    holder.SetActive(true);
    EXPECT_EQ(sm.audioFx->clip, clips_[4]);
}

}  // namespace
}  // namespace game
