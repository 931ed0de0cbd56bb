/*
 * Checks a strip that shows a notice and, while a preview plays, clickable mic and music switches.
 * StripRig joins a processor to the strip: the tests change the player, the recorder flag or the
 * quick toggles, then paint into an image and read back what the strip holds. Switch bounds and
 * the cut notice are read only after a paint. The looks of notices and switches, and the fitting
 * of text to a width, are tested by direct calls to OnAirStrip's static functions.
 */
#include "ui/OnAirStrip.h"

#include "I18n.h"
#include "PluginProcessor.h"
#include "ProcessorHarness.h"
#include "support/ScopedLookAndFeel.h"
#include "support/SyntheticMouse.h"
#include "support/TempFolder.h"
#include "support/WavFiles.h"
#include "ui/TextMeasure.h"

#include <gtest/gtest.h>

namespace
{
// A processor whose preview can play a second of silence, and a strip over it.
struct StripRig
{
    StripRig()
    {
        // 48000 samples at 48000 Hz last one second. The file has to be written before playPreview
        // can load it.
        mireltest::saveWav (file, juce::AudioBuffer<float> (2, 48000), 48000.0, 16);
        processor->takePlayer.prepare (48000.0, 512);
        // Both switches start on, so the first click on either must turn it off, and a playing
        // preview counts as on air, which the last test relies on.
        processor->quickActions->setToggle (QuickActions::Mic, true);
        processor->quickActions->setToggle (QuickActions::Music, true);
    }
    ~StripRig()
    {
        // The strip was built on *processor, so it goes first, before the recorder flag and the
        // player change under it.
        strip.reset();
        processor->recorder.recording.store (false);
        processor->takePlayer.unload();
    }

    void playPreview (bool on)
    {
        if (on)
        {
            // ASSERT_TRUE needs a void function and leaves only this helper when it fails; the
            // calling test carries on without a playing preview.
            ASSERT_TRUE (processor->takePlayer.loadFile (file));
            processor->takePlayer.play();
        }
        else
        {
            // No audio thread sees the stop: the transport is stopped by unloading.
            processor->takePlayer.unload();
        }
    }

    void paintAt (int width)
    {
        strip->setSize (width, 36);
        juce::Image image (juce::Image::ARGB, width, 36, true);
        juce::Graphics g (image);
        strip->paint (g);
    }

    // The order of these members matters: file needs folder, and strip needs both processor and
    // look. Destruction runs in reverse, so the look outlives the strip that uses it.
    mireltest::ScopedLookAndFeel look;
    mireltest::ScopedTempFolder folder { "mirel-on-air" };
    juce::File file { folder.folder.getChildFile ("Mix.wav") };
    std::unique_ptr<LarimonAudioProcessor> processor { ProcessorHarness::make() };
    std::unique_ptr<OnAirStrip> strip { std::make_unique<OnAirStrip> (*processor, look.lf) };
};
} // namespace

TEST (OnAirStrip, SwitchesShowOnlyWhilePlayingAndWiderThan260)
{
    StripRig rig;
    struct Row
    {
        int width;
        bool playing, recording, chips;
    };
    // The limit is strict: 260 px shows no switches, 261 px does. Recording neither hides them
    // during playback nor brings them up without it. One rig serves all rows, so row three also
    // checks that a paint clears the bounds left by row two.
    const Row rows[] = { { 260, true, false, false }, { 261, true, false, true }, { 600, false, false, false },
                         { 600, true, true, true }, { 261, false, true, false } };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.width) + (row.playing ? " playing" : "") + (row.recording ? " recording" : ""));
        rig.playPreview (row.playing);
        rig.processor->recorder.recording.store (row.recording);
        rig.paintAt (row.width);
        EXPECT_EQ (! rig.strip->micChip.isEmpty(), row.chips);
        EXPECT_EQ (! rig.strip->musicChip.isEmpty(), row.chips);
        if (row.chips)
        {
            // Music at the right edge, Mic 6 px before it, both 28 high and centred.
            EXPECT_EQ (rig.strip->musicChip.getRight(), row.width);
            EXPECT_EQ (rig.strip->musicChip.getWidth(), OnAirStrip::chipWidth ("Music"));
            EXPECT_EQ (rig.strip->micChip.getRight(), rig.strip->musicChip.getX() - 6);
            // The strip is 36 high in paintAt, so a centred switch starts at (36 - 28) / 2 = 4.
            EXPECT_EQ (rig.strip->micChip.getY(), 4);
            EXPECT_EQ (rig.strip->micChip.getHeight(), 28);
        }
    }
}

