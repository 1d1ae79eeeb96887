/*
 * Checks an Allegro datafile held in memory before it is loaded. Checker::file reads the two
 * big-endian magics, then objectList and object walk each object list with a bounds-checked
 * Reader, reading each object's properties and chunk header, recording the object and passing its
 * chunk to a check for its type; nested FILE chunks recurse. Across the whole walk the Checker
 * adds up an estimate of loaded memory and a glyph total shared by every font, and fails once
 * either passes its bound. Each failure goes through fail, which writes a message with the byte
 * offset from the start of the buffer. checkPatchSet runs the same walk, then checks the recorded
 * objects for a text index and Gravis patches.
 */
#include "runtime/scene/datafile_check.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/files.h"

namespace datafilecheck {
namespace {

// Packs the first character into the top byte, so an ID equals the same four bytes read by
// Reader::be32; e.g. fourcc('A','L','L','.') matches the bytes 41 4C 4C 2E.
constexpr uint32_t fourcc(char a, char b, char c, char d)
{
    return (uint32_t(uint8_t(a)) << 24) | (uint32_t(uint8_t(b)) << 16) | (uint32_t(uint8_t(c)) << 8) |
           uint32_t(uint8_t(d));
}

// The header magic tells an uncompressed file from a compressed one; file refuses the compressed
// magic with its own message.
constexpr uint32_t NOPACK_MAGIC = fourcc('s', 'l', 'h', '.');
constexpr uint32_t PACK_MAGIC = fourcc('s', 'l', 'h', '!');
constexpr uint32_t DAT_MAGIC_ID = fourcc('A', 'L', 'L', '.');
constexpr uint32_t PROP_ID = fourcc('p', 'r', 'o', 'p');
constexpr uint32_t NAME_ID = fourcc('N', 'A', 'M', 'E');
constexpr uint32_t FILE_ID = fourcc('F', 'I', 'L', 'E');
constexpr uint32_t BITMAP_ID = fourcc('B', 'M', 'P', ' ');
constexpr uint32_t C_SPRITE_ID = fourcc('C', 'M', 'P', ' ');
constexpr uint32_t XC_SPRITE_ID = fourcc('X', 'C', 'M', 'P');
constexpr uint32_t RLE_ID = fourcc('R', 'L', 'E', ' ');
constexpr uint32_t FONT_ID = fourcc('F', 'O', 'N', 'T');
constexpr uint32_t SAMPLE_ID = fourcc('S', 'A', 'M', 'P');
constexpr uint32_t MIDI_ID = fourcc('M', 'I', 'D', 'I');
constexpr uint32_t PALETTE_ID = fourcc('P', 'A', 'L', ' ');
// Used only by checkPatchSet; object's dispatch has no case for it, so a plain datafile keeps
// patches as plain bytes.
constexpr uint32_t PATCH_ID = fourcc('P', 'A', 'T', ' ');

// Bounded reads over a byte range; every read fails instead of passing the end.
class Reader {
public:
    Reader(const unsigned char* p, size_t n) : p_(p), n_(n) {}
    // Never underflows, because every method that moves pos_ first tests left().
    size_t left() const { return n_ - pos_; }
    size_t pos() const { return pos_; }
    const unsigned char* here() const { return p_ + pos_; }
    // On failure the position is left as it was. Callers that ignore the result have already
    // checked that k bytes remain.
    bool skip(size_t k)
    {
        if (k > left())
            return false;
        pos_ += k;
        return true;
    }
    bool u8(uint32_t& v)
    {
        if (left() < 1)
            return false;
        v = p_[pos_++];
        return true;
    }
    // Each read either takes all its bytes or leaves the position untouched.
    bool be16(uint32_t& v)
    {
        if (left() < 2)
            return false;
        v = (uint32_t(p_[pos_]) << 8) | p_[pos_ + 1];
        pos_ += 2;
        return true;
    }
    bool be32(uint32_t& v)
    {
        if (left() < 4)
            return false;
        v = (uint32_t(p_[pos_]) << 24) | (uint32_t(p_[pos_ + 1]) << 16) | (uint32_t(p_[pos_ + 2]) << 8) | p_[pos_ + 3];
        pos_ += 4;
        return true;
    }
    bool le16(uint32_t& v)
    {
        if (left() < 2)
            return false;
        v = uint32_t(p_[pos_]) | (uint32_t(p_[pos_ + 1]) << 8);
        pos_ += 2;
        return true;
    }
    bool le32(uint32_t& v)
    {
        if (left() < 4)
            return false;
        v = uint32_t(p_[pos_]) | (uint32_t(p_[pos_ + 1]) << 8) | (uint32_t(p_[pos_ + 2]) << 16) |
            (uint32_t(p_[pos_ + 3]) << 24);
        pos_ += 4;
        return true;
    }
    // Works on a copy, so the position does not move; object uses it to look for a "prop" marker.
    bool peek32(uint32_t& v) const
    {
        Reader r(*this);
        return r.be32(v);
    }
    // A MIDI variable-length number: at most four bytes.
    bool varLen(uint32_t& v)
    {
        // Seven bits per byte, with the high bit meaning that more bytes follow; e.g. 81 00 gives
        // 128. The value therefore never exceeds 28 bits.
        v = 0;
        for (int i = 0; i < 4; ++i) {
            uint32_t b;
            if (!u8(b))
                return false;
            v = (v << 7) | (b & 0x7F);
            if (!(b & 0x80))
                return true;
        }
        // Reached only when the fourth byte still has its high bit set.
        return false;
    }

private:
    const unsigned char* p_;
    size_t n_;
    size_t pos_ = 0;
};

// Fields are read unsigned, then seen as signed, so that 0xFFE0 becomes -32 and a size with its
// top bit set becomes negative.
int16_t asInt16(uint32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(v)); }
int32_t asInt32(uint32_t v) { return static_cast<int32_t>(v); }

// These reads have no bounds check; gravisPatch calls them only after it has made sure the whole
// sample header lies inside the object.
uint32_t le16At(const unsigned char* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8); }
uint32_t le32At(const unsigned char* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// True only when all four bytes are printable ASCII (0x20 to 0x7E); used to refuse type fields
// that are not four-character codes.
bool printableId(uint32_t id)
{
    for (int shift = 24; shift >= 0; shift -= 8) {
        const uint32_t c = (id >> shift) & 0xFF;
        if (c < 0x20 || c > 0x7E)
            return false;
    }
    return true;
}

// For messages only: any byte that is not printable shows as '?'.
std::string idText(uint32_t id)
{
    std::string s;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = static_cast<char>((id >> shift) & 0xFF);
        s += (c >= 0x20 && c <= 0x7E) ? c : '?';
    }
    return s;
}

