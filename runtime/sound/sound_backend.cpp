#include "runtime/sound/sound_backend.h"

#include "platform/allegro_system.h"

#include <string>

namespace {
SoundBackend* swappedIn = nullptr;

std::string str(int v) { return std::to_string(v); }
} // namespace

SoundBackend* SoundBackend::current()
{
    return swappedIn ? swappedIn : AllegroSoundBackend::get();
}

void SoundBackend::use(SoundBackend* backend) { swappedIn = backend; }

// ---------------------------------------------------------------- Allegro

AllegroSoundBackend* AllegroSoundBackend::get()
{
    static AllegroSoundBackend backend;
    return &backend;
}

bool AllegroSoundBackend::install()
{
    if (installed_)
        return true;
    if (platform::isHeadless())
        return false;
    // The software MIDI player (DIGMID) takes its instruments from the patch
    // set that the build makes; a desktop without a MIDI synthesiser ends up
    // with it when the MIDI driver is autodetected.
    set_config_string("sound", "patches", "data/patches.dat");
    if (install_sound(DIGI_AUTODETECT, MIDI_AUTODETECT, nullptr) == 0) {
        installed_ = true;
        midiInstalled_ = true;
    } else if (install_sound(DIGI_AUTODETECT, MIDI_NONE, nullptr) == 0) {
        // No MIDI driver (for instance no patch set): the samples still play.
        installed_ = true;
    }
    return installed_;
}

bool AllegroSoundBackend::voiceOk(int voice) const
{
    return installed_ && voice >= 0 && voice < 256;
}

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

int AllegroSoundBackend::voiceGetPosition(int voice)
{
    return voiceOk(voice) ? voice_get_position(voice) : -1;
}

void AllegroSoundBackend::voiceSetVolume(int voice, int volume)
{
    if (voiceOk(voice))
        voice_set_volume(voice, volume);
}

const SAMPLE* AllegroSoundBackend::voiceCheck(int voice)
{
    return voiceOk(voice) ? voice_check(voice) : nullptr;
}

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

long AllegroSoundBackend::midiPosition() { return midiInstalled_ ? midi_pos : -1; }

void AllegroSoundBackend::setVolume(int digital, int midi)
{
    if (installed_)
        set_volume(digital, midi);
}

// ---------------------------------------------------------------- recording

RecordingSoundBackend::RecordingSoundBackend() = default;

RecordingSoundBackend::~RecordingSoundBackend()
{
    if (swappedIn == this)
        swappedIn = nullptr;
}

bool RecordingSoundBackend::valid(int voice) const
{
    return voice >= 0 && voice < static_cast<int>(voices.size()) && voices[voice].sample;
}

void RecordingSoundBackend::endVoice(int voice)
{
    if (!valid(voice))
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
        if (v.sample && v.started && v.position != -1)
            ++n;
    return n;
}

int RecordingSoundBackend::voiceOf(const SAMPLE* sample) const
{
    for (std::size_t i = 0; i < voices.size(); ++i)
        if (voices[i].sample && voices[i].sample == sample)
            return static_cast<int>(i);
    return -1;
}

int RecordingSoundBackend::count(const std::string& prefix) const
{
    int n = 0;
    for (const std::string& c : calls)
        if (c.compare(0, prefix.size(), prefix) == 0)
            ++n;
    return n;
}

int RecordingSoundBackend::allocateVoice(const SAMPLE* sample)
{
    if (!sample) {
        trace("allocate -1");
        return -1;
    }
    int slot = -1;
    int inUse = 0;
    for (std::size_t i = 0; i < voices.size(); ++i) {
        if (voices[i].sample)
            ++inUse;
        else if (slot < 0)
            slot = static_cast<int>(i);
    }
    if (inUse >= maxVoices) {
        trace("allocate -1");
        return -1;
    }
    if (slot < 0) {
        voices.emplace_back();
        slot = static_cast<int>(voices.size()) - 1;
    }
    voices[slot] = Voice();
    voices[slot].sample = sample;
    trace("allocate " + str(slot));
    return slot;
}

void RecordingSoundBackend::deallocateVoice(int voice)
{
    trace("deallocate " + str(voice));
    if (valid(voice))
        voices[voice] = Voice();
}

void RecordingSoundBackend::releaseVoice(int voice)
{
    trace("release " + str(voice));
    if (!valid(voice))
        return;
    if (voices[voice].started && voices[voice].position != -1)
        voices[voice].released = true;
    else
        voices[voice] = Voice();
}

void RecordingSoundBackend::voiceStart(int voice)
{
    trace("start " + str(voice));
    if (!valid(voice))
        return;
    voices[voice].started = true;
    ++voices[voice].starts;
}

void RecordingSoundBackend::voiceStop(int voice)
{
    trace("stop " + str(voice));
    if (valid(voice))
        voices[voice].started = false;
}

void RecordingSoundBackend::voiceSetPosition(int voice, int position)
{
    trace("position " + str(voice) + " " + str(position));
    if (valid(voice))
        voices[voice].position = position;
}

int RecordingSoundBackend::voiceGetPosition(int voice)
{
    return valid(voice) ? voices[voice].position : -1;
}

void RecordingSoundBackend::voiceSetVolume(int voice, int volume)
{
    trace("volume " + str(voice) + " " + str(volume));
    if (valid(voice))
        voices[voice].volume = volume;
}

const SAMPLE* RecordingSoundBackend::voiceCheck(int voice)
{
    return valid(voice) ? voices[voice].sample : nullptr;
}

void RecordingSoundBackend::playLoopedMidi(MIDI* m, int loopStart, int loopEnd)
{
    trace("play_midi " + str(loopStart) + " " + str(loopEnd));
    midi = m;
    midiLoopStart = loopStart;
}

void RecordingSoundBackend::stopMidi()
{
    trace("stop_midi");
    midi = nullptr;
}

long RecordingSoundBackend::midiPosition() { return midi ? 0 : -1; }

void RecordingSoundBackend::setVolume(int digital, int midiVol)
{
    trace("set_volume " + str(digital) + " " + str(midiVol));
    if (digital >= 0)
        digitalVolume = digital;
    if (midiVol >= 0)
        midiVolume = midiVol;
}
