// The real sound path: Allegro's Unix system driver (which loads the ALSA
// drivers), an ALSA device that needs no hardware (a null PCM in an ALSA
// configuration of the test's own), the game's own sound installation with
// data/patches.dat on the software MIDI player, and the tunes' instruments in
// that patch set. The system driver needs an X display: the test starts an
// Xvfb server of its own. This program has its own main: it must not start
// Allegro without a system driver as the other tests do.
#include <gtest/gtest.h>

#include <allegro.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "runtime/sound/sound_backend.h"
#include "support/test_env.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

// An Xvfb server on a display number it picks itself; ended with the object.
class PrivateXServer {
public:
    PrivateXServer()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const std::string fd = std::to_string(fds[1]);
        std::vector<std::string> words = {"Xvfb",     "-displayfd", fd,  "-nolisten", "tcp",
                                          "-noreset", "-screen",    "0", "640x480x24"};
        std::vector<char*> argv;
        for (std::string& w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        if (posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        // The server writes its display number once it accepts clients.
        std::string number;
        for (int waited = 0; pid_ > 0 && waited < 30000;) {
            pollfd p = {fds[0], POLLIN, 0};
            if (poll(&p, 1, 100) > 0) {
                char c;
                ssize_t got = read(fds[0], &c, 1);
                if (got <= 0)
                    break;
                if (c == '\n') {
                    display_ = ":" + number;
                    break;
                }
                number += c;
            } else {
                waited += 100;
            }
        }
        close(fds[0]);
    }
    ~PrivateXServer()
    {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status;
            waitpid(pid_, &status, 0);
        }
    }
    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

// Program numbers (0-127) that a MIDI tune plays on its melodic channels: the
// program changes, and program 0 for a channel that plays notes before any.
// Channel 10 (index 9) is the drum kit. A damaged track ends the scan.
std::set<int> programsOf(const MIDI* midi)
{
    std::set<int> programs;
    for (int t = 0; t < MIDI_TRACKS; ++t) {
        const unsigned char* d = midi->track[t].data;
        const long n = midi->track[t].len;
        if (!d || n <= 0)
            continue;
        int program[16];
        for (int& p : program)
            p = -1;
        long i = 0;
        int running = 0;
        auto varlen = [&](long& at, long& out) {
            out = 0;
            for (int k = 0; k < 4 && at < n; ++k) {
                out = (out << 7) | (d[at] & 0x7F);
                if (!(d[at++] & 0x80))
                    return true;
            }
            return false;
        };
        while (i < n) {
            long delta;
            if (!varlen(i, delta) || i >= n)
                break;
            int status = d[i];
            if (status & 0x80)
                ++i;
            else
                status = running;
            if (status == 0xFF) {
                if (i >= n)
                    break;
                ++i; // meta type
                long len;
                if (!varlen(i, len))
                    break;
                i += len;
                continue;
            }
            if (status == 0xF0 || status == 0xF7) {
                long len;
                if (!varlen(i, len))
                    break;
                i += len;
                continue;
            }
            if (!(status & 0x80))
                break;
            running = status;
            const int kind = status & 0xF0, channel = status & 0x0F;
            const int dataBytes = (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
            if (i + dataBytes > n)
                break;
            if (kind == 0xC0) {
                program[channel] = d[i] & 0x7F;
                if (channel != 9)
                    programs.insert(program[channel]);
            } else if (kind == 0x90 && d[i + 1] != 0 && channel != 9 && program[channel] < 0) {
                program[channel] = 0;
                programs.insert(0);
            }
            i += dataBytes;
        }
    }
    return programs;
}

class SoundDevice : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        home_ = new ScratchDir();
        // A null PCM as the default device: sound is played into nothing, with
        // no sound card and no server. The configuration is the test's own.
        std::ofstream conf(fs::path(home_->path()) / "asound.conf");
        conf << "pcm.!default { type null }\n"
                "pcm.null { type null }\n";
        conf.close();
        setenv("ALSA_CONFIG_PATH", (fs::path(home_->path()) / "asound.conf").c_str(), 1);
        setenv("HOME", home_->path().c_str(), 1); // no ~/.allegrorc of the machine's
        fs::current_path(treeDir());
        server_ = new PrivateXServer();
        if (server_->display().empty())
            return;
        setenv("DISPLAY", server_->display().c_str(), 1);
        started_ = install_allegro(SYSTEM_AUTODETECT, &errno, atexit) == 0;
    }
    static void TearDownTestSuite()
    {
        if (started_) {
            remove_sound();
            allegro_exit();
        }
        delete server_;
        server_ = nullptr;
        fs::current_path("/");
        delete home_;
        home_ = nullptr;
    }

