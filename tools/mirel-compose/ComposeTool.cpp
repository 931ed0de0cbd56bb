// mirel-compose: fixture scenes through the live studio's real renderer, one PNG each: standard
// scenes, then stage scenes (the three venues, guests, a crowd video, confetti, a cheer, the strobe,
// the lowest quality level) simulated by the stage model up to their time.
//   mirel-compose <output folder> [--camera picture.png] [--background picture.png] [--only name]
// Without pictures it draws its own camera (a figure before a green screen) and background, and
// writes them beside the results. The camera becomes a tagged NV12 frame, as a capture hands it.

#include "camera/AmbientState.h"
#include "camera/FrameConvert.h"
#include "camera/GpuDevice.h"
#include "camera/PersonMask.h"
#include "camera/StageNameTag.h"
#include "camera/StageState.h"
#include "camera/linux/Renderer.h"
#include "platform/Files.h"
#include "platform/PictureReader.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace
{
// Renders every scene to a PNG in both orientations, so two runs can be compared picture by
// picture. Drawn or loaded pictures become camera and background frames, and small tables of named
// fixtures each fill in a settings struct. main then walks the tables twice: first plain, ambient
// and spectrum scenes, then stage scenes, whose state must be stepped through time before the one
// drawn frame. Each picture gets a new Renderer on the one shared device, so no renderer state
// passes from one fixture to the next. A picture that fails to render or save is counted and the
// run goes on; the count decides the exit code.
const juce::Colour keyGreen (0, 177, 64);

// Head and body are both centred on x = 640, so apart from the microphone the figure looks the
// same mirrored. The mask shapes in fixtures() and cutOut() are placed to fit these coordinates:
// move the figure and they must move too.
juce::Image drawnCamera()
{
    juce::Image image (juce::Image::ARGB, 1280, 720, true);
    juce::Graphics g (image);
    // personOf() finds this green with its own fixed thresholds, so a change of keyGreen must be
    // checked against them.
    g.fillAll (keyGreen);
    g.setColour (juce::Colour (0xffe0ac8a)); // head
    g.fillEllipse (560.0f, 120.0f, 160.0f, 200.0f);
    g.setColour (juce::Colour (0xff8c3b3b)); // body
    g.fillRoundedRectangle (470.0f, 330.0f, 340.0f, 390.0f, 80.0f);
    g.setColour (juce::Colour (0xff2f4f9f)); // a microphone on the left, to show the mirror
    g.fillRect (380.0f, 380.0f, 40.0f, 200.0f);
    g.fillEllipse (365.0f, 330.0f, 70.0f, 70.0f);
    return image;
}

// Made of plain arithmetic with no randomness, so the picture has the same layout on every run.
juce::Image drawnBackground()
{
    juce::Image image (juce::Image::ARGB, 1920, 1080, true);
    juce::Graphics g (image);
    // Both gradient points have x = 0, so the colour changes only from top to bottom.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff1d2b64), 0.0f, 0.0f, juce::Colour (0xfff8cdda), 0.0f,
                                            1080.0f, false));
    g.fillAll();
    g.setColour (juce::Colours::white.withAlpha (0.8f));
    // The remainders keep the dots spread inside the upper part of the picture: i = 11 gives y =
    // 517 % 500 = 17, and i = 23 gives x = 1909 % 1900 = 9.
    for (int i = 0; i < 24; ++i)
        g.fillEllipse ((float) (i * 83 % 1900), (float) (i * 47 % 500), 12.0f, 12.0f);
    g.setColour (juce::Colour (0xff243b2a));
    juce::Path hills;
    hills.startNewSubPath (0.0f, 1080.0f);
    // Thirteen points from x = 0 to 1920. The ridge stays between y = 670 and 850, and the corner
    // points at y = 1080 close the shape along the bottom edge.
    for (int x = 0; x <= 1920; x += 160)
        hills.lineTo ((float) x, 760.0f + 90.0f * std::sin ((float) x / 300.0f));
    hills.lineTo (1920.0f, 1080.0f);
    hills.closeSubPath();
    g.fillPath (hills);
    return image;
}

