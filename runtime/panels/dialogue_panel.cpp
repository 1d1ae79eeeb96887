/*
 * Shows the area's dialogue: parse wraps the script into pages of lines, open starts the tile
 * mosaic assembling, and update moves the box through ASSEMBLING, SHOWING and DISPERSING. While
 * SHOWING, the page mode types a page out, waits for keys or scrolls by LINE_PITCH. The shown
 * state lives in Tracked fields, so each change advances shown_, which tells the cached text when
 * to draw again. report names each drawn part with a version key, and draw on a kept frame paints
 * only within changed places crossing the box it reported.
 */
#include "runtime/panels/dialogue_panel.h"

#include "runtime/core/text_io.h"
#include "runtime/core/input.h"
#include "runtime/panels/panel_drawing.h"
#include "runtime/panels/tile_mosaic.h"
#include "runtime/panels/tile_raster.h"
#include "runtime/scene/masked_copy.h"
#include "runtime/scene/scene.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string_view>
#include <tuple>

namespace {

constexpr const char* PORTRAIT_NAME = "HERO_PROFILE_01";
constexpr int PORTRAIT_X = 47, PORTRAIT_Y = 32;
constexpr int TEXT_LEFT = 110; // the lines' left edge on the text bitmap
// Updates per typed character at normal speed; holding space adds the whole step each update, so
// one character appears per update instead of one per three.
constexpr int TYPE_STEP = 3;
// The square that shows a page typed to its end.
constexpr int MARKER_LEFT = 610, MARKER_TOP = 90, MARKER_RIGHT = 630, MARKER_BOTTOM = 110;
// Pixels moved per scrolling update: one LINE_PITCH of 28 takes 14 updates.
constexpr int SCROLL_STEP = 2;

// False as well when there is no Input instance.
bool isDown(int k)
{
    Input* in = Input::instance();
    return in && in->down[k];
}

// Allegro's global font is used when no Scene exists, so parse can still measure text.
FONT* textFont()
{
    Scene* scene = Scene::instance();
    return scene ? scene->textFont() : font;
}

// Colour index 0 when no Scene exists.
int colour(Colour c)
{
    Scene* scene = Scene::instance();
    return scene ? scene->colour(c) : 0;
}

// Any of these ends a word; those that are line breaks also end the line, and ';' ends the page as
// well (see parse).
bool isSeparator(char c) { return c == '\r' || c == '\n' || c == '\t' || c == ' ' || c == ';'; }
bool isLineBreak(char c) { return c == '\r' || c == '\n' || c == ';'; }

// The portrait's datafile index, looked up again whenever the datafile changes.
struct PortraitRef {
    int index = -1;
    uint32_t generation = 0;
    bool resolved = false;

    // Looks the index up on the first call after resolved is cleared and whenever the Scene's
    // datafile generation differs from the one it was found in; null without a Scene.
    BITMAP* get()
    {
        Scene* scene = Scene::instance();
        if (!scene)
            return nullptr;
        if (!resolved || scene->datafileGeneration() != generation) {
            index = scene->datafileIndexByName(PORTRAIT_NAME, DAT_BITMAP);
            generation = scene->datafileGeneration();
            resolved = true;
        }
        return scene->bitmapAt(index);
    }
};

// One shared lookup; open clears resolved, so each opening finds the portrait again.
PortraitRef portrait;

} // namespace

DialoguePanel* DialoguePanel::instance_ = nullptr;

DialoguePanel* DialoguePanel::instance() { return instance_; }

// Creates the panel on the first call only; later calls return the same one until destroy.
DialoguePanel* DialoguePanel::create()
{
    if (!instance_)
        instance_ = new DialoguePanel();
    return instance_;
}

// After this, instance() is null and create makes a new panel.
void DialoguePanel::destroy()
{
    delete instance_;
    instance_ = nullptr;
}

DialoguePanel::DialoguePanel()
{
    phase = ASSEMBLING;
    // create_bitmap uses Allegro's current colour depth; if it returns null, textShown stays false
    // and no text is drawn.
    textBitmap = create_bitmap(TEXT_WIDTH, TEXT_HEIGHT);
    mosaic = new TileMosaic();
}

DialoguePanel::~DialoguePanel()
{
    if (textBitmap)
        destroy_bitmap(textBitmap);
    textBitmap = nullptr;
    deletePages();
    delete mosaic;
    mosaic = nullptr;
}