    void SetUp() override
    {
        ASSERT_FALSE(server_->display().empty()) << "Xvfb did not start (it is needed by Allegro's system driver)";
        ASSERT_TRUE(started_) << "Allegro did not start on " << server_->display() << ": " << allegro_error;
        ASSERT_EQ(system_driver->id, SYSTEM_XWINDOWS);
    }

    static ScratchDir* home_;
    static PrivateXServer* server_;
    static bool started_;
};

ScratchDir* SoundDevice::home_ = nullptr;
PrivateXServer* SoundDevice::server_ = nullptr;
bool SoundDevice::started_ = false;

TEST_F(SoundDevice, DigitalSoundAndTheSoftwareMidiPlayerStartWithThePatchSet)
{
    AllegroSoundBackend* backend = AllegroSoundBackend::get();
    testing::internal::CaptureStderr();
    const bool installed = backend->install();
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(installed) << allegro_error;
    ASSERT_NE(digi_driver, nullptr);
    EXPECT_EQ(digi_driver->id, DIGI_ALSA) << digi_driver->name;
    ASSERT_NE(midi_driver, nullptr);
    EXPECT_EQ(midi_driver->id, MIDI_DIGMID) << midi_driver->name;
    EXPECT_EQ(get_config_string("sound", "patches", ""), std::string("data/patches.dat"));
    EXPECT_EQ(said.find("ALSA lib"), std::string::npos) << said;
    EXPECT_EQ(said.find("without sound"), std::string::npos) << said;

    // The player reads every instrument of the patch set.
    EXPECT_EQ(load_midi_patches(), 0);
    // A voice plays into the null device.
    SAMPLE* tone = create_sample(8, FALSE, 11025, 1024);
    ASSERT_NE(tone, nullptr);
    const int voice = backend->allocateVoice(tone);
    EXPECT_GE(voice, 0);
    backend->voiceStart(voice);
    backend->deallocateVoice(voice);
    destroy_sample(tone);
}

TEST_F(SoundDevice, EveryInstrumentTheTunesPlayIsInThePatchSet)
{
    // The patch set: a configuration ("default_cfg": a line per instrument,
    // numbered from 1 for program 0, then the patch name) and one instrument
    // object per patch name.
    DATAFILE* patches = load_datafile("data/patches.dat");
    ASSERT_NE(patches, nullptr);
    std::map<int, std::string> patchOfProgram;
    std::set<std::string> instruments;
    for (DATAFILE* d = patches; d->type != DAT_END; ++d) {
        const std::string name = get_datafile_property(d, DAT_NAME);
        if (d->type == DAT_PATCH)
            instruments.insert(name);
        if (name == "default_cfg") {
            std::istringstream cfg(std::string(static_cast<const char*>(d->dat), d->size));
            std::string line;
            while (std::getline(cfg, line)) {
                std::istringstream words(line);
                int program;
                std::string patch;
                if (words >> program >> patch)
                    patchOfProgram[program - 1] = patch;
            }
        }
    }
    unload_datafile(patches);
    ASSERT_FALSE(patchOfProgram.empty()) << "no default_cfg in the patch set";

    // The tunes: every MIDI object of every datafile in data/.
    int tunes = 0;
    std::map<int, std::string> usedBy;
    for (const auto& e : fs::directory_iterator("data")) {
        if (e.path().extension() != ".dat" || e.path().filename() == "patches.dat")
            continue;
        const std::string path = "data/" + e.path().filename().string();
        DATAFILE* dat = load_datafile(path.c_str());
        ASSERT_NE(dat, nullptr) << path;
        for (DATAFILE* d = dat; d->type != DAT_END; ++d) {
            if (d->type != DAT_MIDI)
                continue;
            ++tunes;
            const std::string tune = e.path().filename().string() + ":" + get_datafile_property(d, DAT_NAME);
            for (int program : programsOf(static_cast<const MIDI*>(d->dat)))
                usedBy.emplace(program, tune);
        }
        unload_datafile(dat);
    }
    EXPECT_GE(tunes, 3) << "the title, the map and the areas have tunes";
    ASSERT_FALSE(usedBy.empty());
    for (const auto& [program, tune] : usedBy) {
        SCOPED_TRACE("program " + std::to_string(program) + " in " + tune);
        auto p = patchOfProgram.find(program);
        ASSERT_NE(p, patchOfProgram.end()) << "the patch set has no patch for it";
        EXPECT_EQ(instruments.count(p->second), 1u) << "no instrument object " << p->second;
        char number[8];
        std::snprintf(number, sizeof number, "/%03d_", program);
        EXPECT_NE(p->second.find(number), std::string::npos) << p->second << " is another instrument";
    }
}

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
