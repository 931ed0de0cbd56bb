// The main window's pointer and keyboard input: the click dispatch by region, the wheel and the
// typed knob values, the voice choices and the key menu, the windows a click opens, and the
// program window's drag, pin and minimise under a real window manager.
#include "ui/main/PluginEditor.h"

#include "AppSettings.h"
#include "dsp/ParamIDs.h"
#include "PluginProcessor.h"
#include "support/XServerWithWindowManager.h"
#include "SyntheticMouse.h"
#include "support/MenuWindows.h"
#include "karaoke/ui/KaraokeWindow.h"
#include "quick/QuickActions.h"
#include "quick/ui/QuickControlsPanel.h"
#include "sfx/ui/SoundEffectsWindow.h"
#include "audio/ui/calibration/CalibrationOverlay.h"
#include "I18n.h"
#include "ui/QuickDialogs.h"
#include "ui/Theme.h"
#include "presets/ui/CommunityPage.h"
#include "ui/pages/EqWindow.h"
#include "ui/pages/TunePage.h"
#include "support/ProcessorParameters.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#undef KeyPress

namespace
{
using Editor = LarimonAudioProcessorEditor;
using Rect = juce::Rectangle<int>;

using mireltest::realParam;
using mireltest::setRealParam;

::Display* xdisplay() { return xserver.connection(); }
// Passing False creates a missing atom, so the result is a usable id even for a name that no
// window has used yet.
Atom atom (const char* name) { return XInternAtom (xdisplay(), name, False); }

// Reads the window's _NET_WM_STATE list from the X server and looks for one state in it. A missing
// property, a failed query and a list without the name all give false, so a test that waits for a
// state to go also passes once the whole property is removed.
bool hasState (juce::Component& window, const char* name)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    bool found = false;
    // JUCE hands the X window id out as a pointer, and the cast goes through a pointer-sized
    // integer to get the number back. The component must be on the desktop, since only then does
    // it have a window.
    const auto w = (::Window) (juce::pointer_sized_uint) window.getWindowHandle();
    // Success alone is not enough: a window without the property also returns Success, with null
    // data. The 64 is a length in 32-bit units, which is room for 64 atoms, and False leaves the
    // property in place after the read.
    if (XGetWindowProperty (xdisplay(), w, atom ("_NET_WM_STATE"), 0, 64, False, XA_ATOM, &type, &format, &count,
                            &remaining, &data)
            == Success
        && data != nullptr)
    {
        // Xlib delivers 32-bit format properties as an array of longs, the same width as Atom, so
        // count is the number of atoms and not of bytes.
        auto* atoms = (Atom*) data;
        found = std::find (atoms, atoms + count, atom (name)) != atoms + count;
        // Xlib allocated the buffer and the caller has to free it, once the search is done with
        // it.
        XFree (data);
    }
    return found;
}

// The program's frameless window around an editor.
struct Frame : juce::DocumentWindow
{
    // No title bar buttons and a title bar of height 0: the only close and minimise buttons are
    // the ones the editor draws. A close request is counted and the window stays open, so a test
    // can go on after it.
    Frame() : juce::DocumentWindow ("Mirel Studio", juce::Colours::black, 0) { setTitleBarHeight (0); }
    void closeButtonPressed() override { ++closeRequests; }
    int closeRequests = 0;
};

// Gives each test a new processor and a settings file that starts out absent. The editor and its
// window exist only after open(), and a test may close and open them again on the same processor.
// Most actions go straight to the editor's mouse handlers; the window manager tests use the X
// server's real pointer and keys instead.
struct EditorInputTest : ::testing::Test
{
    void SetUp() override
    {
        // Settings are kept in a file, so a pin stored by one test would otherwise reach the next.
        // It is deleted here and not in open(), so that a second open() within a test finds what
        // the first editor wrote.
        settingsFileLocation().deleteFile();
        i18n::setLanguage (true);
        theme::setCurrent (1);
        processor = ProcessorHarness::make();
    }
    void TearDown() override
    {
        // The order matters: menus opened from the editor go first, then the editor, then the
        // processor that the editor was built on.
        juce::PopupMenu::dismissAllActiveMenus();
        closeEditor();
        processor.reset();
        // Lets callbacks that are still posted run now and not in the middle of the next test.
        mireltest::runMessageLoopFor (20);
    }

    // The editor in a frameless window on screen (program), or alone (plug-in).
    Editor& open (bool program, int width = 1160, int height = 800)
    {
        editor = std::make_unique<Editor> (*processor, Editor::Context { program, false });
        // Wide limits, so that the size asked for on the next line is the size the layout gets.
        editor->setResizeLimits (100, 100, 4000, 4000);
        editor->setSize (width, height);
        frame = std::make_unique<Frame>();
        // The fixture keeps ownership of the editor; the window only points to it and takes its
        // size from it.
        frame->setContentNonOwned (editor.get(), true);
        frame->setTopLeftPosition (60, 40);
        frame->setVisible (true);
        frame->toFront (true);
        // The wait ends after 3 seconds at the latest and its result is not checked here. The
        // extra 100 ms lets work posted during the opening finish before the test reads the
        // layout.
        mireltest::runMessageLoopUntil ([this] { return editor->isShowing(); }, 3000);
        mireltest::runMessageLoopFor (100);
        return *editor;
    }
    // May be called twice or without an editor: a null frame is skipped and resetting an empty
    // pointer does nothing. The window manager test relies on this, as it closes the editor itself
    // before TearDown does so again.
    void closeEditor()
    {
        // The window holds a plain pointer to the editor, so it has to let go before the editor is
        // destroyed.
        if (frame != nullptr)
            frame->clearContentComponent();
        editor.reset();
        frame.reset();
    }
    // Clicks the middle of a region. An empty region is a failure, but the assertion only leaves
    // this helper: the calling test goes on without the click.
    void click (Rect r, bool right = false)
    {
        ASSERT_FALSE (r.isEmpty());
        clickAt (r.getCentre(), right);
    }
    // Calls the editor's own handlers directly, press then release at one point. No X event is
    // involved, so a child component lying over the point does not take the click, and neither the
    // window manager nor a menu's grab has a say.
    void clickAt (juce::Point<int> p, bool right = false)
    {
        const auto mods = right ? juce::ModifierKeys::rightButtonModifier : juce::ModifierKeys::leftButtonModifier;
        editor->mouseDown (mireltest::mouseEventAt (*editor, p.toFloat(), mods));
        editor->mouseUp (mireltest::mouseEventAt (*editor, p.toFloat(), mods));
    }
    // With no content the result is null, and a dynamic_cast of null is null too, so callers can
    // cast it without a check first.
    juce::Component* modalContent() { return editor->getModal().getContent(); }
    // The community page opens inside the Settings page.
    CommunityPage* communityPage()
    {
        // Null both when the Settings page is closed and when it shows another sub page.
        auto* panel = editor->getShownSettingsPanel();
        return panel != nullptr ? dynamic_cast<CommunityPage*> (panel->getSubPage()) : nullptr;
    }
    // Menus open through the message loop, so it runs for 30 ms before looking. A false answer
    // means that no menu appeared within that time.
    bool menuShowing()
    {
        mireltest::runMessageLoopFor (30);
        return mireltest::openMenuWindow() != nullptr;
    }
    // Closes menus and the modal window only. Windows of their own, such as the sound effects and
    // the karaoke window, stay as they are.
    void resetWindows()
    {
        juce::PopupMenu::dismissAllActiveMenus();
        editor->getModal().close();
        mireltest::runMessageLoopFor (30);
    }

