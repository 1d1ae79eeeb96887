// The composer behind the game's tunes: a song is a few sections of chords (one
// chord per bar) played in a form such as "AABa", with a lead that develops a
// two-bar motif over the chords, a harmony part (held chords, arpeggios,
// off-beat stabs or broken chords), a bass line and, optionally, melodic
// percussion (bells, celesta sparkle, wood-block pulse, timpani). Each part has
// a channel and an instrument of its own; channel 10, the drum kit, is never
// used (the software MIDI patch set has none). A fixed seed per song keeps the
// output the same on every run.

#include "assetgen.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>

namespace assetgen {
namespace music {
namespace {

const uint32_t kBeat = 96; // ticks per quarter note
const uint32_t kEighth = kBeat / 2;

const int kScales[4][7] = {
    {0, 2, 4, 5, 7, 9, 11}, // major
    {0, 2, 3, 5, 7, 8, 10}, // natural minor
    {0, 2, 3, 5, 7, 9, 10}, // dorian
    {0, 2, 4, 5, 7, 9, 10}, // mixolydian
};

struct Part {
    int channel;
    std::vector<MidiEvent> events;
    Part(int ch, int program, int volume, int pan) : channel(ch)
    {
        events.push_back({0, {uint8_t(0xC0 | ch), uint8_t(program)}});
        events.push_back({0, {uint8_t(0xB0 | ch), 7, uint8_t(volume)}});
        events.push_back({0, {uint8_t(0xB0 | ch), 10, uint8_t(pan)}});
    }
    void note(uint32_t at, uint32_t length, int key, int velocity)
    {
        key = std::max(24, std::min(108, key));
        velocity = std::max(1, std::min(127, velocity));
        events.push_back({at, {uint8_t(0x90 | channel), uint8_t(key), uint8_t(velocity)}});
        events.push_back({at + length, {uint8_t(0x80 | channel), uint8_t(key), 0}});
    }
};

class Composer {
public:
    explicit Composer(const Song& s) : s_(s), eighths_(2 * s.beatsPerBar), bar_(uint32_t(eighths_) * kEighth) {}

    std::vector<uint8_t> compose()
    {
        const uint32_t usPerBeat = 60000000u / uint32_t(s_.beatsPerMinute);
        std::vector<MidiEvent> conductor = {
            {0, {0xFF, 0x58, 0x04, uint8_t(s_.beatsPerBar), 2, 24, 8}},
            {0, {0xFF, 0x51, 0x03, uint8_t(usPerBeat >> 16), uint8_t(usPerBeat >> 8), uint8_t(usPerBeat)}},
        };
        Part lead(0, s_.lead, 104, 64);
        Part harmony(1, s_.harmony, 76, 44);
        Part bass(2, s_.bass, 100, 70);
        std::vector<Part> colours;
        for (size_t i = 0; i < s_.colours.size(); ++i)
            colours.emplace_back(3 + int(i), s_.colours[i].program, 80, i % 2 ? 30 : 96);

        uint32_t at = 0;
        for (size_t k = 0; k < s_.form.size(); ++k) {
            const Section& sec = section(s_.form[k]);
            const bool last = k + 1 == s_.form.size();
            const std::vector<Note> line = melody(sec);
            const int lift = sec.name != 'A' && sec.name != 'a' ? 8 : 0;
            for (const Note& n : line)
                lead.note(at + n.at, n.length, n.key + s_.leadShift, n.velocity + lift);
            for (size_t b = 0; b < sec.chords.size(); ++b) {
                const uint32_t t0 = at + uint32_t(b) * bar_;
                const int root = sec.chords[b];
                const int next = b + 1 < sec.chords.size() ? sec.chords[b + 1] : -1;
                playHarmony(harmony, t0, root, lift);
                playBass(bass, t0, root, next, lift);
                for (size_t c = 0; c < s_.colours.size(); ++c)
                    playColour(colours[c], s_.colours[c].style, t0, root, int(b), int(sec.chords.size()), sec, line, at,
                               last);
            }
            at += uint32_t(sec.chords.size()) * bar_;
        }
        // A marker at the very end, so that the loop lasts whole bars, and
        // no note rings past it.
        conductor.push_back({at, {0xFF, 0x06, 0x03, 'e', 'n', 'd'}});
        for (Part* p : {&lead, &harmony, &bass})
            endBy(*p, at);
        for (Part& c : colours)
            endBy(c, at);

        std::vector<std::vector<uint8_t>> tracks = {midiTrack(conductor), midiTrack(lead.events),
                                                    midiTrack(harmony.events), midiTrack(bass.events)};
        for (Part& c : colours)
            tracks.push_back(midiTrack(c.events));
        return midiFile(int(kBeat), tracks);
    }

private:
    static void endBy(Part& p, uint32_t end)
    {
        for (MidiEvent& e : p.events)
            e.tick = std::min(e.tick, end);
    }

