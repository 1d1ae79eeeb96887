/*
 * Keeps the manager singleton and runs every pass over the five panels in one fixed order,
 * skipping null entries. create and destroy build and free each panel through its own singleton,
 * even when the manager already exists or is already gone. drawAll gives an owed clear to the
 * first open panel only.
 */
#include "runtime/panels/panel_manager.h"

#include "runtime/panels/dialogue_panel.h"
#include "runtime/panels/pause_panel.h"
#include "runtime/panels/save_slot_panel.h"
#include "runtime/panels/tilt_panel.h"
#include "runtime/panels/game_map_panel.h"

PanelManager* PanelManager::instance_ = nullptr;
// When set, panels() returns this list instead of the singletons.
const std::array<Panel*, 5>* PanelManager::override_ = nullptr;

PanelManager* PanelManager::instance() { return instance_; }

PanelManager* PanelManager::create()
{
    if (!instance_)
        instance_ = new PanelManager();
    DialoguePanel::create();
    SaveSlotPanel::create();
    GameMapPanel::create();
    PausePanel::create();
    TiltPanel::create();
    return instance_;
}

void PanelManager::destroy()
{
    delete instance_;
    instance_ = nullptr;
    DialoguePanel::destroy();
    SaveSlotPanel::destroy();
    GameMapPanel::destroy();
    PausePanel::destroy();
    TiltPanel::destroy();
}

std::array<Panel*, 5> PanelManager::panels()
{
    if (override_)
        return *override_;
    return {DialoguePanel::instance(), SaveSlotPanel::instance(), GameMapPanel::instance(), PausePanel::instance(),
            TiltPanel::instance()};
}

void PanelManager::updateAll()
{
    for (Panel* p : panels())
        if (p)
            p->update();
}

void PanelManager::resetAll()
{
    for (Panel* p : panels())
        if (p)
            p->reset();
}

void PanelManager::reportAll(FrameChanges& changes)
{
    for (Panel* p : panels())
        if (p && p->visible)
            p->report(changes);
}

bool PanelManager::drawAll(BITMAP* target, bool clearOwed)
{
    for (Panel* p : panels()) {
        if (!p)
            continue;
        // Only the first open panel takes the clear; each later panel draws over it. Closed panels
        // still get draw, so each panel checks visible itself.
        if (clearOwed && p->visible) {
            p->drawOverClear(target);
            clearOwed = false;
        } else {
            p->draw(target);
        }
    }
    // True only when no panel was open, so the caller must still clear.
    return clearOwed;
}
