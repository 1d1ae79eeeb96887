// The datafile check in front of Allegro's loader: shipped datafiles pass, cut
// or damaged ones (and each kind of field Allegro trusts) count as "cannot be
// loaded" through the Scene, and whatever passes loads and draws safely.

#include <gtest/gtest.h>

#include <allegro.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/core/file_report.h"
#include "runtime/scene/datafile_check.h"
#include "runtime/scene/scene.h"
#include "runtime/core/flag_manager.h"
#include "support/datafile_sprites.h"
#include "support/test_env.h"

namespace fs = std::filesystem;
using datafilecheck::checkDatafile;
using datafilecheck::checkPatchSet;

namespace {

// ---- datafile bytes, written as Allegro's grabber writes them

std::string be16(int v)
{
    // Truncates to 16 bits and writes the high byte first, as the grabber does; be16(-1) gives FF
    // FF, so the fault cases can forge negative counts.
    const auto u = static_cast<uint16_t>(v);
    return std::string{char(u >> 8), char(u & 0xFF)};
}
std::string be32(int64_t v)
{
    // The cast to uint32_t makes negative values wrap: be32(-1) writes FF FF FF FF and be32(-1024)
    // writes the 32-bit two's complement. Several fault cases depend on this to produce negative
    // sizes and counts.
    const auto u = static_cast<uint32_t>(v);
    return std::string{char(u >> 24), char((u >> 16) & 0xFF), char((u >> 8) & 0xFF), char(u & 0xFF)};
}
// Little-endian, unlike the header fields, because the 15- and 16-bit run-length sprite runs below
// are built from it.
std::string le16(int v) { return std::string{char(v & 0xFF), char((v >> 8) & 0xFF)}; }
// The 32-bit little-endian form, used for the 24- and 32-bit run-length runs; uint32_t(-3) becomes
// FD FF FF FF.
std::string le32(uint32_t v)
{
    return std::string{char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24)};
}

std::string property(const std::string& type, const std::string& text, int64_t size = -2)
{
    // The default of -2 means the length of `text` is written; any other value is written as
    // given, so a stated size can disagree with the text. For example, property("NAME", "P") is
    // "propNAME", then 00 00 00 01, then "P", 13 bytes in all.
    return "prop" + type + be32(size == -2 ? int64_t(text.size()) : size) + text;
}

// One object with a NAME property. `stored`/`expanded` replace the two sizes.
std::string object(const std::string& type, const std::string& name, const std::string& payload, int64_t expanded = -2,
                   int64_t stored = -2)
{
    // Both sizes default to the real payload length; the fault cases pass a negative expanded size
    // or a stored size of 1000 for 1024 bytes.
    const int64_t n = int64_t(payload.size());
    // The stored size is written before the expanded size, and the payload follows unchanged, so
    // an overriding size never changes how many bytes follow.
    return property("NAME", name) + type + be32(stored == -2 ? n : stored) + be32(expanded == -2 ? n : expanded) +
           payload;
}

// The count comes first and, when overridden, need not match the number of objects appended; count
// 3 with one object is one of the faults.
std::string objectList(const std::vector<std::string>& objects, int64_t count = -2)
{
    // The -2 default writes the real number of objects.
    std::string s = be32(count == -2 ? int64_t(objects.size()) : count);
    for (const std::string& o : objects)
        s += o;
    return s;
}

std::string datafile(const std::vector<std::string>& objects, int64_t count = -2)
{
    // Adds the 8-byte magic to a top-level list; nested FILE objects use objectList alone, without
    // the magic.
    return "slh.ALL." + objectList(objects, count);
}

std::string bitmapData(int bits, int w, int h, size_t bytes)
{
    // Depth, width and height as big-endian 16-bit fields, then `bytes` filler bytes; because
    // `bytes` is independent of the size, a bitmap can be made one byte short.
    return be16(bits) + be16(w) + be16(h) + std::string(bytes, char(7));
}
std::string bitmapData(int bits, int w, int h)
{
    // Bytes per pixel from the depth: 8 gives 1, 15 or 16 gives 2, -32 gives 4, and any other
    // depth, 24 and 32 included, gives 3. For example, bitmapData(16, 5, 4) gets 5*4*2 = 40 bytes
    // and bitmapData(8, 3, 2) gets 6.
    const int bpp = bits == 8 ? 1 : (bits == 15 || bits == 16) ? 2 : bits == -32 ? 4 : 3;
    return bitmapData(bits, w, h, size_t(w) * h * bpp);
}

struct Glyph {
    int w, h;
};
// One font range from `start`; mono glyphs are bit-packed rows, colour ones a
// byte per pixel.
std::string fontRange(bool mono, int start, const std::vector<Glyph>& glyphs, int end = -1)
{
    // The range starts with one byte, 1 for mono and 0 for colour; the "font range format 8" fault
    // replaces only this byte.
    std::string s(1, char(mono ? 1 : 0));
    // With no `end` given, the end is start + count - 1; for example, start 32 with 95 glyphs ends
    // at 126. An explicit end of 39 for start 40 makes the "end before start" fault.
    s += be32(start) + be32(end == -1 ? start + int(glyphs.size()) - 1 : end);
    for (const Glyph& g : glyphs) {
        s += be16(g.w) + be16(g.h);
        // A mono row is rounded up to whole bytes. A 9x10 glyph takes 2*10 = 20 bytes, while a 5x7
        // colour glyph takes 35.
        const size_t bytes = mono ? size_t((g.w + 7) / 8) * g.h : size_t(g.w) * g.h;
        s += std::string(bytes, char(0x55));
    }
    return s;
}
std::string fontData(const std::vector<std::string>& ranges)
{
    // A 16-bit zero, then the range count, then the ranges; the "old fixed format" fault puts 8 in
    // the first field and the "range count -1" fault puts FF FF in the second.
    std::string s = be16(0) + be16(int(ranges.size()));
    for (const std::string& r : ranges)
        s += r;
    return s;
}
// `count` glyphs of the same size; the memory-bound faults use counts in the tens of thousands, up
// to 0x110000.
std::vector<Glyph> glyphs(int count, int w, int h) { return std::vector<Glyph>(count, Glyph{w, h}); }

