// The areas' own tunes, in game.dat: one looping piece per shipped area
// (AREA_TUNE_101 ... AREA_TUNE_204), each named by its area's SOUND_MIDI line.
// Each is 32 bars in the form A A B A' with a lead, a harmony part, a bass and
// melodic percussion in instruments of their own (music.cpp composes them).
// The two worlds have a character each:
//   world 1, the Orba Temple: common time, minor and dorian keys, slow to
//     moderate tempos, woodwinds over harp, organ and strings, with tubular
//     bells, celesta, glockenspiel and timpani;
//   world 2, Spring Valley: waltz time, major and mixolydian keys (minor in
//     the two rainy areas), livelier tempos, recorder, ocarina, piccolo and
//     violin over guitars, dulcimer and accordion, with xylophone and a
//     wood-block pulse.

#include "assetgen.h"

namespace assetgen {
namespace {

using namespace music;

// Chord plans, one chord per bar, as scale degrees.
const std::vector<Section> kMinor = {
    {'A', {0, 5, 3, 4, 0, 6, 2, 4}},
    {'B', {5, 6, 2, 5, 3, 6, 4, 4}},
    {'a', {0, 5, 3, 4, 0, 6, 4, 0}, 'A'},
};
const std::vector<Section> kDorian = {
    {'A', {0, 3, 0, 3, 5, 6, 4, 4}},
    {'B', {2, 3, 6, 0, 5, 3, 1, 4}},
    {'a', {0, 3, 0, 3, 5, 6, 3, 0}, 'A'},
};
const std::vector<Section> kMajor = {
    {'A', {0, 5, 3, 4, 0, 5, 1, 4}},
    {'B', {3, 4, 2, 5, 3, 0, 1, 4}},
    {'a', {0, 5, 3, 4, 0, 3, 4, 0}, 'A'},
};
const std::vector<Section> kMixolydian = {
    {'A', {0, 6, 3, 0, 0, 6, 4, 4}},
    {'B', {3, 3, 0, 0, 6, 6, 4, 4}},
    {'a', {0, 6, 3, 0, 0, 6, 3, 0}, 'A'},
};

struct AreaTune {
    const char* name;
    Song song;
};

const AreaTune kTunes[] = {
    // World 1: the Orba Temple.
    {"AREA_TUNE_101",
     {96,
      4,
      62,
      Mode::Dorian,
      kDorian,
      "AABa",
      73,
      46,
      42,
      Accompaniment::Arpeggio,
      BassLine::Halves,
      {{14, ColourStyle::Bells}},
      11}},
    {"AREA_TUNE_102",
     {88,
      4,
      60,
      Mode::Minor,
      kMinor,
      "AABa",
      68,
      19,
      32,
      Accompaniment::Held,
      BassLine::Walking,
      {{8, ColourStyle::Sparkle}},
      23}},
    {"AREA_TUNE_103",
     {100,
      4,
      57,
      Mode::Minor,
      kMinor,
      "AABa",
      75,
      48,
      35,
      Accompaniment::Held,
      BassLine::RootFifth,
      {{47, ColourStyle::Timpani}, {9, ColourStyle::Sparkle}},
      37}},
    {"AREA_TUNE_104",
     {104,
      4,
      64,
      Mode::Minor,
      kMinor,
      "AABa",
      71,
      46,
      42,
      Accompaniment::Broken,
      BassLine::Halves,
      {{14, ColourStyle::Bells}, {47, ColourStyle::Timpani}},
      41,
      -12}},
    {"AREA_TUNE_105",
     {92,
      4,
      55,
      Mode::Dorian,
      kDorian,
      "AABa",
      69,
      94,
      35,
      Accompaniment::Held,
      BassLine::Walking,
      {{8, ColourStyle::Sparkle}, {14, ColourStyle::Bells}},
      53}},
    {"AREA_TUNE_106",
     {112,
      4,
      59,
      Mode::Minor,
      kMinor,
      "AABa",
      60,
      44,
      58,
      Accompaniment::Held,
      BassLine::RootFifth,
      {{47, ColourStyle::Timpani}, {14, ColourStyle::Bells}},
      67,
      -12}},
    // World 2: Spring Valley.
    {"AREA_TUNE_201",
     {132,
      3,
      55,
      Mode::Major,
      kMajor,
      "AABa",
      74,
      24,
      45,
      Accompaniment::Arpeggio,
      BassLine::Waltz,
      {{13, ColourStyle::Sparkle}},
      71}},
    {"AREA_TUNE_202",
     {120,
      3,
      62,
      Mode::Minor,
      kMinor,
      "AABa",
      79,
      15,
      32,
      Accompaniment::Stabs,
      BassLine::Waltz,
      {{115, ColourStyle::Pulse}},
      83}},
    {"AREA_TUNE_203",
     {138,
      3,
      60,
      Mode::Mixolydian,
      kMixolydian,
      "AABa",
      72,
      21,
      58,
      Accompaniment::Stabs,
      BassLine::Waltz,
      {{13, ColourStyle::Sparkle}, {115, ColourStyle::Pulse}},
      97}},
    {"AREA_TUNE_204",
     {126,
      3,
      57,
      Mode::Minor,
      kMinor,
      "AABa",
      40,
      25,
      70,
      Accompaniment::Arpeggio,
      BassLine::Waltz,
      {{115, ColourStyle::Pulse}, {13, ColourStyle::Sparkle}},
      101}},
};

void produce(Sink& sink)
{
    for (const AreaTune& t : kTunes)
        sink.midi("game.dat", t.name, compose(t.song));
}

} // namespace
} // namespace assetgen

ASSETGEN_PRODUCER("area_music", assetgen::produce);
