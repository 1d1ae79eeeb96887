// The game's screens outside play (screens.h). Each draws its texts and
// frames straight into the back buffer during the tick and moves on by keys
// or tick counts.

#include "runtime/game/screens.h"

#include "runtime/game/game.h"

#include "runtime/core/file_report.h"
#include "runtime/core/game_random.h"
#include "runtime/core/config.h"
#include "runtime/core/input.h"
#include "runtime/panels/panel_drawing.h"
#include "runtime/panels/panel_manager.h"
#include "runtime/panels/save_slot_panel.h"
#include "runtime/panels/tile_mosaic.h"
#include "runtime/panels/game_map_panel.h"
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

// ---- the configuration's steps, each told when it cannot be taken
std::string datafilePath() { return "data/" + Scene::instance()->datafileName(); }

// Why the configuration holds no such key, in a few words; "" when the file
// was read and simply lacks it.
std::string configurationProblem()
{
    Config* config = Config::instance();
    return !config ? "no configuration" : config->problem;
}

std::string noKeyReason()
{
    const std::string problem = configurationProblem();
    return problem.empty() ? "no such key" : problem;
}

// The value of a key the screen cannot do without. Without the key: false,
// standard error names the file and the key (and why the file gave none),
// and the error screen says the same.
bool requiredValue(Game& game, const char* key, std::string& value)
{
    Config* config = Config::instance();
    if (config && config->getString(key, value))
        return true;
    filereport::say(std::string("cannot find the key ") + key + " in", Config::PATH, noKeyReason());
    std::string line = std::string("Error: no key ") + key + " in " + Config::PATH;
    const std::string problem = configurationProblem();
    if (!problem.empty())
        line += " (" + problem + ")";
    game.failWithFile(line, filereport::workingFolder());
    return false;
}

// An object `key` names that the datafile does not hold: standard error and
// the error screen name the object, the datafile, the key and the file.
void failNotFound(Game& game, const std::string& kind, const char* key, const std::string& name)
{
    const std::string datafile = datafilePath();
    filereport::say("cannot find the " + kind + " " + name + " (" + key + " in " + Config::PATH + ") in", datafile,
                    "no " + kind + " of that name");
    game.failWithFile("Error: no " + kind + " " + name + " in " + datafile + "\nnamed by " + key + " in " +
                          Config::PATH,
                      filereport::workingFolder());
}

// Names the screen's music and its volume percent; true when the datafile
// holds the music. Music that cannot be found is said on standard error
// only: the screen goes on, silent.
bool setMusicFrom(const char* musicKey, const char* volumeKey)
{
    Config* config = Config::instance();
    SoundManager* sound = SoundManager::instance();
    if (!config || !sound)
        return false;
    bool found = false;
    std::string name;
    if (!config->getString(musicKey, name)) {
        filereport::say(std::string("cannot find the key ") + musicKey + " in", Config::PATH,
                        noKeyReason() + "; no music plays");
    } else {
        found = sound->setMusic(name, 0, -1);
        if (!found)
            filereport::say("cannot find the music " + name + " (" + musicKey + " in " + Config::PATH + ") in",
                            datafilePath(), "no music of that name; none plays");
    }
    // A percent of the music volume: held within 0 to 100; -1 keeps the
    // percent as it is.
    int percent = 0;
    if (volumeKey && config->getInt(volumeKey, percent))
        sound->setMusicVolumePercent(percent == -1 ? -1 : percent < 0 ? 0 : percent > 100 ? 100 : percent);
    return found;
}

// Centred text in the Scene's font, transparent background.
void centredOn(BITMAP* target, const char* text, int x, int y, Colour colour)
{
    Scene* scene = Scene::instance();
    textout_centre_ex(target, scene->textFont(), text, x, y, scene->colour(colour), -1);
}

void centred(const char* text, int x, int y, Colour colour)
{
    centredOn(Scene::instance()->backBuffer(), text, x, y, colour);
}

