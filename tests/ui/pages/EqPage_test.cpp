/*
 * These tests drive the equaliser page, the tabbed window around it and the music tools page as a
 * user would, with synthetic mouse events and direct calls. They check the results in a real
 * processor's parameters and in the texts and rectangles the pages report. Each test gets its own
 * processor from the fixture. A click writes its parameter at once, so those checks follow
 * directly; state that a page picks up by itself is waited for with the message pump. The
 * favourites file and the PATH variable outlive a single page, so the tests reset them.
 */
#include "dsp/ParamIDs.h"
#include "ParameterLayout.h"
#include "PluginProcessor.h"
#include "presets/PresetFavorites.h"
#include "presets/SpeakerProfileEntries.h"
#include "support/MessagePump.h"
#include "support/TestEnv.h"
#include "support/XServerWithoutWindowManager.h"
#include "support/ScopedLookAndFeel.h"
#include "support/SyntheticMouse.h"
#include "services/ServiceAddress.h"
#include "I18n.h"
#include "presets/ui/PresetPicker.h"
#include "ui/pages/EqPage.h"
#include "ui/pages/EqWindow.h"
#include "ui/pages/MusicTools.h"

#include <gtest/gtest.h>
#include <cstdlib>

namespace
{

// The member order matters: the look and feel is built first and destroyed last, so it outlives
// the processor, and lf is a reference into it.
class EqPageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // GTEST_FAIL is fatal, and googletest skips the test body after a fatal failure in SetUp,
        // so no page is shown without a display.
        if (! xserver.available())
            GTEST_FAIL() << xserver.problem();
        // Stars are kept in a file on disk, so without this a profile starred in one test would
        // still be starred in the next.
        presetFavoritesFile().deleteFile();
        i18n::applyTranslation (true);
    }

    // Takes the value in the parameter's own unit, such as Hz or dB, because setValueNotifyingHost
    // expects 0..1. The assertion for an unknown id leaves only this helper, not the calling test.
    void set (const juce::String& id, float plain)
    {
        auto* p = processor.parameters.getParameter (id);
        ASSERT_NE (p, nullptr) << id;
        p->setValueNotifyingHost (p->convertTo0to1 (plain));
    }

    float plain (const juce::String& id) { return processor.parameters.getRawParameterValue (id)->load(); }

    // Presses and releases at the same point, in the component's own coordinates. Tests that need
    // only half a click, such as the held compare button, send the events themselves.
    void click (juce::Component& c, juce::Point<int> at)
    {
        c.mouseDown (mireltest::mouseAt (c, at));
        c.mouseUp (mireltest::mouseAt (c, at));
    }

    mireltest::ScopedLookAndFeel installed;
    ModernLookAndFeel& lf = installed.lf;
    LarimonAudioProcessor processor;
};
} // namespace

