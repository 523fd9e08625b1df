/*
 * Feeds synthetic clips to a SoftwareMixer and checks the floats that Mix writes, along with the
 * position and playing state it leaves behind. Each test adds its voices first, starts them with
 * Play, and then pulls frames with Mix, which is what moves the voices forward. The clips default
 * to 100 samples per second, so at pitch 1 and output rate 100 one mixed frame is one clip sample.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/audio/sdl/software_mixer.h"

namespace engine {
namespace {

std::shared_ptr<const MixerClip> Constant(float value, int samples, int rate = 100) {
    auto clip = std::make_shared<MixerClip>();
    clip->sampleRate = rate;
    clip->samples.assign(static_cast<std::size_t>(samples), ToPcm16(value));
    return clip;
}

// Sample i holds i/100, so an output value tells which clip position was read: 0.5 means sample
// 50.
std::shared_ptr<const MixerClip> Ramp(int samples, int rate = 100) {
    auto clip = std::make_shared<MixerClip>();
    clip->sampleRate = rate;
    for (int i = 0; i < samples; ++i)
        clip->samples.push_back(ToPcm16(static_cast<float>(i) / 100.0f));
    return clip;
}

TEST(SoftwareMixer, OneShotEndsByItselfAndLoopsKeepGoing) {
    SoftwareMixer m;
    auto shot = m.AddVoice();
    auto loop = m.AddVoice();
    m.Play(shot, Constant(0.25f, 10), false);
    m.Play(loop, Constant(0.25f, 10), true);
    // Three times the clip's 10 samples: the one-shot ends after frame 9, while the loop wraps
    // twice.
    std::vector<float> out(30);
    m.Mix(out.data(), 30, 1, 100);
    EXPECT_FLOAT_EQ(out[0], 0.5f);    // both voices add
    EXPECT_FLOAT_EQ(out[29], 0.25f);  // only the loop is left
    EXPECT_FALSE(m.IsPlaying(shot));
    EXPECT_TRUE(m.IsPlaying(loop));
    m.Stop(loop);
    EXPECT_FALSE(m.IsPlaying(loop));
}

TEST(SoftwareMixer, MutedVoiceKeepsItsPlaceAndIsHeardAgainAtOnce) {
    SoftwareMixer m;
    auto v = m.AddVoice();
    m.Play(v, Ramp(100), true);
    m.SetMuted(v, true);
    std::vector<float> out(50);
    m.Mix(out.data(), 50, 1, 100);
    for (float s : out)
        EXPECT_EQ(s, 0.0f);
    EXPECT_TRUE(m.IsPlaying(v));
    EXPECT_NEAR(m.PositionSeconds(v), 0.5, 1e-9);
    m.SetMuted(v, false);
    m.Mix(out.data(), 1, 1, 100);
    EXPECT_NEAR(out[0], 0.5f, 1e-6);  // sample 50 of the ramp, not the start
}

TEST(SoftwareMixer, PitchResamplesAndOutputRateIsHonoured) {
    struct Case {
        float pitch;
        int outputRate;
        float secondSample;  // ramp value at output frame 1
        double positionAfter10;
    };
    // A voice moves pitch * 100 / outputRate samples per frame. Pitch 1.5 at rate 200 gives 0.75,
    // so frame 1 falls between samples 0 and 1 at 0.0075, and ten frames cover 7.5 samples, or
    // 0.075 s.
    for (Case c : {Case{1.0f, 100, 0.01f, 0.10}, Case{2.0f, 100, 0.02f, 0.20},
                   Case{1.0f, 200, 0.005f, 0.05}, Case{1.5f, 200, 0.0075f, 0.075}}) {
        SoftwareMixer m;
        auto v = m.AddVoice();
        m.Play(v, Ramp(100), false);
        m.SetPitch(v, c.pitch);
        // Ten stereo frames, interleaved: indexes 2 and 3 are the two channels of frame 1.
        std::vector<float> out(20);
        m.Mix(out.data(), 10, 2, c.outputRate);
        // within a 16-bit sample's step (1/32768)
        EXPECT_NEAR(out[2], c.secondSample, 5e-5) << c.pitch << " " << c.outputRate;
        EXPECT_EQ(out[2], out[3]) << "both channels carry the voice";
        EXPECT_NEAR(m.PositionSeconds(v), c.positionAfter10, 1e-6);
    }
}

TEST(SoftwareMixer, PlayRestartsTheVoiceAndLoudSumsAreClamped) {
    SoftwareMixer m;
    auto a = m.AddVoice();
    auto b = m.AddVoice();
    m.Play(a, Constant(0.9f, 100), false);
    m.Play(b, Constant(0.9f, 100), false);
    std::vector<float> out(10);
    m.Mix(out.data(), 10, 1, 100);
    // 0.9 + 0.9 makes 1.8, which is cut to full scale.
    EXPECT_FLOAT_EQ(out[0], 1.0f);
    m.Play(a, Ramp(100), false);
    EXPECT_NEAR(m.PositionSeconds(a), 0.0, 1e-9);
    m.Play(a, nullptr, false);
    EXPECT_FALSE(m.IsPlaying(a));
}

}  // namespace
}  // namespace engine