// The title's and the save slots' two frames: grey, 8 pixels wide; dark
// brown, 4 pixels wide, drawn over it.
std::array<SolidBox, 4> greyFrame()
{
    const int c = Scene::instance()->colour(Colour::GREY);
    constexpr int w = SCREEN_WIDTH, h = SCREEN_HEIGHT;
    return {{{0, 0, w, 8, c}, {0, 0, 8, h, c}, {w - 8, 8, w, h, c}, {0, h - 8, w, h, c}}};
}

std::array<SolidBox, 4> brownFrame()
{
    const int c = Scene::instance()->colour(Colour::DARK_BROWN);
    constexpr int w = SCREEN_WIDTH, h = SCREEN_HEIGHT;
    return {{{0, 0, w, 4, c}, {0, 0, 4, h, c}, {w - 4, 0, w, h, c}, {0, h - 4, w, h, c}}};
}

// A box's pixels (its corners inclusive) as a rectangle.
PixelRect rectOf(const SolidBox& b) { return {b.x1, b.y1, b.x2 - b.x1 + 1, b.y2 - b.y1 + 1}; }

void drawBoxes(BITMAP* target, const std::array<SolidBox, 4>& boxes)
{
    for (const SolidBox& b : boxes)
        fillBox(target, b.x1, b.y1, b.x2, b.y2, b.colour);
}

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
    centred("Thanks for Playing+.", 319, 199, Colour::NEAR_BLACK);
    centred("Thanks for Playing+.", 321, 201, Colour::WHITE);
    centred("Full Game Coming Out Soon++++!++!++!", 319, 229, Colour::NEAR_BLACK);
    centred("Full Game Coming Out Soon++++!++!++!", 321, 231, Colour::WHITE);
}

} // namespace

// ---- the entry every screen shares
void Screen::update(Game& game)
{
    game.framedScreen = this;
    beforeTick(game);
    if (game.stateEntered) {
        game.stateEntered = false;
        Scene* scene = Scene::instance();
        if (entry_.fadeOutSpeed)
            scene->fadeOut(entry_.fadeOutSpeed);
        if (!takeEntrySteps(game))
            return;
        enter(game);
        if (entry_.drawsFrame)
            game.draw();
        if (entry_.fadeInSpeed)
            scene->fadeIn(entry_.fadeInSpeed);
        entered(game);
    } else {
        tick(game);
    }
    afterTick(game);
}

bool Screen::takeEntrySteps(Game& game)
{
    Scene* scene = Scene::instance();
    std::string name;
    if (entry_.datafileKey) {
        if (!requiredValue(game, entry_.datafileKey, name))
            return false;
        scene->loadDatafile(name);
    }
    // Nothing is taken from a datafile that is not there.
    if (entry_.needsDatafile && game.failWithoutDatafile())
        return false;
    if (entry_.paletteKey) {
        if (!requiredValue(game, entry_.paletteKey, name))
            return false;
        if (!scene->setPaletteByName(name)) {
            failNotFound(game, "palette", entry_.paletteKey, name);
            return false;
        }
    }
    if (entry_.musicKey)
        musicFound_ = setMusicFrom(entry_.musicKey, entry_.musicVolumeKey);
    if (entry_.gameFont) {
        if (!requiredValue(game, "GAME_FONT", name))
            return false;
        if (!scene->setFontByName(name)) {
            failNotFound(game, "font", "GAME_FONT", name);
            return false;
        }
    }
    return true;
}

void Screen::playMusic() const
{
    SoundManager* sound = SoundManager::instance();
    if (musicFound_ && sound && sound->musicIndex >= 0)
        sound->playMusic();
}

GameScreens& Game::screens()
{
    if (!screens_)
        screens_ = std::make_shared<GameScreens>();
    return *screens_;
}

void Game::releaseScreens() { screens_.reset(); }

bool Game::updateCredits()
{
    screens().credits.update(*this);
    return true;
}

bool Game::updateTitle()
{
    screens().title.update(*this);
    return true;
}

bool Game::updateSaveSlots()
{
    screens().saveSlots.update(*this);
    return true;
}

