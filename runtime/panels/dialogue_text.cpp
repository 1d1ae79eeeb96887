/*
 * Keeps the dialogue text in an 8-bit bitmap between frames. show redraws it whole only when its
 * size, font, datafile generation, left edge, colours or lines differ; when only the last line
 * grew, it draws just the new characters after the old ones. After each drawing, scan widens per
 * row the span of columns holding nonzero pixels, and drawOn copies only those spans onto an 8-bit
 * memory target within its clip rectangle. drawOn does nothing until a show has made the bitmap
 * and drawn it whole.
 */
#include "runtime/panels/dialogue_text.h"

#include "runtime/scene/masked_copy.h"

#include <algorithm>
#include <cstring>

namespace {

// Every byte below 128: one character per byte in the text formats the game
// can run with, so a prefix of bytes is a prefix of characters.
bool plainAscii(std::string_view s)
{
    for (unsigned char c : s)
        if (c >= 0x80)
            return false;
    return true;
}

// With UTF-8 or ASCII in use, a byte prefix of plain ASCII text is a character prefix, so the
// width of the old bytes gives where the new characters start.
bool byteWiseFormat()
{
    const int f = get_uformat();
    return f == U_UTF8 || f == U_ASCII;
}

} // namespace

DialogueText::~DialogueText()
{
    if (bitmap_)
        destroy_bitmap(bitmap_);
}

void drawShadowedText(BITMAP* bmp, FONT* f, const char* text, int x, int y, int shadow, int ink)
{
    // The shadow goes first so the ink lands over it; background -1 leaves the pixels around the
    // glyphs as they were.
    textout_ex(bmp, f, text, x + 1, y + 1, shadow, -1);
    textout_ex(bmp, f, text, x, y, ink, -1);
}

void DialogueText::drawLine(const char* text, int x, int y) const
{
    drawShadowedText(bitmap_, font_, text, x, y, shadow_, ink_);
}

bool DialogueText::show(int w, int h, FONT* f, uint32_t generation, int x, int shadow, int ink,
                        const std::vector<Line>& lines)
{
    // A new size needs a new bitmap, and valid_ cleared forces the whole drawing below.
    if (!bitmap_ || bitmap_->w != w || bitmap_->h != h) {
        if (bitmap_)
            destroy_bitmap(bitmap_);
        // A zero or negative size makes no bitmap and show returns false.
        bitmap_ = w > 0 && h > 0 ? create_bitmap_ex(8, w, h) : nullptr;
        valid_ = false;
        if (!bitmap_)
            return false;
    }
    BITMAP* bmp = bitmap_;
    // Any change of font, generation, left edge or colours draws everything again.
    const bool sameSetting =
        valid_ && font_ == f && generation_ == generation && x_ == x && shadow_ == shadow && ink_ == ink;
    if (sameSetting && drawn_.size() == lines.size()) {
        size_t same = 0;
        // same counts the leading lines unchanged in place and text.
        while (same < lines.size() && drawn_[same].y == lines[same].y && drawn_[same].text == lines[same].text)
            ++same;
        if (same == lines.size())
            return true; // nothing changed
        // Only the last line grew: draw its new characters.
        const size_t last = lines.size() - 1;
        const Line& now = lines[last];
        const Drawn& before = drawn_[last];
        if (same == last && now.y == before.y && now.text.size() > before.text.size() &&
            now.text.compare(0, before.text.size(), before.text) == 0 && plainAscii(now.text) && byteWiseFormat()) {
            const std::string suffix(now.text.substr(before.text.size()));
            // e.g. x 110 and old text 24 pixels wide: the new characters start at 134.
            const int from = x + text_length(f, before.text.c_str());
            drawLine(suffix.c_str(), from, now.y);
            // One column more covers the shadow's offset.
            scan(from, from + text_length(f, suffix.c_str()) + 1);
            drawn_[last].text.assign(now.text.data(), now.text.size());
            ++appends_;
            return true;
        }
    }

    // Everything again.
    font_ = f;
    generation_ = generation;
    x_ = x;
    shadow_ = shadow;
    ink_ = ink;
    // One byte per pixel in this 8-bit bitmap, so a memset of w bytes clears a row.
    for (int y = 0; y < bmp->h; ++y)
        std::memset(bmp->line[y], 0, bmp->w);
    drawn_.resize(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        drawn_[i].y = lines[i].y;
        drawn_[i].text.assign(lines[i].text.data(), lines[i].text.size());
        drawLine(drawn_[i].text.c_str(), x, lines[i].y);
    }
    // The spans are emptied before the full scan so no column from old text remains.
    spans_.assign(bmp->h, Span{});
    scan(0, bmp->w);
    valid_ = true;
    ++fullDraws_;
    return true;
}

// Widens each row's span by what lies between columns left and right.
void DialogueText::scan(int left, int right)
{
    const BITMAP* bmp = bitmap_;
    left = std::max(left, 0);
    right = std::min(right, bmp->w);
    if (left >= right)
        return;
    for (int y = 0; y < bmp->h; ++y) {
        const uint8_t* row = bmp->line[y];
        int a = left;
        // a is the first nonzero column; a row with none keeps its span.
        while (a < right && !row[a])
            ++a;
        if (a == right)
            continue;
        int b = right;
        // Walking back from right stops at a at the latest, since row[a] is nonzero.
        while (!row[b - 1])
            --b;
        Span& s = spans_[y];
        // An empty span (first not below end, as in the default 0, 0) is set outright rather than
        // widened from column 0.
        if (s.first >= s.end) {
            s.first = a;
            s.end = b;
        } else {
            s.first = std::min(s.first, a);
            s.end = std::max(s.end, b);
        }
    }
}

bool DialogueText::drawOn(BITMAP* target, int x, int y) const
{
    const BITMAP* bmp = bitmap_;
    if (!isMemory8(target) || !valid_ || !bmp)
        return false;
    const RasterClip clip = rasterClipOf(target);
    const int left = clip.left, top = clip.top, right = clip.right, bottom = clip.bottom;
    // The bitmap's rows that land inside the clip, computed in long long so the sums stay exact.
    const long long r0 = std::max<long long>(0, static_cast<long long>(top) - y);
    const long long r1 = std::min<long long>(bmp->h, static_cast<long long>(bottom) - y);
    for (long long r = r0; r < r1; ++r) {
        const long long ty = static_cast<long long>(y) + r;
        const Span& s = spans_[r];
        // The row's span cut to the clip; rows whose span lies outside are passed over.
        const long long x0 = std::max<long long>(static_cast<long long>(x) + s.first, left);
        const long long x1 = std::min<long long>(static_cast<long long>(x) + s.end, right);
        if (x0 >= x1)
            continue;
        // The row as Allegro hands it out for writing.
        auto* row = reinterpret_cast<uint8_t*>(bmp_write_line(target, static_cast<int>(ty)));
        // Source column x0 - x of the bitmap meets target column x0.
        copyNonZero(row + x0, bmp->line[r] + (x0 - x), static_cast<int>(x1 - x0));
    }
    return true;
}