    // Declared in the order of dependence: members are destroyed in reverse, so the frame goes
    // before the editor and the editor before the processor.
    std::unique_ptr<LarimonAudioProcessor> processor;
    std::unique_ptr<Editor> editor;
    std::unique_ptr<Frame> frame;
};
} // namespace

// One row per clickable region: what the click leaves behind where the rest of the program sees it.
TEST_F (EditorInputTest, EachRegionDoesItsAction)
{
    auto& e = open (true);
    const auto& L = e.getLayout();
    // The rows run in order on one editor and build on each other. The region is a function so
    // that its rectangle is read when the row's turn comes, not when the table is built.
    struct Row
    {
        const char* name;
        std::function<Rect()> region;
        bool right;
        std::function<bool()> effect;
        std::function<void()> before = {};
        bool mayBeAbsent = false; // offered only in some layouts
    };
    // The probe is a null pointer that only carries a type: the returned check casts the modal
    // content to that type, and the pointer itself is not followed.
    auto contentIs = [this] (auto* probe) {
        return [this, probe] { return dynamic_cast<decltype (probe)> (modalContent()) != nullptr; };
    };
    // True when the name is anywhere in the list, so an entry left by an earlier row would satisfy
    // it as well. "tracks" already leaves "showRecordMenu" there, which is why the right click on
    // record clears the list first and then looks at the last entry.
    auto pending = [&e] (const char* name) { return [&e, name] { return e.pendingActions().contains (name); }; };
    // The key rows form a chain: up from 0 gives 1, down gives 0, down again wraps to 11, and up
    // wraps back to 0. The scale rows do the same: 2 goes to 0, then 1, then 0. Moving a row
    // changes the start value of the ones after it.
    const Row rows[] = {
        { "EQ button", [&] { return L.eqButton; }, false, contentIs ((EqWindow*) nullptr) },
        { "Tune button", [&] { return L.tuneButton; }, false, contentIs ((TunePage*) nullptr) },
        { "detected key", [&] { return L.detectedKeyChip; }, false, contentIs ((TunePage*) nullptr) },
        { "share", [&] { return L.shareButton; }, false, [this] { return communityPage() != nullptr; } },
        { "share, right", [&] { return L.shareButton; }, true,
          [this] {
              auto* page = communityPage();
              return page != nullptr && page->getTab() == CommunityPage::Tab::quickShare;
          } },
        { "key up", [&] { return L.keyUpButton; }, false, [this] { return (int) realParam (*processor, ParamIDs::KEY) == 1; } },
        { "key down", [&] { return L.keyDownButton; }, false,
          [this] { return (int) realParam (*processor, ParamIDs::KEY) == 0; } },
        { "key down from C", [&] { return L.keyDownButton; }, false,
          [this] { return (int) realParam (*processor, ParamIDs::KEY) == 11; } },
        { "key up from B", [&] { return L.keyUpButton; }, false,
          [this] { return (int) realParam (*processor, ParamIDs::KEY) == 0; } },
        { "scale toggle from Chromatic", [&] { return L.scaleToggleButton; }, false,
          [this] { return (int) realParam (*processor, ParamIDs::SCALE) == 0; },
          [this] { setRealParam (*processor, ParamIDs::SCALE, 2.0f); } },
        { "scale toggle", [&] { return L.scaleToggleButton; }, false,
          [this] { return (int) realParam (*processor, ParamIDs::SCALE) == 1; } },
        { "scale toggle back", [&] { return L.scaleToggleButton; }, false,
          [this] { return (int) realParam (*processor, ParamIDs::SCALE) == 0; } },
        { "key selector", [&] { return L.keySelector; }, false, [this] { return menuShowing(); } },
        { "PK Effects", [&] { return L.pkEffectsButton; }, false,
          [&e] { return e.getSoundEffectsWindow() != nullptr && e.getSoundEffectsWindow()->isVisible(); } },
        { "PK Effects again", [&] { return L.pkEffectsButton; }, false,
          [&e] { return ! e.getSoundEffectsWindow()->isVisible() && ! e.getSoundEffectsWindow()->isTicking(); } },
        { "karaoke", [&] { return L.karaokeButton; }, false,
          [&e] { return e.getKaraokeWindow() != nullptr && e.getKaraokeWindow()->isVisible(); } },
        { "quick-controls handle", [&] { return L.quickControlsHandle; }, false,
          [&e] { return e.getQuickControlsPanel()->isExpanded(); },
          [&e] { e.getQuickControlsPanel()->setExpanded (false); } },
        { "PK Voice FX tab", [&] { return L.pkVoiceFxTab; }, false, [&e] { return e.paintInputs().voiceRowPage == 1; } },
        { "Voice Color tab", [&] { return L.voiceColourTab; }, false, [&e] { return e.paintInputs().voiceRowPage == 0; } },
        { "voice cell 1", [&] { return L.voiceChoiceCells[1]; }, false,
          [this] { return (int) realParam (*processor, ParamIDs::VOICE_FX_MODE) == 1; } },
        { "save", [&] { return L.saveButton; }, false, contentIs ((QuickDialogs::RenameBox*) nullptr), {}, true },
        { "tracks", [&] { return L.tracksButton; }, false, pending ("showRecordMenu") },
        { "takes", [&] { return L.takesButton; }, false, pending ("openRecordings") },
        { "make video", [&] { return L.makeVideoButton; }, false, pending ("openVideoMaker") },
        { "record, right", [&] { return L.recordButton; }, true,
          [&e] { return e.pendingActions()[e.pendingActions().size() - 1] == "showRecordMenu"; },
          [&e] { e.pendingActions().clear(); } },
        { "AI Key", [&] { return L.aiKeyButton; }, false, [this] { return realParam (*processor, ParamIDs::AI_KEY) > 0.5f; } },
        // Posted; without a standalone device holder it stays off (entered in the compact-mode tests).
        { "compact mode (posted)", [&] { return L.compactModeButton; }, false,
          [&e] {
              // The request is posted, so without running the loop the check would pass before the
              // request had been handled at all.
              mireltest::runMessageLoopFor (30);
              return ! e.isInCompactMode() && e.getEdgeBar() == nullptr;
          } },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const auto r = row.region();
        // An empty region fails its own row, unless the row says that it may be absent, and the
        // rows after it still run.
        if (r.isEmpty())
        {
            if (! row.mayBeAbsent)
                ADD_FAILURE() << "region is empty";
            continue;
        }
        // Runs after the region was read and just before the click, so a preparation that changes
        // the layout does not move the point that gets clicked.
        if (row.before)
            row.before();
        click (r, row.right);
        EXPECT_TRUE (row.effect());
        // The row after "PK Effects" clicks the same button to hide the window again, so nothing
        // is tidied up between the two. The name becomes a std::string because comparing two char
        // pointers would compare addresses.
        if (std::string (row.name) != "PK Effects")
            resetWindows();
    }
}

