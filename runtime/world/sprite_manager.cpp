#include "runtime/world/sprite_manager.h"

#include <istream>
#include <limits>
#include <ostream>
#include <string>

#include "runtime/core/free_ids.h"
#include "runtime/core/area_limits.h"
#include "runtime/core/text_io.h"
#include "runtime/world/area_grid.h"
#include "runtime/scene/animation.h"
#include "runtime/scene/scene.h"
#include "runtime/sound/sprite_sound_set.h"
#include "runtime/world/hero.h"
#include "runtime/world/sprite.h"
#include "runtime/world/sprite_factory.h"

SpriteManager* SpriteManager::instance_ = nullptr;

SpriteManager* SpriteManager::instance() { return instance_; }

SpriteManager* SpriteManager::create()
{
    if (!instance_)
        instance_ = new SpriteManager();
    return instance_;
}

void SpriteManager::destroy()
{
    delete instance_;
    instance_ = nullptr;
}

SpriteManager::SpriteManager() = default;

SpriteManager::~SpriteManager() { clear(); }

namespace {

// A pass reads each sprite and what it owns in list order, and a large
// area's sprites lie all over memory: without help each step would wait for
// memory. The sprite a few steps ahead is asked for (its three lines); of
// nearer ones, whose sprite was asked for earlier, its animation and sound
// set; of nearer still, their draw slot, sequence and sound. (Always put in
// place: a call that only asks for memory looks to the compiler like one
// that does nothing, and it would be dropped.)
__attribute__((always_inline)) inline void fetchSpritesAhead(const std::vector<Sprite*>& list, std::size_t i,
                                                             bool withOwned)
{
    constexpr std::size_t kSpritesAhead = 16, kOwnedAhead = 8, kInnerAhead = 4;
    if (i + kSpritesAhead < list.size()) {
        const char* at = reinterpret_cast<const char*>(list[i + kSpritesAhead]);
        __builtin_prefetch(at);
        __builtin_prefetch(at + 64);
        __builtin_prefetch(at + 128);
    }
    if (!withOwned)
        return;
    if (i + kOwnedAhead < list.size()) {
        const Sprite* sprite = list[i + kOwnedAhead];
        __builtin_prefetch(sprite->animation);
        __builtin_prefetch(sprite->soundSet);
    }
    if (i + kInnerAhead < list.size()) {
        const Sprite* sprite = list[i + kInnerAhead];
        if (const Animation* animation = sprite->animation) {
            __builtin_prefetch(animation->drawSlot);
            __builtin_prefetch(animation->currentSequence);
        }
        if (const SpriteSoundSet* sounds = sprite->soundSet)
            __builtin_prefetch(sounds->currentTrigger);
    }
}

} // namespace

// The passes walk by index: the list is not expected to change during a pass,
// but an index never dangles if it does.
void SpriteManager::updateActivationAll()
{
    for (std::size_t i = 0; i < sprites.size(); ++i) {
        fetchSpritesAhead(sprites, i, false);
        sprites[i]->updateActivation();
    }
}

void SpriteManager::updateAll()
{
    Sprite::forgetLeftWatchedStates();
    for (std::size_t i = 0; i < sprites.size(); ++i) {
        fetchSpritesAhead(sprites, i, true);
        sprites[i]->update();
    }
    if (Hero* hero = Hero::instance())
        hero->update();
}

void SpriteManager::syncAnimationAll()
{
    for (std::size_t i = 0; i < sprites.size(); ++i) {
        fetchSpritesAhead(sprites, i, true);
        sprites[i]->syncAnimation();
    }
    if (Hero* hero = Hero::instance())
        hero->syncAnimation();
}

void SpriteManager::resetAll()
{
    for (std::size_t i = 0; i < sprites.size(); ++i)
        sprites[i]->reset();
    if (Hero* hero = Hero::instance())
        hero->reset();
}

bool SpriteManager::add(Sprite* sprite)
{
    if (!sprite)
        return false;
    if (sprite->id == -1)
        sprite->setId(nextFreeId());
    sprites.ref().push_back(sprite);
    list_.advance();
    return true;
}

namespace {

int32_t idOf(const Sprite* s) { return s->id; }

} // namespace

bool SpriteManager::remove(Sprite* sprite)
{
    std::vector<Sprite*>& list = sprites.ref();
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (*it == sprite) {
            list.erase(it);
            // The destructor takes it out of the grid; a spring's clears its
            // partner's link.
            delete sprite;
            return true;
        }
    }
    return false;
}

