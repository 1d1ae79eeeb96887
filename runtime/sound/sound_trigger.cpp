/*
 * Drives one Allegro voice per trigger through the backend: play allocates it and sets the
 * countdown, update counts down, starts it, notices the sample's end and either frees the voice or
 * waits repeatDelay to loop, and stop frees it. voiceSample_ remembers which sample the voice was
 * given, so dropLostVoice can tell when the voice now carries something else; generation_
 * remembers which datafile sampleIndex refers to, so resolveSample can look the name up again. The
 * timer and flag kinds add their start rules in onUpdate, which update calls before handling the
 * voice, and their bracketed fields ahead of the shared sample fields.
 */
#include "runtime/sound/sound_trigger.h"

#include "runtime/core/text_io.h"
#include "runtime/scene/scene.h"
#include "runtime/sound/sound_backend.h"
#include "runtime/sound/sound_manager.h"
#include "runtime/core/flag_manager.h"

#include <ostream>
#include <string>

namespace {
uint32_t currentGeneration()
{
    Scene* scene = Scene::instance();
    return scene ? scene->datafileGeneration() : 0;
}

void tabs(std::ostream& out, int n)
{
    for (int i = 0; i < n; ++i)
        out << '\t';
}
} // namespace

// Both constructors record the datafile generation they were made under; an index given at
// construction is only trusted while that generation lasts.
SoundTrigger::SoundTrigger() : generation_(currentGeneration()) {}

SoundTrigger::SoundTrigger(int sampleIndex_, int volumePercent_, bool loop_, int startDelay_, int repeatDelay_)
    : sampleIndex(sampleIndex_), volumePercent(volumePercent_), loop(loop_), startDelay(startDelay_),
      repeatDelay(repeatDelay_), generation_(currentGeneration())
{
}

SoundTrigger::~SoundTrigger()
{
    // A voice that is no longer ours is forgotten first, so neither branch below touches another
    // player's voice.
    dropLostVoice();
    if (voice == -1)
        return;
    SoundBackend* backend = SoundBackend::current();
    // Countdown 0 with a live position means the sample is sounding; a voice still waiting, or
    // whose sample has ended, is stopped and freed instead.
    if (countdown == 0 && backend->voiceGetPosition(voice) != -1)
        backend->releaseVoice(voice); // plays on to its end, then frees itself
    else
        stop();
}

void SoundTrigger::onUpdate() {}

void SoundTrigger::reset() { stop(); }

void SoundTrigger::drawDebug(BITMAP*) {}

SAMPLE* SoundTrigger::resolveSample()
{
    Scene* scene = Scene::instance();
    if (!scene)
        return nullptr;
    uint32_t gen = scene->datafileGeneration();
    // Example: a trigger made with index 7 and no name gets -1 after the first datafile change and
    // then plays nothing.
    if (gen != generation_) {
        // Another datafile: an index means nothing there, a name is looked up again.
        generation_ = gen;
        sampleIndex = sampleName.empty() ? -1 : scene->datafileIndexByName(sampleName.c_str(), DAT_SAMPLE);
    }
    // A negative index gives no sample, so play fails without allocating.
    return sampleIndex < 0 ? nullptr : scene->sampleAt(sampleIndex);
}

void SoundTrigger::dropLostVoice()
{
    if (voice == -1)
        return;
    SoundBackend* backend = SoundBackend::current();
    const SAMPLE* on = backend->voiceCheck(voice);
    // Still carrying the sample this trigger gave it: the voice is ours.
    if (on == voiceSample_)
        return;
    // Not sounding for us any more. A voice without a sample (its channel
    // taken over by a newer sound, or freed with its sample) is freed; one
    // that another player has been given is left alone.
    if (!on)
        backend->deallocateVoice(voice);
    voice = -1;
    countdown = -1;
    voiceSample_ = nullptr;
}

int SoundTrigger::voiceVolume() const
{
    SoundManager* manager = SoundManager::instance();
    // Without a manager full volume is assumed: a percent of 40 gives 255 * 40 / 100 = 102.
    int sampleVolume = manager ? manager->sampleVolume : 255;
    return sampleVolume * volumePercent / 100;
}

void SoundTrigger::restartVoice()
{
    SoundBackend* backend = SoundBackend::current();
    // Rewinding first makes every start, the first or a loop's, play the sample from its
    // beginning.
    backend->voiceSetPosition(voice, 0);
    backend->voiceStart(voice);
}

bool SoundTrigger::play()
{
    // A voice that was lost is cleared first so it does not make play fail.
    dropLostVoice();
    if (voice != -1)
        return false;
    SAMPLE* sample = resolveSample();
    if (!sample)
        return false;
    SoundBackend* backend = SoundBackend::current();
    int v = backend->allocateVoice(sample);
    if (v < 0)
        return false;
    voice = v;
    voiceSample_ = sample;
    // The volume is set before any start so the sample begins at the right level.
    backend->voiceSetVolume(voice, voiceVolume());
    countdown = startDelay;
    // A positive delay leaves the voice allocated but silent; update starts it when the countdown
    // reaches 0.
    if (startDelay == 0)
        restartVoice();
    return true;
}

bool SoundTrigger::stop()
{
    if (voice != -1) {
        SoundBackend* backend = SoundBackend::current();
        const SAMPLE* on = backend->voiceCheck(voice);
        // A voice now carrying some other sample belongs to another player and is only forgotten,
        // not stopped or freed.
        if (on && on == voiceSample_) {
            backend->voiceStop(voice);
            backend->voiceSetPosition(voice, 0);
            backend->deallocateVoice(voice);
        } else if (!on) {
            // A newer sound took the voice's channel over: the voice is still
            // allocated to this trigger and must be freed all the same.
            backend->deallocateVoice(voice);
        }
    }
    // The fields are cleared in every case, so stop on a stopped trigger changes nothing.
    voice = -1;
    countdown = -1;
    voiceSample_ = nullptr;
    return true;
}

