// Datafiles through the Scene: loaded as the screens and areas load them;
// whatever loads is used (every bitmap drawn, every font's glyphs written,
// every palette set, looked up by name). The same bytes are also checked as
// the software MIDI player's patch set.

#include <allegro.h>

#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "runtime/scene/datafile_check.h"
#include "runtime/scene/scene.h"
#include "tests/support/datafile_sprites.h"

namespace {

char glyphText[96];

void useAll(Scene* scene, DATAFILE* d, int depth)
{
    for (; d && d->type != DAT_END; ++d) {
        if (d->type == DAT_FILE && depth < 8) {
            useAll(scene, static_cast<DATAFILE*>(d->dat), depth + 1);
        } else if (d->type == DAT_BITMAP) {
            BITMAP* b = static_cast<BITMAP*>(d->dat);
            blit(b, scene->backBuffer(), 0, 0, 10, 10, b->w, b->h);
            masked_blit(b, scene->backBuffer(), 0, 0, 600, 400, b->w, b->h);
            draw_sprite(scene->backBuffer(), b, 300, 200);
        } else if (d->type == DAT_FONT) {
            FONT* f = static_cast<FONT*>(d->dat);
            textout_ex(scene->backBuffer(), f, glyphText, 0, 100, 1, -1);
            textout_centre_ex(scene->backBuffer(), f, glyphText, 320, 300, 2, 0);
            text_length(f, glyphText);
            text_height(f);
        } else if (d->type == DAT_PALETTE) {
            scene->setPalette(static_cast<RGB*>(d->dat));
        } else {
            drawSpriteObject(d);
        }
        if (const char* name = get_datafile_property(d, DAT_ID('N', 'A', 'M', 'E')))
            scene->datafileIndexByName(name, d->type);
    }
}

std::string be(uint32_t v, int bytes)
{
    std::string s;
    for (int i = bytes - 1; i >= 0; --i)
        s += char((v >> (8 * i)) & 0xFF);
    return s;
}

// One object of the type with a NAME property.
std::string object(const char* type, const std::string& payload)
{
    return std::string("propNAME") + be(1, 4) + "S" + type + be(uint32_t(payload.size()), 4) +
           be(uint32_t(payload.size()), 4) + payload;
}

// A datafile of sprites the grabber would write: run-length ones of 8, 16 and
// 32 bits and a compiled one, so that the runs are fuzzed from the start.
std::string spriteSeed()
{
    const std::string rle8 =
        be(8, 2) + be(2, 2) + be(2, 2) + be(8, 4) + std::string("\xff\x01\x05\x00\x02\x01\x02\x00", 8);
    const std::string rle16 =
        be(16, 2) + be(3, 2) + be(1, 2) + be(10, 4) + std::string("\xff\xff\x02\x00\x07\x00\x08\x00\x1f\xf8", 10);
    const std::string rle32 = be(32, 2) + be(1, 2) + be(2, 2) + be(20, 4) +
                              std::string("\x01\x00\x00\x00\x01\x02\x03\xff\x00\xff\x00", 11) +
                              std::string("\xff\xff\xff\xff\xff\x00\xff\x00", 8);
    const std::string cmp = be(8, 2) + be(3, 2) + be(2, 2) + std::string(6, '\x05');
    return "slh.ALL." + be(4, 4) + object("RLE ", rle8) + object("RLE ", rle16) + object("RLE ", rle32) +
           object("CMP ", cmp);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::startGame();
    for (int c = 0; c < 95; ++c)
        glyphText[c] = char(32 + c);
    for (const char* name : {"intro.dat", "title.dat", "gameover.dat", "scenery.dat"})
        fuzz::seedFromTree("data", name);
    fuzz::writeSeed("sprites.dat", spriteSeed());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::startGame();
    Scene* scene = Scene::instance();
    fuzz::writeFile("data/fuzz.dat", data, size);
    scene->attachDatafile(nullptr, "");
    scene->loadDatafile("fuzz.dat");
    if (scene->datafile()) {
        useAll(scene, scene->datafile(), 0);
        scene->setPaletteByName("GAME_PAL");
        scene->setFontByName("GAME_FONT");
        scene->bitmapNameMap();
        scene->setPalette(default_palette);
    }
    scene->attachDatafile(nullptr, "");
    datafilecheck::checkPatchSet(data, size);
    return 0;
}