// data points into the caller's buffer, so an Object is usable only while that buffer lives. name
// comes from the object's first NAME property and is empty when it has none.
struct Object {
    uint32_t type;
    std::string name;
    const unsigned char* data;
    size_t size;
};

// One Checker serves one check. base_ is the start of the whole buffer, so failAt offsets count
// from the file start even inside nested lists.
class Checker {
public:
    Checker(const unsigned char* base, std::string* why) : base_(base), why_(why) {}

    // After the 8 header bytes, the rest of the size bytes must be exactly one object list.
    bool file(size_t size)
    {
        Reader r(base_, size);
        uint32_t magic = 0, datMagic = 0;
        if (!r.be32(magic))
            return fail("no header", 0);
        if (magic == PACK_MAGIC)
            return fail("compressed datafile", 0);
        if (magic != NOPACK_MAGIC)
            return fail("not a datafile", 0);
        if (!r.be32(datMagic) || datMagic != DAT_MAGIC_ID)
            return fail("no datafile magic", 4);
        return objectList(base_ + r.pos(), r.left(), 0);
    }

    const std::vector<Object>& objects() const { return objects_; }

    // Always returns false, so callers can write return fail(...). Each failure overwrites why_,
    // e.g. "bitmap header cut short at byte 120".
    bool fail(const std::string& what, size_t at)
    {
        if (why_)
            *why_ = what + " at byte " + std::to_string(at);
        return false;
    }
    bool failAt(const std::string& what, const unsigned char* at)
    {
        return fail(what, static_cast<size_t>(at - base_));
    }

private:
    // An object list that fills [p, p + n) exactly.
    bool objectList(const unsigned char* p, size_t n, int depth)
    {
        Reader r(p, n);
        uint32_t rawCount = 0;
        if (!r.be32(rawCount))
            return failAt("object count missing", p);
        // Read as signed, so a count of 0x80000000 or more becomes negative and is refused.
        const int32_t count = asInt32(rawCount);
        // Every object takes at least its type and two sizes (12 bytes).
        if (count < 0 || static_cast<size_t>(count) > r.left() / 12)
            return failAt("object count " + std::to_string(count) + " beyond the data", p);
        for (int32_t i = 0; i < count; ++i) {
            if (!object(r, depth))
                return false;
        }
        // The list must end exactly at n. For a nested FILE chunk n is the chunk size, so a list
        // shorter than its chunk fails here.
        if (r.left() != 0)
            return failAt("bytes after the last object", r.here());
        return true;
    }