    // A bass key: never below the low A of a bass's usual range.
    int bassKey(int step, int root) const
    {
        int k = key(step, root);
        while (k < 33)
            k += 12;
        return k;
    }

    struct Note {
        uint32_t at, length;
        int key, velocity;
        int step; // scale step of the lead (0 = tonic below the lead's octave)
    };

    const Section& section(char name) const
    {
        for (const Section& sec : s_.sections)
            if (sec.name == name)
                return sec;
        return s_.sections.front();
    }

    // The key of scale step `step` over the chord on degree `root`: in minor,
    // the leading tone is raised over the dominant chord.
    int key(int step, int root) const
    {
        const int* scale = kScales[int(s_.mode)];
        const int octave = step >= 0 ? step / 7 : (step - 6) / 7;
        const int degree = step - 7 * octave;
        int k = s_.tonic + 12 * octave + scale[degree];
        if (s_.mode == Mode::Minor && ((root % 7) + 7) % 7 == 4 && degree == 6)
            k += 1;
        return k;
    }

    static bool chordTone(int step, int root)
    {
        const int d = ((step - root) % 7 + 7) % 7;
        return d == 0 || d == 2 || d == 4;
    }

    static int nearestChordTone(int step, int root, int bias)
    {
        for (int k = 0; k <= 3; ++k) {
            if (chordTone(step + k * bias, root))
                return step + k * bias;
            if (chordTone(step - k * bias, root))
                return step - k * bias;
        }
        return step;
    }

