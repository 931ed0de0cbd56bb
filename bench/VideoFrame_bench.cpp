// Whole music-video frames: the fallback, two drawn scenes, one picture and a slideshow in its
// cross-fade, each with every visualiser (the ring with its record) and all texts, at 720 x 1280
// and 1080 x 1920; beside them the floor of a picture background, one frame-size picture drawn
// with the zoom. And the preparation: ten 4,000 x 3,000 JPEGs, then again with a new title.

#include "video/VideoFrameRenderer.h"

#include <benchmark/benchmark.h>

namespace
{
// The benchmark arguments index these three tables. The order of backgrounds must match the
// branches of projectFor, and the order of visuals the values of VideoProject::Visual, or the
// labels name the wrong case.
const std::pair<int, int> sizes[] = { { 720, 1280 }, { 1080, 1920 } };
const char* const backgrounds[] = { "fallback", "night-drive", "sunset-hills", "one picture", "slideshow cross-fade" };
const char* const visuals[] = { "bars", "wave", "ring" };

// The pictures' folder, removed when the benchmark ends.
struct BenchFolder
{
    BenchFolder()
    {
        // Picks a name not yet taken, so the destructor doesn't delete a folder left by something
        // else.
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("mirel-video-frame-bench", {});
        folder.createDirectory();
    }
    ~BenchFolder() { folder.deleteRecursively(); }
    juce::File folder;
};

juce::File benchFolder()
{
    // Static, so the folder lasts until the program exits and later benchmarks find the pictures
    // already written.
    static const BenchFolder f;
    return f.folder;
}

// A picture file with a diagonal gradient, written once per name.
juce::String pictureFile (const juce::String& name, int w, int h, juce::Colour a, juce::Colour b, bool jpeg)
{
    const auto file = benchFolder().getChildFile (name);
    // Only the name decides: a second call with the same name but another size or other colours
    // gets the first picture back. Different pictures therefore need different names.
    if (! file.existsAsFile())
    {
        juce::Image image (juce::Image::RGB, w, h, false, juce::SoftwareImageType());
        {
            juce::Graphics g (image);
            g.setGradientFill (juce::ColourGradient (a, 0, 0, b, (float) w, (float) h, false));
            g.fillAll();
        }
        juce::MemoryOutputStream bytes;
        if (jpeg)
        {
            juce::JPEGImageFormat format;
            format.setQuality (0.85f);
            format.writeImageToStream (image, bytes);
        }
        else
            juce::PNGImageFormat().writeImageToStream (image, bytes);
        file.replaceWithData (bytes.getData(), bytes.getDataSize());
    }
    return file.getFullPathName();
}

VideoProject projectFor (int background, int visual)
{
    VideoProject p;
    p.spectrum = (VideoProject::Visual) visual;
    p.vinyl = true;
    // The plain letter a is written as \x61 because a hex escape takes every hex digit after it:
    // \xa7a would be read as one value too large for a char.
    p.title = juce::CharPointer_UTF8 ("B\xc3\xa0i h\xc3\xa1t c\xe1\xbb\xa7\x61 t\xc3\xb4i");
    p.performer = juce::CharPointer_UTF8 ("Mai Tr\xc3\xa2m");
    p.intro = "A few words to open the song";
    p.background = VideoProject::Background::scene;
    if (background == 0)
        p.scene = "";
    else if (background == 1)
        p.scene = "night-drive";
    else if (background == 2)
        p.scene = "sunset-hills";
    else
    {
        p.background = background == 3 ? VideoProject::Background::image : VideoProject::Background::slideshow;
        p.files = { pictureFile ("a.jpg", 1600, 1200, juce::Colours::teal, juce::Colours::orange, true),
                    pictureFile ("b.jpg", 1600, 1200, juce::Colours::purple, juce::Colours::yellow, true) };
    }
    return p;
}

VideoBandFrame someBands()
{
    VideoBandFrame f;
    // Levels between 0.2 and 0.8: band 0 gets 0.2, and band 4, where the sine is close to 1, gets
    // about 0.8.
    for (int k = 0; k < VideoBandFrame::numBands; ++k)
        f.bands[(size_t) k] = 0.2f + 0.6f * std::abs (std::sin ((float) k * 0.4f));
    return f;
}

void BM_VideoFrame (benchmark::State& state)
{
    const int background = (int) state.range (0), visual = (int) state.range (1);
    const auto [w, h] = sizes[state.range (2)];
    VideoFrameRenderer r;
    // Runs before the loop, together with writing any picture files, so just drawFrame is timed.
    r.prepare (projectFor (background, visual), w, h, juce::CharPointer_UTF8 ("H\xe1\xba\xa1ng A \xc2\xb7 88 \xc4\x91i\xe1\xbb\x83m"), 180);
    juce::Image frame (juce::Image::ARGB, w, h, false, juce::SoftwareImageType());
    const auto bands = someBands();
    // The slideshow inside its cross-fade (7.4 to 8 s), the others over a second.
    double t = background == 4 ? 7.45 : 1.0;
    for (auto _ : state)
    {
        juce::Graphics g (frame);
        r.drawFrame (g, t, &bands);
        // The slideshow moves half a frame, 1/60 s, at a time, so about 30 passes cross from 7.45
        // to 7.95 s before it jumps back; each one stays inside the fade.
        t += background == 4 ? 0.5 / 30.0 : 1.0 / 30.0;
        if (background == 4 && t > 7.95)
            t = 7.45;
        // Makes the compiler treat the pixels as read, so the drawing can't be optimised away.
        benchmark::ClobberMemory();
    }
    state.SetLabel (std::string (backgrounds[background]) + " " + visuals[visual] + " " + std::to_string (w) + "x" + std::to_string (h));
}
// 5 backgrounds x 3 visuals x 2 sizes make 30 runs, in the order in which range (0), (1) and (2)
// are read.
BENCHMARK (BM_VideoFrame)->ArgsProduct ({ { 0, 1, 2, 3, 4 }, { 0, 1, 2 }, { 0, 1 } })->Unit (benchmark::kMillisecond);

// The floor of a picture background: one frame-size picture drawn with the slow zoom.
void BM_ZoomedPicturePeer (benchmark::State& state)
{
    const auto [w, h] = sizes[state.range (0)];
    juce::Image picture (juce::Image::ARGB, w, h, false, juce::SoftwareImageType());
    {
        juce::Graphics g (picture);
        g.setGradientFill (juce::ColourGradient (juce::Colours::teal, 0, 0, juce::Colours::orange, (float) w, (float) h, false));
        g.fillAll();
    }
    juce::Image frame (juce::Image::ARGB, w, h, false, juce::SoftwareImageType());
    double t = 1.0;
    for (auto _ : state)
    {
        juce::Graphics g (frame);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        // Swings between 1.00 and 1.08 and never goes below 1, so the picture always covers the
        // frame.
        const float z = (float) (1.04 + 0.04 * std::sin (0.08 * t));
        // The offsets keep the centre in place. With w = 720 and z = 1.08 the shift is 360 * -0.08
        // = -28.8, so the picture spans -28.8 to 748.8 and its middle stays at 360.
        g.drawImageTransformed (picture, { z, 0, (float) w * 0.5f * (1 - z), 0, z, (float) h * 0.5f * (1 - z) });
        t += 1.0 / 30.0;
        benchmark::ClobberMemory();
    }
    state.SetLabel ("zoomed picture " + std::to_string (w) + "x" + std::to_string (h));
}
BENCHMARK (BM_ZoomedPicturePeer)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);

