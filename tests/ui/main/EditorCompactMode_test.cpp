// Compact mode under a real window manager: the main window unmapped while the edge bar shows,
// entering and leaving once, the bar's callbacks and their effects, and modals opened from the
// bar while the window stays hidden.
#include "ui/main/PluginEditor.h"

#include "AppSettings.h"
#include "dsp/ParamIDs.h"
#include "PluginProcessor.h"
#include "XServerWithWindowManager.h"
#include "SyntheticMouse.h"
#include "karaoke/ui/KaraokeWindow.h"
#include "quick/QuickActions.h"
#include "quick/ui/EdgeBar.h"
#include "takes/ui/FloatingRecorder.h"
#include "ui/HeaderPopover.h"
#include "I18n.h"
#include "ui/SettingsPanel.h"
#include "ui/Theme.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#undef KeyPress

namespace
{
using Editor = LarimonAudioProcessorEditor;

// Gives the plain parameter value rather than a 0..1 position, so preset 12 reads as 11.0. The id
// must exist: an unknown one yields a null pointer, which is dereferenced here.
float real (LarimonAudioProcessor& p, const char* id) { return p.parameters.getRawParameterValue (id)->load(); }

// Whether the X window of a desktop component is mapped (viewable).
bool mapped (juce::Component& c)
{
    // Without a desktop peer there is no native window to ask X about, so the answer is false
    // before any handle is used.
    if (! c.isOnDesktop())
        return false;
    XWindowAttributes a {};
    const auto w = (::Window) (juce::pointer_sized_uint) c.getWindowHandle();
    // IsViewable needs the window and all its ancestors mapped, so a window whose parent is
    // unmapped counts as not mapped. A failed query also reads as false.
    return XGetWindowAttributes (xserver.connection(), w, &a) != 0 && a.map_state == IsViewable;
}

// Stands in for the document window around the editor. It counts close requests instead of acting
// on them, so a test can press close and still inspect the window.
struct Frame : juce::DocumentWindow
{
    Frame() : juce::DocumentWindow ("Mirel Studio", juce::Colours::black, 0) { setTitleBarHeight (0); }
    void closeButtonPressed() override { ++closeRequests; }
    int closeRequests = 0;
};

// Smallest concrete popover: fixed size and no painting, enough to be open when compact mode
// starts.
struct Popover : HeaderPopover
{
    using HeaderPopover::HeaderPopover;
    int getPopoverWidth() override { return 200; }
    int getContentHeight (int) override { return 80; }
    void paintContent (juce::Graphics&, juce::Rectangle<int>) override {}
};

// Builds a fresh processor per test; the editor and its window come from open(), since some tests
// need another context or no window at all.
struct EditorCompactModeTest : ::testing::Test
{
    void SetUp() override
    {
        // The skip returns from SetUp at once, leaving the processor null. TearDown still runs
        // after a skip, hence its null checks.
        if (! xserver.hasWindowManager())
            GTEST_SKIP() << xserver.problem();
        // Settings saved by an earlier test would otherwise carry over into this one. Language and
        // theme are pinned for the same reason, and modal titles are compared as text further
        // down.
        settingsFileLocation().deleteFile();
        i18n::setLanguage (true);
        theme::setCurrent (1);
        // Takes effect on the next processor constructed, so it has to come before make_unique.
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        processor = std::make_unique<LarimonAudioProcessor>();
        processor->setRateAndBufferSizeDetails (48000.0, 480);
        processor->prepareToPlay (48000.0, 480);
    }
    void TearDown() override
    {
        // The frame does not own the editor, so it must let go of it before the editor is
        // destroyed. The processor goes last because the editor was built on a reference to it.
        if (frame != nullptr)
            frame->clearContentComponent();
        editor.reset();
        frame.reset();
        if (processor != nullptr)
            processor->releaseResources();
        processor.reset();
        // Lets messages posted during destruction run now rather than inside the next test.
        mireltest::runMessageLoopFor (20);
    }

