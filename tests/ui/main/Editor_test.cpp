// The main window object: attachments, first-open checks and the layout's rules, in the
// plug-in's context and in the program's (application object present).
#include "ui/main/PluginEditor.h"

#include "AppSettings.h"
#include "PrivateXServer.h"
#include "dsp/ParamIDs.h"
#include "PluginProcessor.h"
#include "I18n.h"
#include "ProcessorParameters.h"
#include "ProcessorHarness.h"
#include "SyntheticMouse.h"
#include "quick/ui/QuickControlsPanel.h"
#include "services/UpdateManager.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

namespace
{
using Editor = LarimonAudioProcessorEditor;
using Rect = juce::Rectangle<int>;

std::unique_ptr<LarimonAudioProcessor> makeProcessor() { return ProcessorHarness::make(); }

using mireltest::realParam;
using mireltest::setRealParam;

// Gives each test an empty settings file, English texts and a new processor. Editors are made in
// the test bodies, so they are gone before TearDown deletes the processor they refer to.
struct EditorTest : ::testing::Test
{
    void SetUp() override
    {
        // Must come before the audioSetup entry is written, or the deletion would take that entry
        // with it.
        settingsFileLocation().deleteFile();
        // Audio was set up before: no first-start welcome card.
        setSettingsValue ("audioSetup", "<DEVICESETUP deviceType=\"none\"/>");
        i18n::setLanguage (true);
        processor = makeProcessor();
    }
    void TearDown() override
    {
        // The processor goes first and the message loop runs after it, so messages still queued at
        // its deletion are handled here and not in the middle of the next test.
        processor.reset();
        mireltest::runMessageLoopFor (10);
    }
    std::unique_ptr<LarimonAudioProcessor> processor;
};
} // namespace