    // The lead of one section. The random stream depends only on the song's
    // seed and the letter the section's melody is based on, so a variant
    // section ("a" of "A") repeats its model bar for bar over the same chords
    // and differs where its chords or its cadence differ.
    std::vector<Note> melody(const Section& sec) const
    {
        const char model = sec.melodyOf ? sec.melodyOf : sec.name;
        unsigned rng = s_.seed * 2654435761u + unsigned(model) * 40503u;
        auto next = [&rng]() {
            rng = rng * 1103515245u + 12345u;
            return int((rng >> 16) & 0x7FFF);
        };
        static const char* const kFour[] = {"x-x-x-x-", "x-xxx-x-", "x--xx-x-", "x-x-x---",
                                            "xxx-x-x-", "x--x--x-", "x-.xx-x-", "x-x-xxx-"};
        static const char* const kThree[] = {"x-x-x-", "x--xx-", "x-xxx-", "x---x-", "xxx-x-", "x-x--x"};
        const bool three = s_.beatsPerBar == 3;
        const int patterns = three ? 6 : 8;
        auto pattern = [&](int i) { return three ? kThree[i % patterns] : kFour[i % patterns]; };

        // The motif: two bars of rhythm and a contour of scale steps.
        const int rhythmA = next() % patterns, rhythmB = next() % patterns;
        static const int kSteps[] = {1, -1, 1, -1, 2, -2, 0, 1, -1, 3, -2, 2};
        std::vector<int> contour(2 * eighths_);
        for (int& c : contour)
            c = kSteps[next() % 12];
        const int variantRhythm = next() % patterns;

        std::vector<Note> notes;
        const int bars = int(sec.chords.size());
        const int centre = 9; // scale steps above the tonic an octave down: the lead's middle
        static const int kArc[] = {0, 2, 3, 1, 0, 2, 1, 0};
        int step = centre;
        for (int b = 0; b < bars; ++b) {
            const int root = sec.chords[b];
            const bool cadence = b == bars - 1;
            const uint32_t t0 = uint32_t(b) * bar_;
            if (cadence) {
                // The phrase ends on a long chord tone: the tonic when the
                // section closes on the tonic chord.
                int target = root % 7 == 0 ? 7 : nearestChordTone(step, root, 1);
                if (root % 7 == 0 && std::abs(step - 14) < std::abs(step - 7))
                    target = 14;
                const uint32_t len = three ? bar_ - 16 : 4 * kEighth + kEighth * 2;
                notes.push_back({t0, len, key(target, root), 92, target});
                step = target;
                continue;
            }
            if (b % 2 == 0)
                step = nearestChordTone(centre + kArc[(b / 2) % 8], root, 1);
            const char* rhythm = pattern(b % 4 == 2 ? variantRhythm : (b % 2 ? rhythmB : rhythmA));
            const bool invert = b % 8 >= 4 && b % 8 < 6;
            for (int e = 0; e < eighths_; ++e) {
                if (rhythm[e] != 'x')
                    continue;
                int length = 1;
                while (e + length < eighths_ && rhythm[e + length] == '-')
                    ++length;
                const int delta = contour[(b % 2) * eighths_ + e];
                if (!(e == 0 && b % 2 == 0))
                    step += invert ? -delta : delta;
                const bool strong = e == 0 || (!three && e == 4);
                if (strong)
                    step = nearestChordTone(step, root, delta >= 0 ? 1 : -1);
                if (step < centre - 4)
                    step += 2;
                if (step > centre + 6)
                    step -= 2;
                const uint32_t len = uint32_t(length) * kEighth - 6;
                const int velocity = e == 0 ? 96 : strong ? 88 : 78;
                notes.push_back({t0 + uint32_t(e) * kEighth, len, key(step, root), velocity, step});
            }
        }
        return notes;
    }

    // The chord of degree `root` as scale steps around the tonic.
    int chordBase(int root) const { return root >= 4 ? root - 7 : root; }

    void playHarmony(Part& p, uint32_t t0, int root, int lift) const
    {
        const int base = chordBase(root);
        const int v = 58 + lift / 2;
        switch (s_.accompaniment) {
        case Accompaniment::Held:
            for (int k = 0; k < 3; ++k)
                p.note(t0, bar_ - 8, key(base + 2 * k, root), v);
            break;
        case Accompaniment::Arpeggio: {
            static const int kUp[] = {0, 2, 4, 7, 9, 7, 4, 2};
            for (int e = 0; e < eighths_; ++e)
                p.note(t0 + uint32_t(e) * kEighth, kEighth * 2 - 8, key(base + kUp[e % 8], root), e == 0 ? v + 10 : v);
            break;
        }
        case Accompaniment::Stabs:
            for (int beat = 1; beat < s_.beatsPerBar; ++beat) {
                if (s_.beatsPerBar == 4 && beat == 2)
                    continue;
                for (int k = 0; k < 3; ++k)
                    p.note(t0 + uint32_t(beat) * kBeat, kBeat - 20, key(base + 2 * k, root), v);
            }
            break;
        case Accompaniment::Broken: {
            static const int kBroken[] = {0, 4, 2, 4};
            for (int beat = 0; beat < s_.beatsPerBar; ++beat)
                p.note(t0 + uint32_t(beat) * kBeat, kBeat - 10, key(base + kBroken[beat % 4], root),
                       beat == 0 ? v + 8 : v);
            break;
        }
        }
    }

