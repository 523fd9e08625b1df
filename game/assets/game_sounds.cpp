/*
 * Builds PCM clips by adding up voices: a recipe opens a buffer of fixed length, tones and
 * filtered noise with decaying envelopes are summed into it, and a last pass scales the sum to a
 * chosen peak and hands the samples over. Tremolo multiplies what the buffer already holds, so it
 * has to follow the voices it shakes. The noise restarts from the same state for each buffer, so a
 * clip doesn't depend on those made before it.
 */
#include "game/assets/game_sounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace game {

namespace {

constexpr float PI = 3.14159265358979f;
constexpr float RATE = PcmClip::SAMPLE_RATE;

// Fixed-seed white noise, so every run sounds the same.
struct Noise {
    // Must not be zero: the shifts and xors in Next would then give zero for ever.
    std::uint32_t state = 0x12345u;
    float Next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        // The low 24 bits over 2^23, less 1, run from −1 to just under 1: 0 becomes −1 and
        // 0x800000 becomes 0.
        return static_cast<float>(state & 0xFFFFFF) / 8388608.0f - 1.0f;
    }
};

// Equal temperament from note 69 at 440 Hz, twelve steps to a doubling: 81 gives 880 Hz, 57 gives
// 220 Hz.
float NoteHz(int midi) {
    return 440.0f * std::pow(2.0f, static_cast<float>(midi - 69) / 12.0f);
}

// A clip writer: voices add into a buffer of a fixed length.
class Track {
public:
    // The length is cut to whole samples, 0.09 s giving 1984, and no voice extends it: what runs
    // past the end is dropped.
    explicit Track(float seconds) : data_(static_cast<std::size_t>(seconds * RATE), 0.0f) {}

    // A tone from `start` for `length` seconds. `shape` 0 = sine, 1 = triangle, 2 = square-ish
    // (softened), 3 = saw. The pitch glides from hz to hzEnd. The envelope is a quick attack and
    // an exponential decay with time constant `decay` (seconds).
    void Tone(float start, float length, float hz, float hzEnd, float volume, int shape,
              float decay, float attack = 0.005f) {
        // A negative float has no defined value as std::size_t, so start and length must be 0 or
        // more.
        std::size_t s0 = static_cast<std::size_t>(start * RATE);
        std::size_t n = static_cast<std::size_t>(length * RATE);
        float phase = 0;
        // the decay as a running product: one multiply a sample instead of an exp
        const float fall = std::exp(-1.0f / (decay * RATE));
        float decayed = 1.0f;
        for (std::size_t i = 0; i < n && s0 + i < data_.size(); ++i, decayed *= fall) {
            float t = static_cast<float>(i) / RATE;
            float f = hz + (hzEnd - hz) * (t / length);
            // Adding up the phase sample by sample keeps the wave unbroken while the pitch glides;
            // sin(2π f t) with a changing f would sweep at the wrong rate. The wrap to 0 … 1 keeps
            // the float precise and is the range the shapes below expect.
            phase += f / RATE;
            phase -= std::floor(phase);
            float v = 0;
            switch (shape) {
                case 0:
                    v = std::sin(2 * PI * phase);
                    break;
                case 1:
                    v = 4 * std::abs(phase - 0.5f) - 1;
                    break;
                case 2:
                    v = std::tanh(4 * std::sin(2 * PI * phase)) * 0.8f;
                    break;
                default:
                    v = 2 * phase - 1;
                    break;
            }
            float env = std::min(1.0f, t / attack) * decayed;
            // a short fade at the end avoids clicks
            env *= std::min(1.0f, (length - t) / 0.01f);
            data_[s0 + i] += v * env * volume;
        }
    }

    // Noise through a one-pole low-pass whose cut-off glides from `cutoff` to `cutoffEnd` (Hz).
    void Hiss(float start, float length, float cutoff, float cutoffEnd, float volume, float decay,
              float attack = 0.002f) {
        std::size_t s0 = static_cast<std::size_t>(start * RATE);
        std::size_t n = static_cast<std::size_t>(length * RATE);
        float low = 0;
        const float fall = std::exp(-1.0f / (decay * RATE));
        float decayed = 1.0f;
        for (std::size_t i = 0; i < n && s0 + i < data_.size(); ++i, decayed *= fall) {
            float t = static_cast<float>(i) / RATE;
            float fc = cutoff + (cutoffEnd - cutoff) * (t / length);
            // one-pole coefficient 1 − e^(−2π fc / rate) by its first three terms
            float w = 2 * PI * fc / RATE;
            // The bound at 1 is needed: from about 5600 Hz up the series passes 1, and at 9000 Hz
            // it gives about 2.09, with which the filter would swing ever wider. At 1 the noise
            // passes unfiltered; at 200 Hz the coefficient is about 0.055, which leaves a dull
            // rumble.
            float a = std::min(1.0f, w - 0.5f * w * w + w * w * w / 6.0f);
            low += a * (noise_.Next() - low);
            float env = std::min(1.0f, t / attack) * decayed;
            env *= std::min(1.0f, (length - t) / 0.01f);
            data_[s0 + i] += low * env * volume;
        }
    }