bool Game::updateWorldMap()
{
    screens().worldMap.update(*this);
    return true;
}

bool Game::updateEndScreen()
{
    screens().end.update(*this);
    return true;
}

bool Game::updateErrorScreen()
{
    screens().error.update(*this);
    return true;
}

// ---- credits
namespace {
ScreenEntry creditsEntry()
{
    ScreenEntry e;
    e.fadeOutSpeed = 8;
    e.datafileKey = "INTRO_MENU_DAT";
    e.paletteKey = "INTRO_MENU_PAL";
    e.fadeInSpeed = 64;
    return e;
}
} // namespace

CreditsScreen::CreditsScreen() : Screen(creditsEntry()) {}

CreditsScreen::~CreditsScreen() = default;

void CreditsScreen::dropSound() { sound_.reset(); }

void CreditsScreen::enter(Game&)
{
    dropSound();
    sampleIndex_ = Scene::instance()->datafileIndexByName("GAME_SAMPLE_08", DAT_SAMPLE);
    if (sampleIndex_ != -1)
        sound_.reset(new SoundTrigger(sampleIndex_, 80, false, 0, 0));
    ticks_ = 0;
}

void CreditsScreen::tick(Game& game)
{
    ++ticks_;
    if (ticks_ == 70 && sound_)
        sound_->play();
    if (ticks_ > 70) {
        if (sound_)
            sound_->update();
        for (const CreditLine& line : kCredits) {
            centred(line.text, 321, line.y + 1, Colour::NEAR_BLACK);
            centred(line.text, 319, line.y - 1, Colour::WHITE);
        }
        if (Input::pressedNow(KEY_ENTER) || Input::pressedNow(KEY_SPACE) || ticks_ >= 161) {
            Scene::instance()->fadeOut(2);
            game.setState(GameState::TITLE);
            dropSound();
        }
    }
    EditorStates* editor = connectedEditor();
    if (Input::pressedNow(KEY_F5) && editor && editor->ready()) {
        if (SaveSlotPanel* slots = SaveSlotPanel::instance())
            slots->close();
        game.setState(GameState::EDITOR_START);
        dropSound();
    }
    if (Input::pressedNow(KEY_ESC)) {
        game.quit = true;
        dropSound();
    }
}

// ---- title
namespace {
ScreenEntry titleEntry()
{
    ScreenEntry e;
    e.datafileKey = "TITLE_DAT";
    e.paletteKey = "TITLE_PAL";
    e.musicKey = "TITLE_MIDI";
    e.musicVolumeKey = "TITLE_MIDI_VOLUME";
    e.fadeInSpeed = 64;
    return e;
}
} // namespace

TitleScreen::TitleScreen() : Screen(titleEntry()) {}

TitleScreen::~TitleScreen() = default;

void TitleScreen::dropMosaic()
{
    if (mosaic_)
        mosaic_->hide();
    mosaic_.reset();
    words_.reset();
}

void TitleScreen::enter(Game&)
{
    Scene* scene = Scene::instance();
    pictureIndex_ = scene->datafileIndexByName("GAME_TITLE", DAT_BITMAP);
    pressEnterIndex_ = scene->datafileIndexByName("GAME_PRESS_ENTER", DAT_BITMAP);
    // The title is entered once per run; starting its values afresh here
    // changes nothing then, and lets the screen be entered again.
    ticks_ = 0;
    stepTicks_ = 0;
    blinkTicks_ = 0;
    filled_ = wordsShown_ = enterShown_ = greyShown_ = brownShown_ = false;
    wobble_ = 10;
    assembleSpeed_ = 1;
    dropMosaic();
    mosaic_.reset(new TileMosaic());
    words_.reset(new KeptStill());
    mosaic_->setShape(200, 30, "HERO_07", 7, 7);
    mosaic_->setWobbleAmount(wobble_);
    mosaic_->setAssembleSpeed(assembleSpeed_);
    mosaic_->start();
}