// The panel's callbacks are called directly, and the tab that opens is read back from the
// eqLastTab property, where the editor stores it.
TEST_F (EditorInputTest, QuickControlsPanelCallbacksAndMusicEqChip)
{
    auto& e = open (true);
    auto* panel = e.getQuickControlsPanel();
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->getBounds(), e.getLayout().quickControlsArea);

    struct Row { bool music; EqWindow::Tab tab; };
    for (auto row : { Row { true, EqWindow::Tab::music }, Row { false, EqWindow::Tab::voice } })
    {
        panel->onOpenEq (row.music);
        auto* eq = dynamic_cast<EqWindow*> (modalContent());
        ASSERT_NE (eq, nullptr);
        EXPECT_EQ (processor->parameters.state.getProperty ("eqLastTab").toString(), EqWindow::tabKey (row.tab));
        resetWindows();
    }
    // Knob card closed: the knobs hide and a half-typed value is dropped.
    panel->setExpanded (true);
    // Expanding the panel does not by itself settle which knobs show and take input in this test;
    // the refresh is called by hand after each change instead of waiting for the editor to do it.
    e.refreshKnobStates();
    e.beginKnobValueEdit (1);
    ASSERT_TRUE (e.isEditingKnob());
    // The text is set without a change notification and without Return, so 12 is still only typed,
    // not applied.
    e.getKnobValueEditor().setText ("12", false);
    // Read while the edit is open: the same value after closing the card proves that the 12 was
    // dropped.
    const float mic = realParam (*processor, ParamIDs::MIC_VOLUME);
    panel->setExpanded (false);
    e.refreshKnobStates();
    EXPECT_FALSE (e.isEditingKnob());
    EXPECT_FLOAT_EQ (realParam (*processor, ParamIDs::MIC_VOLUME), mic);
    // The EQ badges go with the knob card.
    EXPECT_TRUE (e.eqBadgeBounds (0).isEmpty());
    EXPECT_TRUE (e.eqBadgeBounds (1).isEmpty());
    panel->setExpanded (true);
    e.refreshKnobStates();
    // The badges are placed relative to the knobs, so the layout is computed again for the
    // reopened card before their bounds are read.
    e.resized();
    for (int badge : { 0, 1 })
    {
        const auto r = e.eqBadgeBounds (badge);
        ASSERT_FALSE (r.isEmpty()) << badge;
        EXPECT_EQ (r.getWidth(), 24);
        // Each badge ends 5 pixels above the knob with its own number: a knob whose top is at 300
        // has its badge's bottom at 295.
        EXPECT_EQ (r.getBottom(), e.knobSlider (badge)->getY() - 5);
        click (r);
        auto* eq = dynamic_cast<EqWindow*> (modalContent());
        ASSERT_NE (eq, nullptr) << badge;
        EXPECT_EQ (processor->parameters.state.getProperty ("eqLastTab").toString(), badge == 0 ? "music" : "voice");
        resetWindows();
    }

    setRealParam (*processor, ParamIDs::MUSIC_EQ_ON, 0.0f);
    EXPECT_EQ (e.musicEqChipText(), "Music EQ: Off");
    setRealParam (*processor, ParamIDs::MUSIC_EQ_ON, 1.0f);
    // With the EQ on, a stored profile name that matches nothing reads as Custom, and the stored
    // text is not shown.
    processor->parameters.state.setProperty ("musicEqProfile", "no such profile", nullptr);
    EXPECT_EQ (e.musicEqChipText(), "Music EQ: Custom");
}

