#include <gtest/gtest.h>

#include <allegro.h>

#include <memory>
#include <sstream>
#include <unistd.h>
#include <string>
#include <vector>

#include "runtime/core/config.h"
#include "runtime/scene/scene.h"
#include "runtime/sound/sound_backend.h"
#include "runtime/sound/sound_manager.h"
#include "runtime/sound/sound_trigger.h"
#include "runtime/sound/sprite_sound_set.h"
#include "runtime/core/flag_manager.h"
#include "support/bitmap_compare.h"
#include "support/scene_datafile.h"
#include "support/test_env.h"

namespace {

constexpr int IDLE = 1, MOVING = 2, STOPPING = 3;

// A headless Scene with a datafile of two samples and a tune, the recording
// sound card, and the managers the sound reads (configuration, flags).
class SoundTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SoundBackend::use(&rec);
        scene = Scene::createHeadless();
        ASSERT_NE(scene, nullptr);
        beep = create_sample(8, FALSE, 11025, 100);
        hum = create_sample(8, FALSE, 11025, 100);
        data.bitmap("PICTURE", 4, 4, 1);
        data.object("BEEP", DAT_SAMPLE, beep);
        data.object("HUM", DAT_SAMPLE, hum);
        data.object("TUNE", DAT_MIDI, &tune);
        scene->attachDatafile(data.data(), "sounds");
        config = Config::create();
        config->parse("");
        flags = FlagManager::create();
        sound = SoundManager::create();
        ASSERT_NE(sound, nullptr);
        rec.calls.clear();
    }
    void TearDown() override
    {
        SoundManager::destroy();
        FlagManager::destroy();
        Config::destroy();
        Scene::destroy();
        destroy_sample(beep);
        destroy_sample(hum);
        SoundBackend::use(nullptr);
    }

    // The trigger's voice has played its sample to the end.
    void endSample(const SoundTrigger& t) { rec.endVoice(t.voice); }

    // Ticks (1-based) on which `t` started its voice over n updates.
    template <class T>
    std::vector<int> startTicks(T& t, int n, int endAfter = 1)
    {
        std::vector<int> ticks;
        int lastStarts = rec.count("start");
        int endAt = -1;
        for (int i = 1; i <= n; ++i) {
            if (i == endAt && t.voice != -1)
                endSample(t);
            t.update();
            if (rec.count("start") != lastStarts) {
                ticks.push_back(i);
                lastStarts = rec.count("start");
                endAt = i + endAfter;
            }
        }
        return ticks;
    }

    RecordingSoundBackend rec;
    Scene* scene = nullptr;
    MemoryDatafile data;
    SAMPLE* beep = nullptr;
    SAMPLE* hum = nullptr;
    MIDI tune{};
    Config* config = nullptr;
    FlagManager* flags = nullptr;
    SoundManager* sound = nullptr;
};

TEST_F(SoundTest, SectionRoundTrip)
{
    std::istringstream in("SOUND_MIDI= TUNE 150 7 3\n"
                          "SOUND_TRIGGER_COUNT= 4\n"
                          "\tTIMER ---> [ 100 250 ] BEEP 150 LOOP 5 50 \n"
                          "\tFLAG  ---> [ 12 T INVERSE ] HUM 40 NOLOOP 0 0 \n"
                          "\tWHATEVER\n"
                          "\tFLAG ---> [ 150 F MAYBE ] MISSING 100 loop 1 2 \n");
    sound->load(in);
    EXPECT_EQ(sound->musicName, "TUNE");
    EXPECT_EQ(sound->musicVolumePercent, 100); // held to the limit where read
    EXPECT_EQ(sound->musicIndex, 3);
    ASSERT_EQ(sound->triggers.size(), 3u); // the unknown word made nothing
    EXPECT_EQ(sound->triggers[0]->sampleIndex, 1);
    EXPECT_EQ(sound->triggers[0]->volumePercent, 100);
    EXPECT_EQ(static_cast<TimerSoundTrigger*>(sound->triggers[0])->timer, 100);
    EXPECT_EQ(sound->triggers[2]->sampleIndex, -1);

    std::ostringstream out;
    ASSERT_TRUE(sound->save(out, 0));
    EXPECT_EQ(out.str(), "SOUND_MIDI= TUNE 100 7 3\n"
                         "SOUND_TRIGGER_COUNT= 3\n"
                         "\tTIMER ---> [ 100 250 ] BEEP 100 LOOP 5 50 \n"
                         "\tFLAG  ---> [ 12 T INVERSE ] HUM 40 NOLOOP 0 0 \n"
                         "\tFLAG  ---> [ 150 F NORMAL  ] MISSING 100 NOLOOP 1 2 \n");

    // Reading what was written gives the same text again.
    sound->clearTriggers();
    std::istringstream again(out.str());
    sound->load(again);
    std::ostringstream out2;
    ASSERT_TRUE(sound->save(out2, 0));
    EXPECT_EQ(out2.str(), out.str());
}