    // First reads any number of properties (the "prop" marker, a type, a size and its payload),
    // then the chunk header (type, packed size, size) and the chunk itself, leaving r just past
    // the object.
    bool object(Reader& r, int depth)
    {
        std::string name;
        uint32_t next = 0;
        // When fewer than four bytes remain, peek32 fails and the loop ends; the header read below
        // then reports the object as cut short.
        while (r.peek32(next) && next == PROP_ID) {
            const unsigned char* at = r.here();
            uint32_t type = 0, rawSize = 0;
            r.skip(4);
            if (!r.be32(type) || !r.be32(rawSize))
                return failAt("property cut short", at);
            if (!printableId(type))
                return failAt("bad property type", at);
            const int32_t size = asInt32(rawSize);
            if (size < 0 || static_cast<size_t>(size) > r.left())
                return failAt("property size " + std::to_string(size) + " beyond the data", at);
            // Only the first NAME property sets the name; later ones are skipped like any other
            // property.
            if (type == NAME_ID && name.empty())
                name.assign(reinterpret_cast<const char*>(r.here()), static_cast<size_t>(size));
            r.skip(static_cast<size_t>(size));
            // Each property costs its payload plus PROPERTY_COST, even when it is not kept.
            if (!account(uint64_t(size) + PROPERTY_COST, at))
                return false;
        }
        const unsigned char* at = r.here();
        uint32_t type = 0, rawPacked = 0, rawSize = 0;
        if (!r.be32(type) || !r.be32(rawPacked) || !r.be32(rawSize))
            return failAt("object header cut short", at);
        if (!printableId(type))
            return failAt("bad object type", at);
        const int32_t packed = asInt32(rawPacked);
        const int32_t size = asInt32(rawSize);
        // A negative size marks a compressed object, which this check cannot follow.
        if (size < 0)
            return failAt("compressed object " + idText(type), at);
        // For an uncompressed object the packed size must equal the size.
        if (packed != size)
            return failAt("object sizes disagree", at);
        if (static_cast<size_t>(size) > r.left())
            return failAt("object " + idText(type) + " beyond the data", at);
        const unsigned char* data = r.here();
        const size_t n = static_cast<size_t>(size);
        r.skip(n);
        // The object is recorded before its contents are checked. checkPatchSet reads objects()
        // only after file has succeeded.
        objects_.push_back(Object{type, name, data, n});
        if (!account(OBJECT_COST + objectMemory(type, data, n), at))
            return false;
        switch (type) {
        case FILE_ID:
            // The top list has depth 0, so at most MAX_NESTING lists can be nested below it.
            if (depth + 1 > MAX_NESTING)
                return failAt("datafiles nested too deep", at);
            return objectList(data, n, depth + 1);
        case BITMAP_ID: return bitmap(data, n);
        case RLE_ID: return rleSprite(data, n);
        case C_SPRITE_ID:
        case XC_SPRITE_ID:
            // Stored as a bitmap, which Allegro compiles after reading it.
            return bitmap(data, n);
        case FONT_ID: return fontObject(data, n);
        case SAMPLE_ID: return sample(data, n);
        case MIDI_ID: return midi(data, n);
        case PALETTE_ID: return palette(data, n);
        default:
            // Any other type is kept as plain bytes.
            return true;
        }
    }

    // The header holds depth, width and height as big-endian 16-bit values, followed by exactly
    // width*height*bytesPerPixel bytes; e.g. a 24-bit 10x2 bitmap is 6 + 60 bytes. Depths 24 and
    // 32 both store 3 bytes per pixel, and -32 stores 4.
    bool bitmap(const unsigned char* p, size_t n)
    {
        Reader r(p, n);
        uint32_t bits = 0, w = 0, h = 0;
        if (!r.be16(bits) || !r.be16(w) || !r.be16(h))
            return failAt("bitmap header cut short", p);
        int bytesPerPixel = 0;
        switch (asInt16(bits)) {
        case 8: bytesPerPixel = 1; break;
        case 15:
        case 16: bytesPerPixel = 2; break;
        case 24:
        case 32: bytesPerPixel = 3; break;
        case -32: bytesPerPixel = 4; break;
        default: return failAt("bitmap depth " + std::to_string(asInt16(bits)), p);
        }
        // w and h come from 16-bit reads, so they are never negative; the pixel bound is tested on
        // their product in long.
        if (w < 1 || h < 1 || w > uint32_t(MAX_BITMAP_SIDE) || h > uint32_t(MAX_BITMAP_SIDE) ||
            long(w) * long(h) > MAX_BITMAP_PIXELS)
            return failAt("bitmap size " + std::to_string(w) + "x" + std::to_string(h), p);
        // Computed in 64 bits so it cannot overflow, and it must equal the bytes left exactly.
        const uint64_t pixels = uint64_t(w) * h * uint64_t(bytesPerPixel);
        if (pixels != r.left())
            return failAt("bitmap data does not match its size", p);
        return true;
    }

