/*
 * Keeps one SoundManager per process: create installs the backend's sound once and makes it,
 * destroy deletes it, and instance hands it to the triggers, which read its sampleVolume for their
 * voices. The chosen music is held by name and resolved to a datafile index, which playMusic looks
 * up again whenever the Scene's datafile generation has moved on. Volumes change either at once or
 * through targets that update approaches a step at a time, and they reach the backend through
 * applyVolumes or a direct setVolume call. load and save read and write the area file's music line
 * and the triggers, which the manager owns and ticks.
 */
#include "runtime/sound/sound_manager.h"

#include "platform/allegro_system.h"
#include "runtime/core/area_limits.h"
#include "runtime/core/text_io.h"
#include "runtime/core/config.h"
#include "runtime/scene/scene.h"
#include "runtime/sound/sound_backend.h"
#include "runtime/sound/sound_trigger.h"

#include <cstdio>
#include <ostream>

SoundManager* SoundManager::instance_ = nullptr;

namespace {
// Keeps a configured volume in 0..255: 300 becomes 255 and -5 becomes 0.
int clampVolume(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }
} // namespace

SoundManager* SoundManager::instance() { return instance_; }

SoundManager* SoundManager::create()
{
    // A second call hands back the same manager and installs nothing again.
    if (instance_)
        return instance_;
    // Without a sound device this installs nothing and the game runs silent.
    if (!platform::isHeadless())
        AllegroSoundBackend::get()->install();
    instance_ = new SoundManager();
    return instance_;
}

void SoundManager::destroy()
{
    // Deleting a null instance does nothing, and the destructor's own check has already cleared
    // instance_ when it pointed here.
    delete instance_;
    instance_ = nullptr;
}

SoundManager::SoundManager()
{
    // resetVolumes does not touch the backend, so the next line passes the starting volumes on.
    resetVolumes();
    applyVolumes();
}

SoundManager::~SoundManager()
{
    // Triggers are reset, which stops their voices, before clearTriggers deletes them.
    resetVolumes();
    clearTriggers();
    // A manager built directly rather than through create leaves instance_ untouched.
    if (instance_ == this)
        instance_ = nullptr;
}

// Integer arithmetic truncates: midiVolume 160 at 33 percent gives 5280 / 100 = 52.
int SoundManager::appliedMidiVolume() const { return midiVolume * musicVolumePercent / 100; }

void SoundManager::applyVolumes() { SoundBackend::current()->setVolume(sampleVolume, appliedMidiVolume()); }

void SoundManager::resolveMusic()
{
    Scene* scene = Scene::instance();
    // The generation is stored so playMusic can tell when the datafile has been swapped; with no
    // scene it is 0 and the index -1.
    musicGeneration_ = scene ? scene->datafileGeneration() : 0;
    musicIndex = scene && !musicName.empty() ? scene->datafileIndexByName(musicName.c_str(), DAT_MIDI) : -1;
}

bool SoundManager::setMusic(const std::string& name, int loopStart, int percent)
{
    musicName = name;
    musicLoopStart = loopStart;
    musicReserved = 0;
    // The new percent is stored but not sent; it reaches the backend with the next applyVolumes or
    // setMidiVolume.
    setMusicVolumePercent(percent);
    resolveMusic();
    return musicIndex != -1;
}

bool SoundManager::setMusicVolumePercent(int percent)
{
    if (percent == -1)
        return false;
    // Example: 150 is stored as 100.
    musicVolumePercent = percent <= 100 ? percent : 100;
    return true;
}

bool SoundManager::playMusic()
{
    Scene* scene = Scene::instance();
    if (!scene)
        return true;
    // A datafile loaded since the music was chosen makes the old index meaningless, so the name is
    // looked up again.
    if (scene->datafileGeneration() != musicGeneration_)
        resolveMusic();
    // A name with no MIDI object, or no object at that index, plays nothing and still returns
    // true.
    if (musicIndex >= 0) {
        MIDI* midi = scene->midiAt(musicIndex);
        if (midi)
            SoundBackend::current()->playLoopedMidi(midi, musicLoopStart, -1);
    }
    return true;
}

bool SoundManager::stopMusic()
{
    SoundBackend::current()->stopMidi();
    return true;
}

// A negative position from the backend counts as not playing.
bool SoundManager::isMusicPlaying() const { return SoundBackend::current()->midiPosition() >= 0; }

void SoundManager::setMidiVolume(int v)
{
    // The old value is kept so an undimming duck can return to it; setting the target too cancels
    // any fade in progress.
    previousMidiVolume = midiVolume;
    midiVolume = v;
    targetMidiVolume = v;
    // Only the MIDI level is passed, scaled by the music percent, with -1 in the sample slot.
    SoundBackend::current()->setVolume(-1, v * musicVolumePercent / 100);
}

void SoundManager::setSampleVolume(int v)
{
    previousSampleVolume = sampleVolume;
    sampleVolume = v;
    targetSampleVolume = v;
    SoundBackend::current()->setVolume(v, -1);
}

void SoundManager::duck(bool down, bool fade)
{
    if (down) {
        previousMidiVolume = midiVolume;
        previousSampleVolume = sampleVolume;
        // Example: 160 and 255 become 80 and 127 now, with targets 40 and 63; update drops to
        // those in one step on its fourth tick.
        midiVolume /= 2;
        sampleVolume /= 2;
        targetMidiVolume = midiVolume / 2;
        targetSampleVolume = sampleVolume / 2;
    } else if (fade) {
        // The climb back is one unit per step and one step per four ticks: from 40 to 160 takes
        // 120 steps, 480 ticks.
        targetMidiVolume = previousMidiVolume;
        targetSampleVolume = previousSampleVolume;
        fadeCounter = 0;
    } else {
        midiVolume = targetMidiVolume = previousMidiVolume;
        sampleVolume = targetSampleVolume = previousSampleVolume;
    }
    applyVolumes();
}