// Percents read from an area are held within 0 to 100, so that the volumes
// worked out from them never overflow or leave the players' range.
TEST_F(SoundTest, PercentsAreHeldInRangeWhereRead)
{
    struct Case {
        const char* value;
        int percent;
    };
    const Case cases[] = {
        {"100", 100}, {"0", 0},  {"37", 37},         {"101", 100},        {"2147483647", 100},
        {"-1", 0},    {"-5", 0}, {"-2147483648", 0}, {"-99999999999", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        sound->clearTriggers();
        std::istringstream in(std::string("SOUND_MIDI= TUNE ") + c.value +
                              " 0 0 SOUND_TRIGGER_COUNT= 1 TIMER ---> [ 1 1 ] BEEP " + c.value + " NOLOOP 0 0");
        sound->load(in);
        EXPECT_EQ(sound->musicVolumePercent, c.percent);
        ASSERT_EQ(sound->triggers.size(), 1u);
        EXPECT_EQ(sound->triggers[0]->volumePercent, c.percent);
        sound->setMidiVolume(255);
        EXPECT_EQ(rec.midiVolume, 255 * c.percent / 100);
        sound->triggers[0]->update();
        ASSERT_NE(sound->triggers[0]->voice, -1);
        EXPECT_EQ(rec.voices[sound->triggers[0]->voice].volume, 255 * c.percent / 100);
        // Written back as held, and read back the same.
        std::ostringstream out;
        ASSERT_TRUE(sound->save(out, 0));
        EXPECT_NE(out.str().find("TUNE " + std::to_string(c.percent) + " 0 0"), std::string::npos);
    }
}

TEST_F(SoundTest, NoMusicAndDamagedSections)
{
    sound->musicVolumePercent = 30;
    std::istringstream in("SOUND_MIDI= NONE SOUND_TRIGGER_COUNT= 0");
    sound->load(in);
    EXPECT_EQ(sound->musicName, "");
    EXPECT_EQ(sound->musicIndex, -1);
    EXPECT_EQ(sound->musicVolumePercent, 100);
    std::ostringstream out;
    ASSERT_TRUE(sound->save(out, 0));
    EXPECT_EQ(out.str(), "SOUND_MIDI= NONE\nSOUND_TRIGGER_COUNT= 0\n");

    const char* damaged[] = {
        "",
        "SOUND_MIDI=",
        "SOUND_MIDI= TUNE x",
        "SOUND_MIDI= NONE SOUND_TRIGGER_COUNT= 2000000000",
        "SOUND_MIDI= NONE SOUND_TRIGGER_COUNT= 2000000000 TIMER ---> [ 1",
        "SOUND_MIDI= NONE SOUND_TRIGGER_COUNT= 3 FLAG ---> [ x T INVERSE ] BEEP",
        "SOUND_MIDI= NONE SOUND_TRIGGER_COUNT= -7 TIMER",
    };
    for (const char* text : damaged) {
        SCOPED_TRACE(text);
        sound->clearTriggers();
        std::istringstream d(text);
        sound->load(d);
        EXPECT_LE(sound->triggers.size(), 1u);
        for (int i = 0; i < 5; ++i)
            sound->update();
        std::ostringstream o;
        sound->save(o, 0);
    }
}

TEST_F(SoundTest, WriterRefusesUnreadableNames)
{
    sound->setMusic("MY TUNE", 0, -1);
    std::ostringstream out;
    EXPECT_FALSE(sound->save(out, 0));
    EXPECT_EQ(out.str(), "");

    sound->setMusic("TUNE", 0, -1);
    auto* t = new TimerSoundTrigger();
    sound->triggers.push_back(t); // no sample name
    EXPECT_FALSE(sound->save(out, 0));
    EXPECT_EQ(out.str(), "");
}

TEST_F(SoundTest, TimerTriggerFiring)
{
    struct Case {
        const char* what;
        int firstDelay, period, updates;
        int endAfter; // ticks the sample sounds
        std::vector<int> starts;
    };
    const Case cases[] = {
        {"first delay 0 never fires", 0, 100, 300, 1, {}},
        {"period 0 fires once", 100, 0, 300, 1, {100}},
        {"fires every period", 10, 20, 60, 1, {10, 30, 50}},
        {"a firing while sounding is skipped", 10, 20, 80, 25, {10, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TimerSoundTrigger t;
        std::istringstream in("---> [ " + std::to_string(c.firstDelay) + " " + std::to_string(c.period) +
                              " ] BEEP 100 NOLOOP 0 0");
        t.load(in);
        t.reset();
        EXPECT_EQ(startTicks(t, c.updates, c.endAfter), c.starts);
    }
}

TEST_F(SoundTest, FlagTriggerModes)
{
    for (bool inverse : {false, true}) {
        SCOPED_TRACE(inverse ? "INVERSE" : "NORMAL");
        FlagSoundTrigger t;
        std::istringstream in(std::string("---> [ 7 T ") + (inverse ? "INVERSE" : "NORMAL") + " ] HUM 100 LOOP 0 0");
        t.load(in);
        t.reset();
        t.update();
        EXPECT_FALSE(t.isPlaying());
        flags->setFlag(7, true);
        t.update();
        EXPECT_TRUE(t.isPlaying());
        flags->setFlag(7, false);
        t.update();
        EXPECT_EQ(t.isPlaying(), !inverse);
        // Never again before a reset, whatever the flag does.
        t.stop();
        flags->setFlag(7, true);
        for (int i = 0; i < 3; ++i)
            t.update();
        EXPECT_FALSE(t.isPlaying());
        t.reset();
        t.update();
        EXPECT_TRUE(t.isPlaying());
        flags->setFlag(7, false);
        t.reset();
    }

    // A flag number out of range reads false; a failed start tries again.
    FlagSoundTrigger t;
    std::istringstream in("---> [ 140 F NORMAL ] HUM 100 NOLOOP 0 0");
    t.load(in);
    rec.maxVoices = 0;
    t.update();
    EXPECT_FALSE(t.fired);
    rec.maxVoices = 8;
    t.update();
    EXPECT_TRUE(t.fired);
    EXPECT_TRUE(t.isPlaying());
}

TEST_F(SoundTest, VoiceLifecycle)
{
    // Start delay: the voice is allocated at once and starts after 3 ticks.
    SoundTrigger t(1, 50, false, 3, 0);
    ASSERT_TRUE(t.play());
    EXPECT_FALSE(t.play()); // a voice already
    EXPECT_EQ(rec.voices[t.voice].volume, 127);
    EXPECT_EQ(rec.count("start"), 0);
    t.update();
    t.update();
    EXPECT_EQ(rec.count("start"), 0);
    t.update();
    EXPECT_EQ(rec.count("start"), 1);
    EXPECT_TRUE(t.isPlaying());
    // Without loop the trigger stops at the end of the sample.
    endSample(t);
    t.update();
    EXPECT_FALSE(t.isPlaying());
    EXPECT_EQ(t.voice, -1);
    EXPECT_EQ(rec.voiceOf(beep), -1); // freed

    // A looping trigger with repeat delay 50 is silent for 50 ticks.
    SoundTrigger l(1, 100, true, 0, 50);
    ASSERT_TRUE(l.play());
    EXPECT_EQ(rec.voices[l.voice].starts, 1);
    endSample(l);
    int silent = 0;
    while (rec.voices[l.voice].starts == 1 && silent < 200) {
        l.update();
        ++silent;
    }
    EXPECT_EQ(silent, 51); // the tick that notices the end, then 50 more
    EXPECT_TRUE(l.isPlaying());
    l.stop();

    // The volume follows the sample volume while the sound runs.
    SoundTrigger v(2, 40, true, 0, 0);
    ASSERT_TRUE(v.play());
    sound->setSampleVolume(100);
    v.update();
    EXPECT_EQ(rec.voices[v.voice].volume, 40);

    // No sample, or no voice to be had: play fails.
    SoundTrigger none(-1, 100, false, 0, 0);
    EXPECT_FALSE(none.play());
    SoundTrigger bitmap(0, 100, false, 0, 0); // index of a picture
    EXPECT_FALSE(bitmap.play());
    v.stop();
    rec.maxVoices = 0;
    SoundTrigger full(1, 100, false, 0, 0);
    EXPECT_FALSE(full.play());
}

// More sounds at once than the card has channels: each new one takes the
// oldest one's channel over, as Allegro does, and the voice that lost it is
// still the trigger's to free. Round after round, play keeps working.
TEST_F(SoundTest, VoicesTakenOverAreFreedAndPlayKeepsWorking)
{
    std::vector<std::unique_ptr<SoundTrigger>> triggers;
    for (int i = 0; i < 11; ++i)
        triggers.push_back(std::make_unique<SoundTrigger>(1 + i % 2, 100, false, 0, 0));

    // The ninth sound takes the first one's channel: it falls silent.
    for (int i = 0; i < 9; ++i)
        ASSERT_TRUE(triggers[i]->play()) << i;
    EXPECT_EQ(rec.count("takeover"), 1);
    EXPECT_EQ(rec.soundingCount(), 8);
    EXPECT_EQ(rec.voiceCheck(triggers[0]->voice), nullptr);
    for (auto& t : triggers)
        t->stop();
    EXPECT_EQ(rec.allocatedCount(), 0);

    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE(round);
        for (auto& t : triggers)
            ASSERT_TRUE(t->play());
        if (round % 2 == 1) // some lose their voice between two ticks
            for (auto& t : triggers)
                t->update();
        for (auto& t : triggers)
            t->stop();
        ASSERT_EQ(rec.allocatedCount(), 0);
    }
    EXPECT_GE(rec.count("takeover"), 400 * 3);
    SoundTrigger after(1, 100, false, 0, 0);
    EXPECT_TRUE(after.play());
    EXPECT_EQ(rec.soundingCount(), 1);
}

TEST_F(SoundTest, DeletedTriggerLetsItsSampleFinish)
{
    int voice;
    {
        SoundTrigger credits(1, 80, false, 0, 0);
        ASSERT_TRUE(credits.play());
        voice = credits.voice;
    }
    EXPECT_EQ(rec.count("release " + std::to_string(voice)), 1);
    EXPECT_EQ(rec.soundingCount(), 1);
    rec.endVoice(voice);
    EXPECT_EQ(rec.voiceCheck(voice), nullptr); // freed once it ended
}

TEST_F(SoundTest, SamplesAndMusicFollowTheDatafile)
{
    SoundTrigger t;
    std::istringstream in("HUM 100 NOLOOP 0 0");
    t.load(in);
    EXPECT_EQ(t.sampleIndex, 2);
    EXPECT_TRUE(sound->setMusic("TUNE", 4, -1));

    // Another datafile with the objects elsewhere: both are found again by name.
    MemoryDatafile other;
    MIDI otherTune{};
    other.object("TUNE", DAT_MIDI, &otherTune);
    other.object("HUM", DAT_SAMPLE, beep);
    scene->attachDatafile(other.data(), "other");
    ASSERT_TRUE(t.play());
    EXPECT_EQ(t.sampleIndex, 1);
    EXPECT_EQ(rec.voices[t.voice].sample, beep);
    sound->playMusic();
    EXPECT_EQ(rec.midi, &otherTune);
    EXPECT_EQ(rec.midiLoopStart, 4);
    t.stop();

    // A datafile without them: nothing plays.
    MemoryDatafile empty;
    empty.bitmap("HUM", 2, 2, 1); // a picture of that name is not a sample
    scene->attachDatafile(empty.data(), "empty");
    sound->stopMusic();
    EXPECT_FALSE(t.play());
    sound->playMusic();
    EXPECT_FALSE(sound->isMusicPlaying());

    // The voice was freed under the trigger and handed to another player:
    // the trigger forgets it and leaves the other sound alone.
    scene->attachDatafile(data.data(), "sounds");
    ASSERT_TRUE(t.play());
    int v = t.voice;
    rec.voices[v].sample = beep;
    t.update();
    EXPECT_EQ(t.voice, -1);
    t.stop();
    EXPECT_EQ(rec.voices[v].sample, beep);
    scene->attachDatafile(nullptr, "");
}

TEST_F(SoundTest, MusicChoice)
{
    struct Case {
        const char* name;
        int percent;
        bool found;
        int percentAfter;
    };
    const Case cases[] = {
        {"TUNE", -1, true, 100},   {"tune", 60, true, 60}, // names compare without case
        {"BEEP", 150, false, 100},                         // a sample is not music
        {"", -40, false, -40},     {"NOWHERE", 100, false, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sound->musicVolumePercent = 100;
        EXPECT_EQ(sound->setMusic(c.name, 2, c.percent), c.found);
        EXPECT_EQ(sound->musicVolumePercent, c.percentAfter);
        EXPECT_EQ(sound->musicReserved, 0);
        sound->stopMusic();
        EXPECT_TRUE(sound->playMusic());
        EXPECT_EQ(sound->isMusicPlaying(), c.found);
    }
    EXPECT_FALSE(sound->setMusicVolumePercent(-1));
    EXPECT_TRUE(sound->setMusicVolumePercent(500));
    EXPECT_EQ(sound->musicVolumePercent, 100);
}

TEST_F(SoundTest, DuckAndFadeTraces)
{
    sound->musicVolumePercent = 50;
    ASSERT_EQ(sound->midiVolume, 160);
    ASSERT_EQ(sound->sampleVolume, 255);

    sound->duck(true, false);
    EXPECT_EQ(sound->midiVolume, 80);
    EXPECT_EQ(sound->sampleVolume, 127);
    EXPECT_EQ(rec.calls.back(), "set_volume 127 40");
    std::vector<std::pair<int, int>> trace;
    for (int i = 0; i < 8; ++i) {
        sound->update();
        trace.push_back({sound->midiVolume, sound->sampleVolume});
    }
    // Down in one step, on the 4th tick.
    std::vector<std::pair<int, int>> expected = {{80, 127}, {80, 127}, {80, 127}, {40, 63},
                                                 {40, 63},  {40, 63},  {40, 63},  {40, 63}};
    EXPECT_EQ(trace, expected);

    sound->duck(false, true);
    trace.clear();
    for (int i = 0; i < 8; ++i) {
        sound->update();
        trace.push_back({sound->midiVolume, sound->sampleVolume});
    }
    expected = {{40, 63}, {40, 63}, {40, 63}, {41, 64}, {41, 64}, {41, 64}, {41, 64}, {42, 65}};
    EXPECT_EQ(trace, expected);
    int ticks = 8;
    while ((sound->midiVolume != 160 || sound->sampleVolume != 255) && ticks < 2000) {
        sound->update();
        ++ticks;
    }
    EXPECT_EQ(ticks, 4 * (255 - 63)); // the sample volume has the longer way
    EXPECT_EQ(sound->midiVolume, 160);
    EXPECT_EQ(rec.calls.back(), "set_volume 255 80");

    sound->duck(true, false);
    sound->update();
    sound->duck(false, false);
    EXPECT_EQ(sound->midiVolume, 160);
    EXPECT_EQ(sound->sampleVolume, 255);
    EXPECT_EQ(sound->targetMidiVolume, 160);
    for (int i = 0; i < 8; ++i)
        sound->update();
    EXPECT_EQ(sound->midiVolume, 160);
}

TEST_F(SoundTest, VolumesFromConfigurationAndKeys)
{
    struct Case {
        const char* cfg;
        int midi, sample;
    };
    const Case cases[] = {
        {"", 160, 255},
        {"MIDI_VOLUME=300\nSAMPLE_VOLUME=-5\n", 255, 0},
        {"MIDI_VOLUME=-5\nSAMPLE_VOLUME=300\n", 0, 255},
        {"MIDI_VOLUME=90\r\nSAMPLE_VOLUME=abc\r\n", 90, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cfg);
        config->parse(c.cfg);
        sound->setMidiVolume(7);
        sound->setSampleVolume(7);
        sound->resetVolumes();
        EXPECT_EQ(sound->midiVolume, c.midi);
        EXPECT_EQ(sound->previousMidiVolume, c.midi);
        EXPECT_EQ(sound->sampleVolume, c.sample);
        EXPECT_EQ(sound->previousSampleVolume, c.sample);
    }

    // Without a key the target keeps its value: the fade then leads there.
    config->parse("");
    sound->setMidiVolume(30);
    sound->resetVolumes();
    EXPECT_EQ(sound->midiVolume, 160);
    EXPECT_EQ(sound->targetMidiVolume, 30);

    // The keys' explicit changes: at once, the old volume remembered.
    config->parse("MIDI_VOLUME=100\n");
    sound->resetVolumes();
    sound->musicVolumePercent = 80;
    rec.calls.clear();
    sound->setMidiVolume(101);
    sound->setSampleVolume(254);
    EXPECT_EQ(sound->previousMidiVolume, 100);
    EXPECT_EQ(sound->targetMidiVolume, 101);
    EXPECT_EQ(sound->previousSampleVolume, 255);
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"set_volume -1 80", "set_volume 254 -1"}));
}

