// The packet's wire layout as the other program sees it: byte positions from
// the start of the packet, text fields, clamped counts, and each record
// through a shared view and back.

#include <gtest/gtest.h>

#include "ipc/ipc_message.h"
#include "ipc/ipc_names.h"
#include "ipc/ipc_packet.h"
#include "ipc/packet_transfer.h"
#include "platform/named_mutex.h"
#include "platform/shared_memory.h"
#include "support/packet_records.h"

#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <unistd.h>

using namespace ipc;

namespace {

// The 32-bit little-endian value at `offset` of the packet.
std::int32_t int32At(const IpcPacket& p, std::size_t offset)
{
    // The four bytes are joined by hand with the lowest byte first, so the result is the same on
    // any host: bytes 07 1E 3C 5A at the offset give 0x5A3C1E07.
    const auto* b = reinterpret_cast<const unsigned char*>(&p);
    return static_cast<std::int32_t>(std::uint32_t(b[offset]) | std::uint32_t(b[offset + 1]) << 8 |
                                     std::uint32_t(b[offset + 2]) << 16 | std::uint32_t(b[offset + 3]) << 24);
}

// The offset counts from the first byte of the packet, so the 8 header bytes come before payload
// offset 0.
unsigned char byteAt(const IpcPacket& p, std::size_t offset)
{
    return reinterpret_cast<const unsigned char*>(&p)[offset];
}

template <typename Record>
IpcPacket packetOf(const Record& r)
{
    // Starting from a zeroed packet means any byte putRecord does not write stays 0, and the
    // stray-byte count in FieldsSitAtTheirWirePositions depends on that.
    IpcPacket p{};
    putRecord(p, r);
    return p;
}

// One row per checked field: build returns a packet with only that field set. One-byte fields
// ignore the int argument and store b instead.
struct WireField {
    const char* name;
    std::size_t packetOffset; // from the start of the packet: payload starts at 8
    bool isInt32;             // else one byte
    std::function<IpcPacket(std::int32_t)> build;
};

} // namespace

TEST(IpcLayout, FieldsSitAtTheirWirePositions)
{
    // v has four different non-zero bytes, none equal to b, so a field that is shifted,
    // byte-swapped or narrower than expected cannot match by accident.
    const std::int32_t v = 0x5A3C1E07;
    const std::uint8_t b = 0xA5;
    // This wraps a setter for one SpriteRecord field into a WireField builder, so each sprite row
    // names only its field.
    auto sprite = [](std::function<void(SpriteRecord&)> f) {
        return [f](std::int32_t) {
            SpriteRecord r{};
            f(r);
            return packetOf(r);
        };
    };
    // Offsets are worked out from record layouts. pieces[1].flip is 8 + 144 + 64 + 60 = 276, with
    // pieces starting at payload 144 and being 64 bytes each. triggers[29].mode is 8 + 304 + 2784
    // + 92, and its four bytes end at payload 3184.
    const WireField fields[] = {
        {"sequence", 0, true,
         [](std::int32_t x) {
             IpcPacket p{};
             p.sequence = x;
             return p;
         }},
        {"result", 4, false,
         [b](std::int32_t) {
             IpcPacket p{};
             p.result = b;
             return p;
         }},
        {"messageBox.style", 8 + 200, true,
         [](std::int32_t x) {
             MessageBoxRecord r{};
             r.style = x;
             return packetOf(r);
         }},
        {"sprite.typeSelectable", 8 + 100, false, sprite([b](SpriteRecord& r) { r.typeSelectable = b; })},
        {"sprite.id", 8 + 104, true, sprite([v](SpriteRecord& r) { r.id = v; })},
        {"sprite.activationMode", 8 + 176, true, sprite([v](SpriteRecord& r) { r.activationMode = v; })},
        {"sprite.deactivateValue", 8 + 192, false, sprite([b](SpriteRecord& r) { r.deactivateValue = b; })},
        {"sprite.deformUp", 8 + 205, false, sprite([b](SpriteRecord& r) { r.deformUp = b; })},
        {"sprite.blockSwitchOnFlag", 8 + 208, true, sprite([v](SpriteRecord& r) { r.blockSwitchOnFlag = v; })},
        {"sprite.tileBlockStop", 8 + 260, false, sprite([b](SpriteRecord& r) { r.tileBlockStop = b; })},
        {"sprite.tiltCounter", 8 + 264, true, sprite([v](SpriteRecord& r) { r.tiltCounter = v; })},
        {"texture.pieceCount", 8 + 140, true,
         [](std::int32_t x) {
             TextureRecord r{};
             r.pieceCount = x;
             return packetOf(r);
         }},
        {"texture.pieces[1].flip", 8 + 144 + 64 + 60, true,
         [](std::int32_t x) {
             TextureRecord r{};
             r.pieces[1].flip = x;
             return packetOf(r);
         }},
        {"flags.flags[99]", 8 + 299, false,
         [b](std::int32_t) {
             FlagsRecord r{};
             r.flags[99] = b;
             return packetOf(r);
         }},
        {"flags.triggerCount", 8 + 300, true,
         [](std::int32_t x) {
             FlagsRecord r{};
             r.triggerCount = x;
             return packetOf(r);
         }},
        {"flags.triggers[2].conditions[3].value", 8 + 304 + 2 * 96 + 3 * 8 + 4, false,
         [b](std::int32_t) {
             FlagsRecord r{};
             r.triggers[2].conditions[3].value = b;
             return packetOf(r);
         }},
        {"flags.triggers[29].mode", 8 + 304 + 29 * 96 + 92, true,
         [](std::int32_t x) {
             FlagsRecord r{};
             r.triggers[29].mode = x;
             return packetOf(r);
         }},
        {"dialogue.disabled", 8 + 100, false,
         [b](std::int32_t) {
             DialogueRecord r{};
             r.disabled = b;
             return packetOf(r);
         }},
    };
    for (const WireField& f : fields) {
        SCOPED_TRACE(f.name);
        IpcPacket p = f.build(v);
        if (f.isInt32)
            EXPECT_EQ(int32At(p, f.packetOffset), v);
        else
            EXPECT_EQ(byteAt(p, f.packetOffset), b);
        // Nothing else of the packet is touched: the field is exactly there.
        std::size_t width = f.isInt32 ? 4 : 1;
        // This counts non-zero bytes outside [offset, offset + width); any such byte means the
        // setter or putRecord wrote somewhere besides the field.
        std::size_t others = 0;
        for (std::size_t i = 0; i < IPC_PACKET_SIZE; ++i)
            if ((i < f.packetOffset || i >= f.packetOffset + width) && byteAt(p, i) != 0)
                ++others;
        EXPECT_EQ(others, 0u);
    }
}

