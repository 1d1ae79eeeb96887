#pragma once

class Texture;

// A heap cell in the Scene's draw list. The list holds slots rather than
// textures, so an owner (an animation, an animated texture, the editor) can
// change what its slot shows without touching the list. `texture` may be null:
// such a slot draws nothing and sorts after every slot that has a texture.
struct DrawSlot {
    Texture* texture = nullptr;
};
