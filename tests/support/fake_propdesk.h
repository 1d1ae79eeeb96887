#pragma once

// The set-up the tests of the game's side of the exchange share: a scratch
// folder whose data/Propdesk is a link to the test program itself (which
// plays the stand-in Propdesk when started with `modeVar` in its
// environment, see StandInEntry), and the exchange's object names with a
// prefix of this test process, handed to the stand-in through `namesVar`.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

#include "ipc/ipc_names.h"
#include "platform/shared_memory.h"
#include "support/packet_records.h"
#include "support/test_env.h"

class FakePropdeskTest : public ::testing::Test {
protected:
    FakePropdeskTest(const char* modeVar, const char* namesVar, const char* prefixStem, const char* firstMode)
        : modeVar_(modeVar), namesVar_(namesVar), prefixStem_(prefixStem), firstMode_(firstMode)
    {
    }

    void SetUp() override
    {
        prefix = prefixStem_ + std::to_string(getpid()) + "-";
        names = namesWithPrefix(prefix);
        ASSERT_EQ(symlink(selfPath().c_str(), "data/Propdesk"), 0);
        setenv(namesVar_, prefix.c_str(), 1);
        setMode(firstMode_);
    }
    void TearDown() override
    {
        unsetenv(modeVar_);
        unsetenv(namesVar_);
        for (const std::string& n : objectNames(names))
            platform::SharedMemory::remove(n);
    }

    // How the stand-in answers the next request.
    void setMode(const char* mode) { setenv(modeVar_, mode, 1); }

    ScratchDir dir;
    std::string prefix;
    ipc::IpcObjectNames names;

private:
    const char* modeVar_;
    const char* namesVar_;
    std::string prefixStem_;
    const char* firstMode_;
};