void SoundManager::update()
{
    for (SoundTrigger* t : triggers)
        t->update();
    // With both volumes at their targets no fade is running and the counter stays where it is.
    if (midiVolume == targetMidiVolume && sampleVolume == targetSampleVolume)
        return;
    // Ticks one to three only count; the fourth resets the counter and takes a step.
    if (++fadeCounter <= 3)
        return;
    fadeCounter = 0;
    // Up one step at a time; down in one go.
    midiVolume = midiVolume < targetMidiVolume ? midiVolume + 1 : targetMidiVolume;
    sampleVolume = sampleVolume < targetSampleVolume ? sampleVolume + 1 : targetSampleVolume;
    applyVolumes();
}

void SoundManager::resetVolumes()
{
    // Defaults apply first; a key present in the configuration overrides the current, remembered
    // and target volume alike, clamped to 0..255.
    previousMidiVolume = midiVolume = 160;
    previousSampleVolume = sampleVolume = 255;
    if (Config* config = Config::instance()) {
        int v = 0;
        if (config->getInt("MIDI_VOLUME", v))
            previousMidiVolume = midiVolume = targetMidiVolume = clampVolume(v);
        if (config->getInt("SAMPLE_VOLUME", v))
            previousSampleVolume = sampleVolume = targetSampleVolume = clampVolume(v);
    }
    fadeCounter = 0;
    for (SoundTrigger* t : triggers)
        t->reset();
}

void SoundManager::clearTriggers()
{
    // Each trigger is reset before deletion so its voice is stopped and freed rather than released
    // to play on, as the trigger destructor does for a sounding voice.
    for (SoundTrigger* t : triggers) {
        t->reset();
        delete t;
    }
    triggers.clear();
}

void SoundManager::drawDebug(BITMAP* target)
{
    if (!target)
        return;
    // The longest text, two 11-character ints around 17 fixed characters, takes 40 bytes with its
    // terminator, within 64.
    char text[64];
    std::snprintf(text, sizeof text, "MIDI = %d   SAMP = %d", midiVolume, sampleVolume);
    textout_ex(target, font, text, 1, 461, 255, -1);
    for (SoundTrigger* t : triggers)
        t->drawDebug(target);
}

void SoundManager::clearMusic()
{
    musicName.clear();
    musicIndex = -1;
    musicReserved = 0;
    musicLoopStart = 0;
    musicVolumePercent = 100;
}

void SoundManager::load(std::istream& in)
{
    std::string word;
    textio::readWord(in, word); // "SOUND_MIDI="
    textio::readWord(in, word);
    // An empty word, as at the end of input, is taken as no music too.
    if (word == "NONE" || word.empty()) {
        clearMusic();
    } else {
        musicName = word;
        textio::readInt(in, musicVolumePercent);
        // A percent of the music volume: 0 to 100.
        musicVolumePercent = musicVolumePercent < 0 ? 0 : musicVolumePercent > 100 ? 100 : musicVolumePercent;
        // The three numbers follow the name in the order save writes them.
        textio::readInt(in, musicReserved);
        textio::readInt(in, musicLoopStart);
        resolveMusic();
    }

    textio::readWord(in, word); // "SOUND_TRIGGER_COUNT="
    int count = 0;
    // Without a readable count the triggers are left as they were, with the music already set.
    if (!textio::readInt(in, count))
        return;
    // Triggers read here are appended to any the manager already holds; reading stops when the
    // count is reached or no kind word can be read.
    for (int i = 0; i < count && textio::readWord(in, word); ++i) {
        // Each entry is counted against the area's sound-trigger limit before it is made; a
        // refusal ends the reading.
        if (!arealimits::countOne(in, arealimits::Thing::SOUND_TRIGGERS))
            break;
        SoundTrigger* trigger = nullptr;
        if (word == "FLAG")
            trigger = new FlagSoundTrigger();
        else if (word == "TIMER")
            trigger = new TimerSoundTrigger();
        else
            continue; // nothing made; the entry still counts
        // The kind reads its own bracketed fields and then the shared sample fields.
        trigger->load(in);
        triggers.push_back(trigger);
    }
}

bool SoundManager::save(std::ostream& out, int indent) const
{
    // Every name is checked before anything is written, so a false result leaves the stream
    // untouched.
    if (!musicName.empty() && !textio::isWritableWord(musicName))
        return false;
    for (const SoundTrigger* t : triggers)
        if (!textio::isWritableWord(t->sampleName))
            return false;

    out << "SOUND_MIDI= ";
    // The music line is written in the order load reads it back; no music becomes the word NONE,
    // which load turns into clearMusic.
    if (!musicName.empty())
        out << musicName << " " << musicVolumePercent << " " << musicReserved << " " << musicLoopStart;
    else
        out << "NONE";
    out << "\n";
    out << "SOUND_TRIGGER_COUNT= " << triggers.size() << "\n";
    for (const SoundTrigger* t : triggers)
        if (!t->save(out, indent))
            return false;
    // A stream that failed during writing makes the result false.
    return static_cast<bool>(out);
}
