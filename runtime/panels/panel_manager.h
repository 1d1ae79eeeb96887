#pragma once

// Creates, advances, resets, draws and destroys the five overlay panels,
// always in one fixed order: dialogue, save slots, world map, pause, tilt.
// A later panel is drawn over an earlier one (the tilt counter on top).

#include <allegro.h>

#include <array>

class FrameChanges;
class Panel;

class PanelManager {
public:
    static PanelManager* instance();
    // Creates the manager, then each panel through its own create, in the
    // fixed order. Needs the Scene (the dialogue panel allocates a bitmap).
    static PanelManager* create();
    // Destroys the manager (if any), then every panel in the fixed order, also
    // when the manager was already gone.
    static void destroy();

    void updateAll();
    void resetAll();
    // Each open panel draws in turn. With clearOwed, the target is owed a
    // clear, which the first open panel is given to do (drawOverClear);
    // returns whether it is still owed (no panel open).
    bool drawAll(BITMAP* target, bool clearOwed = false);
    // Each open panel's report of what it will draw (Panel::report).
    void reportAll(FrameChanges& changes);

    // The five panels in the fixed order; an entry is null when its panel does
    // not exist. Every pass skips nulls.
    static std::array<Panel*, 5> panels();

    // Tests: run the passes over these panels instead of the singletons
    // (null restores the singletons). The caller keeps the list alive.
    static void usePanels(const std::array<Panel*, 5>* list) { override_ = list; }

private:
    PanelManager() = default;
    static PanelManager* instance_;
    static const std::array<Panel*, 5>* override_;
};
