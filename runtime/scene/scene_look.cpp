/*
 * Holds what drawings take their pictures, colours and font from. The datafile is either loaded
 * from data/ after a whole-file check or lent by the caller. A palette comes with a table giving
 * the nearest entry to each of the 22 reference colours, and there is a font. Every change to the
 * datafile, the colour table or the font advances revision_. A datafile change also bumps
 * generation_, recounts the objects and empties the mirrored pictures. unload moves the font and
 * palette off the datafile before it goes, since both may point into it.
 */
#include "runtime/scene/scene_look.h"

#include <cstdlib>
#include <strings.h>

#include "runtime/core/file_report.h"
#include "runtime/core/text_io.h"
#include "runtime/scene/datafile_check.h"

// Row c is what rebuildColours matches against the palette for colour(c), so the row order must
// follow the Colour enum.
const int REFERENCE_COLOURS[REFERENCE_COLOUR_COUNT][3] = {
    {63, 63, 63}, // 0 white
    {0, 0, 0},    // 1 black
    {32, 32, 32}, // 2 grey
    {63, 0, 0},   // 3 red
    {63, 0, 32},  // 4 pink
    {63, 63, 0},  // 5 yellow
    {63, 32, 0},  // 6 orange
    {0, 0, 63},   // 7 blue
    {0, 63, 0},   // 8 green
    {32, 0, 63},  // 9 violet
    {0, 63, 63},  // 10 cyan
    {32, 23, 0},  // 11 brown
    {47, 63, 0},  // 12 yellow green
    {28, 7, 0},   // 13 dark brown
    {28, 0, 0},   // 14 dark red
    {31, 31, 63}, // 15 light blue
    {20, 24, 28}, // 16 blue grey
    {10, 10, 10}, // 17 near black
    {45, 45, 45}, // 18 light grey
    {5, 5, 5},    // 19 almost black
    {0, 8, 16},   // 20 dark blue
    {63, 63, 21}, // 21 pale yellow
};

namespace {

const char* nameOf(const DATAFILE& object)
{
    const char* n = get_datafile_property(&object, DAT_NAME);
    // An object with no NAME property reads as the empty name, which datafileIndexIn refuses to
    // look up, so such objects are never found by name.
    return n ? n : "";
}

// Counts entries up to the DAT_END marker; 0 for a null datafile.
int countObjects(const DATAFILE* data)
{
    int n = 0;
    if (data)
        while (data[n].type != DAT_END)
            ++n;
    return n;
}

} // namespace

void* datafileObjectIn(const DATAFILE* data, int index, int type)
{
    if (!data || index < 0)
        return nullptr;
    // Walks the entries before index so that an index past the end marker gives null instead of
    // reading beyond the array.
    for (int i = 0; i < index; ++i)
        if (data[i].type == DAT_END)
            return nullptr;
    if (data[index].type == DAT_END || data[index].type != type)
        return nullptr;
    return data[index].dat;
}

int32_t datafileIndexIn(const DATAFILE* data, const char* name, int type)
{
    if (!data || !name || !*name)
        return -1;
    for (int i = 0; data[i].type != DAT_END; ++i)
        if (data[i].type == type && strcasecmp(nameOf(data[i]), name) == 0)
            return i;
    return -1;
}

SceneLook::~SceneLook() { unload(); }

// ------------------------------------------------------------------ datafile

bool SceneLook::datafileHolds(const void* object) const
{
    // Compares object with each entry's data pointer; unload uses it to tell whether the font or
    // palette lives inside the datafile.
    if (!datafile_ || !object)
        return false;
    for (int i = 0; i < count_; ++i)
        if (datafile_[i].dat == object)
            return true;
    return false;
}

void SceneLook::datafileChanged()
{
    count_ = countObjects(datafile_);
    ++generation_;
    revision_.advance();
    flipped_.clear();
}

void SceneLook::unload()
{
    if (!datafile_)
        return;
    // The font and palette may point into the datafile: fall back before it goes.
    const bool fontInside = datafileHolds(font_);
    const bool paletteInside = datafileHolds(palette_);
    if (ownsDatafile_)
        unload_datafile(datafile_);
    datafile_ = nullptr;
    ownsDatafile_ = false;
    // With datafile_ null, datafileChanged sets count_ to 0, so every checked accessor returns
    // null from here on.
    datafileChanged();
    if (fontInside)
        setFont(nullptr);
    if (paletteInside) {
        palette_ = black_palette;
        rebuildColours();
    }
}