std::string sampleData(int bits, int freq, int64_t length, size_t bytes)
{
    // Depth, frequency and a 32-bit length, then `bytes` filler bytes; the length and the data
    // size are set separately so that a length can overrun its data. For example, sampleData(-16,
    // 22050, 10, 40) is 10 stereo 16-bit frames, which is 40 bytes.
    return be16(bits) + be16(freq) + be32(length) + std::string(bytes, char(0x40));
}

// A MIDI object: divisions, then 32 tracks of which the first is `track`.
std::string midiData(int divisions, const std::string& track)
{
    // Only the first track has a real length and bytes. The other 31 lengths are zero, giving the
    // 32 tracks the format expects.
    std::string s = be16(divisions) + be32(int64_t(track.size())) + track;
    for (int t = 1; t < 32; ++t)
        s += be32(0);
    return s;
}
// Tempo, one note on and off (running status for the note off), end of track.
const std::string GOOD_TRACK = std::string("\x00\xFF\x51\x03\x07\xA1\x20", 7) +
                               std::string("\x00\x90\x3C\x64\x60\x3C\x00", 7) + std::string("\x00\xFF\x2F\x00", 4);

// Fills all 1024 bytes with one value. The tests accept 63 and refuse 64, and they refuse a
// palette of only 768 bytes.
std::string paletteData(int value) { return std::string(1024, char(value)); }

// The bytes of a literal, the zeros in it included.
template <size_t N>
std::string raw(const char (&bytes)[N])
{
    // N - 1 drops only the literal's terminating NUL. Building from a plain const char* would stop
    // at the first zero inside the runs.
    return std::string(bytes, N - 1);
}

// A run-length sprite: depth, width, height, the runs' size in memory, runs.
std::string rleData(int bits, int w, int h, int64_t size, const std::string& runs)
{
    // The stated size comes before the runs and is not taken from them, so the cases can state a
    // size that is larger or smaller than the runs actually given.
    return be16(bits) + be16(w) + be16(h) + be32(size) + runs;
}

// ---- running the bytes through the Scene

class DatafileCheckTest : public testing::Test {
protected:
    // Runs before each test: a fresh headless Scene for the test, with file reports quietened.
    void SetUp() override
    {
        // Every file here is refused on purpose.
        filereport::keepQuiet(true);
        // A headless Scene still has a back buffer, which drawEverything draws into.
        scene = Scene::createHeadless();
    }
    // Undoes SetUp: reports are turned back on, and the Scene and the flag manager are destroyed
    // so that the next test starts from new singletons.
    void TearDown() override
    {
        // Turned back on first, so that a later test reports refusals as usual.
        filereport::keepQuiet(false);
        Scene::destroy();
        FlagManager::destroy();
    }
    // Writes the bytes as data/check.dat and loads them through the Scene;
    // whatever loads is drawn (every bitmap blitted, every font's glyphs
    // written) and unloaded again. True when it loaded.
    bool sceneLoads(const std::string& bytes)
    {
        {
            // The inner scope closes the stream, so every byte is on disk before the Scene reads
            // the file.
            std::ofstream out("data/check.dat", std::ios::binary | std::ios::trunc);
            out << bytes;
        }
        // Detaching first means datafile() afterwards reflects only this load; a leftover datafile
        // from an earlier call would otherwise read as loaded.
        scene->attachDatafile(nullptr, "");
        scene->loadDatafile("check.dat");
        // A refused file leaves no datafile attached, which is how "cannot be loaded" is observed.
        const bool loaded = scene->datafile() != nullptr;
        if (loaded)
            drawEverything(scene->datafile());
        // Detached again so each call leaves the Scene empty for the next one.
        scene->attachDatafile(nullptr, "");
        return loaded;
    }
    void drawEverything(DATAFILE* d)
    {
        // Static storage starts zeroed, and only the first 95 entries are written, so text[95]
        // stays the terminator. The string holds the printable characters 32 through 126.
        static char text[96];
        for (int c = 0; c < 95; ++c)
            text[c] = char(32 + c);
        // Walks the array up to its DAT_END marker and recurses into nested FILE objects, so the
        // bitmaps and fonts inside them are drawn too.
        for (; d && d->type != DAT_END; ++d) {
            if (d->type == DAT_FILE)
                drawEverything(static_cast<DATAFILE*>(d->dat));
            else if (d->type == DAT_BITMAP)
                blit(static_cast<BITMAP*>(d->dat), scene->backBuffer(), 0, 0, 0, 0, 640, 480);
            else if (d->type == DAT_FONT) {
                // A background of -1 draws the glyphs without filling behind them. text_length
                // walks every glyph again to measure the string.
                textout_ex(scene->backBuffer(), static_cast<FONT*>(d->dat), text, 0, 0, 1, -1);
                text_length(static_cast<FONT*>(d->dat), text);
            } else
                drawSpriteObject(d);
        }
    }

    ScratchDir dir;
    Scene* scene = nullptr;
};

