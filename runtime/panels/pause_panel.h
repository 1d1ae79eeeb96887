#pragma once

// The pause menu: CONTINUE, RESTART LEVEL, CHANGE LEVEL and QUIT GAME over a
// picture in the middle of the screen. UP and DOWN move the highlight, ENTER
// chooses, ESC continues. The answer is the item's number.

#include "runtime/panels/panel.h"

#include <cstdint>

class PausePanel : public Panel {
public:
    // Items, also the values of result().
    static constexpr int32_t CONTINUE = 1;
    static constexpr int32_t RESTART_LEVEL = 2;
    static constexpr int32_t CHANGE_LEVEL = 3;
    static constexpr int32_t QUIT_GAME = 4;
    static constexpr int32_t ITEM_COUNT = 4;

    // Phases.
    static constexpr int32_t RESTING = 1;
    static constexpr int32_t CHOOSING = 2;
    static constexpr int32_t CHOSEN = 6;

    struct Item {
        const char* text;
        int32_t shadowY;
        int32_t textY;
    };
    // Item n is items()[n - 1].
    static const Item* items();

    static PausePanel* instance();
    static PausePanel* create();
    static void destroy();

    PausePanel() = default;
    ~PausePanel() override = default;

    void update() override;
    void reset() override;
    bool open() override;
    void report(FrameChanges& changes) override;
    void draw(BITMAP* target) override;

    int32_t selectedItem = 1; // 1..4
    int32_t backIndex = -1;   // "GAME_PAUSED_BACK", -1 when absent

private:
    void refreshIndex();
    uint32_t generation_ = 0;

    static PausePanel* instance_;
};
