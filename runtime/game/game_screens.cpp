// The game's screens outside play: credits, title, save-slot choice, world
// map, end screen and error screen. Each handler does its entry work on the
// first tick after the switch, draws its texts and frames straight into the
// back buffer during the tick, and moves on by keys or tick counts.

#include "runtime/game/game.h"

#include "runtime/core/file_report.h"
#include "runtime/core/game_random.h"
#include "runtime/core/config.h"
#include "runtime/core/input.h"
#include "runtime/panels/panel_drawing.h"
#include "runtime/panels/panel_manager.h"
#include "runtime/panels/save_slot_panel.h"
#include "runtime/panels/tile_mosaic.h"
#include "runtime/panels/world_map_panel.h"
#include "runtime/scene/scene.h"
#include "runtime/sound/sound_manager.h"
#include "runtime/sound/sound_trigger.h"
#include "runtime/core/flag_manager.h"

#include "runtime/game/editor_states.h"

#include <array>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// ---- the screens' own values
int32_t creditsTicks = 0;
int32_t creditsSampleIndex = -1;
SoundTrigger* creditsSound = nullptr;
TileMosaic* titleMosaic = nullptr;
// The title's words over the mosaic ("Pell and the" and the title picture),
// kept from the frame they first show on; it lives with the mosaic.
KeptStill* titleWords = nullptr;
int32_t titleTicks = 0;
int32_t titleStepTicks = 0;
int32_t titleBlinkTicks = 0;
int32_t titleWobble = 10;
int32_t titleAssembleSpeed = 1;
int32_t titlePictureIndex = -1;
int32_t pressEnterPictureIndex = -1;
bool titleMusicFound = false;
bool mapMusicFound = false;
int32_t endTicks = 0;
int32_t errorTicks = 0;

// Colour-table entries the screens use.
constexpr int WHITE = 0;
constexpr int GREY = 2;
constexpr int DARK_BROWN = 13;
constexpr int NEAR_BLACK = 17;
constexpr int DARK_BLUE = 20;

void deleteCreditsSound()
{
    delete creditsSound;
    creditsSound = nullptr;
}

void deleteTitleMosaic()
{
    if (titleMosaic)
        titleMosaic->hide();
    delete titleMosaic;
    titleMosaic = nullptr;
    delete titleWords;
    titleWords = nullptr;
}

// The configuration steps every screen shares; a missing key skips its step.
void loadDatafileFrom(const char* key)
{
    std::string name;
    Config* config = Config::instance();
    if (config && config->getString(key, name))
        Scene::instance()->loadDatafile(name);
}

void setPaletteFrom(const char* key)
{
    std::string name;
    Config* config = Config::instance();
    if (config && config->getString(key, name))
        Scene::instance()->setPaletteByName(name);
}

void setFontFrom(const char* key)
{
    std::string name;
    Config* config = Config::instance();
    if (config && config->getString(key, name))
        Scene::instance()->setFontByName(name);
}

// Names the screen's music and its volume percent; true when the current
// datafile holds the music.
bool setMusicFrom(const char* musicKey, const char* volumeKey)
{
    Config* config = Config::instance();
    SoundManager* sound = SoundManager::instance();
    if (!config || !sound)
        return false;
    bool found = false;
    std::string name;
    if (config->getString(musicKey, name))
        found = sound->setMusic(name, 0, -1);
    // A percent of the music volume: held within 0 to 100; -1 keeps the
    // percent as it is.
    int percent = 0;
    if (config->getInt(volumeKey, percent))
        sound->setMusicVolumePercent(percent == -1 ? -1 : percent < 0 ? 0 : percent > 100 ? 100 : percent);
    return found;
}

void playMusicIf(bool found)
{
    SoundManager* sound = SoundManager::instance();
    if (found && sound && sound->musicIndex >= 0)
        sound->playMusic();
}

