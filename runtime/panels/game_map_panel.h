#pragma once

// The world map: the player chooses the world to play. A map picture over a
// tiled background, six world nodes, a ring marker orbiting the selected node,
// padlocks on the worlds that cannot be entered, a flag on each open world once
// it is finished, a prompt and the selected world's caption. The arrow keys
// move along a fixed graph of neighbouring nodes; ENTER or SPACE chooses, but
// only worlds 1 and 2 can be chosen.

#include "runtime/panels/panel.h"
#include "runtime/panels/panel_drawing.h"

#include <cstdint>

#include "runtime/core/read_only.h"
#include "runtime/core/revision.h"
#include <memory>

class Texture;

class GameMapPanel : public Panel {
public:
    static constexpr int32_t WORLD_COUNT = 6;
    static constexpr int32_t RING_PATH_LENGTH = 93;

    // Phases.
    static constexpr int32_t RESTING = 1;
    static constexpr int32_t CHOOSING = 2;
    static constexpr int32_t CHOSEN = 12;

    struct Point {
        int32_t x, y;
    };
    struct WorldNode {
        Point centre;
        const char* caption;
        bool open;    // can be chosen
        Point lockAt; // padlock position (closed worlds)
        Point flagAt; // flag position (open worlds, when finished)
    };
    // World w is nodes()[w - 1].
    static const WorldNode* nodes();
    // The selected world's node (the first world's when none is).
    const WorldNode& selectedNode() const;
    // The node an arrow key selects from world `from` (1..6); key is one of
    // KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT. Other keys or worlds: `from`.
    static int32_t neighbour(int32_t from, int key);
    // Offset i (0..92) of the ring path around a node.
    static Point ringOffset(int32_t i);

    static GameMapPanel* instance();
    static GameMapPanel* create();
    static void destroy();

    GameMapPanel();
    ~GameMapPanel() override;

    void update() override;
    void reset() override;
    bool open() override;
    // The still part and the marks as kept drawings of the whole frame, the
    // rings drawn afresh.
    void report(FrameChanges& changes) override;
    void draw(BITMAP* target) override;
    // Its background covers the whole target: copied in place of the clear.
    void drawOverClear(BITMAP* target) override;

    ReadOnly<int32_t, GameMapPanel> selectedWorld{1}; // 1..6
    ReadOnly<int32_t, GameMapPanel> markerFrame{0};   // 0..30, position of the orbiting rings
    ReadOnly<int32_t, GameMapPanel> lockIndex{-1};    // "GAME_MAP_LOCK", -1 when absent
    ReadOnly<int32_t, GameMapPanel> flagIndex{-1};    // "GAME_MAP_FLAG", -1 when absent
    // The open worlds that are finished, a bit each (world w: bit w - 1), as
    // the flag manager told when last drawn.
    ReadOnly<int32_t, GameMapPanel> finished{0};
    std::unique_ptr<Texture> background; // the tiled "GAME_MAP_BACK"

    void selectWorld(int32_t world);

private:
    // Looks the pictures up again when the Scene's datafile has changed since
    // `open` took the indexes.
    void refreshIndexes();
    void bindBackground();
    // What stays from frame to frame: the tiled background, the map, the
    // prompt and the open worlds' nodes.
    void drawStill(BITMAP* target) const;
    void drawFrame(BITMAP* target, bool clearFirst);
    void drawRings(BITMAP* target) const;
    // The place the rings and circles of the selected world may cover.
    PixelRect ringBox() const;
    uint32_t generation_ = 0;
    void setMarks(int32_t world, int32_t finishedWorlds, int32_t lock, int32_t flag);
    void readFinished();
    // The still part kept, drawn again with the Scene's look and the
    // background's revision.
    KeptStill still_;
    // Over the rings: the padlocks, the flags of finished worlds and the
    // selected world's caption, kept while marksRevision_ stays (advanced by
    // every change to the selection, the finished worlds and the pictures).
    void drawMarks(BITMAP* target) const;
    KeptStill marks_;
    Revision marksRevision_;

    static GameMapPanel* instance_;
};
