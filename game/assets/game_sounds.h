// GameSounds: the game's sound effects, jingle and music, synthesised as PCM at start-up.
//
// Nothing is recorded: each sound is a short recipe of oscillators, noise and envelopes. The
// effects follow the fifteen sound ids of the game's sound table (0 `boton` … 14
// `electrocucionBateria`); the two music tracks are seamless loops. Clips are mono floats in
// −1 … 1 at SAMPLE_RATE; the mixer resamples them for the device and for pitch.
#pragma once

#include <vector>

namespace game {

// One synthesised sound.
struct PcmClip {
    static constexpr int SAMPLE_RATE = 22050;
    std::vector<float> samples;

    float Seconds() const { return static_cast<float>(samples.size()) / SAMPLE_RATE; }
};

// The number of sound effect ids (0 … EFFECT_COUNT − 1).
inline constexpr int EFFECT_COUNT = 15;

enum class MusicTrack {
    menu,  // calm loop for the menus
    game,  // brisker loop for playing; sped up by pitch as the difficulty rises
};

// The effect with the given sound id; an id outside 0 … 14 gives an empty clip.
PcmClip SynthesizeEffect(int soundId);
// One whole loop of a music track; its last sample flows into its first.
PcmClip SynthesizeMusic(MusicTrack track);
// The short fanfare the loading screen plays when the logo animation is over.
PcmClip SynthesizeJingle();

}  // namespace game
