// How long the procedural art and sound take to make, and what mixing costs.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/audio/sdl/software_mixer.h"
#include "game/assets/game_art.h"
#include "game/assets/game_sounds.h"

namespace {

// Everything the main menu shows at start-up: its background, the logo and the icons.
void BM_MenuArt(benchmark::State& state) {
    auto variant = static_cast<game::ContentVariant>(state.range(0));
    for (auto _ : state) {
        game::GameArt art(variant);
        for (const char* name :
             {"bg_menu", "logo", "ui_panel", "ui_disc", "icon_play", "icon_settings", "icon_trophy",
              "icon_credits", "icon_music", "icon_fx", "icon_back"})
            benchmark::DoNotOptimize(art.Image(name).rgba.data());
    }
    state.SetLabel(game::ContentVariantName(variant));
}
BENCHMARK(BM_MenuArt)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// Every image of the game.
void BM_AllArt(benchmark::State& state) {
    auto variant = static_cast<game::ContentVariant>(state.range(0));
    for (auto _ : state) {
        game::GameArt art(variant);
        for (const std::string& name : game::GameArt::Names())
            benchmark::DoNotOptimize(art.Image(name).rgba.data());
    }
    state.SetLabel(game::ContentVariantName(variant));
}
BENCHMARK(BM_AllArt)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The fifteen effects, the jingle and both music loops.
void BM_AllSound(benchmark::State& state) {
    for (auto _ : state) {
        for (int id = 0; id < game::EFFECT_COUNT; ++id)
            benchmark::DoNotOptimize(game::SynthesizeEffect(id).samples.data());
        benchmark::DoNotOptimize(game::SynthesizeJingle().samples.data());
        benchmark::DoNotOptimize(game::SynthesizeMusic(game::MusicTrack::menu).samples.data());
        benchmark::DoNotOptimize(game::SynthesizeMusic(game::MusicTrack::game).samples.data());
    }
}
BENCHMARK(BM_AllSound)->Unit(benchmark::kMillisecond);

// One 1024-frame stereo buffer with the four game voices playing (two music, two effects).
void BM_MixBuffer(benchmark::State& state) {
    engine::SoftwareMixer mixer;
    auto music = std::make_shared<engine::MixerClip>();
    music->samples = engine::ToPcm16(game::SynthesizeMusic(game::MusicTrack::game).samples);
    auto effect = std::make_shared<engine::MixerClip>();
    effect->samples = engine::ToPcm16(game::SynthesizeEffect(11).samples);
    for (int i = 0; i < 4; ++i) {
        auto v = mixer.AddVoice();
        mixer.Play(v, i < 2 ? music : effect, true);
        mixer.SetPitch(v, 1.0f + 0.1f * static_cast<float>(i));
    }
    std::vector<float> out(2048);
    for (auto _ : state) {
        mixer.Mix(out.data(), 1024, 2, 48000);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_MixBuffer)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