TEST_F (EqPageTest, LayoutOfBothModes)
{
    EqPage voice (processor, lf, false);
    EXPECT_EQ (voice.getBounds(), juce::Rectangle<int> (0, 0, 860, 562));
    // A reference into the page, so it shows the current rectangles after every new layout without
    // being fetched again. The same holds for m and L below.
    const auto& v = voice.getLayout();
    EXPECT_EQ (v.graph, juce::Rectangle<int> (0, 0, 860, 290));
    EXPECT_EQ (v.cells[0], juce::Rectangle<int> (0, 302, 136, 52));
    // The power button sits 6 px inside its cell's top right corner: 0 + 136 - 22 - 6 = 108 and
    // 302 + 6 = 308.
    EXPECT_EQ (v.power[0], juce::Rectangle<int> (108, 308, 22, 22));
    EXPECT_EQ (v.types[4], juce::Rectangle<int> (368, 372, 88, 30));
    EXPECT_EQ (v.bandSwitch, juce::Rectangle<int> (0, 414, 120, 32));
    EXPECT_EQ (v.resetBand, juce::Rectangle<int> (128, 414, 140, 32));
    // The knobs share the 384 px from 476 to the right edge in three cells of 128. Knob 1 is
    // centred in the second: 476 + 128 + 64 - 36 = 632.
    EXPECT_EQ (v.knobs[1], juce::Rectangle<int> (476 + 128 + 64 - 36, 370, 72, 72));
    // The height comes to 64, so the area ends at 456 + 64 = 520, which is 6 px above the footer.
    EXPECT_EQ (v.info, juce::Rectangle<int> (0, 456, 456, 562 - 36 - 372 - 90));
    EXPECT_EQ (v.footer, juce::Rectangle<int> (0, 526, 860, 36));
    EXPECT_TRUE (v.profile.isEmpty());
    EXPECT_EQ (voice.getSelectedBand(), 0);

    EqPage music (processor, lf, true);
    const auto& m = music.getLayout();
    EXPECT_EQ (music.getSelectedBand(), 4);
    EXPECT_EQ (m.profile.getX(), 250);
    // Compare is flush with the right edge and the profile button fills what is left of it less a
    // 12 px gap, so the check uses the button's actual width.
    EXPECT_EQ (m.compare.getRight(), 860);
    EXPECT_EQ (m.profile.getRight(), 860 - m.compare.getWidth() - 12);
    // The header is 40 px high with 8 px below it. The voice page has no header, so its graph
    // starts at 0.
    EXPECT_EQ (m.graph.getY(), 48);
    EXPECT_EQ (m.graph.getBottom(), 268);
    // Eight cells with seven gaps of 6 px: 818 / 8 is 102 in whole pixels.
    EXPECT_EQ (m.cells[7].getWidth(), (860 - 7 * 6) / 8);
    EXPECT_EQ (m.chip.getRight(), 850);
    EXPECT_TRUE (m.note.isEmpty());

    // The headphones note follows the monitor path within 50 ms; the graph moves down by it.
    processor.controls.outputRoute.store (LarimonAudioProcessor::routeMusicDirect);
    // Storing the route notifies nobody; the page has to notice it by itself while messages run,
    // hence the wait with a limit of one second.
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return music.showsHeadphonesNote(); }, 1000));
    EXPECT_EQ (m.note.getY(), 48);
    EXPECT_EQ (m.graph.getY(), 48 + m.note.getHeight() + 8);
    processor.controls.outputRoute.store (LarimonAudioProcessor::routeThroughProgram);
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return ! music.showsHeadphonesNote(); }, 1000));
    EXPECT_EQ (m.graph.getY(), 48);

    // A wrapping profile name makes the header taller.
    processor.equaliserBands.applyMusicEqProfile ("pa_sub");
    // The profile is applied first, so the layout that setSize triggers at once already measures
    // the longer name in the narrower header.
    music.setSize (640, 562);
    EXPECT_GT (music.getLayout().profile.getHeight(), 40);
    EXPECT_EQ (music.getLayout().graph.getY(), music.getLayout().profile.getHeight() + 8);
}