// One row per attachment: the control that holds the value, found by the value it shows.
TEST_F (EditorTest, AttachmentsFollowTheHostBothWays)
{
    Editor editor (*processor, {});
    struct Row { const char* id; float hostValue; };
    // The host values differ from row to row because a slider is recognised by the value it shows.
    // A 0.0 is no target but a mark: GAIN and MONITOR_LEVEL get the point 0.3 along their own
    // range instead.
    const Row sliders[] = { { ParamIDs::MIC_VOLUME, 71.0f },      { ParamIDs::MUSIC_VOLUME, 43.0f },
                            { ParamIDs::AUTOTUNE_AMOUNT, 37.0f }, { ParamIDs::COMP_AMOUNT, 61.0f },
                            { ParamIDs::DEESS_AMOUNT, 22.0f },    { ParamIDs::REVERB_SHORT_MIX, 33.0f },
                            { ParamIDs::REVERB_MIX, 44.0f },      { ParamIDs::ECHO_MIX, 55.0f },
                            { ParamIDs::RETUNE_SPEED, 66.0f },    { ParamIDs::HARMONY_MIX, 27.0f },
                            { ParamIDs::GAIN, 0.0f },             { ParamIDs::MONITOR_LEVEL, 0.0f } };
    const char* combos[] = { ParamIDs::KEY, ParamIDs::SCALE, ParamIDs::AUTOTUNE_MODE,
                             ParamIDs::EQ_PRESET, ParamIDs::COMP_MODE, ParamIDs::REVERB_MODE };

    std::vector<juce::Slider*> allSliders;
    std::vector<juce::ComboBox*> allCombos;
    // Looks at direct children only, so a slider or combo box nested inside another component
    // would not be found.
    for (auto* c : editor.getChildren())
    {
        if (auto* s = dynamic_cast<juce::Slider*> (c))
            allSliders.push_back (s);
        if (auto* b = dynamic_cast<juce::ComboBox*> (c))
            allCombos.push_back (b);
    }

    for (const auto& row : sliders)
    {
        auto* param = processor->parameters.getParameter (row.id);
        ASSERT_NE (param, nullptr) << row.id;
        // A value from another thread, as a host's automation sends it.
        const auto range = processor->parameters.getParameterRange (row.id);
        const float target = row.hostValue != 0.0f ? row.hostValue : range.convertFrom0to1 (0.3f);
        // The lambda captures by reference, and join ends the thread before param, range and
        // target go out of scope.
        std::thread ([&] { param->setValueNotifyingHost (range.convertTo0to1 (target)); }).join();
        // A change from another thread reaches an attached control through an asynchronous
        // message, so the slider still shows its old value until the loop has run.
        mireltest::runMessageLoopFor (40);
        // The match needs both the snapped value and the range's upper end, which tells apart
        // sliders that show the same number on different scales. If several match, the last one is
        // taken.
        juce::Slider* bound = nullptr;
        for (auto* s : allSliders)
            if (std::abs (s->getValue() - range.snapToLegalValue (target)) < 1e-3 && s->getMaximum() == range.end)
                bound = s;
        ASSERT_NE (bound, nullptr) << row.id << " did not move its control";
        // The control moves the processor's value.
        bound->setValue (range.snapToLegalValue (range.convertFrom0to1 (0.75f)), juce::sendNotificationSync);
        // The synchronous notification has already passed through the attachment when setValue
        // returns, so no message loop is needed in this direction. The move also takes the slider
        // off its host value: on a plain 0 to 100 range it goes to 75, which no later row looks
        // for.
        EXPECT_NEAR (realParam (*processor, row.id), range.snapToLegalValue (range.convertFrom0to1 (0.75f)), 1e-3) << row.id;
    }

    for (const char* id : combos)
    {
        auto* param = processor->parameters.getParameter (id);
        ASSERT_NE (param, nullptr) << id;
        auto* choice = dynamic_cast<juce::AudioParameterChoice*> (param);
        ASSERT_NE (choice, nullptr) << id;
        // The last choice is the target: with five choices that is index 4. The combo box is then
        // recognised by its number of items together with this selected index.
        const int index = choice->choices.size() - 1;
        std::thread ([&] { param->setValueNotifyingHost (choice->convertTo0to1 ((float) index)); }).join();
        mireltest::runMessageLoopFor (40);
        juce::ComboBox* bound = nullptr;
        for (auto* b : allCombos)
            if (b->getNumItems() == choice->choices.size() && b->getSelectedItemIndex() == index)
                bound = b;
        ASSERT_NE (bound, nullptr) << id;
        // Index 1 needs a list of at least two choices. Leaving the last item also keeps this box
        // from matching a later parameter whose list has the same length, as long as that list is
        // longer than two.
        bound->setSelectedItemIndex (1, juce::sendNotificationSync);
        EXPECT_EQ (choice->getIndex(), 1) << id;
    }
}