    // A run-length sprite: depth, size, the size of its runs in memory, then
    // for each line its runs up to an end-of-line mark. Allegro copies the
    // runs into a block of the stated size (converting the pixels) and later
    // draws straight from them, trusting every count: so each line's runs must
    // stay within the sprite's width, there must be exactly one line per row,
    // and the runs must fill the stated size and the chunk exactly.
    //   8 bits: signed bytes, n > 0 is n pixels that follow, n < 0 skips -n,
    //           0 ends the line; the chunk holds the memory block as it is.
    //   15, 16: little-endian signed 16-bit counts, each pixel 16 bits, the
    //           line ending with 0xF81F; 2 bytes in memory for each.
    //   24, 32: little-endian signed 32-bit counts, each pixel 3 bytes (red,
    //           green, blue), the line ending with 0x00FF00FF; 4 bytes in
    //           memory for each count, pixel and end.
    // Sprites with an alpha channel (depth -32) are not taken.
    bool rleSprite(const unsigned char* p, size_t n)
    {
        Reader r(p, n);
        uint32_t bits = 0, w = 0, h = 0, size = 0;
        if (!r.be16(bits) || !r.be16(w) || !r.be16(h) || !r.be32(size))
            return failAt("run-length sprite header cut short", p);
        const int depth = asInt16(bits);
        if (depth != 8 && depth != 15 && depth != 16 && depth != 24 && depth != 32)
            return failAt("run-length sprite depth " + std::to_string(depth), p);
        if (w < 1 || h < 1 || w > uint32_t(MAX_BITMAP_SIDE) || h > uint32_t(MAX_BITMAP_SIDE) ||
            long(w) * long(h) > MAX_BITMAP_PIXELS)
            return failAt("run-length sprite size " + std::to_string(w) + "x" + std::to_string(h), p);
        // Size in memory of one count, pixel or end mark: 1 byte at depth 8, 2 at 15 and 16, 4 at
        // 24 and 32.
        const size_t entry = depth == 8 ? 1 : depth <= 16 ? 2 : 4;
        uint64_t entries = 0; // counts, pixels and ends, as Allegro keeps them
        for (uint32_t y = 0; y < h; ++y) {
            uint32_t x = 0;
            for (;;) {
                const unsigned char* at = r.here();
                int64_t count = 0;
                uint32_t raw = 0;
                // Reads one count in the width of this depth.
                const bool read = entry == 1 ? r.u8(raw) : entry == 2 ? r.le16(raw) : r.le32(raw);
                if (!read)
                    return failAt("run-length sprite line cut short", at);
                ++entries;
                // The raw value is compared before the sign conversion, so at depth 8 a zero byte
                // ends the line.
                const uint32_t endOfLine = entry == 1 ? 0 : entry == 2 ? 0xF81F : 0x00FF00FF;
                if (raw == endOfLine)
                    break;
                if (entry == 1)
                    count = static_cast<int8_t>(raw);
                else if (entry == 2)
                    count = asInt16(raw);
                else
                    count = asInt32(raw);
                const uint64_t length = count < 0 ? uint64_t(-count) : uint64_t(count);
                if (length > w - x)
                    return failAt("run-length sprite run beyond its line", at);
                x += static_cast<uint32_t>(length);
                if (count > 0) {
                    // At depths 24 and 32 a pixel takes 3 bytes in the chunk but one 4-byte entry
                    // in memory, so entries grows by the number of pixels, not bytes.
                    const size_t pixelBytes = entry == 4 ? 3 : entry;
                    if (!r.skip(length * pixelBytes))
                        return failAt("run-length sprite pixels cut short", at);
                    entries += length;
                }
            }
        }
        // size is the size of the memory block, so it is compared with entries times the entry
        // size. For the one-line example above, size must be 5.
        if (entries * entry != size)
            return failAt("run-length sprite runs do not match their size", p);
        if (r.left() != 0)
            return failAt("bytes after the run-length sprite", r.here());
        return true;
    }

