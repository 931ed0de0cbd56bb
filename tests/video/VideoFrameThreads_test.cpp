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

// All texts shown; the preview's texts have letters the export's lack, so that its faces load
// glyphs while the export draws.
VideoProject everything (VideoProject::Visual visual, const juce::StringArray& files, bool otherTexts)
{
    VideoProject p;
    p.background = files.isEmpty() ? VideoProject::Background::scene : VideoProject::Background::slideshow;
    p.files = files;
    p.spectrum = visual;
    p.vinyl = true;
    p.title = juce::CharPointer_UTF8 ("B\xc3\xa0i h\xc3\xa1t c\xe1\xbb\xa7\x61 t\xc3\xb4i");
    p.performer = juce::CharPointer_UTF8 ("Mai Tr\xc3\xa2m");
    p.intro = "Intro words";
    if (otherTexts)
    {
        p.title = juce::CharPointer_UTF8 ("\xc4\x90\xc3\xaam tr\xc4\x83ng qu\xc3\xaa h\xc6\xb0\xc6\xa1ng");
        p.performer = juce::CharPointer_UTF8 ("Ng\xe1\xbb\x8d\x63 \xc3\x81nh");
        p.intro = "Quiet joy, vexing blaze";
    }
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
        r->prepare (everything (VideoProject::Visual::ring, files, false), 360, 640, caption, 20);
        return r;
    };
    auto previewRenderer = [&]
    {
        auto r = std::make_unique<VideoFrameRenderer>();
        r->prepare (everything (VideoProject::Visual::bars, {}, true), 180, 320, caption, 20);
        return r;
    };

    // The worker draws first, so that no face looked up by name is already cached; then both at
    // once, the preview loading its glyphs while the export draws; then each alone, for the pixels
    // to compare with.
    std::vector<std::vector<juce::Image>> fromWorker, here;
    std::thread ([&] { fromWorker.push_back (drawAll (*exportRenderer())); }).join();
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
    for (size_t round = 0; round < fromWorker.size(); ++round)
        for (size_t i = 0; i < std::size (times); ++i)
            EXPECT_TRUE (samePixels (fromWorker[round][i], exportAlone[i])) << round << " " << times[i];
    for (size_t round = 0; round < here.size(); ++round)
        for (size_t i = 0; i < std::size (times); ++i)
            EXPECT_TRUE (samePixels (here[round][i], previewAlone[i])) << round << " " << times[i];
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
    EXPECT_EQ (watcher.offThread.load(), 0);
}