std::string readFile(const fs::path& p)
{
    // Reads the whole file in binary mode; a missing file yields an empty string.
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool checks(const std::string& bytes, std::string* why = nullptr)
{
    // Runs the in-memory check on the bytes as given; `why` receives the reason when the bytes are
    // refused.
    return checkDatafile(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), why);
}
bool patchChecks(const std::string& bytes, std::string* why = nullptr)
{
    // The same for the patch set, which has its own format and its own check.
    return checkPatchSet(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), why);
}

// The game's datafiles as the build packs them (not the patch set).
std::vector<fs::path> shippedDatafiles()
{
    // patches.dat is left out here because it is checked by checkPatchSet, not checkDatafile.
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(treeDir() + "/data"))
        if (e.path().extension() == ".dat" && e.path().filename() != "patches.dat")
            out.push_back(e.path());
    // Sorted so the files, and the random damage applied to them, come in the same order on every
    // run.
    std::sort(out.begin(), out.end());
    return out;
}

// Cut points: every `step` bytes, and around each object header start.
std::vector<size_t> cutPoints(const std::string& bytes, size_t count)
{
    std::vector<size_t> cuts;
    // At least 1, so that a file shorter than `count` still gets a cut at every byte. For 3000
    // bytes and a count of 300, it cuts every 10 bytes.
    const size_t step = std::max<size_t>(1, bytes.size() / count);
    for (size_t at = 0; at < bytes.size(); at += step)
        cuts.push_back(at);
    // Around each "prop" marker: at its start, inside it, after the marker, and at +12, just past
    // the marker, the type and the 4-byte property size. A stray "prop" inside pixel data only
    // adds more cuts.
    for (size_t at = bytes.find("prop"); at != std::string::npos; at = bytes.find("prop", at + 1))
        for (size_t d : {size_t(0), size_t(1), size_t(4), size_t(12)})
            if (at + d < bytes.size())
                cuts.push_back(at + d);
    // The cut that drops only the last byte; the file is assumed to be non-empty here. Duplicate
    // cuts are harmless.
    cuts.push_back(bytes.size() - 1);
    return cuts;
}

TEST_F(DatafileCheckTest, ShippedDatafilesPassAndLoad)
{
    const auto files = shippedDatafiles();
    // At least five datafiles, so the loop below cannot pass vacuously on an empty directory.
    ASSERT_GE(files.size(), 5u);
    for (const fs::path& p : files) {
        std::string why;
        // The file check and the Scene load must agree that each shipped file is good.
        EXPECT_TRUE(datafilecheck::checkDatafileFile(p.string(), &why)) << p << ": " << why;
        EXPECT_TRUE(sceneLoads(readFile(p))) << p;
    }
    std::string why;
    EXPECT_TRUE(datafilecheck::checkPatchSetFile(treeDir() + "/data/patches.dat", &why)) << why;
}

// A file that cannot be read whole is refused with what is wrong with it,
// before a byte of it is checked.
TEST_F(DatafileCheckTest, FilesThatCannotBeReadWholeAreRefusedWithTheReason)
{
    // Four ways a file cannot be read whole: missing, a directory, a FIFO and too large. Each is
    // expected with the exact reason string, and both file checks must fail with the same reason.
    fs::create_directories("data/folder.dat");
    // A FIFO would block a plain read, so it has to be refused because it is not a regular file.
    ASSERT_EQ(mkfifo("data/fifo.dat", 0600), 0);
    {
        std::ofstream big("data/big.dat", std::ios::binary);
    }
    // Exactly one byte over MAX_FILE_BYTES, the smallest size the check must refuse.
    fs::resize_file("data/big.dat", datafilecheck::MAX_FILE_BYTES + 1); // sparse: takes no room
    const struct {
        const char* path;
        const char* why;
    } cases[] = {
        {"data/missing.dat", "No such file or directory"},
        {"data/folder.dat", "Is a directory"},
        {"data/fifo.dat", "not a regular file"},
        {"data/big.dat", "file too large"},
    };
    // Both file checks are run on each case; `why` is cleared between them so the second
    // comparison tests the second reason only.
    for (const auto& c : cases) {
        std::string why;
        EXPECT_FALSE(datafilecheck::checkDatafileFile(c.path, &why)) << c.path;
        EXPECT_EQ(why, c.why) << c.path;
        why.clear();
        EXPECT_FALSE(datafilecheck::checkPatchSetFile(c.path, &why)) << c.path;
        EXPECT_EQ(why, c.why) << c.path;
    }
}

// Every cut of every shipped datafile: cannot be loaded. Allegro crashed on
// most of them.
TEST_F(DatafileCheckTest, TruncatedShippedDatafilesCannotBeLoaded)
{
    for (const fs::path& p : shippedDatafiles()) {
        const std::string whole = readFile(p);
        // About 300 evenly spaced cuts per file, plus those around each object header.
        for (size_t cut : cutPoints(whole, 300)) {
            const std::string part = whole.substr(0, cut);
            EXPECT_FALSE(checks(part)) << p << " cut at " << cut;
        }
        // The Scene itself, on a handful of them (every check fails the same way).
        for (size_t cut : {size_t(20), whole.size() / 2, whole.size() - 1})
            EXPECT_FALSE(sceneLoads(whole.substr(0, cut))) << p << " cut at " << cut;
    }
}

TEST_F(DatafileCheckTest, TruncatedPatchSetIsRefused)
{
    const std::string whole = readFile(treeDir() + "/data/patches.dat");
    ASSERT_FALSE(whole.empty());
    for (size_t cut : cutPoints(whole, 120))
        EXPECT_FALSE(patchChecks(whole.substr(0, cut))) << "cut at " << cut;
}

