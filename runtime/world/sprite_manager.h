#pragma once

// Owns every sprite of the area but the hero, runs the per-tick passes over
// them (the hero's turn comes after all others), hands out ids and reads and
// writes the "SPRITECOUNT=" section of the area file.

#include <cstdint>
#include <iosfwd>
#include <map>
#include <vector>

#include "runtime/core/read_only.h"
#include "runtime/core/revision.h"

class Sprite;

class SpriteManager {
public:
    // Owned, in the order added (file order after a load). The hero is not
    // listed. Changed only through add, remove, clear and load.
    ReadOnly<std::vector<Sprite*>, SpriteManager> sprites;

    static SpriteManager* instance();
    static SpriteManager* create();
    // Tolerates a manager that was never created.
    static void destroy();

    SpriteManager();
    ~SpriteManager();
    SpriteManager(const SpriteManager&) = delete;
    SpriteManager& operator=(const SpriteManager&) = delete;

    // updateActivation on every listed sprite; not on the hero.
    void updateActivationAll();
    // update on every listed sprite, then on the hero.
    void updateAll();
    // syncAnimation on every listed sprite, then on the hero.
    void syncAnimationAll();
    // reset on every listed sprite, then on the hero.
    void resetAll();

    // Takes ownership; an id of -1 becomes nextFreeId(). Always true.
    bool add(Sprite* sprite);
    // False when not listed; else the sprite is taken out of the grid (and out
    // of any pair), deleted and erased from the list.
    bool remove(Sprite* sprite);
    // Deletes every listed sprite; the hero is untouched.
    void clear();
    Sprite* findById(int32_t id) const;
    // The smallest id from 1 up that no listed sprite holds.
    int32_t nextFreeId() const;
    // Every listed sprite by id (of equal ids the later wins); not the hero.
    std::map<int32_t, Sprite*> idMap() const;
    // Advanced whenever a sprite that was made before is listed. (A sprite
    // made, or gone, advances Sprite::placementRevision: a sprite taken off
    // the list is deleted, and load lists only sprites it makes.)
    uint64_t listRevision() const { return list_.value(); }

    // The "SPRITECOUNT=" section: sprites are made by the keyword factory and
    // loaded with the Scene's datafile; the hero's line loads the hero.
    void load(std::istream& in);
    // Writes the section, the hero's line first. False when a line was refused
    // (see Sprite::save) or the stream failed.
    bool save(std::ostream& out, int indent);

private:
    static SpriteManager* instance_;
    Revision list_;
};