    bool fontObject(const unsigned char* p, size_t n)
    {
        Reader r(p, n);
        uint32_t format = 0, ranges = 0;
        if (!r.be16(format))
            return failAt("font header cut short", p);
        // Only the current format (0); the older fixed forms are not written
        // by the grabber any more.
        if (format != 0)
            return failAt("old font format", p);
        // Read as signed and must be at least 1, so 0 and values of 0x8000 or more fail.
        if (!r.be16(ranges) || asInt16(ranges) < 1)
            return failAt("font without ranges", p);
        for (uint32_t i = 0; i < ranges; ++i) {
            const unsigned char* at = r.here();
            uint32_t mono = 0, start = 0, end = 0;
            if (!r.u8(mono) || !r.be32(start) || !r.be32(end))
                return failAt("font range cut short", at);
            if (mono > 1)
                return failAt("font range format", at);
            // Each range is inclusive and must lie between 0 and 0x10FFFF.
            if (asInt32(start) < 0 || asInt32(end) < asInt32(start) || end > 0x10FFFF)
                return failAt("font range " + std::to_string(asInt32(start)) + "-" + std::to_string(asInt32(end)), at);
            // Inclusive count; e.g. 32 to 126 gives 95 glyphs.
            const uint64_t glyphs = uint64_t(end) - start + 1;
            // Each glyph needs at least its 4 header bytes, so a huge range fails here before any
            // glyph is read.
            if (glyphs * 4 > r.left())
                return failAt("font glyphs beyond the data", at);
            // glyphs_ adds up the glyphs of every font in the file, nested ones included.
            glyphs_ += glyphs;
            if (glyphs_ > MAX_FONT_GLYPHS)
                return failAt("more than " + std::to_string(MAX_FONT_GLYPHS) + " font glyphs", at);
            for (uint64_t g = 0; g < glyphs; ++g) {
                const unsigned char* gat = r.here();
                uint32_t w = 0, h = 0;
                if (!r.be16(w) || !r.be16(h))
                    return failAt("glyph cut short", gat);
                if (w < 1 || h < 1 || w > uint32_t(MAX_GLYPH_SIDE) || h > uint32_t(MAX_GLYPH_SIDE))
                    return failAt("glyph size " + std::to_string(w) + "x" + std::to_string(h), gat);
                // Mono rows are padded to whole bytes: a 10x12 mono glyph takes 2*12 = 24 bytes,
                // and a colour one takes 120.
                const size_t bytes = mono ? ((w + 7) / 8) * h : w * h;
                if (!r.skip(bytes))
                    return failAt("glyph data beyond the data", gat);
                // Allegro keeps each glyph apart: a colour glyph as a bitmap
                // of its own with a pointer per line, a mono one as a small
                // block.
                const uint64_t glyphMemory =
                    mono ? bytes + MONO_GLYPH_COST : bytes + h * sizeof(void*) + COLOUR_GLYPH_COST;
                if (!account(glyphMemory, gat))
                    return false;
            }
        }
        if (r.left() != 0)
            return failAt("bytes after the font", r.here());
        return true;
    }

    bool sample(const unsigned char* p, size_t n)
    {
        Reader r(p, n);
        uint32_t bits = 0, freq = 0, length = 0;
        if (!r.be16(bits) || !r.be16(freq) || !r.be32(length))
            return failAt("sample header cut short", p);
        // A negative depth doubles the byte count, and 16 bits doubles it again.
        const int b = asInt16(bits);
        if (b != 8 && b != 16 && b != -8 && b != -16)
            return failAt("sample bits " + std::to_string(b), p);
        // freq is an unsigned 16-bit field, so only 0 is refused.
        if (freq < 1)
            return failAt("sample frequency 0", p);
        if (asInt32(length) < 1)
            return failAt("sample length " + std::to_string(asInt32(length)), p);
        // E.g. length 1000 at bits -16 needs 1000*2*2 = 4000 bytes, no more and no fewer.
        const uint64_t bytes = uint64_t(length) * (b < 0 ? 2 : 1) * ((b == 16 || b == -16) ? 2 : 1);
        if (bytes != r.left())
            return failAt("sample data does not match its length", p);
        return true;
    }