void DialoguePanel::deletePages()
{
    // The current page is one of these: forget it with them.
    currentPage = nullptr;
    for (DialoguePage* p : pages)
        delete p;
    pages.clear();
}

// Back to a hidden, disabled box with no pages; only load enables it again. pages is a plain
// vector, not a Tracked field, so changed() marks its change here.
void DialoguePanel::reset()
{
    visible = false;
    ticks = 0;
    phase = ASSEMBLING;
    resultValue = 0;
    currentPage = nullptr;
    pageIndex = charIndex = lineIndex = pageMode = typeTicks = firstLine = scrollOffset = 0;
    pageTyped = false;
    disabled = true;
    mosaic->reset();
    deletePages();
    changed();
}

// Precondition: index is within pages. The page starts typing from its first character with the
// view at its top.
void DialoguePanel::showPage(int32_t index)
{
    pageIndex = index;
    currentPage = pages[index];
    lineIndex = charIndex = typeTicks = scrollOffset = firstLine = 0;
    pageTyped = false;
    pageMode = TYPING;
    changed();
}

bool DialoguePanel::open()
{
    // A dialogue whose script gave no page has nothing to show.
    if (disabled || pages.empty())
        return false;
    visible = true;
    ticks = 0;
    phase = ASSEMBLING;
    resultValue = 0;
    // Forces the portrait lookup on this opening.
    portrait.resolved = false;
    showPage(0);
    // The mosaic is placed over the box before it starts assembling; update moves to SHOWING once
    // it reports COMPLETE.
    mosaic->setRect(BOX_X, BOX_Y, BOX_WIDTH, BOX_HEIGHT);
    mosaic->start();
    return true;
}

// Hides the box at once without dispersing and without touching phase or resultValue.
bool DialoguePanel::close()
{
    visible = false;
    mosaic->hide();
    changed();
    return true;
}

void DialoguePanel::update()
{
    if (disabled || !visible)
        return;
    // The mosaic steps first so that its COMPLETE or HIDDEN state is acted on in the same update.
    mosaic->update();

    if (phase == ASSEMBLING && mosaic->state() == TileMosaic::COMPLETE)
        setPhase(SHOWING);

    if (phase == SHOWING) {
        if (currentPage) {
            switch (pageMode) {
            case TYPING: updateTyping(); break;
            case WAITING: updateWaiting(); break;
            case SCROLLING_UP: scrollUp(); break;
            case SCROLLING_DOWN: scrollDown(); break;
            default: break;
            }
        }
        // Escape hides the box straight away: phase stays SHOWING and resultValue stays 0, unlike
        // the ending through DISPERSING.
        if (Input::pressedNow(KEY_ESC)) {
            visible = false;
            mosaic->hide();
        }
    }

    // The disperse started in updateWaiting has finished: phase returns to ASSEMBLING for the next
    // opening and resultValue 1 marks a dialogue read to its end.
    if (phase == DISPERSING && mosaic->state() == TileMosaic::HIDDEN) {
        setPhase(ASSEMBLING);
        visible = false;
        resultValue = 1;
        mosaic->hide();
    }
}

// Adds one character of the current line every TYPE_STEP ticks and moves to the next line when one
// is done. Once typing reaches the fourth line it scrolls, since only three lines fit the 90-pixel
// text bitmap at a 28-pixel pitch.
void DialoguePanel::updateTyping()
{
    // lineIndex is kept within the page so the line read below exists.
    const int32_t lastLine = static_cast<int32_t>(currentPage->lines.size()) - 1;
    if (lineIndex > lastLine)
        lineIndex = lastLine;
    const int32_t n = static_cast<int32_t>(currentPage->lines[lineIndex].size());

    // Enter finishes the page at once: typeTicks set to TYPE_STEP makes the step below run this
    // same update, pushing charIndex past n on the last line so the page is marked typed. The view
    // jumps so the last line is the third shown; e.g. 5 lines give firstLine 2, scrollOffset 56,
    // and the last three lines at y 0, 28 and 56.
    if (Input::pressedNow(KEY_ENTER)) {
        typeTicks = TYPE_STEP;
        charIndex = n;
        lineIndex = lastLine;
        firstLine = std::max(0, lineIndex - 2);
        scrollOffset = firstLine * LINE_PITCH;
    } else {
        typeTicks += isDown(KEY_SPACE) ? TYPE_STEP : 1;
    }

    if (typeTicks >= TYPE_STEP) {
        typeTicks = 0;
        charIndex += 1;
        if (charIndex >= n) {
            if (lineIndex == lastLine) {
                pageTyped = true;
                pageMode = WAITING;
            } else {
                lineIndex += 1;
                charIndex = 0;
                if (lineIndex >= 3) {
                    pageMode = SCROLLING_DOWN;
                    firstLine += 1;
                }
            }
        }
    }
}

