// The areas' sampled sounds and their music, synthesised here. They go into
// the areas' datafile (game.dat): an area can hold only one datafile, so its
// sprites' sound sets and sound triggers find their samples there.
//
// Samples (16-bit mono, 22050 Hz):
//   SND_KICK SND_SMASH SND_SLIDE SND_SWITCH SND_TELEPORT SND_EXPLODE
//   SND_FALL SND_SPRING SND_DRIP SND_DOOR SND_TICK
// Tune: AREA_TUNE (harp, flute and bass; no drums, which the software MIDI
// player's patch set lacks).

#include "assetgen.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

using assetgen::Sink;

// Used both for synthesis and as the rate written into each WAV header.
constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;
const char* const kData = "game.dat";

// ---------------------------------------------------------------- synthesis

// A small deterministic noise source, so every build makes the same sounds.
struct Noise {
    // A fixed seed: each new Noise repeats the same sequence, so noise() and the shard pitches in
    // smash come out identical in every build.
    uint32_t s = 0x2545F491u;
    double next()
    {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        // Xorshift step; dividing by 2^32 − 1 and remapping puts the result in −1..1.
        return (s / 4294967295.0) * 2.0 - 1.0;
    }
};

// The length is truncated: 0.16 s gives 3528 samples.
std::vector<double> silence(double seconds) { return std::vector<double>(size_t(seconds * kRate), 0.0); }

// Quick attack, exponential decay.
double envelope(double t, double attack, double decay)
{
    // Rises linearly from 0 to 1 over attack, then falls by a factor of e for each decay seconds
    // after that.
    return t < attack ? t / attack : std::exp(-(t - attack) / decay);
}

// Normalises so the loudest sample reaches peak of full scale. An all-zero input gets gain 0 and
// stays silent.
std::vector<int16_t> toPcm(std::vector<double> v, double peak = 0.85)
{
    double m = 0;
    for (double x : v)
        m = std::max(m, std::fabs(x));
    double gain = m > 0 ? peak / m : 0;
    std::vector<int16_t> out(v.size());
    // Short fade at both ends so no sample clicks.
    size_t fade = std::min<size_t>(64, v.size() / 2);
    for (size_t i = 0; i < v.size(); ++i) {
        double f = 1.0;
        if (i < fade)
            f = double(i) / fade;
        // Distance from the last sample, so the final sample gets factor 0.
        if (v.size() - 1 - i < fade)
            f = std::min(f, double(v.size() - 1 - i) / fade);
        // Clamped before scaling, so the value always fits in int16_t.
        out[i] = int16_t(std::lround(std::clamp(v[i] * gain * f, -1.0, 1.0) * 32767));
    }
    return out;
}

// A sine whose frequency follows `freq(t)`, shaped by `amp(t)`.
template <class F, class A>
std::vector<double> sweep(double seconds, F freq, A amp)
{
    std::vector<double> v = silence(seconds);
    double phase = 0;
    for (size_t i = 0; i < v.size(); ++i) {
        double t = double(i) / kRate;
        // Accumulating phase, rather than computing sin(2π·f·t), keeps the wave continuous while
        // the frequency changes.
        phase += 2 * kPi * freq(t) / kRate;
        v[i] = std::sin(phase) * amp(t);
    }
    return v;
}

// Noise through a one-pole low-pass; `cut` 0..1 (higher is brighter).
template <class A>
std::vector<double> noise(double seconds, double cut, A amp)
{
    std::vector<double> v = silence(seconds);
    Noise n;
    double y = 0;
    for (size_t i = 0; i < v.size(); ++i) {
        double t = double(i) / kRate;
        // One-pole low-pass: y moves the fraction cut toward each new noise value. A cut near 1
        // passes bright noise, and a small cut gives a rumble.
        y += cut * (n.next() - y);
        v[i] = y * amp(t);
    }
    return v;
}

void mixInto(std::vector<double>& a, const std::vector<double>& b, double gain = 1.0, size_t at = 0)
{
    // Grows a to hold b at offset at, filling new space with zeros, so mixing into an empty vector
    // works (doorChime).
    if (a.size() < at + b.size())
        a.resize(at + b.size(), 0.0);
    for (size_t i = 0; i < b.size(); ++i)
        a[at + i] += b[i] * gain;
}

