// Two frame renderers drawing at once, one on a worker and one on the test's thread, with a
// default look-and-feel that must never be asked for a face.

#include "VideoFrameFixtures.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <thread>

using namespace videotest;

namespace
{
// Counts the faces asked of it from any thread but the one that made it.
struct WatchingLookAndFeel : juce::LookAndFeel_V4
{
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override
    {
        if (std::this_thread::get_id() != owner)
            offThread.fetch_add (1);
        return juce::LookAndFeel_V4::getTypefaceForFont (font);
    }
    const std::thread::id owner = std::this_thread::get_id();
    std::atomic<int> offThread { 0 };
};

VideoProject everything (VideoProject::Visual visual, const juce::StringArray& files)
{
    VideoProject p;
    p.background = files.isEmpty() ? VideoProject::Background::scene : VideoProject::Background::slideshow;
    p.files = files;
    p.spectrum = visual;
    p.vinyl = true;
    p.title = juce::CharPointer_UTF8 ("B\xc3\xa0i h\xc3\xa1t c\xe1\xbb\xa7\x61 t\xc3\xb4i");
    p.performer = juce::CharPointer_UTF8 ("Mai Tr\xc3\xa2m");
    p.intro = "Intro words";
    return p;
}
} // namespace

TEST (VideoFrameThreads, AnExportAndAPreviewRendererDrawAtOnce)
{
    WatchingLookAndFeel watcher;
    juce::LookAndFeel::setDefaultLookAndFeel (&watcher);
    juce::Typeface::clearTypefaceCache();

    mireltest::ScopedTempFolder temp ("video-threads");
    const juce::StringArray files { writePng (temp.folder, "a.png", juce::Colours::teal).getFullPathName(),
                                    writePng (temp.folder, "b.png", juce::Colours::purple).getFullPathName() };
    const juce::String caption = juce::CharPointer_UTF8 ("H\xe1\xba\xa1ng A \xc2\xb7 88 \xc4\x91i\xe1\xbb\x83m");
    const double times[] = { 0.0, 3.3, 7.7, 12.1 };
    VideoBandFrame bands;
    for (int k = 0; k < VideoBandFrame::numBands; ++k)
        bands.bands[(size_t) k] = (float) k / 47.0f;

    auto drawAll = [&] (VideoFrameRenderer& r)
    {
        std::vector<juce::Image> out;
        for (double t : times)
            out.push_back (drawnFrame (r, t, &bands));
        return out;
    };
    auto exportRenderer = [&]
    {
        auto r = std::make_unique<VideoFrameRenderer>();
        r->prepare (everything (VideoProject::Visual::ring, files), 360, 640, caption, 20);
        return r;
    };
    auto previewRenderer = [&]
    {
        auto r = std::make_unique<VideoFrameRenderer>();
        r->prepare (everything (VideoProject::Visual::bars, {}), 180, 320, caption, 20);
        return r;
    };

    // First both at once, so that each face loads its glyphs while the other thread draws and no
    // face looked up by name is cached; then each alone, for the pixels to compare with.
    std::vector<std::vector<juce::Image>> fromWorker, here;
    for (int round = 0; round < 3; ++round)
    {
        std::thread worker ([&] {
            auto r = exportRenderer();
            fromWorker.push_back (drawAll (*r));
        });
        auto preview = previewRenderer();
        here.push_back (drawAll (*preview));
        worker.join();
    }
    const auto exportAlone = drawAll (*exportRenderer());
    const auto previewAlone = drawAll (*previewRenderer());
    for (size_t round = 0; round < here.size(); ++round)
        for (size_t i = 0; i < std::size (times); ++i)
        {
            EXPECT_TRUE (samePixels (fromWorker[round][i], exportAlone[i])) << round << " " << times[i];
            EXPECT_TRUE (samePixels (here[round][i], previewAlone[i])) << round << " " << times[i];
        }
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    EXPECT_EQ (watcher.offThread.load(), 0);
}
