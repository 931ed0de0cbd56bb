// The main window's painting, probed on snapshots at the layout's rectangles, and its tooltips.
#include "ui/main/PluginEditor.h"

#include "AppSettings.h"
#include "GlobalHotkeys.h"
#include "dsp/ParamIDs.h"
#include "PluginProcessor.h"
#include "PrivateXServer.h"
#include "I18n.h"
#include "karaoke/ui/KaraokeWindow.h"
#include "ui/ModalBackdrop.h"
#include "ui/TextFunctions.h"
#include "ui/Theme.h"
#include "ui/main/EditorPaintKit.h"
#include "ui/main/EffectChoices.h"
#include "ProcessorParameters.h"
#include "ProcessorHarness.h"
#include "FreshEditorSettings.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using Editor = LarimonAudioProcessorEditor;
using Rect = juce::Rectangle<int>;

using mireltest::setRealParam;

// Compares red, green and blue one by one and ignores alpha. The tolerance is inclusive: at the
// default 12, channel values 100 and 112 match, while 100 and 113 do not.
bool near (juce::Colour a, juce::Colour b, int tolerance = 12)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

// How far the region is from the expected text drawn the painting's way on the region's own
// background (taken at its left edge), as the mean channel difference per pixel (0..255).
float textDistance (const juce::Image& shot, Rect region, const juce::String& text, float height, juce::Colour colour,
                    juce::Justification j = juce::Justification::centred, juce::Point<int> backgroundAt = {})
{
    // The reference has the region's own size, so pixel (x, y) in it stands for the region's
    // corner plus (x, y) in the shot.
    juce::Image reference (juce::Image::ARGB, region.getWidth(), region.getHeight(), true);
    {
        // The inner scope ends the drawing context before the reference's pixels are read below.
        juce::Graphics g (reference);
        g.drawImageAt (shot.getClippedImage (region), 0, 0);
        // The origin doubles as "not given", so a caller cannot ask for the background at pixel
        // (0, 0). The fallback is one pixel inside the left edge at mid height, which has to be
        // clear of text.
        if (backgroundAt.isOrigin())
            backgroundAt = { region.getX() + 1, region.getCentreY() };
        const auto bg = shot.getPixelAt (backgroundAt.x, backgroundAt.y);
        g.setColour (bg);
        // The filled area leaves a one-pixel frame of the shot, and the loops below skip that same
        // frame, so an outline at the region's edge does not count as text difference.
        g.fillRect (reference.getBounds().reduced (1));
        editorpaint::text (g, text, reference.getBounds(), height, colour, j);
    }
    // Averages over the inner pixels. A 40 by 12 region compares 38 * 10 = 380 pixels; if 19 of
    // them are off by 120 in each channel, the result is 19 * 120 / 380 = 6.0, right at the limit
    // that several tests use.
    double sum = 0.0;
    for (int y = 1; y < region.getHeight() - 1; ++y)
        for (int x = 1; x < region.getWidth() - 1; ++x)
        {
            const auto a = shot.getPixelAt (region.getX() + x, region.getY() + y), b = reference.getPixelAt (x, y);
            sum += (std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen())
                    + std::abs (a.getBlue() - b.getBlue()))
                   / 3.0;
        }
    // The lower bound of 1 avoids a division by zero. A region two pixels wide or high compares
    // nothing and yields 0, so a small result means something only for larger regions.
    return (float) (sum / juce::jmax (1, (region.getWidth() - 2) * (region.getHeight() - 2)));
}

// Counts matching pixels with the right and bottom edges excluded. Since near() ignores alpha, a
// clear pixel compares as black and a translucent one by its colour without the transparency,
// which lets the same count work on overlay().
int countNear (const juce::Image& shot, Rect region, juce::Colour colour, int tolerance = 20)
{
    int n = 0;
    for (int y = region.getY(); y < region.getBottom(); ++y)
        for (int x = region.getX(); x < region.getRight(); ++x)
            n += near (shot.getPixelAt (x, y), colour, tolerance) ? 1 : 0;
    return n;
}

