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
#include <memory>
#include <vector>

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
        bool open;     // can be chosen
        Point lockAt;  // padlock position (closed worlds)
        Point flagAt;  // flag position (open worlds, when finished)
    };
    // World w is nodes()[w - 1].
    static const WorldNode* nodes();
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
    void draw(BITMAP* target) override;
    // Its background covers the whole target: copied in place of the clear.
    void drawOverClear(BITMAP* target) override;

    int32_t selectedWorld = 1;   // 1..6
    int32_t markerFrame = 0;     // 0..30, position of the orbiting rings
    int32_t lockIndex = -1;      // "GAME_MAP_LOCK", -1 when absent
    int32_t flagIndex = -1;      // "GAME_MAP_FLAG", -1 when absent
    std::unique_ptr<Texture> background; // the tiled "GAME_MAP_BACK"

private:
    // Looks the pictures up again when the Scene's datafile has changed since
    // `open` took the indexes.
    void refreshIndexes();
    void bindBackground();
    // What stays from frame to frame: the tiled background, the map, the
    // prompt and the open worlds' nodes.
    void drawStill(BITMAP* target) const;
    void drawFrame(BITMAP* target, bool clearFirst);
    uint32_t generation_ = 0;
    // The still part kept; drawn again when the datafile, a colour it uses
    // or the font changes.
    KeptStill still_{{0, 6, 13, 17}};
    // Over the rings: the padlocks, the flags of finished worlds and the
    // selected world's caption, kept while the selection and the finished
    // worlds (a bit each in `finished`) stay.
    void drawMarks(BITMAP* target, int32_t finished) const;
    KeptStill marks_{{0, 17}};

    static GameMapPanel* instance_;
};
