// The Livestream tab's offer and its narrow tab rows, and the assistant dock of a minimised,
// full-screen or resized window, under a real window manager.
#include "ui/main/PluginEditor.h"

#include "AppSettings.h"
#include "CapturedLog.h"
#include "LiveStudioHooks.h"
#include "LivestreamKillSwitch.h"
#include "MessagePump.h"
#include "PluginProcessor.h"
#include "XServerWithWindowManager.h"
#include "StillLivePage.h"
#include "assistant/ui/AssistantController.h"
#include "assistant/ui/AssistantPanel.h"
#include "camera/KillRules.h"
#include "I18n.h"
#include "ProcessorHarness.h"
#include "FreshEditorSettings.h"

#include <gtest/gtest.h>

namespace
{
using Editor = LarimonAudioProcessorEditor;

using mireltest::makeStillLivePage;

std::atomic<int> matcherCalls { 0 };
bool countingMatcher (const juce::String& rules, const juce::String& version)
{
    ++matcherCalls;
    return mrcam::killRuleMatches (rules, version, {});
}

struct TabsAndDockTest : ::testing::Test
{
    void SetUp() override
    {
        processor = mireltest::processorOnFreshSettings();
    }
    void TearDown() override
    {
        editor.reset();
        processor.reset();
        makeLivePage = nullptr;
        killSwitchMatcher = nullptr;
        setKillSwitchRules ("");
        i18n::setLanguage (true);
        mireltest::runMessageLoopFor (20);
    }
    Editor& open (bool program)
    {
        editor = std::make_unique<Editor> (*processor, Editor::Context { program, false });
        return *editor;
    }
    // A window on the desktop of the window manager, which shows it before the test goes on.
    Editor& openOnDesktop (juce::Rectangle<int> bounds)
    {
        auto& e = open (true);
        e.pagesState().userAreaOverride = [] (juce::Rectangle<int>) { return screenArea(); };
        e.addToDesktop (juce::ComponentPeer::windowHasTitleBar | juce::ComponentPeer::windowIsResizable
                        | juce::ComponentPeer::windowHasMinimiseButton | juce::ComponentPeer::windowHasMaximiseButton);
        e.setBounds (bounds);
        e.setVisible (true);
        mireltest::runMessageLoopUntil ([&] { return e.isShowing(); }, 3000);
        mireltest::runMessageLoopFor (200);
        return e;
    }
    static juce::Rectangle<int> screenArea()
    {
        return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    }

    std::unique_ptr<LarimonAudioProcessor> processor;
    std::unique_ptr<Editor> editor;
};

} // namespace

TEST_F (TabsAndDockTest, LivestreamTabOffer)
{
    ASSERT_TRUE (xserver.available()) << xserver.problem();
    mireltest::CapturedLog log;
    killSwitchMatcher = &countingMatcher;

    // No hooks; then the plug-in, which has no app object.
    EXPECT_FALSE (open (true).isLivestreamTabOffered());
    makeLivePage = &makeStillLivePage;
    EXPECT_FALSE (open (false).isLivestreamTabOffered());
    EXPECT_TRUE (open (true).isLivestreamTabOffered());

    struct Step
    {
        const char* rules;
        bool makePageFirst, offered;
    };
    const Step steps[] = {
        { "ver=1.13.0", false, false },
        { "ver<1.13.0", false, true },
        { "os:linux,ver>=1.13.0", false, false },
        { "gpu:nothing-like-this", false, true },
        { "*", false, false },
        { "", false, true },
        { "ver<=1.13.0", true, true }, // a page that exists stays
    };
    int logged = 0;
    for (const auto& s : steps)
    {
        auto& e = open (true);
        if (s.makePageFirst)
        {
            e.showPage (1, false);
            ASSERT_NE (e.getLivePage(), nullptr);
        }
        const int callsBefore = matcherCalls.load();
        setKillSwitchRules (s.rules);
        for (int i = 0; i < 5; ++i)
        {
            EXPECT_EQ (e.isLivestreamTabOffered(), s.offered) << s.rules;
            e.resized();
        }
        // Evaluated once for the new revision at most, however often it is asked.
        EXPECT_LE (matcherCalls.load() - callsBefore, 1) << s.rules;
        EXPECT_EQ (e.getLayout().tabBar.isEmpty(), ! s.offered) << s.rules;
        if (! s.offered)
            ++logged;
        EXPECT_EQ (log.count ("Livestream tab: turned off by the server ("), logged) << s.rules;
    }
    EXPECT_TRUE (log.lines().contains ("Livestream tab: turned off by the server (*)"));

    // The same text again is no new revision: nothing is evaluated again.
    setKillSwitchRules ("ver=1.13.0");
    auto& e = open (true);
    EXPECT_FALSE (e.isLivestreamTabOffered());
    const int calls = matcherCalls.load();
    setKillSwitchRules ("ver=1.13.0");
    EXPECT_FALSE (e.isLivestreamTabOffered());
    EXPECT_EQ (matcherCalls.load(), calls);
}

