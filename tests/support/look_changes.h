#pragma once

// What a kept drawing reads from the Scene, changed between two frames with
// no tick between, in this order: another palette (the default one turned by
// 37 entries), another font (the built-in one without its small letters, so
// that text draws otherwise), the datafile gone. The font goes back, and is
// freed, with the object.

#include <allegro.h>

#include <functional>
#include <vector>

#include "runtime/scene/scene.h"

class SceneLookChanges {
public:
    struct Change {
        const char* what;
        std::function<void()> make;
    };

    explicit SceneLookChanges(Scene* scene) : scene_(scene), font_(scene->font())
    {
        for (int i = 0; i < PAL_SIZE; ++i)
            shifted_[i] = default_palette[(i + 37) % PAL_SIZE];
        other_ = extract_font_range(::font, ' ', 'Z');
        changes = {
            {"palette", [this] { scene_->setPalette(shifted_); }},
            {"font", [this] { scene_->setFont(other_); }},
            {"datafile", [this] { scene_->attachDatafile(nullptr, ""); }},
        };
    }
    ~SceneLookChanges()
    {
        scene_->setFont(font_);
        if (other_)
            destroy_font(other_);
    }
    SceneLookChanges(const SceneLookChanges&) = delete;
    SceneLookChanges& operator=(const SceneLookChanges&) = delete;

    bool ready() const { return other_ != nullptr; }

    std::vector<Change> changes;

private:
    Scene* scene_;
    FONT* font_;
    FONT* other_ = nullptr;
    PALETTE shifted_;
};