TEST (OnAirStrip, NoticesAndSwitchLooks)
{
    const auto palette = theme::presetById (themeIdForKey ("obsidian")).palette;
    struct Notice
    {
        bool recording, onAir;
        const char* text;
        juce::Colour colour;
        int icon;
    };
    // Recording alone picks the text when it is true; otherwise onAir does. Colour, icon and bold
    // follow onAir in all four cases.
    const Notice notices[] = {
        { true, true, "Recording: stop it to listen to a take", palette.warnText, 42 },
        { true, false, "Recording: stop it to listen to a take", palette.textMuted, -1 },
        { false, true, "On air: the audience hears this take too. Turn the mic and music off to hear it alone", palette.warnText, 42 },
        { false, false, "Plays to your headphones and the livestream, like any other source", palette.textMuted, -1 },
    };
    for (const auto& n : notices)
    {
        const auto look = OnAirStrip::noticeLook (n.recording, n.onAir, palette);
        EXPECT_EQ (look.text, TRANS (n.text));
        EXPECT_EQ (look.colour, n.colour) << n.text;
        EXPECT_EQ (look.icon, n.icon) << n.text;
        EXPECT_EQ (look.bold, n.onAir);
    }

    struct Chip
    {
        bool mic, on;
        int icon;
        juce::Colour ink, outline;
    };
    // The cast picks the 0 to 255 overload of withAlpha; a plain int would be ambiguous with the
    // float one. 178 / 255 is about 70 % opaque.
    const auto offOutline = palette.errorText.withAlpha ((juce::uint8) 178);
    // The icon depends on both the switch and its state, ink and outline on the state alone.
    const Chip chips[] = { { true, true, 12, palette.textPrimary, palette.cardBorder },
                           { true, false, 13, palette.errorText, offOutline },
                           { false, true, 11, palette.textPrimary, palette.cardBorder },
                           { false, false, 106, palette.errorText, offOutline } };
    for (const auto& c : chips)
    {
        const auto look = OnAirStrip::chipLook (c.mic, c.on, palette);
        EXPECT_EQ (look.icon, c.icon);
        EXPECT_EQ (look.ink, c.ink);
        EXPECT_EQ (look.outline, c.outline);
        EXPECT_EQ (look.outline.getAlpha(), c.on ? palette.cardBorder.getAlpha() : 178);
    }
}

TEST (OnAirStrip, ClicksFlipTheQuickSwitchesAndStaleSwitchesDoNothing)
{
    StripRig rig;
    auto& quick = *rig.processor->quickActions;
    rig.playPreview (true);
    rig.paintAt (600);
    // The centres are copied now because the later clicks reuse them after the switches have gone.
    const auto mic = rig.strip->micChip.getCentre(), music = rig.strip->musicChip.getCentre();

    rig.strip->mouseUp (mireltest::mouseAt (*rig.strip, mic));
    EXPECT_FALSE (quick.isToggleOn (QuickActions::Mic));
    EXPECT_TRUE (quick.isToggleOn (QuickActions::Music));
    rig.strip->mouseUp (mireltest::mouseAt (*rig.strip, music));
    EXPECT_FALSE (quick.isToggleOn (QuickActions::Music));
    rig.strip->mouseUp (mireltest::mouseAt (*rig.strip, mic));
    EXPECT_TRUE (quick.isToggleOn (QuickActions::Mic));
    // 18 is half the strip's height, so this click misses the switches by its x alone.
    rig.strip->mouseUp (mireltest::mouseAt (*rig.strip, { 5, 18 })); // on the notice
    EXPECT_TRUE (quick.isToggleOn (QuickActions::Mic));

    // Hover: cursor and tooltip follow the switch under the mouse.
    rig.strip->mouseMove (mireltest::mouseAt (*rig.strip, music));
    EXPECT_EQ (rig.strip->hover, 2);
    EXPECT_EQ (rig.strip->getTooltip(), TRANS ("Music on / off (the same as the Music switch)"));
    rig.strip->mouseMove (mireltest::mouseAt (*rig.strip, mic));
    EXPECT_EQ (rig.strip->getTooltip(), TRANS ("Mic on / off (the same as the Mic switch)"));
    rig.strip->mouseExit (mireltest::mouseAt (*rig.strip, { 0, 0 }));
    EXPECT_EQ (rig.strip->hover, 0);
    EXPECT_TRUE (rig.strip->getTooltip().isEmpty());

    // The preview stopped before the next paint: where the switches were is nothing.
    rig.playPreview (false);
    // No paint has run since the stop, so a hit test on the old bounds alone would flip the mic
    // here.
    rig.strip->mouseUp (mireltest::mouseAt (*rig.strip, mic));
    EXPECT_TRUE (quick.isToggleOn (QuickActions::Mic));
    rig.paintAt (600);
    EXPECT_TRUE (rig.strip->micChip.isEmpty());
    rig.strip->mouseUp (mireltest::mouseAt (*rig.strip, music));
    // Music was left off by the earlier click, so a wrong flip would show as on.
    EXPECT_FALSE (quick.isToggleOn (QuickActions::Music));
}