TEST_F(SoundTest, ResetVolumesResetsTheAreaTriggers)
{
    std::istringstream in("SOUND_MIDI= NONE SOUND_TRIGGER_COUNT= 1 TIMER ---> [ 2 0 ] BEEP 100 NOLOOP 0 0");
    sound->load(in);
    sound->update();
    sound->update();
    EXPECT_TRUE(sound->triggers[0]->isPlaying());
    sound->resetVolumes();
    EXPECT_FALSE(sound->triggers[0]->isPlaying());
    EXPECT_EQ(rec.soundingCount(), 0);
    sound->update();
    sound->update();
    EXPECT_TRUE(sound->triggers[0]->isPlaying()); // the countdown began again
    sound->clearTriggers();
    EXPECT_TRUE(sound->triggers.empty());
    EXPECT_EQ(rec.soundingCount(), 0);
}

TEST_F(SoundTest, SpriteSoundSetPlaysOnStateChanges)
{
    SpriteSoundSet set;
    std::istringstream in("SOUNDS 4\n"
                          "  SOUND IDLE PLAYS BEEP 100 NOLOOP 0 0\n"
                          "  SOUND MOVING PLAYS HUM 100 LOOP 0 0\n"
                          "  SOUND IDLE PLAYS HUM 10 NOLOOP 0 0\n" // repeated state: the first stays
                          "  SOUND NOT_A_STATE PLAYS HUM 20 NOLOOP 0 0\n");
    set.load(in);
    ASSERT_EQ(set.triggersByState.size(), 3u);
    EXPECT_EQ(set.triggersByState[IDLE]->sampleName, "BEEP");
    EXPECT_EQ(set.triggersByState[-1]->volumePercent, 20);

    // After a reset in IDLE the first report only records the state.
    set.stopAll();
    set.setState(IDLE);
    EXPECT_EQ(rec.soundingCount(), 0);
    set.setState(MOVING);
    EXPECT_EQ(rec.voiceOf(hum), set.currentTrigger->voice);
    EXPECT_EQ(rec.soundingCount(), 1);
    set.setState(MOVING);
    EXPECT_EQ(rec.count("allocate"), 1);
    set.setState(IDLE);
    EXPECT_EQ(rec.voiceOf(hum), -1); // MOVING's loop stopped
    EXPECT_NE(rec.voiceOf(beep), -1);
    // A state without a sound stops the current one, which stays current.
    SoundTrigger* idle = set.currentTrigger;
    set.setState(STOPPING);
    EXPECT_EQ(set.currentTrigger, idle);
    EXPECT_EQ(rec.soundingCount(), 0);

    set.clear();
    EXPECT_TRUE(set.triggersByState.empty());
    EXPECT_EQ(set.currentTrigger, nullptr);
    EXPECT_EQ(set.currentState, -1);
}