// Space or Enter shows the next page, or after the last page starts the mosaic dispersing; Up and
// Down scroll one line when there is room.
void DialoguePanel::updateWaiting()
{
    if (Input::pressedNow(KEY_SPACE) || Input::pressedNow(KEY_ENTER)) {
        if (pageIndex + 1 < static_cast<int32_t>(pages.size())) {
            showPage(pageIndex + 1);
        } else {
            setPhase(DISPERSING);
            mosaic->disperse();
        }
    } else if (Input::pressedNow(KEY_UP)) {
        if (firstLine > 0) {
            firstLine -= 1;
            pageMode = SCROLLING_UP;
        }
    } else if (Input::pressedNow(KEY_DOWN)) {
        // Down is allowed until the last line is the third in view: with lineIndex 4, firstLine
        // can reach 2.
        if (firstLine <= lineIndex - 3) {
            firstLine += 1;
            pageMode = SCROLLING_DOWN;
        }
    }
}

// Moves SCROLL_STEP pixels per update toward the target offset, then snaps to it and returns to
// WAITING, the only mode that scrolls up.
void DialoguePanel::scrollUp()
{
    const int32_t target = firstLine * LINE_PITCH;
    if (scrollOffset > target) {
        scrollOffset -= SCROLL_STEP;
    } else {
        scrollOffset = target;
        pageMode = WAITING;
    }
}

void DialoguePanel::scrollDown()
{
    const int32_t target = firstLine * LINE_PITCH;
    if (scrollOffset < target) {
        scrollOffset += SCROLL_STEP;
    } else {
        scrollOffset = target;
        // A scroll started while typing goes back to typing; one started from WAITING waits again.
        pageMode = pageTyped ? WAITING : TYPING;
    }
}

// Precondition: currentPage is set. Lines after lineIndex are not yet typed and are left out; the
// views point into the page's strings, so they last until the pages are deleted.
void DialoguePanel::visibleLines(std::vector<DialogueText::Line>& out) const
{
    out.clear();
    const int32_t lineCount = static_cast<int32_t>(currentPage->lines.size());
    // At rest only the LINES_IN_VIEW lines from firstLine are listed. While scrolling, every typed
    // line is listed, so lines moving through the edges stay drawn, cut by the text bitmap.
    const bool atRest = pageMode == TYPING || pageMode == WAITING;
    for (int32_t i = 0; i <= lineIndex && i < lineCount; ++i) {
        if (atRest && (i < firstLine || i > firstLine + LINES_IN_VIEW - 1))
            continue;
        std::string_view text = currentPage->lines[i];
        // The line being typed shows its first charIndex characters, clamped to its length; once
        // the page is typed every line shows whole.
        if (i == lineIndex && !pageTyped)
            text = text.substr(0, static_cast<size_t>(std::clamp<int32_t>(charIndex, 0, text.size())));
        out.push_back({LINE_PITCH * i - scrollOffset, text});
    }
}

