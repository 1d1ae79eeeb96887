/*
 * Writes each generated asset to its own file in the output directory and appends a line naming
 * the datafile, object type, object name and file to manifest.txt, which the constructor empties
 * first. Every writer takes the next value of count_ for its file name, so files are numbered
 * obj0, obj1 and so on in call order across all types within one Sink. A failed write throws
 * std::runtime_error before record runs, so no manifest line is written for it. The MIDI helpers
 * build Standard MIDI File bytes: midiTrack turns timed events into a delta-timed track body, and
 * midiFile wraps the bodies in header and track chunks.
 */
#include "assetgen.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace assetgen {

namespace {
// Little-endian, as WAV fields require: 0x1234 is written as 0x34 then 0x12.
void put16(std::ofstream& o, uint16_t v)
{
    o.put(char(v & 0xFF));
    o.put(char(v >> 8));
}
void put32(std::ofstream& o, uint32_t v)
{
    put16(o, uint16_t(v & 0xFFFF));
    put16(o, uint16_t(v >> 16));
}
} // namespace

Sink::Sink(std::string outDir) : outDir_(std::move(outDir))
{
    // The temporary stream is opened and closed in this statement. Truncating here keeps a run's
    // manifest free of earlier runs' lines, since record only appends.
    std::ofstream(outDir_ + "/manifest.txt", std::ios::trunc);
}

void Sink::record(const std::string& datafile, const char* type, const std::string& name, const std::string& file)
{
    // Reopening in append mode on each call keeps the lines in call order. The file closes when m
    // leaves scope.
    std::ofstream m(outDir_ + "/manifest.txt", std::ios::app);
    m << datafile << ' ' << type << ' ' << name << ' ' << file << '\n';
}

void Sink::bitmap(const std::string& datafile, const std::string& name, BITMAP* bmp)
{
    // count_ advances even when the write then fails, so a number can be skipped.
    std::string file = "obj" + std::to_string(count_++) + ".bmp";
    PALETTE p;
    // Saving with the game palette keeps the pixel indices tied to the game's colours.
    for (int i = 0; i < 256; ++i)
        p[i] = gamePalette()[i];
    if (save_bitmap((outDir_ + "/" + file).c_str(), bmp, p) != 0)
        throw std::runtime_error("cannot write " + file);
    record(datafile, "BMP", name, file);
}

void Sink::palette(const std::string& datafile, const std::string& name, const RGB* pal)
{
    // dat grabs a palette from a picture: a 1x1 picture carries it.
    std::string file = "obj" + std::to_string(count_++) + ".bmp";
    // The single pixel is index 0; only the palette stored with the picture matters.
    BITMAP* b = create_bitmap_ex(8, 1, 1);
    clear_to_color(b, 0);
    PALETTE p;
    for (int i = 0; i < 256; ++i)
        p[i] = pal[i];
    int r = save_bitmap((outDir_ + "/" + file).c_str(), b, p);
    // Freed before the result is checked, so the bitmap is released on failure too.
    destroy_bitmap(b);
    if (r != 0)
        throw std::runtime_error("cannot write " + file);
    record(datafile, "PAL", name, file);
}

void Sink::font(const std::string& datafile, const std::string& name, BITMAP* grid)
{
    std::string file = "obj" + std::to_string(count_++) + ".pcx";
    PALETTE p;
    for (int i = 0; i < 256; ++i)
        p[i] = gamePalette()[i];
    if (save_bitmap((outDir_ + "/" + file).c_str(), grid, p) != 0)
        throw std::runtime_error("cannot write " + file);
    record(datafile, "FONT", name, file);
}