TEST(IpcLayout, TextFieldsHoldOneCharacterLessThanTheirWidth)
{
    // writeRead writes s into one fixed-width field, reads it back into out, and returns whether
    // writeText reported that s fit.
    struct Case {
        const char* field;
        std::size_t width;
        std::function<bool(const std::string&, std::string&)> writeRead;
    };
    const Case cases[] = {
        {"title[100]", 100,
         [](const std::string& s, std::string& out) {
             InputStringRecord r{};
             bool fit = writeText(r.title, s);
             out = readText(r.title);
             return fit;
         }},
        {"graphicsName[52]", 52,
         [](const std::string& s, std::string& out) {
             SpriteRecord r{};
             bool fit = writeText(r.graphicsName, s);
             out = readText(r.graphicsName);
             return fit;
         }},
        {"piece name[52]", 52,
         [](const std::string& s, std::string& out) {
             TexturePieceRecord r{};
             bool fit = writeText(r.name, s);
             out = readText(r.name);
             return fit;
         }},
        {"dialogue text[3000]", 3000,
         [](const std::string& s, std::string& out) {
             DialogueRecord r{};
             bool fit = writeText(r.text, s);
             out = readText(r.text);
             return fit;
         }},
    };
    for (const Case& c : cases) {
        // The lengths bracket the limit. For width 52 they are 0, 50, 51, 52 and 552: only 0, 50
        // and 51 fit, and every read gives back at most 51 characters.
        for (std::size_t len : {std::size_t(0), c.width - 2, c.width - 1, c.width, c.width + 500}) {
            SCOPED_TRACE(std::string(c.field) + " length " + std::to_string(len));
            std::string text(len, 'q');
            std::string back;
            bool fit = c.writeRead(text, back);
            EXPECT_EQ(fit, len <= c.width - 1);
            // Text that is too long is still written, cut to width - 1 characters, instead of
            // being left out.
            EXPECT_EQ(back, text.substr(0, c.width - 1));
        }
    }
}