TEST_F (TabsAndDockTest, NarrowTabRowsDropTheBadgeThenTheLabels)
{
    makeLivePage = &makeStillLivePage;
    for (const bool english : { true, false })
    {
        i18n::setLanguage (english);
        auto& e = open (true);
        ASSERT_TRUE (e.isLivestreamTabOffered());
        for (const bool live : { false, true })
        {
            if (live)
                e.showPage (1, false);
            int previous = 3;
            juce::Array<int> seen;
            // The window's own limit is 760; the layout is asked below it to reach the icons-only row.
            for (int w = 1600; w >= 300; w -= 10)
            {
                e.setSize (w, e.getHeight());
                const auto& L = e.getLayout();
                const int level = L.tabLayoutLevel;
                EXPECT_LE (level, previous) << w << (english ? " en" : " vi");
                previous = level;
                seen.addIfNotAlreadyThere (level);
                // The tabs never run into what stands right of them.
                EXPECT_LE (L.liveTab.getRight(), L.liveStatusPill.getX()) << w;
                EXPECT_GE (L.singTab.getX(), 0);
            }
            EXPECT_EQ (seen, juce::Array<int> ({ 2, 1, 0 })) << (english ? "en" : "vi") << (live ? " live" : " sing");
        }
    }
}

TEST_F (TabsAndDockTest, MinimisedOrFullScreenWindowsDoNotWiden)
{
    ASSERT_TRUE (xserver.hasWindowManager());
    // Minimised by the window manager.
    {
        auto& e = openOnDesktop ({ 100, 100, 800, 560 });
        e.getPeer()->setMinimised (true);
        ASSERT_TRUE (mireltest::runMessageLoopUntil ([&] { return e.getPeer()->isMinimised(); }, 3000));
        e.showAssistantPanel (true);
        EXPECT_TRUE (e.isAssistantVisible());
        EXPECT_FALSE (e.layoutInputs().assistantWidened);
        EXPECT_EQ (e.getWidth(), 800);
        e.showAssistantPanel (false);
        EXPECT_EQ (e.getWidth(), 800);
    }
    // Full screen, on a display wide enough to widen into.
    {
        auto& e = openOnDesktop ({ 100, 100, 800, 560 });
        e.pagesState().userAreaOverride = [] (juce::Rectangle<int>) { return juce::Rectangle<int> (0, 0, 4000, 2400); };
        e.getPeer()->setFullScreen (true);
        mireltest::runMessageLoopFor (200);
        const int width = e.getWidth();
        e.showAssistantPanel (true);
        EXPECT_TRUE (e.isAssistantVisible());
        EXPECT_FALSE (e.layoutInputs().assistantWidened);
        EXPECT_EQ (e.getWidth(), width);

        // Over the content the panel casts a shadow on it; hidden with the panel.
        auto* shade = e.pagesState().assistantShade.get();
        ASSERT_NE (shade, nullptr);
        EXPECT_TRUE (shade->isVisible());
        EXPECT_EQ (shade->getRight(), e.getAssistantController()->getPanel().getX());
        e.showAssistantPanel (false);
        EXPECT_FALSE (shade->isVisible());
    }
}