TEST_F (EditorTest, ReverbDefaultsAreCheckedOncePerState)
{
    // Inputs first, then the wanted results. With short mix and echo both 0 and a long mix of 35,
    // opening the editor sets them to 15 and 20. A long mix of 34.4 is too low, and a value of 5
    // or 3 already in either one leaves both as they were.
    struct Case { float shortMix, echo, longMix, wantShort, wantEcho; };
    const Case cases[] = { { 0, 0, 35, 15, 20 }, { 0, 0, 34.4f, 0, 0 }, { 0, 5, 35, 0, 5 }, { 3, 0, 35, 3, 0 } };
    for (const auto& c : cases)
    {
        // A new processor for each case, because the check is used up by the first editor opened
        // on a state.
        auto p = makeProcessor();
        setRealParam (*p, ParamIDs::REVERB_SHORT_MIX, c.shortMix);
        setRealParam (*p, ParamIDs::ECHO_MIX, c.echo);
        setRealParam (*p, ParamIDs::REVERB_MIX, c.longMix);
        {
            // Opening and closing is enough: no message loop runs before the values are read, so
            // the check cannot depend on a later message.
            Editor editor (*p, {});
        }
        EXPECT_NEAR (realParam (*p, ParamIDs::REVERB_SHORT_MIX), c.wantShort, 0.01) << c.longMix;
        EXPECT_NEAR (realParam (*p, ParamIDs::ECHO_MIX), c.wantEcho, 0.01) << c.longMix;
    }

    // The user's own 0 / 0 after the first opening stays, across a reopening and a state round trip.
    auto p = makeProcessor();
    // Short mix and echo keep the new processor's defaults here. This first opening exists to use
    // up the check.
    setRealParam (*p, ParamIDs::REVERB_MIX, 35.0f);
    {
        Editor editor (*p, {});
    }
    // Together with the long mix of 35 this is the same input as the first case above, which was
    // changed to 15 and 20. The zeros can survive the next opening only if the processor remembers
    // that the check was done.
    setRealParam (*p, ParamIDs::REVERB_SHORT_MIX, 0.0f);
    setRealParam (*p, ParamIDs::ECHO_MIX, 0.0f);
    {
        Editor editor (*p, {});
    }
    EXPECT_EQ (realParam (*p, ParamIDs::REVERB_SHORT_MIX), 0.0f);
    juce::MemoryBlock state;
    p->getStateInformation (state);
    // The saved state has to carry that memory too. A new processor has not had its check yet, so
    // without it the restored 0 / 0 / 35 would turn into 15 and 20 when the editor opens.
    auto restored = makeProcessor();
    restored->setStateInformation (state.getData(), (int) state.getSize());
    {
        Editor editor (*restored, {});
    }
    EXPECT_EQ (realParam (*restored, ParamIDs::REVERB_SHORT_MIX), 0.0f);
    EXPECT_EQ (realParam (*restored, ParamIDs::ECHO_MIX), 0.0f);
}

TEST_F (EditorTest, ThemeFollowsTheParameterWithoutAThemeKey)
{
    // The parameter's middle value, 0.5, still means theme 0; it is not rounded up to 1.
    for (auto [value, wantTheme] : { std::pair<float, int> { 1.0f, 1 }, { 0.5f, 0 } })
    {
        settingsFileLocation().deleteFile();
        // The theme object is shared by the whole process, so deleting the file is not enough:
        // with these flags left set, a theme taken up by an earlier test could decide the result.
        theme::instance().loaded = false;
        theme::instance().chosen = false;
        auto p = makeProcessor();
        setRealParam (*p, ParamIDs::THEME, value);
        {
            Editor editor (*p, {});
            EXPECT_EQ (theme::instance().current.load(), wantTheme) << value;
        }
        // Read from a newly opened settings file once the editor is gone, which shows that the
        // theme taken from the parameter was also stored under the key that was missing.
        auto settings = openSettingsFile();
        EXPECT_EQ (themeIdForKey (settings->getValue ("theme")), wantTheme) << value;
    }
}