    bool midi(const unsigned char* p, size_t n)
    {
        Reader r(p, n);
        uint32_t divisions = 0;
        if (!r.be16(divisions))
            return failAt("MIDI header cut short", p);
        // Read as signed, so values of 0x8000 or more count as negative and fail.
        if (asInt16(divisions) < 1)
            return failAt("MIDI divisions " + std::to_string(asInt16(divisions)), p);
        // The tune's length in ticks: that of its longest track.
        uint64_t length = 0;
        // The chunk always holds exactly 32 track entries, each a big-endian byte count followed
        // by that many bytes; a count of 0 is an empty track.
        for (int t = 0; t < 32; ++t) {
            const unsigned char* at = r.here();
            uint32_t trackBytes = 0;
            if (!r.be32(trackBytes))
                return failAt("MIDI track list cut short", at);
            // Counts with the top bit set are refused before the bound test.
            if (asInt32(trackBytes) < 0 || trackBytes > r.left())
                return failAt("MIDI track beyond the data", at);
            uint64_t ticks = 0;
            if (!midiTrack(r.here(), trackBytes, ticks))
                return false;
            // The tune's length is that of its longest track.
            length = std::max(length, ticks);
            r.skip(trackBytes);
        }
        if (r.left() != 0)
            return failAt("bytes after the MIDI tracks", r.here());
        // Allegro's player, looping a tune without length, waits for its end
        // for ever in its timer thread.
        if (length == 0)
            return failAt("MIDI of length 0", p);
        return true;
    }