// The image starts out transparent and the shape leaves its corners so, and main passes colours
// with partial alpha. A sticker therefore shows both its outline and its blending with what lies
// under it.
juce::Image sticker (juce::Colour colour, bool star)
{
    juce::Image image (juce::Image::ARGB, 256, 256, true);
    juce::Graphics g (image);
    g.setColour (colour);
    if (star)
    {
        juce::Path p;
        // The outer radius of 124 around the centre at 128 leaves four pixels of margin, so no tip
        // is cut off.
        p.addStar ({ 128.0f, 128.0f }, 5, 50.0f, 124.0f);
        g.fillPath (p);
    }
    else
        g.fillEllipse (8.0f, 8.0f, 240.0f, 240.0f);
    return image;
}

// JUCE keeps ARGB pixels premultiplied, and on a little-endian machine their bytes lie in memory
// as B, G, R, A, so rows can be copied as they are.
std::shared_ptr<mrcam::Frame> bgraOf (const juce::Image& picture)
{
    const auto argb = picture.convertedToFormat (juce::Image::ARGB);
    const juce::Image::BitmapData data (argb, juce::Image::BitmapData::readOnly);
    auto frame = std::make_shared<mrcam::Frame> (mrcam::FrameFormat::bgra, data.width, data.height);
    for (int y = 0; y < data.height; ++y)
    {
        // Rows are copied one at a time because the frame's stride and the image's line length
        // need not be equal.
        std::memcpy (frame->writablePlane (0) + (size_t) y * (size_t) frame->stride (0), data.getLinePointer (y),
                     (size_t) data.width * 4);
        // Alpha is forced to opaque after the copy. As the colours are premultiplied, a
        // see-through pixel ends up as if laid over black: half-transparent white, stored as 128,
        // 128, 128, 128, becomes an opaque mid grey.
        for (int x = 0; x < data.width; ++x)
            frame->writablePlane (0)[(size_t) y * (size_t) frame->stride (0) + (size_t) x * 4 + 3] = 255;
    }
    frame->markFilled();
    return frame;
}

std::shared_ptr<mrcam::Frame> nv12Of (const juce::Image& picture)
{
    // NV12 holds one colour sample for each two by two block of pixels, so both sides are rounded
    // down to even numbers: 1281 x 721 becomes 1280 x 720.
    const auto bgra = bgraOf (picture.rescaled (picture.getWidth() & ~1, picture.getHeight() & ~1));
    auto nv12 = std::make_shared<mrcam::Frame> (mrcam::FrameFormat::nv12, bgra->width(), bgra->height());
    if (! mrcam::convertBgraToNv12 (*bgra, *nv12))
        return {};
    nv12->setColourTag ({ 0, 0 }); // limited range, BT.709
    nv12->markFilled();
    return nv12;
}

// The figure as a person mask: every pixel far from the key green, at 256 x 144.
std::shared_ptr<const mrcam::PersonMask> personOf (const juce::Image& camera)
{
    // The alpha bytes are appended row by row from the top, 256 x 144 = 36864 of them, so the
    // loops must keep y outside and x inside and cover exactly the stated width and height.
    auto mask = std::make_shared<mrcam::PersonMask>();
    mask->width = 256;
    mask->height = 144;
    mask->sequence = 1;
    const auto small = camera.rescaled (256, 144);
    for (int y = 0; y < 144; ++y)
        for (int x = 0; x < 256; ++x)
        {
            const auto c = small.getPixelAt (x, y);
            // The key green 0, 177, 64 passes all three tests and gives 0. The head, 224, 172,
            // 138, is green enough but fails on red, and the microphone, 47, 79, 159, fails on
            // green, so both give 255.
            const bool green = c.getGreen() > 120 && c.getRed() < 90 && c.getBlue() < 120;
            mask->alpha.push_back (green ? 0 : 255);
        }
    return mask;
}

// Points are fractions of the picture, from 0 to 1, with y growing downwards. A shape with
// subtract set takes its area away from the others.
mrcam::MaskShape polygon (std::initializer_list<juce::Point<float>> points, bool subtract = false)
{
    mrcam::MaskShape s;
    s.subtract = subtract;
    s.points = points;
    return s;
}

// Filled by position in the tables below, so a new field belongs at the end with a default; put in
// the middle, it would shift the values after it.
struct Fixture
{
    juce::String name;
    float renderScale;
    // Called once for each orientation on a fresh SceneSettings whose landscape value is already
    // set, so it needs to write only what differs from the defaults.
    std::function<void (mrcam::SceneSettings&)> scene;
    bool person = false;
};

