/*
 * Routes every sound call through a swappable backend: current gives the backend a test set with
 * use, otherwise the Allegro singleton. AllegroSoundBackend installs Allegro's sound once, trying
 * digital plus MIDI and then digital alone, and afterwards guards each voice and MIDI call with
 * its installed flags, so calls without a device do nothing and answer -1 or null.
 * RecordingSoundBackend models a card in memory: voices are vector slots with a channel flag,
 * start state, position and allocation age, and every call except the getters appends a line to
 * calls.
 */
#include "runtime/sound/sound_backend.h"

#include "platform/allegro_system.h"
#include "platform/files.h"
#include "runtime/core/file_report.h"
#include "runtime/scene/datafile_check.h"

#include <alsa/asoundlib.h>

#include <cstdio>
#include <string>

namespace {
// Null means Allegro's backend is current; a RecordingSoundBackend clears it when destroyed if it
// is the one swapped in.
SoundBackend* swappedIn = nullptr;

// The ALSA library reports every failed probe on stderr by itself (a machine
// without a sound card gets a page of them at each start); its errors only
// decide whether a driver starts, which Allegro reports, so they stay quiet.
void quietAlsaError(const char*, int, const char*, int, const char*, ...) {}

std::string str(int v) { return std::to_string(v); }
} // namespace

SoundBackend* SoundBackend::current() { return swappedIn ? swappedIn : AllegroSoundBackend::get(); }

void SoundBackend::use(SoundBackend* backend) { swappedIn = backend; }

// ---------------------------------------------------------------- Allegro

AllegroSoundBackend* AllegroSoundBackend::get()
{
    static AllegroSoundBackend backend;
    return &backend;
}

bool AllegroSoundBackend::install()
{
    // A second install returns at once without reinstalling.
    if (installed_)
        return true;
    // Headless runs never reach Allegro's sound at all, and installed_ stays false.
    if (platform::isHeadless())
        return false;
    // The software MIDI player (DIGMID) takes its instruments from the patch
    // set that the build makes; a desktop without a MIDI synthesiser ends up
    // with it when the MIDI driver is autodetected.
    // A damaged patch set would crash the player: then there is no MIDI.
    const char* patches = "data/patches.dat";
    std::string why;
    // A patch set that is absent does not count as damaged; only an existing file that fails the
    // check skips the MIDI attempt.
    const bool patchesDamaged = platform::pathExists(patches) && !datafilecheck::checkPatchSetFile(patches, &why);
    if (patchesDamaged)
        filereport::say("cannot load the MIDI patch set", patches, "refused: " + why);
    // Set before install_sound so the MIDI driver finds the patch set when it starts.
    set_config_string("sound", "patches", patches);
    // Installed before install_sound so the driver probes are already silenced.
    snd_lib_error_set_handler(quietAlsaError);
    // midiInstalled_ is set only by this first attempt, so after the fallback every MIDI call does
    // nothing.
    if (!patchesDamaged && install_sound(DIGI_AUTODETECT, MIDI_AUTODETECT, nullptr) == 0) {
        installed_ = true;
        midiInstalled_ = true;
    } else if (install_sound(DIGI_AUTODETECT, MIDI_NONE, nullptr) == 0) {
        // No MIDI driver (for instance no patch set): the samples still play.
        installed_ = true;
    }
    // Also printed when sound installed but the digital driver is missing or DIGI_NONE; installed_
    // stays true then.
    if (!installed_ || !digi_driver || digi_driver->id == DIGI_NONE)
        std::fputs("No sound device found: the game runs without sound.\n", stderr);
    return installed_;
}

// Calls with a voice outside 0..255, or before install, are ignored.
bool AllegroSoundBackend::voiceOk(int voice) const { return installed_ && voice >= 0 && voice < 256; }

int AllegroSoundBackend::allocateVoice(const SAMPLE* sample)
{
    if (!installed_ || !sample)
        return -1;
    return allocate_voice(sample);
}

