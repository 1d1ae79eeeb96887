#include "runtime/game/game.h"
#include "runtime/game/screens.h"

#include <allegro.h>

#include <climits>
#include <cstdlib>
#include <ctime>
#include <semaphore.h>

#include "platform/allegro_system.h"
#include "platform/termination.h"
#include "platform/timed_wait.h"
#include "runtime/core/game_random.h"
#include "runtime/core/config.h"
#include "runtime/core/input.h"
#include "runtime/game/mouse.h"
#include "runtime/panels/panel_manager.h"
#include "runtime/scene/frame_check.h"
#include "runtime/scene/scene.h"
#include "runtime/sound/sound_manager.h"
#include "runtime/world/area_grid.h"
#include "runtime/core/flag_manager.h"
#include "runtime/world/hero.h"
#include "runtime/world/sprite_manager.h"

#include "runtime/game/editor_states.h"

std::atomic<int32_t> pendingTicks{0};
std::atomic<bool> closeRequested{false};

namespace {
EditorStates* editorStates = nullptr;
std::string currentWindowTitle;
} // namespace

void connectEditor(EditorStates* editor) { editorStates = editor; }
EditorStates* connectedEditor() { return editorStates; }

void setWindowTitle(const std::string& title)
{
    currentWindowTitle = title;
    set_window_title(title.c_str());
}

const std::string& windowTitle() { return currentWindowTitle; }

namespace {

// Posted by the timer on every tick, so the loop sleeps until a tick comes
// instead of waking every millisecond to look.
struct TickSignal {
    TickSignal() { ready = sem_init(&posted, 0, 0) == 0; }
    sem_t posted;
    bool ready = false;
};
TickSignal tickSignal;

} // namespace

void timerTick()
{
    pendingTicks.fetch_add(1);
    if (tickSignal.ready)
        sem_post(&tickSignal.posted);
}
END_OF_FUNCTION(timerTick)

void onCloseButton() { closeRequested.store(true); }
END_OF_FUNCTION(onCloseButton)

// ---------------------------------------------------------------- loop steps

void LoopSteps::update(Game& game) { game.dispatch(); }

void LoopSteps::drawFrame(Game& game)
{
    if (game.state == GameState::EDITOR || game.state == GameState::EDITOR_START)
        game.drawEditor();
    else
        game.draw();
}

void LoopSteps::waitForTick()
{
    // Each wait ends by a tick's post at the latest after 10 ms, so a loop
    // without a running timer still looks again now and then. Posts left from
    // ticks taken meanwhile only make a wait return early.
    while (pendingTicks.load() == 0) {
        if (!tickSignal.ready) {
            rest(1);
            continue;
        }
        platform::waitForPostAtMost(tickSignal.posted, 10);
    }
}

// ---------------------------------------------------------------- the game

Game::Game()
    : state(GameState::CREDITS), quit(false), stateEntered(false), showFlagsOverlay(false), showGridOverlay(false)
{
}

bool Game::init()
{
    if (!platform::isHeadless()) {
        if (allegro_init() != 0) {
            // No system driver (no display to open): no graphics mode either.
            allegro_message("Error setting graphics mode\n%s\n", allegro_error);
            return false;
        }
        install_keyboard();
        install_timer();
        LOCK_VARIABLE(pendingTicks);
        LOCK_FUNCTION(timerTick);
        // SIGTERM, SIGINT and SIGHUP end the game as its close button does
        // (in place of Allegro's own handlers, which exit from the handler).
        platform::installTerminationHandlers();
    }
    seedGameRandom(static_cast<unsigned>(time(nullptr)));

    quit = false;
    currentArea = "";
    nextArea = "101.lvl";
    saveName = "output.txt";
    showFlagsOverlay = false;
    showGridOverlay = false;

    Config::create();
    Input::create();
    Mouse::create();
    // A save slot killed half way left its temporary file beside it.
    FlagManager::create()->removeLeftSlotTemporaries();
    if (!Scene::create())
        return false; // the Scene has shown the message; there is nothing to draw with
    // The game pauses while its window is in the background. X11 refuses this
    // mode and keeps the timer running; that refusal is harmless.
    set_display_switch_mode(SWITCH_PAUSE);
    PanelManager::create();
    SoundManager::create();
    AreaGrid::create();
    SpriteManager::create();
    Hero::create();
    if (EditorStates* editor = connectedEditor())
        editor->create();

    setState(GameState::CREDITS);
    return true;
}