bool SoundTrigger::isPlaying() const { return voice != -1 && countdown != -1; }

void SoundTrigger::update()
{
    dropLostVoice();
    // onUpdate runs before the voice is handled, so a voice it starts is counted down on the same
    // tick: with startDelay 3 the countdown reads 2 after this tick and the voice starts two ticks
    // later.
    onUpdate();
    if (voice == -1)
        return;
    SoundBackend* backend = SoundBackend::current();
    // The volume is sent every tick so manager fades and volume changes reach sounding voices.
    backend->voiceSetVolume(voice, voiceVolume());
    if (countdown >= 1) {
        --countdown;
        if (countdown == 0)
            restartVoice();
    } else if (countdown == 0 && backend->voiceGetPosition(voice) == -1) {
        if (!loop) {
            stop();
        } else {
            // Example: repeatDelay 2 sets 2 on the end tick, 1 on the next, and the voice restarts
            // on the one after; 0 restarts on the end tick itself.
            countdown = repeatDelay;
            if (countdown == 0)
                restartVoice();
        }
    }
}

void SoundTrigger::loadSampleFields(std::istream& in)
{
    // Any voice from the previous fields is stopped and freed before they change.
    stop();
    std::string loopWord;
    textio::readWord(in, sampleName);
    textio::readInt(in, volumePercent);
    textio::readWord(in, loopWord);
    // Any word other than LOOP, NOLOOP included, means no loop.
    loop = loopWord == "LOOP";
    textio::readInt(in, startDelay);
    textio::readInt(in, repeatDelay);
    // Out-of-range percents are cut: 150 is read as 100 and -20 as 0.
    if (volumePercent > 100)
        volumePercent = 100;
    if (volumePercent < 0)
        volumePercent = 0;
    Scene* scene = Scene::instance();
    // The current generation is recorded so resolveSample does not look the name up again until
    // the datafile changes.
    generation_ = currentGeneration();
    sampleIndex = scene && !sampleName.empty() ? scene->datafileIndexByName(sampleName.c_str(), DAT_SAMPLE) : -1;
    voice = -1;
    countdown = -1;
}

bool SoundTrigger::sampleNameWritable() const { return textio::isWritableWord(sampleName); }

void SoundTrigger::saveSampleFields(std::ostream& out) const
{
    out << sampleName << " " << volumePercent << (loop ? " LOOP " : " NOLOOP ") << startDelay << " " << repeatDelay
        << " \n";
}

void SoundTrigger::load(std::istream& in) { loadSampleFields(in); }

bool SoundTrigger::save(std::ostream& out, int indent) const
{
    if (!sampleNameWritable())
        return false;
    tabs(out, indent + 1);
    saveSampleFields(out);
    return true;
}

// ---------------------------------------------------------------- timer

void TimerSoundTrigger::onUpdate()
{
    // A timer at 0 or below fires no more until reset or load set it from firstDelay.
    if (timer < 1)
        return;
    --timer;
    if (timer == 0) {
        // Example: firstDelay 5 and period 10 fire on the fifth tick and then every tenth; a sound
        // still playing then is left alone and that firing is skipped. A period of 0 fires once.
        if (!isPlaying())
            play();
        timer = period;
    }
}

void TimerSoundTrigger::reset()
{
    stop();
    timer = firstDelay;
}

void TimerSoundTrigger::load(std::istream& in)
{
    std::string word;
    textio::readWord(in, word); // "--->"
    textio::readWord(in, word); // "["
    textio::readInt(in, firstDelay);
    textio::readInt(in, period);
    textio::readWord(in, word); // "]"
    loadSampleFields(in);
    timer = firstDelay;
}

bool TimerSoundTrigger::save(std::ostream& out, int indent) const
{
    if (!sampleNameWritable())
        return false;
    tabs(out, indent + 1);
    out << "TIMER ---> [ " << firstDelay << " " << period << " ] ";
    saveSampleFields(out);
    return true;
}

// ---------------------------------------------------------------- flag

void FlagSoundTrigger::onUpdate()
{
    FlagManager* flags = FlagManager::instance();
    // No flag manager reads as false, so a trigger waiting for F can fire without one.
    bool now = flags ? flags->flag(flag) : false;
    // Without inverse a started sound plays out whatever the flag does; once fired, the trigger
    // stays quiet until reset, even after its sound ends and the flag returns to value.
    if (isPlaying()) {
        if (inverse && now != value)
            stop();
    } else if (!fired && now == value) {
        fired = play(); // a failed start tries again on the next tick
    }
}

void FlagSoundTrigger::reset()
{
    stop();
    fired = false;
}

void FlagSoundTrigger::load(std::istream& in)
{
    std::string word;
    textio::readWord(in, word); // "--->"
    textio::readWord(in, word); // "["
    textio::readFlagNumber(in, flag);
    textio::readWord(in, word);
    // Only T means true and any other word false; likewise only INVERSE sets inverse.
    value = word == "T";
    textio::readWord(in, word);
    inverse = word == "INVERSE";
    textio::readWord(in, word); // "]"
    loadSampleFields(in);
}

bool FlagSoundTrigger::save(std::ostream& out, int indent) const
{
    if (!sampleNameWritable())
        return false;
    tabs(out, indent + 1);
    // The padding spaces only align the lines; load reads words, so they do not matter when read
    // back.
    out << "FLAG  ---> [ " << flag << (value ? " T " : " F ") << (inverse ? "INVERSE ] " : "NORMAL  ] ");
    saveSampleFields(out);
    return true;
}