// The text in colour 255 of the font's row of cells at (x0, y0), read back
// cell by cell by matching each against the font's printable glyphs; blank
// cells at the end are dropped. '?' for a cell that is no glyph.
std::string textAt(BITMAP* b, int x0, int y0)
{
    const int w = text_length(font, "M"), h = text_height(font);
    BITMAP* glyph = create_bitmap_ex(8, w, h);
    std::string text;
    for (int cx = x0; cx + w <= b->w; cx += w) {
        char read = '?';
        for (char c = ' '; c <= '~' && read == '?'; ++c) {
            clear_to_color(glyph, 0);
            const char one[2] = {c, 0};
            textout_ex(glyph, font, one, 0, 0, 255, -1);
            bool same = true;
            for (int y = 0; y < h && same; ++y)
                for (int x = 0; x < w && same; ++x)
                    same = (getpixel(glyph, x, y) == 255) == (getpixel(b, cx + x, y0 + y) == 255);
            if (same)
                read = c;
        }
        text += read;
    }
    destroy_bitmap(glyph);
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

TEST_F(SoundTest, DebugTextInPaletteIndex255)
{
    // The two volumes the player and the voices get, in the bottom left
    // corner, in colour 255 over whatever the frame holds there.
    struct Case {
        int midi, samples;
        const char* shown;
    };
    const Case cases[] = {
        {160, 255, "MIDI = 160   SAMP = 255"},
        {0, 0, "MIDI = 0   SAMP = 0"},
        {37, 9, "MIDI = 37   SAMP = 9"},
    };
    BITMAP* glyphs = create_bitmap_ex(8, 640, 480);
    BITMAP* before = create_bitmap_ex(8, 640, 480);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        sound->midiVolume = c.midi;
        sound->sampleVolume = c.samples;

        clear_to_color(glyphs, 0);
        sound->drawDebug(glyphs);
        EXPECT_EQ(textAt(glyphs, 1, 461), c.shown);

        // Over a noisy frame only the glyphs' pixels change, to 255, and
        // only within the text's row.
        fillNoise(before, 44);
        BITMAP* frame = create_bitmap_ex(8, 640, 480);
        blit(before, frame, 0, 0, 0, 0, 640, 480);
        sound->drawDebug(frame);
        int changed = 0, outside = 0, wrong = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                const int want = getpixel(glyphs, x, y) == 255 ? 255 : getpixel(before, x, y);
                const int got = getpixel(frame, x, y);
                if (got != want)
                    ++wrong;
                if (got != getpixel(before, x, y)) {
                    ++changed;
                    if (y < 461 || y >= 461 + text_height(font))
                        ++outside;
                }
            }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(outside, 0);
        EXPECT_GT(changed, 0);
        destroy_bitmap(frame);
    }
    destroy_bitmap(before);
    destroy_bitmap(glyphs);
}