// Reports each drawn part under its own id with a version key: 0 the mosaic, 1 the portrait, 2
// plus i the text line in slot i, 1000 the end marker. The union of their places is kept for draw.
void DialoguePanel::report(FrameChanges& changes)
{
    if (disabled)
        return;
    Scene* scene = Scene::instance();
    const uint64_t look = scene ? scene->lookRevision() : 0;
    // The tiles by their places: while they stand still (two ticks in
    // three) they change nothing.
    PixelRect box;
    const uint64_t tiles = mosaic->drawingVersion(box);
    changes.report(this, 0, box, {tiles, look, 0, 0});
    if (BITMAP* picture = portraitShown() ? portrait.get() : nullptr) {
        const PixelRect at{PORTRAIT_X, PORTRAIT_Y, picture->w, picture->h};
        // The bitmap's address is part of the key, so a portrait from a new datafile counts as a
        // change.
        changes.report(this, 1, at, {look, reinterpret_cast<uintptr_t>(picture), 0, 0});
        box = united(box, at);
    }
    if (textShown()) {
        // Each line of text by its words, cut to the text's bitmap: typing
        // changes one line's band.
        visibleLines(reportLines_);
        // One pixel added for the shadow drawn one row lower.
        const int h = text_height(textFont()) + 1;
        const int textW = textBitmap->w, textH = textBitmap->h;
        // The slots only grow, so a slot's version keeps counting across frames that show fewer
        // lines.
        if (lineTexts_.size() < reportLines_.size()) {
            lineTexts_.resize(reportLines_.size());
            lineVersions_.resize(reportLines_.size());
        }
        for (size_t i = 0; i < reportLines_.size(); ++i) {
            const DialogueText::Line& line = reportLines_[i];
            // A slot's version moves only when its words differ; a line that merely moves is
            // caught by its y in the key.
            if (lineTexts_[i] != line.text) {
                lineTexts_[i].assign(line.text);
                ++lineVersions_[i];
            }
            // The band is cut to the bitmap's rows: e.g. a 21-pixel band at y 84 reports rows 84
            // to 89 of the 90.
            const int top = std::max(line.y, 0), bottom = std::min(line.y + h, textH);
            if (top < bottom)
                changes.report(this, 2 + static_cast<int>(i), PixelRect{TEXT_X, TEXT_Y + top, textW, bottom - top},
                               {lineVersions_[i], look, static_cast<uint64_t>(line.y), 0});
        }
        box = united(box, PixelRect{TEXT_X, TEXT_Y, textW, textH});
        if (pageTyped) {
            // Allegro's rectfill covers both corners, so the square is 21 by 21.
            const PixelRect mark{MARKER_LEFT, MARKER_TOP, MARKER_RIGHT - MARKER_LEFT + 1,
                                 MARKER_BOTTOM - MARKER_TOP + 1};
            changes.report(this, 1000, mark, {look, 0, 0, 0});
            box = united(box, mark);
        }
    }
    reportedBox_ = box;
}

void DialoguePanel::draw(BITMAP* target)
{
    if (disabled || !visible || !target)
        return;
    // On a kept frame, only over the changed places that cross the box, in
    // one pass cut to their bounds: every pixel the box sets it sets alike
    // whatever lies under it, and any change of its own drawing was
    // reported, so what it draws again outside those places is what the
    // frame already holds there.
    Scene* scene = Scene::instance();
    // A non-null changes record means the frame is kept from the last one.
    if (const FrameChanges* changes = scene ? scene->changesOn(target) : nullptr) {
        const ChangeRect within = changes->boundsCrossing(reportedBox_);
        if (within.empty())
            return;
        ClipTo clip(target);
        clip.set(within);
        mosaic->draw(target);
        drawOverMosaic(target);
        return;
    }
    // A whole frame: everything is drawn.
    mosaic->draw(target);
    drawOverMosaic(target);
}

// The portrait is drawn while assembling too, the text and marker only while SHOWING.
void DialoguePanel::drawOverMosaic(BITMAP* target)
{
    Scene* scene = Scene::instance();
    const bool cached = scene && scene->frameCaches();
    if (portraitShown())
        drawPicture(target, portrait.get(), PORTRAIT_X, PORTRAIT_Y);
    if (!textShown())
        return;

    FONT* f = textFont();
    // Pale yellow on an almost black shadow: it reads at a glance over the
    // box's deep blue tiles.
    const int shadow = colour(Colour::ALMOST_BLACK);
    const int ink = colour(Colour::PALE_YELLOW);
    bool textKept = false;
    // The cached DialogueText is used only with frame caches on and both bitmaps 8-bit memory
    // ones; otherwise, or if it declines, the text is drawn into textBitmap each time.
    if (cached && isMemory8(target) && isMemory8(textBitmap)) {
        const uint64_t look = scene->lookRevision();
        // Rebuilt when never made or when shown_ or the Scene's look has moved since the last
        // rebuild; show itself draws only the new characters when just the last line grew.
        if (!textReady_ || textShown_ != shown_.value() || textLook_ != look) {
            visibleLines(lines_);
            textReady_ = text_.show(textBitmap->w, textBitmap->h, f, scene->datafileGeneration(), TEXT_LEFT, shadow,
                                    ink, lines_);
            textShown_ = shown_.value();
            textLook_ = look;
        }
        textKept = textReady_ && text_.drawOn(target, TEXT_X, TEXT_Y);
    }
    if (!textKept) {
        visibleLines(lines_);
        // Index 0 is what draw_sprite skips in an 8-bit bitmap, so the clear leaves only the text
        // to lay over the mosaic.
        clear_to_color(textBitmap, 0);
        for (const DialogueText::Line& line : lines_)
            drawShadowedText(textBitmap, f, std::string(line.text).c_str(), TEXT_LEFT, line.y, shadow, ink);
        draw_sprite(target, textBitmap, TEXT_X, TEXT_Y);
    }

    // The end-of-page square: outlinedRectOn8 is tried with caches on, and when it returns false
    // or caches are off, rectfill and rect draw the fill and its outline.
    if (pageTyped &&
        !(cached && outlinedRectOn8(target, MARKER_LEFT, MARKER_TOP, MARKER_RIGHT, MARKER_BOTTOM, ink, shadow))) {
        rectfill(target, MARKER_LEFT, MARKER_TOP, MARKER_RIGHT, MARKER_BOTTOM, ink);
        rect(target, MARKER_LEFT, MARKER_TOP, MARKER_RIGHT, MARKER_BOTTOM, shadow);
    }
}

