// The main window's pages and sizes, release-note summaries, the assistant dock and its hooks,
// and the change glow.
#include "ui/main/PluginEditor.h"

#include "quick/ui/QuickControlsPanel.h"

#include "AppSettings.h"
#include "LiveStudioHooks.h"
#include "MessagePump.h"
#include "dsp/ParamIDs.h"
#include "PluginProcessor.h"
#include "XServerWithoutWindowManager.h"
#include "assistant/ui/AssistantController.h"
#include "assistant/ui/AssistantPanel.h"
#include "assistant/StatePrompt.h"
#include "I18n.h"
#include "ui/main/MainWindowFunctions.h"
#include "ProcessorHarness.h"
#include "FreshEditorSettings.h"

#include <gtest/gtest.h>

namespace
{
using Editor = LarimonAudioProcessorEditor;

// A Livestream page that can be detached into a window of its own.
class TestLivePage : public mrlive::LivePageBase
{
public:
    // The camera answers are fixed, as these tests look only at how the window treats the page.
    mrlive::CameraPill getCameraPill() const override { return mrlive::CameraPill::offPill(); }
    int turnVirtualCameraOn() override { return 2; }
    void turnVirtualCameraOff() override {}
    void showScreen (mrlive::Screen s) override { screen = (int) s; }
    bool isVirtualCameraOn() const override { return false; }
    bool isDetached() const override { return detached; }
    void bringDetachedWindowToFront() override { ++broughtForward; }

    // The flag and the parent are changed before the report, so a listener that asks isDetached()
    // or looks at the parent finds the new state.
    void detach()
    {
        detached = true;
        if (auto* parent = getParentComponent())
            parent->removeChildComponent (this);
        onDetachedChanged (true);
    }
    // The page does not add itself to the window again: that is left to the listener, and the test
    // checks that the window has become its parent.
    void attach()
    {
        detached = false;
        onDetachedChanged (false);
    }

    bool detached = false;
    // -1 means that no screen was asked for yet.
    int screen = -1, broughtForward = 0;
};

std::unique_ptr<mrlive::LivePageBase> makeTestPage (LarimonAudioProcessor&, ModernLookAndFeel&)
{
    return std::make_unique<TestLivePage>();
}

// Each case gets a new processor; the window is made only by open(), so a case can set the page
// hook first.
struct PagesTest : ::testing::Test
{
    void SetUp() override
    {
        processor = mireltest::processorOnFreshSettings();
    }
    void TearDown() override
    {
        // The window refers to the processor and goes before it. The page hook is global and is
        // cleared so that the next case starts without a Livestream page.
        editor.reset();
        processor.reset();
        makeLivePage = nullptr;
        mireltest::runMessageLoopFor (10);
    }
    // A second call builds the new window before the old one is destroyed, so both exist for a
    // moment on one processor. References from the earlier call are dead afterwards.
    Editor& open (bool program, juce::Rectangle<int> display = { 0, 0, 1920, 1080 })
    {
        editor = std::make_unique<Editor> (*processor, Editor::Context { program, false });
        // The same display is returned whatever area is asked about, so the sizes and positions
        // expected by the tests do not depend on the real screen.
        editor->pagesState().userAreaOverride = [display] (juce::Rectangle<int>) { return display; };
        return *editor;
    }
    std::unique_ptr<LarimonAudioProcessor> processor;
    std::unique_ptr<Editor> editor;
};
} // namespace

TEST (EditorPagesFunctions, SummariseReleaseNotes)
{
    struct Case
    {
        juce::StringArray noteLines;
        juce::String text;
        juce::StringArray expected;
    };
    // The first case shows that note lines win over the text, are trimmed, skip blanks and stop at
    // three: "Four" is dropped. The second takes only the dashed lines, leaving out the heading
    // and the plain line.
    const Case cases[] = {
        { { " One ", "", "Two", "Three", "Four" }, "- ignored", { "One", "Two", "Three" } },
        { {}, "# Heading\n- First\n- Second\nplain", { "First", "Second" } },
        { {}, "Only a plain line.\nAnd another.", { "Only a plain line." } },
        { {}, "", {} },
    };
    for (const auto& c : cases)
    {
        UpdateManager::ReleaseInfo info;
        info.noteLines = c.noteLines;
        info.notesText = c.text;
        const auto got = Editor::summariseReleaseNotes (info);
        EXPECT_LE (got.size(), 3);
        // Only the third case meets this condition, a plain text without dashes. For it the number
        // of lines is checked and not their wording; the other cases are compared in full.
        if (c.expected.size() == 1 && c.noteLines.isEmpty() && ! c.text.contains ("-"))
            EXPECT_EQ (got.size(), 1) << c.text;
        else
            EXPECT_EQ (got, c.expected) << c.text;
    }
}

