/*
 * Plays a sprite's animation. load reads the sequences and frame textures from an animation file
 * and lists an empty DrawSlot in the Scene's draw list. Each update(state, direction) either
 * advances the current sequence or, when the state or direction changed, picks a new one with
 * findSequence. The frame's texture is then published in the slot. setPosition places whatever
 * texture the slot shows, and detach or the destructor takes the slot out of the Scene.
 */
#include "runtime/scene/animation.h"

#include "runtime/core/text_io.h"
#include "runtime/scene/draw_slot.h"
#include "runtime/scene/scene.h"
#include "runtime/scene/texture.h"

#include <string>

bool AnimSequence::playable() const
{
    // A sequence cut short by the end of the file, e.g. frameCount 4 with only 2 frames read,
    // fails the size check and never plays.
    return frameCount >= 1 && frameCount == static_cast<int>(frames.size()) && start >= 0 && start < frameCount &&
           (loopTo == -1 || (loopTo >= 0 && loopTo < frameCount));
}

Animation::Animation() = default;

Animation::~Animation()
{
    // Never leave the Scene's draw list holding a slot that is about to go.
    detach();
    deleteFrames();
    deleteSequences();
    delete drawSlot;
    drawSlot = nullptr;
}

void Animation::load(std::istream& in, DATAFILE* datafile)
{
    std::string word;
    int count = 0;

    // The layout is a label and a count, then for each sequence: a label, the state name and
    // direction word, a label, then start, loopTo and frameCount, and per frame a label, texture
    // index, delay and label.
    textio::readWord(in, word); // label
    if (textio::readInt(in, count)) {
        for (int i = 0; i < count && in; ++i) {
            std::string stateName, directionWord;
            if (!textio::readWord(in, word) || !textio::readWord(in, stateName) || !textio::readWord(in, directionWord))
                break;
            AnimSequence* seq = new AnimSequence();
            seq->state = static_cast<int>(spriteStateFromName(stateName));
            // An unknown direction word serves only a sprite without direction.
            seq->direction = static_cast<int>(directionFromName(directionWord, Direction::NONE));
            textio::readWord(in, word); // label
            textio::readInt(in, seq->start);
            textio::readInt(in, seq->loopTo);
            textio::readInt(in, seq->frameCount);
            for (int f = 0; f < seq->frameCount && in; ++f) {
                AnimFrame frame;
                if (!textio::readWord(in, word) || !textio::readInt(in, frame.textureIndex) ||
                    !textio::readInt(in, frame.delay))
                    break;
                textio::readWord(in, word); // label
                seq->frames.push_back(frame);
            }
            // A sequence cut short by the end of the file is kept but never plays.
            addSequence(seq);
        }
    }

    textio::readWord(in, word); // label
    count = 0;
    if (textio::readInt(in, count)) {
        for (int i = 0; i < count && in; ++i) {
            Texture* texture = new Texture();
            texture->load(in, datafile);
            if (!in) {
                delete texture;
                break;
            }
            addFrame(texture);
        }
    }

    // Nothing shows until the first update publishes a frame.
    if (!drawSlot)
        drawSlot = new DrawSlot();
    drawSlot->show(nullptr);
    if (Scene* scene = Scene::instance())
        scene->addTexture(drawSlot);
}

void Animation::showInSlot(Texture* texture)
{
    if (drawSlot)
        drawSlot->show(texture);
}

void Animation::publish()
{
    // The caller guarantees currentSequence is set and frameIndex is in range; playable ensures
    // this for start and loopTo.
    const AnimFrame& frame = currentSequence->frames[frameIndex];
    textureIndex = frame.textureIndex;
    frameDelay = frame.delay;
    showInSlot(frameAt(textureIndex));
}

void Animation::update(int s, int d)
{
    if (!visible)
        return;
    if (s == state && d == direction && currentSequence) {
        // frameIndex -1 means the sequence stopped after its last frame, and frameDelay -1 holds
        // the current frame for good.
        if (frameIndex == -1 || frameDelay == -1)
            return;
        // tickCounter counts up after the publishing tick. A delay of 3 shows the frame for 3
        // further updates, and a delay of 0 or below advances on every update.
        if (++tickCounter < frameDelay)
            return;
        tickCounter = 0;
        if (++frameIndex >= currentSequence->frameCount)
            frameIndex = currentSequence->loopTo;
        if (frameIndex == -1) {
            textureIndex = -1;
            showInSlot(nullptr);
            return;
        }
        publish();
        return;
    }
    // Any change of state or direction restarts from the sequence's start, even when findSequence
    // returns the same every-direction sequence.
    state = s;
    direction = d;
    tickCounter = 0;
    AnimSequence* seq = findSequence(s, d);
    // A sequence that cannot be played shows nothing, like no sequence at all.
    if (!seq || !seq->playable()) {
        currentSequence = nullptr;
        showInSlot(nullptr);
        return;
    }
    currentSequence = seq;
    frameIndex = seq->start;
    publish();
}

void Animation::setPosition(int x, int y, int layer)
{
    if (!drawSlot)
        return;
    if (!visible || !currentSequence) {
        drawSlot->show(nullptr);
        return;
    }
    // Visible again after a spell of invisibility: the frame it stopped on
    // shows again at once, also when that frame is held.
    if (!drawSlot->texture && frameIndex != -1)
        drawSlot->show(frameAt(textureIndex));
    if (Texture* t = drawSlot->texture) {
        t->setX(x);
        t->setY(y);
        t->setLayer(layer);
    }
}

void Animation::detach()
{
    if (!drawSlot)
        return;
    if (Scene* scene = Scene::instance())
        scene->removeTexture(drawSlot);
    drawSlot->show(nullptr);
}

AnimSequence* Animation::findSequence(int s, int d) const
{
    // The first match in file order wins, so an every-direction sequence listed first serves every
    // direction of its state.
    for (AnimSequence* seq : sequences)
        if (seq->state == s && (seq->direction == -1 || seq->direction == d))
            return seq;
    return nullptr;
}

Texture* Animation::frameAt(int i) const
{
    // A texture index outside the list gives null, so the slot shows nothing for that frame.
    if (i < 0 || i >= static_cast<int>(frameTextures.size()))
        return nullptr;
    return frameTextures[i];
}

void Animation::addFrame(Texture* texture)
{
    if (texture)
        frameTextures.push_back(texture);
}

void Animation::addSequence(AnimSequence* sequence)
{
    if (sequence)
        sequences.push_back(sequence);
}

void Animation::deleteFrames()
{
    // The slot is emptied first so that it never points at a deleted texture.
    if (drawSlot)
        drawSlot->show(nullptr);
    for (Texture* t : frameTextures)
        delete t;
    frameTextures.clear();
}

void Animation::deleteSequences()
{
    // Cleared so that a later update or setPosition cannot use a deleted sequence.
    currentSequence = nullptr;
    for (AnimSequence* s : sequences)
        delete s;
    sequences.clear();
}