std::vector<double> kick()
{
    return sweep(
        0.16, [](double t) { return 140 * std::exp(-t * 18) + 45; }, [](double t) { return envelope(t, 0.002, 0.05); });
}

std::vector<double> smash()
{
    std::vector<double> v = noise(0.38, 0.55, [](double t) { return envelope(t, 0.001, 0.07); });
    // A low thud under the crack: 90 Hz falling to 66 Hz by 0.2 s.
    mixInto(v,
            sweep(
                0.2, [](double t) { return 90 - t * 120; }, [](double t) { return envelope(t, 0.001, 0.05); }),
            0.8);
    // A few bright shards after the crack.
    Noise n;
    for (int k = 0; k < 5; ++k) {
        // Each shard pitch lies between 1800 and 3600 Hz. The shards start at 0.03, 0.08, …, 0.23
        // s.
        double f = 1800 + 900 * (n.next() + 1);
        mixInto(v,
                sweep(
                    0.05, [f](double) { return f; }, [](double t) { return envelope(t, 0.001, 0.012); }),
                0.25, size_t((0.03 + 0.05 * k) * kRate));
    }
    return v;
}

std::vector<double> slide()
{
    // A half-sine swell over the full 0.32 s, with a 23 Hz tremolo riding on it.
    return noise(0.32, 0.12,
                 [](double t) { return std::sin(kPi * t / 0.32) * (0.7 + 0.3 * std::sin(2 * kPi * 23 * t)); });
}

std::vector<double> switchClick()
{
    // A 0.012 s noise click, then two rising tones at 0.01 s and 0.05 s. mixInto extends the
    // vector to fit them.
    std::vector<double> v = noise(0.012, 0.9, [](double t) { return envelope(t, 0.0005, 0.003); });
    mixInto(v,
            sweep(
                0.06, [](double) { return 880; }, [](double t) { return envelope(t, 0.002, 0.02); }),
            0.6, size_t(0.01 * kRate));
    mixInto(v,
            sweep(
                0.07, [](double) { return 1320; }, [](double t) { return envelope(t, 0.002, 0.025); }),
            0.6, size_t(0.05 * kRate));
    return v;
}

std::vector<double> teleport()
{
    return sweep(
        0.6, [](double t) { return 300 + 1500 * t + 60 * std::sin(2 * kPi * 18 * t); },
        [](double t) { return std::sin(kPi * t / 0.6); });
}

std::vector<double> explode()
{
    std::vector<double> v = noise(1.1, 0.08, [](double t) { return envelope(t, 0.004, 0.3); });
    mixInto(v, noise(0.3, 0.6, [](double t) { return envelope(t, 0.001, 0.06); }), 0.6);
    mixInto(v,
            sweep(
                0.5, [](double t) { return 60 - 40 * t; }, [](double t) { return envelope(t, 0.003, 0.15); }),
            0.9);
    return v;
}

std::vector<double> fall()
{
    return sweep(
        0.7, [](double t) { return 900 * std::exp(-t * 2.6) + 80; },
        [](double t) { return std::min(1.0, t / 0.02) * (1 - t / 0.7); });
}

std::vector<double> spring()
{
    return sweep(
        0.45, [](double t) { return 220 + 160 * std::sin(2 * kPi * 9 * t) * std::exp(-t * 4); },
        [](double t) { return envelope(t, 0.003, 0.16); });
}

std::vector<double> drip()
{
    return sweep(
        0.12, [](double t) { return 1200 + 2600 * t / 0.12; }, [](double t) { return envelope(t, 0.001, 0.03); });
}

std::vector<double> doorChime()
{
    std::vector<double> v;
    // Four tones staggered 0.07 s apart, each lasting 0.7 s, so the chime lasts 0.91 s.
    const double notes[] = {523.25, 659.25, 783.99, 1046.5};
    for (int k = 0; k < 4; ++k) {
        double f = notes[k];
        mixInto(v,
                sweep(
                    0.7, [f](double) { return f; }, [](double t) { return envelope(t, 0.004, 0.25); }),
                0.5, size_t(k * 0.07 * kRate));
    }
    return v;
}

std::vector<double> tick()
{
    return sweep(
        0.03, [](double) { return 2000; }, [](double t) { return envelope(t, 0.0005, 0.006); });
}

// ---------------------------------------------------------------- the tune

using Event = assetgen::MidiEvent;

