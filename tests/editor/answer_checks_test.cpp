// The checks an answer from Propdesk passes before the editor applies it: a
// table of forged records, each a form's honest answer with one field set to
// what no form writes, and the field the refusal names.

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>

#include "editor/answer_checks.h"
#include "ipc/ipc_packet.h"

using namespace ipc;
using answer_checks::answerProblem;

namespace {

// The editor's new sprite as the sprite form sends it back.
SpriteRecord honestSprite()
{
    // Starts from a value-initialised record, so every field not set below, the padding and title
    // included, is zero; the "padding" and "unended title" cases rely on that zero baseline.
    SpriteRecord r{};
    r.id = 3;
    r.x = 28;
    r.y = 23;
    r.direction = 1;
    r.type = 11;
    writeText(r.graphicsName, "switchtile.ani");
    // -1 passes as a flag number here, and 99 passes further down, while the forged case below
    // refuses 100.
    r.activateFlag = r.deactivateFlag = -1;
    r.activateValue = r.deactivateValue = 1;
    // -1 passes for these two fields, while the forged "tilt width" case refuses 31.
    r.destXOrWidth = r.destYOrHeight = -1;
    r.blockSwitchOnFlag = r.blockResetFlag = 99;
    r.tileSwitchOnFlag = 0;
    r.tileSpriteType = 1;
    r.tiltCounter = 5;
    return r;
}

// The texture answer sits at edges that must still pass: id -1, a negative base Y, and layer 100,
// which is one below the forged 101.
TextureRecord honestTexture()
{
    TextureRecord r{};
    r.id = -1;
    r.baseX = 320;
    r.baseY = -40;
    r.layer = 100;
    r.type = 1;
    r.tilesX = r.tilesY = 4;
    // Only pieces 0 and 1 are filled, so pieces[2] stays zero; the "piece past the count" case
    // writes there to show that slots beyond pieceCount must stay untouched.
    r.pieceCount = 2;
    for (int i = 0; i < 2; ++i) {
        r.pieces[i].x = 20 * i;
        writeText(r.pieces[i].name, "WALL_01");
        // Flip 3 passes; the forged case shows that 4 is refused.
        r.pieces[i].flip = 3;
    }
    return r;
}

FlagsRecord honestFlags()
{
    FlagsRecord r{};
    r.flags[0] = 1;
    r.triggerCount = 2;
    // Ten conditions pass (the forged case refuses 11), and the last slot, index 9, holds flag 99,
    // the highest flag number that passes here.
    r.triggers[1].conditionCount = 10;
    r.triggers[1].conditions[9].flag = 99;
    r.triggers[1].conditions[9].value = 1;
    // triggers[0] keeps conditionCount 0, so any write to its conditions[0] counts as past the
    // count; this is the last forged case in the table.
    r.triggers[1].targetFlag = 0;
    r.triggers[1].mode = 2;
    return r;
}

// One table row: a label for the trace, a check that is run only when the row is tested, and the
// text that the refusal must contain.
struct Forged {
    const char* what;
    std::function<std::string()> problem; // the check of a record forged from an honest answer
    const char* named;                    // what the refusal must name
};

// The lambda copies both the honest-record function and the forge, so each call rebuilds a fresh
// pair and no row shares a record with another.
template <typename Record>
std::function<std::string()> forged(Record (*honest)(), std::function<void(Record&)> forge)
{
    return [=] {
        Record answer = honest();
        forge(answer);
        // The honest record stands in as what the editor sent, so the forged field is the only
        // difference; a field left as it was sent is never refused, as the next test shows.
        return answerProblem(honest(), answer);
    };
}

} // namespace

TEST(AnswerChecks, HonestAnswersPass)
{
    EXPECT_EQ(answerProblem(honestSprite(), honestSprite()), "");
    EXPECT_EQ(answerProblem(honestTexture(), honestTexture()), "");
    EXPECT_EQ(answerProblem(honestFlags(), honestFlags()), "");
    // What the forms change: each within its range.
    SpriteRecord sent{};
    // The record sent for a new sprite holds -1 for id, x and y, plus a title; the full honest
    // answer differs from it in nearly every field and still passes.
    sent.x = sent.y = sent.id = -1;
    writeText(sent.title, "Add New Sprite");
    EXPECT_EQ(answerProblem(sent, honestSprite()), "");
    EXPECT_EQ(answerProblem(TextureRecord{}, honestTexture()), "");
    EXPECT_EQ(answerProblem(FlagsRecord{}, honestFlags()), "");
    DialogueRecord d{};
    d.disabled = 1;
    // A text of 2998 characters plus the ';' that the form appends, 2999 in all, still passes.
    writeText(d.text, std::string(2998, 'a') + ";");
    EXPECT_EQ(answerProblem(DialogueRecord{}, d), "");
}

