// The states that run an area: load, restart, play and pause, and the two
// sequences that empty and restart the world.
#include "runtime/game/game.h"

#include <allegro.h>

#include <fstream>

#include "runtime/core/file_report.h"
#include "runtime/core/text_io.h"

#include "runtime/core/input.h"
#include "runtime/panels/dialogue_panel.h"
#include "runtime/panels/panel_manager.h"
#include "runtime/panels/pause_panel.h"
#include "runtime/panels/tilt_panel.h"
#include "runtime/scene/scene.h"
#include "runtime/sound/sound_manager.h"
#include "runtime/world/area_grid.h"
#include "runtime/core/flag_manager.h"
#include "runtime/world/sprite_manager.h"

namespace {

// One fade speed for every fade these states make: load, restart, the exit to the world map and
// the pause menu's level change and quit.
constexpr int FADE_SPEED = 8;

// Like each helper below, does nothing when its manager does not exist, so the states still run
// with any process-wide object missing.
void clearInput()
{
    if (Input* input = Input::instance())
        input->clear();
}

void fadeOut()
{
    if (Scene* scene = Scene::instance())
        scene->fadeOut(FADE_SPEED);
}

void fadeIn()
{
    if (Scene* scene = Scene::instance())
        scene->fadeIn(FADE_SPEED);
}

void duck(bool down, bool fade)
{
    if (SoundManager* sound = SoundManager::instance())
        sound->duck(down, fade);
}

// Without a dialogue panel this is false, so play then runs the world on every tick.
bool dialogueOpen()
{
    DialoguePanel* dialogue = DialoguePanel::instance();
    return dialogue && !dialogue->isClosed();
}

void openDialogue()
{
    if (DialoguePanel* dialogue = DialoguePanel::instance())
        dialogue->open();
}

// The sprites' animation is synced before the Scene's update, the same order updateWorld keeps.
void syncAndUpdateScenery()
{
    if (SpriteManager* sprites = SpriteManager::instance())
        sprites->syncAnimationAll();
    if (Scene* scene = Scene::instance())
        scene->update();
}

} // namespace

// Flags go back to their initial values before their triggers are dropped; the load state calls
// this before loadArea, which expects an empty world.
void Game::resetWorld()
{
    clearInput();
    if (FlagManager* flags = FlagManager::instance()) {
        flags->restoreFlags();
        flags->clearTriggers();
    }
    if (Scene* scene = Scene::instance())
        scene->clearAll();
    if (PanelManager* panels = PanelManager::instance())
        panels->resetAll();
    if (SoundManager* sound = SoundManager::instance()) {
        sound->resetVolumes();
        sound->clearTriggers();
    }
    if (AreaGrid* grid = AreaGrid::instance())
        grid->clear();
    if (SpriteManager* sprites = SpriteManager::instance())
        sprites->clear();
}

namespace {

// restartWorld, with the tilt panel's reset after the scenery's restart when
// asked for (the restart state).
void restart(bool resetTiltPanel)
{
    // Unlike resetWorld this keeps everything the area file loaded and only puts its live state
    // back to the start.
    clearInput();
    if (FlagManager* flags = FlagManager::instance())
        flags->restoreFlags();
    if (Scene* scene = Scene::instance())
        scene->restartAnimations();
    if (resetTiltPanel)
        if (TiltPanel* tilt = TiltPanel::instance())
            tilt->reset();
    if (AreaGrid* grid = AreaGrid::instance())
        grid->resetLive();
    if (SpriteManager* sprites = SpriteManager::instance())
        sprites->resetAll();
    // After the sprites' reset, so the scenery matches their start positions.
    syncAndUpdateScenery();
    if (SoundManager* sound = SoundManager::instance())
        sound->resetVolumes();
}

} // namespace

// Never resets the tilt panel; only the restart state asks for that.
void Game::restartWorld() { restart(false); }

