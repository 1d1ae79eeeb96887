#pragma once

// The texts and boxes an editing mode draws over its cursor (title, status
// line, lists), taken down in the order they are drawn and then drawn as a
// kept layer: what was taken down is itself the key, so the drawing is done
// anew only on a frame on which it reads otherwise than on the last.

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/scene/kept_layer.h"

struct BITMAP;

class RecordedTexts {
public:
    enum class Align : int32_t { LEFT, RIGHT };

    // Starts a new record.
    void clear() { ops_.clear(); }
    // A text in Allegro's font with a transparent background, as textout_ex
    // (LEFT) or textout_right_ex (RIGHT) draws it.
    void text(Align align, int x, int y, int colour, const std::string& s);
    // printf-style text, as textprintf_ex and textprintf_right_ex draw it
    // (cut where they cut what they format).
    void textf(Align align, int x, int y, int colour, const char* format, ...) __attribute__((format(printf, 6, 7)));
    // A box outline as rect draws it.
    void box(int x1, int y1, int x2, int y2, int colour);

    // Puts what was taken down on target, through layer.
    void drawOn(BITMAP* target, KeptLayer& layer);

private:
    struct Op {
        bool isText;
        int32_t align, x1, y1, x2, y2, colour;
        std::string text;
    };
    void paint(BITMAP* target) const;

    std::vector<Op> ops_;
    std::vector<int32_t> key_;
};