    // Every event complete within the track, which ends with end-of-track;
    // `ticks` is the sum of its delta times.
    bool midiTrack(const unsigned char* p, size_t n, uint64_t& ticks)
    {
        ticks = 0;
        // An empty track is accepted with 0 ticks and needs no end-of-track.
        if (n == 0)
            return true;
        Reader r(p, n);
        uint32_t running = 0;
        while (r.left() > 0) {
            const unsigned char* at = r.here();
            uint32_t delta = 0, status = 0;
            if (!r.varLen(delta))
                return failAt("MIDI delta time", at);
            ticks += delta;
            if (r.left() == 0)
                return failAt("MIDI event missing", at);
            // The status byte is only peeked. A data byte (high bit clear) reuses the running
            // status and stays in place to be read as data.
            status = *r.here();
            if (status & 0x80)
                r.skip(1);
            else if (running)
                status = running;
            else
                return failAt("MIDI data without a status", at);
            // Channel messages: 0xC0 and 0xD0 take one data byte, all others two, and each data
            // byte must be below 0x80.
            if (status < 0xF0) {
                const int dataBytes = ((status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0) ? 1 : 2;
                for (int i = 0; i < dataBytes; ++i) {
                    uint32_t d = 0;
                    if (!r.u8(d) || (d & 0x80))
                        return failAt("MIDI channel message", at);
                }
                running = status;
            } else if (status == 0xFF) {
                uint32_t type = 0, length = 0;
                if (!r.u8(type) || (type & 0x80) || !r.varLen(length) || length > r.left())
                    return failAt("MIDI meta event", at);
                const unsigned char* d = r.here();
                r.skip(length);
                // End-of-track must carry no data and be the last byte of the track.
                if (type == 0x2F) {
                    if (length != 0 || r.left() != 0)
                        return failAt("MIDI end of track before the end", at);
                    return true;
                }
                // Tempo must be 3 bytes that are not all zero.
                if (type == 0x51 && (length != 3 || (d[0] | d[1] | d[2]) == 0))
                    return failAt("MIDI tempo", at);
                // After meta and system exclusive events there is no running status, so a
                // following bare data byte fails.
                running = 0;
            } else if (status == 0xF0 || status == 0xF7) {
                uint32_t length = 0;
                if (!r.varLen(length) || !r.skip(length))
                    return failAt("MIDI system exclusive", at);
                running = 0;
            } else {
                // The other system statuses, 0xF1 to 0xFE, fail.
                return failAt("MIDI status", at);
            }
        }
        // Reached when the bytes run out before an end-of-track.
        return failAt("MIDI track without end of track", p);
    }

    bool palette(const unsigned char* p, size_t n)
    {
        // 256 entries of 4 bytes; only the first three bytes of each are checked.
        if (n != 1024)
            return failAt("palette size", p);
        for (size_t i = 0; i < 256; ++i) {
            if (p[4 * i] > 63 || p[4 * i + 1] > 63 || p[4 * i + 2] > 63)
                return failAt("palette entry above 63", p + 4 * i);
        }
        return true;
    }

    // What Allegro takes for an object beyond what its glyphs take
    // (fontObject counts those): the object as it is in memory.
    static uint64_t objectMemory(uint32_t type, const unsigned char* p, size_t n)
    {
        if (type == BITMAP_ID || type == C_SPRITE_ID || type == XC_SPRITE_ID) {
            // The bitmap as it lies in memory, with a pointer per line; a
            // compiled sprite is made from a bitmap read first.
            if (n < 6)
                return n;
            // The height is big-endian at offset 4, as in bitmap's header.
            const uint32_t h = (uint32_t(p[4]) << 8) | p[5];
            // E.g. a 1000-byte chunk of 10 rows gives 1000 + 333 + 10*8 = 1413 with 8-byte
            // pointers. A compiled sprite is counted twice: its bitmap and its compiled form.
            const uint64_t bitmap = uint64_t(n) + uint64_t(n) / 3 + uint64_t(h) * sizeof(void*);
            return type == BITMAP_ID ? bitmap : 2 * bitmap;
        }
        if (type == FONT_ID)
            return 0;
        return n;
    }

    // Adds to the memory that Allegro will take for the datafile; false past
    // the bound.
    bool account(uint64_t bytes, const unsigned char* at)
    {
        // memory_ is shared by every list in the file, nested ones included.
        memory_ += bytes;
        // MAX_LOADED_BYTES >> 20 gives the bound in MiB for the message.
        if (memory_ > MAX_LOADED_BYTES)
            return failAt(
                "objects that would take more than " + std::to_string(MAX_LOADED_BYTES >> 20) + " MiB of memory", at);
        return true;
    }

    // Allegro's own cost of each property, object and glyph (its structures
    // and the allocator's share), rounded up.
    static constexpr uint64_t PROPERTY_COST = 48;
    static constexpr uint64_t OBJECT_COST = 64;
    static constexpr uint64_t MONO_GLYPH_COST = 48;
    static constexpr uint64_t COLOUR_GLYPH_COST = 160;

    const unsigned char* base_;
    std::string* why_;
    std::vector<Object> objects_;
    uint64_t memory_ = 0;
    // Total glyphs of all fonts checked so far, tested against MAX_FONT_GLYPHS.
    uint64_t glyphs_ = 0;
};

bool readWhole(const std::string& path, std::string& out, std::string* why)
{
    // Reads at most MAX_FILE_BYTES into out and reports one of three outcomes.
    switch (platform::readWhole(path, out, MAX_FILE_BYTES)) {
    case platform::ReadWhole::READ: return true;
    case platform::ReadWhole::TOO_LARGE:
        if (why)
            *why = "file too large";
        return false;
    // Falls through to the message below.
    case platform::ReadWhole::NOT_OPENED: break;
    }
    if (why) {
        *why = platform::notARegularFile(path);
        if (why->empty())
            *why = "cannot open";
    }
    return false;
}

// One Gravis patch: header, one instrument, its layers and samples, each
// sample's data and loop inside the object.
bool gravisPatch(Checker& c, const Object& o)
{
    const unsigned char* p = o.data;
    const size_t n = o.size;
    // Fixed sizes of the header, instrument, layer and sample records, in bytes.
    constexpr size_t HEADER = 129, INSTRUMENT = 63, LAYER = 47, SAMPLE = 96;
    if (n < HEADER + INSTRUMENT)
        return c.failAt("patch cut short", p);
    // Only these two signatures are accepted, each including its terminating NUL.
    if (std::memcmp(p, "GF1PATCH110\0", 12) != 0 && std::memcmp(p, "GF1PATCH100\0", 12) != 0)
        return c.failAt("not a patch", p);
    if (std::memcmp(p + 12, "ID#000002\0", 10) != 0)
        return c.failAt("patch id", p);
    // Byte 82 of the header is the instrument count, which must be 1.
    if (p[82] != 1)
        return c.failAt("patch instrument count", p);
    size_t pos = HEADER;
    // The layer count is byte 22 of the instrument record.
    const unsigned layers = p[pos + 22];
    if (layers < 1)
        return c.failAt("patch without layers", p + pos);
    pos += INSTRUMENT;
    for (unsigned l = 0; l < layers; ++l) {
        // pos never passes n, since it grows only after the room has been checked, so n - pos
        // cannot underflow.
        if (n - pos < LAYER)
            return c.failAt("patch layer cut short", p + pos);
        // The sample count is byte 6 of the layer record.
        const unsigned samples = p[pos + 6];
        if (samples < 1)
            return c.failAt("patch layer without samples", p + pos);
        pos += LAYER;
        for (unsigned s = 0; s < samples; ++s) {
            const unsigned char* h = p + pos;
            if (n - pos < SAMPLE)
                return c.failAt("patch sample header cut short", h);
            // Little-endian fields at fixed offsets inside the 96-byte sample header.
            const uint32_t length = le32At(h + 8);
            const uint32_t loopStart = le32At(h + 12);
            const uint32_t loopEnd = le32At(h + 16);
            const uint32_t rate = le16At(h + 20);
            const uint32_t root = le32At(h + 30);
            const unsigned modes = h[55];
            pos += SAMPLE;
            // The length is measured against the bytes after this header, and the loop must lie
            // within it.
            if (length < 1 || length > n - pos)
                return c.failAt("patch sample data beyond the data", h);
            if (loopStart > loopEnd || loopEnd > length)
                return c.failAt("patch sample loop", h);
            // Mode bit 0x04 with an empty loop fails; bit 0x01 needs an even length and even loop
            // points.
            if ((modes & 0x04) && loopStart == loopEnd)
                return c.failAt("patch sample empty loop", h);
            if ((modes & 0x01) && ((length | loopStart | loopEnd) & 1))
                return c.failAt("patch sample odd 16-bit size", h);
            if (rate < 1 || root < 1)
                return c.failAt("patch sample rate", h);
            pos += length;
        }
    }
    // Bytes after the last sample are not checked.
    return true;
}

// The index: lines "<program> <name>" (program 1 to 256), blank lines and
// lines starting with '#'.
bool patchIndex(Checker& c, const Object& o)
{
    const char* p = reinterpret_cast<const char*>(o.data);
    size_t i = 0;
    const size_t n = o.size;
    // Each pass reads one line, up to and including its newline.
    while (i < n) {
        const char* line = p + i;
        while (i < n && (p[i] == ' ' || p[i] == '\t'))
            ++i;
        if (i < n && p[i] == '#') {
            while (i < n && p[i] != '\n')
                ++i;
        } else if (i < n && p[i] != '\n' && p[i] != '\r') {
            int program = 0, digits = 0;
            // Reads at most 4 digits: "0042" gives 42, while "12345" stops at 1234 and then fails
            // because no blank follows.
            while (i < n && p[i] >= '0' && p[i] <= '9' && digits < 4) {
                program = program * 10 + (p[i] - '0');
                ++i;
                ++digits;
            }
            // The offset in the message is that of the line's start, made relative to o.data.
            if (digits == 0 || program < 1 || program > 256)
                return c.failAt("patch index program", o.data + (line - p));
            size_t blanks = 0;
            while (i < n && (p[i] == ' ' || p[i] == '\t')) {
                ++i;
                ++blanks;
            }
            size_t nameLength = 0;
            // The name runs over printable characters that are not spaces, 1 to 255 of them; it is
            // not compared with the object names.
            while (i<n&& static_cast<unsigned char>(p[i])> 0x20 && static_cast<unsigned char>(p[i]) < 0x7F) {
                ++i;
                ++nameLength;
            }
            if (blanks == 0 || nameLength == 0 || nameLength > 255)
                return c.failAt("patch index name", o.data + (line - p));
            while (i < n && (p[i] == ' ' || p[i] == '\t'))
                ++i;
        }
        // An optional CR before the LF is allowed.
        if (i < n && p[i] == '\r')
            ++i;
        // Anything else left on the line fails.
        if (i < n && p[i] != '\n')
            return c.failAt("patch index line", o.data + (line - p));
        // At the very end of the data this steps past n, which ends the loop, so the last line
        // needs no newline.
        ++i;
    }
    return true;
}

} // namespace

