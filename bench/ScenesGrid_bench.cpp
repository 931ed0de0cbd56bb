// One paint of the Scenes screen's tile grid at 670 px wide with 120 tiles (the add tile, 100 library
// scenes from a cached catalogue and 19 own files, every one with its thumbnail); beside painting as many
// plain kit cards of the same size, in the same run. On a private data folder and X server:
// taskset -c 2,3 build/bench/mirel_camera_bench --benchmark_filter='ScenesGrid|KitCards'

#include "LiveBenchRig.h"
#include "camera/CameraLibrary.h"
#include "ui/KitDrawing.h"
#include "ui/live/ScenesGrid.h"

#include <benchmark/benchmark.h>

namespace
{
// With the add tile these make 100 + 19 + 1 = 120 tiles.
constexpr int libraryTiles = 100, ownTiles = 19, gridWidth = 670;

// A gradient from a hue set by the seed down to black. Hues repeat every 17 seeds, so neighbouring
// tiles differ. The software image type keeps the pixels in ordinary memory.
juce::Image still (int seed)
{
    juce::Image image (juce::Image::ARGB, 121, 216, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.setGradientFill (juce::ColourGradient (juce::Colour::fromHSV ((float) (seed % 17) / 17.0f, 0.6f, 0.8f, 1.0f), 0, 0,
                                             juce::Colours::black, 0, 216, false));
    g.fillAll();
    return image;
}

// Repeating two characters 32 times gives 64, the length of a SHA-256 in hexadecimal. It is a
// filler of the right form, not the digest of the thumbnails written below.
juce::String variant (const juce::String& key)
{
    return "{\"key\": \"" + key + "\", \"sha256\": \"" + juce::String::repeatedString ("ab", 32) + "\", \"bytes\": 1000}";
}

// Fills the rig's context in the order the grid needs: first the catalogue, then the thumbnail
// files and the own media, and the grid last, as it builds its tiles from them.
struct GridRig : mirelbench::LiveBenchRig
{
    GridRig() : LiveBenchRig ("/tmp/mirel-scenes-bench-XXXXXX", false)
    {
        juce::StringArray items;
        for (int i = 0; i < libraryTiles; ++i)
        {
            const juce::String id ("scene." + juce::String (i));
            items.add ("{\"id\": \"" + id + "\", \"name\": \"Scene number " + juce::String (i) + "\", \"group\": \"g\", "
                       "\"variants\": {\"portrait\": " + variant (id + "-p.jpg") + "}, \"thumb\": " + variant (id + "-t.png") + "}");
        }
        auto& library = *context->library;
        // The base URL points at the local machine, so the catalogue names no outside server.
        library.parseCatalog (juce::JSON::parse ("{\"version\": 1, \"baseUrl\": \"https://127.0.0.1:9/\", \"groups\": "
                                                 "[{\"id\": \"g\", \"name\": \"G\"}], \"items\": ["
                                                 + items.joinIntoString (", ") + "]}"));
        // Writes a real PNG where the library keeps each item's thumbnail. The ids must be the
        // ones parsed above, because the result of findItem is used directly.
        for (int i = 0; i < libraryTiles; ++i)
        {
            const juce::String id ("scene." + juce::String (i));
            const auto file = library.variantFile (id, "thumb", library.findItem (id)->thumb);
            // Each variant's folder has to exist before its file can be written.
            file.getParentDirectory().createDirectory();
            juce::MemoryOutputStream out;
            juce::PNGImageFormat().writeImageToStream (still (i), out);
            file.replaceWithData (out.getData(), out.getDataSize());
        }
        for (int i = 0; i < ownTiles; ++i)
        {
            // The clip itself is not created here, only its path. Its picture goes straight into
            // the thumbnail cache, under the path with "file:" in front.
            const auto path = home.getChildFile ("clip " + juce::String (i) + ".mp4").getFullPathName();
            context->state.myMedia.add (path);
            context->thumbnails["file:" + path] = still (100 + i);
        }
        grid = std::make_unique<mrlive::ScenesView::Grid> (*context);
        // The tiles are rebuilt before the height is asked for, since the height depends on how
        // many there are.
        grid->rebuild();
        grid->setSize (gridWidth, grid->heightForWidth (gridWidth));
    }

    // The grid was built on the context held by the base rig, so it has to go before that is torn
    // down.
    ~GridRig() { grid.reset(); }

    std::unique_ptr<mrlive::ScenesView::Grid> grid;
};

void BM_ScenesGridPaint (benchmark::State& state)
{
    GridRig rig;
    auto& grid = *rig.grid;
    juce::Image target (juce::Image::ARGB, grid.getWidth(), grid.getHeight(), true, juce::SoftwareImageType());
    {
        // The inner block ends this Graphics before the timed loop starts drawing on the same
        // image.
        juce::Graphics warm (target);
        grid.paint (warm); // the thumbnails come from their files once
    }
    for (auto _ : state)
    {
        // Each pass paints over the picture of the pass before; the image is not cleared in
        // between.
        juce::Graphics g (target);
        grid.paint (g);
    }
    state.counters["tiles"] = (double) grid.getItems().size();
}
BENCHMARK (BM_ScenesGridPaint)->Unit (benchmark::kMillisecond)->UseRealTime();

void BM_KitCardsPaint (benchmark::State& state)
{
    ModernLookAndFeel lookAndFeel;
    // Takes the tile rectangles from the grid's own layout at the same width, so both benchmarks
    // cover the same areas.
    const auto geometry = mrlive::ScenesView::Grid::geometryFor (gridWidth);
    const int tiles = libraryTiles + ownTiles + 1;
    // The bottom edge of the last tile gives the image height, so every card lies fully on it.
    const int height = geometry.tile (tiles - 1).getBottom();
    juce::Image target (juce::Image::ARGB, gridWidth, height, true, juce::SoftwareImageType());
    for (auto _ : state)
    {
        juce::Graphics g (target);
        for (int i = 0; i < tiles; ++i)
            drawCard (g, lookAndFeel.palette, geometry.tile (i).toFloat(), 10.0f);
    }
}
BENCHMARK (BM_KitCardsPaint)->Unit (benchmark::kMillisecond)->UseRealTime();
} // namespace