// The wheel, then typed values, on real knobs bound to the processor's parameters.
TEST_F (EditorInputTest, WheelStepsAndTypedValues)
{
    auto& e = open (true);
    e.getQuickControlsPanel()->setExpanded (true);
    e.refreshKnobStates();
    e.resized();
    // Cell 1 is the Mic volume knob, the parameter that both tables below read back.
    const auto cell = e.getLayout().knobCells[1];
    ASSERT_FALSE (cell.isEmpty());

    // A small turn still moves a whole unit: 0.03 takes 50 to 51, and -0.03 takes it to 49, with
    // or without Shift. A full turn of 1.0 moves 18, from 50 to 68. Something as tiny as -0.00005
    // moves nothing, and -1.0 from 10 stops at 0 instead of going to -8.
    struct Wheel { float delta; bool shift; float start, expected; };
    const Wheel wheels[] = { { 0.03f, true, 50.0f, 51.0f }, { 1.0f, false, 50.0f, 68.0f },
                             { -0.00005f, false, 50.0f, 50.0f }, { -1.0f, false, 10.0f, 0.0f },
                             { -0.03f, false, 50.0f, 49.0f } };
    for (const auto& w : wheels)
    {
        setRealParam (*processor, ParamIDs::MIC_VOLUME, w.start);
        // The braces zero the other fields, so only the vertical delta set below can move the
        // knob.
        juce::MouseWheelDetails d {};
        d.deltaY = w.delta;
        const auto mods = w.shift ? juce::ModifierKeys::shiftModifier : juce::ModifierKeys();
        e.mouseWheelMove (mireltest::mouseEventAt (e, cell.getCentre().toFloat(), mods), d);
        EXPECT_FLOAT_EQ (realParam (*processor, ParamIDs::MIC_VOLUME), w.expected)
            << w.delta << (w.shift ? " with Shift" : "");
    }

    // Echo is off: its knob ignores the wheel, the typing and the hover.
    setRealParam (*processor, ParamIDs::ECHO_ON, 0.0f);
    setRealParam (*processor, ParamIDs::ECHO_MIX, 30.0f);
    // The refresh carries the Echo switch over to knob 6, the Echo knob; the wheel and the typing
    // below are tried only after it.
    e.refreshKnobStates();
    juce::MouseWheelDetails up {};
    up.deltaY = 1.0f;
    e.mouseWheelMove (mireltest::mouseEventAt (e, e.getLayout().knobCells[6].getCentre().toFloat()), up);
    EXPECT_FLOAT_EQ (realParam (*processor, ParamIDs::ECHO_MIX), 30.0f);
    e.beginKnobValueEdit (6);
    EXPECT_FALSE (e.isEditingKnob());

    // Typed values: Escape keeps, Return and a click outside apply, "abc" the minimum, empty nothing.
    struct Typed { const char* text; int how; float expected; }; // how: 0 Escape, 1 Return, 2 click outside
    // The expected numbers are clipped to the parameter's own range further down, so 999 with an
    // expected 150 means the maximum, whatever that is, and "abc" with 0 means the minimum. Escape
    // and the empty text both leave the 40 that each row starts from.
    const Typed typed[] = { { "80", 0, 40.0f }, { "80", 1, 80.0f }, { "77", 2, 77.0f },
                            { "abc", 1, 0.0f }, { "", 1, 40.0f }, { "999", 1, 150.0f } };
    auto* mic = processor->parameters.getParameter (ParamIDs::MIC_VOLUME);
    // Taken from the parameter, so that a change of its range does not break the table.
    const float minimum = mic->convertFrom0to1 (0.0f), maximum = mic->convertFrom0to1 (1.0f);
    for (const auto& t : typed)
    {
        SCOPED_TRACE (t.text);
        // A fixed start for each row: it is the text the editor must open with, and the value that
        // has to remain when nothing is applied.
        setRealParam (*processor, ParamIDs::MIC_VOLUME, 40.0f);
        e.beginKnobValueEdit (1);
        ASSERT_TRUE (e.isEditingKnob());
        EXPECT_EQ (e.getKnobValueEditor().getText(), "40");
        e.getKnobValueEditor().setText (t.text, false);
        if (t.how == 0)
            e.getKnobValueEditor().keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
        else if (t.how == 1)
            e.getKnobValueEditor().keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        else
            clickAt ({ 5, e.getHeight() - 60 });
        mireltest::runMessageLoopFor (30); // the editor's key callbacks are posted
        EXPECT_FALSE (e.isEditingKnob());
        const float expected = juce::jlimit (minimum, maximum, t.expected);
        EXPECT_FLOAT_EQ (realParam (*processor, ParamIDs::MIC_VOLUME), expected);
    }

    // The host moves the knob.
    setRealParam (*processor, ParamIDs::MIC_VOLUME, 63.0f);
    // The value was set on the parameter and not through the knob, so an opening text of 63 shows
    // that the editor reads the parameter as it is now.
    e.beginKnobValueEdit (1);
    EXPECT_EQ (e.getKnobValueEditor().getText(), "63");
    e.getKnobValueEditor().keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
}

TEST_F (EditorInputTest, VoiceChoiceSequences)
{
    auto& e = open (true);
    using namespace ParamIDs;
    // The page and cell to choose, then the voice effect and EQ preset expected right after that
    // step.
    struct Step { int page, cell; bool right; float fx, eq; };
    struct Sequence { const char* name; std::vector<Step> steps; };
    // On page 0 the effect number is the cell; on page 1 it is the cell plus 5, so cell 3 gives 8
    // and cell 1 gives 6. Choosing the active cell again turns CEO Deep and Lofi off, but Vocal
    // Bright stays on. CEO Deep leaves its EQ preset 2 behind when it goes off, while Original
    // sets both back to 0.
    const Sequence sequences[] = {
        { "CEO Deep twice", { { 1, 3, false, 8, 2 }, { 1, 3, false, 0, 2 } } },
        { "Baby Voice", { { 1, 1, false, 6, 1 } } },
        { "Vocal Bright twice", { { 0, 1, false, 1, 1 }, { 0, 1, false, 1, 1 } } },
        { "Original", { { 0, 2, false, 2, 2 }, { 0, 0, false, 0, 0 } } },
        { "Lofi on and off, right click acts as left", { { 0, 4, true, 4, 0 }, { 0, 4, false, 0, 0 } } },
    };
    for (const auto& s : sequences)
    {
        SCOPED_TRACE (s.name);
        // Each sequence starts from no effect and preset 0; the steps within it build on each
        // other.
        setRealParam (*processor, VOICE_FX_MODE, 0.0f);
        setRealParam (*processor, EQ_PRESET, 0.0f);
        for (const auto& step : s.steps)
        {
            // The same cell means different effects on the two pages, so the page has to be set
            // before the choice.
            e.paintInputs().voiceRowPage = step.page;
            e.chooseVoiceChoice (step.cell, step.right);
            EXPECT_EQ ((int) realParam (*processor, VOICE_FX_MODE), (int) step.fx);
            EXPECT_EQ ((int) realParam (*processor, EQ_PRESET), (int) step.eq);
            // After a choice its cell is active, unless the choice switched the effect off. Cell 0
            // is the exception, being the one that stands for effect 0: the second CEO Deep step
            // leaves cell 3 inactive, while Original at effect 0 is active.
            EXPECT_TRUE (e.isVoiceChoiceActive (step.cell) == (step.fx != 0 || step.cell == 0));
        }
    }

    // Remix: the Echo floor at 25.
    int changes = 0;
    struct Counter : juce::ChangeListener
    {
        int& n;
        // Holds a reference, so setting changes back to 0 in the loop below restarts the count.
        explicit Counter (int& c) : n (c) {}
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++n; }
    } counter (changes);
    processor->quickActions->addChangeListener (&counter);
    e.paintInputs().voiceRowPage = 0;
    // Below 25 the Echo is lifted to 32 and not just to the limit: 24.9 becomes 32, while 25.0 is
    // left at 25.
    for (auto [echo, expected] : { std::pair { 24.9f, 32.0f }, std::pair { 25.0f, 25.0f } })
    {
        // The effect must be off first: with 5 still active from the round before, the choice
        // would switch it off. Tune and Reverb start off too, so that finding them on is the
        // choice's doing.
        setRealParam (*processor, VOICE_FX_MODE, 0.0f);
        setRealParam (*processor, TUNE_ON, 0.0f);
        setRealParam (*processor, REVERB_ON, 0.0f);
        setRealParam (*processor, ECHO_MIX, echo);
        changes = 0;
        e.chooseVoiceChoice (5, false);
        mireltest::runMessageLoopFor (30);
        EXPECT_EQ ((int) realParam (*processor, VOICE_FX_MODE), 5);
        EXPECT_GT (realParam (*processor, TUNE_ON), 0.5f);
        EXPECT_GT (realParam (*processor, REVERB_ON), 0.5f);
        EXPECT_EQ ((int) realParam (*processor, AUTOTUNE_MODE), 2);
        EXPECT_FLOAT_EQ (realParam (*processor, AUTOTUNE_AMOUNT), 95.0f);
        EXPECT_EQ ((int) realParam (*processor, EQ_PRESET), 1);
        EXPECT_NEAR (realParam (*processor, ECHO_MIX), expected, 0.01f) << echo;
        // JUCE may merge several change messages into one callback, so the number is not exact: at
        // least one must arrive, after the loop has run.
        EXPECT_GE (changes, 1);
    }
    // The last round left effect 5 active, so the same choice now switches it off and puts the
    // Auto-Tune mode back to 0.
    e.chooseVoiceChoice (5, false);
    EXPECT_EQ ((int) realParam (*processor, VOICE_FX_MODE), 0);
    EXPECT_EQ ((int) realParam (*processor, AUTOTUNE_MODE), 0);
    // The counter is local and the processor outlives it, so it has to be removed before the test
    // ends.
    processor->quickActions->removeChangeListener (&counter);

    // Right clicks on the Voice Color page.
    struct RightClick { int cell; bool eqVoice, tune; };
    // Still on page 0. Cells 0 and 3 open the EQ on the voice tab and cell 5 opens the Tune page,
    // unlike cell 4 above, where a right click chooses the effect.
    for (auto r : { RightClick { 0, true, false }, RightClick { 3, true, false }, RightClick { 5, false, true } })
    {
        e.chooseVoiceChoice (r.cell, true);
        auto* eq = dynamic_cast<EqWindow*> (modalContent());
        // Both window types are checked for each cell, so opening the wrong one fails as well as
        // opening none.
        EXPECT_EQ (eq != nullptr, r.eqVoice) << r.cell;
        if (eq != nullptr)
        {
            EXPECT_EQ (processor->parameters.state.getProperty ("eqLastTab").toString(), "voice");
        }
        EXPECT_EQ (dynamic_cast<TunePage*> (modalContent()) != nullptr, r.tune) << r.cell;
        resetWindows();
    }
}

