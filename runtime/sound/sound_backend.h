#pragma once

// The thin voice-and-MIDI interface that every sound of the game goes through.
// The game uses Allegro's implementation; tests swap in RecordingSoundBackend,
// which plays nothing and keeps a trace of what was asked of it.
//
// Without a sound device (or before the sound is installed, or headless) the
// Allegro implementation answers like a silent card: no voice can be
// allocated, no music plays, and nothing reports an error.

#include <allegro.h>

#include <string>
#include <vector>

class SoundBackend {
public:
    virtual ~SoundBackend() = default;

    // ---- voices (Allegro's voice interface)
    // A voice for the sample, or -1 when none can be had.
    virtual int allocateVoice(const SAMPLE* sample) = 0;
    virtual void deallocateVoice(int voice) = 0;
    // The voice frees itself when its sample has played to the end.
    virtual void releaseVoice(int voice) = 0;
    virtual void voiceStart(int voice) = 0;
    virtual void voiceStop(int voice) = 0;
    virtual void voiceSetPosition(int voice, int position) = 0;
    // -1 once the sample has ended.
    virtual int voiceGetPosition(int voice) = 0;
    virtual void voiceSetVolume(int voice, int volume) = 0;
    // The sample on the voice, or null when the voice is no longer allocated.
    virtual const SAMPLE* voiceCheck(int voice) = 0;

    // ---- music and the master volumes
    virtual void playLoopedMidi(MIDI* midi, int loopStart, int loopEnd) = 0;
    virtual void stopMidi() = 0;
    // Allegro's midi_pos: -1 while no music plays.
    virtual long midiPosition() = 0;
    // Digital and MIDI master volumes 0..255; -1 leaves one unchanged.
    virtual void setVolume(int digital, int midi) = 0;

    // The backend in use; Allegro's unless a test has swapped one in. Never null.
    static SoundBackend* current();
    // Makes `backend` current (not owned); null goes back to Allegro's.
    static void use(SoundBackend* backend);
};

class AllegroSoundBackend : public SoundBackend {
public:
    static AllegroSoundBackend* get();

    // Installs Allegro's sound: the patch set for the software MIDI player is
    // "data/patches.dat", digital and MIDI drivers are autodetected. When the
    // MIDI driver cannot start, the digital sound is installed alone. Never
    // called without a system driver. True when some sound was installed.
    bool install();
    bool installed() const { return installed_; }

    int allocateVoice(const SAMPLE* sample) override;
    void deallocateVoice(int voice) override;
    void releaseVoice(int voice) override;
    void voiceStart(int voice) override;
    void voiceStop(int voice) override;
    void voiceSetPosition(int voice, int position) override;
    int voiceGetPosition(int voice) override;
    void voiceSetVolume(int voice, int volume) override;
    const SAMPLE* voiceCheck(int voice) override;
    void playLoopedMidi(MIDI* midi, int loopStart, int loopEnd) override;
    void stopMidi() override;
    long midiPosition() override;
    void setVolume(int digital, int midi) override;

private:
    bool voiceOk(int voice) const;
    bool installed_ = false;
    bool midiInstalled_ = false;
};

// A sound card of its own for tests: voices are slots in `voices`, a started
// voice sounds until the test ends it (endVoice), and every call is traced in
// `calls` as one line ("allocate 0", "start 0", "volume 0 127", "set_volume
// 255 160", "play_midi 0", "stop_midi", ...).
//
// Voices are handed out as Allegro hands them out: a voice stays allocated
// until it is freed, and only `maxVoices` of them hold one of the card's
// channels. A voice asked for when every channel is in use takes the channel
// of the oldest voice over ("takeover N"); the voice that lost it stays
// allocated, silent, with voice_check answering null, until its holder frees
// it. Allocation fails for good once `maxAllocated` voices are allocated.
class RecordingSoundBackend : public SoundBackend {
public:
    struct Voice {
        const SAMPLE* sample = nullptr; // null: free
        bool hasChannel = false;        // false once a newer voice took the channel over
        bool started = false;           // between voice_start and voice_stop or the end
        bool released = false;
        int position = 0; // -1 after the end of the sample
        int volume = -1;
        int starts = 0; // how often voice_start was called on it
        long age = 0;   // allocation order
    };

    RecordingSoundBackend();
    ~RecordingSoundBackend() override;

    // The sample on a started voice has played to its end: its position
    // becomes -1; a released voice is freed.
    void endVoice(int voice);
    // Voices that sound now (started and not at their end).
    int soundingCount() const;
    // The voice of a sample, or -1.
    int voiceOf(const SAMPLE* sample) const;
    // Voices allocated now, with or without a channel.
    int allocatedCount() const;
    // Lines of `calls` that begin with `prefix`.
    int count(const std::string& prefix) const;

    int allocateVoice(const SAMPLE* sample) override;
    void deallocateVoice(int voice) override;
    void releaseVoice(int voice) override;
    void voiceStart(int voice) override;
    void voiceStop(int voice) override;
    void voiceSetPosition(int voice, int position) override;
    int voiceGetPosition(int voice) override;
    void voiceSetVolume(int voice, int volume) override;
    const SAMPLE* voiceCheck(int voice) override;
    void playLoopedMidi(MIDI* midi, int loopStart, int loopEnd) override;
    void stopMidi() override;
    long midiPosition() override;
    void setVolume(int digital, int midi) override;

    int maxVoices = 8;      // channels; 0: no voice can be had at all
    int maxAllocated = 256; // voices allocated at once, as Allegro's virtual voices
    std::vector<Voice> voices;
    std::vector<std::string> calls;
    MIDI* midi = nullptr; // the piece playing, or null
    int midiLoopStart = 0;
    int digitalVolume = -1; // master volumes as last set
    int midiVolume = -1;

private:
    bool valid(int voice) const;
    bool sounds(int voice) const { return valid(voice) && voices[voice].hasChannel; }
    long nextAge_ = 0;
    void trace(const std::string& line) { calls.push_back(line); }
};