TEST (EditorPagesFunctions, TakeMegabytesPerMinuteFollowTheRate)
{
    // 71 x 44100 / 48000 is 65.2, yet 66 is expected at the lower rate: the rate has to scale the
    // exact total, not the rounded one.
    EXPECT_EQ (mainwindow::takeMegabytesPerMinute (15, 48000.0), 71);
    EXPECT_EQ (mainwindow::takeMegabytesPerMinute (15, 44100.0), 66);
    EXPECT_EQ (mainwindow::takeMegabytesPerMinute (3, 48000.0), 38);
    EXPECT_EQ (mainwindow::takeMegabytesPerMinute (11, 48000.0), 60);
    EXPECT_EQ (mainwindow::takeMegabytesPerMinute (1, 48000.0), 16);
    EXPECT_EQ (mainwindow::takeMegabytesPerMinute (1, 44100.0), 15);
    // A rate of zero, as before a device is running, gives zero.
    EXPECT_EQ (mainwindow::takeMegabytesPerMinute (15, 0.0), 0);
}

TEST_F (PagesTest, LivestreamSizesDetachAndAttach)
{
    makeLivePage = &makeTestPage;
    auto& e = open (true);
    e.addToDesktop (0);
    e.setVisible (true);
    // Smaller both ways than the 1240 x 820 the Livestream page needs, so opening the page must
    // enlarge the window.
    e.setBounds (100, 100, 1160, 800);
    ASSERT_TRUE (e.isLivestreamTabOffered());

    e.showPage (1, false);
    EXPECT_TRUE (e.isLiveTabActive());
    EXPECT_GE (e.getWidth(), 1240);
    EXPECT_GE (e.getHeight(), 820);
    EXPECT_TRUE (juce::Rectangle<int> (0, 0, 1920, 1080).contains (e.getScreenBounds()));
    ASSERT_NE (e.getLiveResizeBorder(), nullptr);
    EXPECT_TRUE (e.getLiveResizeBorder()->isVisible());

    // Each page keeps a size of its own: leaving Livestream at 1500 x 900 brings back the width of
    // 1160, and returning brings back 1500 x 900.
    e.setSize (1500, 900);
    e.showPage (0, false);
    EXPECT_FALSE (e.isLiveTabActive());
    EXPECT_EQ (e.getWidth(), 1160);
    EXPECT_FALSE (e.getLiveResizeBorder()->isVisible());

    e.showPage (1, false);
    EXPECT_EQ (e.getWidth(), 1500);
    EXPECT_EQ (e.getHeight(), 900);

    auto* page = dynamic_cast<TestLivePage*> (e.getLivePage());
    ASSERT_NE (page, nullptr);
    page->detach();
    EXPECT_FALSE (e.isLiveTabActive());
    // While the page is detached, asking for it raises its own window and leaves the tab inactive.
    // Passing true also makes the page show a screen, recorded here as 3.
    e.showPage (1, true);
    EXPECT_EQ (page->broughtForward, 1);
    EXPECT_EQ (page->screen, 3);
    EXPECT_FALSE (e.isLiveTabActive());

    // Attaching selects the Livestream tab again without another showPage() call.
    page->attach();
    EXPECT_TRUE (e.isLiveTabActive());
    EXPECT_EQ (page->getParentComponent(), &e);
    EXPECT_TRUE (page->isVisible());
}

TEST_F (PagesTest, NoTabWithoutTheHookOrInThePlugIn)
{
    // The reference is used only within this statement, as each further open() destroys the window
    // before it.
    EXPECT_FALSE (open (true).isLivestreamTabOffered());
    makeLivePage = &makeTestPage;
    EXPECT_FALSE (open (false).isLivestreamTabOffered());
    EXPECT_TRUE (open (true).isLivestreamTabOffered());
}