// The names become file names and are what --only is compared with, so they must stay unique: a
// second fixture of the same name would overwrite the first one's pictures.
std::vector<Fixture> fixtures()
{
    return {
        { "standard", 1.0f,
          [] (mrcam::SceneSettings& s) {
              s.camera.x = -0.05f;
              s.camera.scale = 0.9f;
              s.camera.rotate = 4.0f;
              s.camera.exposure = 0.2f;
              s.camera.saturation = 0.2f;
              s.layers.resize (2);
              // Layer indexes match the stickers main sets: 0 is the gold star, here behind the
              // camera, and 1 the blue disc, here in front and turned.
              s.layers[0].x = 0.25f, s.layers[0].y = 0.5f, s.layers[0].scale = 0.25f, s.layers[0].behind = true;
              s.layers[1].x = 0.8f, s.layers[1].y = 0.95f, s.layers[1].scale = 0.2f, s.layers[1].rotate = 15.0f;
          } },
        { "standard-reduced", 0.5f,
          [] (mrcam::SceneSettings& s) {
              s.camera.mirror = true;
              s.layers.resize (2);
              s.layers[1].x = 0.8f;
          } },
        { "chroma", 1.0f,
          [] (mrcam::SceneSettings& s) {
              s.camera.chromaEnabled = true;
              s.camera.temperature = 0.3f;
              s.layers.resize (2);
              s.layers[0].x = 0.2f, s.layers[0].y = 0.9f, s.layers[0].behind = true;
              s.layers[1].x = 0.85f, s.layers[1].y = 0.3f, s.layers[1].scale = 0.15f, s.layers[1].sway = 1.0f;
          } },
        { "blur", 1.0f,
          [] (mrcam::SceneSettings& s) {
              s.camera.chromaEnabled = true;
              s.backgroundBlur = 0.6f;
              s.backgroundDim = 0.3f;
              s.backgroundZoom = 1.3f;
              s.backgroundOffsetX = 0.05f;
          } },
        { "mask", 1.0f,
          [] (mrcam::SceneSettings& s) {
              // The first shape surrounds the figure. The second is a subtracting triangle, about
              // x 576 to 704 and y 396 to 504 on the drawn camera, which makes a hole in the
              // middle of the body.
              s.camera.maskShapes = { polygon ({ { 0.33f, 0.1f }, { 0.67f, 0.1f }, { 0.7f, 1.0f }, { 0.3f, 1.0f } }),
                                      polygon ({ { 0.45f, 0.55f }, { 0.55f, 0.55f }, { 0.5f, 0.7f } }, true) };
              s.camera.maskFeather = 24.0f;
              s.camera.maskExpand = 8.0f;
          } },
        { "person", 1.0f,
          [] (mrcam::SceneSettings& s) {
              // This mode goes with the person flag at the end of the entry; without the flag main
              // would not hand the renderer a mask.
              s.camera.personMode = 2;
              // On the drawn camera this is about x 320 to 461 and y 288 to 612, a box around the
              // microphone.
              s.camera.maskShapes = { polygon ({ { 0.25f, 0.4f }, { 0.36f, 0.4f }, { 0.36f, 0.85f }, { 0.25f, 0.85f } }) };
              s.camera.maskFeather = 6.0f;
          },
          true },
    };
}

// The person cut out by a drawn area around the figure.
void cutOut (mrcam::SceneSettings& s)
{
    // The shape widens downwards like the figure. At the bottom it spans about x 333 to 947 on the
    // drawn camera, which leaves room around the body at 470 to 810 for the feathered edge.
    s.camera.maskShapes = { polygon ({ { 0.34f, 0.12f }, { 0.66f, 0.12f }, { 0.74f, 1.0f }, { 0.26f, 1.0f } }) };
    s.camera.maskFeather = 12.0f;
}

