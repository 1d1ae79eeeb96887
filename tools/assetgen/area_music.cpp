// The areas' own tunes, in game.dat: one short looping piece per shipped area
// (AREA_TUNE_101 ... AREA_TUNE_204), each named by its area's SOUND_MIDI line.
// Every tune is eight bars of a lead over a held chord and a bass line, in
// melodic General MIDI instruments only (the software MIDI patch set has no
// drum kit, so channel 10 is never used). The lead is a walk over the scale
// that lands on a chord tone at each strong beat; a fixed seed per tune keeps
// the generator's output the same on every run.

#include "assetgen.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace assetgen {
namespace {

using Event = MidiEvent;

struct Voice {
    int channel;
    std::vector<Event> events;
    Voice(int ch, int program, int volume) : channel(ch)
    {
        events.push_back({0, {uint8_t(0xC0 | ch), uint8_t(program)}});
        events.push_back({0, {uint8_t(0xB0 | ch), 7, uint8_t(volume)}});
    }
    void note(uint32_t at, uint32_t length, int key, int velocity)
    {
        events.push_back({at, {uint8_t(0x90 | channel), uint8_t(key), uint8_t(velocity)}});
        events.push_back({at + length, {uint8_t(0x80 | channel), uint8_t(key), 0}});
    }
};

struct Tune {
    const char* name;
    int beatsPerMinute;
    int tonic;            // MIDI key of the tonic, around middle C
    bool minor;
    int degrees[8];       // chord of each bar, as a scale degree 0..6
    int lead, pad, bass;  // General MIDI programs (melodic)
    int rhythm;           // which lead rhythm (below)
    unsigned seed;
};

// Lead rhythms over one bar of eight eighths: 1 starts a note, 0 holds or rests.
const int kRhythms[4][8] = {
    {1, 0, 1, 1, 1, 0, 1, 0},
    {1, 0, 0, 1, 1, 0, 1, 1},
    {1, 1, 1, 0, 1, 0, 0, 0},
    {1, 0, 1, 0, 1, 1, 1, 0},
};

const Tune kTunes[] = {
    {"AREA_TUNE_101", 104, 62, false, {0, 4, 5, 3, 0, 3, 4, 0}, 73, 48, 32, 0, 11},
    {"AREA_TUNE_102", 96, 60, false, {0, 5, 3, 4, 0, 5, 1, 4}, 71, 19, 33, 1, 23},
    {"AREA_TUNE_103", 112, 57, true, {0, 5, 2, 6, 0, 3, 4, 0}, 68, 48, 32, 3, 37},
    {"AREA_TUNE_104", 120, 64, true, {0, 3, 6, 2, 5, 3, 4, 0}, 24, 44, 33, 2, 41},
    {"AREA_TUNE_105", 100, 65, false, {0, 3, 4, 0, 5, 1, 4, 0}, 79, 46, 32, 0, 53},
    {"AREA_TUNE_106", 126, 62, true, {0, 6, 5, 4, 0, 6, 4, 0}, 56, 61, 58, 3, 67},
    {"AREA_TUNE_201", 88, 59, true, {0, 5, 3, 4, 0, 5, 6, 0}, 75, 94, 35, 1, 71},
    {"AREA_TUNE_202", 92, 57, true, {0, 3, 0, 4, 5, 3, 4, 0}, 8, 95, 32, 2, 83},
    {"AREA_TUNE_203", 108, 55, true, {0, 6, 5, 6, 0, 3, 4, 4}, 13, 88, 33, 0, 97},
    {"AREA_TUNE_204", 116, 60, true, {0, 5, 6, 4, 3, 5, 4, 0}, 40, 48, 42, 3, 101},
};

int scaleKey(const Tune& t, int step)
{
    static const int major[7] = {0, 2, 4, 5, 7, 9, 11};
    static const int minor[7] = {0, 2, 3, 5, 7, 8, 10};
    const int* s = t.minor ? minor : major;
    const int octave = (step >= 0 ? step / 7 : (step - 6) / 7);
    return t.tonic + 12 * octave + s[step - 7 * octave];
}

std::vector<uint8_t> compose(const Tune& t)
{
    const uint32_t q = 96; // ticks per beat
    const uint32_t eighth = q / 2;
    const uint32_t bar = 8 * eighth;
    const uint32_t usPerBeat = 60000000u / uint32_t(t.beatsPerMinute);
    std::vector<Event> tempo = {{0, {0xFF, 0x51, 0x03, uint8_t(usPerBeat >> 16),
                                     uint8_t(usPerBeat >> 8), uint8_t(usPerBeat)}}};

    Voice lead(0, t.lead, 96);
    Voice pad(1, t.pad, 60);
    Voice bass(2, t.bass, 92);

    unsigned rng = t.seed;
    auto next = [&rng]() {
        rng = rng * 1103515245u + 12345u;
        return int((rng >> 16) & 0x7FFF);
    };

    int step = 7 + t.degrees[0]; // the lead's scale step, an octave up
    for (int b = 0; b < 8; ++b) {
        const uint32_t t0 = uint32_t(b) * bar;
        const int root = t.degrees[b];
        // The chord, held over the bar.
        for (int k = 0; k < 3; ++k)
            pad.note(t0, bar - 8, scaleKey(t, root + 2 * k), 52);
        // The bass: root on beats 1 and 3, the fifth on 2 and 4.
        for (int beat = 0; beat < 4; ++beat)
            bass.note(t0 + uint32_t(beat) * q, q - 10,
                      scaleKey(t, root + (beat % 2 ? 4 : 0)) - 24, beat == 0 ? 100 : 80);
        // The lead.
        const int* rhythm = kRhythms[(t.rhythm + (b == 7 ? 2 : 0)) % 4];
        for (int e = 0; e < 8; ++e) {
            if (!rhythm[e])
                continue;
            int length = 1;
            while (e + length < 8 && !rhythm[e + length])
                ++length;
            if (e == 0 || e == 4) {
                // A chord tone on the strong beats: the nearest one to the walk.
                int best = step, bestDistance = 99;
                for (int k = -7; k <= 7; ++k) {
                    const int candidate = step + k;
                    const int degree = ((candidate - root) % 7 + 7) % 7;
                    if ((degree == 0 || degree == 2 || degree == 4) && std::abs(k) < bestDistance) {
                        best = candidate;
                        bestDistance = std::abs(k);
                    }
                }
                step = best;
            } else {
                step += (next() % 5) - 2;
            }
            step = std::max(5, std::min(15, step));
            if (b == 7 && e >= 4)
                step = 7; // home to the tonic at the end of the loop
            lead.note(t0 + uint32_t(e) * eighth, uint32_t(length) * eighth - 8, scaleKey(t, step),
                      e == 0 ? 100 : 84);
        }
    }
    return midiFile(int(q), {midiTrack(tempo), midiTrack(lead.events), midiTrack(pad.events), midiTrack(bass.events)});
}

void produce(Sink& sink)
{
    for (const Tune& t : kTunes)
        sink.midi("game.dat", t.name, compose(t));
}

} // namespace
} // namespace assetgen

ASSETGEN_PRODUCER("area_music", assetgen::produce);
