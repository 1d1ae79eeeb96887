#include "support/compare_steps.h"

#include <cstring>

FrameCompareSteps::FrameCompareSteps() = default;

FrameCompareSteps::~FrameCompareSteps()
{
    for (BITMAP* b : {noise_, before_, plain_})
        if (b)
            destroy_bitmap(b);
}

void FrameCompareSteps::drawFrame(Game& game)
{
    Scene* scene = Scene::instance();
    bool clearOwed = false;
    BITMAP* back = scene ? scene->backBufferAsItIs(clearOwed) : nullptr;
    difference.clear();
    if (!back) {
        LoopSteps::drawFrame(game);
        return;
    }
    // A back buffer kept from the frame shown last is what the cached
    // drawing starts from.
    const bool kept = scene->backBufferKept(), shown = scene->keptShown();
    if (!before_ || before_->w != back->w || before_->h != back->h) {
        for (BITMAP** b : {&noise_, &before_, &plain_}) {
            if (*b)
                destroy_bitmap(*b);
            *b = create_bitmap_ex(8, back->w, back->h);
        }
        // What lies under an owed clear counts for nothing: it is scribbled
        // over, so that a drawing that neither clears nor covers a pixel shows.
        for (int y = 0; y < back->h; ++y)
            for (int x = 0; x < back->w; ++x)
                noise_->line[y][x] = static_cast<uint8_t>(1 + (x * 7 + y * 13) % 255);
    }
    // (Row by row: past any clip the back buffer has.)
    if (clearOwed && !kept)
        for (int y = 0; y < back->h; ++y)
            std::memcpy(back->line[y], noise_->line[y], static_cast<size_t>(back->w));
    blit(back, before_, 0, 0, 0, 0, back->w, back->h);
    const std::function<void()> restore = keepState ? keepState() : std::function<void()>();
    scene->setFrameCaches(false);
    LoopSteps::drawFrame(game);
    blit(back, plain_, 0, 0, 0, 0, back->w, back->h);
    blit(before_, back, 0, 0, 0, 0, back->w, back->h);
    if (restore)
        restore();
    scene->setFrameCaches(true);
    if (clearOwed)
        scene->clearBackBuffer();
    scene->restoreKeptShown(shown);
    keptFrames += scene->backBufferKept() ? 1 : 0;
    LoopSteps::drawFrame(game);
    difference = firstDifference(plain_, back);
}

void FrameCompareSteps::save(const std::string& folder) const
{
    Scene* scene = Scene::instance();
    bool owed = false;
    BITMAP* back = scene ? scene->takeBackBuffer(owed) : nullptr;
    if (owed)
        scene->clearBackBuffer();
    RGB* pal = scene && scene->palette() ? scene->palette() : default_palette;
    if (plain_)
        save_bitmap((folder + "/plain.bmp").c_str(), plain_, pal);
    if (back)
        save_bitmap((folder + "/cached.bmp").c_str(), back, pal);
}