// Gives each test its own processor and editor at a fixed width of 920. Tests write the meters,
// flags and inputs directly, take a picture with shot() or overlay(), and probe it at rectangles
// from the editor's layout.
struct EditorPaintingTest : ::testing::Test
{
    void SetUp() override
    {
        // The processor comes first because the editor is built on a reference to it.
        processor = mireltest::processorOnFreshSettings (false);
        editor = std::make_unique<Editor> (*processor, Editor::Context { true, false });
        editor->setSize (920, editor->getHeight());
    }
    void TearDown() override
    {
        // The logo override is static and points at an image local to a test body, which is gone
        // by now. It is cleared before anything can paint with it again.
        Editor::setLogoForTesting (nullptr);
        // The editor refers to the processor, so it has to go first.
        editor.reset();
        processor.reset();
        // Lets messages still queued be handled before the next test starts.
        mireltest::runMessageLoopFor (10);
    }
    // At scale 1 one image pixel is one layout pixel, so layout rectangles index the picture
    // directly.
    juce::Image shot() { return editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f); }
    // What paintOverChildren alone draws, on a clear image.
    juce::Image overlay()
    {
        // On a clear image, alpha alone tells whether the overlay painted a pixel, whatever lies
        // beneath it in the window.
        juce::Image image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
        juce::Graphics g (image);
        editor->paintOverChildren (g);
        return image;
    }
    const ThemePalette& palette() { return editor->getModernLookAndFeel().palette; }

    // Declared before the editor so that the implicit destruction order, the reverse of
    // declaration, also removes the editor first.
    std::unique_ptr<LarimonAudioProcessor> processor;
    std::unique_ptr<Editor> editor;
};
} // namespace

TEST_F (EditorPaintingTest, NotificationBadgeCountsUpToNinePlus)
{
    struct Row { int unread; const char* text; };
    const Row rows[] = { { 0, "" }, { 1, "1" }, { 9, "9" }, { 10, "9+" }, { 25, "9+" } };
    const auto bell = editor->getLayout().notificationsButton;
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.unread);
        editor->paintInputs().unreadNotifications = row.unread;
        const auto image = shot();
        const juce::String text (row.text);
        // The badge is the text's width plus 8, but at least 16: a 5 px digit gives 13 and so 16,
        // a 12 px "9+" gives 20.
        const int bw = juce::jmax (16, editorpaint::width (text, 10.0f) + 8);
        // The badge sticks out 5 px beyond the bell's right and top edges. With the bell's right
        // at 100, its top at 10 and a width of 16, it covers x 89 to 105 and y 5 to 21.
        const Rect badge (bell.getRight() + 5 - bw, bell.getY() - 5, bw, 16);
        const int red = countNear (image, badge, juce::Colour (0xFFEF4444), 8);
        if (text.isEmpty())
        {
            // With nothing unread the text is empty and the width falls back to 16, so the place
            // where a badge would sit is still checked for red.
            EXPECT_EQ (red, 0);
            continue;
        }
        // The box holds bw * 16 pixels, so this asks for more than half of it in red and leaves
        // room for the corners and the digits.
        EXPECT_GT (red, bw * 8);
        EXPECT_LT (textDistance (image, badge.reduced (3, 2), text, 10.0f, juce::Colours::white), 6.0f);
        // A control: a wrong text must lie farther from the picture than the right one. Otherwise
        // the limit of 6 might be met just because small glyphs cover few pixels.
        EXPECT_GT (textDistance (image, badge.reduced (3, 2), text == "1" ? "7" : "1", 10.0f, juce::Colours::white),
                   textDistance (image, badge.reduced (3, 2), text, 10.0f, juce::Colours::white));
    }
}

