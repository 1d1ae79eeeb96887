/*
 * Records text and box calls as ops and replays them in order, either straight onto the bitmap or
 * through a KeptLayer whose key is built from the ops themselves.
 */
#include "editor/recorded_texts.h"

#include <allegro.h>

#include <cstdarg>

namespace {

// What textprintf_ex formats into before it draws.
constexpr int TEXT_BUFFER = 512;

} // namespace

void RecordedTexts::text(Align align, int x, int y, int colour, const std::string& s)
{
    ops_.push_back({true, static_cast<int32_t>(align), x, y, 0, 0, colour, s});
}

void RecordedTexts::textf(Align align, int x, int y, int colour, const char* format, ...)
{
    char buf[TEXT_BUFFER];
    va_list args;
    va_start(args, format);
    // uvszprintf cuts the result to TEXT_BUFFER bytes, so a longer text is recorded shortened, as
    // textprintf_ex would draw it.
    uvszprintf(buf, sizeof buf, format, args);
    va_end(args);
    ops_.push_back({true, static_cast<int32_t>(align), x, y, 0, 0, colour, buf});
}

void RecordedTexts::box(int x1, int y1, int x2, int y2, int colour)
{
    ops_.push_back({false, 0, x1, y1, x2, y2, colour, std::string()});
}

void RecordedTexts::paint(BITMAP* target) const
{
    for (const Op& op : ops_) {
        if (!op.isText)
            rect(target, op.x1, op.y1, op.x2, op.y2, op.colour);
        else if (op.align == static_cast<int32_t>(Align::RIGHT))
            textout_right_ex(target, font, op.text.c_str(), op.x1, op.y1, op.colour, -1);
        else
            textout_ex(target, font, op.text.c_str(), op.x1, op.y1, op.colour, -1);
    }
}

void RecordedTexts::drawOn(BITMAP* target, KeptLayer& layer)
{
    // When KeptLayer::keeps refuses the target, the ops are painted directly and no key is built.
    if (!KeptLayer::keeps(target)) {
        paint(target);
        return;
    }
    key_.clear();
    pushKey(key_, font);
    for (const Op& op : ops_) {
        // Each op becomes eight ints followed by one int per text byte; the length comes before
        // the bytes, so records that differ only in where a text ends give different keys.
        key_.insert(key_.end(),
                    {op.isText, op.align, op.x1, op.y1, op.x2, op.y2, op.colour, static_cast<int32_t>(op.text.size())});
        for (char c : op.text)
            key_.push_back(static_cast<unsigned char>(c));
    }
    layer.draw(target, key_, [this](BITMAP* t) { paint(t); });
}