    // Shows an editor in a real frame and returns once the window is mapped. The default context
    // is the one in which compact mode can be entered; the other combinations are tried in
    // NoEntryWithoutDeviceHolderOrWindow.
    Editor& open (Editor::Context context = { true, true })
    {
        editor = std::make_unique<Editor> (*processor, context);
        editor->setResizeLimits (100, 100, 4000, 4000);
        editor->setSize (1000, 700);
        frame = std::make_unique<Frame>();
        // Non-owned, because the fixture's own unique_ptr holds the editor; an owning call would
        // delete it twice.
        frame->setContentNonOwned (editor.get(), true);
        frame->setTopLeftPosition (60, 40);
        frame->setVisible (true);
        frame->toFront (true);
        // Mapping goes through the X server and window manager, so it completes some time after
        // setVisible returns.
        mireltest::runMessageLoopUntil ([this] { return editor->isShowing() && mapped (*frame); }, 3000);
        mireltest::runMessageLoopFor (100);
        return *editor;
    }

    // The picture the states table speaks of: window, bar, floating button.
    struct Picture
    {
        // Field order matters: the expected pictures are written as bare lists of six booleans in
        // this order.
        bool compact, windowMapped, barShowing, barMapped, barTimer, floatingVisible;
        bool operator== (const Picture& o) const
        {
            return compact == o.compact && windowMapped == o.windowMapped && barShowing == o.barShowing
                   && barMapped == o.barMapped && barTimer == o.barTimer && floatingVisible == o.floatingVisible;
        }
    };
    // Takes all six facts in one go, so a half-finished transition does not match. A bar that does
    // not exist yet reads as three falses. Needs both editor and frame, so it cannot be used
    // without open().
    Picture picture()
    {
        auto* bar = editor->getEdgeBar();
        auto* floating = editor->getFloatingRecorder();
        return { editor->isInCompactMode(), mapped (*frame),      bar != nullptr && bar->isVisible(),
                 bar != nullptr && mapped (*bar), bar != nullptr && bar->isTimerRunning(),
                 floating != nullptr && floating->isVisible() };
    }
    // Waits up to three seconds for a condition while messages keep running; its result tells
    // whether the condition came true.
    bool settle (std::function<bool()> done) { return mireltest::runMessageLoopUntil (std::move (done), 3000); }

    std::unique_ptr<LarimonAudioProcessor> processor;
    std::unique_ptr<Editor> editor;
    std::unique_ptr<Frame> frame;
};
} // namespace

TEST_F (EditorCompactModeTest, EnterAndLeaveOnceEachUnmappingTheWindow)
{
    auto& e = open();
    auto* floating = e.getFloatingRecorder();
    ASSERT_NE (floating, nullptr);
    // Makes the floating button visible in the normal state, so its disappearance in compact mode
    // and its return afterwards can both be seen.
    e.setFloatingRecorderMode (1); // always shown outside compact mode
    ASSERT_TRUE (floating->isVisible());

    // A header popover open at entry is closed first.
    Popover popover (e.getModernLookAndFeel());
    popover.showAt (e, { 400, 10, 30, 30 }, false);
    ASSERT_TRUE (popover.isShowing());

    // The header button posts the entry.
    const auto& L = e.getLayout();
    ASSERT_FALSE (L.compactModeButton.isEmpty());
    const auto at = L.compactModeButton.getCentre().toFloat();
    e.mouseDown (mireltest::mouseEventAt (e, at, juce::ModifierKeys::leftButtonModifier));
    e.mouseUp (mireltest::mouseEventAt (e, at, juce::ModifierKeys::leftButtonModifier));
    // Checked before the message loop runs again: the click alone must not switch modes inside the
    // mouse handler.
    EXPECT_FALSE (e.isInCompactMode());
    const Picture compact { true, false, true, true, true, false };
    EXPECT_TRUE (settle ([&] { return picture() == compact; }));
    EXPECT_FALSE (popover.isVisible());
    auto* bar = e.getEdgeBar();
    ASSERT_NE (bar, nullptr);

    // A second entry changes nothing and keeps the bar.
    e.enterCompactMode();
    // A fixed wait, not settle(): the picture already matches, so settle() could return before a
    // wrong late change showed up.
    mireltest::runMessageLoopFor (150);
    EXPECT_TRUE (picture() == compact);
    EXPECT_EQ (e.getEdgeBar(), bar);

    // The bar's "Open the full window" leaves: window mapped, bar hidden with its timer stopped.
    bar->contextMenuChosen (1);
    const Picture normal { false, true, false, false, false, true };
    EXPECT_TRUE (settle ([&] { return picture() == normal; }));
    // Leaving when already in the normal state must also change nothing.
    e.leaveCompactMode();
    mireltest::runMessageLoopFor (150);
    EXPECT_TRUE (picture() == normal);

    // A later entry reuses the bar with its callbacks; the floating button's "open window" leaves.
    e.enterCompactMode();
    EXPECT_TRUE (settle ([&] { return picture() == compact; }));
    EXPECT_EQ (e.getEdgeBar(), bar);
    ASSERT_TRUE (floating->onShowApp != nullptr);
    floating->onShowApp();
    EXPECT_TRUE (settle ([&] { return picture() == normal; }));
}