TEST (OnAirStrip, TheTimerSeesChangesMadeElsewhere)
{
    StripRig rig;
    EXPECT_EQ (rig.strip->getTimerInterval(), 125);
    rig.playPreview (true);
    rig.paintAt (600);
    EXPECT_TRUE (rig.strip->micOn);

    // A tick of the strip's clock after the quick-controls panel turned the mic off, and after a
    // take started: each is seen, and the next paint shows it.
    rig.processor->quickActions->setToggle (QuickActions::Mic, false);
    // Called by hand, so the test need not wait 125 ms for a real tick.
    rig.strip->timerCallback();
    rig.paintAt (600);
    EXPECT_FALSE (rig.strip->micOn);

    EXPECT_FALSE (rig.strip->recording);
    rig.processor->recorder.recording.store (true);
    rig.strip->timerCallback();
    // No paint comes between, so the tick itself must copy the recorder's flag.
    EXPECT_TRUE (rig.strip->recording);
}

TEST (OnAirStrip, ANarrowStripKeepsTheInstructionOfTheOnAirNotice)
{
    StripRig rig;
    const juce::Font bold (12.0f, juce::Font::bold);
    for (bool english : { true, false })
    {
        i18n::applyTranslation (english);
        const auto notice = OnAirStrip::noticeLook (false, true, rig.look.lf.palette).text;
        // In English this leaves "Turn the mic and music off to hear it alone", the part that must
        // survive any shortening.
        const auto instruction = notice.fromLastOccurrenceOf (". ", false, false);
        ASSERT_TRUE (instruction.isNotEmpty());
        struct Case
        {
            int width;
            bool whole;
        };
        // The notice stays whole exactly when it fits in two lines of this bold font. The widths
        // depend on the font size and on both translations.
        for (const auto& c : { Case { 2000, true }, Case { 400, true }, Case { 150, false }, Case { 110, false } })
        {
            SCOPED_TRACE (juce::String (english ? "en " : "vi ") + juce::String (c.width));
            const auto shown = OnAirStrip::fittedNotice (notice, bold, c.width);
            EXPECT_EQ (textmeasure::lineCount (notice, bold, c.width) <= 2, c.whole);
            EXPECT_EQ (shown == notice, c.whole);
            EXPECT_TRUE (shown.endsWith (instruction)) << shown;
            // At 110 px even the shortened text may need a third line, so only its ending is
            // checked there.
            if (c.width >= 150)
            {
                EXPECT_LE (textmeasure::lineCount (shown, bold, c.width), 2) << shown;
            }
        }
    }
    // The translation is global, so English is put back for the checks below and for later tests.
    i18n::applyTranslation (true);

    // A narrow strip shows the shorter notice and keeps the whole one as its tooltip.
    rig.playPreview (true);
    rig.paintAt (300);
    EXPECT_EQ (rig.strip->cutNotice, OnAirStrip::noticeLook (false, true, rig.look.lf.palette).text);
    EXPECT_EQ (rig.strip->getTooltip(), rig.strip->cutNotice);
    // A wide paint must drop the stored notice, or the old tooltip would stay.
    rig.paintAt (2000);
    EXPECT_TRUE (rig.strip->cutNotice.isEmpty());
    EXPECT_TRUE (rig.strip->getTooltip().isEmpty());
}