TEST_F (EditorInputTest, KnobStatesFollowMutesAndSwitches)
{
    auto& e = open (true);
    e.getQuickControlsPanel()->setExpanded (true);
    using namespace ParamIDs;
    // The setter takes true for "working", so the two mute rows store the opposite in their flags.
    // The numbers are the knobs that must follow that switch.
    struct Row { const char* what; std::function<void (bool)> set; std::vector<int> knobs; };
    const Row rows[] = {
        { "music mute", [this] (bool on) { processor->controls.musicMuted = ! on; }, { 0 } },
        { "mic mute", [this] (bool on) { processor->controls.micMuted = ! on; }, { 1, 2, 3 } },
        { "reverb", [this] (bool on) { setRealParam (*processor, REVERB_ON, on ? 1.0f : 0.0f); }, { 4, 5 } },
        { "echo", [this] (bool on) { setRealParam (*processor, ECHO_ON, on ? 1.0f : 0.0f); }, { 6 } },
        { "tune", [this] (bool on) { setRealParam (*processor, TUNE_ON, on ? 1.0f : 0.0f); }, { 7 } },
        { "harmony", [this] (bool on) { setRealParam (*processor, HARMONY_ON, on ? 1.0f : 0.0f); }, { 8 } },
    };
    // Off comes first and on last, so each row leaves its switch on and cannot disable the knobs
    // of a later row.
    for (const auto& row : rows)
        for (bool on : { false, true })
        {
            SCOPED_TRACE (std::string (row.what) + (on ? " on" : " off"));
            row.set (on);
            e.refreshKnobStates();
            for (int k : row.knobs)
                EXPECT_EQ (e.knobSlider (k)->isEnabled(), on) << k;
        }
    e.getQuickControlsPanel()->setExpanded (false);
    e.refreshKnobStates();
    // All the switches are on at this point, so it is the closed card alone that hides the nine
    // knobs.
    for (int k = 0; k < 9; ++k)
        EXPECT_FALSE (e.knobSlider (k)->isVisible()) << k;
}

TEST_F (EditorInputTest, KeyMenuResultsAndShortText)
{
    auto& e = open (true);
    // The chromatic scale is named without its key, so the text stays the same whichever key is
    // set.
    setRealParam (*processor, ParamIDs::SCALE, 2.0f); // Chromatic
    setRealParam (*processor, ParamIDs::KEY, 0.0f);
    setRealParam (*processor, ParamIDs::AI_KEY, 1.0f);
    EXPECT_EQ (e.currentKeyScaleText(), "Chromatic");

    // Results 1 to 12 are keys, offset by 1: 5 gives key 4, E. Results from 101 are scales, offset
    // by 101: 102 gives scale 1 and 107 gives 6. 0 is a dismissed menu and changes nothing.
    // Picking a key while the scale is Chromatic also changes the scale to Major, as 5 does here.
    // Each row starts from the state the one before left.
    struct Row { int result; int key, scale; const char* text; };
    const Row rows[] = { { 0, 0, 2, "Chromatic" }, { 5, 4, 0, "E Major" }, { 103, 4, 2, "Chromatic" },
                         { 102, 4, 1, "E Minor" }, { 107, 4, 6, "E Harm Minor" } };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.result);
        e.applyKeyScaleMenuResult (r.result);
        EXPECT_EQ ((int) realParam (*processor, ParamIDs::KEY), r.key);
        EXPECT_EQ ((int) realParam (*processor, ParamIDs::SCALE), r.scale);
        EXPECT_EQ (e.currentKeyScaleText(), r.text);
        if (r.result > 0)
        {
            // A key or scale chosen by hand switches AI Key off; the dismissed menu is left out of
            // this check.
            EXPECT_LT (realParam (*processor, ParamIDs::AI_KEY), 0.5f);
        }
    }

    // Keys wrap around the twelve notes: -1 is B and 13 is C#. A negative scale reads as Major,
    // and scale 5 is Custom, shown without a key.
    struct Name { int key, scale; const char* text; };
    for (auto n : { Name { -1, 3, "B Maj Pent" }, Name { 13, 4, "C# Min Pent" }, Name { 9, 1, "A Minor" },
                    Name { 2, 5, "Custom" }, Name { 0, -3, "C Major" } })
        EXPECT_EQ (Editor::scaleShortName (n.key, n.scale), n.text);

    // The menu: two columns, ticks on the current key and scale, at least the selector's width.
    const auto menu = e.buildKeyScaleMenu();
    int items = 0, ticked = 0;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        // Headers and separators carry no positive id, so this counts only what can be chosen: 12
        // keys and 7 scales.
        if (item.itemID > 0)
            ++items;
        if (item.isTicked)
            ++ticked;
    }
    EXPECT_EQ (items, 12 + 7);
    // One tick for the key and one for the scale, which are E and scale 6 after the last row
    // above.
    EXPECT_EQ (ticked, 2);
    e.showKeyScaleMenu();
    EXPECT_TRUE (mireltest::runMessageLoopUntil ([this] { return menuShowing(); }, 2000));
}

