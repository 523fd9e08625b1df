/*
 * Follows an AudioSource from Play to its end by stepping the test clock and logging what reaches
 * the audio device. The fixture installs a RecordingDevice as the shared device and gives one
 * source a silent clip of a second. The tests then move time with the driver and compare the
 * source's state, its place in the clip and the logged calls, whose order counts.
 */
#include "engine/audio/audio_source.h"

#include <gtest/gtest.h>

#include "engine/app/test_driver.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"
#include "engine/core/scene.h"

namespace engine {
namespace {

// Writes down what the sources tell the device.
class RecordingDevice : public AudioDevice {
public:
    std::vector<std::string> calls;
    // Voices are numbered from 0 in the order they are asked for. The request isn't logged, so a
    // new voice shows up through the number in later calls.
    int AddVoice() override { return voices++; }
    void Play(int v, const AudioClipPtr& clip, bool loop) override {
        calls.push_back("play " + std::to_string(v) + " " + clip->name + (loop ? " loop" : ""));
    }
    void Stop(int v) override { calls.push_back("stop " + std::to_string(v)); }
    void SetMuted(int v, bool m) override {
        calls.push_back("mute " + std::to_string(v) + (m ? " on" : " off"));
    }
    void SetPitch(int v, float p) override {
        // Three characters of the printed number keep one decimal: 1.000000 becomes 1.0.
        calls.push_back("pitch " + std::to_string(v) + " " + std::to_string(p).substr(0, 3));
    }
    void SetVolume(int, float) override {}
    int voices = 0;
};

class AudioSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        device = std::make_shared<RecordingDevice>();
        Audio::SetDevice(device);
        source = &Make("bgJuego").AddComponent<AudioSource>();
        source->clip = AudioClip::Silent("jingle", 1.0f);
        driver.Frames();
    }
    // The device is shared by the process, so it is taken out before the next test installs its
    // own.
    void TearDown() override { Audio::SetDevice(nullptr); }

    // Frames until the source stops, in seconds of real (unscaled) clock time.
    double PlayedFor() {
        double start = Time::Realtime();
        // The limit of 10 seconds ends the loop if the source never stops. The result is a whole
        // number of frames, hence the tolerance in the tests.
        while (source->IsPlaying() && Time::Realtime() - start < 10)
            driver.Frames();
        return Time::Realtime() - start;
    }

    GameObject& Make(const std::string& name, GameObject* parent = nullptr) {
        return scene.CreateObject(name, parent);
    }

    TestDriver driver;
    // Must stay below driver: members are initialised in order, and this one calls it.
    Scene& scene = driver.LoadScene("vocab", [](Scene&) {});
    std::shared_ptr<RecordingDevice> device;
    AudioSource* source = nullptr;
};

TEST_F(AudioSourceTest, AOneShotClipEndsAfterItsLengthOverPitchInRealTime) {
    struct Case {
        float pitch;
        // A clip of 1 second at pitch 2 lasts 1 / 2 = 0.5 seconds, and at pitch 0.5 it lasts 2.
        double seconds;
    } cases[] = {{1.0f, 1.0}, {2.0f, 0.5}, {0.5f, 2.0}};
    for (const Case& c : cases) {
        source->SetPitch(c.pitch);
        source->Play();
        EXPECT_TRUE(source->IsPlaying());
        EXPECT_NEAR(PlayedFor(), c.seconds, 0.05) << "pitch " << c.pitch;
        EXPECT_FALSE(source->IsPlaying());
    }
    // A paused game (time scale 0) does not pause sounds.
    Time::SetTimeScale(0);
    source->SetPitch(1);
    source->Play();
    EXPECT_NEAR(PlayedFor(), 1.0, 0.05);
    Time::SetTimeScale(1);
    EXPECT_EQ(device->calls.back(), "stop 0") << "the device hears the end too";
}

TEST_F(AudioSourceTest, LoopMuteAndHidingBehaveAsTheMenuMusicNeeds) {
    source->SetLoop(true);
    source->SetMute(true);
    source->Play();
    // After 3.5 seconds the one-second loop has gone round three times and stands at 0.5.
    driver.AdvanceGameTime(3.5f);
    EXPECT_TRUE(source->IsPlaying()) << "a loop never ends; muted sources keep playing";
    EXPECT_NEAR(source->PlaybackTime(), 0.5f, 0.05f);
    source->SetMute(false);
    EXPECT_TRUE(source->IsPlaying());

    source->gameObject().SetActive(false);
    driver.Frames();
    EXPECT_FALSE(source->IsPlaying()) << "hiding the object stops the source";
    // The device gets the limited value too, even with the source stopped: the log ends in 3.0,
    // not 9.0.
    source->SetPitch(9);
    EXPECT_FLOAT_EQ(source->Pitch(), 3) << "pitch stays within 0 … 3";

    AudioSource* empty = &Make("audioFx").AddComponent<AudioSource>();
    driver.Frames();
    empty->Play();
    EXPECT_FALSE(empty->IsPlaying()) << "no clip, nothing plays";

    // The voice is made at the first Play and learns the settings made before it.
    EXPECT_EQ(device->calls,
              (std::vector<std::string>{"mute 0 on", "pitch 0 1.0", "play 0 jingle loop",
                                        "mute 0 off", "stop 0", "pitch 0 3.0"}));
}

}  // namespace
}  // namespace engine