    // Multiplies a stretch by a tremolo (for buzzing and whirring).
    void Tremolo(float start, float length, float hz, float depth) {
        // The gain swings between 1 − depth and 1, starting midway: depth 0.8 gives 0.2 … 1, from
        // 0.6.
        std::size_t s0 = static_cast<std::size_t>(start * RATE);
        std::size_t n = static_cast<std::size_t>(length * RATE);
        for (std::size_t i = 0; i < n && s0 + i < data_.size(); ++i)
            data_[s0 + i] *=
                1.0f - depth * (0.5f + 0.5f * std::sin(2 * PI * hz * static_cast<float>(i) / RATE));
    }

    // Scales the whole clip so its loudest sample sits at `peak`.
    PcmClip Finish(float peak = 0.8f) {
        // Quiet mixes are raised just as loud ones are lowered, so the volumes in a recipe matter
        // only relative to one another.
        float m = 0;
        for (float v : data_)
            m = std::max(m, std::abs(v));
        // A silent clip would divide by zero.
        if (m > 0)
            for (float& v : data_)
                v *= peak / m;
        PcmClip clip;
        // The samples move out, so the Track is spent after this.
        clip.samples = std::move(data_);
        return clip;
    }

    float Seconds() const { return static_cast<float>(data_.size()) / RATE; }

private:
    std::vector<float> data_;
    Noise noise_;
};

PcmClip Boton() {
    Track t(0.09f);
    t.Tone(0, 0.09f, 1200, 900, 0.6f, 0, 0.03f);
    t.Tone(0, 0.05f, 2400, 2000, 0.2f, 1, 0.015f);
    return t.Finish(0.6f);
}

PcmClip CargaCompleta() {
    Track t(0.7f);
    const int notes[] = {72, 76, 79, 84};
    for (int i = 0; i < 4; ++i)
        t.Tone(static_cast<float>(i) * 0.09f, 0.35f, NoteHz(notes[i]), NoteHz(notes[i]), 0.5f, 1,
               0.15f);
    return t.Finish();
}

PcmClip Explosion() {
    Track t(0.9f);
    t.Hiss(0, 0.9f, 3000, 200, 1.0f, 0.25f);
    t.Tone(0, 0.5f, 110, 40, 0.8f, 0, 0.18f);
    return t.Finish(0.9f);
}

// The second voice starts 3 Hz above twice the first (243 against 240), which makes the pair beat;
// the tremolo comes last so that it chops all three voices.
PcmClip Electrocucion() {
    Track t(0.7f);
    t.Tone(0, 0.7f, 120, 90, 0.6f, 3, 0.5f);
    t.Tone(0, 0.7f, 243, 180, 0.3f, 2, 0.5f);
    t.Hiss(0, 0.7f, 6000, 3000, 0.3f, 0.4f);
    t.Tremolo(0, 0.7f, 28, 0.8f);
    return t.Finish();
}

PcmClip Estripado() {
    Track t(0.22f);
    t.Hiss(0, 0.22f, 2500, 400, 0.8f, 0.06f);
    t.Tone(0, 0.18f, 320, 90, 0.8f, 0, 0.06f);
    return t.Finish();
}

// Both glides keep the ratio 2 : 3 all the way (200 to 300, 1400 to 2100), so the tones rise
// together as a fifth.
PcmClip VfxAceleracion() {
    Track t(0.9f);
    t.Tone(0, 0.9f, 200, 1400, 0.5f, 3, 0.6f, 0.05f);
    t.Tone(0, 0.9f, 300, 2100, 0.3f, 1, 0.6f, 0.05f);
    t.Hiss(0, 0.9f, 500, 5000, 0.25f, 0.7f, 0.2f);
    return t.Finish(0.7f);
}