TEST_F (EditorInputTest, EqLastTabAndOpenedWindows)
{
    auto& e = open (true);
    struct Row { juce::var stored; int request; EqWindow::Tab tab; const char* after; };
    // Request 0 takes the stored tab, 2 is music and 3 is tools; another number such as 7 gives
    // voice even though tools is stored. The stored name is matched exactly, so "Music" with a
    // capital falls back to voice, as does a missing one. The tab that opened is stored again in
    // each case.
    const Row rows[] = {
        { "music", 0, EqWindow::Tab::music, "music" }, { "tools", 0, EqWindow::Tab::tools, "tools" },
        { "Music", 0, EqWindow::Tab::voice, "voice" }, { juce::var(), 0, EqWindow::Tab::voice, "voice" },
        { "voice", 2, EqWindow::Tab::music, "music" }, { "voice", 3, EqWindow::Tab::tools, "tools" },
        { "tools", 7, EqWindow::Tab::voice, "voice" },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.stored.toString() + " / " + juce::String (r.request));
        // Removed and not set to an empty value, so that the row covers a state in which the
        // property does not exist.
        if (r.stored.isVoid())
            processor->parameters.state.removeProperty ("eqLastTab", nullptr);
        else
            processor->parameters.state.setProperty ("eqLastTab", r.stored, nullptr);
        e.openEqWindow (r.request);
        EXPECT_NE (dynamic_cast<EqWindow*> (modalContent()), nullptr);
        EXPECT_EQ (processor->parameters.state.getProperty ("eqLastTab").toString(), r.after);
        resetWindows();
    }

    // The karaoke window: the same one within 600 ms of closing, a new one later.
    e.openKaraokeWindow();
    auto* first = e.getKaraokeWindow();
    ASSERT_NE (first, nullptr);
    first->closeNow();
    // Well within the 600 ms for which a closed window is kept, so reopening has to bring back the
    // same object.
    mireltest::runMessageLoopFor (200);
    e.openKaraokeWindow();
    EXPECT_EQ (e.getKaraokeWindow(), first);
    EXPECT_TRUE (first->isVisible());
    // Together with the 200 ms above this passes the 600 ms since the close: the reopening must
    // have cancelled the removal, or the window would vanish while in use.
    mireltest::runMessageLoopFor (700);
    EXPECT_EQ (e.getKaraokeWindow(), first);
    first->closeNow();
    // This time nothing reopens it, so it is removed. The pointer in first is not valid after this
    // wait.
    EXPECT_TRUE (mireltest::runMessageLoopUntil ([&e] { return e.getKaraokeWindow() == nullptr; }, 2000));
    e.openKaraokeWindow();
    EXPECT_NE (e.getKaraokeWindow(), nullptr);
    EXPECT_TRUE (e.getKaraokeWindow()->isVisible());
    int takes = 0;
    // Stands in for the real pause and counts: opening the recordings from the karaoke window must
    // pause exactly once.
    e.getKaraokeWindow()->pauseHook = [&takes] { ++takes; };
    e.getKaraokeWindow()->onOpenRecordings();
    EXPECT_EQ (takes, 1);

    // The microphone setup: a running setup is left alone.
    auto* overlay = e.getCalibrationOverlay();
    ASSERT_NE (overlay, nullptr);
    // Makes the overlay count as in the foreground, whichever window has the focus during the run.
    overlay->isForeground = [] { return true; };
    e.openMicSetup();
    EXPECT_TRUE (mireltest::runMessageLoopUntil ([overlay] { return overlay->isVisible(); }, 2000));
    // The start time tells a running setup from a restarted one. The loop runs for 20 ms before
    // the second call, so a restart would leave a later time.
    const double started = overlay->openStartMs;
    mireltest::runMessageLoopFor (20);
    e.openMicSetup();
    EXPECT_EQ (overlay->openStartMs, started);
    // A finished setup starts again.
    overlay->setPage (CalibrationOverlay::Page::results);
    mireltest::runMessageLoopFor (20);
    // From the results page the same call does start over: back to the intro, with a later start
    // time.
    e.openMicSetup();
    EXPECT_EQ (overlay->page, CalibrationOverlay::Page::intro);
    EXPECT_GT (overlay->openStartMs, started);
    // Ends the setup, so that it is not still running when the editor is closed.
    overlay->finish (false);
}

// The decision is a static function of the value and the kind of build, so no editor is opened.
// The text must be exactly "1": a leading zero, a trailing space and "true" are all refused.
TEST_F (EditorInputTest, OpenKaraokeOnStartNeedsExactlyOneInTheProgram)
{
    struct Row { const char* value; bool program, opens; };
    for (auto r : { Row { "1", true, true }, Row { "true", true, false }, Row { "01", true, false },
                    Row { "1 ", true, false }, Row { "", true, false }, Row { "1", false, false } })
        EXPECT_EQ (Editor::opensKaraokeOnStart (r.value, r.program), r.opens) << "'" << r.value << "'";
}

// F1: the paired-theme spot of the 1160 x 800 window only acts where no element took the click.
TEST_F (EditorInputTest, PairedThemeSpotComesAfterTheRegions)
{
    // The size is spelled out because the points below are fixed coordinates in a window of 1160 x
    // 800.
    auto& e = open (true, 1160, 800);
    const auto& L = e.getLayout();
    const int themeBefore = theme::ensureLoaded().current.load();
    // The click only proves something while the Settings button really covers this spot, so a
    // changed layout stops the test here.
    ASSERT_TRUE (L.settingsButton.contains (959, 25)) << L.settingsButton.toString();
    clickAt ({ 959, 25 });
    EXPECT_EQ (theme::ensureLoaded().current.load(), themeBefore);
    EXPECT_FALSE (e.isWindowDragActive());

    resetWindows(); // the Settings button's page

    // Empty space opens nothing: the window's left margin, and spots where older layouts had
    // buttons. Right clicks too.
    const juce::Point<int> empty[] = { { 5, 300 }, { 60, 261 }, { 1160 - 200, 40 }, { 235, 390 }, { 400, 390 }, { 300, 200 } };
    // A point that the layout does use is skipped, as a click there is meant to do something. The
    // rest must leave the theme, the pages, the modal window and the menus alone.
    for (const auto& p : empty)
        for (const bool right : { false, true })
        {
            SCOPED_TRACE (p.toString() + (right ? " right" : ""));
            if (e.isClickableAt (p))
                continue;
            clickAt (p, right);
            EXPECT_EQ (communityPage(), nullptr);
            EXPECT_EQ (e.getShownSettingsPanel(), nullptr);
            EXPECT_EQ (modalContent(), nullptr);
            EXPECT_FALSE (menuShowing());
            EXPECT_EQ (theme::ensureLoaded().current.load(), themeBefore);
            resetWindows();
        }
    // The first point of the list, checked by itself: if it became clickable, the loop above would
    // skip it without a word.
    const juce::Point<int> margin { 5, 300 };
    EXPECT_FALSE (e.isClickableAt (margin));
}