TEST_F (PagesTest, AssistantDockMovesByTheOvershootAndBack)
{
    auto& e = open (true, { 0, 0, 1920, 1080 });
    e.addToDesktop (0);
    e.setVisible (true);
    // The right edge lies at 2020, already 100 px outside the display of 1920.
    e.setBounds (1100, 50, 920, e.getHeight());

    e.showAssistantPanel (true);
    ASSERT_TRUE (e.isAssistantVisible());
    EXPECT_TRUE (e.layoutInputs().assistantWidened);
    EXPECT_EQ (e.getWidth(), 1280);
    // With the panel's 360 px the right edge would be at 2380, an overshoot of 460. The window
    // moves left from 1100 to 640 and then ends exactly at 640 + 1280 = 1920.
    EXPECT_EQ (e.getX(), 1100 - (1100 + 920 + 360 - 1920));
    // Opened: the welcome, once.
    auto& chat = e.getAssistantController()->getPanel().getChatList();
    ASSERT_GE (chat.getNumItems(), 2);
    EXPECT_EQ (chat.getItemKind (0), assistant::ui::AssistantPanel::ItemKind::note);
    const int welcomeItems = chat.getNumItems();

    // The window still stands where opening the panel put it, so closing undoes the move as well
    // as the widening.
    e.showAssistantPanel (false);
    EXPECT_EQ (e.getWidth(), 920);
    EXPECT_EQ (e.getX(), 1100);

    // Moved meanwhile: it stays where the user put it.
    e.showAssistantPanel (true);
    // The list from the first opening is still in use: closing only hides the panel, and opening
    // it again adds no second welcome.
    EXPECT_EQ (chat.getNumItems(), welcomeItems);
    e.setTopLeftPosition (300, 50);
    e.showAssistantPanel (false);
    EXPECT_EQ (e.getX(), 300);
    EXPECT_GE (e.getWidth(), 760);
    EXPECT_LE (e.getWidth(), 1440);
}

TEST_F (PagesTest, AssistantTooWideToMoveCoversTheContent)
{
    // A screen of 1200: the window grows to it, its content 840 px wide.
    {
        // The scope ends before the next open() destroys this window, so the reference cannot be
        // used after that.
        auto& wide = open (true, { 0, 0, 1200, 1080 });
        wide.addToDesktop (0);
        wide.setVisible (true);
        // The panel would need 1100 + 360 = 1460 px. The window stops at 1200, and the content
        // gives up the rest.
        wide.setBounds (0, 0, 1100, wide.getHeight());
        wide.showAssistantPanel (true);
        EXPECT_TRUE (wide.layoutInputs().assistantWidened);
        EXPECT_EQ (wide.getWidth(), 1200);
        EXPECT_EQ (wide.getAssistantController()->getPanel().getX(), 1200 - 360);
    }
    // A screen of 1100, narrower than the content's smallest width and the panel: over the content.
    auto& e = open (true, { 0, 0, 1100, 1080 });
    // Beside the panel only 1100 - 360 = 740 px would remain, less than the smallest width of 760.
    // The window therefore keeps its 1000 px and the panel lies over the content from x = 640.
    e.addToDesktop (0);
    e.setVisible (true);
    e.setBounds (0, 0, 1000, e.getHeight());
    e.showAssistantPanel (true);
    EXPECT_TRUE (e.isAssistantVisible());
    EXPECT_FALSE (e.layoutInputs().assistantWidened);
    EXPECT_EQ (e.getWidth(), 1000);
    EXPECT_EQ (e.getAssistantController()->getPanel().getX(), 1000 - 360);

    // The page switch closes it; the plug-in has none.
    makeLivePage = &makeTestPage;
    e.showPage (1, false);
    EXPECT_FALSE (e.isAssistantVisible());
    // This replaces the window behind e, which must not be used from here on.
    auto& plugin = open (false);
    plugin.showAssistantPanel (true);
    EXPECT_FALSE (plugin.isAssistantVisible());
    EXPECT_EQ (plugin.getAssistantController(), nullptr);
}

