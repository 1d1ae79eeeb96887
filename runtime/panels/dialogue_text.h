#pragma once

// The dialogue box's text as the frame caches keep it: a bitmap of its own,
// the size of the panel's text bitmap, kept between frames. It is drawn again only
// when what it shows changed (a line's text or place, the font, a colour);
// while a line is being typed, the new characters are drawn onto what is
// there, which gives the same bytes as drawing the whole line again: every
// glyph lies within its own advance, so the new characters' shadow cannot
// reach the ink already drawn, and their ink comes last either way. It is
// laid on the target row by row, over the columns that hold text only.

#include <allegro.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// text at (x, y) in ink over its shadow one pixel down and right, the way
// the dialogue box writes its lines.
void drawShadowedText(BITMAP* bmp, FONT* f, const char* text, int x, int y, int shadow, int ink);

class DialogueText {
public:
    struct Line {
        int y;                 // top of the ink; the shadow is one lower
        std::string_view text; // drawn as Allegro reads it
    };

    DialogueText() = default;
    ~DialogueText();
    DialogueText(const DialogueText&) = delete;
    DialogueText& operator=(const DialogueText&) = delete;

    // Makes the bitmap (w x h, 8 bits) show each line's shadow in `shadow`
    // at (x + 1, y + 1), then its ink in `ink` at (x, y), the lines in order,
    // over index 0: what a clear and textout_ex of every line put on a bitmap
    // of that size. `generation` is the datafile's (a font taken from a new
    // datafile may lie where the old one was). False when the bitmap cannot
    // be made.
    bool show(int w, int h, FONT* f, uint32_t generation, int x, int shadow, int ink, const std::vector<Line>& lines);
    // The bitmap masked at (x, y) on target, as draw_sprite draws it. False,
    // drawing nothing, when target is not an 8-bit memory bitmap or show has
    // not made the bitmap.
    bool drawOn(BITMAP* target, int x, int y) const;
    // The next show draws everything again.
    void forget() { valid_ = false; }
    // The bitmap (for tests); null before the first show.
    const BITMAP* bitmap() const { return bitmap_; }

    // How often the bitmap was drawn whole and how often appended to (for tests).
    uint64_t fullDraws() const { return fullDraws_; }
    uint64_t appends() const { return appends_; }

private:
    struct Drawn {
        int y;
        std::string text;
    };
    struct Span {
        int first = 0, end = 0;
    };

    void drawLine(const char* text, int x, int y) const;
    void scan(int left, int right);

    bool valid_ = false;
    BITMAP* bitmap_ = nullptr; // owned
    FONT* font_ = nullptr;
    uint32_t generation_ = 0;
    int x_ = 0, shadow_ = 0, ink_ = 0;
    std::vector<Drawn> drawn_;
    std::vector<Span> spans_; // per row of the bitmap: the columns that may hold text
    uint64_t fullDraws_ = 0, appends_ = 0;
};
