// The area file: its header and the order of its sections.
#include "runtime/game/game.h"

#include <string>

#include "runtime/core/area_limits.h"
#include "runtime/core/file_report.h"
#include "runtime/core/text_io.h"
#include "runtime/core/config.h"
#include "runtime/panels/dialogue_panel.h"
#include "runtime/scene/scene.h"
#include "runtime/sound/sound_manager.h"
#include "runtime/world/area_grid.h"
#include "runtime/core/flag_manager.h"
#include "runtime/world/sprite_manager.h"

bool Game::loadArea()
{
    areaReadToEnd = true;
    // Read once, CR LF already made LF (the dialogue script included), and
    // parsed where it lies.
    std::string text;
    if (!textio::readBoundedText("data", nextArea, text))
        return false;
    textio::TextInput in(text);

    // What a refused area leaves as it was.
    const std::string requested = nextArea, previousArea = currentArea;
    const std::string previousDatafile = datafileName, previousPalette = paletteName;
    currentArea = nextArea;

    std::string keyword;
    datafileName.clear();
    paletteName.clear();
    textio::readWord(in, keyword);
    textio::readWord(in, datafileName);
    textio::readWord(in, keyword);
    textio::readWord(in, paletteName);

    // The sections resolve their pictures, samples and music against the
    // datafile, so it is loaded first.
    if (Scene* scene = Scene::instance()) {
        scene->loadDatafile(datafileName);
        scene->setPaletteByName(paletteName);
        std::string fontName;
        if (Config* config = Config::instance())
            if (config->getString("GAME_FONT", fontName))
                scene->setFontByName(fontName);
    }

    std::string next;
    textio::readWord(in, keyword);
    textio::readWord(in, next);
    nextArea = next;

    if (AreaGrid* grid = AreaGrid::instance())
        grid->load(in);
    if (FlagManager* flags = FlagManager::instance())
        flags->load(in);
    if (SpriteManager* sprites = SpriteManager::instance())
        sprites->load(in);
    if (SoundManager* sound = SoundManager::instance())
        sound->load(in);
    if (Scene* scene = Scene::instance())
        scene->load(in);
    if (DialoguePanel* dialogue = DialoguePanel::instance())
        dialogue->load(in);
    // An area holding more things of a kind than any area may is refused
    // whole: named with what it held too much of, and nothing of it kept.
    std::string tooMuch;
    if (arealimits::refusal(in, tooMuch)) {
        filereport::say("cannot load the area file", "data/" + currentArea, "refused: it holds " + tooMuch);
        resetWorld();
        nextArea = requested;
        currentArea = previousArea;
        datafileName = previousDatafile;
        paletteName = previousPalette;
        return false;
    }
    // A failed read that did not come from the end of the text: the rest
    // after an unreadable word was not read.
    areaReadToEnd = !(in.fail() && !in.eof());

    // A finished area starts with its doors open.
    int world = 0, area = 0;
    if (areaNumberValid(areaNumber(currentArea), world, area)) {
        if (FlagManager* flags = FlagManager::instance()) {
            if (flags->completed[world - 1][area - 1]) {
                flags->initialFlags[0] = true;
                flags->restoreFlags();
            }
        }
    }
    return true;
}

bool Game::saveArea()
{
    if (!textio::isBareName(saveName))
        return false;
    // A header word that would not read back makes the whole file unreadable:
    // such a file is not written.
    if (!textio::isWritableWord(datafileName) || !textio::isWritableWord(paletteName) ||
        !textio::isWritableWord(nextArea))
        return false;

    return textio::saveAtomically("data/" + saveName, [this](std::ostream& out) {
        out << "DATAFILE= " << datafileName << " PAL= " << paletteName << "\n";
        out << "NEXT_FILE= " << nextArea << "\n";
        bool ok = out.good();
        if (AreaGrid* grid = AreaGrid::instance())
            ok = grid->save(out, 0) && ok;
        if (FlagManager* flags = FlagManager::instance())
            ok = flags->save(out, 0) && ok;
        if (SpriteManager* sprites = SpriteManager::instance())
            ok = sprites->save(out, 0) && ok;
        if (SoundManager* sound = SoundManager::instance())
            ok = sound->save(out, 0) && ok;
        if (Scene* scene = Scene::instance())
            ok = scene->save(out, 0) && ok;
        if (DialoguePanel* dialogue = DialoguePanel::instance())
            dialogue->save(out, 0);
        return ok && out.good();
    });
}