namespace
{
// An empty rectangle passes, since the layout gives one to a control that is not shown. Right and
// bottom are exclusive edges, so a rectangle may end exactly at W or H.
bool inside (const Rect& r, int W, int H)
{
    return r.isEmpty() || (r.getX() >= 0 && r.getY() >= 0 && r.getRight() <= W && r.getBottom() <= H);
}

// Checks one finished layout, so the caller has to set the inputs and run resized first. The where
// text goes into the failure messages to name the combination of width, context, language and
// state.
void expectLayoutRules (Editor& editor, bool program, bool recording, const std::string& where)
{
    const auto& L = editor.getLayout();
    const int W = editor.getWidth(), H = editor.getHeight();
    const Rect all[] = { L.headerBar, L.closeButton, L.minimiseButton, L.compactModeButton, L.pinButton,
                         L.notificationsButton, L.settingsButton, L.themeButton, L.versionChip, L.assistantButton,
                         L.fileButton, L.audioButton, L.keyRow, L.presetCell, L.keyCell, L.musicKeyCell,
                         L.detectedKeyChip, L.aiKeyButton, L.keyDownButton, L.keySelector, L.keyUpButton,
                         L.scaleToggleButton, L.musicKeyDownButton, L.musicKeyValue, L.musicKeyUpButton,
                         L.tuneShortcutButton, L.quickControlsArea, L.knobCard, L.voiceColourRow, L.toolRow,
                         L.recordButton, L.tracksButton, L.makeVideoButton, L.takesButton, L.micSetupButton,
                         L.eqButton, L.tuneButton, L.pkEffectsButton, L.karaokeButton, L.scoreButton, L.statusBar,
                         L.statusTextArea, L.audioStatusChip, L.aiStatusArea, L.shareButton, L.limiterBadge,
                         L.promptCard };
    for (size_t i = 0; i < std::size (all); ++i)
    {
        // Checked apart from inside, because a rectangle with a negative width counts as empty and
        // would pass there. The printed index is the position in the array above.
        EXPECT_GE (all[i].getWidth(), 0) << where << " rect " << i;
        EXPECT_TRUE (inside (all[i], W, H)) << where << " rect " << i << " " << all[i].toString();
    }
    for (auto& r : L.knobCells)
        EXPECT_TRUE (inside (r, W, H)) << where;

    // Header buttons disjoint, in the Part's order from right to left.
    std::vector<Rect> order;
    // Each entry must end at or before the left edge of the one in front of it. Buttons that are
    // shown in the program alone are added conditionally: an empty rectangle at x 0 would make its
    // neighbour fail.
    if (program)
        order.insert (order.end(), { L.closeButton, L.compactModeButton, L.minimiseButton, L.pinButton });
    order.insert (order.end(), { L.notificationsButton, L.settingsButton, L.themeButton });
    if (program)
        order.push_back (L.assistantButton);
    order.insert (order.end(), { L.fileButton, L.audioButton, L.versionChip });
    for (size_t i = 1; i < order.size(); ++i)
        EXPECT_LE (order[i].getRight(), order[i - 1].getX()) << where << " header " << i;

    if (! program)
    {
        // The host's window: no window buttons of the plug-in's own; the bell ends the header
        // where the program's close button does.
        for (auto r : { L.pinButton, L.compactModeButton, L.assistantButton, L.karaokeButton, L.scoreButton,
                        L.closeButton, L.minimiseButton, L.audioStatusChip })
            EXPECT_TRUE (r.isEmpty()) << where;
        // The right margin is 10: at a width of 920 the bell ends at 910.
        EXPECT_EQ (L.notificationsButton.getRight(), W - 10) << where;
    }

    // Knobs 46..72, laid out on the card.
    for (int j = 0; j < 9; ++j)
    {
        auto* knob = editor.knobSlider (j);
        EXPECT_GE (knob->getWidth(), 46) << where;
        EXPECT_LE (knob->getWidth(), 72) << where;
        EXPECT_EQ (knob->getWidth(), knob->getHeight());
    }
    // The layout must have picked up the recorder's flag as it was at the last resized.
    EXPECT_EQ (L.recordingShown, recording);
    EXPECT_GE (L.toolRowLevel, 0);
    EXPECT_LE (L.toolRowLevel, 3);
}
} // namespace