// Under openbox: the frameless window's drag, pin and minimise, and a key through XTest.
TEST_F (EditorInputTest, WindowOperationsUnderAWindowManager)
{
    // The drag, the pinned state and the minimised state need a window manager to answer. Without
    // one the test is skipped before an editor is opened, which TearDown copes with.
    if (! xserver.hasWindowManager())
        GTEST_SKIP() << xserver.problem();
    auto& e = open (true, 1000, 700);
    // Gives the window manager time to map and place the window before positions are read.
    mireltest::runMessageLoopFor (300);
    // Belongs to this first editor. After closeEditor() below, the layout is taken from the new
    // one.
    const auto& L = e.getLayout();

    // Presses with the server's real pointer. The editor runs in this process and sees events only
    // while the loop runs, so the loop gets a turn after the move and another after the press.
    auto press = [&] (juce::Point<int> local, unsigned int button) {
        const auto s = e.localPointToGlobal (local);
        xserver.moveMouse (s.x, s.y);
        mireltest::runMessageLoopFor (60);
        xserver.setMouseButtonDown (button, true);
        mireltest::runMessageLoopFor (60);
    };
    auto release = [&] (unsigned int button) {
        xserver.setMouseButtonDown (button, false);
        mireltest::runMessageLoopFor (80);
    };

    // Header drag: the window follows the pointer.
    const juce::Point<int> grip { L.headerBar.getX() + 200, L.headerBar.getY() + 6 };
    // A press on a control would go to that control and start no drag, so the point must be free.
    ASSERT_FALSE (e.isClickableAt (grip));
    const auto before = frame->getScreenPosition();
    press (grip, 1);
    EXPECT_TRUE (e.isWindowDragActive());
    // Converted while the window has not moved yet, so the pointer travels exactly 40 and 25 from
    // where it was pressed.
    const auto s = e.localPointToGlobal (grip);
    xserver.moveMouse (s.x + 40, s.y + 25);
    mireltest::runMessageLoopFor (150);
    release (1);
    // The move goes through the window manager and arrives late, so the position is waited for.
    // The offset must be exact: a window that stood at (60, 40) ends at (100, 65).
    EXPECT_TRUE (mireltest::runMessageLoopUntil (
        [&] { return frame->getScreenPosition() == before + juce::Point<int> (40, 25); }, 2000))
        << frame->getScreenPosition().toString();
    EXPECT_FALSE (e.isWindowDragActive());

    // A right click on the header starts no drag; a left click on empty body does.
    press ({ L.headerBar.getX() + 200, L.headerBar.getY() + 6 }, 3);
    EXPECT_FALSE (e.isWindowDragActive());
    release (3);
    juce::Point<int> body { 5, L.statusBar.getY() - 4 };
    ASSERT_FALSE (e.isClickableAt (body));
    press (body, 1);
    EXPECT_TRUE (e.isWindowDragActive());
    release (1);

    // A key the quick actions bind: the Mic switch flips the processor's mute flag.
    auto* quick = processor->quickActions.get();
    ASSERT_TRUE (quick->setToggleShortcut (QuickActions::Mic, juce::KeyPress ('m', juce::ModifierKeys::ctrlModifier, 0)));
    // A real key goes to the focused window, and there to the focused component.
    e.grabKeyboardFocus();
    mireltest::runMessageLoopFor (100);
    // Compared with the state before, so the check does not depend on whether the Mic switch
    // starts on.
    const bool micWasOn = quick->isToggleOn (QuickActions::Mic);
    xserver.tapKey (XK_m, juce::ModifierKeys::ctrlModifier);
    EXPECT_TRUE (mireltest::runMessageLoopUntil ([&] { return quick->isToggleOn (QuickActions::Mic) != micWasOn; }, 2000));

    // Pin: kept above, written to the settings file, and back after a restart.
    click (L.pinButton);
    EXPECT_TRUE (e.isAlwaysOnTop());
    // The flag is the editor's, but the state belongs to the desktop window, which is the frame;
    // the window manager sets it some time later.
    EXPECT_TRUE (mireltest::runMessageLoopUntil ([&] { return hasState (*frame, "_NET_WM_STATE_ABOVE"); }, 2000));
    // The default is false, so true can only come from a value that was written.
    EXPECT_TRUE (openSettingsFile()->getBoolValue ("windowAlwaysOnTop", false));
    // Stands for a restart: the settings file is left alone, and the new editor has to find the
    // pin in it.
    closeEditor();
    mireltest::runMessageLoopFor (100);
    auto& again = open (true, 1000, 700);
    EXPECT_TRUE (again.isAlwaysOnTop());
    EXPECT_TRUE (mireltest::runMessageLoopUntil ([&] { return hasState (*frame, "_NET_WM_STATE_ABOVE"); }, 3000));
    click (again.getLayout().pinButton);
    EXPECT_TRUE (mireltest::runMessageLoopUntil ([&] { return ! hasState (*frame, "_NET_WM_STATE_ABOVE"); }, 2000));

    // Minimise hides the window; the drawn close button asks the window to close.
    click (again.getLayout().closeButton);
    // The frame only counts the request, so the window is still there to be minimised next.
    EXPECT_EQ (frame->closeRequests, 1);
    click (again.getLayout().minimiseButton);
    // The window manager adds this state to a window that it has minimised.
    EXPECT_TRUE (mireltest::runMessageLoopUntil ([&] { return hasState (*frame, "_NET_WM_STATE_HIDDEN"); }, 3000));
}

