/*
 * Gives the smash block, detonator, switch block and spring their per-tick behaviour and their
 * bracketed options in the area file. Each update is a small state machine: blocks::smashingHero
 * starts it from IDLE, and timed states end through timedOut, which counts the sprite's
 * stateTicks. Switch blocks write flags through the FlagManager instance, and a reset flag can
 * turn them back to IDLE. Springs act only with their partner, which pair links both ways and the
 * destructor unlinks. loadOptions and saveOptions use the same word order.
 */
#include "runtime/world/struck_blocks.h"

#include "runtime/core/text_io.h"
#include "runtime/world/area_grid.h"
#include "runtime/core/flag_manager.h"
#include "runtime/world/moving_blocks.h"

#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace {

// A state that lasts `limit` updates: true on the update that ends it.
bool timedOut(Sprite& s, int limit)
{
    // Starting from 0 with limit 50, calls 1 to 50 count stateTicks up and return false; call 51
    // sees 50 and returns true, leaving the count at the limit.
    if (s.stateTicks >= limit)
        return true;
    ++s.stateTicks;
    return false;
}

// Shared by all four constructors; the first three onReset overrides restore state and layer but
// not category.
void struckDefaults(Sprite& s, SpriteType type)
{
    s.type = type;
    s.category = CollisionCategory::BLOCK;
    s.state = SpriteState::IDLE;
    s.layer = 5;
}

// Any value but TOGGLE and PULSE is written as PERSIST, so the saved word is always one of three.
const char* switchBlockModeWord(SwitchBlockMode m)
{
    switch (m) {
    case SwitchBlockMode::TOGGLE: return "TOGGLE";
    case SwitchBlockMode::PULSE: return "PULSE";
    default: return "PERSIST";
    }
}

} // namespace

// ---- SmashBlock

SmashBlock::SmashBlock() { struckDefaults(*this, SpriteType::SMASHBLOCK); }
SmashBlock::~SmashBlock() = default;

void SmashBlock::onReset()
{
    state = SpriteState::IDLE;
    layer = 5;
}

// Both ifs are tested on every call, so a state set by the first can be counted by the second in
// the same update.
void SmashBlock::update()
{
    if (state == SpriteState::IDLE && blocks::smashingHero(*this))
        setState(SpriteState::EXPLODING);
    if (state == SpriteState::EXPLODING && timedOut(*this, 50))
        setState(SpriteState::NONE);
}

void SmashBlock::loadOptions(std::istream&, DATAFILE*) {}
void SmashBlock::saveOptions(std::ostream&, int) {}

// ---- Detonator

Detonator::Detonator() { struckDefaults(*this, SpriteType::DETONATOR); }
Detonator::~Detonator() = default;

void Detonator::onReset()
{
    state = SpriteState::IDLE;
    layer = 5;
}

// Three chained stages: a smash starts the count, the 50-tick count ends in EXPLODING, and 10 more
// ticks end in DEAD.
void Detonator::update()
{
    if (state == SpriteState::IDLE && blocks::smashingHero(*this))
        setState(SpriteState::DETONATOR_COUNTING);
    if (state == SpriteState::DETONATOR_COUNTING && timedOut(*this, 50))
        setState(SpriteState::EXPLODING);
    if (state == SpriteState::EXPLODING && timedOut(*this, 10))
        setState(SpriteState::DEAD);
}

void Detonator::loadOptions(std::istream&, DATAFILE*) {}
void Detonator::saveOptions(std::ostream&, int) {}

// ---- SwitchBlock

SwitchBlock::SwitchBlock() { struckDefaults(*this, SpriteType::SWITCHBLOCK); }
SwitchBlock::~SwitchBlock() = default;

void SwitchBlock::onReset()
{
    state = SpriteState::IDLE;
    layer = 5;
    latched = false;
}

// hitMode drives the block's own state: a smash lights an IDLE block, and under TOGGLE a smash on
// a lit block turns it back. switchMode drives the flag.
void SwitchBlock::update()
{
    FlagManager* flags = FlagManager::instance();
    // Read once so the state part and the flag part see the same smash.
    const bool hit = blocks::smashingHero(*this) != nullptr;
    if (hit) {
        if (state == SpriteState::IDLE)
            setState(SpriteState::SWITCH_ON);
        else if (hitMode == SwitchBlockMode::TOGGLE)
            setState(SpriteState::IDLE);
        // A switchFlag of -1 writes nothing, and neither does a missing FlagManager.
        if (switchFlag != -1 && flags) {
            if (switchMode == SwitchBlockMode::TOGGLE) {
                // TOGGLE flips the flag on each update that has a hit, with no latch.
                flags->setFlag(switchFlag, !flags->flag(switchFlag));
            } else if (!latched) {
                // The latch lets PERSIST and PULSE write switchValue once per press. Only the
                // PULSE release, the reset flag or onReset clears it.
                latched = true;
                flags->setFlag(switchFlag, switchValue);
            }
        }
    } else if (switchMode == SwitchBlockMode::PULSE && latched) {
        // The first update without a hit writes the opposite value, so under PULSE the flag holds
        // switchValue only while hits go on.
        latched = false;
        if (flags)
            flags->setFlag(switchFlag, !switchValue);
    }

    // A lit block turns back after a 10-tick count under hitMode PULSE, or at once when the reset
    // flag holds resetValue. The reset also clears the latch and writes !switchValue, so the next
    // smash can set the flag again.
    if (state == SpriteState::SWITCH_ON) {
        if (hitMode == SwitchBlockMode::PULSE && timedOut(*this, 10))
            setState(SpriteState::IDLE);
        if (resetFlag != -1 && FlagManager::holds(resetFlag, resetValue)) {
            setState(SpriteState::IDLE);
            latched = false;
            if (switchFlag != -1 && flags)
                flags->setFlag(switchFlag, !switchValue);
        }
    }
}