TEST_F (EqPageTest, ButtonsKnobsAndCompare)
{
    auto page = std::make_unique<EqPage> (processor, lf, false);
    int changes = 0;
    page->onChange = [&] { ++changes; };
    const auto& L = page->getLayout();

    // A cell click only selects; its power button toggles without selecting.
    click (*page, L.cells[2].getCentre());
    EXPECT_EQ (page->getSelectedBand(), 2);
    EXPECT_EQ (changes, 0);
    click (*page, L.power[4].getCentre());
    // Band 4 starts switched on, so one press on its power button gives 0.
    EXPECT_EQ (plain (voiceEqParamId (4, ParamIDs::BAND_ON)), 0.0f);
    EXPECT_EQ (page->getSelectedBand(), 2);
    EXPECT_EQ (changes, 1);

    // Reset writes the five fields and reports once; double-click values follow the band.
    set (voiceEqParamId (2, ParamIDs::BAND_FREQ), 2000.0f);
    set (voiceEqParamId (2, ParamIDs::BAND_Q), 4.0f);
    // Starts the count afresh, so that only the reset is measured and not the two edits before it.
    changes = 0;
    click (*page, L.resetBand.getCentre());
    EXPECT_EQ (changes, 1);
    const auto d = MultiBandEq::defaultVoiceBand (2);
    // Written values pass through the normalised 0..1 range and back, so they are compared with a
    // tolerance.
    EXPECT_NEAR (plain (voiceEqParamId (2, ParamIDs::BAND_FREQ)), d.frequency, 0.5f);
    EXPECT_NEAR (plain (voiceEqParamId (2, ParamIDs::BAND_Q)), d.q, 0.01f);
    EXPECT_NEAR (page->getKnob (0).getDoubleClickReturnValue(), d.frequency, 0.01);
    EXPECT_EQ (page->getKnob (1).getDoubleClickReturnValue(), 0.0);
    EXPECT_NEAR (page->getKnob (2).getDoubleClickReturnValue(), d.q, 0.01);

    // A cut type disables the gain knob; a shelf enables it within 50 ms.
    click (*page, L.types[0].getCentre());
    EXPECT_EQ (plain (voiceEqParamId (2, ParamIDs::BAND_TYPE)), 0.0f);
    // The click writes the type at once, but the knob's enabled state follows with the page's next
    // refresh.
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return ! page->getKnob (1).isEnabled(); }, 1000));
    EXPECT_NEAR (page->getKnob (1).getAlpha(), 0.35f, 0.01f);
    click (*page, L.types[1].getCentre());
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return page->getKnob (1).isEnabled(); }, 1000));

    // Compare: held by the press, released by a mouseUp anywhere and by closing the page.
    auto music = std::make_unique<EqPage> (processor, lf, true);
    const auto compare = music->getLayout().compare.getCentre();
    music->mouseDown (mireltest::mouseAt (*music, compare));
    EXPECT_TRUE (processor.controls.musicCompareHeld.load());
    // JUCE sends the release to the component that was pressed even when the pointer has left the
    // button, so the page must let go wherever the release lands.
    music->mouseUp (mireltest::mouseAt (*music, { 5, 500 }));
    EXPECT_FALSE (processor.controls.musicCompareHeld.load());
    music->mouseDown (mireltest::mouseAt (*music, compare));
    // The flag lives in the processor and outlasts the page. If closing did not clear it, compare
    // would stay on with no button left to release.
    music.reset();
    EXPECT_FALSE (processor.controls.musicCompareHeld.load());
}