bool Game::shutdown()
{
    releaseScreens();
    SpriteManager::destroy();
    Hero::destroy();
    if (EditorStates* editor = connectedEditor())
        editor->destroy();
    PanelManager::destroy();
    AreaGrid::destroy();
    Scene::destroy();
    SoundManager::destroy();
    FlagManager::destroy();
    Mouse::destroy();
    Input::destroy();
    Config::destroy();
    return true;
}

void Game::setState(GameState s)
{
    state = s;
    stateEntered = true;
}

bool Game::runCycle(LoopSteps& steps)
{
    while (pendingTicks.load() > 0) {
        beginTick();
        pollKeyboard();
        pollMouse();
        GameState before = state;
        steps.update(*this);
        pendingTicks.fetch_sub(1);
        // Two states never run in the same cycle.
        if (state != before)
            pendingTicks.store(0);
    }
    framecheck::setState(gameStateName(state));
    steps.drawFrame(*this);
    steps.waitForTick();
    if (closeRequested.load() || platform::terminationRequested())
        quit = true;
    return !quit;
}

void Game::dispatch()
{
    if (noticeTicks > 0)
        --noticeTicks;
    switch (state) {
    case GameState::CREDITS: updateCredits(); break;
    case GameState::TITLE: updateTitle(); break;
    case GameState::SAVE_SLOTS: updateSaveSlots(); break;
    case GameState::WORLD_MAP: updateWorldMap(); break;
    case GameState::LOAD_AREA: updateLoadArea(); break;
    case GameState::RESTART_AREA: updateRestartArea(); break;
    case GameState::PLAY: updatePlay(); break;
    case GameState::PAUSE: updatePause(); break;
    case GameState::END_SCREEN: updateEndScreen(); break;
    case GameState::ERROR_SCREEN: updateErrorScreen(); break;
    case GameState::EDITOR: updateEditor(); break;
    case GameState::EDITOR_START: updateEditorStart(); break;
    case GameState::EDITOR_TEST_PLAY: updateTestPlay(); break;
    default: break; // any other value runs nothing
    }
}

// ---------------------------------------------------------------- the editor's states

bool Game::updateEditorStart()
{
    EditorStates* editor = connectedEditor();
    return editor ? editor->updateStart(*this) : true;
}

bool Game::updateEditor()
{
    EditorStates* editor = connectedEditor();
    return editor ? editor->update(*this) : true;
}

bool Game::updateTestPlay()
{
    EditorStates* editor = connectedEditor();
    return editor ? editor->updateTestPlay(*this) : true;
}

void Game::drawEditor()
{
    if (EditorStates* editor = connectedEditor())
        editor->draw(*this);
}

void Game::beginTick()
{
    framedScreen = nullptr;
    if (Scene* scene = Scene::instance())
        scene->clearBackBuffer();
}

void Game::pollKeyboard()
{
    if (Input* input = Input::instance())
        input->update();
}

void Game::pollMouse()
{
    if (Mouse* mouse = Mouse::instance())
        mouse->poll();
}

void Game::draw()
{
    framecheck::checkedFrame([this] { composeFrame(); });
    if (Scene* scene = Scene::instance())
        scene->show();
    debugKeys();
}