TEST(IpcLayout, ReadingTextStopsInsideTheField)
{
    // A field without a NUL (a damaged packet) reads as its first N - 1 bytes,
    // never into the next field.
    InputStringRecord r;
    // Every byte of the record is 'x', so no field holds a NUL. title (100 bytes) must read as 99
    // characters and text as 999.
    std::memset(&r, 'x', sizeof r);
    EXPECT_EQ(readText(r.title), std::string(99, 'x'));
    EXPECT_EQ(readText(r.text), std::string(999, 'x'));

    // Bytes after the NUL carry no meaning.
    std::memcpy(r.filter, "ab\0cd", 5);
    // readText ends at the first NUL, so "cd" is ignored.
    EXPECT_EQ(readText(r.filter), "ab");

    // Writing zeroes what an older, longer text left behind.
    writeText(r.title, "new");
    // From index 3, just after "new", to the field's end, every byte must be zero, not only the
    // one terminator.
    for (std::size_t i = 3; i < sizeof r.title; ++i)
        ASSERT_EQ(r.title[i], '\0') << i;
    EXPECT_EQ(r.filter[0], 'a'); // the next field is untouched
}

TEST(IpcLayout, CountsAreClampedToTheirArrays)
{
    // stored is written into each record's count field; the other members are the counts the three
    // accessors must return.
    struct Case {
        std::int32_t stored;
        int pieces, triggers, conditions;
    };
    // Negative counts give 0, and each count is capped at its array's length: 50 pieces, 30
    // triggers, 10 conditions. For example, 31 gives 31, 30, 10.
    const Case cases[] = {
        {INT_MIN, 0, 0, 0}, {-1, 0, 0, 0},    {0, 0, 0, 0},          {7, 7, 7, 7},
        {10, 10, 10, 10},   {11, 11, 11, 10}, {30, 30, 30, 10},      {31, 31, 30, 10},
        {50, 50, 30, 10},   {51, 50, 30, 10}, {INT_MAX, 50, 30, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        TextureRecord t{};
        t.pieceCount = c.stored;
        FlagsRecord f{};
        f.triggerCount = c.stored;
        TriggerRecord g{};
        g.conditionCount = c.stored;
        EXPECT_EQ(pieceCountOf(t), c.pieces);
        EXPECT_EQ(triggerCountOf(f), c.triggers);
        EXPECT_EQ(conditionCountOf(g), c.conditions);
    }
}

TEST(IpcLayout, FullRecordsEndWhereThePayloadSaysTheyDo)
{
    // 50 pieces fill the payload to its last byte.
    TextureRecord t{};
    // The last piece's flip takes payload bytes 144 + 49 * 64 + 60 = 3340 to 3343. Its high byte
    // 0x03 lands at 3343, which is IPC_PAYLOAD_SIZE - 1, so the payload is 3344 bytes.
    t.pieceCount = MAX_TEXTURE_PIECES;
    t.pieces[MAX_TEXTURE_PIECES - 1].flip = 0x03000000;
    IpcPacket p = packetOf(t);
    EXPECT_EQ(p.payload[IPC_PAYLOAD_SIZE - 1], 0x03);

    // A flags record with every byte set ends at 3184: the 160 bytes after it stay 0.
    FlagsRecord f;
    // Every byte of the record, counts included, is 0xFF, so a copy that stopped early would leave
    // a 0 at or before 3183.
    std::memset(&f, 0xFF, sizeof f);
    p = packetOf(f);
    EXPECT_EQ(p.payload[3183], 0xFF);
    for (std::size_t i = 3184; i < IPC_PAYLOAD_SIZE; ++i)
        ASSERT_EQ(p.payload[i], 0) << i;

    // The dialogue record is 3101 bytes each way: reading it out of a packet
    // does not write into the storage after it.
    struct {
        DialogueRecord record;
        unsigned char guard[16];
    } storage;
    std::memset(&storage, 0x5E, sizeof storage);
    IpcPacket full;
    std::memset(&full, 0x11, sizeof full);
    getRecord(full, storage.record);
    // The last text byte comes back as 0x11, not a NUL, so getRecord copies bytes as they are and
    // does not end the text itself.
    EXPECT_EQ(storage.record.text[2999], 0x11);
    for (unsigned char g : storage.guard)
        ASSERT_EQ(g, 0x5E);
}

namespace {

// Each test gets its own view and mutex, named after the process id so that test processes running
// in parallel do not share them. TearDown closes both before removing their names.
class SharedView : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string base = "pell-layout-" + std::to_string(getpid());
        viewName = base + "-view";
        mutexName = base + "-mutex";
        // A fatal failure here stops the test body from running, so no test touches an unopened
        // view.
        ASSERT_TRUE(view.createOrOpen(viewName, IPC_MAPPING_SIZE));
        ASSERT_TRUE(mutex.createOrOpen(mutexName));
    }
    void TearDown() override
    {
        view.close();
        mutex.close();
        platform::SharedMemory::remove(viewName);
        platform::NamedMutex::remove(mutexName);
    }

    // Record -> packet -> view -> packet -> record; also checks that the
    // payload after the record came back zero.
    template <typename Record>
    void roundTrip(unsigned seed)
    {
        SCOPED_TRACE(sizeof(Record));
        // received is first filled from a different seed, so a field that getRecord left alone
        // would make the final memcmp differ.
        const Record sent = patterned<Record>(seed);
        IpcPacket out{};
        out.sequence = static_cast<std::int32_t>(seed);
        out.result = RESULT_OK;
        putRecord(out, sent);
        ASSERT_TRUE(writePacket(view, mutex, out));

        IpcPacket in;
        // Filling with 0xEE first exposes any part of the packet that readPacket did not
        // overwrite.
        std::memset(&in, 0xEE, sizeof in);
        ASSERT_TRUE(readPacket(view, mutex, in));
        EXPECT_EQ(in.sequence, static_cast<std::int32_t>(seed));
        EXPECT_EQ(in.result, RESULT_OK);
        // All rounds share one view. If writePacket copied less than the whole packet, the tail of
        // an earlier, longer record would fail this check.
        for (std::size_t i = sizeof(Record); i < IPC_PAYLOAD_SIZE; ++i)
            ASSERT_EQ(in.payload[i], 0) << i;
        Record received = patterned<Record>(seed + 99);
        getRecord(in, received);
        EXPECT_EQ(std::memcmp(&received, &sent, sizeof(Record)), 0);
    }

    std::string viewName, mutexName;
    platform::SharedMemory view;
    platform::NamedMutex mutex;
};

} // namespace