TEST_F (EditorTest, LayoutRulesOverWidthsContextsLanguagesAndStates)
{
    // Sixteen combinations of context, language, recording and prompt, each at five widths, make
    // 80 layouts.
    for (bool program : { false, true })
        for (bool english : { false, true })
            for (bool recording : { false, true })
                for (int prompt : { 0, 1 })
                {
                    i18n::setLanguage (english);
                    // Language and recording flag are set before the editor is built, so its
                    // constructor already sees them. The prompt kind belongs to the editor's
                    // layout inputs and can be set only afterwards.
                    processor->recorder.recording.store (recording);
                    Editor editor (*processor, { program, false });
                    editor.layoutInputs().promptKind = prompt;
                    for (int W : { 760, 800, 920, 1160, 1440 })
                    {
                        editor.setSize (W, editor.getHeight());
                        // setSize lays out only when the size really changes. The direct call
                        // makes sure that the current inputs are used in either case.
                        editor.resized();
                        expectLayoutRules (editor, program, recording,
                                           (program ? "program " : "plug-in ") + std::to_string (W)
                                               + (english ? " en" : " vi") + (recording ? " rec" : "")
                                               + " prompt " + std::to_string (prompt));
                    }
                    // The processor is shared by all rounds and by TearDown, and the last round is
                    // a recording one, so the flag must not stay set.
                    processor->recorder.recording.store (false);
                }
}

TEST_F (EditorTest, ExactLayoutValues)
{
    Editor editor (*processor, {});
    // Plug-in with the quick-controls panel and no tabs: 340 + the knob card's 136.
    EXPECT_EQ (editor.getHeight(), 476);
    EXPECT_EQ (editor.getWidth(), 920);
    const auto& L = editor.getLayout();
    EXPECT_TRUE (L.closeButton.isEmpty()); // the host's window buttons
    EXPECT_TRUE (L.minimiseButton.isEmpty());
    // From right to left with gaps of 2: the bell ends at 910, settings covers 852 to 880, and the
    // theme button covers 810 to 850.
    EXPECT_EQ (L.notificationsButton, Rect (882, 6, 28, 26));
    EXPECT_EQ (L.settingsButton, Rect (852, 6, 28, 26));
    EXPECT_EQ (L.themeButton, Rect (810, 6, 40, 26));
    // The rows stack without overlap: key row 56 to 102, quick controls 112 to 194, knob card 198
    // to 334, voice colours 342 to 396, tools 404 to 436, status bar 444 to 476, which is the
    // window's height. Changing one height moves all the rows below it.
    EXPECT_EQ (L.keyRow, Rect (10, 56, 900, 46));
    EXPECT_EQ (L.quickControlsArea, Rect (10, 112, 900, 82));
    EXPECT_EQ (L.statusBar, Rect (0, 444, 920, 32));
    EXPECT_EQ (L.toolRow, Rect (10, 404, 900, 32));
    EXPECT_EQ (L.voiceColourRow, Rect (10, 342, 900, 54));
    EXPECT_EQ (L.knobCard, Rect (10, 198, 900, 136));
    // Centred in the status bar: 6 above and 6 below a height of 20 make the bar's 32.
    EXPECT_EQ (L.limiterBadge, Rect (794, 450, 48, 20));
    // Stated relative to the AI key button's right edge, so it holds whatever width that button
    // has.
    EXPECT_EQ (L.keySelector.getX(), L.aiKeyButton.getRight() + 40);

    // Key-row cells never negative, 0 when the window is far too narrow.
    editor.setBounds (0, 0, 200, editor.getHeight());
    editor.resized();
    EXPECT_GE (editor.getLayout().presetCell.getWidth(), 0);
    EXPECT_EQ (editor.getLayout().musicKeyCell.getWidth(), 0);
}

