#pragma once

// The packet that the game and Propdesk exchange, and the payload records it
// carries. This is a wire format shared by two programs: every offset, width
// and size below is fixed, and the static_asserts at the end hold them.
//
// Encoding: little-endian; int32 signed; a uint8 flag is written as 0 or 1 and
// read as "not 0"; a char[n] field is 8-bit text ended by a NUL inside the
// field (at most n - 1 characters). Padding is written as 0: every writer
// zeroes a record before it fills it (a value-initialised record `{}` is all
// zero bytes).

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

namespace ipc {

constexpr int FLAG_COUNT = 100;
constexpr int MAX_TRIGGERS = 30;
constexpr int MAX_CONDITIONS = 10;
constexpr int MAX_TEXTURE_PIECES = 50;

constexpr std::size_t IPC_MAPPING_SIZE = 4096;
constexpr std::size_t IPC_PACKET_SIZE = 3352;
constexpr std::size_t IPC_PAYLOAD_SIZE = 3344;
constexpr int IPC_WAIT_MS = 200;

constexpr std::uint8_t RESULT_CANCEL = 0;
constexpr std::uint8_t RESULT_OK = 1;

// One request or one result.
struct IpcPacket {
    std::int32_t sequence; // request number (1, 2, 3, ...); 0: no packet
    std::uint8_t result;   // RESULT_OK / RESULT_CANCEL in a result; 0 in a request
    std::uint8_t reserved[3];
    std::uint8_t payload[IPC_PAYLOAD_SIZE];
};

// "-is": a text prompt with a file browser.
struct InputStringRecord {
    char title[100];
    char filter[100]; // "Area Files (*.lvl)|*.lvl|All Files (*.*)|*.*||"
    char text[1000];
};

// "-mb": a message box.
struct MessageBoxRecord {
    char text[100];
    char caption[100];
    std::int32_t style; // 1: OK and Cancel; anything else: OK alone
};

// "-op": the area settings.
struct AreaOptionsRecord {
    char title[100];
    char currentFile[100];
    char nextFile[100];
    char datafile[100];
    char palette[100];
    char font[100];
};

// "-sp": the properties of one sprite.
struct SpriteRecord {
    char title[100];
    std::uint8_t typeSelectable;
    std::uint8_t pad101[3];
    std::int32_t id;
    std::int32_t x;
    std::int32_t y;
    std::int32_t direction;
    std::int32_t type;
    char graphicsName[52];
    std::int32_t activationMode;
    std::int32_t activateFlag;
    std::uint8_t activateValue;
    std::uint8_t pad185[3];
    std::int32_t deactivateFlag;
    std::uint8_t deactivateValue;
    std::uint8_t pad193[3];
    std::int32_t destXOrWidth;
    std::int32_t destYOrHeight;
    std::uint8_t springUp;
    std::uint8_t deformUp;
    std::uint8_t pad206[2];
    std::int32_t blockSwitchOnFlag;
    std::uint8_t blockSwitchOnValue;
    std::uint8_t pad213[3];
    std::int32_t blockResetFlag;
    std::uint8_t blockResetValue;
    std::uint8_t pad221[3];
    std::int32_t blockSwitchMode;
    std::int32_t blockHitMode;
    std::int32_t tileSwitchOnFlag;
    std::uint8_t tileSwitchOnValue;
    std::uint8_t pad237[3];
    std::int32_t tileResetFlag;
    std::uint8_t tileResetValue;
    std::uint8_t pad245[3];
    std::int32_t tileSwitchMode;
    std::int32_t tileOverlap;
    std::int32_t tileSpriteType;
    std::uint8_t tileBlockStop;
    std::uint8_t pad261[3];
    std::int32_t tiltCounter;
};

// One picture of a texture.
struct TexturePieceRecord {
    std::int32_t x;
    std::int32_t y;
    char name[52];
    std::int32_t flip;
};

// "-tx": the properties of one texture; fills the whole payload.
struct TextureRecord {
    char title[100];
    std::uint8_t idEditable;
    std::uint8_t pad101[3];
    std::int32_t id;
    std::int32_t baseX;
    std::int32_t baseY;
    std::int32_t offsetX;
    std::int32_t offsetY;
    std::int32_t layer;
    std::int32_t type;
    std::int32_t tilesX;
    std::int32_t tilesY;
    std::int32_t pieceCount; // 0 to MAX_TEXTURE_PIECES; read it through pieceCountOf
    TexturePieceRecord pieces[MAX_TEXTURE_PIECES];
};

struct TriggerCondition {
    std::int32_t flag;
    std::uint8_t value;
    std::uint8_t pad5[3];
};

// One trigger of the flags form.
struct TriggerRecord {
    TriggerCondition conditions[MAX_CONDITIONS];
    std::int32_t conditionCount; // 0 to MAX_CONDITIONS; read it through conditionCountOf
    std::int32_t targetFlag;
    std::uint8_t targetValue;
    std::uint8_t pad89[3];
    std::int32_t mode;
};

// "-f": the initial flags and the triggers of the area.
struct FlagsRecord {
    char title[100];
    char areaFile[100];
    std::uint8_t flags[FLAG_COUNT];
    std::int32_t triggerCount; // 0 to MAX_TRIGGERS; read it through triggerCountOf
    TriggerRecord triggers[MAX_TRIGGERS];
};

// "-d": the dialogue of the area. No padding: exactly 3101 bytes.
struct DialogueRecord {
    char title[100];
    std::uint8_t disabled;
    char text[3000];
};

// ---- Text fields

// The text of a char[N] field: up to its first NUL, and never more than N - 1
// characters, whatever the field holds.
template <std::size_t N>
std::string readText(const char (&field)[N])
{
    static_assert(N > 0, "empty field");
    std::size_t n = 0;
    while (n < N - 1 && field[n] != '\0')
        ++n;
    return std::string(field, n);
}

// Writes `text` into a char[N] field, cut to N - 1 characters, and zeroes the
// rest of the field. True when the whole text fit.
template <std::size_t N>
bool writeText(char (&field)[N], const std::string& text)
{
    static_assert(N > 0, "empty field");
    std::size_t n = text.size() < N - 1 ? text.size() : N - 1;
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), n);
    return n == text.size();
}

