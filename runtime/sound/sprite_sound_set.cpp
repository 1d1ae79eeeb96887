/*
 * Maps sprite state numbers to plain SoundTrigger objects it owns and plays the one for the state
 * the sprite moves into. setState is the only place the current trigger is ticked, so a trigger
 * advances only while its set is told the state.
 */
#include "runtime/sound/sprite_sound_set.h"

#include "runtime/core/text_io.h"
#include "runtime/sound/sound_trigger.h"

#include <string>

SpriteSoundSet::SpriteSoundSet() = default;

SpriteSoundSet::~SpriteSoundSet()
{
    stopAll();
    clear();
}

void SpriteSoundSet::setState(int state)
{
    // A currentState of -1 marks a set just reset or loaded, so the first report only records the
    // state. A new state with no sound stops the old one, which stays current and keeps ticking
    // stopped.
    if (state != currentState && currentState != -1) {
        if (currentTrigger)
            currentTrigger->stop();
        auto it = triggersByState.find(state);
        if (it != triggersByState.end()) {
            currentTrigger = it->second;
            // Played before the update below, so its start delay loses one tick at once.
            currentTrigger->play();
        }
    }
    currentState = state;
    if (currentTrigger)
        currentTrigger->update();
}

void SpriteSoundSet::stopAll()
{
    for (auto& [state, trigger] : triggersByState)
        trigger->stop();
    currentState = -1;
    currentTrigger = nullptr;
}

void SpriteSoundSet::clear()
{
    for (auto& [state, trigger] : triggersByState) {
        trigger->stop();
        delete trigger;
    }
    triggersByState.clear();
    currentState = -1;
    currentTrigger = nullptr;
}

void SpriteSoundSet::load(std::istream& in)
{
    std::string word;
    int count = 0;
    textio::readWord(in, word); // label
    if (textio::readInt(in, count)) {
        for (int i = 0; i < count && in; ++i) {
            std::string stateName;
            if (!textio::readWord(in, word) || !textio::readWord(in, stateName) || !textio::readWord(in, word))
                break;
            int state = static_cast<int>(spriteStateFromName(stateName));
            // A state listed twice keeps its first sound; the repeated entry's
            // fields are read all the same, so the entries after it stay in step.
            SoundTrigger* trigger = new SoundTrigger();
            trigger->load(in);
            if (triggersByState.count(state))
                delete trigger;
            else
                triggersByState[state] = trigger;
        }
    }
    currentState = -1;
    currentTrigger = nullptr;
}