TEST_F (EditorTest, LevelAdviceChipSitsOnTheMusicMicBorderAndIsClicked)
{
    Editor editor (*processor, {});
    auto* panel = editor.getQuickControlsPanel();
    ASSERT_NE (panel, nullptr);
    for (int W : { 760, 920, 1440 })
        for (bool card : { true, false })
        {
            const auto where = std::to_string (W) + (card ? " card" : " no card");
            // The panel's state decides whether the knob card exists, and with it which border the
            // chip sits on.
            panel->setExpanded (card);
            editor.setSize (W, editor.getHeight());
            editor.layoutInputs().levelAdviceShown = false;
            editor.resized();
            // L refers to the editor's own layout, which the second resized rewrites, so the empty
            // check here and the reads below see different contents. The chip taken below is a
            // copy.
            const auto& L = editor.getLayout();
            EXPECT_TRUE (L.levelAdviceChip.isEmpty()) << where;

            editor.layoutInputs().levelAdviceShown = true;
            editor.resized();
            const auto chip = L.levelAdviceChip;
            const auto& area = L.quickControlsArea;
            // An assertion, because the border below is read from the first knob cell, which means
            // something only while the card is shown.
            ASSERT_EQ (card, ! L.knobCard.isEmpty()) << where;
            // centred on the Music cell's right edge, or on the gap between the Music and Mic slots
            const int border = card ? L.knobCells[0].getRight() : area.getX() + 8 + (area.getWidth() - 56) / 6 + 4;
            // Without the card, at width 920: the area starts at 10 and is 900 wide. Taking off 56
            // for two margins and five gaps of 8 leaves slots of 844 / 6 = 140, so the border is
            // 10 + 8 + 140 + 4 = 162. One pixel of tolerance covers the halving in the centre.
            EXPECT_LE (std::abs (chip.getCentreX() - border), 1) << where << " " << chip.toString();
            // The chip's top 5 or 7 pixels lie over the panel. With the card at width 920 the area
            // ends at 194, so the chip covers 189 to 207.
            EXPECT_EQ (chip.getY(), area.getBottom() - (card ? 5 : 7)) << where;
            EXPECT_EQ (chip.getHeight(), 18) << where;
            EXPECT_GT (chip.getWidth(), 29 + 100) << where;
            EXPECT_FALSE (chip.expanded (6, 0).intersects (L.quickControlsHandle)) << where;
            // The panel works in its own coordinates, hence the subtraction of the area's
            // position. Where the chip overlaps it, the panel has to refuse the hit, or it would
            // take the click meant for the editor below.
            EXPECT_TRUE (panel->passThroughAreas.contains (chip - area.getPosition())) << where;
            EXPECT_FALSE (panel->hitTest (chip.getCentreX() - area.getX(), chip.getCentreY() - area.getY())) << where;

            editor.mouseMove (mireltest::mouseEventAt (editor, chip.getCentre().toFloat()));
            EXPECT_EQ (editor.hoverState().target, 24) << where;
            editor.mouseDown (mireltest::mouseEventAt (editor, chip.getCentre().toFloat()));
            // The press alone clears the flag and lays out again: no resized is called here, yet
            // the chip is already empty.
            EXPECT_FALSE (editor.layoutInputs().levelAdviceShown) << where;
            EXPECT_TRUE (editor.getLayout().levelAdviceChip.isEmpty()) << where;
        }
}

