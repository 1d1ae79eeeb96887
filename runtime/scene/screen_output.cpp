#include "runtime/scene/screen_output.h"

#include <algorithm>
#include <cstring>

#include "runtime/scene/frame_check.h"
#include "runtime/scene/masked_copy.h"

ScreenOutput::~ScreenOutput() = default;

namespace {

// The frame is compared in strips of this many rows, each strip in blocks of
// this many columns; each run of differing blocks of a strip is one copy,
// which grows down while the strips below differ in the same blocks.
constexpr int kStripRows = 16;
constexpr int kBlockColumns = 32;

// Whether n bytes at a and b differ: the exclusive or of their words, 8
// bytes at a time, any of it not 0 (the compiler may join the words into
// vectors; nothing goes through memory on the way).
bool differ(const uint8_t* a, const uint8_t* b, int n)
{
    uint64_t any = 0;
    if (n >= kBlockColumns) {
        for (int k = 0; k < kBlockColumns; k += 8) {
            uint64_t x, y;
            std::memcpy(&x, a + k, 8);
            std::memcpy(&y, b + k, 8);
            any |= x ^ y;
        }
        return any != 0;
    }
    // A block cut short (a changed place ends within it): its words, then
    // the bytes left.
    int k = 0;
    for (; k + 8 <= n; k += 8) {
        uint64_t x, y;
        std::memcpy(&x, a + k, 8);
        std::memcpy(&y, b + k, 8);
        any |= x ^ y;
    }
    return any != 0 || (k < n && std::memcmp(a + k, b + k, static_cast<size_t>(n - k)) != 0);
}

} // namespace

AllegroScreenOutput::AllegroScreenOutput(BITMAP* target) : target_(target) {}

AllegroScreenOutput::~AllegroScreenOutput()
{
    if (shown_ && shown_ != target_)
        destroy_bitmap(shown_);
}

void AllegroScreenOutput::show(BITMAP* backBuffer, int w, int h)
{
    BITMAP* to = target_ ? target_ : screen;
    if (!to || !backBuffer)
        return;
    w = std::min({w, backBuffer->w, to->w});
    h = std::min({h, backBuffer->h, to->h});
    if (w <= 0 || h <= 0)
        return;
    if (!shown_ || w != shownW_ || h != shownH_) {
        // Nothing known of what the screen holds: all of it.
        if (shown_ && shown_ != target_)
            destroy_bitmap(shown_);
        shown_ = target_ ? target_ : create_bitmap_ex(8, w, h);
        shownW_ = w;
        shownH_ = h;
        copyBand(backBuffer, to, 0, 0, w - 1, h - 1);
        return;
    }
    copyDiffering(backBuffer, to, 0, 0, w, h);
}

void AllegroScreenOutput::copyDiffering(BITMAP* backBuffer, BITMAP* to, int left, int top0, int right, int bottom0)
{
    const int w = right - left, h = bottom0;
    if (w <= 0 || top0 >= h)
        return;
    const int blocks = (w + kBlockColumns - 1) / kBlockColumns;
    // Block k of a strip differs when bit k % 64 of differs_[k / 64] is set.
    const int words = (blocks + 63) / 64;
    differs_.assign(static_cast<size_t>(words), 0);
    open_.clear();
    for (int top = top0; top < h; top += kStripRows) {
        const int bottom = std::min(top + kStripRows, h);
        // Which blocks of the strip differ from the frame shown last (each
        // row's bits made in a local word, which nothing else can alias).
        std::fill(differs_.begin(), differs_.end(), 0);
        bool any = false;
        // A wide row is first compared whole, which is quicker where most
        // rows are the same; a narrow one (a changed place) block by block.
        const bool wide = w >= 4 * kBlockColumns;
        // Up to 64 blocks (every frame of the game): the strip's bits in a
        // local word, and its rows looked at only until every block differs.
        const uint64_t full = blocks >= 64 ? ~0ull : (1ull << blocks) - 1;
        uint64_t strip = 0;
        for (int y = top; y < bottom && !(words == 1 && strip == full); ++y) {
            const uint8_t* a = backBuffer->line[y] + left;
            const uint8_t* b = shown_->line[y] + left;
            if (wide && std::memcmp(a, b, static_cast<size_t>(w)) == 0)
                continue;
            any = true;
            if (words == 1) {
                uint64_t bits = 0;
                for (int k = 0; k < blocks; ++k) {
                    const int x = k * kBlockColumns;
                    bits |= static_cast<uint64_t>(differ(a + x, b + x, std::min(kBlockColumns, w - x))) << k;
                }
                strip |= bits;
                continue;
            }
            for (int word = 0; word < words; ++word) {
                uint64_t bits = 0;
                const int first = word * 64, end = std::min(blocks, first + 64);
                for (int k = first; k < end; ++k) {
                    const int x = k * kBlockColumns;
                    bits |= static_cast<uint64_t>(differ(a + x, b + x, std::min(kBlockColumns, w - x))) << (k - first);
                }
                differs_[static_cast<size_t>(word)] |= bits;
            }
        }
        if (words == 1)
            differs_[0] = strip;
        // Each run of differing blocks extends the copy above it that has
        // the same columns, or begins one; copies left behind are made.
        std::vector<Rect>& next = next_;
        next.clear();
        if (any) {
            const auto differs = [this](int k) { return (differs_[static_cast<size_t>(k / 64)] >> (k % 64)) & 1; };
            for (int k = 0; k < blocks;) {
                if (!differs(k)) {
                    ++k;
                    continue;
                }
                int end = k + 1;
                while (end < blocks && differs(end))
                    ++end;
                const int l = left + k * kBlockColumns, r = left + std::min(end * kBlockColumns, w);
                Rect rect{l, top, r, bottom};
                for (Rect& o : open_)
                    if (o.left == l && o.right == r && o.bottom == top) {
                        rect.top = o.top;
                        o.bottom = -1; // carried on
                    }
                next.push_back(rect);
                k = end;
            }
        }
        for (const Rect& o : open_)
            if (o.bottom >= 0)
                copyBand(backBuffer, to, o.left, o.top, o.right - 1, o.bottom - 1);
        open_.swap(next);
    }
    for (const Rect& o : open_)
        copyBand(backBuffer, to, o.left, o.top, o.right - 1, o.bottom - 1);
}