void TitleScreen::tick(Game& game)
{
    filled_ = wordsShown_ = enterShown_ = greyShown_ = brownShown_ = false;
    if (!mosaic_)
        return;
    Scene* scene = Scene::instance();
    filled_ = ticks_ > 120;
    mosaic_->update();

    if (mosaic_->state() == TileMosaic::COMPLETE) {
        if (wobble_ > 2) {
            if (++stepTicks_ > 20) {
                stepTicks_ = 0;
                wobble_ -= wobble_ > 30 ? 2 : 1;
                mosaic_->setWobbleAmount(wobble_);
            }
        } else if (++stepTicks_ > 400) {
            wobble_ = 40;
            int r1 = gameRandom() % 200;
            int r2 = gameRandom() % 200;
            mosaic_->explode(4, 220 + r2, 140 + r1, -1);
            mosaic_->setWobbleAmount(wobble_);
        }
        if (Input::pressedNow(KEY_ENTER) || Input::pressedNow(KEY_SPACE)) {
            mosaic_->setDisperseSpeed(30);
            mosaic_->disperse();
        }
    } else if (++stepTicks_ > 4) {
        stepTicks_ = 0;
        ++assembleSpeed_;
        mosaic_->setAssembleSpeed(assembleSpeed_);
    }

    if (ticks_ == 120) {
        wobble_ = 40;
        mosaic_->explode(4, 320, 240, 1);
        mosaic_->setWobbleAmount(wobble_);
        playMusic();
    }

    if (ticks_ > 105 && mosaic_->state() == TileMosaic::COMPLETE) {
        wordsShown_ = true;
        if (scene->bitmapAt(pressEnterIndex_)) {
            ++blinkTicks_;
            if (blinkTicks_ < 120)
                enterShown_ = true;
            else if (blinkTicks_ > 160)
                blinkTicks_ = 0;
        }
    }

    greyShown_ = ticks_ > 125;
    brownShown_ = ticks_ > 130;
    if (!brownShown_)
        ++ticks_;

    if (mosaic_->state() == TileMosaic::HIDDEN) {
        dropMosaic();
        game.setState(GameState::SAVE_SLOTS);
    }
}

PixelRect TitleScreen::wordsBox() const
{
    Scene* scene = Scene::instance();
    FONT* f = scene->textFont();
    const int w = text_length(f, "Pell and the");
    PixelRect box{320 - w / 2 - 2, 164, w + 4, text_height(f) + 2};
    if (BITMAP* picture = scene->bitmapAt(pictureIndex_))
        box = united(box, PixelRect{87, 200, picture->w, picture->h});
    return box;
}

void TitleScreen::report(FrameChanges& changes)
{
    Scene* scene = Scene::instance();
    const uint64_t look = scene->lookRevision();
    // The background (black, or the blue fill) is a drawing of the whole
    // frame; the tiles by their places, the words, the blinking prompt and
    // each side's frames over it.
    changes.report(this, 0, PixelRect{0, 0, SCREEN_WIDTH, SCREEN_HEIGHT}, {look, filled_ ? 1u : 0u, 0, 0});
    if (mosaic_) {
        PixelRect tiles;
        const uint64_t version = mosaic_->drawingVersion(tiles);
        changes.report(this, 1, tiles, {version, look, 0, 0});
    }
    if (wordsShown_ && words_)
        changes.report(this, 2, wordsBox(), {look, 0, 0, 0});
    if (BITMAP* enter = enterShown_ ? scene->bitmapAt(pressEnterIndex_) : nullptr)
        changes.report(this, 3, PixelRect{140, 350, enter->w, enter->h}, {look, 0, 0, 0});
    const std::array<SolidBox, 4> grey = greyFrame(), brown = brownFrame();
    for (int side = 0; side < 4; ++side) {
        PixelRect box;
        if (greyShown_)
            box = united(box, rectOf(grey[side]));
        if (brownShown_)
            box = united(box, rectOf(brown[side]));
        if (box.width > 0)
            changes.report(this, 4 + side, box, {look, greyShown_ ? 1u : 0u, brownShown_ ? 1u : 0u, 0});
    }
}

