/*
 * Keeps the manager behind instance(), which create() makes only when none exists and destroy()
 * deletes. Its public reference fields are bound to the fields of its AreaFlags and SaveSlots
 * parts, so writes through them reach those parts.
 */
#include "runtime/core/flag_manager.h"

#include "runtime/core/flags_overlay.h"

FlagManager* FlagManager::instance_ = nullptr;

FlagManager* FlagManager::instance() { return instance_; }

bool FlagManager::holds(int n, bool value) { return instance_ && isFlagNumber(n) && instance_->flags[n] == value; }

FlagManager* FlagManager::create()
{
    if (!instance_)
        instance_ = new FlagManager();
    return instance_;
}

void FlagManager::destroy()
{
    delete instance_;
    instance_ = nullptr;
}

FlagManager::FlagManager()
    : flags(area_.flags_), initialFlags(area_.initialFlags_), completed(slots_.completed_), triggers(area_.triggers_),
      saveFileName(slots_.saveFileName_), crcRegister(slots_.crcRegister_)
{
}

void FlagManager::drawDebug(BITMAP* bmp) const { flagsoverlay::draw(bmp, area_); }
