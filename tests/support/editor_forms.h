#pragma once

#include <cstdint>
#include <string>

#include "editor/editor_mode.h"
#include "ipc/ipc_packet.h"

// Forms for tests that answer Cancel to every form; a stand-in overrides the
// forms its test answers.
class NoForms : public EditorForms {
public:
    bool inputString(ipc::InputStringRecord&) override { return false; }
    bool showMessageBox(const std::string&, const std::string&, std::int32_t) override { return false; }
    bool editAreaOptions(ipc::AreaOptionsRecord&) override { return false; }
    bool editSprite(ipc::SpriteRecord&) override { return false; }
    bool editTexture(ipc::TextureRecord&) override { return false; }
    bool editFlagsAndTriggers(ipc::FlagsRecord&) override { return false; }
    bool editDialogue(ipc::DialogueRecord&) override { return false; }
};

// The editor's file prompt answers with the area to load, the message box
// with boxAnswer (OK unless set otherwise); no other form.
class AreaPrompt : public NoForms {
public:
    bool inputString(ipc::InputStringRecord& record) override
    {
        ipc::writeText(record.text, name);
        return true;
    }
    bool showMessageBox(const std::string&, const std::string&, std::int32_t) override { return boxAnswer; }
    std::string name;
    bool boxAnswer = true;
};