// The ambient fixtures: each preset over the cut-out, the light leak behind, the spectrum's three
// styles behind and in front of the person.
std::vector<Fixture> ambientFixtures()
{
    std::vector<Fixture> list;
    // A preset added to the model gets its own fixture here without a change to this file, named
    // after its id.
    for (int type = 0; type < mrcam::numAmbientPresets; ++type)
    {
        const auto& preset = mrcam::ambientPresetForType (type);
        // The lambda runs long after this loop has ended, so it captures type by value and looks
        // the preset up again.
        list.push_back ({ juce::String ("ambient-") + preset.id, 1.0f, [type] (mrcam::SceneSettings& s) {
                             cutOut (s);
                             auto effect = mrcam::ambientPresetForType (type).defaults;
                             effect.type = (mrcam::AmbientType) type;
                             effect.typeId = mrcam::ambientPresetForType (type).id;
                             effect.enabled = true;
                             effect.cameraClear = 0.6f;
                             s.ambient = { effect };
                         } });
    }
    list.push_back ({ "ambient-lightLeak-behind", 1.0f, [] (mrcam::SceneSettings& s) {
                         cutOut (s);
                         auto effect = mrcam::ambientPresetForType ((int) mrcam::AmbientType::lightLeak).defaults;
                         effect.type = mrcam::AmbientType::lightLeak;
                         effect.typeId = "lightLeak";
                         effect.depth = mrcam::AmbientDepth::background;
                         effect.opacity = 1.0f;
                         s.ambient = { effect };
                     } });
    for (const int style : { 0, 1, 2 })
        for (const bool behind : { true, false })
        {
            // Three styles at two depths give six fixtures, such as spectrum-wave-front, and so
            // twelve pictures.
            const juce::String name = juce::String ("spectrum-") + (style == 0 ? "bars" : style == 1 ? "wave" : "ring")
                                      + (behind ? "-behind" : "-front");
            list.push_back ({ name, 1.0f, [style, behind] (mrcam::SceneSettings& s) {
                                 cutOut (s);
                                 s.spectrum.enabled = true;
                                 s.spectrum.mirror = style == 1;
                                 s.setSpectrumStyle (style);
                                 s.spectrum.depth = behind ? 2 : 1;
                                 // Bars and wave get an explicit box from 0.1 to 0.9 across and
                                 // 0.55 to 0.85 down; the ring keeps its default placement.
                                 if (style != 2)
                                 {
                                     s.spectrum.hasRect = true;
                                     s.spectrum.rect = { 0.1f, 0.55f, 0.8f, 0.3f };
                                 }
                                 s.spectrum.gradient = true;
                                 s.spectrum.autoColour = false;
                                 s.spectrum.colour = juce::Colour (0xfff472b6);
                             } });
        }
    return list;
}

// A second and a half of the scene's effects at full quality, with a made-up music spectrum.
mrcam::AmbientFrame simulatedAmbient (const mrcam::SceneSettings& scene, float aspect)
{
    // The state is local and its clock starts at zero, so each call gives a scene its own run with
    // nothing left from the one before.
    mrcam::AmbientState state;
    state.forcedLevel = 0;
    state.configure (scene);
    std::array<float, 48> bands {};
    mrcam::AmbientFrame frame;
    // Forty-six steps at thirty a second, from 0 to exactly 1.5 seconds. Only the last frame is
    // returned.
    for (int i = 0; i <= 45; ++i)
    {
        // Low bands are loud and high ones fade, with a ripple that moves with i. The first value
        // of band 0 is 0.25 + 0.7 * 0.6 = 0.67, and the formula stays between 0.25 and 0.95 for
        // every band and step.
        for (int j = 0; j < 48; ++j)
            bands[(size_t) j] = (float) (0.25 + 0.7 * std::exp (-j / 14.0) * (0.6 + 0.4 * std::sin (j * 0.9 + i * 0.2)));
        frame = state.simulate (i / 30.0, 0.5f, 0.3f, bands.data(), aspect);
    }
    return frame;
}

// A crowd video frame: heads and shoulders over the upper half, their matte in the lower half.
juce::Image drawnCrowd()
{
    juce::Image image (juce::Image::ARGB, 960, 540, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colours::black);
    juce::Random random (7);
    for (int half = 0; half < 2; ++half)
        for (int i = 0; i < 26; ++i)
        {
            // The second pass repeats the same positions 270 pixels lower, half the height, so
            // each matte shape lies exactly under its figure: for i = 1 the head is at y = 173 and
            // its matte at y = 443. Change the formula for both halves or for neither.
            const float x = (float) (i * 37) + 6.0f, y = 120.0f + (float) ((i * 53) % 60) + (float) half * 270.0f;
            g.setColour (half == 1 ? juce::Colours::white : juce::Colour::fromHSV ((float) (i % 7) / 7.0f, 0.5f, 0.45f, 1.0f));
            g.fillEllipse (x - 4.0f, y + 34.0f, 52.0f, 120.0f);
            // Only the picture half changes colour for the head; in the matte, head and shoulders
            // both stay white.
            if (half == 0)
                g.setColour (juce::Colour (0xff2a1d16));
            g.fillEllipse (x + 6.0f, y, 32.0f, 36.0f);
        }
    return image;
}