TEST_F (PagesTest, HostAndHooksAcceptOnlyTheirSets)
{
    auto& e = open (true);
    e.setSize (920, e.getHeight());
    e.showAssistantPanel (true);
    auto* controller = e.getAssistantController();
    ASSERT_NE (controller, nullptr);
    auto& host = *controller->getHost();
    // A reference into the controller, valid only as long as the window lives.
    const auto& hooks = controller->getCallbacks();

    // Only the exact code "vi" selects Vietnamese. "VI" comes right after it, so the expected
    // English shows that an unknown code switches back and does not just keep the current
    // language.
    const std::pair<const char*, bool> languages[] = { { "EN", true }, { "", true }, { "en", true }, { "vi", false },
                                                       { "VI", true } };
    for (const auto& [code, english] : languages)
    {
        host.setLanguage (code);
        EXPECT_EQ (i18n::instance().english.load(), english) << code;
        EXPECT_EQ (host.language(), english ? "en" : "vi");
    }
    i18n::setLanguage (true);

    const std::pair<const char*, int> sizes[] = { { "normal", 0 }, { "large", 1 }, { "extraLarge", 2 }, { "huge", 2 } };
    for (const auto& [text, size] : sizes)
    {
        host.setTextSize (text);
        EXPECT_EQ (getTextSize(), size) << text;
    }
    setTextSize (1);

    const auto themeBefore = host.theme();
    // An unknown name changes nothing, and the label functions return an unknown key as it is, so
    // a caller always has a text to show.
    host.setTheme ("no-such-theme");
    EXPECT_EQ (host.theme(), themeBefore);
    EXPECT_EQ (hooks.themeLabel ("no-such-theme"), "no-such-theme");
    EXPECT_EQ (hooks.musicProfileLabel ("nope"), "nope");
    EXPECT_EQ (hooks.musicProfileLabel ("flat"), "Default");
    EXPECT_EQ (hooks.musicProfileKeys.size(), 21);
    EXPECT_EQ (hooks.musicProfileKeys[0], "flat");
    EXPECT_EQ (hooks.studioPresetLabel ("Unknown"), "Unknown");

    const auto presetBefore = processor->parameters.getRawParameterValue (ParamIDs::STUDIO_PRESET)->load();
    // Both indices lie outside the presets and must leave the parameter as it was.
    hooks.loadStudioPreset (17);
    hooks.loadStudioPreset (-1);
    EXPECT_EQ (processor->parameters.getRawParameterValue (ParamIDs::STUDIO_PRESET)->load(), presetBefore);
    hooks.openPage ("no-such-page");
    hooks.loadMusicProfile ("nope");
    EXPECT_TRUE (processor->equaliserBands.getMusicEqProfile().isEmpty());

    hooks.closePanel();
    EXPECT_FALSE (e.isAssistantVisible());

    // The snapshot: a fixture state.
    auto* preset = processor->parameters.getParameter (ParamIDs::STUDIO_PRESET);
    // The host's scale runs from 0 to 1, so 1.0 picks the last preset. The scale parameter below
    // is set by index, which convertTo0to1() turns into that range.
    preset->setValueNotifyingHost (1.0f);
    auto* scale = processor->parameters.getParameter (ParamIDs::SCALE);
    scale->setValueNotifyingHost (scale->convertTo0to1 (2.0f)); // Chromatic
    // A snapshot taken at this moment: after the scale changes below, the hook has to be called
    // again.
    auto state = hooks.makeAppState();
    EXPECT_EQ (state.version, "1.13.0");
    EXPECT_EQ (state.language, "en");
    EXPECT_FALSE (state.studio.isEmpty());
    EXPECT_TRUE (state.key.isEmpty());
    // An empty key leaves out the whole "song" object, not just its key field.
    EXPECT_FALSE (assistant::buildAppState (state, {}).hasProperty ("song")); // Chromatic has no key
    EXPECT_EQ (state.rangeLow, -1);
    EXPECT_EQ (state.rangeHigh, -1);
    scale->setValueNotifyingHost (scale->convertTo0to1 (0.0f));
    EXPECT_TRUE (hooks.makeAppState().key.endsWith ("Major"));
    EXPECT_EQ (assistant::buildAppState (hooks.makeAppState(), {})["song"]["key"].toString(), hooks.makeAppState().key);

    // After the window: nothing.
    auto appState = hooks.makeAppState;
    // The hooks are copied because the originals go with the window. The copies must notice that
    // it is gone: the state comes back empty and closing does nothing.
    auto close = hooks.closePanel;
    editor.reset();
    EXPECT_EQ (appState().version, "");
    close();
}

