#pragma once

// The asset generator: every picture, palette, font, sample and tune of the
// game is drawn or synthesised here. Each generator file registers one or more
// producers with ASSETGEN_PRODUCER; a producer hands its objects to the Sink,
// which writes the source files and a manifest that the build packs into
// datafiles with Allegro's dat tool (tools/pack_datafiles.sh).

#include <allegro.h>

#include <cstdint>
#include <string>
#include <vector>

namespace assetgen {

// The one palette every picture of the game is drawn with.
const RGB* gamePalette();

// Palette index helpers for the shared palette (see palette.cpp for the layout).
namespace pal {
constexpr int BLACK = 0;
constexpr int WHITE = 255;
// 14 colour ramps of 16 shades, dark to light, at 32 + 16 * ramp.
enum Ramp { GREY = 0, RED, ORANGE, YELLOW, GREEN, TEAL, CYAN, SKY, BLUE, VIOLET, PINK, BROWN, SAND, MOSS };
constexpr int shade(Ramp r, int s) { return 32 + 16 * int(r) + (s < 0 ? 0 : s > 15 ? 15 : s); }
} // namespace pal

class Sink {
public:
    explicit Sink(std::string outDir);

    // Objects packed into data/<datafile> under their NAME.
    void bitmap(const std::string& datafile, const std::string& name, BITMAP* bmp);
    void palette(const std::string& datafile, const std::string& name, const RGB* pal);
    // A glyph grid in Allegro's font format: border colour at pixel (0,0), each
    // glyph a rectangle of its own; characters from ' ' onwards.
    void font(const std::string& datafile, const std::string& name, BITMAP* grid);
    // 16-bit mono PCM.
    void sample(const std::string& datafile, const std::string& name, const std::vector<int16_t>& pcm, int rate);
    // A standard MIDI file, as bytes.
    void midi(const std::string& datafile, const std::string& name, const std::vector<uint8_t>& smf);

    const std::string& outDir() const { return outDir_; }

private:
    void record(const std::string& datafile, const char* type, const std::string& name, const std::string& file);
    std::string outDir_;
    int count_ = 0;
};

using Producer = void (*)(Sink&);
struct Registration {
    Registration(const char* name, Producer p);
};

// Helpers shared by producers.
std::vector<uint8_t> midiFile(int ticksPerBeat, const std::vector<std::vector<uint8_t>>& tracks);

} // namespace assetgen

#define ASSETGEN_CAT2(a, b) a##b
#define ASSETGEN_CAT(a, b) ASSETGEN_CAT2(a, b)
#define ASSETGEN_PRODUCER(name, fn) static ::assetgen::Registration ASSETGEN_CAT(assetgen_reg_, __LINE__)(name, fn)

namespace assetgen {
// A glyph grid for Sink::font: characters ' ' to '~', 16 to a row, each cell
// cellW x cellH, the glyph drawn by `draw` in colour 1 on colour 0 into the
// cell's sub-bitmap; colour 255 fills the space between cells. Caller owns it.
using GlyphPainter = void (*)(BITMAP* cell, int ch);
BITMAP* fontGrid(int cellW, int cellH, GlyphPainter draw);
} // namespace assetgen

namespace assetgen {
// The house style every producer draws in (style.cpp): a dark ink outline
// around each shape, light from the top left, shading from the palette ramps.
namespace style {
// The outline colour.
int ink();
// Rings every shape of `b` (non-zero pixels) with a one-pixel outline in `colour`.
void outline(BITMAP* b, int colour);
// A box from (x1, y1) to (x2, y2) in ramp `r`, face shade `face`, lit from the top left.
void litBox(BITMAP* b, int x1, int y1, int x2, int y2, pal::Ramp r, int face);
// A dithered shadow of the picture's shapes, offset by (dx, dy).
void dropShadow(BITMAP* b, int dx, int dy);
} // namespace style

// A MIDI event at an absolute tick, and a track body made of such events
// (sorted by tick, stable) with delta times, for midiFile.
struct MidiEvent {
    uint32_t tick;
    std::vector<uint8_t> bytes;
};
std::vector<uint8_t> midiTrack(std::vector<MidiEvent> events);
// Appends a MIDI variable-length quantity.
void midiVarLen(std::vector<uint8_t>& out, uint32_t v);
} // namespace assetgen

namespace assetgen {
// The composer of the game's tunes (music.cpp).
namespace music {
enum class Mode { Major, Minor, Dorian, Mixolydian };
// How the harmony part plays each bar's chord.
enum class Accompaniment { Held, Arpeggio, Stabs, Broken };
enum class BassLine { RootFifth, Halves, Walking, Waltz };
// Melodic percussion and other colour over the three main parts.
enum class ColourStyle { Bells, Sparkle, Pulse, Timpani };
struct Colour {
    int program;
    ColourStyle style;
};
// A section: one chord per bar, as scale degrees 0..6. A section whose
// melodyOf names another one repeats that one's melody bar for bar.
struct Section {
    char name;
    std::vector<int> chords;
    char melodyOf = 0;
};
struct Song {
    int beatsPerMinute;
    int beatsPerBar; // 3 or 4
    int tonic;       // MIDI key of the tonic
    Mode mode;
    std::vector<Section> sections;
    std::string form;        // the sections' names in playing order
    int lead, harmony, bass; // General MIDI programs, melodic only
    Accompaniment accompaniment;
    BassLine bassLine;
    std::vector<Colour> colours;
    unsigned seed;
    int leadShift = 0; // semitones added to the lead
};
// A standard MIDI file: a conductor track (metre, tempo, an end marker on
// the last bar line), then the lead, harmony, bass and colour tracks.
std::vector<uint8_t> compose(const Song& song);
} // namespace music
} // namespace assetgen
