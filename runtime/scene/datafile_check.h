#pragma once

// A check of an Allegro datafile before Allegro builds anything from it.
//
// Allegro's load_datafile trusts every count, size and header it reads, so a
// truncated or damaged file crashes, corrupts the heap or takes minutes. The
// check walks the whole file: the framing (object counts, property and chunk
// sizes, nested files) against the bytes present, and every field that
// Allegro's loaders of the object types use (bitmap depth and size, palette,
// font ranges and glyphs, sample and MIDI headers and MIDI events, the runs of
// run-length sprites). What it cannot check, such as compressed data, it
// refuses. It also bounds what Allegro will build: the glyphs of all fonts and
// the memory that all objects will take (a font of tiny glyphs takes some 30
// times its size), and a tune without length, which Allegro's player would
// loop on for ever. A file that passes can be handed to load_datafile; one
// that fails counts as one that cannot be loaded.

#include <cstddef>
#include <string>

namespace datafilecheck {

// Largest file the checks read (the whole file is read into memory).
constexpr size_t MAX_FILE_BYTES = 128u * 1024u * 1024u;
// Largest bitmap side and pixel count accepted.
constexpr int MAX_BITMAP_SIDE = 4096;
constexpr long MAX_BITMAP_PIXELS = 4096L * 4096L;
// Largest glyph side accepted in a font.
constexpr int MAX_GLYPH_SIDE = 512;
// Deepest nesting of datafiles inside datafiles.
constexpr int MAX_NESTING = 8;
// Most glyphs of all the fonts in one datafile (a font of every Unicode
// character has 1.1 million).
constexpr unsigned long MAX_FONT_GLYPHS = 65536;
// Most memory, estimated, that the objects of one datafile will take once
// Allegro has built them.
constexpr unsigned long long MAX_LOADED_BYTES = 256ull * 1024u * 1024u;

// Checks a datafile held in memory. On failure `why` (when given) says what
// was found and where.
bool checkDatafile(const unsigned char* data, size_t size, std::string* why = nullptr);
// Reads a regular file (at most MAX_FILE_BYTES) and checks it.
bool checkDatafileFile(const std::string& path, std::string* why = nullptr);

// The patch set of Allegro's software MIDI player: a datafile that passes
// checkDatafile, holds an index object "default_cfg" (lines "<program>
// <object name>", program 1 to 256) and whose instruments ("PAT " objects) are
// whole Gravis patches (headers, sample sizes and loop points within the data).
bool checkPatchSet(const unsigned char* data, size_t size, std::string* why = nullptr);
bool checkPatchSetFile(const std::string& path, std::string* why = nullptr);

} // namespace datafilecheck