// Compact mode needs the program's own device holder and a document window around the editor.
TEST_F (EditorCompactModeTest, NoEntryWithoutDeviceHolderOrWindow)
{
    // Each row lacks one requirement: the first has neither context flag, the second lacks the
    // device holder, the third has both flags but no frame.
    struct Row { const char* name; Editor::Context context; bool inFrame; };
    const Row rows[] = {
        { "plug-in", { false, false }, true },
        { "program without device holder", { true, false }, true },
        { "holder but no window", { true, true }, false },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        if (row.inFrame)
            open (row.context);
        else
        {
            editor = std::make_unique<Editor> (*processor, row.context);
            editor->setSize (1000, 700);
        }
        editor->enterCompactMode();
        mireltest::runMessageLoopFor (50);
        EXPECT_FALSE (editor->isInCompactMode());
        EXPECT_EQ (editor->getEdgeBar(), nullptr);
        if (row.inFrame)
        {
            EXPECT_TRUE (mapped (*frame));
        }
        // Rebuilds the fixture by hand so that each row starts with a new processor and editor.
        // The last SetUp is matched by the framework's own TearDown.
        TearDown();
        SetUp();
    }
}

// Every callback the window hands the bar, with its effect while the window stays hidden.
TEST_F (EditorCompactModeTest, BarCallbacksAndTheirEffects)
{
    auto& e = open();
    e.enterCompactMode();
    // Waits for the unmapping as well as the flag, since every row below assumes the window is
    // already hidden.
    ASSERT_TRUE (settle ([&] { return e.isInCompactMode() && ! mapped (*frame); }));
    auto& bar = *e.getEdgeBar();
    auto& modal = e.getModal();
    auto hiddenStill = [&] { return e.isInCompactMode() && ! mapped (*frame); };

    // An effect is more than a check: where the callback is a toggle or setter, it also performs
    // the way back, so state such as speakers on or a running recording does not leak into the
    // next row.
    struct Row { const char* name; std::function<void()> act; std::function<bool()> effect; };
    const Row rows[] = {
        { "speakers on, off, and the state read back",
          [&] { bar.onSetSpeakers (true); },
          [&] {
              const bool on = real (*processor, ParamIDs::SPEAKER_MODE) > 0.5f && bar.isSpeakersOn();
              bar.onSetSpeakers (false);
              return on && real (*processor, ParamIDs::SPEAKER_MODE) < 0.5f && ! bar.isSpeakersOn();
          } },
        { "asking for speakers opens the question in the modal",
          [&] { bar.onAskSpeakersOn(); },
          [&] { return settle ([&] { return modal.isShowing() && mapped (modal); }) && modal.getTitle() == "Sing through speakers"; } },
        { "the record button starts a take",
          [&] { bar.onRecord(); },
          [&] {
              // The same callback starts and stops, so the second call must end the recording that
              // the first began.
              const bool started = processor->recorder.recording.load();
              bar.onRecord();
              return started && ! processor->recorder.recording.load();
          } },
        { "the saved take opens the Recordings browser",
          [&] { bar.onOpenRecordings(); },
          [&] { return settle ([&] { return modal.isShowing() && mapped (modal); }) && modal.getTitle() == "Recordings"; } },
        { "karaoke opens and reads open",
          [&] { bar.onToggleKaraoke(); },
          [&] { return settle ([&] { return e.getKaraokeWindow() != nullptr && e.getKaraokeWindow()->isShowing(); })
                       && bar.isKaraokeOpen(); } },
        { "scoring flips through the hub",
          [&] { bar.onToggleScoring(); },
          [&] {
              const bool on = bar.isScoringOn() && processor->scoreSettings.enabled;
              bar.onToggleScoring();
              return on && ! bar.isScoringOn() && ! processor->scoreSettings.enabled;
          } },
        { "quitting presses the window's close button",
          [&] { bar.onQuit(); },
          [&] { return frame->closeRequests == 1; } },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        row.act();
        // Called exactly once per row, because several effects change state. The hidden-window
        // check follows while any modal or karaoke window is still open.
        EXPECT_TRUE (row.effect());
        EXPECT_TRUE (hiddenStill());
        // Clears what the row opened; otherwise a modal left showing could satisfy the wait of a
        // later row.
        modal.close();
        if (auto* k = e.getKaraokeWindow())
            k->setVisible (false);
        mireltest::runMessageLoopFor (50);
    }
}