bool checkDatafile(const unsigned char* data, size_t size, std::string* why)
{
    // Null data with a nonzero size fails without writing why; null with size 0 fails in file as
    // "no header".
    if (!data && size)
        return false;
    Checker c(data, why);
    return c.file(size);
}

bool checkDatafileFile(const std::string& path, std::string* why)
{
    std::string bytes;
    if (!readWhole(path, bytes, why))
        return false;
    return checkDatafile(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), why);
}

bool checkPatchSet(const unsigned char* data, size_t size, std::string* why)
{
    if (!data && size)
        return false;
    Checker c(data, why);
    if (!c.file(size))
        return false;
    bool haveIndex = false;
    for (const Object& o : c.objects()) {
        // Only the first object named "default_cfg" is read as the index.
        if (!haveIndex && o.name == "default_cfg") {
            if (!patchIndex(c, o))
                return false;
            haveIndex = true;
        }
        // objects() lists the objects of nested lists too, so patches inside nested datafiles are
        // checked as well.
        if (o.type == PATCH_ID && !gravisPatch(c, o))
            return false;
    }
    if (!haveIndex)
        return c.fail("patch set without an index", 0);
    return true;
}

bool checkPatchSetFile(const std::string& path, std::string* why)
{
    std::string bytes;
    if (!readWhole(path, bytes, why))
        return false;
    return checkPatchSet(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), why);
}

} // namespace datafilecheck