// Random damage: 64 random bytes written into a shipped datafile, and files of
// random bytes. Whatever passes the check must load and draw without fault
// (run under the sanitizers in CI).
TEST_F(DatafileCheckTest, RandomBytesNeverCrash)
{
    // A fixed seed, so every run damages the same places and a failure can be reproduced.
    std::mt19937 rng(15);
    int passed = 0, rounds = 0;
    for (const fs::path& p : shippedDatafiles()) {
        const std::string whole = readFile(p);
        for (int round = 0; round < 60; ++round, ++rounds) {
            std::string damaged = whole;
            // The upper bound whole.size() - 64 keeps all 64 damaged bytes inside the file, which
            // must therefore be at least 64 bytes long.
            const size_t at = std::uniform_int_distribution<size_t>(0, whole.size() - 64)(rng);
            for (size_t i = 0; i < 64; ++i)
                damaged[at + i] = char(rng());
            const bool ok = checks(damaged);
            passed += ok;
            // The Scene must load exactly when the check passes. A crash or sanitizer report
            // inside sceneLoads means the check let through something Allegro cannot handle.
            EXPECT_EQ(sceneLoads(damaged), ok) << p << " damaged at " << at;
        }
    }
    // Most damage lands in pixel or sample data, which loads as it is; the
    // rest is refused.
    EXPECT_GT(passed, 0);
    // Together with the line above, this shows that both outcomes occur, so neither the check nor
    // the damage is trivial.
    EXPECT_LT(passed, rounds);
    for (int round = 0; round < 200; ++round) {
        // Lengths from 0 to 4096 bytes, the empty file included.
        std::string noise(std::uniform_int_distribution<size_t>(0, 4096)(rng), '\0');
        for (char& c : noise)
            c = char(rng());
        if (round % 2)
            noise.replace(0, std::min<size_t>(8, noise.size()), "slh.ALL.");
        EXPECT_FALSE(checks(noise)) << "round " << round;
    }
}

// One refused case: a label for the failure message and the file's bytes.
struct Fault {
    const char* what;
    std::string bytes;
};