void SpriteManager::clear()
{
    // Emptied first, so nothing reaches a sprite through the list while the
    // sprites are being deleted.
    std::vector<Sprite*> doomed;
    doomed.swap(sprites.ref());
    // The grid forgets them all and the draw list lets go of their
    // animations in one pass each, not one pass for each sprite.
    if (AreaGrid* grid = AreaGrid::instance())
        grid->forgetSprites(doomed);
    if (Scene* scene = Scene::instance()) {
        std::vector<DrawSlot*> slots;
        for (Sprite* s : doomed)
            if (s->animation && s->animation->drawSlot)
                slots.push_back(s->animation->drawSlot);
        scene->removeTextures(slots);
    }
    for (Sprite* s : doomed)
        delete s;
}

Sprite* SpriteManager::findById(int32_t id) const
{
    for (Sprite* s : sprites)
        if (s->id == id)
            return s;
    return nullptr;
}

int32_t SpriteManager::nextFreeId() const { return smallestFreeId(sprites.get(), idOf); }

std::map<int32_t, Sprite*> SpriteManager::idMap() const
{
    std::vector<std::pair<int32_t, Sprite*>> entries;
    entries.reserve(sprites.size());
    for (Sprite* s : sprites)
        entries.emplace_back(s->id, s);
    return idMapOf(std::move(entries));
}

namespace {

void skipRestOfLine(std::istream& in) { in.ignore(std::numeric_limits<std::streamsize>::max(), '\n'); }

} // namespace

void SpriteManager::load(std::istream& in)
{
    std::string word;
    textio::readWord(in, word); // "SPRITECOUNT=", not compared
    int count = 0;
    textio::readInt(in, count);

    DATAFILE* datafile = Scene::instance() ? Scene::instance()->datafile() : nullptr;

    // The sprites read get the free ids in file order, as add would give
    // them one by one.
    FreeIds freeIds(sprites.get(), idOf);
    auto add = [this, &freeIds](Sprite* sprite) {
        if (sprite->id == -1)
            sprite->setId(freeIds.take());
        sprites.ref().push_back(sprite);
    };

    // A word read ahead that turned out to begin the next entry (only when the
    // stream cannot be rewound).
    bool pending = false;
    int counted = 0;
    while (counted < count) {
        if (!pending && !textio::readWord(in, word))
            break; // the stream ended: a count beyond it reads no further
        pending = false;
        if (!arealimits::countOne(in, arealimits::Thing::SPRITES))
            break;

        if (word == "HERO") {
            if (Hero* hero = Hero::instance())
                hero->load(in, datafile);
            else
                skipRestOfLine(in);
            ++counted;
            continue;
        }
        if (!isSpriteKeyword(word)) {
            // Not a sprite: uses up one entry; the rest of the line is read
            // as keywords in turn.
            ++counted;
            continue;
        }
        Sprite* sprite = makeSprite(word);
        if (!sprite) {
            // A known kind with no class registered: its line is skipped whole.
            skipRestOfLine(in);
            ++counted;
            continue;
        }
        // The type before the load, which lists the sprite in the grid.
        if (word == "ORBABLOCK")
            sprite->setType(SpriteType::ORBABLOCK);
        else if (word == "ORBATILT")
            sprite->setType(SpriteType::ORBATILT);
        sprite->load(in, datafile);
        ++counted;

        SpritePairer pair = spritePairer(word);
        if (!pair) {
            add(sprite);
            continue;
        }
        // A paired kind takes the next line as its partner when that line has
        // the same keyword; otherwise it stays alone and the word read ahead
        // begins the next entry.
        std::istream::pos_type mark = in.tellg();
        std::string next;
        if (!textio::readWord(in, next)) {
            add(sprite);
            continue;
        }
        Sprite* second =
            next == word && arealimits::countOne(in, arealimits::Thing::SPRITES) ? makeSprite(word) : nullptr;
        if (second) {
            pair(sprite, second);
            second->load(in, datafile);
            add(sprite);
            add(second);
            ++counted;
            continue;
        }
        add(sprite);
        if (mark != std::istream::pos_type(-1)) {
            in.clear();
            in.seekg(mark);
            if (in)
                continue;
        }
        in.clear();
        word = next;
        pending = true;
    }
}

bool SpriteManager::save(std::ostream& out, int indent)
{
    if (indent < -1)
        indent = -1; // no indentation, as the grid and flag writers give
    Hero* hero = Hero::instance();
    const std::string pad(static_cast<std::size_t>(indent + 1) * 4, ' ');
    out << "SPRITECOUNT= " << sprites.size() + (hero ? 1 : 0) << "\n";
    if (hero) {
        out << pad;
        if (!hero->save(out, indent + 1))
            return false;
    }
    for (Sprite* s : sprites) {
        out << pad;
        if (!s->save(out, indent + 1))
            return false;
    }
    return static_cast<bool>(out);
}