TEST_F (EditorPaintingTest, MetersLightTheirSegmentsInTheSegmentColours)
{
    struct Row { float value; int lit; };
    // The expected counts match the value times 20, rounded up: 0.04 gives 0.8 and lights 1, 0.76
    // gives 15.2 and lights 16.
    const Row rows[] = { { 0.0f, 0 }, { 0.04f, 1 }, { 0.5f, 10 }, { 0.76f, 16 }, { 1.0f, 20 } };
    const auto& p = palette();
    for (bool paused : { false, true })
        for (const auto& row : rows)
        {
            SCOPED_TRACE (juce::String (row.value) + (paused ? " paused" : ""));
            processor->micPausedForSpeakers.store (paused);
            processor->meters.micMeter.store (row.value);
            processor->meters.outputMeterLeft.store (row.value);
            processor->meters.outputMeterRight.store (row.value);
            const auto image = shot();
            for (int m = 0; m < 2; ++m)
            {
                const auto meter = editor->getLayout().levelMeters[(size_t) m];
                // Twenty segments share the height left after 19 gaps of 1.5 px, which is 28.5 in
                // total. A meter 168 px high gives 139.5 / 20 = 6.975 px per segment.
                const float f = ((float) meter.getHeight() - 28.5f) / 20.0f;
                // Two columns stand side by side with 2 px between them, and a column is no wider
                // than a segment is high.
                const float w = juce::jmin (((float) meter.getWidth() - 2.0f) / 2.0f, f);
                // Probes the middle of the left column. With the meter's centre at 50 and w = 6,
                // the pair starts at 50 - 7 = 43 and the probe is at 46.
                const int x = juce::roundToInt ((float) meter.getCentreX() - (2.0f * w + 2.0f) / 2.0f + w / 2.0f);
                // Pausing for the speakers darkens the microphone meter alone; the output meter
                // must keep following its value.
                const int lit = m == 0 && paused ? 0 : row.lit;
                for (int j = 0; j < 20; ++j)
                {
                    // The middle of segment j, counted from the bottom. With f = 6.975, segment 0
                    // is probed about 3.5 px above the bottom and segment 1 about 12 px above it.
                    const int y = juce::roundToInt ((float) meter.getBottom() - (float) (j + 1) * f - 1.5f * (float) j + f / 2.0f);
                    // Segments 0 to 14 take the meter's own group colour, 15 to 17 green, 18 and
                    // 19 amber. A value of 0.76 therefore lights exactly one green segment.
                    auto expected = p.meterOff;
                    if (j < lit)
                        expected = j < 15 ? (m == 0 ? p.catVoice : p.catSpace) : (j < 18 ? p.accentGreen : p.accentAmber);
                    EXPECT_TRUE (near (image.getPixelAt (x, y), expected, 24)) << "meter " << m << " segment " << j;
                }
            }
        }
}

TEST_F (EditorPaintingTest, DisabledKnobReadsOffAndAnEditedBoxIsEmpty)
{
    auto* knob = editor->knobSlider (2);
    knob->setEnabled (false);
    const auto image = shot();
    // Value boxes share their index with the knobs, so box 2 belongs to the knob just disabled.
    const auto box = editor->getLayout().knobValueLabels[2];
    EXPECT_LT (textDistance (image, box.reduced (2), TRANS ("Off"), 11.0f, palette().textMuted), 6.0f);
    EXPECT_TRUE (near (image.getPixelAt (box.getCentreX(), box.getY()), palette().cardBorder, 16));
    // Knob 3 stays enabled and serves as the control: its box shows the rounded percentage in the
    // primary text colour.
    const auto enabledBox = editor->getLayout().knobValueLabels[3];
    EXPECT_LT (textDistance (image, enabledBox.reduced (2),
                             juce::String ((int) std::lround (editor->knobSlider (3)->getValue())) + "%", 11.0f,
                             palette().textPrimary),
               6.0f);
}

// Pixels of two pictures of the same size whose channels differ by more than `tolerance`.
int pixelsApart (const juce::Image& a, const juce::Image& b, int tolerance)
{
    // Reads both pictures' pixels directly. The loops run over the size of the first one, so the
    // second must be at least as large.
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);
    int n = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            n += near (da.getPixelColour (x, y), db.getPixelColour (x, y), tolerance) ? 0 : 1;
    return n;
}

// A knob's face is kept as an image: each change of the knob itself draws it again, so that the
// window shows the face it would draw without the image (to within the rounding of the image's
// blend at the edges).
TEST_F (EditorPaintingTest, KnobFacesCachedAsImagesFollowEachChange)
{
    auto* knob = editor->knobSlider (2);
    const auto area = knob->getBoundsInParent();
    // Kept so that the theme can be put back at the end, since the current theme is held outside
    // the editor.
    const int themeBefore = theme::ensureLoaded().current.load();
    // The order matters, as each change starts from the state the one before left. The first goes
    // to the maximum and the last to the minimum, so both really move the knob.
    const std::pair<const char*, std::function<void()>> changes[] = {
        { "value", [&] { knob->setValue (knob->getMaximum()); } },
        { "switched off", [&] { knob->setEnabled (false); } },
        { "switched on", [&] { knob->setEnabled (true); } },
        { "theme", [&] { editor->setTheme (theme::presetById (themeBefore).pairId); } },
        { "value again", [&] { knob->setValue (knob->getMinimum()); } },
    };
    for (const auto& [what, change] : changes)
    {
        SCOPED_TRACE (what);
        // A clipped image refers to its source's pixels; the copy makes the picture independent.
        const auto before = shot().getClippedImage (area).createCopy();
        change();
        // Taken while buffering is still on. Turning buffering off first would drop the kept
        // image, and a stale face could not be noticed.
        const auto cached = shot().getClippedImage (area).createCopy();
        knob->setBufferedToImage (false);
        const auto drawn = shot().getClippedImage (area).createCopy();
        // Buffering goes back on so that the next change again meets a kept image.
        knob->setBufferedToImage (true);
        // Without this, a change that leaves the face as it was would let the comparison below
        // pass even with a stale image.
        EXPECT_GT (pixelsApart (before, drawn, 24), 40) << "the change shows on the face";
        EXPECT_EQ (pixelsApart (cached, drawn, 24), 0);
    }
    editor->setTheme (themeBefore);
}