// Each kind of field that made Allegro's loader crash, hang or corrupt memory.
std::vector<Fault> faults()
{
    // Good objects reused below, so that each fault differs from a valid file in one field only.
    const std::string pal = object("PAL ", "P", paletteData(1));
    const std::string goodBitmap = object("BMP ", "B", bitmapData(8, 3, 2));
    return {
        // A 4.9 KB file declaring a 16-bit 8000x8000 bitmap (24 s and 190 MB in Allegro).
        {"huge bitmap", datafile({object("BMP ", "B", bitmapData(16, 8000, 8000, 4900))})},
        {"bitmap 65535 wide", datafile({object("BMP ", "B", bitmapData(8, 65535, 1))})},
        {"bitmap one byte short", datafile({object("BMP ", "B", bitmapData(8, 3, 2, 5))})},
        {"bitmap depth 12", datafile({object("BMP ", "B", bitmapData(12, 3, 2, 12))})},
        {"bitmap of width 0", datafile({object("BMP ", "B", bitmapData(8, 0, 2, 0))})},
        {"object count -1", datafile({goodBitmap}, -1)},
        {"object count past the end", datafile({goodBitmap}, 3)},
        {"object type 0xFFFFFFFF", datafile({property("NAME", "X") + std::string(4, '\xFF') +
                                             be32(1024) + be32(1024) + paletteData(1)})},
        {"object size past the end", datafile({property("NAME", "P") + "PAL " + be32(2000) +
                                               be32(2000) + paletteData(1)})},
        {"property size -1", datafile({property("NAME", "P", -1) + "PAL " + be32(1024) +
                                       be32(1024) + paletteData(1)})},
        {"property size past the end", datafile({property("NAME", "P", 100000) + "PAL " +
                                                 be32(1024) + be32(1024) + paletteData(1)})},
        {"compressed object", datafile({object("PAL ", "P", paletteData(1), -1024)})},
        {"sizes disagree", datafile({object("PAL ", "P", paletteData(1), -2, 1000)})},
        {"compressed file", "slh!" + datafile({pal}).substr(4)},
        {"not a datafile", "hello, world"},
        {"bytes after the last object", datafile({pal}) + "xx"},
        {"glyph width 0x8000",
         datafile({object("FONT", "F", fontData({fontRange(true, 32, {{0x8000, 1}})}))})},
        {"glyph data cut short", datafile({object("FONT", "F", fontData({fontRange(true, 32, glyphs(3, 8, 8)).substr(0, 30)}))})},
        {"font range end before start",
         datafile({object("FONT", "F", fontData({fontRange(true, 40, glyphs(1, 8, 8), 39)}))})},
        {"font range format 8",
         datafile({object("FONT", "F", fontData({"\x08" + fontRange(true, 32, glyphs(1, 8, 8)).substr(1)}))})},
        {"font of the old fixed format", datafile({object("FONT", "F", be16(8) + std::string(760, '\0'))})},
        {"font range count -1", datafile({object("FONT", "F", be16(0) + be16(-1) + fontRange(true, 32, glyphs(1, 8, 8)))})},
        {"palette entry 64", datafile({object("PAL ", "P", paletteData(64))})},
        {"palette of 768 bytes", datafile({object("PAL ", "P", std::string(768, '\1'))})},
        {"sample of 12 bits", datafile({object("SAMP", "S", sampleData(12, 11025, 4, 8))})},
        {"sample length past its data", datafile({object("SAMP", "S", sampleData(8, 11025, 100, 50))})},
        {"sample length -1", datafile({object("SAMP", "S", sampleData(8, 11025, -1, 0))})},
        {"sample frequency 0", datafile({object("SAMP", "S", sampleData(8, 0, 4, 4))})},
        {"MIDI divisions 0", datafile({object("MIDI", "M", midiData(0, GOOD_TRACK))})},
        {"MIDI track without end of track",
         datafile({object("MIDI", "M", midiData(96, GOOD_TRACK.substr(0, GOOD_TRACK.size() - 4)))})},
        {"MIDI track length -1",
         datafile({object("MIDI", "M", be16(96) + be32(-1) + std::string(124, '\0'))})},
        {"MIDI data byte above 127",
         datafile({object("MIDI", "M", midiData(96, std::string("\x00\x90\x3C\xE4", 4) + GOOD_TRACK.substr(14)))})},
        {"MIDI tempo 0",
         datafile({object("MIDI", "M", midiData(96, std::string("\x00\xFF\x51\x03\0\0\0", 7) + GOOD_TRACK.substr(14)))})},
        {"MIDI running status without a status",
         datafile({object("MIDI", "M", midiData(96, std::string("\x00\x3C\x64", 3) + GOOD_TRACK.substr(14)))})},
        {"MIDI system message",
         datafile({object("MIDI", "M", midiData(96, std::string("\x00\xF2\x01\x01", 4) + GOOD_TRACK.substr(14)))})},
        {"nested count past its chunk", datafile({object("FILE", "N", objectList({pal}, 5))})},
        {"nested file with bytes left over", datafile({object("FILE", "N", objectList({pal}) + "x")})},
        {"nested too deep",
         [] {
             // A valid palette list is wrapped in 12 levels of FILE objects and then given the
             // magic; the test expects a depth of 13 lists to be refused.
             std::string inner = objectList({object("PAL ", "P", paletteData(1))});
             for (int i = 0; i < 12; ++i)
                 inner = objectList({object("FILE", "N", inner)});
             // The magic goes on the outermost list only, as datafile() would add it.
             return "slh.ALL." + inner;
         }()},
        // Run-length sprites: Allegro copies the runs into a block of the
        // stated size and draws from them trusting every count.
        {"run-length sprite cut short", datafile({object("RLE ", "R", rleData(8, 2, 2, 2, raw("\x02\x00")))})},
        {"run-length run beyond its line", datafile({object("RLE ", "R", rleData(8, 2, 1, 5, raw("\x03\x01\x01\x01\x00")))})},
        {"run-length skip beyond its line", datafile({object("RLE ", "R", rleData(8, 2, 1, 4, raw("\x01\x01\xfe\x00")))})},
        {"run-length line without its end", datafile({object("RLE ", "R", rleData(8, 2, 1, 3, raw("\x02\x01\x01")))})},
        {"run-length lines fewer than rows", datafile({object("RLE ", "R", rleData(8, 2, 2, 2, raw("\xfe\x00")))})},
        {"run-length size beyond its runs", datafile({object("RLE ", "R", rleData(8, 2, 1, 5, raw("\x02\x01\x01\x00")))})},
        {"run-length size short of its runs", datafile({object("RLE ", "R", rleData(8, 2, 1, 3, raw("\x02\x01\x01\x00")))})},
        {"run-length bytes after the runs", datafile({object("RLE ", "R", rleData(8, 2, 1, 4, raw("\x02\x01\x01\x00\x00")))})},
        {"run-length 16-bit run beyond its line",
         datafile({object("RLE ", "R", rleData(16, 2, 1, 10, le16(3) + le16(1) + le16(2) + le16(3) + le16(0xF81F)))})},
        {"run-length 15-bit count that is the end mark in memory",
         datafile({object("RLE ", "R", rleData(15, 2, 1, 4, le16(0x7C1F) + le16(0xF81F)))})},
        {"run-length 32-bit skip beyond its line",
         datafile({object("RLE ", "R", rleData(32, 2, 1, 8, le32(uint32_t(-3)) + le32(0x00FF00FF)))})},
        {"run-length 24-bit pixels cut short",
         datafile({object("RLE ", "R", rleData(24, 2, 1, 16, le32(2) + raw("\x01\x02\x03\x04\x05") + le32(0x00FF00FF)))})},
        {"run-length depth 12", datafile({object("RLE ", "R", rleData(12, 2, 1, 4, raw("\x02\x01\x01\x00")))})},
        {"run-length with alpha", datafile({object("RLE ", "R", rleData(-32, 1, 1, 8, le32(0xFFFFFFFF) + le32(0x00FF00FF)))})},
        {"run-length 8000 wide", datafile({object("RLE ", "R", rleData(8, 8000, 1, 2, raw("\x00\x00")))})},
        {"compiled sprite one byte short", datafile({object("CMP ", "C", bitmapData(8, 3, 2, 5))})},
        {"mode-X compiled sprite of depth 12", datafile({object("XCMP", "C", bitmapData(12, 3, 2, 12))})},
        // A tune of length 0 (every event at tick 0) hangs Allegro's player in
        // its timer thread as soon as it loops.
        {"MIDI of only its end at tick 0", datafile({object("MIDI", "M", midiData(96, std::string("\x00\xFF\x2F\x00", 4)))})},
        {"MIDI of 1000 notes at tick 0",
         datafile({object("MIDI", "M", midiData(96, [] {
                                              // Every event has a delta of zero, so the whole tune
                                              // lasts zero ticks despite its 1000 notes.
                                              std::string t;
                                              // 500 note-on/note-off pairs make the 1000 notes.
                                              for (int i = 0; i < 500; ++i)
                                                  t += std::string("\x00\x90\x3C\x64\x00\x80\x3C\x00", 8);
                                              // The end of track is required, since a track
                                              // without it is refused separately.
                                              return t + std::string("\x00\xFF\x2F\x00", 4);
                                          }()))})},
        {"MIDI of 32 empty tracks", datafile({object("MIDI", "M", be16(96) + std::string(128, '\0'))})},
        // Fonts: each glyph is a structure of its own in memory, some 30
        // times its bytes in the file for the smallest.
        {"font of every Unicode character", datafile({object("FONT", "F", fontData({fontRange(false, 0, glyphs(0x110000, 1, 1))}))})},
        {"fonts of more glyphs together than the bound",
         datafile({object("FONT", "F1", fontData({fontRange(true, 0, glyphs(40000, 1, 1))})),
                   object("FONT", "F2", fontData({fontRange(true, 0, glyphs(40000, 1, 1))}))})},
        {"colour glyphs beyond the memory bound", datafile({object("FONT", "F", fontData({fontRange(false, 0, glyphs(60000, 1, 512))}))})},
    };
}