VideoProject tenPictures()
{
    VideoProject p;
    p.background = VideoProject::Background::slideshow;
    // Ten names and ten hues, so that there are ten separate files to read.
    for (int i = 0; i < 10; ++i)
        p.files.add (pictureFile ("big" + juce::String (i) + ".jpg", 4000, 3000, juce::Colour::fromHSV ((float) i / 10.0f, 0.7f, 0.8f, 1.0f),
                                  juce::Colours::black, true));
    p.title = "Title";
    return p;
}

void BM_PrepareTenJpegs (benchmark::State& state)
{
    // Encoding the JPEGs happens here, outside the timed loop.
    const auto p = tenPictures();
    for (auto _ : state)
    {
        // A new renderer for each pass, so nothing prepared earlier can be reused from it.
        VideoFrameRenderer r;
        r.prepare (p, 720, 1280, {}, 60);
        benchmark::DoNotOptimize (r.pictures.size());
    }
    state.SetLabel ("ten 4000x3000 JPEGs at 720x1280");
}
BENCHMARK (BM_PrepareTenJpegs)->Iterations (2)->Unit (benchmark::kMillisecond);

void BM_PrepareAgainNewTitle (benchmark::State& state)
{
    auto p = tenPictures();
    VideoFrameRenderer r;
    // The first preparation is left out of the timing; the loop then calls prepare on the same
    // renderer.
    r.prepare (p, 720, 1280, {}, 60);
    int n = 0;
    for (auto _ : state)
    {
        // The counter gives each pass a title that differs from the last, so no call repeats the
        // one before it.
        p.title = "Title " + juce::String (++n);
        r.prepare (p, 720, 1280, {}, 60);
        benchmark::DoNotOptimize (r.pictures.size());
    }
    state.SetLabel ("ten JPEGs prepared, the title changed");
}
BENCHMARK (BM_PrepareAgainNewTitle)->Unit (benchmark::kMillisecond);
} // namespace