// Centred text in the Scene's font, transparent background.
void centredOn(BITMAP* target, const char* text, int x, int y, int colour)
{
    Scene* scene = Scene::instance();
    textout_centre_ex(target, scene->textFont(), text, x, y, scene->colour(colour), -1);
}

void centred(const char* text, int x, int y, int colour)
{
    centredOn(Scene::instance()->backBuffer(), text, x, y, colour);
}

// The title's and the save slots' two frames: grey, 8 pixels wide; dark
// brown, 4 pixels wide, drawn over it.
std::array<SolidBox, 4> greyFrame()
{
    const int c = Scene::instance()->colour(GREY);
    return {{{0, 0, 640, 8, c}, {0, 0, 8, 480, c}, {632, 8, 640, 480, c}, {0, 472, 640, 480, c}}};
}

std::array<SolidBox, 4> brownFrame()
{
    const int c = Scene::instance()->colour(DARK_BROWN);
    return {{{0, 0, 640, 4, c}, {0, 0, 4, 480, c}, {636, 0, 640, 480, c}, {0, 476, 640, 480, c}}};
}

void drawBoxes(const std::array<SolidBox, 4>& boxes)
{
    BITMAP* bb = Scene::instance()->backBuffer();
    for (const SolidBox& b : boxes)
        fillBox(bb, b.x1, b.y1, b.x2, b.y2, b.colour);
}

void drawGreyFrame() { drawBoxes(greyFrame()); }

void drawBrownFrame() { drawBoxes(brownFrame()); }


struct CreditLine {
    int y;
    const char* text;
};
const CreditLine kCredits[] = {
    {110, "\"Pell and the Orba Varns\""},
    {132, "Made by the Orba Works crew"},
    {180, "Demo Version 1.0"},
    {228, "Dedicated to:"},
    {252, "Everyone who ever pushed a block"},
    {300, "Special Thanks to:"},
    {322, "Allegro Game Library"},
    {346, "The FreePats Sound Project"},
};

// The lines of a text, split at its line ends.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return lines;
        start = end + 1;
    }
}

// The characters of Allegro's 8-pixel font that fit across the screen with
// a margin.
constexpr size_t ERROR_LINE_CHARS = 78;
constexpr int ERROR_LINE_STEP = 12;
// How long a notice stays: 5 seconds of updates.
constexpr int32_t NOTICE_TICKS = 500;

// "(looked for in FOLDER)", its front cut off when it would not fit a line.
std::string lookedForIn(const std::string& folder)
{
    const std::string front = "(looked for in ";
    std::string f = folder;
    const size_t room = ERROR_LINE_CHARS - front.size() - 1;
    if (f.size() > room)
        f = "..." + f.substr(f.size() - (room - 3));
    return front + f + ")";
}

void drawEndTexts()
{
    centred("Thanks for Playing+.", 319, 199, NEAR_BLACK);
    centred("Thanks for Playing+.", 321, 201, WHITE);
    centred("Full Game Coming Out Soon++++!++!++!", 319, 229, NEAR_BLACK);
    centred("Full Game Coming Out Soon++++!++!++!", 321, 231, WHITE);
}

} // namespace