TEST_F(SharedView, EveryRecordComesBackByteForByte)
{
    // Distinct seeds give each round its own sequence number and pattern, so data left over from
    // the round before cannot pass.
    roundTrip<InputStringRecord>(1);
    roundTrip<MessageBoxRecord>(2);
    roundTrip<AreaOptionsRecord>(3);
    roundTrip<SpriteRecord>(4);
    roundTrip<TextureRecord>(5);
    roundTrip<FlagsRecord>(6);
    roundTrip<DialogueRecord>(7);
}

TEST_F(SharedView, PacketsStayInsideTheirBytes)
{
    // The view's bytes past the packet are never written.
    auto* bytes = static_cast<unsigned char*>(view.data());
    // The mapping is larger than the packet; 0x77 marks the bytes after the packet so any write
    // past the packet can be seen.
    std::memset(bytes + IPC_PACKET_SIZE, 0x77, IPC_MAPPING_SIZE - IPC_PACKET_SIZE);
    IpcPacket p;
    std::memset(&p, 0xFF, sizeof p);
    ASSERT_TRUE(writePacket(view, mutex, p));
    EXPECT_EQ(bytes[IPC_PACKET_SIZE - 1], 0xFF);
    for (std::size_t i = IPC_PACKET_SIZE; i < IPC_MAPPING_SIZE; ++i)
        ASSERT_EQ(bytes[i], 0x77) << i;
}

TEST_F(SharedView, ACopyThatCannotTakeTheMutexChangesNothing)
{
    IpcPacket stored{};
    stored.sequence = 4;
    ASSERT_TRUE(writePacket(view, mutex, stored));
    // The test itself holds the mutex with a zero wait, so the calls below cannot take it. They
    // must fail without changing the view or the caller's packet.
    ASSERT_EQ(mutex.lock(0), platform::LockResult::LOCKED);

    IpcPacket other{};
    other.sequence = 5;
    EXPECT_FALSE(writePacket(view, mutex, other));
    IpcPacket in{};
    in.sequence = -3;
    EXPECT_FALSE(readPacket(view, mutex, in));
    // A failed read leaves the destination packet as it was.
    EXPECT_EQ(in.sequence, -3);
    mutex.unlock();

    ASSERT_TRUE(readPacket(view, mutex, in));
    // Sequence 4, not 5, shows the failed write never reached the view.
    EXPECT_EQ(in.sequence, 4);

    // Views and mutexes that are not open fail at once.
    platform::SharedMemory closedView;
    platform::NamedMutex closedMutex;
    EXPECT_FALSE(writePacket(closedView, mutex, other));
    EXPECT_FALSE(readPacket(view, closedMutex, in));
}

TEST(IpcMessage, IsRegisteredWithAFixedNonZeroNumber)
{
    // The id is non-zero and matches a fresh registration, so both programs get the same number.
    EXPECT_NE(ipcMessageId, 0u);
    EXPECT_EQ(ipcMessageId, registerIpcMessage());
}