void Game::composeFrame()
{
    Scene* scene = Scene::instance();
    if (!scene)
        return;
    // Every drawer of the frame says what it changes before anything is
    // drawn (frame_path.h); the debug overlays and the notice, drawn over
    // all of it, change all of it while they show.
    FrameChanges& changes = scene->beginReportedFrame();
    scene->reportDrawList(ALL_LAYERS);
    PanelManager* panels = PanelManager::instance();
    if (panels)
        panels->reportAll(changes);
    const PixelRect whole{0, 0, scene->width(), scene->height()};
    if (showGridOverlay || showFlagsOverlay)
        changes.redraw(this, 0, whole);
    if (!notice.empty() && noticeTicks > 0)
        changes.redraw(this, 1, whole);
    if (framedScreen)
        framedScreen->report(changes);
    changes.settle();
    // A clear still owed (nothing of an area drawn) goes to the panels:
    // the world map's background stands in for it.
    scene->draw(ALL_LAYERS);
    if (framedScreen)
        framedScreen->drawFrame();
    bool clearOwed = false;
    BITMAP* back = scene->takeBackBuffer(clearOwed);
    if (panels)
        clearOwed = panels->drawAll(back, clearOwed);
    if (clearOwed && back)
        clear_to_color(back, 0);
    if (showGridOverlay)
        if (AreaGrid* grid = AreaGrid::instance())
            grid->drawDebug(back);
    if (showFlagsOverlay) {
        if (FlagManager* flags = FlagManager::instance())
            flags->drawDebug(back);
        if (SoundManager* sound = SoundManager::instance())
            sound->drawDebug(back);
    }
    drawNotice();
}

void Game::debugKeys()
{
    Input* input = Input::instance();
    if (!input || !input->down[KEY_D])
        return;
    if (input->wasPressed(KEY_F11))
        showGridOverlay = !showGridOverlay;
    if (input->wasPressed(KEY_F12))
        showFlagsOverlay = !showFlagsOverlay;
    if (input->wasPressed(KEY_0))
        if (FlagManager* flags = FlagManager::instance())
            flags->flags[0] = !flags->flags[0];
    if (SoundManager* sound = SoundManager::instance()) {
        if (input->wasPressed(KEY_U) && sound->midiVolume > 0)
            sound->setMidiVolume(sound->midiVolume - 1);
        if (input->wasPressed(KEY_I) && sound->midiVolume < 255)
            sound->setMidiVolume(sound->midiVolume + 1);
        if (input->wasPressed(KEY_O) && sound->sampleVolume > 0)
            sound->setSampleVolume(sound->sampleVolume - 1);
        if (input->wasPressed(KEY_P) && sound->sampleVolume < 255)
            sound->setSampleVolume(sound->sampleVolume + 1);
    }
    if (input->wasPressed(KEY_F10))
        if (Scene* scene = Scene::instance())
            scene->saveScreenshot();
}

const char* gameStateName(GameState s)
{
    switch (s) {
    case GameState::ERROR_SCREEN: return "ERROR_SCREEN";
    case GameState::CREDITS: return "CREDITS";
    case GameState::TITLE: return "TITLE";
    case GameState::SAVE_SLOTS: return "SAVE_SLOTS";
    case GameState::WORLD_MAP: return "WORLD_MAP";
    case GameState::LOAD_AREA: return "LOAD_AREA";
    case GameState::RESTART_AREA: return "RESTART_AREA";
    case GameState::PLAY: return "PLAY";
    case GameState::PAUSE: return "PAUSE";
    case GameState::END_SCREEN: return "END_SCREEN";
    case GameState::EDITOR: return "EDITOR";
    case GameState::EDITOR_START: return "EDITOR_START";
    case GameState::EDITOR_TEST_PLAY: return "EDITOR_TEST_PLAY";
    }
    return "UNKNOWN";
}

// ---------------------------------------------------------------- area numbers

int areaNumber(const std::string& fileName)
{
    // atoi's reading, but a run of digits beyond the int range clamps instead
    // of overflowing (such a number is never a valid area).
    long n = std::strtol(fileName.c_str(), nullptr, 10);
    if (n > INT_MAX)
        return INT_MAX;
    if (n < INT_MIN)
        return INT_MIN;
    return static_cast<int>(n);
}

bool areaNumberValid(int number, int& world, int& area)
{
    if (number <= 0)
        return false;
    int w = number / 100;
    int a = number % 100;
    if (w < 1 || w > 6 || a < 1 || a > 11)
        return false;
    world = w;
    area = a;
    return true;
}
