#pragma once

// The dialogue box: the area's script as pages of word-wrapped lines, shown in
// a tile-mosaic box at the top of the screen with the hero's portrait, typed
// out character by character, scrolled and paged by key presses. Reads and
// writes the area file's "DIALOGUE=" section (the last one: it takes the rest
// of the file as its script).

#include "runtime/panels/dialogue_text.h"
#include "runtime/core/revision.h"
#include "runtime/panels/panel.h"

#include <cstdint>
#include <string>
#include <vector>

class TileMosaic;

struct DialoguePage {
    std::vector<std::string> lines; // after word wrapping; never empty when kept
};

class DialoguePanel : public Panel {
public:
    // Phases.
    static constexpr int32_t ASSEMBLING = 1;
    static constexpr int32_t SHOWING = 2;
    static constexpr int32_t DISPERSING = 5;

    // Page modes.
    static constexpr int32_t TYPING = 0;
    static constexpr int32_t WAITING = 1;
    static constexpr int32_t SCROLLING_UP = 2;
    static constexpr int32_t SCROLLING_DOWN = 3;

    static constexpr int32_t LINE_PITCH = 28;
    static constexpr int32_t WRAP_WIDTH = 480;
    static constexpr int32_t LINES_IN_VIEW = 4;
    static constexpr int32_t TEXT_WIDTH = 590, TEXT_HEIGHT = 90;
    static constexpr int32_t TEXT_X = 25, TEXT_Y = 25;
    static constexpr int32_t BOX_X = 20, BOX_Y = 20, BOX_WIDTH = 600, BOX_HEIGHT = 100;

    static DialoguePanel* instance();
    static DialoguePanel* create();
    static void destroy();

    DialoguePanel();
    ~DialoguePanel() override;

    void update() override;
    void reset() override;
    // False, and nothing else, when disabled or the script has no page.
    bool open() override;
    bool close() override;
    void report(FrameChanges& changes) override;
    void draw(BITMAP* target) override;
    void load(std::istream& in) override;
    void save(std::ostream& out, int32_t indent) override;

    // Replaces the pages with those of the script text (wrapped in the
    // Scene's current font).
    void parse(const std::string& script);
    // The script text of the pages; each page ends in ';' and a line end.
    std::string toText(bool crlf) const;

    // What the text shows: every change to one of these (and to the pages,
    // through parse and reset) advances shown_, by which the kept text is
    // drawn again.
    Revision shown_;
    std::vector<DialoguePage*> pages; // owned, in order
    Tracked<DialoguePage*> currentPage{shown_, nullptr};
    Tracked<int32_t> pageIndex{shown_, 0};
    Tracked<int32_t> charIndex{shown_, 0}; // characters of line lineIndex shown while typing
    Tracked<int32_t> lineIndex{shown_, 0}; // line being typed; once typed, the last line
    Tracked<int32_t> pageMode{shown_, TYPING};
    int32_t typeTicks = 0;                 // a character is added when it reaches 3
    Tracked<int32_t> firstLine{shown_, 0}; // first line in view
    Tracked<int32_t> scrollOffset{shown_, 0};
    Tracked<bool> pageTyped{shown_, false};
    BITMAP* textBitmap = nullptr; // owned, 590 x 90
    bool disabled = true;         // the area has no dialogue
    TileMosaic* mosaic = nullptr; // owned

    // The text bitmap as the frame caches keep it (for tests).
    const DialogueText& cachedText() const { return text_; }

private:
    void updateTyping();
    void updateWaiting();
    void scrollUp();
    void scrollDown();
    void deletePages();
    void showPage(int32_t index);
    // The lines the text bitmap shows this frame, in drawing order.
    void visibleLines(std::vector<DialogueText::Line>& out) const;
    // What the box shows besides its mosaic in this phase.
    bool portraitShown() const { return phase == ASSEMBLING || phase == SHOWING; }
    bool textShown() const { return phase == SHOWING && currentPage && textBitmap; }
    // What goes over the mosaic: the portrait, the text, the end-of-page mark.
    void drawOverMosaic(BITMAP* target);
    void changed() { shown_.advance(); }

    // The text bitmap as the frame caches keep it, made again when the box's
    // shown_ or the Scene's look revision has moved on since.
    DialogueText text_;
    uint64_t textShown_ = 0, textLook_ = 0;
    // The box of this frame's report, what draw keeps to on a kept frame.
    PixelRect reportedBox_;
    // The lines shown as last reported, and a count for each moved on
    // whenever its words differ.
    std::vector<DialogueText::Line> reportLines_;
    std::vector<std::string> lineTexts_;
    std::vector<uint64_t> lineVersions_;
    bool textReady_ = false;
    std::vector<DialogueText::Line> lines_;

    static DialoguePanel* instance_;
};
