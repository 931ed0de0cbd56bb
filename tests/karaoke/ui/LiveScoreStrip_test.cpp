/*
 * Checks the live score strip by painting its parts into images and reading back pixels, with no
 * window involved. Each test builds a processor and scorer of its own, writes pitch, key or sung
 * notes straight into them, and then calls one drawing function over a black background. Colours
 * are compared with a tolerance, so smoothed edges and gradients still match. Painting the strip
 * also changes the scorer, which remembers the width reserved for the remark, so the order of the
 * paints matters where that width is checked.
 */
#include "karaoke/ui/LiveScoreStrip.h"

#include "I18n.h"
#include "ModernLookAndFeel.h"
#include "PluginProcessor.h"
#include "ProcessorHarness.h"
#include "ScoredSongs.h"
#include "karaoke/LiveScorer.h"
#include "ui/TextMeasure.h"

#include "support/InstalledLookAndFeel.h"

#include <gtest/gtest.h>

#include <functional>

using namespace karaokescore;

namespace
{
using LiveScoreStrip = mireltest::InstalledLookAndFeel;

// A processor whose timer is stopped, its scorer, and the history holding one sung note.
struct StripRig
{
    StripRig()
    {
        // With the timer running, the processor could overwrite the pitch and key that a test
        // writes before they are painted. The clock is fixed for the same reason: two paints see
        // the same moment.
        processor->stopTimer();
        scorer.clock = [] { return 5000.0; };
        scorer.demoMode = false;
    }

    // Fills the whole history with one value, so the trail is level from end to end. A note of 0
    // stands for silence.
    void sing (float note)
    {
        for (int k = 0; k < LarimonAudioProcessor::PitchHistory::size; ++k)
            processor->pitchHistory.detected[k] = note;
    }

    void detectKey (int root, int scale)
    {
        processor->keyAnalysis.detectedKey = root;
        processor->keyAnalysis.detectedScale = scale;
        // Status 2 makes the drawing treat the key as detected; without this call the tests count
        // on having none.
        processor->keyAnalysis.keyStatus = 2;
    }

    // The scorer keeps a reference to the processor, so the processor is declared first: it is
    // made before the scorer and destroyed after it.
    std::unique_ptr<LarimonAudioProcessor> processor = ProcessorHarness::make();
    LiveScorer scorer { *processor };
};

juce::Image paintOver (juce::Colour background, int w, int h, const std::function<void (juce::Graphics&)>& paint)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (image);
    g.fillAll (background);
    paint (g);
    return image;
}

// Each channel may differ by the tolerance on its own, and alpha is not compared. A tolerance of 0
// asks for exactly the same colour.
bool near (juce::Colour a, juce::Colour b, int tolerance = 4)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
        && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

int countNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 12)
{
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += near (image.getPixelAt (x, y), colour, tolerance) ? 1 : 0;
    return n;
}

// Rows of the area holding a pixel close to the colour.
int rowsWith (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    int rows = 0;
    // Each row is counted once however many pixels match, which measures the height of what is
    // drawn. The wide tolerance of 40 lets the soft edges of text count.
    for (int y = area.getY(); y < area.getBottom(); ++y)
        rows += countNear (image, { area.getX(), y, area.getWidth(), 1 }, colour, 40) > 0 ? 1 : 0;
    return rows;
}
} // namespace

TEST (LiveScoreStripWidth, GrowsAtOnceAndShrinksPastEightyPixels)
{
    struct Case { int reserved, needed, kept; };
    // A wider text is taken at once, even by one pixel. A narrower one is taken only when it saves
    // more than 80 px: from 100 to 20 keeps 100, from 101 to 20 gives 20.
    for (const auto& c : { Case { 0, 140, 140 },   // first remark
                           Case { 100, 101, 101 }, // 1 px wider
                           Case { 100, 181, 181 }, // 81 px wider
                           Case { 100, 20, 100 },  // 80 px narrower keeps
                           Case { 101, 20, 20 },   // 81 px narrower
                           Case { 120, 20, 20 },   // 100 px narrower
                           Case { 100, 100, 100 } })
        EXPECT_EQ (keptRemarkWidth (c.reserved, c.needed), c.kept) << c.reserved << " -> " << c.needed;
}

