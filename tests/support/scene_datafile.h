#pragma once

// A datafile built in memory for the scene, texture and animated-texture
// tests: named bitmaps filled with one colour (or drawn by the test), named
// palettes and fonts, in the order they are added. Attach it to the Scene with
// Scene::attachDatafile; when it goes it takes itself out of the Scene first.

#include <allegro.h>

#include <deque>
#include <string>
#include <vector>

#include "runtime/scene/scene.h"

class MemoryDatafile {
public:
    MemoryDatafile() = default;
    MemoryDatafile(const MemoryDatafile&) = delete;
    MemoryDatafile& operator=(const MemoryDatafile&) = delete;
    ~MemoryDatafile()
    {
        Scene* scene = Scene::instance();
        if (scene && !entries_.empty() && scene->datafile() == entries_.data())
            scene->attachDatafile(nullptr, "");
        for (BITMAP* b : bitmaps_)
            destroy_bitmap(b);
        for (RGB* p : palettes_)
            delete[] p;
    }

    // A w x h bitmap filled with colour; returns it so the test can draw on it.
    BITMAP* bitmap(const std::string& name, int w, int h, int colour)
    {
        BITMAP* b = create_bitmap_ex(8, w, h);
        clear_to_color(b, colour);
        bitmaps_.push_back(b);
        add(b, DAT_BITMAP, name);
        return b;
    }
    // A palette whose every entry is (r, g, b); returns it for editing.
    RGB* palette(const std::string& name, int r, int g, int b)
    {
        RGB* p = new RGB[PAL_SIZE];
        for (int i = 0; i < PAL_SIZE; ++i)
            p[i] = RGB{static_cast<unsigned char>(r), static_cast<unsigned char>(g), static_cast<unsigned char>(b), 0};
        palettes_.push_back(p);
        add(p, DAT_PALETTE, name);
        return p;
    }
    // Allegro's built-in font under a name (the Scene never frees it).
    void font(const std::string& name) { add(::font, DAT_FONT, name); }
    // Any object of the given type (the data is not touched).
    void object(const std::string& name, int type, void* data) { add(data, type, name); }

    DATAFILE* data()
    {
        entries_.clear();
        for (size_t i = 0; i < objects_.size(); ++i) {
            DATAFILE d = objects_[i];
            d.prop = props_[i].data();
            entries_.push_back(d);
        }
        DATAFILE end{};
        end.type = DAT_END;
        entries_.push_back(end);
        return entries_.data();
    }

private:
    void add(void* dat, int type, const std::string& name)
    {
        names_.push_back(name);
        std::vector<DATAFILE_PROPERTY> props;
        props.push_back(DATAFILE_PROPERTY{const_cast<char*>(names_.back().c_str()), DAT_NAME});
        props.push_back(DATAFILE_PROPERTY{nullptr, DAT_END});
        props_.push_back(props);
        DATAFILE d{};
        d.dat = dat;
        d.type = type;
        objects_.push_back(d);
    }

    std::deque<std::string> names_;
    std::deque<std::vector<DATAFILE_PROPERTY>> props_;
    std::vector<DATAFILE> objects_;
    std::vector<DATAFILE> entries_;
    std::vector<BITMAP*> bitmaps_;
    std::vector<RGB*> palettes_;
};