TEST_F (EqPageTest, SpeakerProfiles)
{
    juce::Component parent;
    parent.setSize (900, 700);
    EqPage page (processor, lf, true);
    parent.addAndMakeVisible (page);

    // An unknown or empty key: the hint and no selected entry.
    for (const char* key : { "", "nope" })
    {
        // Written straight into the state, since applyMusicEqProfile is the normal way in and this
        // key names no profile.
        processor.parameters.state.setProperty ("musicEqProfile", key, nullptr);
        EXPECT_EQ (page.profileLabel(), "Choose a speaker profile") << key;
        EXPECT_EQ (currentSpeakerProfileIndex (key), 0);
    }

    // The edited test as the button shows it.
    const juce::String edited = juce::String (juce::CharPointer_UTF8 ("Earbuds  \xc2\xb7  edited"));
    // Each row applies a profile, changes one field and says whether the label must then carry the
    // edited mark.
    struct Case
    {
        const char* profile;
        int band;
        const char* suffix;
        float value;
        bool edited;
    };
    // The pairs lie on both sides of the tolerance: band 4 at 3510 Hz still counts as the earbuds
    // profile and 3520 Hz does not; a gain of 0.05 dB passes and 0.1 dB does not. In the flat
    // profile, switching a band on is an edit too.
    const Case cases[] = {
        { "earbuds", 4, ParamIDs::BAND_FREQ, 3510.0f, false },
        { "earbuds", 4, ParamIDs::BAND_FREQ, 3520.0f, true },
        { "earbuds", 3, ParamIDs::BAND_GAIN, 0.05f, false },
        { "earbuds", 3, ParamIDs::BAND_GAIN, 0.1f, true },
        { "flat", 0, ParamIDs::BAND_FREQ, 60.0f, false },
        { "flat", 0, ParamIDs::BAND_ON, 1.0f, true },
    };
    for (const auto& c : cases)
    {
        // Applying the profile again also undoes the row before. Otherwise band 4, left at 3520
        // Hz, would make the third row read as edited.
        ASSERT_TRUE (processor.equaliserBands.applyMusicEqProfile (c.profile));
        set (musicEqParamId (c.band, c.suffix), c.value);
        const auto name = juce::String (c.profile) == "flat" ? juce::String ("Default") : juce::String ("Earbuds");
        EXPECT_EQ (page.profileLabel(), c.edited ? name + juce::String (juce::CharPointer_UTF8 ("  \xc2\xb7  edited")) : name)
            << c.profile << " " << c.suffix << " " << c.value;
    }

    // The picker: starring writes "musiceq:" + key and the open list follows; choosing applies
    // the profile and switches the Music EQ on.
    set (ParamIDs::MUSIC_EQ_ON, 0.0f);
    page.toggleProfilePicker();
    auto* picker = page.getProfilePicker();
    ASSERT_NE (picker, nullptr);
    EXPECT_EQ (picker->getEntries().size(), 21u);
    EXPECT_EQ (picker->getEntries()[1].detail, juce::String (juce::CharPointer_UTF8 (
                                                   "Budget  \xc2\xb7  Cheap earbuds: less boom, less harsh edge, more air")));
    // Calling an empty std::function throws, so the callback is checked before it is used.
    ASSERT_TRUE (picker->onToggleFavourite);
    picker->onToggleFavourite ("musiceq:laptop");
    // Read back from the file, which shows that the star was saved at once and not only displayed.
    EXPECT_TRUE (loadFavorites (presetFavoritesFile()).contains ("musiceq:laptop"));
    EXPECT_TRUE (page.getProfilePicker()->getEntries()[3].favourite);
    EXPECT_EQ (page.getProfilePicker()->getRows()[1].kind, 1) << "the Favourites group shows it";
    page.getProfilePicker()->onToggleFavourite ("musiceq:laptop");
    EXPECT_FALSE (loadFavorites (presetFavoritesFile()).contains ("musiceq:laptop"));

    // The picker reports 100 plus the entry's index, so the 21 entries use 100..120, and entry 3
    // is the laptop profile starred above.
    page.getProfilePicker()->onChoose (100 + 3);
    EXPECT_EQ (processor.equaliserBands.getMusicEqProfile(), "laptop");
    EXPECT_EQ (plain (ParamIDs::MUSIC_EQ_ON), 1.0f);
    EXPECT_EQ (page.profileLabel(), "Laptop speakers");
    page.getProfilePicker()->onChoose (99);
    EXPECT_EQ (processor.equaliserBands.getMusicEqProfile(), "laptop") << "outside 100..120 is ignored";

    // Choosing has left the list open, so this toggle closes it. Closing only takes the picker off
    // its parent; the object can still be asked.
    page.toggleProfilePicker();
    EXPECT_EQ (page.getProfilePicker()->getParentComponent(), nullptr) << "a second press closes it";
    parent.removeChildComponent (&page);
}