// Reads "[", the two flag/value pairs, hitMode, then switchMode and "]". PERSIST is given as the
// default to the name lookup. This must stay in the order saveOptions writes.
void SwitchBlock::loadOptions(std::istream& in, DATAFILE*)
{
    std::string word;
    textio::readWord(in, word); // "["
    blocks::readSwitchFlags(in, switchFlag, switchValue, resetFlag, resetValue);
    textio::readWord(in, word);
    hitMode = switchBlockModeFromName(word, SwitchBlockMode::PERSIST);
    textio::readWord(in, word);
    switchMode = switchBlockModeFromName(word, SwitchBlockMode::PERSIST);
    textio::readWord(in, word); // "]"
}

void SwitchBlock::saveOptions(std::ostream& out, int)
{
    out << "[ ";
    blocks::writeSwitchFlags(out, switchFlag, switchValue, resetFlag, resetValue);
    out << switchBlockModeWord(hitMode) << " " << switchBlockModeWord(switchMode) << " ] ";
}

// ---- Spring

Spring::Spring() { struckDefaults(*this, SpriteType::SPRING); }

Spring::~Spring()
{
    // The partner must not keep a pointer to a spring that is gone.
    if (partner && partner->partner == this)
        partner->partner = nullptr;
    partner = nullptr;
}

// An old partner is unlinked only while it still points back, so no third spring keeps a one-sided
// link. Example: with A and B paired, pair(A, C) sets B.partner to null and links A and C both
// ways. pair(A, nullptr) unlinks B and clears A.
void Spring::pair(Spring* a, Spring* b)
{
    if (a && a->partner && a->partner != b && a->partner->partner == a)
        a->partner->partner = nullptr;
    if (b && b->partner && b->partner != a && b->partner->partner == b)
        b->partner->partner = nullptr;
    if (a)
        a->partner = b;
    if (b)
        b->partner = a;
}

// up picks the start: a raised spring is a BLOCK on layer 5, a lowered one is FLOOR on layer 3.
void Spring::onReset()
{
    if (up) {
        setState(SpriteState::IDLE);
        category = CollisionCategory::BLOCK;
        layer = 5;
    } else {
        setState(SpriteState::SPRING_DOWN);
        category = CollisionCategory::FLOOR;
        layer = 3;
    }
    bounceTicks = 0;
}

// A smash presses a raised spring flat. If the grid finds anything overlapping the partner, the
// press is only a 15-tick bounce and the spring stays a BLOCK. Otherwise, or with no grid, it
// becomes walkable floor.
void Spring::update()
{
    if (state == SpriteState::IDLE) {
        if (!blocks::smashingHero(*this))
            return;
        std::vector<Sprite*> onPartner;
        AreaGrid* grid = AreaGrid::instance();
        setState(SpriteState::SPRING_DOWN);
        if (partner && grid && grid->spritesOverlapping(partner, onPartner)) {
            // Something stands on the flat partner: only a bounce, still a block.
            bounceTicks = 15;
        } else {
            category = CollisionCategory::FLOOR;
            layer = 3;
        }
        return;
    }
    if (state != SpriteState::SPRING_DOWN || !partner)
        return;
    // Once both springs of a pair are flat with no bounce pending, the first of them to reach this
    // check rises.
    if (partner->state == SpriteState::SPRING_DOWN && partner->bounceTicks == 0 && bounceTicks == 0) {
        setState(SpriteState::IDLE);
        category = CollisionCategory::BLOCK;
        layer = 5;
    } else if (bounceTicks > 0) {
        // Counts the bounce down; at 0 the spring is raised again as a block.
        --bounceTicks;
        if (bounceTicks == 0) {
            setState(SpriteState::IDLE);
            category = CollisionCategory::BLOCK;
            layer = 5;
        }
    }
}

void Spring::loadOptions(std::istream& in, DATAFILE*)
{
    std::string word;
    textio::readWord(in, word); // "["
    textio::readWord(in, word);
    // Any word but UP, DOWN included, reads as a lowered spring.
    up = word == "UP";
    textio::readWord(in, word); // "]"
}

void Spring::saveOptions(std::ostream& out, int) { out << "[ " << (up ? "UP ] " : "DOWN ] "); }