void Sink::sample(const std::string& datafile, const std::string& name, const std::vector<int16_t>& pcm, int rate)
{
    std::string file = "obj" + std::to_string(count_++) + ".wav";
    std::ofstream o(outDir_ + "/" + file, std::ios::binary);
    // Two bytes per 16-bit sample: 22050 samples give 44100 bytes.
    uint32_t bytes = uint32_t(pcm.size() * 2);
    o.write("RIFF", 4);
    // The RIFF size counts everything after its own 8 bytes: 4 for "WAVE", 24 for the fmt chunk
    // and 8 for the data chunk header, plus the data.
    put32(o, 36 + bytes);
    o.write("WAVE", 4);
    o.write("fmt ", 4);
    put32(o, 16);
    // Format 1 (PCM), then 1 channel.
    put16(o, 1);
    put16(o, 1);
    put32(o, uint32_t(rate));
    // Byte rate for mono 16-bit audio is rate × 2, and the block align that follows is 2 bytes.
    put32(o, uint32_t(rate * 2));
    put16(o, 2);
    put16(o, 16);
    o.write("data", 4);
    put32(o, bytes);
    for (int16_t s : pcm)
        put16(o, uint16_t(s));
    // Checked once after every write, so a failed open is caught here as well.
    if (!o)
        throw std::runtime_error("cannot write " + file);
    record(datafile, "SAMP", name, file);
}

void Sink::midi(const std::string& datafile, const std::string& name, const std::vector<uint8_t>& smf)
{
    std::string file = "obj" + std::to_string(count_++) + ".mid";
    std::ofstream o(outDir_ + "/" + file, std::ios::binary);
    o.write(reinterpret_cast<const char*>(smf.data()), std::streamsize(smf.size()));
    if (!o)
        throw std::runtime_error("cannot write " + file);
    record(datafile, "MIDI", name, file);
}

// The value is split into 7-bit groups, least significant first, with the high bit set on every
// group but the lowest. The groups are then pushed in reverse. Example: 200 gives buf 0x48, 0x81
// and writes 0x81 0x48. Zero writes one 0x00 byte.
void midiVarLen(std::vector<uint8_t>& out, uint32_t v)
{
    uint8_t buf[5];
    int n = 0;
    buf[n++] = v & 0x7F;
    while (v >>= 7)
        buf[n++] = uint8_t(0x80 | (v & 0x7F));
    while (n--)
        out.push_back(buf[n]);
}

std::vector<uint8_t> midiTrack(std::vector<MidiEvent> events)
{
    // A stable sort keeps the insertion order of events that share a tick, so a program change
    // added before a note at tick 0 still precedes it.
    std::stable_sort(events.begin(), events.end(),
                     [](const MidiEvent& a, const MidiEvent& b) { return a.tick < b.tick; });
    std::vector<uint8_t> out;
    uint32_t at = 0;
    for (const MidiEvent& e : events) {
        // Events are sorted, so the delta from the previous event is never negative.
        midiVarLen(out, e.tick - at);
        at = e.tick;
        out.insert(out.end(), e.bytes.begin(), e.bytes.end());
    }
    return out;
}

std::vector<uint8_t> midiFile(int ticksPerBeat, const std::vector<std::vector<uint8_t>>& tracks)
{
    // The MThd chunk has length 6 and format 1, meaning simultaneous tracks. The track count and
    // ticks per beat follow as big-endian 16-bit values.
    std::vector<uint8_t> out = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1};
    out.push_back(uint8_t(tracks.size() >> 8));
    out.push_back(uint8_t(tracks.size() & 0xFF));
    out.push_back(uint8_t(ticksPerBeat >> 8));
    out.push_back(uint8_t(ticksPerBeat & 0xFF));
    for (const auto& t : tracks) {
        std::vector<uint8_t> body = t;
        // The end-of-track meta event goes 0 ticks after the last event.
        body.insert(body.end(), {0x00, 0xFF, 0x2F, 0x00}); // end of track
        out.insert(out.end(), {'M', 'T', 'r', 'k'});
        // The big-endian chunk length includes the appended end-of-track bytes.
        uint32_t n = uint32_t(body.size());
        out.push_back(uint8_t(n >> 24));
        out.push_back(uint8_t(n >> 16));
        out.push_back(uint8_t(n >> 8));
        out.push_back(uint8_t(n));
        out.insert(out.end(), body.begin(), body.end());
    }
    return out;
}

} // namespace assetgen