// Under openbox: the drawn close button answers the first real click after a menu closed by
// Escape, while the file menu is open (the click closes the menu and the window), and after a
// page of the modal window closed by its own close button.
TEST_F (EditorInputTest, CloseAnswersTheFirstClickAfterAMenuOrAPage)
{
    if (! xserver.hasWindowManager())
        GTEST_SKIP() << xserver.problem();
    auto& e = open (true, 1000, 700);
    mireltest::runMessageLoopFor (300);
    const auto& L = e.getLayout();
    // The pointer goes to the neighbouring pixel first, so that the second move is a real one even
    // if it already stood on the target. The press is held for 60 ms with the loop running, so
    // that press and release are handled one after the other.
    auto realClick = [&] (juce::Point<int> screen) {
        xserver.moveMouse (screen.x + 1, screen.y);
        mireltest::runMessageLoopFor (40);
        xserver.moveMouse (screen.x, screen.y);
        mireltest::runMessageLoopFor (60);
        xserver.setMouseButtonDown (1, true);
        mireltest::runMessageLoopFor (60);
        xserver.setMouseButtonDown (1, false);
        mireltest::runMessageLoopFor (150);
    };
    // Way 0 closes the file menu with Escape, way 1 leaves it open, and way 2 closes a modal page
    // with that page's own close button.
    for (int way = 0; way < 3; ++way)
    {
        SCOPED_TRACE (way);
        if (way < 2)
        {
            realClick (e.localPointToGlobal (L.fileButton.getCentre()));
            ASSERT_TRUE (mireltest::runMessageLoopUntil ([] { return mireltest::openMenuWindow() != nullptr; }, 3000));
            if (way == 0)
            {
                xserver.tapKey (XK_Escape);
                ASSERT_TRUE (mireltest::runMessageLoopUntil ([] { return mireltest::openMenuWindow() == nullptr; }, 3000));
            }
        }
        else
        {
            e.openRecordings ({}, false);
            ASSERT_TRUE (mireltest::runMessageLoopUntil ([&] { return e.getModal().isShowing(); }, 3000));
            mireltest::runMessageLoopFor (300);
            auto& card = e.getModal().getCard();
            realClick (card.localPointToGlobal (card.closeBounds.getCentre()));
            ASSERT_TRUE (mireltest::runMessageLoopUntil ([&] { return ! e.getModal().isVisible(); }, 3000));
        }
        mireltest::runMessageLoopFor (200);
        // The frame's count runs on through all three ways, so each compares with its own start.
        const int before = frame->closeRequests;
        realClick (e.localPointToGlobal (L.closeButton.getCentre()));
        // Exactly one more: the click must not be used up by closing the menu or the page, and
        // must not be answered twice.
        EXPECT_EQ (frame->closeRequests, before + 1);
        EXPECT_TRUE (mireltest::runMessageLoopUntil ([] { return mireltest::openMenuWindow() == nullptr; }, 3000));
        resetWindows();
    }
}

// Under openbox: Escape on the quit question, as a real key, stays (twice: the second question
// takes the keys again).
TEST_F (EditorInputTest, EscapeClosesTheQuitQuestion)
{
    if (! xserver.hasWindowManager())
        GTEST_SKIP() << xserver.problem();
    auto& e = open (true, 1000, 700);
    mireltest::runMessageLoopFor (300);
    // The second round shows that the keyboard focus returns to a question opened after another
    // one was closed.
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE (round);
        int done = 0;
        // The callback belongs to a confirmed quit, so any call to it after Escape is a failure.
        e.confirmQuit ([&] { ++done; });
        ASSERT_NE (e.getQuitDialog(), nullptr);
        ASSERT_TRUE (mireltest::runMessageLoopUntil ([&] { return e.getModal().isShowing(); }, 3000));
        // The key goes to whatever has the focus, so the question gets time to take it.
        mireltest::runMessageLoopFor (200);
        xserver.tapKey (XK_Escape);
        EXPECT_TRUE (mireltest::runMessageLoopUntil ([&] { return e.getQuitDialog() == nullptr; }, 3000));
        EXPECT_EQ (done, 0);
        resetWindows();
    }
}

// In the plug-in the host owns the window: no drag, no minimise, no close.
TEST_F (EditorInputTest, PluginLeavesTheHostWindowAlone)
{
    // The frame plays the host's window here: a close request from the editor would show in its
    // count.
    auto& e = open (false, 1000, 700);
    const auto& L = e.getLayout();
    // The same two kinds of place, header and empty body, that start a drag in the program.
    clickAt ({ L.headerBar.getX() + 200, L.headerBar.getY() + 6 });
    EXPECT_FALSE (e.isWindowDragActive());
    clickAt ({ 5, L.statusBar.getY() - 4 });
    EXPECT_FALSE (e.isWindowDragActive());
    // What the program alone has: window buttons, the audio menu, device menus and the audio
    // setup welcome; the status line names no device of its own.
    for (const auto* r : { &L.closeButton, &L.minimiseButton, &L.compactModeButton, &L.pinButton, &L.audioStatusChip })
        EXPECT_TRUE (r->isEmpty()) << r->toString();
    EXPECT_EQ (e.getStatusLine().texts[0], "Audio from the host");
    EXPECT_FALSE (e.getStatusLine().texts[0].contains ("Sound server"));
    EXPECT_EQ (L.notificationsButton.getRight(), e.getWidth() - 10); // no blank strip at the right
    // A click on the first part of the status line must open no device menu.
    clickAt (e.getStatusLine().segments[0].getCentre());
    EXPECT_FALSE (menuShowing());
    EXPECT_EQ (frame->closeRequests, 0);
    EXPECT_NE (e.promptKindShown(), mainwindow::promptWelcome);

    // The header's Audio button says that the host owns the devices, with no menu and no routing.
    ASSERT_FALSE (L.audioButton.isEmpty());
    // The button exists in the plug-in too, but leads to a notice in the modal window.
    clickAt (L.audioButton.getCentre());
    EXPECT_FALSE (menuShowing());
    EXPECT_TRUE (e.getModal().isShowing());
    EXPECT_EQ (e.getModal().getTitle(), "Audio & MIDI Settings");
    EXPECT_EQ (e.getModal().getSubtitle(), "Managed by the host");
    e.getModal().close();
}

// Hover: set by moves, cleared by leaving; leaving with nothing hovered repaints nothing.
TEST_F (EditorInputTest, HoverFollowsThePointer)
{
    auto& e = open (true);
    const auto& L = e.getLayout();
    e.mouseMove (mireltest::mouseEventAt (e, L.settingsButton.getCentre().toFloat()));
    // The settings button is hover target 3; -1 stands for nothing hovered.
    EXPECT_EQ (e.hoverState().target, 3);
    e.mouseMove (mireltest::mouseEventAt (e, L.eqButton.getCentre().toFloat()));
    // Moving on to a tool clears the header target, so two areas are not lit at once.
    EXPECT_EQ (e.hoverState().target, -1);
    EXPECT_EQ (e.hoverState().tool, 2);
    e.mouseMove (mireltest::mouseEventAt (e, L.voiceChoiceCells[3].getCentre().toFloat()));
    EXPECT_EQ (e.hoverState().voiceChoice, 3);
    e.mouseExit (mireltest::mouseEventAt (e, { -5.0f, -5.0f }));
    EXPECT_EQ (e.hoverState().voiceChoice, -1);
    // Counted after the first leave, which had a cell to clear. The second has nothing to clear
    // and must not add to the count.
    const auto repaints = e.refreshCounts().repaints;
    e.mouseExit (mireltest::mouseEventAt (e, { -5.0f, -5.0f }));
    EXPECT_EQ (e.refreshCounts().repaints, repaints);
}
