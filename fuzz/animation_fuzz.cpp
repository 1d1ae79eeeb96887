// Animation files (.ani): the animation part and the sound set behind it,
// stepped through every state and direction and drawn.

#include <sstream>
#include <string>

#include "fuzz/fuzz_support.h"
#include "runtime/scene/animation.h"
#include "runtime/scene/scene.h"
#include "runtime/sound/sprite_sound_set.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::startGame();
    fuzz::seedFromTree("data", ".ani");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::startGame();
    Scene* scene = Scene::instance();
    // The sound set loads from this same stream, so it begins at whatever byte the animation's
    // load stopped at.
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    Animation animation;
    animation.load(in, scene->datafile());
    SpriteSoundSet sounds;
    sounds.load(in);
    // States -1 to 19 and directions -1 to 4 each include a negative value, and each pair is
    // stepped three times: 21 × 6 × 3 = 378 updates per input.
    for (int state = -1; state < 20; ++state) {
        for (int direction = -1; direction < 5; ++direction) {
            for (int t = 0; t < 3; ++t) {
                animation.update(state, direction);
                animation.setPosition(200, 150, 1);
                sounds.setState(state);
            }
        }
        // The scene is cleared and drawn once per state, after all of that state's directions.
        scene->clearBackBuffer();
        scene->draw(ALL_LAYERS);
    }
    // Sounds are stopped and the animation detached before both go out of scope.
    sounds.stopAll();
    animation.detach();
    return 0;
}