void SceneLook::load(const std::string& name)
{
    // A different name drops the datafile in use; the same name finds it still there at the next
    // check and returns, so loading "a.dat" twice reads the file once.
    if (datafile_ && name != datafileName_)
        unload();
    if (datafile_)
        return;
    datafileName_ = name;
    const std::string path = "data/" + name;
    std::string why;
    if (!textio::isBareName(name)) {
        why = name.empty() ? "no datafile named" : "not a plain file name";
    } else if ((why = textio::notARegularFile(path)).empty()) {
        // Allegro's loader trusts every field: a damaged file is checked
        // whole first and then counts as one that cannot be loaded.
        if (!datafilecheck::checkDatafileFile(path, &why)) {
            why = "refused: " + why;
        } else if (DATAFILE* loaded = load_datafile(path.c_str())) {
            datafile_ = loaded;
            ownsDatafile_ = true;
            datafileChanged();
            return;
        } else {
            why = "Allegro could not load it";
        }
    }
    // Every failing path ends here with its reason, and datafile_ stays null.
    filereport::say("cannot load datafile", path, why);
}

void SceneLook::attach(DATAFILE* data, const std::string& name)
{
    // The current datafile goes first, owned or lent; with a null data the look ends with no
    // datafile but with the name recorded.
    unload();
    datafileName_ = name;
    if (!data)
        return;
    datafile_ = data;
    ownsDatafile_ = false;
    datafileChanged();
}

// ------------------------------------------------------ palette and colours

void SceneLook::rebuildColours()
{
    revision_.advance();
    // For each reference colour, picks the palette entry with the smallest sum of absolute red,
    // green and blue differences. Only a strictly smaller sum replaces the best, so ties keep the
    // lowest index. For example, against {32,32,32} the entry {30,30,30} sums 6 and {32,32,36}
    // sums 4, so the second wins.
    for (int c = 0; c < REFERENCE_COLOUR_COUNT; ++c) {
        // With no palette every reference colour maps to entry 0.
        if (!palette_) {
            colours_[c] = 0;
            continue;
        }
        int best = 0;
        int bestSum = 1 << 30;
        for (int j = 0; j < PAL_SIZE; ++j) {
            const int sum = std::abs(int(palette_[j].r) - REFERENCE_COLOURS[c][0]) +
                            std::abs(int(palette_[j].g) - REFERENCE_COLOURS[c][1]) +
                            std::abs(int(palette_[j].b) - REFERENCE_COLOURS[c][2]);
            if (sum < bestSum) {
                bestSum = sum;
                best = j;
            }
        }
        colours_[c] = best;
    }
}

void SceneLook::setPalette(RGB* pal)
{
    palette_ = pal;
    rebuildColours();
}

bool SceneLook::setPaletteByName(const std::string& name)
{
    RGB* found = paletteAt(indexByName(name.c_str(), DAT_PALETTE));
    if (found)
        palette_ = found;
    // Rebuilt even when no palette of that name is found, so the revision advances either way.
    rebuildColours();
    return found != nullptr;
}

int32_t SceneLook::colour(int i) const
{
    if (i < 0 || i >= REFERENCE_COLOUR_COUNT)
        return 0;
    return colours_[i];
}

// ---------------------------------------------------------------------- font

void SceneLook::setFont(FONT* f)
{
    // Setting the font already in use leaves the revision unchanged.
    if (f == font_)
        return;
    font_ = f;
    revision_.advance();
}

bool SceneLook::setFontByName(const std::string& name)
{
    FONT* found = fontAt(indexByName(name.c_str(), DAT_FONT));
    if (found)
        setFont(found);
    return found != nullptr;
}

FONT* SceneLook::textFont() const
{
    // font_ is used only while a datafile is in place; without one Allegro's global font is
    // returned even if font_ is set.
    if (font_ && datafile_)
        return font_;
    return ::font;
}

// --------------------------------------------------------- checked access

int32_t SceneLook::indexByName(const char* name, int type) const { return datafileIndexIn(datafile_, name, type); }

void* SceneLook::object(int index, int type) const
{
    // Checks the range against count_, cached by datafileChanged, instead of walking to the end
    // marker as datafileObjectIn does.
    if (!datafile_ || index < 0 || index >= count_ || datafile_[index].type != type)
        return nullptr;
    return datafile_[index].dat;
}

BITMAP* SceneLook::bitmapAt(int index) const { return static_cast<BITMAP*>(object(index, DAT_BITMAP)); }
RGB* SceneLook::paletteAt(int index) const { return static_cast<RGB*>(object(index, DAT_PALETTE)); }
FONT* SceneLook::fontAt(int index) const { return static_cast<FONT*>(object(index, DAT_FONT)); }
SAMPLE* SceneLook::sampleAt(int index) const { return static_cast<SAMPLE*>(object(index, DAT_SAMPLE)); }
MIDI* SceneLook::midiAt(int index) const { return static_cast<MIDI*>(object(index, DAT_MIDI)); }

std::map<int32_t, std::string> SceneLook::bitmapNameMap() const
{
    std::map<int32_t, std::string> m;
    // A bitmap with no NAME maps to the empty string.
    for (int i = 0; i < count_; ++i)
        if (datafile_[i].type == DAT_BITMAP)
            m[i] = nameOf(datafile_[i]);
    return m;
}