TEST_F (LiveScoreStrip, ScoreBadgeAndRemarkBeforeAndAfterTheFirstWindow)
{
    StripRig rig;
    // This has to come after the rig is built, since the remark below is compared with its English
    // wording.
    i18n::applyTranslation (true); // the processor chose the default language
    const auto& palette = lf.palette;
    const int w = 900, h = 64;
    const auto paint = [&] {
        return paintOver (juce::Colours::black, w, h, [&] (juce::Graphics& g) {
            drawLiveScoreStrip (g, { 0, 0, w, h }, lf, rig.scorer, *rig.processor);
        });
    };
    // The score's slot is as wide as "100" whatever is shown, so the badge stays in one place. It
    // starts 14 px from the left, and the badge follows after 34 + 6 px, centred at (64 - 24) / 2
    // = 20 px from the top.
    const int scoreSlot = textmeasure::width ("100", juce::Font (26.0f, juce::Font::bold)) + 4;
    const juce::Rectangle<int> scoreArea (14, 0, scoreSlot, h);
    const juce::Rectangle<int> badge (14 + scoreSlot + 34 + 6, (h - 24) / 2, 44, 24);
    const juce::Font remarkFont (12.5f);
    const auto remarkWidth = [&] (const juce::String& text) { return textmeasure::width (text, remarkFont) + 4; };

    auto image = paint();
    EXPECT_LE (rowsWith (image, scoreArea, palette.textPrimary), 5) << "\"--\" is one thin line";
    // Two opposite corners of the badge have the same neutral colour: without a score there is no
    // gradient from light to deep.
    EXPECT_TRUE (near (image.getPixelAt (badge.getX() + 5, badge.getY() + 5), palette.comboBg));
    EXPECT_TRUE (near (image.getPixelAt (badge.getRight() - 6, badge.getBottom() - 6), palette.comboBg));
    EXPECT_EQ (rig.scorer.stripTextWidth, remarkWidth ("Sing along, Mirel is listening"));

    // Each text longer than the one before, so the reserved width follows it.
    rig.scorer.challengeText = "Beat Minh's 91 on this song to take the crown";
    paint();
    EXPECT_EQ (rig.scorer.stripTextWidth, remarkWidth (rig.scorer.challengeText));
    rig.scorer.lastShout = { "perfect", "Perfect", "Perfect pitch, keep going, the whole room is with you" };
    paint();
    EXPECT_EQ (rig.scorer.stripTextWidth, remarkWidth (rig.scorer.lastShout.text)) << "the shout before the challenge";

    auto& tracker = rig.processor->sungNotes;
    // Twelve notes, starting every two seconds from 0 to 22, give the scorer enough singing for
    // its four windows.
    for (int i = 0; i < 12; ++i)
        tracker.notes.push_back (mireltest::sungPhrase ((float) i * 2.0f, 1.0f, 60.0f, -1));
    tracker.markCounts = { 0, 0, 2, 2 };
    // Also clears the reserved width. Otherwise the shorter shout below would be measured against
    // the long one painted before.
    rig.scorer.reset();
    EXPECT_EQ (rig.scorer.stripTextWidth, 0);
    rig.scorer.lastShout = { "perfect", "Perfect", "Perfect pitch, keep going!" };
    image = paint();
    const auto score = rig.scorer.currentResult();
    ASSERT_EQ (score.windowCount, 4);
    EXPECT_GE (rowsWith (image, scoreArea, palette.textPrimary), 15) << "digits";
    const auto& colours = karaokeGradeColours[(size_t) score.gradeIndex];
    EXPECT_TRUE (near (image.getPixelAt (badge.getX() + 5, badge.getY() + 5), colours.light, 40));
    EXPECT_TRUE (near (image.getPixelAt (badge.getRight() - 6, badge.getBottom() - 6), colours.deep, 40));
    EXPECT_EQ (rig.scorer.stripTextWidth, remarkWidth ("Perfect pitch, keep going!"));
    // The text loses a few words, less than 80 px at this font size, so the width stays. "Hi"
    // further down is narrower by more than that.
    rig.scorer.lastShout.text = "Perfect pitch!";
    paint();
    EXPECT_EQ (rig.scorer.stripTextWidth, remarkWidth ("Perfect pitch, keep going!")) << "a little narrower keeps the width";
    rig.scorer.lastShout.text = "Hi";
    paint();
    EXPECT_EQ (rig.scorer.stripTextWidth, remarkWidth ("Hi")) << "far narrower takes the new width";
}

TEST_F (LiveScoreStrip, GradeBadgesRunFromLightToDeep)
{
    // The indices outside 0 to 5 must be drawn like the nearest valid grade: -3 as 0 and 9 as 5.
    for (int index : { -3, 0, 2, 5, 9 })
    {
        const auto image = paintOver (juce::Colours::black, 44, 24, [&] (juce::Graphics& g) {
            drawGradeBadge (g, { 0.0f, 0.0f, 44.0f, 24.0f }, index, {});
        });
        const auto& c = karaokeGradeColours[(size_t) juce::jlimit (0, 5, index)];
        EXPECT_TRUE (near (image.getPixelAt (4, 4), c.light, 20)) << index;
        EXPECT_TRUE (near (image.getPixelAt (39, 19), c.deep, 20)) << index;
        EXPECT_TRUE (near (image.getPixelAt (0, 0), juce::Colours::black)) << "rounded corner";
    }
}