// ---- credits
bool Game::updateCredits()
{
    Scene* scene = Scene::instance();
    if (stateEntered) {
        stateEntered = false;
        scene->fadeOut(8);
        loadDatafileFrom("INTRO_MENU_DAT");
        setPaletteFrom("INTRO_MENU_PAL");
        setFontFrom("GAME_FONT");
        deleteCreditsSound();
        creditsSampleIndex = scene->datafileIndexByName("GAME_SAMPLE_08", DAT_SAMPLE);
        if (creditsSampleIndex != -1)
            creditsSound = new SoundTrigger(creditsSampleIndex, 80, false, 0, 0);
        creditsTicks = 0;
        draw();
        scene->fadeIn(64);
        failWithoutDatafile();
        return true;
    }

    ++creditsTicks;
    if (creditsTicks == 70 && creditsSound)
        creditsSound->play();
    if (creditsTicks > 70) {
        if (creditsSound)
            creditsSound->update();
        for (const CreditLine& line : kCredits) {
            centred(line.text, 321, line.y + 1, NEAR_BLACK);
            centred(line.text, 319, line.y - 1, WHITE);
        }
        if (Input::pressedNow(KEY_ENTER) || Input::pressedNow(KEY_SPACE) || creditsTicks >= 161) {
            scene->fadeOut(2);
            setState(GameState::TITLE);
            deleteCreditsSound();
        }
    }
    EditorStates* editor = connectedEditor();
    if (Input::pressedNow(KEY_F5) && editor && editor->ready()) {
        if (SaveSlotPanel* slots = SaveSlotPanel::instance())
            slots->close();
        setState(GameState::EDITOR_START);
        deleteCreditsSound();
    }
    if (Input::pressedNow(KEY_ESC)) {
        quit = true;
        deleteCreditsSound();
    }
    return true;
}

// ---- title
bool Game::updateTitle()
{
    Scene* scene = Scene::instance();
    if (stateEntered) {
        stateEntered = false;
        loadDatafileFrom("TITLE_DAT");
        if (failWithoutDatafile())
            return true;
        setPaletteFrom("TITLE_PAL");
        titleMusicFound = setMusicFrom("TITLE_MIDI", "TITLE_MIDI_VOLUME");
        setFontFrom("GAME_FONT");
        titlePictureIndex = scene->datafileIndexByName("GAME_TITLE", DAT_BITMAP);
        pressEnterPictureIndex = scene->datafileIndexByName("GAME_PRESS_ENTER", DAT_BITMAP);
        // The title is entered once per run; starting its values afresh here
        // changes nothing then, and lets the screen be entered again.
        titleTicks = 0;
        titleStepTicks = 0;
        titleBlinkTicks = 0;
        titleWobble = 10;
        titleAssembleSpeed = 1;
        deleteTitleMosaic();
        titleMosaic = new TileMosaic();
        titleWords = new KeptStill();
        titleMosaic->setShape(200, 30, "HERO_07", 7, 7);
        titleMosaic->setWobbleAmount(titleWobble);
        titleMosaic->setAssembleSpeed(titleAssembleSpeed);
        titleMosaic->start();
        draw();
        scene->fadeIn(64);
    } else if (titleMosaic) {
        if (titleTicks > 120)
            scene->fillBackBuffer(scene->colour(DARK_BLUE));
        BITMAP* bb = scene->backBuffer();
        titleMosaic->update();
        titleMosaic->draw(bb);

        if (titleMosaic->state() == TileMosaic::COMPLETE) {
            if (titleWobble > 2) {
                if (++titleStepTicks > 20) {
                    titleStepTicks = 0;
                    titleWobble -= titleWobble > 30 ? 2 : 1;
                    titleMosaic->setWobbleAmount(titleWobble);
                }
            } else if (++titleStepTicks > 400) {
                titleWobble = 40;
                int r1 = gameRandom() % 200;
                int r2 = gameRandom() % 200;
                titleMosaic->explode(4, 220 + r2, 140 + r1, -1);
                titleMosaic->setWobbleAmount(titleWobble);
            }
            if (Input::pressedNow(KEY_ENTER) || Input::pressedNow(KEY_SPACE)) {
                titleMosaic->setDisperseSpeed(30);
                titleMosaic->disperse();
            }
        } else if (++titleStepTicks > 4) {
            titleStepTicks = 0;
            ++titleAssembleSpeed;
            titleMosaic->setAssembleSpeed(titleAssembleSpeed);
        }

        if (titleTicks == 120) {
            titleWobble = 40;
            titleMosaic->explode(4, 320, 240, 1);
            titleMosaic->setWobbleAmount(titleWobble);
            playMusicIf(titleMusicFound);
        }

        if (titleTicks > 105 && titleMosaic->state() == TileMosaic::COMPLETE) {
            titleWords->draw(bb, {}, [&](BITMAP* b) {
                centredOn(b, "Pell and the", 321, 165, NEAR_BLACK);
                centredOn(b, "Pell and the", 320, 164, WHITE);
                drawPicture(b, scene->bitmapAt(titlePictureIndex), 87, 200);
            });
            if (BITMAP* enter = scene->bitmapAt(pressEnterPictureIndex)) {
                ++titleBlinkTicks;
                if (titleBlinkTicks < 120)
                    drawPicture(bb, enter, 140, 350);
                else if (titleBlinkTicks > 160)
                    titleBlinkTicks = 0;
            }
        }

        if (titleTicks > 125)
            drawGreyFrame();
        if (titleTicks > 130)
            drawBrownFrame();
        else
            ++titleTicks;

        if (titleMosaic->state() == TileMosaic::HIDDEN) {
            deleteTitleMosaic();
            setState(GameState::SAVE_SLOTS);
        }
    }
    if (Input::pressedNow(KEY_ESC)) {
        deleteTitleMosaic();
        quit = true;
    }
    return true;
}

