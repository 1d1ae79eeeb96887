#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "runtime/core/types.h"

// Timer ticks the main loop has not yet run: the 10 ms timer callback adds 1,
// the loop takes 1 per update and drops the rest on a state change.
extern std::atomic<int32_t> pendingTicks;
// Set when the window's close button was pressed.
extern std::atomic<bool> closeRequested;

// The 10 ms timer callback (Allegro's timer thread).
void timerTick();
// The window's close-button callback (Allegro's window thread).
void onCloseButton();

class Game;
struct GameScreens;
class Screen;

// The three steps of a main-loop cycle that touch the outside world. The game
// uses the defaults; tests put their own in place to drive the loop.
class LoopSteps {
public:
    virtual ~LoopSteps() = default;
    // One update of the current state: the state's handler.
    virtual void update(Game& game);
    // The cycle's frame: the editor's frame in its two editing states, the
    // game's frame otherwise.
    virtual void drawFrame(Game& game);
    // Waits until a tick is pending, sleeping until the timer posts one.
    virtual void waitForTick();
};

// The application object: the screen state, the area names, start-up and
// shut-down of the process-wide objects, the main loop's cycle and the state
// handlers (implemented in game.cpp, game_area.cpp, game_play.cpp and
// game_screens.cpp; the editing states and test play are the connected
// editor's, see editor_states.h).
class Game {
public:
    Game();

    GameState state;
    bool quit;
    bool stateEntered;
    std::string currentArea;
    std::string nextArea;
    std::string saveName;
    std::string datafileName;
    std::string paletteName;
    std::string errorMessage;
    bool showFlagsOverlay;
    bool showGridOverlay;
    // The screen whose tick ran in this tick's update: it draws its part of
    // the frame (Screen::report, Screen::drawFrame). Null from each tick's
    // start until then.
    Screen* framedScreen = nullptr;
    // A line the game's frame shows over everything for a while (progress
    // that could not be saved); "" when none. noticeTicks counts the updates
    // it still stays.
    std::string notice;
    int32_t noticeTicks = 0;

    // ---- start-up and shut-down
    // Starts Allegro and creates the process-wide objects in their order.
    // False when the graphics mode could not be set (the message has been
    // shown); the objects created so far are left for shutdown().
    bool init();
    // Destroys the process-wide objects in their order; any of them may be
    // missing. Always true.
    bool shutdown();

    void setState(GameState s);

    // ---- the main loop
    // One cycle: every pending update (a state change drops the rest), one
    // frame, the wait for the next tick. False when the loop is to end (the
    // quit request or the close button).
    bool runCycle(LoopSteps& steps);
    // The handler of the current state; any other state value runs nothing.
    void dispatch();
    // The steps before each update: clear the back buffer, read the keyboard
    // and the mouse.
    void beginTick();
    void pollKeyboard();
    void pollMouse();

    // ---- screen states
    bool updateCredits();
    bool updateTitle();
    bool updateSaveSlots();
    bool updateWorldMap();
    bool updateLoadArea();
    bool updateRestartArea();
    bool updatePlay();
    bool updatePause();
    bool updateEndScreen();
    bool updateErrorScreen();
    // The screens' objects, each with its own values (screens.h); made on
    // first use, let go by shutdown.
    GameScreens& screens();
    void releaseScreens();
    // The editing states and test play: the connected editor's (nothing
    // without one).
    bool updateEditor();
    bool updateEditorStart();
    bool updateTestPlay();

    // ---- frames
    // The game's frame: composeFrame (checked, see frame_check.h), show,
    // debug keys.
    void draw();
    // The draw list, the panels, the debug overlays and the notice on the
    // back buffer; nothing shown, nothing but pixels changed.
    void composeFrame();
    // The debug keys, while D is down (called by draw after the frame is shown).
    void debugKeys();
    // The editor's frame in its two editing states (the connected editor's).
    void drawEditor();
    // Shows `text` over the game's frames for the next 5 seconds.
    void showNotice(const std::string& text);
    // The notice, when one shows, at the foot of the back buffer in the
    // Scene's font and colours (called by draw).
    void drawNotice();
    // A failed progress write since the last look is told to the player by
    // a notice (its reason on the notice's second line).
    void noticeProgressFailure();

    // ---- errors
    // When the Scene has no datafile (the one the screen or area names could
    // not be loaded): the error screen, naming the file; true then.
    bool failWithoutDatafile();
    // The error screen with `message` and, on a line of its own, the folder
    // the file was looked for in.
    void failWithFile(const std::string& message, const std::string& folder);

    // ---- areas
    // Reads "data/" + nextArea into the (already reset) world; false when the
    // file cannot be opened.
    bool loadArea();
    // Whether the last area read went to its end: false when an unreadable
    // word stopped the reader before the end of the file.
    bool areaReadToEnd = true;
    // Writes the world to "data/" + saveName; false when nothing was saved (the
    // old file is then left as it was).
    bool saveArea();
    // Empties the world: input, flags, triggers, scenery, panels, volumes,
    // sound triggers, grid, sprites.
    void resetWorld();
    // Puts the loaded area back to its start without reading it again.
    void restartWorld();
    // One tick of the area's world, in its order: sprite activation, sprite
    // updates (the hero last), triggers, panels, animation sync, scenery, sound.
    // Play and test play run it while no dialogue is open.
    void updateWorld();

private:
    std::shared_ptr<GameScreens> screens_;
};

// Sets the window's title and keeps it (under no display only kept).
void setWindowTitle(const std::string& title);
// The last title set through setWindowTitle ("" before the first).
const std::string& windowTitle();

// The state's name in frame check reports ("PLAY", "EDITOR", ...).
const char* gameStateName(GameState s);

// The area number of a file name: its leading decimal digits (0 without).
int areaNumber(const std::string& fileName);
// True when the number names world 1..6, area 1..11; gives their indices.
bool areaNumberValid(int number, int& world, int& area);