// ---- Counts, clamped to their arrays

inline int clampCount(std::int32_t count, int max)
{
    return count < 0 ? 0 : (count > max ? max : static_cast<int>(count));
}
inline int pieceCountOf(const TextureRecord& r) { return clampCount(r.pieceCount, MAX_TEXTURE_PIECES); }
inline int triggerCountOf(const FlagsRecord& r) { return clampCount(r.triggerCount, MAX_TRIGGERS); }
inline int conditionCountOf(const TriggerRecord& r) { return clampCount(r.conditionCount, MAX_CONDITIONS); }

// ---- Records in a packet's payload

template <typename Record>
constexpr bool isPayloadRecord()
{
    return std::is_trivially_copyable<Record>::value && std::is_standard_layout<Record>::value &&
           sizeof(Record) <= IPC_PAYLOAD_SIZE;
}

// Copies the record to the start of the payload; the bytes after it are left
// as they are (zero in a packet that was zeroed first).
template <typename Record>
void putRecord(IpcPacket& packet, const Record& record)
{
    static_assert(isPayloadRecord<Record>(), "not a payload record");
    std::memcpy(packet.payload, &record, sizeof(Record));
}

// Copies exactly sizeof(Record) bytes from the start of the payload.
template <typename Record>
void getRecord(const IpcPacket& packet, Record& record)
{
    static_assert(isPayloadRecord<Record>(), "not a payload record");
    std::memcpy(&record, packet.payload, sizeof(Record));
}

// ---- The layout, held at compile time

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the packet is little-endian");

static_assert(sizeof(IpcPacket) == IPC_PACKET_SIZE, "IpcPacket size");
static_assert(offsetof(IpcPacket, sequence) == 0, "IpcPacket layout");
static_assert(offsetof(IpcPacket, result) == 4, "IpcPacket layout");
static_assert(offsetof(IpcPacket, reserved) == 5, "IpcPacket layout");
static_assert(offsetof(IpcPacket, payload) == 8, "IpcPacket layout");
static_assert(IPC_PACKET_SIZE <= IPC_MAPPING_SIZE, "the packet fits the mapping");

static_assert(sizeof(InputStringRecord) == 1200, "InputStringRecord size");
static_assert(offsetof(InputStringRecord, title) == 0, "InputStringRecord layout");
static_assert(offsetof(InputStringRecord, filter) == 100, "InputStringRecord layout");
static_assert(offsetof(InputStringRecord, text) == 200, "InputStringRecord layout");