// Collects one channel's events; each status byte is ORed with channel.
struct Part {
    int channel;
    std::vector<Event> events;
    void program(int p) { events.push_back({0, {uint8_t(0xC0 | channel), uint8_t(p)}}); }
    // Controller 7 with value v.
    void volume(int v) { events.push_back({0, {uint8_t(0xB0 | channel), 7, uint8_t(v)}}); }
    void note(uint32_t at, uint32_t length, int key, int velocity)
    {
        events.push_back({at, {uint8_t(0x90 | channel), uint8_t(key), uint8_t(velocity)}});
        // The note-off falls at at + length with velocity 0.
        events.push_back({at + length, {uint8_t(0x80 | channel), uint8_t(key), 0}});
    }
};

std::vector<uint8_t> areaTune()
{
    const uint32_t q = 96; // ticks per beat
    const uint32_t bar = 4 * q;

    std::vector<Event> tempo = {{0, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}}}; // 120 beats per minute

    // Chords of the eight bars: A minor, F, C, G, A minor, D minor, E, A minor.
    const int roots[8] = {45, 41, 48, 43, 45, 38, 40, 45};
    const int thirds[8] = {3, 4, 4, 4, 3, 3, 4, 3};

    Part harp{0, {}};
    harp.program(46);
    harp.volume(90);
    Part bass{1, {}};
    bass.program(32);
    bass.volume(100);
    Part flute{2, {}};
    flute.program(73);
    flute.volume(80);

    for (int b = 0; b < 8; ++b) {
        uint32_t t0 = b * bar;
        // Bass plays roots[b] itself, and the harp plays 24 semitones higher. In bar 0 the root is
        // 45, so the harp starts at 69.
        int root = roots[b] + 12;
        // Semitone offsets up and back down across root, third, fifth and octaves. The third is 3
        // or 4 according to thirds[b].
        const int arpeggio[8] = {0, thirds[b], 7, 12, 7 + 12, 12, 7, thirds[b]};
        for (int k = 0; k < 8; ++k)
            harp.note(t0 + k * q / 2, q / 2, root + 12 + arpeggio[k], k == 0 ? 84 : 64);
        // Two half notes, the root and then the fifth (+7). Each is 8 ticks short so the notes
        // detach.
        bass.note(t0, q * 2 - 8, roots[b], 96);
        bass.note(t0 + 2 * q, q * 2 - 8, roots[b] + 7, 80);
    }
    // The flute's tune over bars 1 to 8 (key, start in eighths, length in eighths).
    const int melody[][3] = {
        {76, 0, 3},  {74, 3, 1},  {72, 4, 2},  {71, 6, 2},  {72, 8, 4},  {69, 12, 4}, {67, 16, 3},
        {69, 19, 1}, {71, 20, 4}, {74, 24, 6}, {72, 30, 2}, {76, 32, 3}, {77, 35, 1}, {76, 36, 2},
        {74, 38, 2}, {72, 40, 4}, {74, 44, 4}, {71, 48, 4}, {68, 52, 4}, {69, 56, 8},
    };
    for (const auto& m : melody)
        flute.note(m[1] * q / 2, m[2] * q / 2 - 6, m[0], 88);

    // The tempo track comes first, then one track for each part.
    return assetgen::midiFile(int(q), {assetgen::midiTrack(tempo), assetgen::midiTrack(harp.events),
                                       assetgen::midiTrack(bass.events), assetgen::midiTrack(flute.events)});
}

void produce(Sink& sink)
{
    const std::vector<std::pair<const char*, std::vector<double>>> samples = {
        {"SND_KICK", kick()},         {"SND_SMASH", smash()},     {"SND_SLIDE", slide()}, {"SND_SWITCH", switchClick()},
        {"SND_TELEPORT", teleport()}, {"SND_EXPLODE", explode()}, {"SND_FALL", fall()},   {"SND_SPRING", spring()},
        {"SND_DRIP", drip()},         {"SND_DOOR", doorChime()},  {"SND_TICK", tick()},
    };
    for (const auto& [name, wave] : samples)
        sink.sample(kData, name, toPcm(wave), kRate);
    // Written after the samples, so the tune's file number follows theirs.
    sink.midi(kData, "AREA_TUNE", areaTune());
}

ASSETGEN_PRODUCER("sounds", produce);

} // namespace