// ---- save-slot choice
bool Game::updateSaveSlots()
{
    Scene* scene = Scene::instance();
    // The background and both frames in one pass, which covers every pixel
    // an owed clear would.
    bool clearOwed = false;
    BITMAP* back = scene->takeBackBuffer(clearOwed);
    const std::array<SolidBox, 4> grey = greyFrame(), brown = brownFrame();
    fillThenBoxes(back, scene->colour(DARK_BLUE),
                  {grey[0], grey[1], grey[2], grey[3], brown[0], brown[1], brown[2], brown[3]});
    PanelManager* panels = PanelManager::instance();
    SaveSlotPanel* slots = SaveSlotPanel::instance();
    if (stateEntered) {
        stateEntered = false;
        // The slots' pictures come from the title's datafile.
        if (failWithoutDatafile())
            return true;
        setFontFrom("GAME_FONT");
        if (slots)
            slots->open();
        if (panels)
            panels->updateAll();
        draw();
        return true;
    }
    if (panels)
        panels->updateAll();
    if (!slots || slots->isClosed()) {
        // A new game writes its slot at once: a failure shows on the map.
        noticeProgressFailure();
        if (SoundManager* sound = SoundManager::instance())
            sound->duck(true, false);
        scene->fadeOut(8);
        setState(GameState::WORLD_MAP);
    }
    return true;
}

// ---- world map
bool Game::updateWorldMap()
{
    Scene* scene = Scene::instance();
    PanelManager* panels = PanelManager::instance();
    GameMapPanel* map = GameMapPanel::instance();
    SoundManager* sound = SoundManager::instance();
    if (stateEntered) {
        stateEntered = false;
        loadDatafileFrom("MAP_SELECT_DAT");
        if (failWithoutDatafile())
            return true;
        setPaletteFrom("MAP_SELECT_PAL");
        mapMusicFound = setMusicFrom("MAP_SELECT_MIDI", "MAP_SELECT_MIDI_VOLUME");
        setFontFrom("GAME_FONT");
        if (map)
            map->open();
        if (panels)
            panels->updateAll();
        draw();
        scene->fadeIn(8);
        playMusicIf(mapMusicFound);
        if (sound)
            sound->duck(false, true);
    } else {
        if (panels)
            panels->updateAll();
        if (sound)
            sound->update();
        if (!map || map->isClosed()) {
            scene->fadeOut(8);
            setState(GameState::LOAD_AREA);
            int32_t world = map ? map->result() : 0;
            if (world >= 1 && world <= 6) {
                char name[32];
                std::snprintf(name, sizeof name, "%d01.lvl", world);
                nextArea = name;
            } else {
                errorMessage = "Error: Could not open area file " + nextArea;
                setState(GameState::ERROR_SCREEN);
            }
        }
    }
    if (Input::pressedNow(KEY_ESC)) {
        setState(GameState::END_SCREEN);
        scene->fadeOut(8);
        if (map)
            map->close();
        resetWorld();
    }
    return true;
}

