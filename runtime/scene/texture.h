#pragma once

#include <allegro.h>

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "runtime/core/geometry.h"
#include "runtime/core/types.h"

// One picture of the loaded datafile, placed at an offset inside a texture.
class TexturePiece {
public:
    TexturePiece();
    virtual ~TexturePiece();

    // Draws the picture masked (index 0 transparent) at (originX + x, originY + y),
    // flipped as `flip` says. Draws nothing while the picture is not found.
    // With the frame's caches on (or no Scene), between 8-bit memory bitmaps,
    // it draws with drawMasked8: a flipped piece of the Scene's datafile from
    // the Scene's mirrored copy of its picture (Scene::flippedPictures), the
    // same pixels as Allegro's flipped sprite routines put there.
    void draw(BITMAP* target, int32_t originX, int32_t originY, DATAFILE* datafile);
    // Looks the picture up by name (without regard to case) among the bitmaps of
    // the datafile; on success sets datafileIndex, width and height.
    void resolve(DATAFILE* datafile);
    // Reads "[ NAME x y FLIP ]" and resolves the picture.
    void load(std::istream& in, DATAFILE* datafile);
    // Writes "[ NAME x y FLIP ]  ". The indent is unused (the texture indents).
    void save(std::ostream& out, int32_t indent) const;

    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
    int32_t datafileIndex;
    std::string name;
    FlipMode flip;

    // The datafile (and its generation) the index was found in; a piece looks
    // its name up again when the Scene's datafile has changed since.
    const DATAFILE* resolvedDatafile;
    uint32_t resolvedGeneration;

    // Resolves again when datafile is not the one the index was found in, or
    // the Scene has loaded another datafile since. draw calls it.
    void refresh(DATAFILE* datafile);
};

// A drawable made of pieces: the area's scenery, animation frames, animated
// texture frames and the world map's background.
class Texture {
public:
    Texture();
    virtual ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // Appends the piece; the texture owns it from now on.
    void addPiece(TexturePiece* piece);
    // Deletes the i-th piece (from 0); nothing for an index outside the list.
    void removePiece(int32_t i);
    void clearPieces();

    // Draws at (x + offsetX, y + offsetY): every piece, or for TILED the first
    // piece over tilesAcross by tilesDown tiles, column by column.
    void draw(BITMAP* target, DATAFILE* datafile);
    // The rectangle the pieces cover.
    PixelRect bounds() const;

    // Reads one texture line; position becomes (0, 0), pieces are resolved.
    void load(std::istream& in, DATAFILE* datafile);
    // Writes one texture line. Refuses (writes nothing, returns false) when a
    // piece name could not be read back; false also when the stream fails.
    bool save(std::ostream& out, int32_t indent) const;
    // True when every piece name is a readable word.
    bool canSave() const;

    int32_t id;
    int32_t x;
    int32_t y;
    int32_t offsetX;
    int32_t offsetY;
    int32_t layer;
    TextureType type;
    int32_t tilesAcross;
    int32_t tilesDown;
    std::vector<TexturePiece*> pieces;
    bool levelOwned;
};

// Texture files: one texture line under "data/" + name. Loading reads the line
// into the texture as Texture::load does; false when the file does not open
// (the texture is then unchanged). Saving is atomic: false when the name is not a
// plain data file name, a piece name is unreadable or the write fails, and the
// old file is then left as it was.
bool loadTextureFile(const std::string& name, Texture& texture, DATAFILE* datafile);
bool saveTextureFile(const std::string& name, const Texture& texture);
