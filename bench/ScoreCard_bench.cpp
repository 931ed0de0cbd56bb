// The score card picture: the story size at full scale, six 140 px thumbnails, and the PNG
// encoding of the 1080 x 1920 card beside ImageMagick's convert of the same pixels.

#include "ModernLookAndFeel.h"
#include "karaoke/ui/ScoreCard.h"

#include "ProgramRun.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
// The content is fixed, so runs can be compared; only the kind of card changes with the argument.
karaokescore::ScoreMoment benchCard (int kind)
{
    karaokescore::ScoreMoment card;
    card.kind = kind;
    card.score = 91.0f;
    card.gradeIndex = 4;
    card.combo = 18;
    card.noteName = "C#5";
    card.timeText = "2:05";
    card.song = "A fairly long song title (Karaoke version)";
    card.singer = "Singer";
    card.date = "18/12/2026";
    card.text = "A remark of a few lines that wraps over the box and is cut with an ellipsis when it runs past "
                "the lines the size allows, as real remarks sometimes do.";
    // Of every 40 points the first four are zero, which makes six gaps in 240 points. The others
    // swing between 56 and 64.
    for (int i = 0; i < 240; ++i)
        card.trail.push_back (i % 40 < 4 ? 0.0f : 60.0f + 4.0f * std::sin ((float) i * 0.1f));
    card.pitch = 88.0f;
    card.stability = 71.0f;
    card.autotuneGain = 2;
    return card;
}

// Size index 2 at scale 1 is the 1080 x 1920 story card.
void BM_ScoreCardStory (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    const auto card = benchCard (0);
    benchmark::DoNotOptimize (karaokescore::renderScoreCard (card, 2, 0.1f)); // the faces loaded
    // Reading one pixel makes use of the finished picture, so the rendering can't be left out as
    // unused.
    for (auto _ : state)
        benchmark::DoNotOptimize (karaokescore::renderScoreCard (card, 2, 1.0f).getPixelAt (500, 900));
}
BENCHMARK (BM_ScoreCardStory)->Unit (benchmark::kMillisecond);

// One iteration draws all six, so the time shown is for the set and not for one thumbnail. The
// kinds run 0, 1, 2, 0, 1, 2.
void BM_ScoreCardSixThumbnails (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    benchmark::DoNotOptimize (karaokescore::renderScoreCard (benchCard (1), 0, 0.1f));
    // A scale of 140 / 1080, about 0.13, brings the 1080 px width down to 140.
    for (auto _ : state)
        for (int i = 0; i < 6; ++i)
            benchmark::DoNotOptimize (karaokescore::renderScoreCard (benchCard (i % 3), 0, 140.0f / 1080.0f).getPixelAt (70, 80));
}
BENCHMARK (BM_ScoreCardSixThumbnails)->Unit (benchmark::kMillisecond);

void BM_ScoreCardPngEncode (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    // Rendered once, outside the loop, which leaves only the encoding to be timed.
    const auto image = karaokescore::renderScoreCard (benchCard (0), 2, 1.0f);
    for (auto _ : state)
    {
        // A new stream for each pass, so every encoding starts with empty output and its memory
        // growth is counted.
        juce::MemoryOutputStream out;
        juce::PNGImageFormat().writeImageToStream (image, out);
        benchmark::DoNotOptimize (out.getDataSize());
    }
}
BENCHMARK (BM_ScoreCardPngEncode)->Unit (benchmark::kMillisecond);

// ImageMagick's own binary (not a stand-in on the PATH) from raw RGBA of the same card.
void BM_ScoreCardPngImageMagick (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI gui;
    const auto image = karaokescore::renderScoreCard (benchCard (0), 2, 1.0f);
    // createTempFile only picks an unused name; the folder is made from it on the next line.
    const auto folder = juce::File::createTempFile ("");
    folder.createDirectory();
    // Four bytes per pixel: 1080 x 1920 x 4 = 8,294,400.
    juce::MemoryBlock raw ((size_t) image.getWidth() * (size_t) image.getHeight() * 4);
    auto* bytes = static_cast<juce::uint8*> (raw.getData());
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x, bytes += 4)
        {
            // JUCE stores ARGB pixels premultiplied, while getPixelAt returns plain colour values.
            // Copying the image memory directly would give another byte order and darker
            // half-transparent pixels.
            const auto c = image.getPixelAt (x, y);
            bytes[0] = c.getRed();
            bytes[1] = c.getGreen();
            bytes[2] = c.getBlue();
            bytes[3] = c.getAlpha();
        }
    const auto rawFile = folder.getChildFile ("card.rgba");
    rawFile.replaceWithData (raw.getData(), raw.getSize());
    // Raw RGBA has no header, so the size and depth must be told to convert. The size here has to
    // match the rendered card, or the rows would be read at the wrong width.
    const std::vector<std::string> words { "/usr/bin/convert", "-size", "1080x1920", "-depth", "8",
                                           ("rgba:" + rawFile.getFullPathName()).toStdString(),
                                           folder.getChildFile ("card.png").getFullPathName().toStdString() };
    // The benchmark is registered with manual time, so what is reported is the time set for the
    // program's run and not that of the code around it.
    benchsupport::measureProgram (state, words);
    folder.deleteRecursively();
}
BENCHMARK (BM_ScoreCardPngImageMagick)->Unit (benchmark::kMillisecond)->UseManualTime();
} // namespace