TEST_F (LiveScoreStrip, TrailSegmentsAndLanesFollowTheKey)
{
    const auto& palette = lf.palette;
    struct Case
    {
        const char* name;
        float note;
        int root; // -1: no key detected
        bool onNote;
    };
    // Without a key, each half step counts as a note, and a pitch up to 0.25 from one is on it:
    // 61.25 is, 60.5 is not. With a key only its own notes count, so 61.0 is off in C major
    // although it is exactly in tune.
    const Case cases[] = {
        { "a whole note without a key", 60.0f, -1, true },
        { "a quarter tone off without a key", 60.5f, -1, false },
        { "0.25 off counts as on the note", 61.25f, -1, true },
        { "C# is on a note without a key", 61.0f, -1, true },
        { "C# is off the key of C major", 61.0f, 0, false },
        { "D in C major", 62.0f, 0, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        StripRig rig;
        rig.sing (c.note);
        if (c.root >= 0)
            rig.detectKey (c.root, 0);
        const auto image = paintOver (juce::Colours::black, 300, 100, [&] (juce::Graphics& g) {
            drawPitchTrail (g, { 0.0f, 0.0f, 300.0f, 100.0f }, lf, rig.scorer, *rig.processor);
        });
        const auto all = image.getBounds();
        const int cyan = countNear (image, all, palette.accentCyan), amber = countNear (image, all, palette.accentAmber);
        EXPECT_GT (c.onNote ? cyan : amber, 100);
        // The note is level over the whole history, so the trail has a single colour and not one
        // pixel of the other may appear.
        EXPECT_EQ (c.onNote ? amber : cyan, 0);
    }
}

TEST_F (LiveScoreStrip, KeyLanesOnlyWithADetectedKey)
{
    // Silence keeps the range at 55..71: ten notes of C major (or A minor) lie in it.
    struct Case { int root, scale, lanes; };
    // C major has 55, 57, 59, 60, 62, 64, 65, 67, 69 and 71 in the range, and A minor has the same
    // notes. Scale 2 takes in each half step: 71 - 55 + 1 = 17.
    for (const auto& c : { Case { -1, 0, 0 }, Case { 0, 0, 10 }, Case { 9, 1, 10 }, Case { 0, 2, 17 } })
    {
        StripRig rig;
        rig.sing (0.0f);
        if (c.root >= 0)
            rig.detectKey (c.root, c.scale);
        const auto image = paintOver (juce::Colours::black, 300, 100, [&] (juce::Graphics& g) {
            drawPitchTrail (g, { 0.0f, 0.0f, 300.0f, 100.0f }, lf, rig.scorer, *rig.processor);
        });
        int runs = 0;
        bool inRun = false;
        // Going down one column, each unbroken run of rows that are not pure black is one lane.
        // The second column, near the left edge, must agree row by row.
        for (int y = 0; y < 100; ++y)
        {
            const bool lit = ! near (image.getPixelAt (150, y), juce::Colours::black, 0);
            EXPECT_EQ (lit, ! near (image.getPixelAt (3, y), juce::Colours::black, 0)) << "across the full width, row " << y;
            runs += lit && ! inRun ? 1 : 0;
            inRun = lit;
        }
        EXPECT_EQ (runs, c.lanes) << c.root << " " << c.scale;
    }
}

TEST_F (LiveScoreStrip, TrailNeedsMoreThanSixtyPixels)
{
    StripRig rig;
    rig.sing (64.0f);
    rig.detectKey (0, 0);
    for (int w : { 40, 60, 61 })
    {
        const auto image = paintOver (juce::Colours::black, w, 80, [&] (juce::Graphics& g) {
            drawPitchTrail (g, { 0.0f, 0.0f, (float) w, 80.0f }, lf, rig.scorer, *rig.processor);
        });
        // Counts what is not exactly black, so even a faint lane shows. At 60 px nothing at all
        // may be drawn; at 61 px there is a trail.
        const int drawn = w * 80 - countNear (image, image.getBounds(), juce::Colours::black, 0);
        if (w <= 60)
            EXPECT_EQ (drawn, 0) << w;
        else
            EXPECT_GT (drawn, 60) << w;
    }

    // A strip 200 px wide has no room for a trail: nothing of its colours is drawn.
    const auto image = paintOver (juce::Colours::black, 200, 64, [&] (juce::Graphics& g) {
        drawLiveScoreStrip (g, { 0, 0, 200, 64 }, lf, rig.scorer, *rig.processor);
    });
    EXPECT_EQ (countNear (image, image.getBounds(), lf.palette.accentCyan, 4), 0);
}