// The layout's thresholds and sizes, one row per number that a slip of one or a swapped side changes.
TEST_F (EditorTest, LayoutNumbers)
{
    Editor editor (*processor, {});
    // The AI key button's width is measured and not assumed, and the window widths below are built
    // from it, so the rows hold for any K of 64 or more.
    const int K = editor.getLayout().aiKeyButton.getWidth();
    ASSERT_GE (K, 64);
    struct KeyRow { int iwMinusK, a, b, r; };
    // iwMinusK is the key row's inner width without the AI key button; the 20 added below are the
    // side margins. At 817 the value a is 179, and one pixel more brings it to 180, where it
    // stays. At 828, ten pixels further, the preset cell and the key cell have each grown by 3:
    // the preset cell goes from 208 to 211.
    for (const auto& row : { KeyRow { 817, 179, 132, 0 }, KeyRow { 818, 180, 132, 0 }, KeyRow { 828, 180, 132, 3 } })
    {
        editor.setSize (row.iwMinusK + K + 20, editor.getHeight());
        const auto& L = editor.getLayout();
        SCOPED_TRACE (row.iwMinusK);
        EXPECT_EQ (L.musicKeyValue.getWidth(), row.b);
        EXPECT_FALSE (L.detectedKeyChip.isEmpty()) << "IW - K - A - B is 506 or more";
        EXPECT_EQ (L.keyCell.getWidth(), row.r + 28 + K + 304);
        EXPECT_EQ (L.presetCell.getWidth(), row.r + 28 + row.a);
    }

    // Knob sizes: min (cell height - 44, cell width - 6) within 46..72.
    struct Knobs { int W; std::array<int, 9> sizes; };
    // At 1440 all nine knobs reach the upper limit, so it is the cell width that holds them back
    // at 760: a cell 73 wide gives 73 - 6 = 67, and from 78 on the size stays at 72.
    for (const auto& row : { Knobs { 760, { 67, 67, 68, 68, 68, 68, 72, 72, 72 } },
                             Knobs { 1440, { 72, 72, 72, 72, 72, 72, 72, 72, 72 } } })
    {
        editor.setSize (row.W, editor.getHeight());
        for (int j = 0; j < 9; ++j)
        {
            EXPECT_EQ (editor.knobSlider (j)->getWidth(), row.sizes[(size_t) j]) << row.W << " knob " << j;
            EXPECT_EQ (editor.knobSlider (j)->getHeight(), row.sizes[(size_t) j]) << row.W << " knob " << j;
        }
    }

    // Tool row (the program's, with Sing Karaoke and Score): Make video and Takes carry their labels at level 0 only.
    Editor program (*processor, { true, false });
    std::set<int> levels;
    // Runs from wide to narrow, so each level is examined at the widest of the tried widths that
    // produces it.
    for (int W = 1440; W >= 760; W -= 10)
    {
        program.setSize (W, program.getHeight());
        const auto& L = program.getLayout();
        const int level = L.toolRowLevel;
        // The order of the two conditions matters: levels above 1 are skipped before the insertion
        // and never enter the set, and a level already in it is not examined again.
        if (level > 1 || ! levels.insert (level).second)
            continue;
        SCOPED_TRACE ("level " + std::to_string (level) + " at " + std::to_string (W));
        // Compares two truths, so it works in both directions: 34 wide at level 1, and any other
        // width at level 0.
        EXPECT_EQ (L.makeVideoButton.getWidth() == 34, level == 1);
        EXPECT_EQ (L.takesButton.getWidth() == 34, level == 1);
        EXPECT_EQ (L.makeVideoButton.getHeight(), 28);
        EXPECT_EQ (L.takesButton.getX(), L.makeVideoButton.getRight());
        EXPECT_GE (L.karaokeButton.getX(), L.tuneButton.getRight() + 16) << "the row fits at this level";
    }
    // Without this, a level that never came up would leave its checks unrun and the test would
    // still pass.
    EXPECT_EQ (levels, (std::set<int> { 0, 1 }));
}

TEST_F (EditorTest, VersionChipShowsTheLatestKnownVersion)
{
    processor->updateManager = std::make_unique<UpdateManager>();
    Editor editor (*processor, {});
    const auto running = "v" + juce::String (JUCE_APPLICATION_VERSION_STRING);
    EXPECT_EQ (editor.versionChipText(), running);
    const int before = editor.getLayout().versionChip.getWidth();

    // No delete is needed: the object is reference-counted, and the var made from it below takes
    // hold of it.
    auto* manifest = new juce::DynamicObject();
    manifest->setProperty ("latest_version", "141.112.170");
    processor->updateManager->applyManifest (juce::var (manifest), false);
    ASSERT_TRUE (processor->updateManager->hasUpdate.load());
    // The window's size has not changed, so the layout has to be run by hand for the chip to be
    // measured with its new text.
    editor.resized();
    EXPECT_EQ (editor.versionChipText(), "v141.112.170");
    EXPECT_GT (editor.getLayout().versionChip.getWidth(), before + 26) << "a longer text and the update dot";
}

