#pragma once

// The checks an answer from Propdesk passes before the editor applies it.
// Any local program of the user can write into the result view, so an answer
// is taken only when every field of its record lies in its range and every
// name keeps the name rules (ipc/form_names.h). A field that comes back as it
// was sent always passes: an area may hold values the forms would not offer,
// and editing one thing never refuses what the designer did not change.
//
// Each check returns why the answer cannot be used ("X 1091950142 is not
// within -1 to 29."), or an empty text when it can.

#include <string>

#include "ipc/ipc_packet.h"

namespace answer_checks {

// The largest id the editor takes from a form for a sprite or a texture.
constexpr std::int32_t MAX_ID = 999999;
// The pixel positions and offsets of a texture and its pieces.
constexpr std::int32_t MAX_PIXEL = 100000;
// The layers the texture modes draw and a form may give (0 to MAX_LAYER).
constexpr std::int32_t MAX_LAYER = 100;
// Tiles of a tiled texture in each direction, and the moves of a tilt tile.
constexpr std::int32_t MAX_TILES = 1000;
constexpr std::int32_t MAX_TILT_MOVES = 100000;

// The packet itself: `result` is 0 or 1 and the reserved bytes are 0.
std::string packetProblem(const ipc::IpcPacket& answer);

std::string answerProblem(const ipc::InputStringRecord& sent, const ipc::InputStringRecord& answer);
std::string answerProblem(const ipc::AreaOptionsRecord& sent, const ipc::AreaOptionsRecord& answer);
std::string answerProblem(const ipc::SpriteRecord& sent, const ipc::SpriteRecord& answer);
std::string answerProblem(const ipc::TextureRecord& sent, const ipc::TextureRecord& answer);
std::string answerProblem(const ipc::FlagsRecord& sent, const ipc::FlagsRecord& answer);
std::string answerProblem(const ipc::DialogueRecord& sent, const ipc::DialogueRecord& answer);

} // namespace answer_checks