void AllegroSoundBackend::deallocateVoice(int voice)
{
    if (voiceOk(voice))
        deallocate_voice(voice);
}

void AllegroSoundBackend::releaseVoice(int voice)
{
    if (voiceOk(voice))
        release_voice(voice);
}

void AllegroSoundBackend::voiceStart(int voice)
{
    if (voiceOk(voice))
        voice_start(voice);
}

void AllegroSoundBackend::voiceStop(int voice)
{
    if (voiceOk(voice))
        voice_stop(voice);
}

void AllegroSoundBackend::voiceSetPosition(int voice, int position)
{
    if (voiceOk(voice))
        voice_set_position(voice, position);
}

int AllegroSoundBackend::voiceGetPosition(int voice) { return voiceOk(voice) ? voice_get_position(voice) : -1; }

void AllegroSoundBackend::voiceSetVolume(int voice, int volume)
{
    if (voiceOk(voice))
        voice_set_volume(voice, volume);
}

const SAMPLE* AllegroSoundBackend::voiceCheck(int voice) { return voiceOk(voice) ? voice_check(voice) : nullptr; }

void AllegroSoundBackend::playLoopedMidi(MIDI* midi, int loopStart, int loopEnd)
{
    if (midiInstalled_ && midi)
        play_looped_midi(midi, loopStart, loopEnd);
}

void AllegroSoundBackend::stopMidi()
{
    if (midiInstalled_)
        stop_midi();
}

// Answers -1, the value for no music, when MIDI was never installed.
long AllegroSoundBackend::midiPosition() { return midiInstalled_ ? midi_pos : -1; }

void AllegroSoundBackend::setVolume(int digital, int midi)
{
    if (installed_)
        set_volume(digital, midi);
}

// ---------------------------------------------------------------- recording

RecordingSoundBackend::RecordingSoundBackend() = default;

// Keeps current from returning a destroyed backend.
RecordingSoundBackend::~RecordingSoundBackend()
{
    if (swappedIn == this)
        swappedIn = nullptr;
}

// A voice is valid while its slot is in range and holds a sample, with or without a channel.
bool RecordingSoundBackend::valid(int voice) const
{
    return voice >= 0 && voice < static_cast<int>(voices.size()) && voices[voice].sample;
}

// Only a voice holding a channel can end; a released voice is freed outright, because nobody is
// left to deallocate it.
void RecordingSoundBackend::endVoice(int voice)
{
    if (!sounds(voice))
        return;
    Voice& v = voices[voice];
    v.started = false;
    v.position = -1;
    if (v.released)
        v = Voice();
}

int RecordingSoundBackend::soundingCount() const
{
    int n = 0;
    for (const Voice& v : voices)
        if (v.sample && v.hasChannel && v.started && v.position != -1)
            ++n;
    return n;
}

// Answers the lowest slot holding the sample; a null sample gives -1, as free slots hold null.
int RecordingSoundBackend::voiceOf(const SAMPLE* sample) const
{
    for (std::size_t i = 0; i < voices.size(); ++i)
        if (voices[i].sample && voices[i].sample == sample)
            return static_cast<int>(i);
    return -1;
}

int RecordingSoundBackend::allocatedCount() const
{
    int n = 0;
    for (const Voice& v : voices)
        if (v.sample)
            ++n;
    return n;
}

// An empty prefix counts every line.
int RecordingSoundBackend::count(const std::string& prefix) const
{
    int n = 0;
    for (const std::string& c : calls)
        if (c.compare(0, prefix.size(), prefix) == 0)
            ++n;
    return n;
}

