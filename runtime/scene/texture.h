#pragma once

#include <allegro.h>

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "runtime/core/geometry.h"
#include "runtime/core/read_only.h"
#include "runtime/core/revision.h"
#include "runtime/core/types.h"

class Texture;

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

    // What the piece draws, read by everyone and changed through the setters,
    // each of which advances the revision of the texture that holds it.
    ReadOnly<int32_t, TexturePiece> x;
    ReadOnly<int32_t, TexturePiece> y;
    // Found by resolve: the picture's size and its place in the datafile.
    ReadOnly<int32_t, TexturePiece> width;
    ReadOnly<int32_t, TexturePiece> height;
    ReadOnly<int32_t, TexturePiece> datafileIndex;
    ReadOnly<std::string, TexturePiece> name;
    ReadOnly<FlipMode, TexturePiece> flip;
    void setPosition(int32_t px, int32_t py);
    void setX(int32_t v) { setPosition(v, y); }
    void setY(int32_t v) { setPosition(x, v); }
    void setFlip(FlipMode f);
    // A new picture name, looked up in datafile.
    void setName(const std::string& n, DATAFILE* datafile);
    // A new picture name, looked up when the piece is next drawn or resolved.
    void setName(const std::string& n);
    // The size the piece counts as covering while no picture is found.
    void setSize(int32_t w, int32_t h);
    // The datafile (and its generation) the index was found in; a piece looks
    // its name up again when the Scene's datafile has changed since.
    const DATAFILE* resolvedDatafile;
    uint32_t resolvedGeneration;
    // Resolves again when datafile is not the one the index was found in, or
    // the Scene has loaded another datafile since. draw calls it.
    void refresh(DATAFILE* datafile);

private:
    friend class Texture;
    void changed();
    // The texture that holds the piece (null until one takes it).
    Texture* owner_ = nullptr;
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

    // What the texture draws, read by everyone and changed through the
    // setters below, each of which advances its revision.
    ReadOnly<int32_t, Texture> id;
    ReadOnly<int32_t, Texture> x;
    ReadOnly<int32_t, Texture> y;
    ReadOnly<int32_t, Texture> offsetX;
    ReadOnly<int32_t, Texture> offsetY;
    ReadOnly<int32_t, Texture> layer;
    ReadOnly<TextureType, Texture> type;
    ReadOnly<int32_t, Texture> tilesAcross;
    ReadOnly<int32_t, Texture> tilesDown;
    ReadOnly<std::vector<TexturePiece*>, Texture> pieces;
    // The area's own scenery (the editor's textures), not a sprite's frame.
    ReadOnly<bool, Texture> levelOwned;

    void setId(int32_t v);
    void setPosition(int32_t px, int32_t py);
    void setX(int32_t v) { setPosition(v, y); }
    void setY(int32_t v) { setPosition(x, v); }
    void setOffset(int32_t ox, int32_t oy);
    void setLayer(int32_t v);
    void setType(TextureType t);
    void setTiles(int32_t across, int32_t down);
    void setLevelOwned(bool v);
    // Pieces i and j change places.
    void swapPieces(int32_t i, int32_t j);

    // Advanced by every change to what the texture draws, its pieces'
    // included.
    uint64_t revision() const { return revision_.value(); }
    // Advanced whenever any texture changes.
    static uint64_t lastChange() { return changes_.value(); }

private:
    friend class TexturePiece;
    void changed()
    {
        revision_.advance();
        changes_.advance();
    }
    Revision revision_;
    inline static Revision changes_;
};

// Texture files: one texture line under "data/" + name. Loading reads the line
// into the texture as Texture::load does; false when the file does not open
// (the texture is then unchanged). Saving is atomic: false when the name is not a
// plain data file name, a piece name is unreadable or the write fails, and the
// old file is then left as it was.
bool loadTextureFile(const std::string& name, Texture& texture, DATAFILE* datafile);
bool saveTextureFile(const std::string& name, const Texture& texture);
