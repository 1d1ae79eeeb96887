/*
 * Maps each SpriteState to its word and back through one table, kStateNames, which both lookups
 * scan from the top. A state listed there is written by spriteStateName as a word that
 * spriteStateFromName turns back into the same state.
 */
#include "runtime/core/sprite_state.h"

namespace {
struct StateName {
    SpriteState state;
    const char* name;
};

const StateName kStateNames[] = {
    {SpriteState::UNKNOWN, "UNKNOWN"},
    {SpriteState::NONE, "NONE"},
    {SpriteState::IDLE, "IDLE"},
    {SpriteState::MOVING, "MOVING"},
    {SpriteState::STOPPING, "STOPPING"},
    {SpriteState::TELEPORT, "TELEPORT"},
    {SpriteState::FALLING, "FALLING"},
    {SpriteState::EXPLODING, "EXPLODING"},
    {SpriteState::DEAD, "DEAD"},
    {SpriteState::SWITCH_ON, "SWITCH_ON"},
    {SpriteState::HERO_PUSHING, "HERO_PUSHING"},
    {SpriteState::HERO_KICK, "HERO_KICK"},
    {SpriteState::HERO_SMASH, "HERO_SMASH"},
    {SpriteState::HERO_TILT, "HERO_TILT"},
    {SpriteState::HOLE_FULL, "HOLE_FULL"},
    {SpriteState::TELEPORT_OFF, "TELEPORT_OFF"},
    {SpriteState::DETONATOR_COUNTING, "DETONATOR_COUNTING"},
    {SpriteState::SPRING_DOWN, "SPRING_DOWN"},
    {SpriteState::TILT_ACTIVE, "TILT_ACTIVE"},
    {SpriteState::DEFORM, "DEFORM"},
};
} // namespace

const char* spriteStateName(SpriteState s)
{
    for (const auto& e : kStateNames)
        if (e.state == s)
            return e.name;
    // A value outside the table, such as static_cast<SpriteState>(50), gets the same word as
    // UNKNOWN itself, so it reads back as UNKNOWN.
    return "UNKNOWN";
}

SpriteState spriteStateFromName(const std::string& name)
{
    for (const auto& e : kStateNames)
        if (name == e.name)
            return e.state;
    // The comparison is exact and case-sensitive: "idle" gives UNKNOWN, as does "IDLE" with a
    // trailing space.
    return SpriteState::UNKNOWN;
}