// ---- end screen
bool Game::updateEndScreen()
{
    Scene* scene = Scene::instance();
    if (stateEntered) {
        stateEntered = false;
        loadDatafileFrom("GAME_OVER_DAT");
        if (failWithoutDatafile())
            return true;
        setPaletteFrom("GAME_OVER_PAL");
        setFontFrom("GAME_FONT");
        drawEndTexts();
        draw();
        scene->fadeIn(8);
        endTicks = 0;
        return true;
    }
    ++endTicks;
    drawEndTexts();
    if (Input::pressedNow(KEY_ESC) || Input::pressedNow(KEY_ENTER) || Input::pressedNow(KEY_SPACE) ||
        endTicks >= 301)
        quit = true;
    return true;
}

// ---- error screen
bool Game::updateErrorScreen()
{
    Scene* scene = Scene::instance();
    if (stateEntered) {
        stateEntered = false;
        scene->setPalette(default_palette);
        scene->fadeIn(8);
        errorTicks = 0;
    }
    ++errorTicks;
    // Allegro's own font: the error may be that the datafile with ours is gone.
    int y = 200;
    for (const std::string& line : linesOf(errorMessage)) {
        textout_centre_ex(scene->backBuffer(), ::font, line.c_str(), 320, y, scene->colour(WHITE), -1);
        y += ERROR_LINE_STEP;
    }
    if (Input::pressedNow(KEY_ESC) || Input::pressedNow(KEY_SPACE) || Input::pressedNow(KEY_ENTER) ||
        errorTicks >= 501)
        quit = true;
    return true;
}

// ---- errors and notices
void Game::failWithFile(const std::string& message, const std::string& folder)
{
    errorMessage = message + "\n" + lookedForIn(folder);
    setState(GameState::ERROR_SCREEN);
}

bool Game::failWithoutDatafile()
{
    Scene* scene = Scene::instance();
    if (!scene || scene->datafile)
        return false;
    const std::string& name = scene->datafileName;
    failWithFile("Error: Could not load datafile " + (name.empty() ? std::string("(none named)") : "data/" + name),
                 filereport::workingFolder());
    return true;
}

void Game::showNotice(const std::string& text)
{
    notice = text;
    noticeTicks = NOTICE_TICKS;
}

void Game::noticeProgressFailure()
{
    FlagManager* flags = FlagManager::instance();
    std::string why;
    if (flags && flags->takeProgressFailure(why))
        showNotice("Your progress could not be saved:\n" + why);
}

void Game::drawNotice()
{
    Scene* scene = Scene::instance();
    if (!scene || notice.empty() || noticeTicks <= 0)
        return;
    BITMAP* bb = scene->backBuffer();
    const std::vector<std::string> lines = linesOf(notice);
    FONT* gameFont = scene->textFont();
    const int step = text_height(gameFont) + 2;
    int y = scene->height - 4 - step * static_cast<int>(lines.size());
    rectfill(bb, 0, y - 4, scene->width - 1, scene->height - 1, scene->colour(DARK_BLUE));
    for (const std::string& line : lines) {
        // A line too wide for the game's font takes Allegro's narrower one.
        FONT* f = text_length(gameFont, line.c_str()) <= scene->width - 8 ? gameFont : ::font;
        textout_centre_ex(bb, f, line.c_str(), 321, y + 1, scene->colour(NEAR_BLACK), -1);
        textout_centre_ex(bb, f, line.c_str(), 320, y, scene->colour(WHITE), -1);
        y += step;
    }
}