TEST_F(DatafileCheckTest, EachFaultClassCannotBeLoaded)
{
    // Each fault must be refused by the check with a non-empty reason, and refused by the Scene as
    // well.
    for (const Fault& f : faults()) {
        std::string why;
        EXPECT_FALSE(checks(f.bytes, &why)) << f.what;
        EXPECT_FALSE(why.empty()) << f.what;
        EXPECT_FALSE(sceneLoads(f.bytes)) << f.what;
    }
}

// What the check accepts, Allegro builds as the check read it: the objects
// are there by name, with their sizes.
TEST_F(DatafileCheckTest, WellFormedObjectsOfEveryTypeLoad)
{
    // 63 is the largest palette value the check accepts, since 64 is refused among the faults.
    const std::string pal = object("PAL ", "PAL_A", paletteData(63));
    const std::string bytes = datafile({
        object("BMP ", "BMP_8", bitmapData(8, 3, 2)),
        object("BMP ", "BMP_16", bitmapData(16, 5, 4)),
        object("BMP ", "BMP_32", bitmapData(32, 2, 2)),
        object("FONT", "FONT_MONO",
               fontData({fontRange(true, 32, glyphs(95, 9, 10)), fontRange(true, 0x100, {{4, 3}, {17, 12}})})),
        object("FONT", "FONT_COLOUR", fontData({fontRange(false, 32, glyphs(95, 5, 7))})),
        object("SAMP", "SAMP_8", sampleData(8, 11025, 30, 30)),
        object("SAMP", "SAMP_16_STEREO", sampleData(-16, 22050, 10, 40)),
        object("MIDI", "MIDI_A", midiData(96, GOOD_TRACK)),
        object("DATA", "DATA_A", "anything at all"),
        object("FILE", "NESTED", objectList({pal})),
        pal,
    });
    std::string why;
    // Unlike sceneLoads, this keeps the datafile attached so its objects can be inspected by name
    // afterwards.
    ASSERT_TRUE(checks(bytes, &why)) << why;
    // The temporary stream is closed at the end of the statement, before the load.
    std::ofstream("data/good.dat", std::ios::binary) << bytes;
    scene->loadDatafile("good.dat");
    ASSERT_NE(scene->datafile(), nullptr);
    auto* b16 =
        static_cast<BITMAP*>(scene->datafileObject(scene->datafileIndexByName("BMP_16", DAT_BITMAP), DAT_BITMAP));
    ASSERT_NE(b16, nullptr);
    EXPECT_EQ(b16->w, 5);
    EXPECT_EQ(b16->h, 4);
    auto* mono = static_cast<FONT*>(scene->datafileObject(scene->datafileIndexByName("FONT_MONO", DAT_FONT), DAT_FONT));
    ASSERT_NE(mono, nullptr);
    // "A" and "B" both fall in the first mono range (32 to 126), whose glyphs are 9 wide: 2 * 9 =
    // 18.
    EXPECT_EQ(text_length(mono, "AB"), 18);
    EXPECT_EQ(text_height(mono), 12); // the tallest glyph of all ranges
    auto* colour =
        static_cast<FONT*>(scene->datafileObject(scene->datafileIndexByName("FONT_COLOUR", DAT_FONT), DAT_FONT));
    ASSERT_NE(colour, nullptr);
    // Three 5-wide colour glyphs: 3 * 5 = 15.
    EXPECT_EQ(text_length(colour, "ABC"), 15);
    auto* stereo = static_cast<SAMPLE*>(
        scene->datafileObject(scene->datafileIndexByName("SAMP_16_STEREO", DAT_SAMPLE), DAT_SAMPLE));
    ASSERT_NE(stereo, nullptr);
    // 40 bytes of 16-bit stereo data are 40 / (2 * 2) = 10 frames, which matches the stated length
    // of 10. The depth of -16 loads as 16 bits with stereo set.
    EXPECT_EQ(stereo->len, 10u);
    EXPECT_EQ(stereo->bits, 16);
    EXPECT_TRUE(stereo->stereo);
    EXPECT_NE(scene->datafileObject(scene->datafileIndexByName("MIDI_A", DAT_MIDI), DAT_MIDI), nullptr);
    EXPECT_NE(scene->datafileObject(scene->datafileIndexByName("PAL_A", DAT_PALETTE), DAT_PALETTE), nullptr);
    // Everything is drawn once while the datafile is still attached.
    drawEverything(scene->datafile());
}