TEST_F (EditorPaintingTest, MusicKeyGroupNamesTheSongKey)
{
    const auto& p = palette();
    struct Row { bool through; int transpose; int scaleId; };
    const Row rows[] = { { false, 3, 1 }, { true, 0, 1 }, { true, 2, 1 }, { true, 2, 3 }, { true, 0, 6 } };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.through ? "through " : "outside ") + juce::String (row.transpose) + " scale "
                      + juce::String (row.scaleId));
        processor->blockStatus.transposeApplies.store (row.through);
        setRealParam (*processor, ParamIDs::MUSIC_TRANSPOSE, (float) row.transpose);
        // The table's scale ids count from 1, the parameter from 0.
        setRealParam (*processor, ParamIDs::SCALE, (float) (row.scaleId - 1));
        // Gives the editor time on the message loop to take up the new parameters before the
        // picture.
        mireltest::runMessageLoopFor (250);
        const auto image = shot();
        const auto v = editor->getLayout().musicKeyValue;
        // A shift shows only if the transpose applies and is not zero, so { false, 3, 1 } and {
        // true, 0, 1 } both count as unshifted.
        const bool shifted = row.through && row.transpose != 0;
        // Dimmed outside the program: the outline is fainter than comboBorder over the background.
        const auto edge = image.getPixelAt (v.getCentreX(), v.getY());
        if (shifted)
        {
            // The shifted group is filled with the section background mixed 14% towards the
            // caution colour. The count must exceed four full rows of the box.
            EXPECT_GT (countNear (image, v.reduced (2), p.sectionBg.interpolatedWith (p.caution, 0.14f), 10),
                       v.getWidth() * 4);
        }
        else if (! row.through)
        {
            EXPECT_FALSE (near (edge, p.comboBorder, 6));
        }
        const bool chromatic = row.scaleId == 3 || row.scaleId == 6;
        // While the transpose applies, it is taken off the key parameter: key 5 with a transpose
        // of 2 names key 3, and outside the program key 5 is named. Scale ids 3 and 6 name no key
        // at all.
        const auto name = chromatic ? TRANS ("Original key")
                                    : effectchoices::keyName ((int) std::lround (processor->parameters.getRawParameterValue (ParamIDs::KEY)->load())
                                                                  - (row.through ? row.transpose : 0),
                                                              row.scaleId - 1);
        const auto shift = halfStepText (row.transpose);
        const auto inner = v.reduced (8, 0);
        // The shift text brings a 6 px gap with it; unshifted, it takes no width and the name is
        // centred alone.
        const int shiftW = shifted ? editorpaint::width (shift, 12.0f) + 6 : 0;
        // The shift keeps its full width and the name gives way when both do not fit.
        const int nameW = juce::jmin (editorpaint::width (name, 11.5f), inner.getWidth() - shiftW);
        // Name and shift are centred as one block. With the centre at 100, a name of 50 and a
        // shift of 20, the name starts at 65 and the shift runs from 115 to 135.
        const int x = inner.getCentreX() - (nameW + shiftW) / 2;
        if (! row.through)
            continue; // the dimmed group is not at full colour
        // The background is taken near the box's left edge, because the shift's own left edge lies
        // right beside the name.
        const juce::Point<int> bg (v.getX() + 4, v.getCentreY());
        EXPECT_LT (textDistance (image, { x, v.getY() + 3, nameW, v.getHeight() - 6 }, name, 11.5f, p.textPrimary,
                                 juce::Justification::centred, bg),
                   7.0f);
        if (shifted)
        {
            // Right-justified, so that the 6 px gap falls between the name and the shift.
            EXPECT_LT (textDistance (image, { x + nameW, v.getY() + 3, shiftW, v.getHeight() - 6 }, shift, 12.0f,
                                     p.warnText, juce::Justification::centredRight, bg),
                       7.0f);
        }
    }
}