TEST(AnswerChecks, AValueSentAsItIsComesBackUnrefused)
{
    // An area may hold what no form offers: editing something else in the
    // same record never refuses it.
    SpriteRecord sent = honestSprite();
    // X 1000 and direction -1 lie outside what the form offers (the refusal below names -1 to 29
    // for X), but they are echoed back unchanged.
    sent.x = 1000;
    sent.direction = -1;
    SpriteRecord answer = sent;
    // Only type changes, to 12, which is inside the range; the forged case shows that 18 is
    // refused.
    answer.type = 12;
    EXPECT_EQ(answerProblem(sent, answer), "");
}

TEST(AnswerChecks, EveryForgedFieldIsRefusedByName)
{
    using S = SpriteRecord;
    using T = TextureRecord;
    using F = FlagsRecord;
    // Each check matches a substring, so a row names only the part of the refusal it cares about:
    // the field, and sometimes its value or the reason.
    const Forged cases[] = {
        {"sprite id", forged<S>(honestSprite, [](S& r) { r.id = 734537196; }), "ID 734537196"},
        {"sprite id below -1", forged<S>(honestSprite, [](S& r) { r.id = -2; }), "ID -2"},
        {"column", forged<S>(honestSprite, [](S& r) { r.x = 1091950142; }), "X 1091950142 is not within -1 to 29"},
        {"row", forged<S>(honestSprite, [](S& r) { r.y = 25; }), "Y 25"},
        {"direction", forged<S>(honestSprite, [](S& r) { r.direction = 5; }), "Direction"},
        {"type", forged<S>(honestSprite, [](S& r) { r.type = 18; }), "Type 18"},
        {"negative type", forged<S>(honestSprite, [](S& r) { r.type = INT_MIN; }), "Type"},
        {"animation name", forged<S>(honestSprite, [](S& r) { writeText(r.graphicsName, "../../x.ani"); }),
         "Ani File: the name must not contain / or \\"},
        {"unended animation name",
         forged<S>(honestSprite, [](S& r) { std::memset(r.graphicsName, 'a', sizeof r.graphicsName); }),
         "Ani File is not ended"},
        {"empty animation name", forged<S>(honestSprite, [](S& r) { writeText(r.graphicsName, ""); }),
         "Ani File: the name is empty"},
        {"active type", forged<S>(honestSprite, [](S& r) { r.activationMode = 3; }), "Active Type"},
        {"flag", forged<S>(honestSprite, [](S& r) { r.activateFlag = 100; }), "Activate Flag 100"},
        {"yes/no byte", forged<S>(honestSprite, [](S& r) { r.springUp = 7; }), "Spring Up holds 7"},
        {"tilt width", forged<S>(honestSprite, [](S& r) { r.destXOrWidth = 31; }), "Dest X / Width 31"},
        {"block mode", forged<S>(honestSprite, [](S& r) { r.blockHitMode = 3; }), "Block Hit Type"},
        {"tile overlap", forged<S>(honestSprite, [](S& r) { r.tileOverlap = 2; }), "Tile Overlap"},
        {"tile sprite type", forged<S>(honestSprite, [](S& r) { r.tileSpriteType = -1; }), "Tile Sprite Type"},
        {"tilt moves", forged<S>(honestSprite, [](S& r) { r.tiltCounter = -1; }), "Tilt Counter -1"},
        {"padding", forged<S>(honestSprite, [](S& r) { r.pad193[1] = 9; }), "Padding"},
        {"unended title", forged<S>(honestSprite, [](S& r) { std::memset(r.title, 'T', sizeof r.title); }),
         "Title is not ended"},

        {"texture layer", forged<T>(honestTexture, [](T& r) { r.layer = 101; }), "Layer 101"},
        {"texture type", forged<T>(honestTexture, [](T& r) { r.type = 3; }), "Texture Type 3"},
        {"texture position", forged<T>(honestTexture, [](T& r) { r.baseX = INT_MAX; }), "Base X"},
        {"tiles", forged<T>(honestTexture, [](T& r) { r.tilesY = -5; }), "Tiles Y -5"},
        {"piece count", forged<T>(honestTexture, [](T& r) { r.pieceCount = 51; }), "Piece count 51"},
        {"negative piece count", forged<T>(honestTexture, [](T& r) { r.pieceCount = -1; }), "Piece count -1"},
        {"piece name", forged<T>(honestTexture, [](T& r) { writeText(r.pieces[1].name, "a b"); }),
         "Pic String: the name must not contain blanks"},
        {"piece flip", forged<T>(honestTexture, [](T& r) { r.pieces[0].flip = 4; }), "Flip 4"},
        {"piece past the count", forged<T>(honestTexture, [](T& r) { r.pieces[2].x = 5; }), "past the count"},

        {"flag value", forged<F>(honestFlags, [](F& r) { r.flags[99] = 2; }), "A flag holds 2"},
        {"trigger count", forged<F>(honestFlags, [](F& r) { r.triggerCount = 31; }), "Trigger count 31"},
        {"condition count", forged<F>(honestFlags, [](F& r) { r.triggers[0].conditionCount = 11; }),
         "Condition count 11"},
        {"condition flag", forged<F>(honestFlags, [](F& r) { r.triggers[1].conditions[9].flag = 100; }),
         "Condition flag 100"},
        {"target flag", forged<F>(honestFlags, [](F& r) { r.triggers[1].targetFlag = -2; }), "Target flag -2"},
        {"trigger mode", forged<F>(honestFlags, [](F& r) { r.triggers[1].mode = 3; }), "Trigger mode 3"},
        {"trigger past the count", forged<F>(honestFlags, [](F& r) { r.triggers[2].targetFlag = 1; }),
         "past the count"},
        {"condition past the count", forged<F>(honestFlags, [](F& r) { r.triggers[0].conditions[0].flag = 4; }),
         "past the count"},
    };
    for (const Forged& c : cases) {
        SCOPED_TRACE(c.what);
        // The check runs here, inside the trace, so a failure names its row.
        const std::string problem = c.problem();
        EXPECT_NE(problem.find(c.named), std::string::npos) << "refusal: \"" << problem << "\"";
    }
}