TEST_F (EditorTest, ToolRowCompactsInOrderAndTheRecordButtonKeepsItsWidth)
{
    Editor editor (*processor, { true, false });
    int lastLevel = -1;
    for (int W = 1440; W >= 760; W -= 20)
    {
        editor.setSize (W, editor.getHeight());
        const auto& L = editor.getLayout();
        // The level may stay or rise as the window narrows, but never fall back. Labels go in
        // steps: the full tool labels at level 1, Score's at 2 and the PK effects label at 3.
        EXPECT_GE (L.toolRowLevel, lastLevel == -1 ? 0 : lastLevel) << W;
        lastLevel = L.toolRowLevel;
        EXPECT_EQ (L.toolLabelsFull, L.toolRowLevel == 0);
        EXPECT_EQ (L.scoreLabelShown, L.toolRowLevel < 2);
        EXPECT_EQ (L.pkEffectsLabelShown, L.toolRowLevel < 3);
    }
    processor->recorder.recording.store (true);
    editor.resized();
    const int widthRecording = editor.getLayout().recordButton.getWidth();
    // 3,600,000 samples are 75 seconds at 48 kHz. The button's width must be the same as at the
    // start of the recording, or the row would shift while recording.
    processor->recorder.samplesWritten.store (48000 * 75);
    editor.resized();
    EXPECT_EQ (editor.getLayout().recordButton.getWidth(), widthRecording);
    processor->recorder.recording.store (false);
}

TEST_F (EditorTest, SizeLimitsPinTheHeight)
{
    Editor editor (*processor, {});
    const int h = editor.getHeight();
    auto* constrainer = editor.getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getMinimumWidth(), 760);
    EXPECT_EQ (constrainer->getMaximumWidth(), 1440);
    // Equal minimum and maximum leave the host nothing but the width to change.
    EXPECT_EQ (constrainer->getMinimumHeight(), h);
    EXPECT_EQ (constrainer->getMaximumHeight(), h);
    editor.layoutInputs().promptKind = 1;
    editor.updateWindowSize();
    // A prompt adds its card, measured for the current width of 920, and a gap of 8. The
    // constrainer has to move along with it, since the old maximum would not allow the taller
    // window.
    EXPECT_EQ (editor.getHeight(), h + editor.promptCardHeight (920) + 8);
    EXPECT_EQ (constrainer->getMaximumHeight(), editor.getHeight());
}

TEST_F (EditorTest, LanguageChangeKeepsTheChoices)
{
    Editor editor (*processor, {});
    setRealParam (*processor, ParamIDs::SCALE, 5.0f);
    setRealParam (*processor, ParamIDs::REVERB_MODE, 2.0f);
    // Lets the controls take over both values before counting starts, so late updates from the
    // setup are not counted as changes.
    mireltest::runMessageLoopFor (30);
    int changes = 0;
    // Listens to every parameter of the processor: translating the controls' texts must not write
    // to any of them, not even the same value again.
    struct Counter : juce::AudioProcessorParameter::Listener
    {
        int& n;
        explicit Counter (int& c) : n (c) {}
        void parameterValueChanged (int, float) override { ++n; }
        void parameterGestureChanged (int, bool) override {}
    } counter (changes);
    for (auto* param : processor->getParameters())
        param->addListener (&counter);
    i18n::setLanguage (false);
    i18n::setLanguage (true);
    // The processor outlives this local counter, so the counter has to be taken off every
    // parameter before it goes out of scope.
    for (auto* param : processor->getParameters())
        param->removeListener (&counter);
    EXPECT_EQ (changes, 0);
    EXPECT_EQ (realParam (*processor, ParamIDs::SCALE), 5.0f);
    EXPECT_EQ (realParam (*processor, ParamIDs::REVERB_MODE), 2.0f);
}
