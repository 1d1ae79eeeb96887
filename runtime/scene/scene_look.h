#pragma once

#include <allegro.h>

#include <cstdint>
#include <map>
#include <string>

#include "runtime/core/revision.h"
#include "runtime/scene/flipped_picture.h"

constexpr int REFERENCE_COLOUR_COUNT = 22;
// The reference colours by name, in the order of REFERENCE_COLOURS.
enum class Colour : int {
    WHITE = 0,
    BLACK,
    GREY,
    RED,
    PINK,
    YELLOW,
    ORANGE,
    BLUE,
    GREEN,
    VIOLET,
    CYAN,
    BROWN,
    YELLOW_GREEN,
    DARK_BROWN,
    DARK_RED,
    LIGHT_BLUE,
    BLUE_GREY,
    NEAR_BLACK,
    LIGHT_GREY,
    ALMOST_BLACK,
    DARK_BLUE,
    PALE_YELLOW
};
// The 22 fixed colours (red, green, blue on Allegro's 0..63 scale) that every
// line, box and text takes its colour from through Scene::colour.
extern const int REFERENCE_COLOURS[REFERENCE_COLOUR_COUNT][3];

// What every drawing takes its pictures, colours and letters from: the
// datafile in use (loaded from data/ or lent by the caller), the palette with
// the colour table matched to it, and the font; and the mirrored copies of
// the datafile's pictures. The Scene holds one (see Scene::lookRevision).
class SceneLook {
public:
    SceneLook() = default;
    // Unloads a datafile it loaded.
    ~SceneLook();
    SceneLook(const SceneLook&) = delete;
    SceneLook& operator=(const SceneLook&) = delete;

    // ---- datafile
    // "data/<name>", checked whole before Allegro reads it; a refused or
    // missing file is told through filereport and leaves no datafile. The
    // datafile of that name already in use stays as it is.
    void load(const std::string& name);
    // Uses a datafile that the caller owns; it is never unloaded here. The
    // caller keeps it alive until another datafile is loaded, attach(nullptr,
    // "") is called or the look is destroyed.
    void attach(DATAFILE* data, const std::string& name);
    // No datafile from now on; a font or palette inside it falls back to
    // Allegro's font and the black palette first.
    void unload();
    DATAFILE* datafile() const { return datafile_; }
    // The name last asked for, loaded or not.
    const std::string& datafileName() const { return datafileName_; }
    // Changes whenever the datafile is loaded, attached or unloaded.
    uint32_t generation() const { return generation_; }
    // Number of objects in the datafile (0 when none).
    int count() const { return count_; }

    // ---- palette and colours
    RGB* palette() const { return palette_; }
    void setPalette(RGB* pal);
    // The palette object of that name in the datafile; false, and the one in
    // use kept, when the datafile holds none of that name. The colour table
    // is matched again either way.
    bool setPaletteByName(const std::string& name);
    // The palette entry nearest reference colour i; 0 out of range.
    int32_t colour(int i) const;

    // ---- font
    FONT* font() const { return font_; }
    // The font of every text from now on (null: Allegro's own).
    void setFont(FONT* f);
    // As setPaletteByName, for a font object.
    bool setFontByName(const std::string& name);
    // The font for every text: font(), or Allegro's built-in font.
    FONT* textFont() const;

    // ---- checked access to the datafile's objects
    // Position of the first object of the given type (DAT_BITMAP, DAT_PALETTE,
    // DAT_FONT, DAT_SAMPLE, DAT_MIDI) whose NAME equals name without regard to
    // case; -1 for the empty name, no datafile or no such object.
    int32_t indexByName(const char* name, int type) const;
    // The one checked accessor: the object's data, or null unless a datafile is
    // loaded, index is in range and the object has the given type.
    void* object(int index, int type) const;
    BITMAP* bitmapAt(int index) const;
    RGB* paletteAt(int index) const;
    FONT* fontAt(int index) const;
    SAMPLE* sampleAt(int index) const;
    MIDI* midiAt(int index) const;
    // Every bitmap's position with its name.
    std::map<int32_t, std::string> bitmapNameMap() const;

    // The datafile's pictures mirrored, one copy for each picture and flip
    // that the texture pieces draw; emptied whenever the datafile changes.
    FlippedPictures& flippedPictures() { return flipped_; }
    const FlippedPictures& flippedPictures() const { return flipped_; }

    // Advanced whenever the datafile, the palette with its colour table, or
    // the font changes.
    uint64_t revision() const { return revision_.value(); }

private:
    void rebuildColours();
    void datafileChanged();
    bool datafileHolds(const void* object) const;

    DATAFILE* datafile_ = nullptr;
    bool ownsDatafile_ = false;
    int count_ = 0;
    uint32_t generation_ = 0;
    std::string datafileName_;
    RGB* palette_ = black_palette;
    int32_t colours_[REFERENCE_COLOUR_COUNT] = {};
    FONT* font_ = nullptr;
    FlippedPictures flipped_;
    Revision revision_;
};

// Checked access to any datafile array (SceneLook's accessors use the same
// rules): the object's data when 0 <= index < its object count and the type
// matches, else null. Walks the array to its end marker.
void* datafileObjectIn(const DATAFILE* data, int index, int type);
// The first object of the type whose NAME matches without regard to case; -1 if none.
int32_t datafileIndexIn(const DATAFILE* data, const char* name, int type);