// Also filled by position, so the order of the fields matters to the table in stageFixtures().
struct StageFixture
{
    const char* name;
    std::function<void (mrcam::StageSettings&)> settings;
    // Gift actions (0 cheer, 1 seat, 2 VIP, 3 confetti) at their times, with names.
    std::vector<std::pair<double, int>> events;
    // Both the end of the simulation and the time given to the renderer. An event later than this
    // never happens.
    double time = 12.0;
    bool crowd = false;
    int quality = 0;
    bool strobe = false;
    float occupancy = 0.7f;
};

// Events must be in order of time, since main walks each list with a single index. The confetti
// and cheer entries stop 1.5 and 0.8 seconds after their event, while the effect is still recent.
std::vector<StageFixture> stageFixtures()
{
    // Returns a function that returns the setter. It keeps only the pointer to the id, which is
    // fine for string literals, as they live as long as the program.
    const auto venue = [] (const char* id) { return [id] (mrcam::StageSettings& s) { s.assetId = id; }; };
    return {
        { "stage-led", venue ("led") },
        { "stage-tea", venue ("tea") },
        { "stage-fest", venue ("fest") },
        { "stage-composite", [] (mrcam::StageSettings& s) { s.content = 1; } },
        { "stage-guests", venue ("led"), { { 1.0, 1 }, { 2.0, 1 }, { 3.0, 2 }, { 4.0, 1 }, { 8.5, 1 } }, 10.0, false, 0, false, 0.0f },
        { "stage-crowd", venue ("led"), {}, 12.0, true },
        { "stage-confetti", venue ("led"), { { 10.0, 3 } }, 11.5 },
        { "stage-cheer", venue ("led"), { { 10.0, 0 } }, 10.8 },
        { "stage-strobe", venue ("led"), {}, 12.0, false, 0, true },
        { "stage-quality2", venue ("fest"), {}, 12.0, false, 2 },
    };
}

juce::Image imageOf (const mrcam::FrameRef& frame)
{
    // The image is not cleared first, because the loop below overwrites every row in full.
    juce::Image image (juce::Image::ARGB, frame.width(), frame.height(), false);
    juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < frame.height(); ++y)
        std::memcpy (data.getLinePointer (y), frame->plane (0) + (size_t) y * (size_t) frame->stride (0),
                     (size_t) frame.width() * 4);
    return image;
}

// The PNG is encoded in memory first, so a failed encoding leaves a file already on disk
// untouched.
bool writePng (const juce::Image& image, const juce::File& file)
{
    juce::MemoryOutputStream bytes;
    juce::PNGImageFormat png;
    return png.writeImageToStream (image, bytes)
           && mirel::platform::writeFileAtomically (file, bytes.getData(), bytes.getDataSize());
}

// A relative path counts from the current directory. Failure shows as an invalid image, which main
// checks for; the drawn pictures do not touch error.
juce::Image readOrDraw (const juce::String& path, const std::function<juce::Image()>& draw, juce::String& error)
{
    if (path.isEmpty())
        return draw();
    auto read = mirel::platform::readPicture (juce::File::getCurrentWorkingDirectory().getChildFile (path));
    error = read.error;
    return read.image;
}
} // namespace

