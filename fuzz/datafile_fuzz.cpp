// Datafiles through the Scene: loaded as the screens and areas load them;
// whatever loads is used (every bitmap drawn, every font's glyphs written,
// every palette set, looked up by name). The same bytes are also checked as
// the software MIDI player's patch set.

#include <allegro.h>

#include <string>

#include "fuzz/fuzz_support.h"
#include "runtime/scene/datafile_check.h"
#include "runtime/scene/scene.h"

namespace {

char glyphText[96];

void useAll(Scene* scene, DATAFILE* d, int depth)
{
    for (; d && d->type != DAT_END; ++d) {
        if (d->type == DAT_FILE && depth < 8) {
            useAll(scene, static_cast<DATAFILE*>(d->dat), depth + 1);
        } else if (d->type == DAT_BITMAP) {
            BITMAP* b = static_cast<BITMAP*>(d->dat);
            blit(b, scene->backBuffer, 0, 0, 10, 10, b->w, b->h);
            masked_blit(b, scene->backBuffer, 0, 0, 600, 400, b->w, b->h);
            draw_sprite(scene->backBuffer, b, 300, 200);
        } else if (d->type == DAT_FONT) {
            FONT* f = static_cast<FONT*>(d->dat);
            textout_ex(scene->backBuffer, f, glyphText, 0, 100, 1, -1);
            textout_centre_ex(scene->backBuffer, f, glyphText, 320, 300, 2, 0);
            text_length(f, glyphText);
            text_height(f);
        } else if (d->type == DAT_PALETTE) {
            scene->setPalette(static_cast<RGB*>(d->dat));
        }
        if (const char* name = get_datafile_property(d, DAT_ID('N', 'A', 'M', 'E')))
            scene->datafileIndexByName(name, d->type);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::startGame();
    for (int c = 0; c < 95; ++c)
        glyphText[c] = char(32 + c);
    for (const char* name : {"intro.dat", "title.dat", "gameover.dat", "scenery.dat"})
        fuzz::seedFromTree("data", name);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::startGame();
    Scene* scene = Scene::instance();
    fuzz::writeFile("data/fuzz.dat", data, size);
    scene->attachDatafile(nullptr, "");
    scene->loadDatafile("fuzz.dat");
    if (scene->datafile) {
        useAll(scene, scene->datafile, 0);
        scene->setPaletteByName("GAME_PAL");
        scene->setFontByName("GAME_FONT");
        scene->bitmapNameMap();
        scene->setPalette(default_palette);
    }
    scene->attachDatafile(nullptr, "");
    datafilecheck::checkPatchSet(data, size);
    return 0;
}