TEST_F (EditorPaintingTest, DetectedKeyChipIsGreenOnlyAbove75Hz)
{
    const auto chip = editor->getLayout().detectedKeyChip;
    // An empty chip would count no green pixels and satisfy the two false rows without testing
    // anything.
    ASSERT_FALSE (chip.isEmpty());
    for (auto [hz, green] : { std::pair { 0.0f, false }, std::pair { 70.0f, false }, std::pair { 76.0f, true },
                              std::pair { 220.0f, true } })
    {
        processor->meters.pitchHz.store (hz);
        const auto image = shot();
        EXPECT_EQ (countNear (image, chip.reduced (1), palette().accentGreen, 30) > 10, green) << hz;
    }
}

TEST_F (EditorPaintingTest, LimiterBadgeHoldsAndFallsBackAfterAboutASecond)
{
    const auto badge = editor->getLayout().limiterBadge;
    // The meter stores the reduction as a positive number, and the badge writes it with a minus
    // sign.
    processor->meters.limiterGain.store (6.0f);
    auto image = shot();
    EXPECT_LT (textDistance (image, badge.reduced (2), "-6.0 dB", 9.5f, palette().accentAmber), 8.0f);
    processor->meters.limiterGain.store (0.0f);
    // Many paints in a short while do not shorten the hold.
    const auto started = juce::Time::getMillisecondCounterHiRes();
    // Snapshots just the badge, so the picture's own bounds are the badge's. A hold counted in
    // paints instead of time would run out during these 40.
    juce::Image part;
    for (int i = 0; i < 40; ++i)
        part = editor->createComponentSnapshot (badge, false, 1.0f);
    // On a slow machine the paints may use up much of the hold, so the check is skipped from 400
    // ms on.
    if (juce::Time::getMillisecondCounterHiRes() - started < 400.0)
    {
        EXPECT_GT (countNear (part, part.getBounds().reduced (2), palette().accentAmber, 40), 20);
    }
    // Sleeping handles no messages on this thread, so the next paint has to find by itself that
    // the hold is over.
    juce::Thread::sleep (1300);
    image = shot();
    EXPECT_LT (textDistance (image, badge.reduced (2), TRANS ("LIMIT"), 9.5f, palette().textMuted), 6.0f);
}

TEST_F (EditorPaintingTest, StatusLineDropsTheChipThenSegmentsAsItNarrows)
{
    // Start at the largest possible values so that the first width passes; after that neither
    // number may grow. This needs the widths in falling order.
    int lastShown = 4, lastChipStage = 2;
    for (int w : { 1440, 920, 760, 640, 560, 500, 460, 420, 380 })
    {
        SCOPED_TRACE (w);
        editor->setSize (w, editor->getHeight());
        editor->computeStatusLine();
        const auto& s = editor->getStatusLine();
        int shown = 0;
        for (int i = 0; i < 4; ++i)
            if (! s.segments[(size_t) i].isEmpty())
            {
                // Holds only if all earlier segments are present: with segment 0 empty and segment
                // 1 filled, shown is 0 while i is 1.
                EXPECT_EQ (shown, i) << "segments drop from the last";
                ++shown;
            }
        // Stage 2 is the chip with a label other than the plain "Music EQ", 1 is the plain label,
        // 0 is no chip.
        const int chipStage = s.musicEqChip.isEmpty() ? 0 : (s.musicEqLabel == TRANS ("Music EQ") ? 1 : 2);
        EXPECT_LE (shown, lastShown);
        EXPECT_LE (chipStage, lastChipStage);
        if (shown < 4)
        {
            EXPECT_EQ (chipStage, 0) << "the chip goes before any segment";
        }
        if (! s.musicEqChip.isEmpty())
        {
            // A visible chip goes with all four segments, as checked above, so this compares the
            // last one, index 3.
            EXPECT_LE (s.segments[(size_t) shown - 1].getRight(), s.musicEqChip.getX());
        }
        lastShown = shown;
        lastChipStage = chipStage;
    }
    // Makes sure that the narrowest width really dropped something, yet kept at least one segment.
    EXPECT_GE (lastShown, 1);
    EXPECT_LT (lastShown, 4);
    EXPECT_EQ (lastChipStage, 0);
}

