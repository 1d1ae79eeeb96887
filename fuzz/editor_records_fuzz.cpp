// The editor's side of the packets: a result record from Propdesk (sprite,
// texture, flags and triggers, dialogue) applied to the world as the editor
// applies it, then turned back into a record. The first byte chooses the
// record, the rest fills it.

#include <cstring>
#include <string>

#include "editor/area_records.h"
#include "editor/sprite_records.h"
#include "editor/texture_records.h"
#include "fuzz/fuzz_support.h"
#include "ipc/ipc_packet.h"
#include "runtime/game/game.h"
#include "runtime/panels/dialogue_panel.h"
#include "runtime/scene/scene.h"
#include "runtime/scene/texture.h"
#include "runtime/core/flag_manager.h"
#include "runtime/world/hero.h"
#include "runtime/world/sprite.h"

namespace {

// Copies at most sizeof(Record) input bytes into a zeroed record, so a short input leaves the
// later fields zero. For example, 10 bytes into the 268-byte SpriteRecord fill only the start of
// title.
template <typename Record>
Record recordFrom(const uint8_t* data, size_t size)
{
    Record r{};
    std::memcpy(&r, data, size < sizeof r ? size : sizeof r);
    return r;
}

// The seed has the layout TestOneInput reads: one kind byte (0 sprite, 1 texture, 2 flags, 3
// dialogue), then the record's raw bytes.
template <typename Record>
void seed(const std::string& name, char kind, const Record& r)
{
    fuzz::writeSeed(name, std::string(1, kind) + std::string(reinterpret_cast<const char*>(&r), sizeof r));
}

// Each run starts from a reset world with 101.lvl loaded; the load's result is not checked.
void loadArea(Game& game)
{
    game.resetWorld();
    game.nextArea = "101.lvl";
    game.loadArea();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Game& game = fuzz::startGame();
    loadArea(game);
    if (Hero* hero = Hero::instance())
        seed("sprite_hero", 0, makeSpriteRecord(*hero));
    ipc::SpriteRecord sprite{};
    initSpriteRecord(sprite);
    // Gives one seed per sprite type from 1 to 17, all from the same initialised record with only
    // the type changed.
    for (int type = 1; type <= 17; ++type) {
        sprite.type = type;
        seed("sprite_" + std::to_string(type), 0, sprite);
    }
    Scene* scene = Scene::instance();
    // Only the first texture in the map is seeded, and an empty map gives no texture seed.
    for (const auto& t : scene->textureMap()) {
        seed("texture_" + std::to_string(t.first), 1, makeTextureRecord(*t.second));
        break;
    }
    ipc::FlagsRecord flags{};
    makeFlagsRecord(flags);
    seed("flags", 2, flags);
    ipc::DialogueRecord dialogue{};
    makeDialogueRecord(dialogue);
    seed("dialogue", 3, dialogue);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    Game& game = fuzz::startGame();
    loadArea(game);
    // The first byte picks the record, and the rest fills it. For example, 6 % 4 gives kind 2, the
    // flags record.
    const int kind = data[0] % 4;
    ++data;
    --size;
    Scene* scene = Scene::instance();
    if (kind == 0) {
        const auto r = recordFrom<ipc::SpriteRecord>(data, size);
        // The sprite is turned into a record, has the input applied, and is turned into a record
        // again, so both directions run on one object.
        if (Sprite* s = createSpriteFromRecord(r)) {
            makeSpriteRecord(*s);
            applySpriteRecord(*s, r);
            makeSpriteRecord(*s);
            // The created sprite may be the hero, so it is deleted only when it is not, and
            // Hero::instance() stays valid for the next step.
            if (s != Hero::instance())
                delete s;
        }
        if (Hero* hero = Hero::instance()) {
            applySpriteRecord(*hero, r);
            makeSpriteRecord(*hero);
        }
        pairSpringsAsSaved();
    } else if (kind == 1) {
        const auto r = recordFrom<ipc::TextureRecord>(data, size);
        if (Texture* t = createTextureFromRecord(r)) {
            t->draw(scene->backBuffer(), scene->datafile());
            textureFitsRecord(*t);
            makeTextureRecord(*t);
            applyTextureRecord(*t, r);
            t->bounds();
            delete t;
        }
    } else if (kind == 2) {
        const auto r = recordFrom<ipc::FlagsRecord>(data, size);
        applyFlagsRecord(r);
        ipc::FlagsRecord back{};
        makeFlagsRecord(back);
        if (FlagManager* flags = FlagManager::instance()) {
            flags->restoreFlags();
            flags->evaluateTriggers(10);
            flags->drawDebug(scene->backBuffer());
        }
    } else {
        const auto r = recordFrom<ipc::DialogueRecord>(data, size);
        applyDialogueRecord(r);
        ipc::DialogueRecord back{};
        makeDialogueRecord(back);
        if (DialoguePanel* dialogue = DialoguePanel::instance()) {
            // The panel is updated and drawn 20 times, but only when the applied record leaves it
            // open.
            if (dialogue->open())
                for (int t = 0; t < 20; ++t) {
                    dialogue->update();
                    dialogue->draw(scene->backBuffer());
                }
        }
    }
    // Every kind ends with one world update and a full frame, so the applied record also reaches
    // play and drawing.
    game.updateWorld();
    scene->clearBackBuffer();
    scene->draw(ALL_LAYERS);
    return 0;
}