// Run-length and compiled sprites as Allegro's grabber makes them, from a
// 16x16 picture with holes (index 0 in 8 bits, magenta in true colour), at
// each depth the grabber writes: they pass the check, load and draw.
TEST_F(DatafileCheckTest, SpritesMadeByTheGrabberPassAndLoad)
{
    // Two source pictures: one indexed and one true-colour, from which the 15-, 16-, 24- and
    // 32-bit grabs are made.
    BITMAP* pic8 = create_bitmap_ex(8, 16, 16);
    BITMAP* pic24 = create_bitmap_ex(24, 16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // Holes fall on a diagonal pattern and in a block of rows 5 to 7, so that runs and
            // skips alternate within lines.
            const bool hole = (x + y) % 5 == 0 || (y > 4 && y < 8 && x > 2);
            // Pixels that are not holes use indexes 1 to 255, so that only holes are index 0.
            putpixel(pic8, x, y, hole ? 0 : 1 + (x * 16 + y) % 255);
            putpixel(pic24, x, y, hole ? makecol_depth(24, 255, 0, 255) : makecol_depth(24, x * 16, y * 16, 99));
        }
    PALETTE pal;
    // Every component stays within 0 to 63.
    for (int i = 0; i < 256; ++i)
        pal[i] = RGB{static_cast<unsigned char>(i / 4), static_cast<unsigned char>(63 - i / 4),
                     static_cast<unsigned char>(i % 64), 0};
    ASSERT_EQ(save_bitmap("pic8.bmp", pic8, pal), 0);
    ASSERT_EQ(save_bitmap("pic24.bmp", pic24, pal), 0);
    destroy_bitmap(pic8);
    destroy_bitmap(pic24);
    // Each object from a copy of its own, so that each gets a name of its own.
    const struct {
        const char* copy;
        const char* from;
        const char* type;
        int bpp;
    } grabs[] = {
        {"rle8.bmp", "pic8.bmp", "RLE", 8},    {"rle15.bmp", "pic24.bmp", "RLE", 15},
        {"rle16.bmp", "pic24.bmp", "RLE", 16}, {"rle24.bmp", "pic24.bmp", "RLE", 24},
        {"rle32.bmp", "pic24.bmp", "RLE", 32}, {"cmp8.bmp", "pic8.bmp", "CMP", 8},
        {"xcmp8.bmp", "pic8.bmp", "XCMP", 8},  {"cmp16.bmp", "pic24.bmp", "CMP", 16},
    };
    for (const auto& g : grabs) {
        // The grabber names an object after its file, so each grab gets its own copy of the
        // picture.
        fs::copy_file(g.from, g.copy);
        // Allegro's dat utility appends each grab to data/sprites.dat at the given type and depth;
        // its output is discarded, and only the exit status is checked.
        const std::string command = std::string("dat -a -t ") + g.type + " -bpp " + std::to_string(g.bpp) +
                                    " data/sprites.dat " + g.copy + " >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    std::string why;
    ASSERT_TRUE(datafilecheck::checkDatafileFile("data/sprites.dat", &why)) << why;
    scene->loadDatafile("sprites.dat");
    ASSERT_NE(scene->datafile(), nullptr);
    int rle = 0, compiled = 0;
    // The grabs hold five RLE entries and three compiled ones (CMP at 8, XCMP at 8 and CMP at 16),
    // so the loaded types must come out in those numbers.
    for (DATAFILE* d = scene->datafile(); d->type != DAT_END; ++d) {
        rle += d->type == DAT_RLE_SPRITE;
        compiled += d->type == DAT_C_SPRITE || d->type == DAT_XC_SPRITE;
    }
    EXPECT_EQ(rle, 5);
    EXPECT_EQ(compiled, 3);
    drawEverything(scene->datafile());
    // Looked up by the name the grabber derived from rle8.bmp.
    const int i = datafileIndexIn(scene->datafile(), "RLE8_BMP", DAT_RLE_SPRITE);
    ASSERT_GE(i, 0);
    const RLE_SPRITE* r = static_cast<RLE_SPRITE*>(scene->datafile()[i].dat);
    EXPECT_EQ(r->w, 16);
    EXPECT_EQ(r->h, 16);
    // Cut anywhere, the same file is refused.
    const std::string whole = readFile("data/sprites.dat");
    // About 200 cuts plus those around the headers; no prefix of a valid sprite file may pass.
    for (size_t cut : cutPoints(whole, 200))
        EXPECT_FALSE(checks(whole.substr(0, cut))) << "cut at " << cut;
}

// Hand-made runs at the edges of what is taken: every line exactly full, a
// line of one skip, counts of the largest run a byte holds.
TEST_F(DatafileCheckTest, RunLengthSpritesAtTheirBoundsLoad)
{
    std::string wide;
    // The stated size passed below is wide.size(): 1 + 127 + 2 = 130 bytes.
    wide += "\x7f" + std::string(127, '\x05') + raw("\x81\x00"); // 127 pixels, skip 127: a line of 254
    const std::string bytes = datafile({
        object("RLE ", "R8", rleData(8, 2, 2, 8, raw("\xff\x01\x05\x00\x02\x01\x02\x00"))),
        object("RLE ", "RWIDE", rleData(8, 254, 1, int64_t(wide.size()), wide)),
        object("RLE ", "R16", rleData(16, 3, 1, 10, le16(uint16_t(-1)) + le16(2) + le16(7) + le16(8) + le16(0xF81F))),
        object("RLE ", "R32",
               rleData(32, 1, 2, 20,
                       le32(1) + raw("\x01\x02\x03") + le32(0x00FF00FF) + le32(uint32_t(-1)) + le32(0x00FF00FF))),
    });
    std::string why;
    // Each sprite sits exactly at a bound, so it must pass and then load and draw.
    ASSERT_TRUE(checks(bytes, &why)) << why;
    EXPECT_TRUE(sceneLoads(bytes));
}

// Bounds on fonts: up to the glyph bound a font loads; the memory of what
// loads is bounded too (a colour glyph costs a bitmap of its own).
TEST_F(DatafileCheckTest, FontsUpToTheGlyphBoundLoad)
{
    // Half the glyph bound each for one mono and one colour font, so together they reach the bound
    // without exceeding it. The fault with 40000 glyphs in each of two fonts is refused.
    const int half = int(datafilecheck::MAX_FONT_GLYPHS / 2);
    const std::string bytes = datafile({
        object("FONT", "F1", fontData({fontRange(true, 0, glyphs(half, 1, 1))})),
        object("FONT", "F2", fontData({fontRange(false, 0, glyphs(half, 1, 1))})),
    });
    std::string why;
    ASSERT_TRUE(checks(bytes, &why)) << why;
    EXPECT_TRUE(sceneLoads(bytes));
}

// ---- the software MIDI player's patch set

// A Gravis patch with one instrument, one layer and one sample.
std::string gravisPatch(uint32_t length, uint32_t loopStart, uint32_t loopEnd, int modes, size_t dataBytes,
                        int instruments = 1, int rate = 22050)
{
    // 22 bytes of magic and ID, then 60 zeros, so the instrument count lands at offset 82; the
    // header is then zero-padded to 129 bytes.
    std::string h = std::string("GF1PATCH110\0ID#000002\0", 22) + std::string(60, '\0');
    h += char(instruments);
    h += std::string(129 - h.size(), '\0');
    // The instrument record declares one layer, and the layer record declares one sample.
    std::string instrument = le16(0) + std::string(16, '\0') + le32(0) + char(1) + std::string(40, '\0');
    std::string layer = std::string(6, '\0') + char(1) + std::string(40, '\0');
    // The sample length and loop points are written as given, so they can be made to disagree; the
    // fixed values after the rate are the same in every case.
    std::string sample = std::string(8, '\0') + le32(length) + le32(loopStart) + le32(loopEnd) + le16(rate) +
                         le32(20000) + le32(8000000) + le32(261625) + le16(512) + std::string(19, '\0') + char(modes) +
                         std::string(40, '\0');
    // The number of data bytes is separate from the stated length, so that "sample past its data"
    // can give 99 bytes for a length of 100.
    return h + instrument + layer + sample + std::string(dataBytes, '\1');
}

std::string patchSet(const std::string& index, const std::string& patch)
{
    // The index is stored as a DATA object named default_cfg, and the patch as a PAT object.
    return datafile({object("DATA", "default_cfg", index), object("PAT ", "p.pat", patch)});
}

TEST(PatchSetCheck, WellFormedSetPasses)
{
    std::string why;
    // The index accepts tab-separated lines, comment lines and blank lines, and program 128 is in
    // range even though q.pat is not in the set.
    EXPECT_TRUE(
        patchChecks(patchSet("1\tp.pat\n# a comment\n\n128\tq.pat\n", gravisPatch(100, 10, 90, 0x04, 100)), &why))
        << why;
    // A space separator and CRLF endings are accepted too. Per the refused cases, modes 0x05 marks
    // a 16-bit sample, so its even length of 200 passes.
    EXPECT_TRUE(patchChecks(patchSet("1 p.pat\r\n", gravisPatch(200, 0, 200, 0x05, 200)), &why)) << why;
}

TEST(PatchSetCheck, DamagedSetsAreRefused)
{
    // A valid index and a valid patch, which each case damages one field at a time.
    const std::string goodIndex = "1\tp.pat\n";
    const std::string goodPatch = gravisPatch(100, 10, 90, 0x04, 100);
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"no index", datafile({object("PAT ", "p.pat", goodPatch)})},
        {"program 0", patchSet("0\tp.pat\n", goodPatch)},
        {"program 300", patchSet("300\tp.pat\n", goodPatch)},
        {"index line without a name", patchSet("12\n", goodPatch)},
        {"index line of words", patchSet("piano p.pat\n", goodPatch)},
        {"index with a control character", patchSet("1\tp.pat\x01\n", goodPatch)},
        {"not a patch", patchSet(goodIndex, "GF1PATCH999" + goodPatch.substr(11))},
        {"two instruments", patchSet(goodIndex, gravisPatch(100, 10, 90, 0x04, 100, 2))},
        {"sample past its data", patchSet(goodIndex, gravisPatch(100, 10, 90, 0x04, 99))},
        {"loop end past the sample", patchSet(goodIndex, gravisPatch(100, 10, 101, 0x04, 100))},
        {"loop start after loop end", patchSet(goodIndex, gravisPatch(100, 50, 40, 0x04, 100))},
        {"empty loop", patchSet(goodIndex, gravisPatch(100, 40, 40, 0x04, 100))},
        {"odd 16-bit sample", patchSet(goodIndex, gravisPatch(101, 10, 90, 0x05, 101))},
        {"sample rate 0", patchSet(goodIndex, gravisPatch(100, 10, 90, 0x04, 100, 1, 0))},
        {"patch header cut short", patchSet(goodIndex, goodPatch.substr(0, 150))},
        {"damaged framing", patchSet(goodIndex, goodPatch).substr(0, 300)},
    };
    // Each case changes one thing from the valid set, and each must be refused.
    for (const auto& c : cases)
        EXPECT_FALSE(patchChecks(c.bytes)) << c.what;
}

} // namespace