TEST_F (EditorCompactModeTest, PresetsFromTheBar)
{
    auto& e = open();
    e.enterCompactMode();
    ASSERT_TRUE (settle ([&] { return e.isInCompactMode(); }));
    auto& bar = *e.getEdgeBar();

    const auto entries = bar.getPresets();
    ASSERT_GE (entries.size(), 16u);
    EXPECT_EQ (entries.front().index, 1);

    auto* quick = processor->quickActions.get();
    struct Row { int id; bool applies; float studioPreset; };
    // Ids count from 1 and the parameter from 0, so id 3 stores 2.0 and id 12 stores 11.0. The
    // four ids that match no preset must leave 11.0 in place, which makes the row order matter.
    const Row rows[] = { { 3, true, 2.0f }, { 12, true, 11.0f }, { 0, false, 11.0f }, { 999, false, 11.0f },
                         { 1500, false, 11.0f }, { 2999, false, 11.0f } };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.id);
        // Talk is switched on before each row, so it ending or surviving shows whether the preset
        // was accepted.
        quick->setTalking (true);
        bar.onApplyPreset (row.id);
        EXPECT_EQ (real (*processor, ParamIDs::STUDIO_PRESET), row.studioPreset);
        EXPECT_EQ (quick->isTalking(), ! row.applies) << "Talk ends only for a preset that exists";
        // Converts back to the bar's numbering: 11.0 reads as 12, also after a rejected id.
        EXPECT_EQ (bar.getCurrentPreset(), (int) row.studioPreset + 1);
        quick->setTalking (false);
    }
    EXPECT_TRUE (e.isInCompactMode());
}

// "Customise the bar..." lands on "Compact mode" whichever section was shown last.
TEST_F (EditorCompactModeTest, CustomiseLandsOnTheCompactModeSection)
{
    auto& e = open();
    e.enterCompactMode();
    ASSERT_TRUE (settle ([&] { return e.isInCompactMode(); }));
    for (int last : { 0, 2, 6 })
    {
        SCOPED_TRACE (last);
        // Until the window builds its own page, a panel with the program's sections stands in.
        if (dynamic_cast<SettingsPanel*> (e.getModal().getContent()) == nullptr)
        {
            // The program's sections with their icons.
            const std::vector<std::pair<juce::String, int>> sections {
                { "Audio", 40 }, { "Appearance", 27 }, { "Community", 44 }, { "AI Assistant", 1 },
                { "Audio recording", 34 }, { "Compact mode", 152 }, { "Session", 2 }, { "About", 57 } };
            // The lambda copies the section list because the panel may call it after this block,
            // and the local list, are gone.
            auto panel = std::make_unique<SettingsPanel> (
                e.getModernLookAndFeel(),
                [sections] {
                    std::vector<SettingsPanel::Tab> tabs;
                    for (const auto& [title, icon] : sections)
                        tabs.push_back ({ title, icon, {}, {} });
                    return tabs;
                },
                0);
            e.getModal().show ("Settings", {}, 0, std::move (panel), 720);
        }
        auto* panel = dynamic_cast<SettingsPanel*> (e.getModal().getContent());
        ASSERT_NE (panel, nullptr);
        panel->showSection (last);
        e.getEdgeBar()->contextMenuChosen (2);
        // Fetched again because the menu choice may have put a different panel into the modal.
        panel = dynamic_cast<SettingsPanel*> (e.getModal().getContent());
        ASSERT_NE (panel, nullptr);
        // Identifies the section by its icon rather than its position, so the check holds if the
        // sections are reordered.
        EXPECT_EQ (panel->getTabs()[(size_t) panel->getSelectedSection()].icon, 152);
        EXPECT_TRUE (settle ([&] { return mapped (e.getModal()); }));
        EXPECT_TRUE (e.isInCompactMode());
        EXPECT_FALSE (mapped (*frame));
    }
}