TEST(AnswerChecks, TheOtherRecordsAndThePacket)
{
    InputStringRecord sent{}, answer{};
    writeText(sent.text, "101.lvl");
    // A name that climbs out of the folder is refused, with a message starting "File: the name".
    writeText(answer.text, "../cfg/game_1.sav");
    EXPECT_NE(answerProblem(sent, answer).find("File: the name"), std::string::npos);
    // A plain file name that differs from the one sent is accepted.
    writeText(answer.text, "102.lvl");
    EXPECT_EQ(answerProblem(sent, answer), "");

    // Every text field is filled from an all-zero sent record; the answer still passes.
    AreaOptionsRecord area{}, areaAnswer{};
    writeText(areaAnswer.currentFile, "new.lvl");
    writeText(areaAnswer.nextFile, "next.lvl");
    writeText(areaAnswer.datafile, "game.dat");
    writeText(areaAnswer.palette, "GAME_PAL");
    writeText(areaAnswer.font, "GAME_FONT");
    EXPECT_EQ(answerProblem(area, areaAnswer), "");
    // Filling the whole field with no ending zero is refused as not ended.
    std::memset(areaAnswer.font, 'F', sizeof areaAnswer.font);
    EXPECT_NE(answerProblem(area, areaAnswer).find("Font is not ended"), std::string::npos);

    DialogueRecord d{}, dAnswer{};
    // The disabled byte accepts only yes or no; 2 is refused.
    dAnswer.disabled = 2;
    EXPECT_NE(answerProblem(d, dAnswer).find("Dialogue Disabled"), std::string::npos);
    dAnswer.disabled = 0;
    // Filled end to end with ';' and no ending zero, the text is refused even though each
    // character is allowed.
    std::memset(dAnswer.text, ';', sizeof dAnswer.text);
    EXPECT_NE(answerProblem(d, dAnswer).find("Dialogue text is not ended"), std::string::npos);

    IpcPacket p{};
    p.result = RESULT_OK;
    EXPECT_EQ(answer_checks::packetProblem(p), "");
    // Any result other than RESULT_OK is refused by name.
    p.result = 0x5A;
    EXPECT_NE(answer_checks::packetProblem(p).find("result"), std::string::npos);
    p.result = RESULT_OK;
    // A single nonzero reserved byte is enough to refuse the packet.
    p.reserved[2] = 1;
    EXPECT_NE(answer_checks::packetProblem(p).find("reserved"), std::string::npos);
}