    void playBass(Part& p, uint32_t t0, int root, int next, int lift) const
    {
        const int r = root % 7 - 14; // two octaves under the tonic's scale
        const int v = 92 + lift / 2;
        switch (s_.bassLine) {
        case BassLine::RootFifth:
            for (int beat = 0; beat < s_.beatsPerBar; ++beat)
                p.note(t0 + uint32_t(beat) * kBeat, kBeat - 12, bassKey(r + (beat % 2 ? 4 : 0), root),
                       beat == 0 ? v + 8 : v - 8);
            break;
        case BassLine::Halves:
            p.note(t0, 2 * kBeat - 12, bassKey(r, root), v + 6);
            p.note(t0 + 2 * kBeat, uint32_t(s_.beatsPerBar - 2) * kBeat - 12, bassKey(r + 4 - 7, root), v - 6);
            break;
        case BassLine::Walking: {
            // Root, third and fifth, then the scale step next to the next
            // bar's root, approached from the side the line comes from.
            const int target = (next < 0 ? 0 : next % 7) - 14;
            const int approach = target > r + 2 ? target - 1 : target + 1;
            for (int beat = 0; beat < s_.beatsPerBar; ++beat) {
                const int step = beat == s_.beatsPerBar - 1 ? approach : r + 2 * beat;
                p.note(t0 + uint32_t(beat) * kBeat, kBeat - 10, bassKey(step, root), beat == 0 ? v + 6 : v - 6);
            }
            break;
        }
        case BassLine::Waltz:
            p.note(t0, 2 * kBeat - 10, bassKey(r, root), v + 6);
            p.note(t0 + 2 * kBeat, kBeat - 16, bassKey(r + 4 - 7, root), v - 12);
            break;
        }
    }

    void playColour(Part& p, ColourStyle style, uint32_t t0, int root, int b, int bars, const Section& sec,
                    const std::vector<Note>& line, uint32_t sectionStart, bool lastSection) const
    {
        switch (style) {
        case ColourStyle::Bells:
            // A bell on the tonic or the chord's root at the start of each
            // four-bar phrase, and one at the end of the song.
            if (b % 4 == 0)
                p.note(t0, bar_ * 2, key(root % 7, root), 70);
            if (lastSection && b == bars - 1)
                p.note(t0 + uint32_t(s_.beatsPerBar - 1) * kBeat, bar_, key(7, 0), 64);
            break;
        case ColourStyle::Sparkle:
            // An octave above the lead's strong notes, in the second half of
            // every section and all through the B sections.
            if (b >= bars / 2 || sec.name != 'A')
                for (const Note& n : line)
                    if (n.at >= uint32_t(b) * bar_ && n.at < uint32_t(b + 1) * bar_ &&
                        (n.at - uint32_t(b) * bar_) % kBeat == 0)
                        p.note(sectionStart + n.at, kBeat, n.key + s_.leadShift + 12, 60);
            break;
        case ColourStyle::Pulse:
            // A soft tick on every beat, the first beat higher and louder.
            for (int beat = 0; beat < s_.beatsPerBar; ++beat)
                p.note(t0 + uint32_t(beat) * kBeat, kBeat / 2, beat == 0 ? 79 : 72, beat == 0 ? 78 : 54);
            break;
        case ColourStyle::Timpani:
            // Tonic and dominant strokes (an octave under middle C and the
            // fifth below it) on every other downbeat, and a short roll on
            // the dominant into every section's last bar.
            if (b == bars - 1) {
                for (int k = 0; k < 4; ++k)
                    p.note(t0 - kBeat + uint32_t(k) * (kBeat / 4), kBeat / 4 - 2, key(-10, 4), 56 + 8 * k);
                p.note(t0, kBeat * 2, key(root % 7 == 4 ? -10 : -7, root), 100);
            } else if (b % 2 == 0) {
                p.note(t0, kBeat, key(root % 7 == 4 ? -10 : -7, root), 84);
            }
            break;
        }
    }

    const Song& s_;
    const int eighths_;
    const uint32_t bar_;
};

} // namespace

std::vector<uint8_t> compose(const Song& song) { return Composer(song).compose(); }

} // namespace music
} // namespace assetgen
