#pragma once

// How many things of each kind one area file (or texture or animated-texture
// file) may hold. The byte bound on the files (textio::MAX_READ_FILE_BYTES)
// alone let a 60 MB area of 1.6 million sprite lines take 4 GB; these counts
// keep what a file can cost in proportion to what any real one holds, with
// room for areas hundreds of times the shipped ones.
//
// The section readers count each thing as they read it, on the stream they
// read from. One past its bound fails the stream, so that every reader after
// it stops, and the stream keeps what was refused for the file's reader to
// tell (refusal).

#include <iosfwd>
#include <string>

namespace arealimits {

enum class Thing {
    SPRITES,            // sprite entries, the hero's included
    TRIGGERS,           // flag triggers
    TRIGGER_CONDITIONS, // their conditions, all triggers together
    SOUND_TRIGGERS,
    TEXTURES,       // an area's level textures
    TEXTURE_PIECES, // their pieces, all textures together
    ANIMATED_TEXTURES,
};

// The most of a thing one file may hold.
long maxOf(Thing thing);
// Its name in the plural, for messages ("sprites").
const char* nameOf(Thing thing);

// Counts one more thing read from `in`. False when that is more than a file
// may hold, or when something read from `in` was refused before: the stream
// has then failed.
bool countOne(std::istream& in, Thing thing);

// Whether a count on `in` was refused; `why` then says what ("more than
// 100000 sprites").
bool refusal(std::istream& in, std::string& why);

} // namespace arealimits
