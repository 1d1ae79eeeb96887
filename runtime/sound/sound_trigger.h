#pragma once

// A player of one sample of the Scene's datafile, and the area's two kinds of
// sound trigger: TimerSoundTrigger (area-file word "TIMER") starts itself on a
// tick countdown, FlagSoundTrigger ("FLAG") when a flag takes a value.
//
// A trigger is stopped (voice -1), waiting (a voice and a positive countdown),
// sounding (countdown 0) and, when looping, waiting again for its repeat
// delay; stop and reset bring it back to stopped. The voice's volume is the
// sound manager's sampleVolume * volumePercent / 100.

#include <allegro.h>

#include <cstdint>
#include <iosfwd>
#include <string>

class SoundTrigger {
public:
    SoundTrigger();
    // A trigger for a sample given by its datafile index, with no name (the
    // credits play a sample of their own this way). The index holds only for
    // the datafile loaded now.
    SoundTrigger(int sampleIndex, int volumePercent, bool loop, int startDelay, int repeatDelay);
    // A voice that still sounds is released: the sample plays on to its end.
    virtual ~SoundTrigger();
    SoundTrigger(const SoundTrigger&) = delete;
    SoundTrigger& operator=(const SoundTrigger&) = delete;

    // The per-tick rule of the kind; the base does nothing.
    virtual void onUpdate();
    // The base stops the sound.
    virtual void reset();
    // Draws nothing.
    virtual void drawDebug(BITMAP* target);
    // Reads the sample fields (the kinds read their own fields first).
    virtual void load(std::istream& in);
    // Writes the trigger's line with `indent` + 1 tabs; false (nothing
    // written) when the sample name could not be read back.
    virtual bool save(std::ostream& out, int indent) const;

    // Starts the sound (after startDelay ticks); false when the trigger has a
    // voice already, has no sample, or no voice can be had.
    bool play();
    // Stops and frees the voice; always true.
    bool stop();
    // A voice and a countdown other than -1 (the start delay included).
    bool isPlaying() const;
    // One tick: onUpdate, then the voice's volume, start delay, end and loop.
    void update();

    // The sample's NAME in the datafile.
    std::string sampleName;
    // Its index in the Scene's datafile; -1 when there is none.
    int sampleIndex = -1;
    // Percent of the manager's sampleVolume; at most 100 once read.
    int volumePercent = 100;
    bool loop = false;
    int startDelay = 0;
    int repeatDelay = 0;
    // The Allegro voice while one is allocated; -1 otherwise.
    int voice = -1;
    // Ticks until the voice starts (above 0), 0 while it sounds, -1 stopped.
    int countdown = -1;

protected:
    // sampleName, volumePercent, loop word, startDelay, repeatDelay; then the
    // sample is looked up in the datafile loaded now.
    void loadSampleFields(std::istream& in);
    // The same five fields, each followed by one blank; then " \n".
    void saveSampleFields(std::ostream& out) const;
    // The sample name can be written as one word.
    bool sampleNameWritable() const;

private:
    // The sample to play, with its index looked up again by name when the
    // Scene's datafile has changed; null when there is none.
    SAMPLE* resolveSample();
    // Forgets a voice that is no longer ours (its datafile was unloaded, which
    // frees the voices of its samples).
    void dropLostVoice();
    int voiceVolume() const;
    void restartVoice();

    const SAMPLE* voiceSample_ = nullptr;
    uint32_t generation_ = 0;
};

class TimerSoundTrigger : public SoundTrigger {
public:
    // The countdown: at 0 the trigger plays (unless it is playing) and starts
    // again from period; 0 or below stays put.
    void onUpdate() override;
    // Stops, and the countdown starts again from firstDelay.
    void reset() override;
    void load(std::istream& in) override;
    bool save(std::ostream& out, int indent) const override;

    int timer = 0;
    int firstDelay = 0;
    int period = 0;
};

class FlagSoundTrigger : public SoundTrigger {
public:
    // Starts once per reset, the first time the flag has `value`; with
    // `inverse` the sound stops when the flag leaves it.
    void onUpdate() override;
    // Stops, and the trigger may fire again.
    void reset() override;
    void load(std::istream& in) override;
    bool save(std::ostream& out, int indent) const override;

    // Flag number; outside 0..99 no flag (reads false).
    int flag = -1;
    bool value = true;
    bool inverse = true;
    bool fired = false;
};