TEST_F (TabsAndDockTest, HidingKeepsTheWidthBetween760And1440)
{
    const auto area = screenArea();
    ASSERT_GE (area.getWidth(), 1280);
    struct Case
    {
        int resizedTo, expected;
    };
    const Case cases[] = { { 0, 800 }, { 1120, 760 }, { 1000, 760 }, { 1800, 1440 }, { 2200, 1440 }, { 1500, 1140 } };
    for (const auto& c : cases)
    {
        auto& e = openOnDesktop ({ area.getX(), area.getY() + 20, 800, 560 });
        e.showAssistantPanel (true);
        ASSERT_TRUE (e.layoutInputs().assistantWidened) << c.resizedTo;
        EXPECT_EQ (e.getWidth(), 1160);
        if (c.resizedTo > 0)
            e.setSize (c.resizedTo, e.getHeight());
        e.showAssistantPanel (false);
        EXPECT_EQ (e.getWidth(), c.expected) << c.resizedTo;
        EXPECT_FALSE (e.getAssistantController()->getPanel().isVisible());
    }
}

// A 1280 x 800 screen too narrow to widen by the panel: the window grows to the screen's width,
// moving left, with the content narrower; on 1920 x 1080 it widens where it stands. Either way no
// control the assistant changes, and no key box, lies under the panel, and hiding it gives the
// window its width and place back. The window is a holder of the editor's size (no window manager
// moves it).
TEST_F (TabsAndDockTest, OnANarrowScreenNoControlTheAssistantChangesIsHidden)
{
    struct Case
    {
        int screenWidth, screenHeight, x, width;
        bool moves;
    };
    for (const auto& c : { Case { 1280, 800, 90, 1100, true }, Case { 1920, 1080, 200, 1100, false } })
    {
        SCOPED_TRACE (c.screenWidth);
        const juce::Rectangle<int> screen (0, 0, c.screenWidth, c.screenHeight);
        auto& e = open (true);
        e.pagesState().userAreaOverride = [screen] (juce::Rectangle<int>) { return screen; };
        e.setSize (c.width, e.getHeight());
        juce::Component window;
        window.setBounds (c.x, 20, c.width, e.getHeight());
        window.addAndMakeVisible (e);
        e.setTopLeftPosition (0, 0);

        e.showAssistantPanel (true);
        ASSERT_TRUE (e.layoutInputs().assistantWidened);
        EXPECT_EQ (e.getWidth(), c.moves ? c.screenWidth : c.width + 360);
        EXPECT_EQ (window.getX(), c.moves ? 0 : c.x);
        EXPECT_LE (window.getX() + e.getWidth(), screen.getRight());

        const int panelLeft = e.getAssistantController()->getPanel().getX();
        EXPECT_EQ (panelLeft, e.getWidth() - 360);
        const auto areas = e.glowAreasForParameters ({ "REVERB_MIX", "REVERB_SHORT_MIX", "ECHO_MIX", "ECHO_ON", "HARMONY_MIX",
                                                       "HARMONY_ON", "TUNE_ON", "AUTOTUNE_AMOUNT", "DEESS_AMOUNT", "STUDIO_PRESET" });
        EXPECT_GE (areas.size(), 8);
        for (const auto& r : areas)
            EXPECT_LE (r.getRight(), panelLeft) << r.toString();
        EXPECT_LE (e.getLayout().keyCell.getRight(), panelLeft);
        EXPECT_LE (e.getLayout().musicKeyCell.getRight(), panelLeft);

        e.showAssistantPanel (false);
        EXPECT_EQ (e.getWidth(), c.width);
        EXPECT_EQ (window.getX(), c.x);
        window.removeChildComponent (&e);
    }
}