TEST_F (EditorPaintingTest, AiLightStaysOffWhileAModalCovers)
{
    const auto s = editor->getLayout().keySelector;
    // Counts painted pixels along the selector's top row, leaving out 4 px on the left and 24 on
    // the right. A selector 128 px wide gives 100 probes, and the lit check then needs more than
    // 50.
    auto lightPixels = [&] (const juce::Image& image) {
        int n = 0;
        for (int x = s.getX() + 4; x < s.getRight() - 24; ++x)
            n += image.getPixelAt (x, s.getY()).getAlpha() > 40 ? 1 : 0;
        return n;
    };
    EXPECT_EQ (lightPixels (overlay()), 0);
    editor->setAiKey (true);
    EXPECT_GT (lightPixels (overlay()), (s.getWidth() - 28) / 2);

    ModalBackdrop backdrop (&editor->getModernLookAndFeel());
    editor->addAndMakeVisible (backdrop);
    const auto covered = overlay();
    EXPECT_EQ (lightPixels (covered), 0);
    // The border still is drawn.
    EXPECT_GT (covered.getPixelAt (editor->getWidth() / 2, 0).getAlpha(), 200);
    // The editor does not own the backdrop, a local object, so it is taken out before it goes
    // away.
    editor->removeChildComponent (&backdrop);
}

TEST_F (EditorPaintingTest, LevelAdviceChipWarnsAndHidesUnderAModal)
{
    editor->layoutInputs().levelAdviceShown = true;
    // The flag is just an input; laying out again is what gives the chip its rectangle.
    editor->resized();
    // A copy, so the same place can still be probed after the chip has left the layout.
    const auto chip = editor->getLayout().levelAdviceChip;
    ASSERT_FALSE (chip.isEmpty());
    // Before any audio the figure is 0 LU: a warning, outlined and written in amber.
    const auto amber = palette().accentAmber;
    const int drawn = countNear (overlay(), chip, amber, 40);
    EXPECT_GT (drawn, chip.getWidth());

    ModalBackdrop backdrop (&editor->getModernLookAndFeel());
    editor->addAndMakeVisible (backdrop);
    EXPECT_EQ (countNear (overlay(), chip, amber, 40), 0);
    // With the backdrop gone, the last check can come out as zero only through the cleared flag,
    // not through the modal.
    editor->removeChildComponent (&backdrop);

    editor->layoutInputs().levelAdviceShown = false;
    editor->resized();
    EXPECT_EQ (countNear (overlay(), chip, amber, 40), 0);
}

// A tool button whose window shows is filled in its group's tint; closing the window unlights it.
TEST_F (EditorPaintingTest, ToolButtonsLightWhileTheirWindowsShow)
{
    const auto& p = palette();
    struct Case
    {
        const char* name;
        // A member pointer, so the rectangle is read from the editor's current layout when the
        // case runs.
        Rect Editor::Layout::* button;
        juce::Colour group;
        std::function<void()> open, close;
    };
    const Case cases[] = {
        { "PK Effects", &Editor::Layout::pkEffectsButton, p.catSpace, [this] { editor->togglePkEffectsWindow(); },
          [this] { editor->togglePkEffectsWindow(); } },
        { "Karaoke", &Editor::Layout::karaokeButton, p.accentAmber, [this] { editor->openKaraokeWindow(); },
          [this] { editor->getKaraokeWindow()->setVisible (false); } },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto button = editor->getLayout().*(c.button);
        ASSERT_FALSE (button.isEmpty());
        // The group's colour is mixed into the button's by 22% in dark themes and 16% in light
        // ones. In a light theme a channel going from 240 towards 200 moves by only about 6, hence
        // the narrow tolerance of 3 below.
        const auto lit = p.comboBg.interpolatedWith (c.group, p.isDark ? 0.22f : 0.16f);
        // A strip along the button's bottom, clear of its icon and label.
        const Rect strip (button.getX() + 4, button.getBottom() - 4, button.getWidth() - 8, 2);
        const int all = strip.getWidth() * strip.getHeight();
        EXPECT_LT (countNear (shot(), strip, lit, 3), all / 2);
        c.open();
        EXPECT_GT (countNear (shot(), strip, lit, 3), all / 2);
        c.close();
        // Shows that the tint follows the window's visibility and is not left on after the first
        // opening.
        EXPECT_LT (countNear (shot(), strip, lit, 3), all / 2);
    }
}

