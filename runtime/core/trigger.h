#pragma once

#include <cstdint>
#include <vector>

#include "runtime/core/types.h"

// Sets targetFlag to targetValue from conditions on other flags (see
// AreaFlags::evaluateTriggers for the rules of the three modes). Owned by the
// AreaFlags that holds it.
class Trigger {
public:
    std::vector<TriggerCondition> conditions;
    int32_t targetFlag = 0;
    bool targetValue = true;
    TriggerMode mode = TriggerMode::WEAK;

    Trigger() = default;
    Trigger(int32_t target, bool value, TriggerMode m) : targetFlag(target), targetValue(value), mode(m) {}
};