// Refuses, still traced as "allocate -1", for a null sample, no channels, or maxAllocated voices
// already allocated.
int RecordingSoundBackend::allocateVoice(const SAMPLE* sample)
{
    if (!sample || maxVoices <= 0 || allocatedCount() >= maxAllocated) {
        trace("allocate -1");
        return -1;
    }
    // Every channel in use: the oldest voice loses its channel. A released
    // voice has nobody left to free it, so it goes altogether.
    int channels = 0, oldest = -1;
    // Example: maxVoices 2 with voices 0 (age 0) and 1 (age 1) holding channels: a third request
    // takes over voice 0. Released, slot 0 is emptied and reused below; otherwise voice 0 keeps
    // its sample without a channel and the new voice gets slot 2.
    for (std::size_t i = 0; i < voices.size(); ++i) {
        if (!sounds(static_cast<int>(i)))
            continue;
        ++channels;
        if (oldest < 0 || voices[i].age < voices[oldest].age)
            oldest = static_cast<int>(i);
    }
    if (channels >= maxVoices && oldest >= 0) {
        trace("takeover " + str(oldest));
        Voice& old = voices[oldest];
        if (old.released) {
            old = Voice();
        } else {
            old.hasChannel = false;
            old.started = false;
            old.position = -1;
        }
    }
    // Reuses the lowest free slot, else appends one.
    int slot = -1;
    for (std::size_t i = 0; i < voices.size() && slot < 0; ++i)
        if (!voices[i].sample)
            slot = static_cast<int>(i);
    if (slot < 0) {
        voices.emplace_back();
        slot = static_cast<int>(voices.size()) - 1;
    }
    voices[slot] = Voice();
    voices[slot].sample = sample;
    voices[slot].hasChannel = true;
    // Ages only grow, so a later allocation is always younger than any earlier one.
    voices[slot].age = nextAge_++;
    trace("allocate " + str(slot));
    return slot;
}

void RecordingSoundBackend::deallocateVoice(int voice)
{
    // Every call is traced, even on an invalid voice.
    trace("deallocate " + str(voice));
    if (valid(voice))
        voices[voice] = Voice();
}

void RecordingSoundBackend::releaseVoice(int voice)
{
    trace("release " + str(voice));
    if (!valid(voice))
        return;
    // Only a voice that is sounding and not at its end waits for endVoice; any other released
    // voice is freed at once.
    if (sounds(voice) && voices[voice].started && voices[voice].position != -1)
        voices[voice].released = true;
    else
        voices[voice] = Voice();
}

void RecordingSoundBackend::voiceStart(int voice)
{
    trace("start " + str(voice));
    // A voice without a channel is traced but neither started nor counted in starts.
    if (!sounds(voice))
        return;
    voices[voice].started = true;
    ++voices[voice].starts;
}

void RecordingSoundBackend::voiceStop(int voice)
{
    trace("stop " + str(voice));
    if (sounds(voice))
        voices[voice].started = false;
}

void RecordingSoundBackend::voiceSetPosition(int voice, int position)
{
    trace("position " + str(voice) + " " + str(position));
    if (sounds(voice))
        voices[voice].position = position;
}

int RecordingSoundBackend::voiceGetPosition(int voice) { return sounds(voice) ? voices[voice].position : -1; }

void RecordingSoundBackend::voiceSetVolume(int voice, int volume)
{
    trace("volume " + str(voice) + " " + str(volume));
    if (sounds(voice))
        voices[voice].volume = volume;
}

const SAMPLE* RecordingSoundBackend::voiceCheck(int voice) { return sounds(voice) ? voices[voice].sample : nullptr; }

void RecordingSoundBackend::playLoopedMidi(MIDI* m, int loopStart, int loopEnd)
{
    trace("play_midi " + str(loopStart) + " " + str(loopEnd));
    midi = m;
    // The loop end is only traced, not stored.
    midiLoopStart = loopStart;
}

void RecordingSoundBackend::stopMidi()
{
    trace("stop_midi");
    midi = nullptr;
}

// Answers 0 while a piece is set, as this backend never advances.
long RecordingSoundBackend::midiPosition() { return midi ? 0 : -1; }

void RecordingSoundBackend::setVolume(int digital, int midiVol)
{
    trace("set_volume " + str(digital) + " " + str(midiVol));
    // Any negative value leaves that volume unchanged.
    if (digital >= 0)
        digitalVolume = digital;
    if (midiVol >= 0)
        midiVolume = midiVol;
}