TEST_F (EqPageTest, WindowTabs)
{
    std::vector<EqWindow::Tab> reported;
    int voiceChanges = 0;
    EqWindow window (processor, lf, EqWindow::Tab::music);
    window.onTabChanged = [&] (EqWindow::Tab t) { reported.push_back (t); };
    window.onVoiceEqChanged = [&] { ++voiceChanges; };
    EXPECT_EQ (window.getBounds(), juce::Rectangle<int> (0, 0, 860, 606));
    // The tab strip takes the top 44 px and the page keeps its full 562, which gives the window's
    // 606.
    EXPECT_EQ (window.getPage()->getBounds(), juce::Rectangle<int> (0, 44, 860, 562));

    // The current tab keeps its page but is reported.
    auto* music = window.getEqPage();
    // A music page opens on band index 4, so band 1 marks this page: a kept page would still show
    // 1 after the trip to Voice and back.
    music->selectBand (1);
    window.mouseDown (mireltest::mouseAt (window, window.getTabBounds (EqWindow::Tab::music).getCentre()));
    EXPECT_EQ (window.getEqPage(), music);
    ASSERT_EQ (reported.size(), 1u);
    EXPECT_EQ (reported[0], EqWindow::Tab::music);

    // Music edits never reach onVoiceEqChanged.
    music->onChange();
    EXPECT_EQ (voiceChanges, 0);

    // Music -> Voice -> Music: a new page on band 5, the picker gone.
    window.setTab (EqWindow::Tab::voice);
    // Switching tabs replaced the page, so the pointer in music is no longer valid and the window
    // is asked for the current page.
    window.getEqPage()->onChange();
    EXPECT_EQ (voiceChanges, 1);
    window.setTab (EqWindow::Tab::music);
    EXPECT_EQ (window.getEqPage()->getSelectedBand(), 4);
    EXPECT_EQ (window.getEqPage()->getProfilePicker(), nullptr);

    // The chip switches to the tools tab after its click has been handled.
    auto* chip = window.getEqPage()->getChip();
    ASSERT_NE (chip, nullptr);
    chip->mouseUp (mireltest::mouseAt (*chip, { 5, 5 }));
    // Still the old tab on return: leaving it destroys the page that owns the chip, which must not
    // happen while the chip's own mouseUp is running.
    EXPECT_EQ (window.getTab(), EqWindow::Tab::music);
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return window.getTab() == EqWindow::Tab::tools; }, 1000));
    EXPECT_EQ (reported.back(), EqWindow::Tab::tools);
    EXPECT_EQ (window.getEqPage(), nullptr);
    EXPECT_EQ (EqWindow::tabFromKey ("tools"), EqWindow::Tab::tools);
    // Any key without a tab of its own falls back to Voice.
    EXPECT_EQ (EqWindow::tabFromKey ("anything"), EqWindow::Tab::voice);
}