PcmClip CorteCable() {
    Track t(0.28f);
    t.Hiss(0, 0.05f, 9000, 6000, 1.0f, 0.015f);
    t.Tone(0.01f, 0.25f, 1800, 300, 0.5f, 2, 0.05f);
    t.Hiss(0.02f, 0.26f, 5000, 1500, 0.35f, 0.08f);
    return t.Finish();
}

PcmClip Limpiar() {
    Track t(0.38f);
    t.Hiss(0, 0.38f, 400, 4000, 1.0f, 0.2f, 0.12f);
    return t.Finish(0.6f);
}

// The last note is held longer and sags by 6 %, from about 262 to 246 Hz; it ends at 0.99 s, just
// inside the buffer.
PcmClip VfxPerdida() {
    Track t(1.0f);
    const int notes[] = {67, 63, 60};
    for (int i = 0; i < 3; ++i)
        t.Tone(static_cast<float>(i) * 0.22f, i == 2 ? 0.55f : 0.3f, NoteHz(notes[i]),
               NoteHz(notes[i]) * (i == 2 ? 0.94f : 1.0f), 0.55f, 1, i == 2 ? 0.3f : 0.15f);
    return t.Finish();
}

PcmClip Victoria() {
    Track t(1.0f);
    const int notes[] = {72, 76, 79};
    for (int i = 0; i < 3; ++i)
        t.Tone(static_cast<float>(i) * 0.1f, 0.3f, NoteHz(notes[i]), NoteHz(notes[i]), 0.5f, 2,
               0.12f);
    for (int n : {72, 76, 79, 84})
        t.Tone(0.32f, 0.68f, NoteHz(n), NoteHz(n), 0.3f, 1, 0.3f);
    return t.Finish();
}

PcmClip Molino() {
    Track t(0.65f);
    t.Hiss(0, 0.65f, 900, 1600, 1.0f, 0.5f, 0.08f);
    t.Tone(0, 0.65f, 180, 260, 0.3f, 1, 0.5f, 0.08f);
    t.Tremolo(0, 0.65f, 14, 0.7f);
    return t.Finish(0.6f);
}

PcmClip Conteo() {
    // ticks for the three seconds of the score count-up, quickening towards the end
    Track t(3.0f);
    float at = 0;
    // The gap starts at 0.14 s and shrinks by 0.003 s a tick to a floor of 0.05 s, a tick's own
    // length, so ticks don't overlap. That makes 31 ticks, the last at about 2.895 s and 1860 Hz,
    // with room left to end.
    for (float tick = 0; at < 2.9f; ++tick) {
        t.Tone(at, 0.05f, 1500 + tick * 12.0f, 1500 + tick * 12.0f, 0.5f, 0, 0.015f);
        at += std::max(0.05f, 0.14f - tick * 0.003f);
    }
    return t.Finish(0.5f);
}

PcmClip BombilloSeApaga() {
    Track t(0.6f);
    t.Tone(0, 0.6f, 240, 60, 0.5f, 2, 0.2f);
    t.Hiss(0, 0.15f, 7000, 3000, 0.4f, 0.04f);
    t.Tremolo(0, 0.6f, 22, 0.6f);
    return t.Finish(0.7f);
}

PcmClip CaidaBichito() {
    Track t(0.7f);
    // The whistle ends at 0.5 s, exactly where the low thump and its noise start.
    t.Tone(0, 0.5f, 1400, 300, 0.5f, 0, 0.35f);
    t.Tone(0.5f, 0.2f, 120, 60, 0.8f, 0, 0.05f);
    t.Hiss(0.5f, 0.2f, 1500, 300, 0.4f, 0.04f);
    return t.Finish();
}

PcmClip ElectrocucionBateria() {
    Track t(0.6f);
    t.Tone(0, 0.6f, 600, 200, 0.5f, 3, 0.25f);
    t.Hiss(0, 0.6f, 8000, 2000, 0.5f, 0.2f);
    t.Tremolo(0, 0.6f, 45, 0.9f);
    return t.Finish();
}

// A four-bar loop: chords, bass, melody and a light beat. `tempo` in beats a minute.
struct Song {
    float tempo;
    // MIDI notes, one chord a bar; the first must be the root, since Render takes the bass from
    // it.
    int chords[4][3];
    int melody[32];  // eighth notes, 0 = rest
    bool beat;
};

