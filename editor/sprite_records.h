#pragma once

// Conversions between the sprites of an area and the sprite record that the
// sprite form of Propdesk edits: the record's defaults, a sprite's record, a
// record applied onto an existing sprite, and the editor's sprite factory that
// makes a new sprite of the record's class.
//
// Values that enter from the form are held to what the runtime can work with:
// an enumeration value outside its range takes the record default, a tilt
// block's size is held to 1 cell up to the grid's size (as the area reader
// holds it), and a graphics file name that could not be written back to an
// area file as one word is not taken.

#include "ipc/ipc_packet.h"

class Sprite;

// Fills the record with the defaults of a new slide block; `title` and
// `typeSelectable` are left as they are.
void initSpriteRecord(ipc::SpriteRecord& record);

// The record of a sprite: the defaults, then the common fields, then the
// fields of the sprite's type. For the hero `direction` is its starting
// facing. The caller sets `title` and `typeSelectable`.
ipc::SpriteRecord makeSpriteRecord(const Sprite& sprite);

// Applies an edited record onto the sprite: nothing when the record's type is
// not the sprite's; otherwise the type's fields, the common fields (the id as
// the record has it), then the graphics are reloaded (which puts the sprite
// back on its start cell) and the animation synced. `initiallyActive` is never
// taken from a record.
void applySpriteRecord(Sprite& sprite, const ipc::SpriteRecord& record);

// A sprite made from the record, its graphics loaded; null for a type outside
// 1 to 17 (0 included), for a graphics name that is refused, or when the
// object cannot be allocated. A HERO record gives the one existing hero (null
// when there is none), set from the record; every other type gives a new
// object owned by the caller.
Sprite* createSpriteFromRecord(const ipc::SpriteRecord& record);

// Pairs the springs of the sprite manager as the area reader pairs them in the
// saved file: a spring is paired with the spring listed right after it (the
// sprites are written in list order), and a spring with no spring beside it
// stands alone. Every link made before is dropped first.
void pairSpringsAsSaved();