// Reads the section's keyword and value; any value but NO enables the box and the rest of the
// stream becomes the script.
void DialoguePanel::load(std::istream& in)
{
    std::string keyword, value;
    textio::readWord(in, keyword);
    textio::readWord(in, value);
    if (value == "NO") {
        disabled = true;
        return;
    }
    disabled = false;
    std::string script;
    // With the stream failed the script stays empty, so no page is kept and open returns false.
    if (in)
        script.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    parse(script);
}

void DialoguePanel::save(std::ostream& out, int32_t /*indent*/)
{
    // What load reads back: NO, or YES then the pages as toText gives them with plain line ends;
    // indent is unused.
    out << "\nDIALOGUE= ";
    if (disabled) {
        out << "NO ";
        return;
    }
    out << "YES \n" << toText(false);
}

// Lines of a page are joined by eol and the page ends with ';' and eol, e.g. pages [Hi there] and
// [A, B] give "Hi there;\nA\nB;\n". Pages without lines are skipped.
std::string DialoguePanel::toText(bool crlf) const
{
    const char* eol = crlf ? "\r\n" : "\n";
    std::string text;
    for (const DialoguePage* p : pages) {
        if (p->lines.empty())
            continue;
        for (size_t i = 0; i < p->lines.size(); ++i) {
            if (i > 0)
                text += eol;
            text += p->lines[i];
        }
        text += ';';
        text += eol;
    }
    return text;
}

// Words are split at separators and joined into a line while text_length of the line stays under
// WRAP_WIDTH in the current font. A separator acts only when it ends a word, so runs of separators
// count as one; toText puts ';' straight after a page's last word, where it acts.
void DialoguePanel::parse(const std::string& script)
{
    deletePages();
    changed();
    FONT* f = textFont();

    auto* page = new DialoguePage();
    std::string line, word;
    bool inWord = false;

    auto endWord = [&](char c) {
        const std::string candidate = line + " " + word;
        if (text_length(f, candidate.c_str()) < WRAP_WIDTH) {
            line = line.empty() ? word : line + " " + word;
            word.clear();
            if (isLineBreak(c)) {
                page->lines.push_back(line);
                line.clear();
            }
        } else {
            // The word does not fit: it begins the next line. A word wider
            // than the whole line starts it with nothing before it; no empty
            // line is left behind, which the script's text would not keep.
            if (!line.empty())
                page->lines.push_back(line);
            line = word;
            word.clear();
        }
        // ';' closes the page; the page always holds at least the line just ended, since a word
        // ended here.
        if (c == ';') {
            if (!line.empty()) {
                page->lines.push_back(line);
                line.clear();
            }
            pages.push_back(page);
            page = new DialoguePage();
        }
        inWord = false;
    };

    for (char c : script) {
        if (!isSeparator(c)) {
            word += c;
            inWord = true;
        } else if (inWord) {
            endWord(c);
        }
    }

    // Text ending inside a word is ended as if by ';', which keeps that page and leaves a fresh
    // empty page to delete; e.g. "Hello world" gives one page.
    if (inWord) {
        endWord(';');
        delete page;
    } else {
        if (!line.empty())
            page->lines.push_back(line);
        if (!page->lines.empty())
            pages.push_back(page);
        else
            delete page;
    }
}