bool Game::updateLoadArea()
{
    SoundManager* sound = SoundManager::instance();
    // Taken before the reset and load, so the music restarts only when the new area names other
    // music or none is playing.
    const std::string oldMusic = sound ? sound->musicName : std::string();

    fadeOut();
    resetWorld();
    if (!loadArea()) {
        // A file that opens was refused by the reader, which said why.
        std::string why;
        std::ifstream probe;
        // A file that cannot even be opened is reported here; one that opens was already reported
        // by loadArea's refusal, so it is not said twice.
        if (!textio::openForRead(probe, "data", nextArea, &why))
            filereport::say("cannot open the area file", "data/" + nextArea, why);
        failWithFile("Error: Could not open area file " + nextArea, filereport::workingFolder() + "/data");
        return true;
    }
    if (Scene* scene = Scene::instance()) {
        if (!scene->datafile()) {
            // Nothing of the area could be drawn: the error screen over an
            // empty world.
            resetWorld();
            failWithoutDatafile();
            return true;
        }
    }
    saveArea(); // the write-back; a failure does not stop the game

    // The area's first frame is drawn before the fade-in, so the fade shows it rather than the old
    // back buffer.
    syncAndUpdateScenery();
    draw();
    fadeIn();
    setState(GameState::PLAY);
    // Cleared after the fades, so keys pressed during the load do not act on the first play tick.
    clearInput();

    FlagManager* flags = FlagManager::instance();
    // loadArea sets initialFlags[0] for an area already completed, so a finished area starts
    // without its opening dialogue.
    if (!(flags && flags->initialFlags[0]))
        openDialogue();

    if (sound) {
        if (sound->musicName != oldMusic || !sound->isMusicPlaying()) {
            // Ducked at once, then played, then brought up with a fade on the next call, so new
            // music does not start at full volume.
            sound->duck(true, false);
            sound->playMusic();
        }
        sound->duck(false, true);
    }
    return true;
}

bool Game::updateRestartArea()
{
    fadeOut();
    restart(true);
    draw();
    fadeIn();
    setState(GameState::PLAY);
    clearInput();
    return true;
}

void Game::updateWorld()
{
    SpriteManager* sprites = SpriteManager::instance();
    if (sprites) {
        sprites->updateActivationAll();
        sprites->updateAll();
    }
    if (FlagManager* flags = FlagManager::instance())
        flags->evaluateTriggers(-1);
    if (PanelManager* panels = PanelManager::instance())
        panels->updateAll();
    if (sprites)
        sprites->syncAnimationAll();
    if (Scene* scene = Scene::instance())
        scene->update();
    if (SoundManager* sound = SoundManager::instance())
        sound->update();
}

bool Game::updatePlay()
{
    PanelManager* panels = PanelManager::instance();
    Scene* scene = Scene::instance();
    SoundManager* sound = SoundManager::instance();

    if (dialogueOpen()) {
        // The world stands still while the dialogue box is open.
        if (panels)
            panels->updateAll();
        if (scene)
            scene->update();
        if (sound)
            sound->update();
        return true;
    }

    updateWorld();

    // Several keys can act in one tick; with F1 and ESC together the later setState leaves the
    // game in PAUSE.
    if (Input::pressedNow(KEY_F1))
        setState(GameState::RESTART_AREA);
    if (Input::pressedNow(KEY_ESC)) {
        setState(GameState::PAUSE);
        duck(true, false);
        if (PausePanel* pause = PausePanel::instance())
            pause->open();
    }
    if (Input::pressedNow(KEY_H))
        openDialogue();

    AreaGrid* grid = AreaGrid::instance();
    if (grid && grid->exitReached) {
        int world = 0, area = 0;
        // An area whose name gives no valid world and area cannot be marked completed, so play
        // stops on the error screen.
        if (!areaNumberValid(areaNumber(currentArea), world, area)) {
            setState(GameState::ERROR_SCREEN);
            errorMessage = "Error: Area file bad format " + currentArea;
            return true;
        }
        if (FlagManager* flags = FlagManager::instance()) {
            // world and area count from 1; the completed table from 0.
            flags->completed[world - 1][area - 1] = true;
            // Said at the next area's start, or on the world map.
            if (!flags->writeProgress())
                noticeProgressFailure();
        }
        if (area == 11) {
            // The last area of its world: back to the world map, with the
            // finished area cleared away as the pause menu's level change
            // does (ducked again, since the reset restores the volumes).
            duck(true, false);
            fadeOut();
            setState(GameState::WORLD_MAP);
            resetWorld();
            duck(true, false);
        } else {
            // nextArea already holds the NEXT_FILE name that loadArea read from this area's
            // header.
            setState(GameState::LOAD_AREA);
        }
    }
    return true;
}

bool Game::updatePause()
{
    if (PanelManager* panels = PanelManager::instance())
        panels->updateAll();
    PausePanel* pause = PausePanel::instance();
    // Until the pause panel closes, only the panels run; without a pause panel the game stays
    // paused.
    if (!pause || !pause->isClosed())
        return true;

    switch (pause->result()) {
    case PausePanel::RESTART_LEVEL:
        setState(GameState::RESTART_AREA);
        // Volume comes back without a fade; the restart state makes its own fades.
        duck(false, false);
        break;
    case PausePanel::CHANGE_LEVEL:
        setState(GameState::WORLD_MAP);
        fadeOut();
        resetWorld();
        duck(true, false);
        break;
    case PausePanel::QUIT_GAME:
        setState(GameState::END_SCREEN);
        duck(false, false);
        fadeOut();
        resetWorld();
        break;
    default: // CONTINUE, and anything else
        setState(GameState::PLAY);
        duck(false, false);
        break;
    }
    return true;
}