void TitleScreen::drawFrame()
{
    Scene* scene = Scene::instance();
    // In place of a clear still owed, the fill.
    if (filled_ && !scene->changesOn(scene->backBuffer()))
        scene->fillBackBuffer(scene->colour(Colour::DARK_BLUE));
    BITMAP* bb = scene->backBuffer();
    const FrameChanges* changes = scene->changesOn(bb);
    const auto paint = [&] {
        if (changes && filled_)
            rectfill(bb, 0, 0, bb->w - 1, bb->h - 1, scene->colour(Colour::DARK_BLUE));
        if (mosaic_)
            mosaic_->draw(bb);
        if (wordsShown_ && words_)
            words_->draw(bb, {}, [&](BITMAP* b) {
                centredOn(b, "Pell and the", 321, 165, Colour::NEAR_BLACK);
                centredOn(b, "Pell and the", 320, 164, Colour::WHITE);
                drawPicture(b, scene->bitmapAt(pictureIndex_), 87, 200);
            });
        if (BITMAP* enter = enterShown_ ? scene->bitmapAt(pressEnterIndex_) : nullptr)
            drawPicture(bb, enter, 140, 350);
        if (greyShown_)
            drawBoxes(bb, greyFrame());
        if (brownShown_)
            drawBoxes(bb, brownFrame());
    };
    if (changes)
        changes->within(bb, [&](const ChangeRect&) { paint(); });
    else
        paint();
}

void TitleScreen::afterTick(Game& game)
{
    if (Input::pressedNow(KEY_ESC)) {
        dropMosaic();
        game.quit = true;
    }
}

// ---- save-slot choice
namespace {
ScreenEntry saveSlotEntry()
{
    // The slots' pictures come from the title's datafile, still loaded.
    ScreenEntry e;
    return e;
}
} // namespace

SaveSlotScreen::SaveSlotScreen() : Screen(saveSlotEntry()) {}

void SaveSlotScreen::beforeTick(Game&)
{
    Scene* scene = Scene::instance();
    // The background and both frames in one pass, which covers every pixel
    // an owed clear would.
    bool clearOwed = false;
    BITMAP* back = scene->takeBackBuffer(clearOwed);
    const std::array<SolidBox, 4> grey = greyFrame(), brown = brownFrame();
    fillThenBoxes(back, scene->colour(Colour::DARK_BLUE),
                  {grey[0], grey[1], grey[2], grey[3], brown[0], brown[1], brown[2], brown[3]});
}

void SaveSlotScreen::enter(Game&)
{
    if (SaveSlotPanel* slots = SaveSlotPanel::instance())
        slots->open();
    if (PanelManager* panels = PanelManager::instance())
        panels->updateAll();
}

void SaveSlotScreen::tick(Game& game)
{
    if (PanelManager* panels = PanelManager::instance())
        panels->updateAll();
    SaveSlotPanel* slots = SaveSlotPanel::instance();
    if (!slots || slots->isClosed()) {
        // A new game writes its slot at once: a failure shows on the map.
        game.noticeProgressFailure();
        if (SoundManager* sound = SoundManager::instance())
            sound->duck(true, false);
        Scene::instance()->fadeOut(8);
        game.setState(GameState::WORLD_MAP);
    }
}

// ---- world map
namespace {
ScreenEntry worldMapEntry()
{
    ScreenEntry e;
    e.datafileKey = "MAP_SELECT_DAT";
    e.paletteKey = "MAP_SELECT_PAL";
    e.musicKey = "MAP_SELECT_MIDI";
    e.musicVolumeKey = "MAP_SELECT_MIDI_VOLUME";
    e.fadeInSpeed = 8;
    return e;
}
} // namespace

WorldMapScreen::WorldMapScreen() : Screen(worldMapEntry()) {}

void WorldMapScreen::enter(Game&)
{
    if (GameMapPanel* map = GameMapPanel::instance())
        map->open();
    if (PanelManager* panels = PanelManager::instance())
        panels->updateAll();
}

void WorldMapScreen::entered(Game&)
{
    playMusic();
    if (SoundManager* sound = SoundManager::instance())
        sound->duck(false, true);
}

