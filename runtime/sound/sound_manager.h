#pragma once

// The process-wide owner of the music (one MIDI object of the Scene's
// datafile, chosen by name), of the music and sample volumes with their
// stepped fades, and of the area's sound triggers (the "SOUND_MIDI=" /
// "SOUND_TRIGGER_COUNT=" section of the area file).
//
// The volume the MIDI player gets is midiVolume * musicVolumePercent / 100;
// a voice gets sampleVolume * its trigger's percent / 100.

#include <allegro.h>

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

class SoundTrigger;

class SoundManager {
public:
    static SoundManager* instance();
    // Installs Allegro's sound (not without a system driver; the result is
    // ignored), then makes the manager.
    static SoundManager* create();
    // Tolerates a manager that was never created.
    static void destroy();

    SoundManager();
    ~SoundManager();
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    // Chooses the music by datafile name (not started); true when the
    // datafile holds a MIDI object of that name. percent -1 keeps the percent.
    bool setMusic(const std::string& name, int loopStart, int percent);
    // -1: unchanged, false; else the percent, at most 100, and true.
    bool setMusicVolumePercent(int percent);
    // Plays the chosen music looped from musicLoopStart; always true.
    bool playMusic();
    bool stopMusic();
    bool isMusicPlaying() const;

    // Explicit changes (the D+U/I/O/P keys): the volume and its target at
    // once, the old one remembered.
    void setMidiVolume(int v);
    void setSampleVolume(int v);
    // down: halve now, fade on to a quarter. Up with fade: climb back to the
    // remembered volumes; up without: back at once.
    void duck(bool down, bool fade);
    // One tick: every trigger, then one fade step every 4 ticks.
    void update();
    // Volumes from "MIDI_VOLUME" and "SAMPLE_VOLUME" (160 and 255 without
    // them), fade counter 0, every trigger reset. Applies nothing to Allegro.
    void resetVolumes();
    // Resets and deletes every trigger.
    void clearTriggers();
    // "MIDI = %d   SAMP = %d" at (1, 461) in palette index 255.
    void drawDebug(BITMAP* target);

    // The area-file section.
    void load(std::istream& in);
    // No music: what an area without SOUND_MIDI music reads (nothing stopped).
    void clearMusic();
    // False, with nothing written, when a name in it could not be read back.
    bool save(std::ostream& out, int indent) const;

    // midiVolume * musicVolumePercent / 100, as the MIDI player gets it.
    int appliedMidiVolume() const;

    int previousMidiVolume = 160;
    int previousSampleVolume = 255;
    int midiVolume = 160;
    int sampleVolume = 255;
    int targetMidiVolume = 160;
    int targetSampleVolume = 255;
    std::string musicName;
    int musicIndex = -1;
    int musicReserved = 0;
    int musicLoopStart = 0;
    int musicVolumePercent = 100;
    int fadeCounter = 0;
    // Owned; each a TimerSoundTrigger or a FlagSoundTrigger, in file order.
    std::vector<SoundTrigger*> triggers;

private:
    void applyVolumes();
    // musicIndex for musicName in the datafile loaded now.
    void resolveMusic();

    uint32_t musicGeneration_ = 0;
    static SoundManager* instance_;
};