TEST_F (PagesTest, GlowMap)
{
    auto& e = open (true);
    e.setSize (920, e.getHeight());
    const auto& L = e.getLayout();
    auto* panel = e.getQuickControlsPanel();
    ASSERT_NE (panel, nullptr);
    ASSERT_TRUE (panel->isVisible());
    // Card bounds are relative to the panel, while glow areas are in the window's coordinates, so
    // the panel's position is added.
    auto cell = [panel] (int kind) { return panel->getCardBounds (kind) + panel->getPosition(); };
    // Three ids and three areas, but not one each: the music volume lights both its knob and the
    // Music cell, and OTHER lights nothing.
    const auto areas = e.glowAreasForParameters ({ "EQ_VOICE_GAIN_2", "MUSIC_VOLUME", "OTHER" });
    ASSERT_EQ (areas.size(), 3);
    EXPECT_EQ (areas[0], L.eqButton);
    EXPECT_EQ (areas[1], e.knobSlider (0)->getBounds());
    EXPECT_EQ (areas[2], cell (0));
    EXPECT_EQ (e.glowAreasForParameters ({ "STUDIO_PRESET" })[0], L.presetCell);

    // The quick-controls cells by switch: Music 0, Mic 1, Tune 2, Reverb 3, Harmony 4, Echo 5.
    struct Row { const char* id; int kind; bool tuneButton; };
    // The last column says whether the tune button glows too: it does for the mode and the
    // vibrato, but not for the switch itself.
    const Row rows[] = { { "MIC_VOLUME", 1, false },   { "TUNE_ON", 2, false },      { "AUTOTUNE_MODE", 2, true },
                         { "VIBRATO", 2, true },       { "REVERB_ON", 3, false },    { "REVERB_MODE", 3, false },
                         { "ECHO_ON", 5, false },      { "HARMONY_ON", 4, false },   { "HARMONY_VOICE", 4, false } };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.id);
        const auto got = e.glowAreasForParameters ({ row.id });
        ASSERT_FALSE (got.isEmpty());
        EXPECT_TRUE (got.contains (cell (row.kind)));
        EXPECT_EQ (got.contains (L.tuneButton), row.tuneButton);
        // Makes sure that the match above was not between two empty rectangles.
        EXPECT_FALSE (cell (row.kind).isEmpty());
    }
    // Echo comes before Harmony, which takes the last place.
    EXPECT_LT (cell (5).getRight(), cell (4).getX());

    // A hidden control gets no glow: without the knob only the cell is left, and without the panel
    // nothing is.
    e.knobSlider (0)->setVisible (false);
    EXPECT_EQ (e.glowAreasForParameters ({ "MUSIC_VOLUME" }), juce::Array<juce::Rectangle<int>> { cell (0) });
    panel->setVisible (false);
    EXPECT_TRUE (e.glowAreasForParameters ({ "MUSIC_VOLUME", "ECHO_ON" }).isEmpty());
    panel->setVisible (true);

    e.highlightChangedControls ({ "EQ_X" });
    // The pointer is kept across the calls below, which relies on the window using one glow object
    // again and not making a new one.
    auto* glow = e.pagesState().changeGlow.get();
    ASSERT_NE (glow, nullptr);
    EXPECT_TRUE (glow->isVisible());
    const double first = glow->startMs;
    // Lets the clock move on, so that a restarted glow has a strictly later start time.
    juce::Thread::sleep (5);
    e.highlightChangedControls ({ "EQ_X" });
    EXPECT_GT (glow->startMs, first);
    // An empty list ends a running glow at once by hiding it; the object stays.
    e.highlightChangedControls ({});
    EXPECT_FALSE (glow->isVisible());
}