TEST(SoundData, AreasDatafileHoldsTheSamplesAndTheTune)
{
    // The packed game.dat of the build's tree, found by type and name.
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(treeDir().c_str()), 0);
    Scene* scene = Scene::createHeadless();
    scene->loadDatafile("game.dat");
    EXPECT_NE(scene->datafile(), nullptr);
    for (const char* name : {"SND_KICK", "SND_SMASH", "SND_SLIDE", "SND_SWITCH", "SND_TELEPORT", "SND_EXPLODE",
                             "SND_FALL", "SND_SPRING", "SND_DRIP", "SND_DOOR", "SND_TICK"}) {
        SCOPED_TRACE(name);
        int i = scene->datafileIndexByName(name, DAT_SAMPLE);
        ASSERT_NE(i, -1);
        SAMPLE* s = scene->sampleAt(i);
        ASSERT_NE(s, nullptr);
        EXPECT_GT(s->len, 100u);
        EXPECT_LT(s->len, 2u * 22050u);
    }
    EXPECT_NE(scene->midiAt(scene->datafileIndexByName("AREA_TUNE", DAT_MIDI)), nullptr);
    Scene::destroy();
    EXPECT_EQ(chdir(cwd), 0);
}

TEST(SoundWithoutDevice, AllegroBackendIsSilentWhenNotInstalled)
{
    // The tests run without a system driver: installing is refused and every
    // call answers like a silent card.
    AllegroSoundBackend* a = AllegroSoundBackend::get();
    EXPECT_FALSE(a->install());
    SAMPLE* s = create_sample(8, FALSE, 11025, 10);
    EXPECT_EQ(a->allocateVoice(s), -1);
    EXPECT_EQ(a->voiceCheck(0), nullptr);
    EXPECT_EQ(a->voiceGetPosition(3), -1);
    a->setVolume(10, 10);
    a->stopMidi();
    EXPECT_EQ(a->midiPosition(), -1);
    destroy_sample(s);

    SoundBackend::use(nullptr);
    SoundManager* m = SoundManager::create();
    SoundTrigger t(0, 100, false, 0, 0);
    EXPECT_FALSE(t.play());
    EXPECT_TRUE(m->playMusic());
    EXPECT_FALSE(m->isMusicPlaying());
    SoundManager::destroy();
    SoundManager::destroy(); // twice, and never created, is fine
}

} // namespace
