#pragma once

#include <gtest/gtest.h>

#include <utility>

#include "ipc/ipc_packet.h"
#include "platform/dialog_headless.h"
#include "propdesk/propdesk_app.h"

// Propdesk's forms driven headless: each test runs a form on a request with a
// script of what the user does in it and reads the result packet.
class PropdeskFormTest : public ::testing::Test {
protected:
    platform::HeadlessDialogScope ui;
    ipc::IpcPacket result{};

    // Runs the form of `option` on `request` with `script` as the user; the
    // form's return value (IDOK, IDCANCEL).
    int run(const char* option, const ipc::IpcPacket& request, platform::HeadlessRunner::Script script)
    {
        ui.runner.push(std::move(script));
        return runPropdeskForm(option, request, result);
    }
};