TEST_F (EditorPaintingTest, UndecodableLogoGivesTheCyanSquare)
{
    const char junk[] = "not a picture";
    // The size includes the terminating zero, 14 bytes in all. Bytes that are no picture give an
    // invalid image.
    const auto decoded = Editor::decodeLogo (junk, sizeof (junk));
    EXPECT_FALSE (decoded.isValid());
    // The built-in logo does decode, so the square below comes from the override.
    EXPECT_TRUE (Editor::productLogo().isValid());
    // A non-null pointer to an invalid image stands for a failed logo, while null removes the
    // override. The image must outlive the snapshot.
    Editor::setLogoForTesting (&decoded);
    const auto image = shot();
    EXPECT_TRUE (near (image.getPixelAt (24, 19), palette().accentCyan, 4));
}

TEST_F (EditorPaintingTest, TooltipsFollowTheRuleTable)
{
    const auto& L = editor->getLayout();
    const auto shortcut = juce::KeyPress ('r', juce::ModifierKeys::ctrlModifier, 0);
    const auto suffix = " (" + hotkeyDisplayText (shortcut) + ")";
    struct Row { Rect r; juce::String text; };
    // An empty text means that no tooltip is expected there. The status area is cut to 60 px so
    // that its centre falls 30 px from its left edge.
    const Row rows[] = {
        { L.recordButton, TRANS ("Record") },
        { L.tracksButton, TRANS ("Tracks each take records") },
        { L.makeVideoButton, TRANS ("Make a video from the newest take") },
        { L.takesButton, TRANS ("Recordings: listen, edit, make a video") },
        { L.shareButton, TRANS ("Share presets with the community") },
        { L.notificationsButton, TRANS ("Notifications") },
        { L.pinButton, TRANS ("Keep the window on top") },
        { L.compactModeButton, TRANS ("Compact mode: a small row of buttons above every window instead of this window") },
        { L.assistantButton, TRANS ("Mirel Assistant: describe the voice you want") },
        { L.eqButton, TRANS ("Edit EQ") },
        { L.tuneButton, TRANS ("Edit Tune") },
        { L.scoreButton, {} },
        { L.pkEffectsButton, {} },
        { L.versionChip, {} },
        { L.fileButton, {} },
        { L.audioButton, {} },
        { L.themeButton, {} },
        { L.settingsButton, {} },
        { L.keySelector, {} },
        { L.statusTextArea.withWidth (60), {} },
    };
    for (const auto& row : rows)
    {
        // The centre of an empty rectangle would probe some unrelated spot, where a row expecting
        // no tooltip could pass by chance.
        ASSERT_FALSE (row.r.isEmpty()) << row.text;
        EXPECT_EQ (editor->tooltipAt (row.r.getCentre(), {}), row.text);
    }
    // The shortcut is appended in brackets; the empty key press in the loop above adds nothing.
    EXPECT_EQ (editor->tooltipAt (L.recordButton.getCentre(), shortcut), TRANS ("Record") + suffix);

    // Sets the flag alone, without starting a recording, and puts it back so that the later checks
    // and the teardown run as not recording.
    processor->recorder.recording.store (true);
    EXPECT_EQ (editor->tooltipAt (L.recordButton.getCentre(), shortcut), TRANS ("Stop and preview the take") + suffix);
    processor->recorder.recording.store (false);

    // A compacted tool row names Score and PK Effects.
    for (int w = 760; w > 400 && editor->getLayout().scoreLabelShown && editor->getLayout().pkEffectsLabelShown; w -= 40)
        editor->setSize (w, editor->getHeight());
    // The loop stops at the first width that drops either label. Which one goes first is left
    // open, so the two are checked separately below.
    ASSERT_FALSE (editor->getLayout().scoreLabelShown && editor->getLayout().pkEffectsLabelShown);
    if (! editor->getLayout().pkEffectsLabelShown)
    {
        EXPECT_EQ (editor->tooltipAt (editor->getLayout().pkEffectsButton.getCentre(), {}), TRANS ("PK Effects"));
    }
    if (! editor->getLayout().scoreLabelShown)
    {
        EXPECT_EQ (editor->tooltipAt (editor->getLayout().scoreButton.getCentre(), {}), TRANS ("Score"));
    }
}
