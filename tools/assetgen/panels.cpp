// The panels' pictures: the tilt counter's plate and its digit font, and the
// hero's portrait for the dialogue box. All go into the areas' datafile.

#include "assetgen.h"

namespace {

using namespace assetgen;

constexpr const char* kDatafile = "game.dat";

// The tilt counter's plate. Its right edge stands at screen x 630, so with a
// width of 100 the two digit windows sit under the digits' centres at screen
// x 560 and 597 (local x 30 and 67).
BITMAP* tiltPlate()
{
    const int w = 100, h = 26;
    BITMAP* b = create_bitmap_ex(8, w, h);
    clear_to_color(b, 0);

    const int body = pal::shade(pal::SKY, 3);
    const int rim = pal::shade(pal::SKY, 10);
    const int shine = pal::shade(pal::SKY, 7);
    // A plate with cut corners hanging from the top edge.
    rectfill(b, 0, 0, w - 1, h - 4, body);
    rectfill(b, 3, h - 4, w - 4, h - 1, body);
    line(b, 0, 0, 0, h - 4, rim);
    line(b, w - 1, 0, w - 1, h - 4, rim);
    line(b, 0, h - 4, 3, h - 1, rim);
    line(b, w - 1, h - 4, w - 4, h - 1, rim);
    line(b, 3, h - 1, w - 4, h - 1, rim);
    line(b, 1, 0, w - 2, 0, shine);

    // Two recessed windows for the digits.
    const int glass = pal::shade(pal::GREY, 1);
    const int edge = pal::shade(pal::GREY, 7);
    for (int cx : {30, 67}) {
        rectfill(b, cx - 10, 1, cx + 10, 22, glass);
        rect(b, cx - 11, 0, cx + 11, 23, edge);
        line(b, cx - 10, 22, cx + 10, 22, pal::shade(pal::GREY, 4));
    }

    // Left: a tilted block; right: the four push directions.
    const int block = pal::shade(pal::ORANGE, 11);
    const int blockDark = pal::shade(pal::ORANGE, 6);
    int diamond[8] = {9, 5, 15, 11, 9, 17, 3, 11};
    polygon(b, 4, diamond, block);
    line(b, 9, 17, 15, 11, blockDark);
    line(b, 3, 11, 9, 17, blockDark);

    const int arrow = pal::shade(pal::YELLOW, 12);
    const int ax = 89, ay = 11;
    int up[6] = {ax, ay - 8, ax - 3, ay - 4, ax + 3, ay - 4};
    int down[6] = {ax, ay + 8, ax - 3, ay + 4, ax + 3, ay + 4};
    int left[6] = {ax - 8, ay, ax - 4, ay - 3, ax - 4, ay + 3};
    int right[6] = {ax + 8, ay, ax + 4, ay - 3, ax + 4, ay + 3};
    for (int* t : {up, down, left, right})
        polygon(b, 3, t, arrow);
    putpixel(b, ax, ay, arrow);
    return b;
}

// Seven-segment digits for the tilt counter's font, 12 x 20 cells.
void paintCounterGlyph(BITMAP* cell, int ch)
{
    // Segments a (top), b, c (right, top to bottom), d (bottom), e, f (left,
    // bottom to top), g (middle).
    static const unsigned char kDigits[10] = {
        0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F,
    };
    unsigned char seg = 0;
    if (ch >= '0' && ch <= '9')
        seg = kDigits[ch - '0'];
    else if (ch == '-')
        seg = 0x40;
    else
        return;

    const int l = 1, r = 9, top = 1, mid = 9, bottom = 17;
    auto horizontal = [&](int y) { rectfill(cell, l + 1, y, r, y + 1, 1); };
    auto vertical = [&](int x, int y0, int y1) { rectfill(cell, x, y0, x + 1, y1, 1); };
    if (seg & 0x01)
        horizontal(top);
    if (seg & 0x02)
        vertical(r, top + 1, mid);
    if (seg & 0x04)
        vertical(r, mid + 1, bottom);
    if (seg & 0x08)
        horizontal(bottom);
    if (seg & 0x10)
        vertical(l, mid + 1, bottom);
    if (seg & 0x20)
        vertical(l, top + 1, mid);
    if (seg & 0x40)
        horizontal(mid);
}

// The hero's portrait: head and shoulders in a frame, 72 x 80. The dialogue
// box draws it at (47, 32), left of the text.
BITMAP* heroProfile()
{
    const int w = 72, h = 80;
    BITMAP* b = create_bitmap_ex(8, w, h);
    clear_to_color(b, 0);

    const int frame = pal::shade(pal::SAND, 11);
    const int frameDark = pal::shade(pal::VIOLET, 0);
    const int sky = pal::shade(pal::SKY, 6);
    rectfill(b, 2, 2, w - 3, h - 3, sky);
    for (int y = 2; y < h - 3; y += 2) // a soft backdrop gradient
        hline(b, 3, y, w - 4, pal::shade(pal::SKY, 4 + 5 * y / h));

    // Shoulders in Pell's teal tunic with a collar, lit from the left.
    const int tunic = pal::shade(pal::TEAL, 9);
    const int tunicLight = pal::shade(pal::TEAL, 13);
    ellipsefill(b, 36, 82, 30, 20, tunic);
    ellipsefill(b, 48, 84, 14, 16, pal::shade(pal::TEAL, 6));
    ellipse(b, 36, 82, 30, 20, pal::shade(pal::VIOLET, 0));
    int collar[6] = {28, 62, 44, 62, 36, 72};
    polygon(b, 3, collar, tunicLight);

    // Head: hair behind, face, hair fringe, eyes, nose and mouth.
    const int skin = pal::shade(pal::SAND, 13);
    const int skinShade = pal::shade(pal::SAND, 9);
    const int hair = pal::shade(pal::BROWN, 6);
    const int hairLight = pal::shade(pal::BROWN, 9);
    rectfill(b, 31, 52, 41, 62, skinShade); // neck
    circlefill(b, 36, 34, 21, hair);
    ellipsefill(b, 36, 38, 16, 19, skin);
    arc(b, 36, 38, itofix(150), itofix(230), 16, skinShade);
    for (int i = 0; i < 5; ++i) { // fringe
        int x = 22 + i * 7;
        int tri[6] = {x, 18, x + 9, 18, x + 4, 28 - (i % 2) * 3};
        polygon(b, 3, tri, hair);
    }
    arc(b, 36, 34, itofix(20), itofix(110), 19, hairLight);

    const int eyeWhite = pal::WHITE;
    const int iris = pal::shade(pal::VIOLET, 1);
    for (int ex : {29, 43}) {
        ellipsefill(b, ex, 38, 4, 3, eyeWhite);
        circlefill(b, ex, 38, 2, iris);
        putpixel(b, ex + 1, 37, eyeWhite);
        hline(b, ex - 4, 33, ex + 4, hair); // brows
    }
    line(b, 36, 40, 34, 46, skinShade);
    hline(b, 34, 46, 37, skinShade);
    arc(b, 36, 45, itofix(160), itofix(224), 6, pal::shade(pal::RED, 7));
    ellipsefill(b, 27, 45, 3, 2, pal::shade(pal::PINK, 10)); // cheeks
    ellipsefill(b, 45, 45, 3, 2, pal::shade(pal::PINK, 10));

    // The frame.
    rect(b, 0, 0, w - 1, h - 1, frameDark);
    rect(b, 1, 1, w - 2, h - 2, frame);
    rect(b, 2, 2, w - 3, h - 3, frameDark);
    return b;
}

void producePanels(Sink& sink)
{
    BITMAP* plate = tiltPlate();
    sink.bitmap(kDatafile, "TILT_PANEL", plate);
    destroy_bitmap(plate);

    BITMAP* grid = fontGrid(12, 20, paintCounterGlyph);
    sink.font(kDatafile, "TILT_PANEL_FONT", grid);
    destroy_bitmap(grid);

    BITMAP* profile = heroProfile();
    sink.bitmap(kDatafile, "HERO_PROFILE_01", profile);
    destroy_bitmap(profile);
}

} // namespace

ASSETGEN_PRODUCER("panels", producePanels);
