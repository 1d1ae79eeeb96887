/*
 * Keeps the program's single Scene behind a file-local pointer. create opens an 8-bit windowed
 * mode before building it, createHeadless wraps the output it is given, and both return the
 * existing Scene when there already is one. The Scene ties its FrameOutput, SceneLook and DrawList
 * to one SceneryPainter. Whenever the back buffer or the frame's record starts over, the painter's
 * report is dropped. Each tick animates textures before the rain, and the area section puts the
 * rain word ahead of the draw list.
 */
#include "runtime/scene/scene.h"

#include <istream>
#include <ostream>
#include <string>

#include "runtime/core/text_io.h"
#include "runtime/scene/animated_texture.h"
#include "runtime/scene/screen_output.h"

namespace {

// Null until create or createHeadless succeeds, and null again after destroy; instance() returns
// it as it stands.
Scene* instance_ = nullptr;

} // namespace

// ------------------------------------------------------------------ lifecycle

Scene* Scene::instance() { return instance_; }

Scene* Scene::create()
{
    if (instance_)
        return instance_;
    set_color_depth(8);
    if (set_gfx_mode(GFX_AUTODETECT_WINDOWED, SCREEN_WIDTH, SCREEN_HEIGHT, 0, 0) != 0) {
        allegro_message("Error setting graphics mode\n%s\n", allegro_error);
        return nullptr;
    }
    instance_ = new Scene(new AllegroScreenOutput());
    return instance_;
}

Scene* Scene::createHeadless(ScreenOutput* output)
{
    if (instance_) {
        // The Scene takes over any output handed in, so a call that finds a Scene already made
        // deletes the unused output while the existing Scene keeps its own.
        delete output;
        return instance_;
    }
    instance_ = new Scene(output);
    return instance_;
}

void Scene::destroy()
{
    if (!instance_)
        return;
    delete instance_;
    instance_ = nullptr;
}

// painter_ holds references to list_, look_ and out_, which the class declares before it, so all
// three are built first.
Scene::Scene(ScreenOutput* output) : out_(output, SCREEN_WIDTH, SCREEN_HEIGHT), painter_(list_, look_, out_) {}

Scene::~Scene()
{
    // The draw list and the rain are emptied before the datafile is unloaded.
    clearAll();
    look_.unload();
}

// ---------------------------------------------------------------------- frame

void Scene::clearBackBuffer()
{
    out_.clearBackBuffer();
    // The painter's report described the frame before; dropping it here keeps draw from following
    // a stale report.
    painter_.forgetReport();
}

FrameChanges& Scene::beginReportedFrame()
{
    FrameChanges& changes = out_.beginReportedFrame();
    painter_.forgetReport();
    return changes;
}

void Scene::update()
{
    for (AnimatedTexture* a : animatedTextures())
        a->update();
    painter_.updateRain();
}

void Scene::restartAnimations()
{
    for (AnimatedTexture* a : animatedTextures())
        a->restart();
}

// ---------------------------------------------------------------- scenery

void Scene::clearAll()
{
    list_.clearAll();
    painter_.clearRain();
}

// ------------------------------------------------------------ area section

void Scene::load(std::istream& in)
{
    std::string word;
    textio::readWord(in, word); // "RAIN_EFFECT="
    // A section cut short before its rain word shows no rain.
    setRainOn(textio::readWord(in, word) && word != "OFF");
    list_.load(in, datafile());
}

bool Scene::save(std::ostream& out, int indent) const
{
    // The word is followed by a space before the newline, and load reads it back as the second
    // word of the section.
    out << "RAIN_EFFECT= " << (rainOn() ? "ON \n" : "OFF \n");
    return list_.save(out, indent);
}