TEST_F (EqPageTest, MusicToolsTexts)
{
    MusicToolsPage page (processor, lf);
    page.setSize (860, 562);
    auto& panel = page.getPanel();
    // The page writes negative values with the real minus sign U+2212, not with a hyphen.
    const auto minus = juce::String::charToString (0x2212);

    for (const char* id : { ParamIDs::MUSIC_SPACE_ON, ParamIDs::MUSIC_LEVEL_ON, ParamIDs::MUSIC_VOX_ON, ParamIDs::MUSIC_SPK_ON })
        set (id, 0.0f);
    EXPECT_EQ (panel.statusText (0), "Off");
    EXPECT_EQ (countMusicToolsOn (processor), 0);

    ToolsChip chip (processor, lf);
    EXPECT_EQ (chip.getText(), "Music tools");
    set (ParamIDs::MUSIC_SPK_ON, 1.0f);
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return chip.getText() == "Music tools: 1 on"; }, 1000));

    set (ParamIDs::MUSIC_SPK_WIDTH, 0.2f);
    set (ParamIDs::MUSIC_SPK_BASS, 49.6f);
    // 49.6 is rounded to 50, and a width of 0.2 is worded as mono instead of as a percentage.
    EXPECT_EQ (panel.statusText (3), "Bass 50 %, width mono");
    EXPECT_EQ (panel.sliderValueText (3), "Mono");

    struct Line { juce::String text, expected; };
    // Values are rounded to one decimal. The duck amount comes in positive and is shown as a loss:
    // 2.46 gives a minus and 2.5, while 0.04 rounds to 0.0 and gets no sign. The leveller gain
    // shows plus or minus, and a song level of -95 LUFS counts as not measured yet.
    const Line lines[] = {
        { MusicToolsPanel::givingWayText (0.04f), "Giving way now  0.0 dB" },
        { MusicToolsPanel::givingWayText (2.46f), "Giving way now  " + minus + "2.5 dB" },
        { MusicToolsPanel::levellerText (-14.23f, 0.0f), "Song " + minus + "14.2 LUFS, Mirel 0.0 dB" },
        { MusicToolsPanel::levellerText (-20.0f, -1.26f), "Song " + minus + "20.0 LUFS, Mirel " + minus + "1.3 dB" },
        { MusicToolsPanel::levellerText (-20.0f, 0.5f), "Song " + minus + "20.0 LUFS, Mirel +0.5 dB" },
        { MusicToolsPanel::levellerText (-95.0f, 0.5f), "Measuring the song" },
    };
    for (const auto& l : lines)
        EXPECT_EQ (l.text, l.expected);

    set (ParamIDs::MUSIC_SPACE_ON, 1.0f);
    EXPECT_EQ (panel.statusText (0), "Giving way now  0.0 dB") << "no duck yet";

    set (ParamIDs::MUSIC_VOX_ON, 1.0f);
    EXPECT_EQ (panel.statusText (2), "Listening to the song");

    // "How much room" double-click value, through the slider's own double-click.
    auto& room = panel.getSlider (0);
    EXPECT_EQ (room.getDoubleClickReturnValue(), 3.0);
    set (ParamIDs::MUSIC_SPACE_DB, 5.0f);
    // The synchronous notification lets the slider's change reach the parameter before setValue
    // returns, so it can be read on the next line.
    room.setValue (room.getDoubleClickReturnValue(), juce::sendNotificationSync);
    EXPECT_NEAR (plain (ParamIDs::MUSIC_SPACE_DB), 3.0f, 0.01f);

    // A switch click is one gesture and flips the tool.
    const auto toggle = panel.getCard (1).toggle.getCentre();
    panel.mouseDown (mireltest::mouseAt (panel, toggle));
    EXPECT_EQ (plain (ParamIDs::MUSIC_LEVEL_ON), 1.0f);
    // Only the first nine characters are compared, which is enough to tell that the leveller is on
    // and has no song level yet.
    EXPECT_EQ (panel.statusText (1).substring (0, 9), "Measuring");
    panel.mouseDown (mireltest::mouseAt (panel, panel.getTargetButton (2).getCentre()));
    EXPECT_EQ (plain (ParamIDs::MUSIC_LEVEL_TARGET), 2.0f);

    // "How it works" opens its guide page through a stand-in xdg-open first on PATH.
    const auto home = mireltest::testHome();
    const auto bin = home.getChildFile ("stub-bin");
    ASSERT_TRUE (bin.createDirectory());
    const auto record = home.getChildFile ("opened.txt");
    const auto stub = bin.getChildFile ("xdg-open");
    // The script writes to a .part file and then renames it, so the record appears only when
    // complete and waiting for its existence is enough. Its first line is the argument count.
    ASSERT_TRUE (stub.replaceWithText ("#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do echo \"$a\"; done; } > \""
                                       + record.getFullPathName() + ".part\"\nmv \"" + record.getFullPathName() + ".part\" \""
                                       + record.getFullPathName() + "\"\n",
                                       false, false, "\n"));
    ASSERT_TRUE (stub.setExecutePermission (true));
    // Copied into a String before setenv, because the pointer from getenv may not survive the
    // change.
    const juce::String oldPath (std::getenv ("PATH"));
    ::setenv ("PATH", (bin.getFullPathName() + ":" + oldPath).toRawUTF8(), 1);
    panel.mouseDown (mireltest::mouseAt (panel, panel.getLinkArea().getCentre()));
    EXPECT_TRUE (mireltest::pumpUntil ([&] { return record.existsAsFile(); }, 5000));
    juce::StringArray opened;
    opened.addLines (record.loadFileAsString().trimEnd());
    // The leading 1 proves that the address was passed as one single argument.
    EXPECT_EQ (opened, (juce::StringArray { "1", guideUrl ("auto-music-balance").toString (false) }));
    ::setenv ("PATH", oldPath.toRawUTF8(), 1);
}
