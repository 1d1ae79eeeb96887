#pragma once

// The game's screens outside play: credits, title, save-slot choice, world
// map, end screen and error screen. Each is an object of its own holding its
// values; the game owns one of each (Game::screens) and its state handlers
// pass the tick on to them.
//
// Every screen enters the same way, on its first tick after the switch
// (Screen::update): an optional fade-out, then the datafile, palette, music
// and font that the configuration names for it, in that order, with the
// datafile checked before anything is taken from it; then the screen's own
// entry work, one frame of the game's drawing and the fade-in. What differs
// between the screens is said by their ScreenEntry.

#include <cstdint>
#include <memory>

#include "runtime/core/geometry.h"

class FrameChanges;
class Game;
class KeptStill;
class SoundTrigger;
class TileMosaic;

// What a screen's entry takes, step by step; a step without its key (or with
// 0 for a speed) is not taken.
struct ScreenEntry {
    int fadeOutSpeed = 0;                 // fade out first
    const char* datafileKey = nullptr;    // the datafile to load (none: keep the one loaded)
    bool needsDatafile = true;            // without a datafile then: the error screen
    const char* paletteKey = nullptr;     // the palette object
    const char* musicKey = nullptr;       // the music object (not started on entry)
    const char* musicVolumeKey = nullptr; // its volume percent
    bool gameFont = true;                 // "GAME_FONT" names the font
    bool drawsFrame = true;               // one frame of the game's drawing
    int fadeInSpeed = 0;                  // then fade in
};

class Screen {
public:
    explicit Screen(const ScreenEntry& entry) : entry_(entry) {}
    virtual ~Screen() = default;
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    // One tick of the screen: its entry on the first tick after the switch
    // (the game's entry mark, cleared here), a later tick otherwise.
    void update(Game& game);
    // A screen that draws in the game's frame, not in its ticks (the
    // title): what its frame will change (frame_path.h), then the frame, on
    // the back buffer after the scenery and before the panels. By default
    // nothing: the other screens draw on the back buffer in their ticks.
    virtual void report(FrameChanges&) {}
    virtual void drawFrame() {}

protected:
    // First thing on every tick, the entry's included.
    virtual void beforeTick(Game&) {}
    // The screen's own entry work, after the configuration's steps and
    // before the entry's frame.
    virtual void enter(Game&) {}
    // After the entry's frame and fade-in.
    virtual void entered(Game&) {}
    // Each tick after the entry.
    virtual void tick(Game& game) = 0;
    // Last thing on every tick, the entry's included (unless the entry
    // failed and the error screen follows).
    virtual void afterTick(Game&) {}

    // Starts the music the entry named, when the datafile held it.
    void playMusic() const;

private:
    // The entry's steps from the configuration; false when the screen
    // cannot go on (the error screen has been set).
    bool takeEntrySteps(Game& game);

    const ScreenEntry entry_;
    bool musicFound_ = false;
};

class CreditsScreen : public Screen {
public:
    CreditsScreen();
    ~CreditsScreen() override;

private:
    void enter(Game& game) override;
    void tick(Game& game) override;
    void dropSound();

    int32_t ticks_ = 0;
    int32_t sampleIndex_ = -1;
    std::unique_ptr<SoundTrigger> sound_;
};

class TitleScreen : public Screen {
public:
    TitleScreen();
    ~TitleScreen() override;

private:
    void enter(Game& game) override;
    void tick(Game& game) override;
    void afterTick(Game& game) override;
    void report(FrameChanges& changes) override;
    void drawFrame() override;
    void dropMosaic();

    std::unique_ptr<TileMosaic> mosaic_;
    // The title's words over the mosaic ("Pell and the" and the title
    // picture), kept from the frame they first show on; it lives with the
    // mosaic.
    std::unique_ptr<KeptStill> words_;
    // What the frame of this tick shows, set by the tick.
    bool filled_ = false, wordsShown_ = false, enterShown_ = false, greyShown_ = false, brownShown_ = false;
    PixelRect wordsBox() const;
    int32_t ticks_ = 0;
    int32_t stepTicks_ = 0;
    int32_t blinkTicks_ = 0;
    int32_t wobble_ = 10;
    int32_t assembleSpeed_ = 1;
    int32_t pictureIndex_ = -1;
    int32_t pressEnterIndex_ = -1;
};

class SaveSlotScreen : public Screen {
public:
    SaveSlotScreen();

private:
    void beforeTick(Game& game) override;
    void enter(Game& game) override;
    void tick(Game& game) override;
};

class WorldMapScreen : public Screen {
public:
    WorldMapScreen();

private:
    void enter(Game& game) override;
    void entered(Game& game) override;
    void tick(Game& game) override;
    void afterTick(Game& game) override;
};

class EndScreen : public Screen {
public:
    EndScreen();

private:
    void enter(Game& game) override;
    void entered(Game& game) override;
    void tick(Game& game) override;

    int32_t ticks_ = 0;
};

class ErrorScreen : public Screen {
public:
    ErrorScreen();

private:
    void enter(Game& game) override;
    void entered(Game& game) override;
    void tick(Game& game) override;

    int32_t ticks_ = 0;
};

// One of each screen.
struct GameScreens {
    CreditsScreen credits;
    TitleScreen title;
    SaveSlotScreen saveSlots;
    WorldMapScreen worldMap;
    EndScreen end;
    ErrorScreen error;
};