// Returns 2 for wrong arguments, 1 when the setup or at least one picture fails, and 0 otherwise.
int main (int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));
    // Takes the flag and its value out of args, so that after the three calls only the folder may
    // be left. From "out --only blur" it returns "blur" and leaves "out"; an absent flag gives an
    // empty string. A misspelt flag stays in the list and leads to the usage message.
    const auto option = [&args] (const char* name) {
        const int at = args.indexOf (name);
        const auto value = at >= 0 && at + 1 < args.size() ? args[at + 1] : juce::String();
        if (at >= 0)
            args.removeRange (at, 2);
        return value;
    };
    const auto cameraPath = option ("--camera"), backgroundPath = option ("--background"), only = option ("--only");
    if (args.size() != 1)
    {
        std::fprintf (stderr, "usage: mirel-compose <output folder> [--camera picture] [--background picture] [--only name]\n");
        return 2;
    }
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (args[0]);
    if (! folder.createDirectory())
    {
        std::fprintf (stderr, "mirel-compose: cannot make %s\n", folder.getFullPathName().toRawUTF8());
        return 1;
    }

    juce::String error;
    const auto cameraPicture = readOrDraw (cameraPath, drawnCamera, error);
    const auto backgroundPicture = readOrDraw (backgroundPath, drawnBackground, error);
    if (! cameraPicture.isValid() || ! backgroundPicture.isValid())
    {
        std::fprintf (stderr, "mirel-compose: %s\n", error.toRawUTF8());
        return 1;
    }
    if (cameraPath.isEmpty())
        writePng (cameraPicture, folder.getChildFile ("camera.png"));
    if (backgroundPath.isEmpty())
        writePng (backgroundPicture, folder.getChildFile ("background.png"));

    // The second kind of device is tried only when the first cannot be created. The context must
    // be current before the first Renderer is made, since renderers work through OpenGL.
    auto device = mrcam::lx::createGpuDevice (false, &error);
    if (device == nullptr)
        device = mrcam::lx::createGpuDevice (true, &error);
    if (device == nullptr || ! device->impl->makeCurrent())
    {
        std::fprintf (stderr, "mirel-compose: no OpenGL device: %s\n", error.toRawUTF8());
        return 1;
    }
    int failures = 0;
    {
        // The inner block ends the life of the frames and renderers before the device is released
        // at the end of main. The stage block below does the same.
        const auto cameraFrame = nv12Of (cameraPicture);
        const auto background = bgraOf (backgroundPicture);
        const mrcam::FrameRef camera (cameraFrame, cameraFrame->width(), cameraFrame->height());
        const mrcam::FrameRef backgroundRef (background, background->width(), background->height());
        auto all = fixtures();
        for (auto& fixture : ambientFixtures())
            all.push_back (std::move (fixture));
        for (const auto& fixture : all)
            for (const bool landscape : { true, false })
            {
                // The name is compared without the orientation, so --only blur writes both
                // blur-landscape.png and blur-portrait.png.
                if (only.isNotEmpty() && only != fixture.name)
                    continue;
                mrcam::lx::Renderer renderer (device.get());
                if (! renderer.isReady())
                {
                    std::fprintf (stderr, "mirel-compose: %s\n", renderer.errorText().toRawUTF8());
                    return 1;
                }
                mrcam::SceneSettings scene;
                scene.landscape = landscape ? 1 : 0;
                fixture.scene (scene);
                renderer.setScene (scene);
                renderer.setRenderScale (fixture.renderScale);
                renderer.setLayerImage (0, sticker (juce::Colours::gold.withAlpha (0.85f), true));
                renderer.setLayerImage (1, sticker (juce::Colours::deepskyblue.withAlpha (0.6f), false));
                if (fixture.person)
                    renderer.setPersonMask (personOf (cameraPicture));
                // The aspect must match the orientation chosen above, as the effects are simulated
                // for that shape of picture. Scenes without effects or spectrum get no ambient
                // frame.
                if (! scene.ambient.empty() || scene.spectrum.enabled)
                    renderer.setAmbientFrame (simulatedAmbient (scene, landscape ? 16.0f / 9.0f : 9.0f / 16.0f));
                const auto out = renderer.renderFrame (camera, backgroundRef, 1.0);
                const auto name = juce::String (fixture.name) + (landscape ? "-landscape" : "-portrait") + ".png";
                if (out.isEmpty() || ! writePng (imageOf (out), folder.getChildFile (name)))
                {
                    std::fprintf (stderr, "mirel-compose: %s failed: %s\n", name.toRawUTF8(),
                                  renderer.errorText().toRawUTF8());
                    ++failures;
                    continue;
                }
                std::printf ("%s\n", folder.getChildFile (name).getFullPathName().toRawUTF8());
            }
    }
    {
        const auto cameraFrame = nv12Of (cameraPicture);
        const mrcam::FrameRef camera (cameraFrame, cameraFrame->width(), cameraFrame->height());
        const auto crowdFrame = bgraOf (drawnCrowd());
        const mrcam::FrameRef crowd (crowdFrame, crowdFrame->width(), crowdFrame->height());
        const char* names[] = { "Lan", "Minh", "Hoa", "Tuan", "Mai" };
        for (const auto& fixture : stageFixtures())
            for (const bool landscape : { true, false })
            {
                if (only.isNotEmpty() && only != fixture.name)
                    continue;
                mrcam::lx::Renderer renderer (device.get());
                mrcam::SceneSettings scene;
                scene.landscape = landscape ? 1 : 0;
                scene.mode = 1;
                scene.camera.chromaEnabled = true;
                // Set before the fixture's own settings run, so those could still override it.
                scene.stage.occupancy = fixture.occupancy;
                if (fixture.settings)
                    fixture.settings (scene.stage);
                scene.layers.resize (1);
                scene.layers[0].x = 0.88f, scene.layers[0].y = 0.12f, scene.layers[0].scale = 0.12f;
                // By now scene.stage is complete; the renderer and the stage model below take the
                // same settings, and a later change would reach only one of them.
                renderer.setScene (scene);
                renderer.setLayerImage (0, sticker (juce::Colours::gold.withAlpha (0.85f), true));

                mrcam::StageState state;
                state.settings = scene.stage;
                state.landscape = scene.landscape;
                state.qualityLevel = fixture.quality;
                state.audience.configure (scene.landscape, scene.stage.occupancy);
                mrcam::StageFrame frame;
                size_t next = 0;
                int slot = 0;
                // Steps of a tenth of a second. The small allowance keeps rounding in the repeated
                // additions from dropping the last step.
                for (double t = 0.0; t <= fixture.time + 1.0e-6; t += 0.1)
                {
                    // An event fires in the first step that has reached its time, before that step
                    // is simulated, and several due events fire in the same step.
                    while (next < fixture.events.size() && fixture.events[next].first <= t)
                    {
                        const auto name = juce::String (names[next % 5]);
                        const auto result = state.seatEvent (fixture.events[next].second, name, t);
                        // A negative index means the action gave no seat, so there is no one to
                        // label.
                        if (result.seatIndex >= 0)
                        {
                            // The seat and the renderer must be given the same slot number, as it
                            // is what links the guest to the drawn name. Slots run 0, 1, 2, 3 and
                            // then 0 again.
                            state.audience.seats[(size_t) result.seatIndex].nameTagSlot = slot;
                            renderer.setSeatLabel (slot, mrcam::renderNameTag (name));
                            slot = (slot + 1) % 4;
                        }
                        ++next;
                    }
                    // The last step is moved to the exact end time, whatever rounding error t has
                    // gathered, so the final frame belongs to the same moment that renderFrame is
                    // given below.
                    state.simulate (fixture.time < t + 0.1 ? fixture.time : t, 0.5f, 0.3f, frame);
                }
                // Set after the simulation, so the flash is at full strength in the picture
                // whatever the model put in the frame.
                if (fixture.strobe)
                    frame.strobeFlash = 1.0f;
                renderer.setStageFrame (frame);
                if (fixture.crowd)
                    renderer.setCrowdFrame (crowd);
                const auto out = renderer.renderFrame (camera, {}, fixture.time);
                const auto name = juce::String (fixture.name) + (landscape ? "-landscape" : "-portrait") + ".png";
                // The shader check makes a picture count as failed when the stage shaders are not
                // there, even if the renderer returned a frame.
                if (out.isEmpty() || ! renderer.hasStageShaders() || ! writePng (imageOf (out), folder.getChildFile (name)))
                {
                    std::fprintf (stderr, "mirel-compose: %s failed: %s\n", name.toRawUTF8(),
                                  renderer.errorText().toRawUTF8());
                    ++failures;
                    continue;
                }
                std::printf ("%s\n", folder.getChildFile (name).getFullPathName().toRawUTF8());
            }
    }
    // Comes after both blocks have closed, when no renderer or frame made in them is left.
    device->impl->release();
    return failures == 0 ? 0 : 1;
}