PcmClip Render(const Song& song) {
    const float beat = 60.0f / song.tempo;
    const float bar = beat * 4;
    // At 128 beats a minute a beat is 0.46875 s and the loop 7.5 s. With the songs below, voices
    // start from silence and have faded out by the end of the last bar, so the loop joins without
    // a click.
    Track t(bar * 4);
    for (int b = 0; b < 4; ++b) {
        float at = static_cast<float>(b) * bar;
        for (int n : song.chords[b])
            t.Tone(at, bar, NoteHz(n), NoteHz(n), 0.10f, 1, bar * 0.8f, 0.05f);
        for (int q = 0; q < 4; ++q) {
            const float onBeat = at + static_cast<float>(q) * beat;
            // Two octaves down: 57 becomes 33, which is 55 Hz.
            int root = song.chords[b][0] - 24;
            t.Tone(onBeat, beat * 0.9f, NoteHz(root), NoteHz(root), 0.22f, 0, beat * 0.5f);
            if (song.beat) {
                // The thump sounds on beats 0 and 2 and has volume 0 on 1 and 3, which get the
                // longer noise burst instead; a short tick falls half-way between beats.
                t.Tone(onBeat, 0.12f, 120, 45, q % 2 ? 0.0f : 0.35f, 0, 0.05f);
                t.Hiss(onBeat + beat * 0.5f, 0.06f, 9000, 7000, 0.12f, 0.02f);
                if (q % 2) t.Hiss(onBeat, 0.14f, 3000, 1500, 0.25f, 0.05f);
            }
        }
    }
    // The last slot should stay a rest: a note there would start at beat 15.5 and last 0.9 beat,
    // so the end of the 16-beat buffer would cut it off before its fade.
    for (int i = 0; i < 32; ++i) {
        if (!song.melody[i]) continue;
        // the melody's eighth notes spread over all four bars
        float at = static_cast<float>(i) * beat * 0.5f;
        t.Tone(at, beat * 0.9f, NoteHz(song.melody[i]), NoteHz(song.melody[i]), 0.22f, 2,
               beat * 0.35f);
    }
    return t.Finish(0.55f);
}

}  // namespace

// A new effect needs a case here as well as a higher EFFECT_COUNT; without one its id gives the
// empty clip.
PcmClip SynthesizeEffect(int soundId) {
    switch (soundId) {
        case 0:
            return Boton();
        case 1:
            return CargaCompleta();
        case 2:
            return Explosion();
        case 3:
            return Electrocucion();
        case 4:
            return Estripado();
        case 5:
            return VfxAceleracion();
        case 6:
            return CorteCable();
        case 7:
            return Limpiar();
        case 8:
            return VfxPerdida();
        case 9:
            return Victoria();
        case 10:
            return Molino();
        case 11:
            return Conteo();
        case 12:
            return BombilloSeApaga();
        case 13:
            return CaidaBichito();
        case 14:
            return ElectrocucionBateria();
        default:
            return {};
    }
}

PcmClip SynthesizeMusic(MusicTrack track) {
    // C major / A minor progressions; the menu loop is slower and sparser.
    static const Song MENU{88,
                           {{60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62}},
                           {76, 0, 79, 0, 81, 0, 79, 0, 76, 0, 0,  0, 72, 0, 74, 0,
                            72, 0, 69, 0, 72, 0, 0,  0, 71, 0, 74, 0, 79, 0, 0,  0},
                           false};
    static const Song GAME{128,
                           {{57, 60, 64}, {53, 57, 60}, {60, 64, 67}, {55, 59, 62}},
                           {69, 72, 76, 72, 69, 72, 76, 79, 77, 76, 72, 69, 72, 0, 69, 0,
                            72, 76, 79, 76, 72, 76, 79, 84, 83, 79, 74, 71, 74, 0, 79, 0},
                           true};
    return Render(track == MusicTrack::menu ? MENU : GAME);
}

// The last of the four rising notes rings until 0.76 s, over the chord that enters at 0.5 s; the
// chord's 1.1 s end with the buffer.
PcmClip SynthesizeJingle() {
    Track t(1.6f);
    const int notes[] = {67, 72, 76, 79};
    for (int i = 0; i < 4; ++i)
        t.Tone(static_cast<float>(i) * 0.12f, 0.4f, NoteHz(notes[i]), NoteHz(notes[i]), 0.45f, 2,
               0.15f);
    for (int n : {72, 76, 79, 84})
        t.Tone(0.5f, 1.1f, NoteHz(n), NoteHz(n), 0.25f, 1, 0.45f, 0.02f);
    t.Hiss(0.5f, 0.6f, 9000, 6000, 0.08f, 0.15f);
    return t.Finish(0.7f);
}

}  // namespace game