static_assert(sizeof(MessageBoxRecord) == 204, "MessageBoxRecord size");
static_assert(offsetof(MessageBoxRecord, text) == 0, "MessageBoxRecord layout");
static_assert(offsetof(MessageBoxRecord, caption) == 100, "MessageBoxRecord layout");
static_assert(offsetof(MessageBoxRecord, style) == 200, "MessageBoxRecord layout");

static_assert(sizeof(AreaOptionsRecord) == 600, "AreaOptionsRecord size");
static_assert(offsetof(AreaOptionsRecord, title) == 0, "AreaOptionsRecord layout");
static_assert(offsetof(AreaOptionsRecord, currentFile) == 100, "AreaOptionsRecord layout");
static_assert(offsetof(AreaOptionsRecord, nextFile) == 200, "AreaOptionsRecord layout");
static_assert(offsetof(AreaOptionsRecord, datafile) == 300, "AreaOptionsRecord layout");
static_assert(offsetof(AreaOptionsRecord, palette) == 400, "AreaOptionsRecord layout");
static_assert(offsetof(AreaOptionsRecord, font) == 500, "AreaOptionsRecord layout");

static_assert(sizeof(SpriteRecord) == 268, "SpriteRecord size");
static_assert(offsetof(SpriteRecord, title) == 0, "SpriteRecord layout");
static_assert(offsetof(SpriteRecord, typeSelectable) == 100, "SpriteRecord layout");
static_assert(offsetof(SpriteRecord, id) == 104, "SpriteRecord layout");
static_assert(offsetof(SpriteRecord, x) == 108, "SpriteRecord layout");
static_assert(offsetof(SpriteRecord, y) == 112, "SpriteRecord layout");
static_assert(offsetof(SpriteRecord, direction) == 116, "SpriteRecord layout");
static_assert(offsetof(SpriteRecord, type) == 120, "SpriteRecord layout");
static_assert(offsetof(SpriteRecord, graphicsName) == 124, "SpriteRecord layout");
static_assert(offsetof(SpriteRecord, activationMode) == 176, "SpriteRecord layout");
static_assert(offsetof(SpriteRecord, activateFlag) == 180, "SpriteRecord layout");
static_assert(offsetof(SpriteRecord, activateValue) == 184, "SpriteRecord layout");
static_assert(offsetof(SpriteRecord, deactivateFlag) == 188, "SpriteRecord layout");
static_assert(offsetof(SpriteRecord, deactivateValue) == 192, "SpriteRecord layout");
static_assert(offsetof(SpriteRecord, destXOrWidth) == 196, "SpriteRecord layout");
static_assert(offsetof(SpriteRecord, destYOrHeight) == 200, "SpriteRecord layout");
static_assert(offsetof(SpriteRecord, springUp) == 204, "SpriteRecord layout");
static_assert(offsetof(SpriteRecord, deformUp) == 205, "SpriteRecord layout");
static_assert(offsetof(SpriteRecord, blockSwitchOnFlag) == 208, "SpriteRecord layout");
static_assert(offsetof(SpriteRecord, blockSwitchOnValue) == 212, "SpriteRecord layout");
static_assert(offsetof(SpriteRecord, blockResetFlag) == 216, "SpriteRecord layout");
static_assert(offsetof(SpriteRecord, blockResetValue) == 220, "SpriteRecord layout");
static_assert(offsetof(SpriteRecord, blockSwitchMode) == 224, "SpriteRecord layout");
static_assert(offsetof(SpriteRecord, blockHitMode) == 228, "SpriteRecord layout");
static_assert(offsetof(SpriteRecord, tileSwitchOnFlag) == 232, "SpriteRecord layout");
static_assert(offsetof(SpriteRecord, tileSwitchOnValue) == 236, "SpriteRecord layout");
static_assert(offsetof(SpriteRecord, tileResetFlag) == 240, "SpriteRecord layout");
static_assert(offsetof(SpriteRecord, tileResetValue) == 244, "SpriteRecord layout");
static_assert(offsetof(SpriteRecord, tileSwitchMode) == 248, "SpriteRecord layout");
static_assert(offsetof(SpriteRecord, tileOverlap) == 252, "SpriteRecord layout");
static_assert(offsetof(SpriteRecord, tileSpriteType) == 256, "SpriteRecord layout");
static_assert(offsetof(SpriteRecord, tileBlockStop) == 260, "SpriteRecord layout");
static_assert(offsetof(SpriteRecord, tiltCounter) == 264, "SpriteRecord layout");

