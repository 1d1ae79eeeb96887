// The shipped tunes, read from the packed datafiles: the title's and the world
// map's last at least 32 bars and 40 seconds, every area's at least 30
// seconds; each has a melody, a harmony part and a bass in instruments of
// their own, never the drum channel, and only instruments the MIDI patch set
// holds; the two worlds sound different (their own metre and lead
// instruments).

#include <gtest/gtest.h>

#include <allegro.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_env.h"

namespace fs = std::filesystem;

namespace {

// What the test reads out of a standard MIDI file's tracks.
struct TuneFacts {
    // Largest tick reached by any event in any track, so a trailing rest before end-of-track
    // counts toward the length.
    uint32_t endTick = 0;
    double seconds = 0;
    double bars = 0;
    // Numerator of the last time-signature meta event met while reading the tracks; stays 4 when
    // the tune has none.
    int beatsPerBar = 4;
    std::map<int, int> program;    // channel -> last program
    std::map<int, int> notes;      // channel -> note-ons
    std::map<int, double> meanKey; // channel -> mean key of its notes
    // Set by any sounding note on channel 9, the General MIDI drum channel when counted from zero.
    bool drumChannel = false;
    // Set when a track ends in the middle of an event or a data byte comes with no status before
    // it; that track's reading stops there.
    bool damaged = false;
};

// Reads the tracks of Allegro's MIDI object. Bounded by each track's length.
TuneFacts readTune(const MIDI* midi)
{
    TuneFacts f;
    // Tempo events are gathered from all tracks and sorted afterwards, because they may sit in any
    // track and appear in any order.
    std::vector<std::pair<uint32_t, uint32_t>> tempos; // tick, microseconds per beat
    std::map<int, long> keySum;
    for (int t = 0; t < MIDI_TRACKS; ++t) {
        const unsigned char* d = midi->track[t].data;
        const int len = midi->track[t].len;
        if (!d || len <= 0)
            continue;
        // Running status is kept per track and starts empty for each one.
        int i = 0, status = 0;
        uint32_t tick = 0;
        // Reads a MIDI variable-length number, seven bits per byte, with the high bit meaning
        // another byte follows; for example 0x81 0x00 gives 128. It fails when the data runs out
        // or a fifth byte would be needed.
        auto varLen = [&](uint32_t& v) {
            v = 0;
            for (int n = 0; n < 4; ++n) {
                if (i >= len)
                    return false;
                const unsigned char b = d[i++];
                v = (v << 7) | (b & 0x7F);
                if (!(b & 0x80))
                    return true;
            }
            return false;
        };
        while (i < len) {
            uint32_t delta;
            if (!varLen(delta)) {
                f.damaged = true;
                break;
            }
            tick += delta;
            if (i >= len) {
                f.damaged = true;
                break;
            }
            // Meta event: 0xFF, a type byte, a variable length, then that many data bytes.
            if (d[i] == 0xFF) {
                if (i + 1 >= len) {
                    f.damaged = true;
                    break;
                }
                const int type = d[i + 1];
                i += 2;
                uint32_t n;
                if (!varLen(n) || i + int(n) > len) {
                    f.damaged = true;
                    break;
                }
                // Set-tempo carries three big-endian bytes of microseconds per beat; for example
                // 0x07 0xA1 0x20 is 500000.
                if (type == 0x51 && n == 3)
                    tempos.push_back({tick, uint32_t(d[i] << 16 | d[i + 1] << 8 | d[i + 2])});
                if (type == 0x58 && n >= 1)
                    f.beatsPerBar = d[i];
                i += int(n);
                f.endTick = std::max(f.endTick, tick);
                // End-of-track ends this track even if bytes follow, after its tick has already
                // counted toward endTick.
                if (type == 0x2F)
                    break;
                continue;
            }
            // System-exclusive events are skipped by their stated length.
            if (d[i] == 0xF0 || d[i] == 0xF7) {
                ++i;
                uint32_t n;
                if (!varLen(n) || i + int(n) > len) {
                    f.damaged = true;
                    break;
                }
                i += int(n);
                continue;
            }
            // A byte without the high bit reuses the previous status (running status), so no byte
            // is consumed here.
            if (d[i] & 0x80)
                status = d[i++];
            if (!(status & 0x80)) {
                f.damaged = true;
                break;
            }
            const int kind = status & 0xF0, channel = status & 0x0F;
            // Program change and channel pressure take one data byte; the other channel messages
            // take two.
            const int size = kind == 0xC0 || kind == 0xD0 ? 1 : 2;
            if (i + size > len) {
                f.damaged = true;
                break;
            }
            if (kind == 0xC0)
                f.program[channel] = d[i];
            // A note-on with velocity 0 acts as a note-off, so it is neither counted nor averaged.
            if (kind == 0x90 && d[i + 1] > 0) {
                ++f.notes[channel];
                keySum[channel] += d[i];
                if (channel == 9)
                    f.drumChannel = true;
            }
            i += size;
            f.endTick = std::max(f.endTick, tick);
        }
    }
    for (auto [channel, n] : f.notes)
        f.meanKey[channel] = double(keySum[channel]) / n;
    // Time through the tempo map.
    std::sort(tempos.begin(), tempos.end());
    // Before any tempo event the MIDI default of 500000 microseconds per beat applies, which is
    // 120 beats a minute.
    uint32_t at = 0, usPerBeat = 500000;
    // A zero or negative division is treated as 1 so the divisions below stay finite.
    const double division = midi->divisions > 0 ? midi->divisions : 1;
    for (auto [tick, us] : tempos) {
        // Tempo changes after the last event add no time.
        if (tick > f.endTick)
            break;
        // Each stretch is timed at the tempo in force before the change; for example 960 ticks at
        // 480 divisions and 500000 microseconds per beat gives 1 second.
        f.seconds += (tick - at) / division * usPerBeat / 1e6;
        at = tick;
        usPerBeat = us;
    }
    f.seconds += (f.endTick - at) / division * usPerBeat / 1e6;
    // A bar is counted as beatsPerBar divisions; for example endTick 61440 at 480 divisions in 4
    // beats gives 32 bars.
    f.bars = f.endTick / (division * (f.beatsPerBar > 0 ? f.beatsPerBar : 4));
    return f;
}

std::string readText(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class TunesTest : public testing::Test {
protected:
    // Datafiles are loaded once for the whole suite and stay loaded until TearDownTestSuite
    // unloads them.
    static void SetUpTestSuite()
    {
        for (const char* name : {"title.dat", "map.dat", "game.dat"}) {
            DATAFILE* d = load_datafile((treeDir() + "/data/" + name).c_str());
            ASSERT_NE(d, nullptr) << name;
            datafiles()[name] = d;
        }
        // The instruments of the patch set, by General MIDI program.
        DATAFILE* patches = load_datafile((treeDir() + "/data/patches.dat").c_str());
        if (patches) {
            for (DATAFILE* o = patches; o->type != DAT_END; ++o) {
                const std::string n = get_datafile_property(o, DAT_NAME);
                int program = -1;
                // Takes the number after the "Tone_000/" prefix of an object's name as its General
                // MIDI program; names that do not match are skipped.
                if (std::sscanf(n.c_str(), "Tone_000/%d_", &program) == 1)
                    patchPrograms().insert(program);
            }
            unload_datafile(patches);
        }
    }
    static void TearDownTestSuite()
    {
        for (auto& [name, d] : datafiles())
            unload_datafile(d);
        datafiles().clear();
    }
    static std::map<std::string, DATAFILE*>& datafiles()
    {
        // Function-local statics hold the suite's shared state between the static setup, the tests
        // and the teardown.
        static std::map<std::string, DATAFILE*> m;
        return m;
    }
    static std::set<int>& patchPrograms()
    {
        static std::set<int> s;
        return s;
    }
    static const MIDI* tune(const std::string& datafile, const std::string& name)
    {
        // Looking up an unknown datafile name inserts a null entry; the null check in the loop
        // then makes the lookup return nullptr.
        DATAFILE* d = datafiles()[datafile];
        for (DATAFILE* o = d; o && o->type != DAT_END; ++o)
            if (o->type == DAT_MIDI && name == get_datafile_property(o, DAT_NAME))
                return static_cast<const MIDI*>(o->dat);
        return nullptr;
    }
    // At least three voices: the melody on the first channel, a bass (the
    // lowest voice) an octave or more under it, and at least one more; each
    // channel in an instrument of its own that the patch set holds.
    static void expectVoices(const std::string& name, const TuneFacts& f)
    {
        EXPECT_FALSE(f.damaged) << name;
        EXPECT_FALSE(f.drumChannel) << name << " uses the drum channel, which the patch set lacks";
        // A failed ASSERT here returns only from this helper; the calling test goes on with its
        // next tune.
        ASSERT_GE(f.notes.size(), 3u) << name << ": fewer than three voices";
        std::set<int> programs;
        for (auto [channel, n] : f.notes) {
            ASSERT_TRUE(f.program.count(channel)) << name << ": channel " << channel << " has no instrument";
            const int p = f.program.at(channel);
            // insert reports false when another channel already uses this program, which fails the
            // check that each voice has an instrument of its own.
            EXPECT_TRUE(programs.insert(p).second) << name << ": program " << p << " on two voices";
            if (!patchPrograms().empty()) {
                EXPECT_TRUE(patchPrograms().count(p)) << name << ": program " << p << " is not in the patch set";
            }
            EXPECT_GE(n, 8) << name << ": channel " << channel << " hardly plays";
        }
        // Starts above any MIDI key (0 to 127), so the first channel's mean always replaces it.
        double low = 200;
        for (auto [channel, key] : f.meanKey)
            low = std::min(low, key);
        ASSERT_TRUE(f.meanKey.count(0)) << name << ": no melody on the first channel";
        // Twelve keys make an octave, so the melody's mean must be at least an octave above the
        // lowest channel's mean.
        EXPECT_GE(f.meanKey.at(0) - low, 12.0) << name << ": the melody does not stand an octave over the bass";
        EXPECT_LT(low, 52.0) << name << ": no bass";
    }
    // The melody is on the first channel.
    static int leadProgram(const TuneFacts& f) { return f.program.count(0) ? f.program.at(0) : -1; }
};

void report(const std::string& name, const TuneFacts& f)
{
    std::printf("%s: %.1f bars of %d/4, %.1f s, programs", name.c_str(), f.bars, f.beatsPerBar, f.seconds);
    for (auto [channel, n] : f.notes)
        std::printf(" %d", f.program.count(channel) ? f.program.at(channel) : -1);
    std::printf("\n");
}

TEST_F(TunesTest, TitleAndMapTunesAreLongWithThreeVoices)
{
    ASSERT_FALSE(patchPrograms().empty()) << "no patch set in the tree";
    for (auto [datafile, name] : {std::pair<const char*, const char*>{"title.dat", "TITLE_TUNE"},
                                  std::pair<const char*, const char*>{"map.dat", "MAP_TUNE"}}) {
        const MIDI* m = tune(datafile, name);
        ASSERT_NE(m, nullptr) << name;
        const TuneFacts f = readTune(m);
        report(name, f);
        EXPECT_GE(f.bars, 32.0) << name;
        EXPECT_GE(f.seconds, 40.0) << name;
        expectVoices(name, f);
    }
}

TEST_F(TunesTest, EveryAreaTuneLastsHalfAMinuteWithThreeVoicesAndEachWorldHasItsOwnSound)
{
    // Keyed by world, the first digit of the area's file name; for example "205.lvl" belongs to
    // world 2.
    std::map<int, std::set<int>> metres, leads; // by world
    int areas = 0;
    for (const auto& e : fs::directory_iterator(fs::path(SOURCE_DIR) / "assets/data")) {
        const std::string file = e.path().filename().string();
        if (e.path().extension() != ".lvl" || file[0] < '1' || file[0] > '9')
            continue;
        std::istringstream in(readText(e.path()));
        std::string w, tuneName;
        // Only the first SOUND_MIDI= entry of an area is taken as its tune.
        while (in >> w)
            if (w == "SOUND_MIDI=" && in >> tuneName)
                break;
        ASSERT_FALSE(tuneName.empty()) << file << " names no tune";
        const MIDI* m = tune("game.dat", tuneName);
        ASSERT_NE(m, nullptr) << tuneName;
        const TuneFacts f = readTune(m);
        report(tuneName, f);
        EXPECT_GE(f.seconds, 30.0) << tuneName;
        expectVoices(tuneName, f);
        const int world = file[0] - '0';
        metres[world].insert(f.beatsPerBar);
        leads[world].insert(leadProgram(f));
        ++areas;
    }
    ASSERT_GE(areas, 2);
    // Exactly two worlds must ship areas for the metre and lead comparison below to apply.
    ASSERT_EQ(metres.size(), 2u);
    // Within a world one metre; the worlds' metres and lead instruments differ.
    EXPECT_EQ(metres[1].size(), 1u);
    EXPECT_EQ(metres[2].size(), 1u);
    // With one metre per world, comparing the first entries compares the two worlds' metres.
    EXPECT_NE(*metres[1].begin(), *metres[2].begin());
    // Every lead program heard in world 1 must be absent from world 2's leads.
    for (int p : leads[1])
        EXPECT_FALSE(leads[2].count(p)) << "lead program " << p << " in both worlds";
}

} // namespace