void WorldMapScreen::tick(Game& game)
{
    if (PanelManager* panels = PanelManager::instance())
        panels->updateAll();
    if (SoundManager* sound = SoundManager::instance())
        sound->update();
    GameMapPanel* map = GameMapPanel::instance();
    if (!map || map->isClosed()) {
        Scene::instance()->fadeOut(8);
        game.setState(GameState::LOAD_AREA);
        int32_t world = map ? map->result() : 0;
        if (world >= 1 && world <= 6) {
            char name[32];
            std::snprintf(name, sizeof name, "%d01.lvl", world);
            game.nextArea = name;
        } else {
            game.errorMessage = "Error: Could not open area file " + game.nextArea;
            game.setState(GameState::ERROR_SCREEN);
        }
    }
}

void WorldMapScreen::afterTick(Game& game)
{
    if (Input::pressedNow(KEY_ESC)) {
        game.setState(GameState::END_SCREEN);
        Scene::instance()->fadeOut(8);
        if (GameMapPanel* map = GameMapPanel::instance())
            map->close();
        game.resetWorld();
    }
}

// ---- end screen
namespace {
ScreenEntry endEntry()
{
    ScreenEntry e;
    e.datafileKey = "GAME_OVER_DAT";
    e.paletteKey = "GAME_OVER_PAL";
    e.fadeInSpeed = 8;
    return e;
}
} // namespace

EndScreen::EndScreen() : Screen(endEntry()) {}

void EndScreen::enter(Game&) { drawEndTexts(); }

void EndScreen::entered(Game&) { ticks_ = 0; }

void EndScreen::tick(Game& game)
{
    ++ticks_;
    drawEndTexts();
    if (Input::pressedNow(KEY_ESC) || Input::pressedNow(KEY_ENTER) || Input::pressedNow(KEY_SPACE) || ticks_ >= 301)
        game.quit = true;
}

// ---- error screen
namespace {
ScreenEntry errorEntry()
{
    // Nothing from the configuration: the error may be in it.
    ScreenEntry e;
    e.needsDatafile = false;
    e.gameFont = false;
    e.drawsFrame = false;
    e.fadeInSpeed = 8;
    return e;
}
} // namespace

ErrorScreen::ErrorScreen() : Screen(errorEntry()) {}

void ErrorScreen::enter(Game&) { Scene::instance()->setPalette(default_palette); }

void ErrorScreen::entered(Game& game)
{
    // The entry tick goes on like every tick.
    ticks_ = 0;
    tick(game);
}

void ErrorScreen::tick(Game& game)
{
    Scene* scene = Scene::instance();
    ++ticks_;
    // Allegro's own font: the error may be that the datafile with ours is gone.
    int y = 200;
    for (const std::string& line : linesOf(game.errorMessage)) {
        textout_centre_ex(scene->backBuffer(), ::font, line.c_str(), 320, y, scene->colour(Colour::WHITE), -1);
        y += ERROR_LINE_STEP;
    }
    if (Input::pressedNow(KEY_ESC) || Input::pressedNow(KEY_SPACE) || Input::pressedNow(KEY_ENTER) || ticks_ >= 501)
        game.quit = true;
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
    if (!scene || scene->datafile())
        return false;
    const std::string& name = scene->datafileName();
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
    int y = scene->height() - 4 - step * static_cast<int>(lines.size());
    rectfill(bb, 0, y - 4, scene->width() - 1, scene->height() - 1, scene->colour(Colour::DARK_BLUE));
    for (const std::string& line : lines) {
        // A line too wide for the game's font takes Allegro's narrower one.
        FONT* f = text_length(gameFont, line.c_str()) <= scene->width() - 8 ? gameFont : ::font;
        textout_centre_ex(bb, f, line.c_str(), 321, y + 1, scene->colour(Colour::NEAR_BLACK), -1);
        textout_centre_ex(bb, f, line.c_str(), 320, y, scene->colour(Colour::WHITE), -1);
        y += step;
    }
}