static_assert(sizeof(TexturePieceRecord) == 64, "TexturePieceRecord size");
static_assert(offsetof(TexturePieceRecord, x) == 0, "TexturePieceRecord layout");
static_assert(offsetof(TexturePieceRecord, y) == 4, "TexturePieceRecord layout");
static_assert(offsetof(TexturePieceRecord, name) == 8, "TexturePieceRecord layout");
static_assert(offsetof(TexturePieceRecord, flip) == 60, "TexturePieceRecord layout");

static_assert(sizeof(TextureRecord) == 3344, "TextureRecord size");
static_assert(sizeof(TextureRecord) == IPC_PAYLOAD_SIZE, "TextureRecord fills the payload");
static_assert(offsetof(TextureRecord, title) == 0, "TextureRecord layout");
static_assert(offsetof(TextureRecord, idEditable) == 100, "TextureRecord layout");
static_assert(offsetof(TextureRecord, id) == 104, "TextureRecord layout");
static_assert(offsetof(TextureRecord, baseX) == 108, "TextureRecord layout");
static_assert(offsetof(TextureRecord, baseY) == 112, "TextureRecord layout");
static_assert(offsetof(TextureRecord, offsetX) == 116, "TextureRecord layout");
static_assert(offsetof(TextureRecord, offsetY) == 120, "TextureRecord layout");
static_assert(offsetof(TextureRecord, layer) == 124, "TextureRecord layout");
static_assert(offsetof(TextureRecord, type) == 128, "TextureRecord layout");
static_assert(offsetof(TextureRecord, tilesX) == 132, "TextureRecord layout");
static_assert(offsetof(TextureRecord, tilesY) == 136, "TextureRecord layout");
static_assert(offsetof(TextureRecord, pieceCount) == 140, "TextureRecord layout");
static_assert(offsetof(TextureRecord, pieces) == 144, "TextureRecord layout");

static_assert(sizeof(TriggerCondition) == 8, "TriggerCondition size");
static_assert(offsetof(TriggerCondition, flag) == 0, "TriggerCondition layout");
static_assert(offsetof(TriggerCondition, value) == 4, "TriggerCondition layout");

static_assert(sizeof(TriggerRecord) == 96, "TriggerRecord size");
static_assert(offsetof(TriggerRecord, conditions) == 0, "TriggerRecord layout");
static_assert(offsetof(TriggerRecord, conditionCount) == 80, "TriggerRecord layout");
static_assert(offsetof(TriggerRecord, targetFlag) == 84, "TriggerRecord layout");
static_assert(offsetof(TriggerRecord, targetValue) == 88, "TriggerRecord layout");
static_assert(offsetof(TriggerRecord, mode) == 92, "TriggerRecord layout");

static_assert(sizeof(FlagsRecord) == 3184, "FlagsRecord size");
static_assert(offsetof(FlagsRecord, title) == 0, "FlagsRecord layout");
static_assert(offsetof(FlagsRecord, areaFile) == 100, "FlagsRecord layout");
static_assert(offsetof(FlagsRecord, flags) == 200, "FlagsRecord layout");
static_assert(offsetof(FlagsRecord, triggerCount) == 300, "FlagsRecord layout");
static_assert(offsetof(FlagsRecord, triggers) == 304, "FlagsRecord layout");

static_assert(sizeof(DialogueRecord) == 3101, "DialogueRecord size");
static_assert(offsetof(DialogueRecord, title) == 0, "DialogueRecord layout");
static_assert(offsetof(DialogueRecord, disabled) == 100, "DialogueRecord layout");
static_assert(offsetof(DialogueRecord, text) == 101, "DialogueRecord layout");

static_assert(isPayloadRecord<InputStringRecord>() && isPayloadRecord<MessageBoxRecord>() &&
                  isPayloadRecord<AreaOptionsRecord>() && isPayloadRecord<SpriteRecord>() &&
                  isPayloadRecord<TextureRecord>() && isPayloadRecord<FlagsRecord>() &&
                  isPayloadRecord<DialogueRecord>(),
              "every record fits the payload");

} // namespace ipc
