#pragma once

// Conversions between a Texture and the TextureRecord that the texture form
// of Propdesk edits, and the hit test that finds the texture under a point.
//
// The record names each piece's picture only; a texture built from a record
// looks every piece up again by name in the Scene's datafile. The record holds
// at most ipc::MAX_TEXTURE_PIECES pieces and names of at most 51 characters:
// makeTextureRecord keeps the first 50 pieces and cuts longer names (see
// textureFitsRecord), and the readers take at most 50 entries whatever
// `pieceCount` says.

#include <cstdint>
#include <map>

#include "ipc/ipc_packet.h"

class Texture;

// Every byte of the record 0.
void initTextureRecord(ipc::TextureRecord& record);

// The texture's fields and pieces as a record; `title` empty, `idEditable` 0.
ipc::TextureRecord makeTextureRecord(const Texture& texture);

// A new texture (not level-owned) with the record's fields and pieces, each
// piece resolved against the Scene's datafile. The caller owns it.
Texture* createTextureFromRecord(const ipc::TextureRecord& record);

// Writes the record's fields into the texture and rebuilds its pieces from the
// record. The texture keeps its levelOwned flag (and so its draw slot).
void applyTextureRecord(Texture& texture, const ipc::TextureRecord& record);

// True when makeTextureRecord carries the texture whole: at most 50 pieces and
// every picture name within its field.
bool textureFitsRecord(const Texture& texture);

// The texture of `textures` under (x, y), the right and bottom edge of its
// bounds excluded. afterId -1: the first non-TILED texture in id order, else
// the first TILED one. Any other afterId: the first hit after that id in id
// order, wrapping round to the first (TILED textures not put last); null when
// no texture has that id. Null when nothing is hit.
Texture* textureAtIn(const std::map<int32_t, Texture*>& textures, int32_t x, int32_t y, int32_t afterId);