void AllegroScreenOutput::showChanged(BITMAP* backBuffer, int w, int h, const std::vector<ChangeRect>* changed)
{
    BITMAP* to = target_ ? target_ : screen;
    if (!changed || !to || !backBuffer || !shown_ || std::min({w, backBuffer->w, to->w}) != shownW_ ||
        std::min({h, backBuffer->h, to->h}) != shownH_) {
        show(backBuffer, w, h);
        return;
    }
    for (const ChangeRect& r : *changed) {
        const int right = std::min(r.right, shownW_), bottom = std::min(r.bottom, shownH_);
        copyDiffering(backBuffer, to, r.left, r.top, right, bottom);
    }
    framecheck::compareShown(shown_, backBuffer);
}

// The band to the screen, and to the copy of it kept to compare with.
void AllegroScreenOutput::copyBand(BITMAP* backBuffer, BITMAP* to, int left, int top, int right, int bottom)
{
    const int bw = right - left + 1;
    const int bh = bottom - top + 1;
    if (bw <= 0 || bh <= 0)
        return;
    pixelsCopied_ += static_cast<uint64_t>(bw) * static_cast<uint64_t>(bh);
    if (!target_) {
        acquire_screen();
        blit(backBuffer, to, left, top, left, top, bw, bh);
        release_screen();
    } else if (isMemory8(to) && isMemory8(backBuffer)) {
        // A memory bitmap standing for the screen: its rows, as blit
        // copies them.
        copyRows(to, backBuffer, left, top, right + 1, bottom + 1);
    } else {
        blit(backBuffer, to, left, top, left, top, bw, bh);
    }
    if (shown_ && shown_ != to)
        copyRows(shown_, backBuffer, left, top, right + 1, bottom + 1);
}

void AllegroScreenOutput::setPalette(const RGB* pal)
{
    if (pal)
        set_palette(pal);
}

void AllegroScreenOutput::fadeIn(const RGB* pal, int speed)
{
    if (pal)
        fade_in(pal, speed);
}

void AllegroScreenOutput::fadeOut(int speed) { fade_out(speed); }

void RecordingScreenOutput::show(BITMAP*, int, int)
{
    calls.push_back("show");
    ++shows;
}

void RecordingScreenOutput::setPalette(const RGB* pal)
{
    calls.push_back("setPalette");
    if (pal)
        std::memcpy(screenPalette, pal, sizeof(PALETTE));
}

void RecordingScreenOutput::fadeIn(const RGB* pal, int speed)
{
    calls.push_back("fadeIn " + std::to_string(speed));
    if (pal)
        std::memcpy(screenPalette, pal, sizeof(PALETTE));
}

void RecordingScreenOutput::fadeOut(int speed)
{
    calls.push_back("fadeOut " + std::to_string(speed));
    std::memset(screenPalette, 0, sizeof(PALETTE));
}
