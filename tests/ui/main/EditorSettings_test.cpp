// The main window's Settings page: its sections in the program and the plug-in, the rows that
// follow the current state, and what every row does.
#include "ui/main/PluginEditor.h"

#include "AppSettings.h"
#include "dsp/ParamIDs.h"
#include "PluginProcessor.h"
#include "quick/EdgeBarSettings.h"
#include "support/MenuWindows.h"
#include "support/MessagePump.h"
#include "support/XServerWithWindowManager.h"
#include "ui/ConfirmDialog.h"
#include "takes/ui/FloatingRecorder.h"
#include "audio/ui/calibration/CalibrationOverlay.h"
#include "presets/ui/CommunityPage.h"
#include "ui/pages/TunePage.h"
#include "support/ProcessorHarness.h"
#include "PreparedEditor.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#undef KeyPress // an X event code; juce::KeyPress is meant below

using Editor = LarimonAudioProcessorEditor;
using Tabs = std::vector<SettingsPanel::Tab>;

namespace
{
// Both flags set make a window count as the program's. A Rig built without a context gets neither,
// and the tests take that as the plug-in.
Editor::Context programContext()
{
    Editor::Context c;
    c.application = true;
    c.deviceHolder = true;
    return c;
}

// Looks rows up in freshly built sections, so a check sees the state of the moment and not what an
// open page last drew.
struct Rig : mireltest::PreparedEditor
{
    explicit Rig (Editor::Context context = {}) : mireltest::PreparedEditor (48000.0, context) {}

    Tabs sections() { return Editor::buildSettingsSections (editor.get()); }
    // Returns a reference into the tabs passed in. With a temporary, as in rig.section
    // (rig.sections(), "Audio"), the result may be used only within that one expression. An
    // unknown title records a failure and gives an empty tab, so the caller's comparison fails
    // instead of reading past the list.
    const SettingsPanel::Tab& section (const Tabs& tabs, const char* title)
    {
        for (auto& t : tabs)
            if (t.title == title)
                return t;
        static const SettingsPanel::Tab none;
        ADD_FAILURE() << "no section " << title;
        return none;
    }
    // Builds the sections again on each call and returns the first row with the id, or null when
    // no section holds it. The pointer lies in `cached`, so the next call to row() invalidates it;
    // fetch the row again after changing state.
    const SettingsPanel::Row* row (int id)
    {
        cached = sections();
        for (auto& t : cached)
            for (auto& r : t.rows)
                if (r.id == id)
                    return &r;
        return nullptr;
    }
    void runBlocks (int count)
    {
        // At least two channels, even for a processor that reports fewer outputs. 480 frames at 48
        // kHz make 10 ms, so runBlocks (4) plays 40 ms.
        juce::AudioBuffer<float> buffer (juce::jmax (2, processor->getTotalNumOutputChannels()), 480);
        juce::MidiBuffer midi;
        for (int b = 0; b < count; ++b)
        {
            // processBlock works in place, so what it wrote would become the next block's input
            // without this clear.
            buffer.clear();
            processor->processBlock (buffer, midi);
        }
    }
    // The value in the parameter's own range, not normalised to 0..1: a sensitivity of 37.5 %
    // reads as 37.5.
    float param (const char* id) { return processor->parameters.getRawParameterValue (id)->load(); }
    // Settings that are no parameters are stored as properties on the same state tree. One that
    // was never written reads as a void var.
    juce::var property (const char* name) { return processor->parameters.state.getProperty (name); }

    // Keeps alive the rows that row() points into.
    Tabs cached;
};

// Keeps the order of the rows, so comparing with a list of ids checks the layout as well as the
// content.
std::vector<int> rowIds (const SettingsPanel::Tab& tab)
{
    std::vector<int> ids;
    for (auto& r : tab.rows)
        ids.push_back (r.id);
    return ids;
}

juce::StringArray titlesOf (const Tabs& tabs)
{
    juce::StringArray titles;
    for (auto& t : tabs)
        titles.add (t.title);
    return titles;
}
} // namespace

TEST (EditorSettings, SectionsOfTheProgramAndThePlugIn)
{
    // True selects English, which the titles below are written in. The language does not belong to
    // a Rig, so each test sets it before building one.
    i18n::setLanguage (true);
    struct Case
    {
        const char* name;
        Editor::Context context;
        juce::StringArray titles;
        // Positions in `titles` counted from zero, or -1 where the section is missing: "Compact
        // mode" is the sixth title of the program, hence 5.
        int compactMode, about;
    };
    const Case cases[] = {
        { "program", programContext(),
          { "Audio", "Appearance", "Community", "AI Assistant", "Audio recording", "Compact mode", "Session", "About" }, 5, 7 },
        { "plug-in", {}, { "Audio", "Appearance", "Community", "About" }, -1, 3 },
    };
    for (const auto& c : cases)
    {
        Rig rig (c.context);
        // Both positions are unknown until sections have been built once, so these two checks have
        // to come before the first call to sections() or row().
        EXPECT_EQ (rig.editor->getCompactModeSection(), -1) << c.name;
        EXPECT_EQ (rig.editor->getAboutSection(), -1) << c.name;
        const auto tabs = rig.sections();
        EXPECT_EQ (titlesOf (tabs), c.titles) << c.name;
        EXPECT_EQ (rig.editor->getCompactModeSection(), c.compactMode) << c.name;
        EXPECT_EQ (rig.editor->getAboutSection(), c.about) << c.name;
        EXPECT_EQ (rig.row (31) != nullptr, c.context.application) << c.name << ": text size is the program's";

        // Building twice changes nothing else: the processor state stays as it was.
        const auto before = rig.processor->parameters.copyState().toXmlString();
        rig.sections();
        EXPECT_EQ (rig.processor->parameters.copyState().toXmlString(), before) << c.name;
    }

    // The page itself opens on the remembered section, in the modal window.
    Rig rig (programContext());
    // Counted from zero, section 4 of the program's list is "Audio recording".
    rig.editor->openSettings (4);
    auto* panel = rig.editor->getShownSettingsPanel();
    ASSERT_NE (panel, nullptr);
    EXPECT_EQ (panel->getSelectedSection(), 4);
    EXPECT_EQ (rig.editor->getModal().getTitle(), "Settings");
    EXPECT_EQ (rig.editor->getModal().getSubtitle(), "Audio, appearance, language and session");
    rig.editor->getModal().close();
    // The page counts as gone as soon as the modal closes, with no message loop in between.
    // `panel` must not be used from here on.
    EXPECT_EQ (rig.editor->getShownSettingsPanel(), nullptr);
    // A missing editor gives an empty list, which callers can walk without a check of their own.
    EXPECT_TRUE (Editor::buildSettingsSections (nullptr).empty());
}

TEST (EditorSettings, AudioRowsFollowSpeakerModeAndTheBlockedFrequencies)
{
    i18n::setLanguage (true);
    Rig rig;
    // Starts from a known state: with speaker mode off the section ends at row 70, and rows 71 to
    // 73 are absent.
    rig.processor->parameters.getParameter (ParamIDs::SPEAKER_MODE)->setValueNotifyingHost (0.0f);
    EXPECT_EQ (rowIds (rig.section (rig.sections(), "Audio")), (std::vector<int> { 1, 3, 4, 2, 6, 5, 70 }));
    EXPECT_EQ (rig.row (2)->title, "Auto Mic Setup");
    EXPECT_EQ (rig.row (2)->description, "Calibrate gain, noise gate and compressor in 30 seconds");
    EXPECT_EQ (rig.row (70)->selectedIndex, 0);

    // "On" asks first; confirming turns speaker mode on and the next build has the three rows.
    Editor::settingsChoiceMade (rig.editor.get(), 70, 1);
    // The choice alone changes nothing. The question may need the message loop to come up, which
    // is why the title is waited for.
    EXPECT_FALSE (rig.editor->isSpeakerModeOn());
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return rig.editor->getModal().getTitle() == "Sing through speakers"; }));
    auto* confirm = dynamic_cast<ConfirmDialog*> (rig.editor->getModal().getContent());
    ASSERT_NE (confirm, nullptr);
    // The key goes straight to the dialog, so the test does not depend on which window has the
    // keyboard focus. Speaker mode is expected on when the call returns.
    confirm->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_TRUE (rig.editor->isSpeakerModeOn());
    EXPECT_EQ (rowIds (rig.section (rig.sections(), "Audio")), (std::vector<int> { 1, 3, 4, 2, 6, 5, 70, 71, 72, 73 }));
    EXPECT_EQ (rig.row (70)->selectedIndex, 1);
    // The text is the parameter rounded to a whole percent, so the expected value is computed from
    // the parameter rather than written down.
    EXPECT_EQ (rig.row (71)->valueText, juce::String (juce::roundToInt (rig.param (ParamIDs::AFS_SENS))) + "%");

    // A page that is showing picks the change up at its next refresh.
    rig.editor->setSpeakerMode (false);
    rig.editor->openSettings (0);
    auto* panel = rig.editor->getShownSettingsPanel();
    ASSERT_NE (panel, nullptr);
    // Seven rows without speaker mode, ten with it, as 71, 72 and 73 join the list.
    EXPECT_EQ (panel->getTabs()[0].rows.size(), 7u);
    rig.editor->setSpeakerMode (true);
    // The same panel is asked throughout: the refresh has to replace its tabs in place, without
    // closing and opening the page.
    EXPECT_TRUE (mireltest::pumpUntil ([&] { return panel->getTabs()[0].rows.size() == 10u; }, 1500));
    rig.editor->getModal().close();

    // Speaker mode is on again, but silence gives the suppressor nothing to catch. Row 73 then has
    // nothing to remove and is disabled.
    rig.runBlocks (4);
    EXPECT_EQ (rig.row (73)->description, "None yet");
    EXPECT_FALSE (rig.row (73)->enabled);

    // Two saved notches, as the feedback test leaves them, published by the audio thread.
    FeedbackSuppressor::SavedNotches saved {};
    saved[0] = { 2500.0f, -12.0f, 0.1f, 1, 1 };
    saved[1] = { 3150.0f, -9.0f, 0.1f, 1, 1 };
    rig.processor->setFeedbackNotches (saved);
    rig.runBlocks (8);
    FeedbackSuppressor::AllNotches all {};
    // Checked before the row's text, so a failure tells whether the notches never became active or
    // the row describes them wrongly.
    const int active = rig.processor->feedbackSuppressor.exportNotchStates (all);
    ASSERT_EQ (active, 2);
    // The number of catches comes from the suppressor, since the text has to follow its counter
    // whatever the blocks above led to.
    EXPECT_EQ (rig.row (73)->description,
               "2 frequencies (2 from the feedback test), feedback caught "
                   + juce::String (rig.processor->feedbackSuppressor.getDetectionCount())
                   + " times this session. Click to remove them");
    EXPECT_TRUE (rig.row (73)->enabled);

    // "Off" turns it off at once.
    Editor::settingsChoiceMade (rig.editor.get(), 70, 0);
    EXPECT_FALSE (rig.editor->isSpeakerModeOn());
    EXPECT_EQ (rig.section (rig.sections(), "Audio").rows.size(), 7u);
}

TEST (EditorSettings, EveryRowReacts)
{
    i18n::setLanguage (true);
    // Held by pointer so that the rig can be destroyed before the test ends. `rig`, `e` and
    // `overlay` all refer into it and are dead after the reset() near the end.
    auto singerRig = std::make_unique<Rig> (programContext());
    auto& rig = *singerRig;
    auto& e = *rig.editor;
    const auto singerId = rig.processor->saveSingerRange ("", "Chi", { 50.0f, 70.0f }, { 54.0f, 66.0f });
    ASSERT_TRUE (singerId.isNotEmpty());
    // Row 6 is expected to open the tune page on this singer, so one must be stored and active
    // before the cases run.
    rig.processor->singerState.activeSingerId = singerId;
    const auto themeIds = theme::allPresetIds();
    // The theme cases switch between the first two entries.
    ASSERT_GE (themeIds.size(), 2);

    enum Act { click, choice, slider };
    struct Case
    {
        Act act;
        int id;
        // Ignored for clicks, cut to an int for choices, passed as it is to sliders. Several cases
        // go out of range on purpose: 140 for row 71 must end at 100 and -8 at 0, 0.05 for row 63
        // at 0.2, and choice 7 for row 60 at mode 2.
        float arg;
        // Runs after the last case's windows are closed and before the page opens, so the page is
        // built from the prepared state. Empty when there is nothing to set up.
        std::function<void()> prepare;
        std::function<bool()> done; // asked while the message loop runs
    };
    auto* overlay = e.getCalibrationOverlay();
    ASSERT_NE (overlay, nullptr);
    // Gives an empty string when no modal shows, so the title of a window that has closed cannot
    // satisfy a check.
    const auto modalTitle = [&e] { return e.getModal().isShowing() ? e.getModal().getTitle() : juce::String(); };
    const auto subPage = [&e] { auto* p = e.getShownSettingsPanel(); return p != nullptr ? p->getSubPage() : nullptr; };
    // The community page has to sit inside the settings page, with section 2 still selected, and
    // not replace it as a window of its own.
    const auto community = [&] (CommunityPage::Tab tab) {
        auto* page = dynamic_cast<CommunityPage*> (subPage());
        return page != nullptr && page->getTab() == tab && e.getShownSettingsPanel()->getSelectedSection() == 2
               && e.getShownSettingsPanel()->getSubPageTitle() == "Presets & sharing";
    };
    // Returns a check that runs later, after this call has ended, so `v` is captured by value;
    // only the rig, which outlives the cases, is held by reference.
    const auto afs = [&] (float v) { return [&rig, v] { return std::abs (rig.param (ParamIDs::AFS_SENS) - v) < 1e-3f; }; };
    const auto prop = [&] (const char* name, juce::var v) { return [&rig, name, v] { return rig.property (name) == v; }; };
    const auto placement = [&] { return edgebar::readEdgeBarPlacement (*rig.processor); };
    const auto shows = [&] (int kind) {
        const auto list = edgebar::readEdgeBarButtons (*rig.processor);
        return std::find (list.begin(), list.end(), kind) != list.end();
    };
    const auto speakerOn = [&rig] { rig.editor->setSpeakerMode (true); };

    // The cases share one editor and run in order, and some rely on the one before. Row 72 first
    // finishes the overlay that row 2 opened. The theme index one past the end is expected to
    // leave themeIds[1], which the previous case chose. Row 80 with 11 must still give Free, and
    // with -1 the first edge, Left. Insert or move cases with that in mind.
    const std::vector<Case> cases = {
        { click, 1, 0, {}, [&] { return modalTitle() == "Audio & MIDI Settings"; } },
        { click, 5, 0, {}, [&] { return mireltest::openMenuWindow() != nullptr; } },
        { click, 2, 0, {}, [&] { return ! e.getModal().isShowing() && overlay->isVisible() && overlay->page == CalibrationOverlay::Page::intro; } },
        { click, 72, 0, [&] { overlay->finish (false); }, [&] { return ! e.getModal().isShowing() && overlay->page == CalibrationOverlay::Page::feedbackIntro; } },
        { click, 6, 0, {}, [&] {
              // The cast gives null while the modal holds anything else, so the check stays false
              // until the tune page is up.
              auto* tune = dynamic_cast<TunePage*> (e.getModal().getContent());
              return tune != nullptr && tune->getSelectedSingerId() == singerId && tune->getSingerState() == TunePage::SingerState::measuring; } },
        { click, 20, 0, {}, [&] { return ! e.getModal().isShowing() && e.pendingActions().contains ("saveStateFile"); } },
        { click, 21, 0, {}, [&] { return ! e.getModal().isShowing() && e.pendingActions().contains ("loadStateFile"); } },
        { click, 40, 0, {}, [&] { return community (CommunityPage::Tab::communityPresets); } },
        { click, 41, 0, {}, [&] { return community (CommunityPage::Tab::quickShare); } },
        { click, 73, 0, {}, [&] { return modalTitle() == "Remove blocked frequencies?"; } },
        { click, 88, 0, {}, [&] { return ! e.getModal().isShowing(); } },
        { click, 999, 0, {}, [&] { return e.getShownSettingsPanel() != nullptr; } },
        { choice, 10, 1, {}, [&] { return theme::ensureLoaded().current.load() == themeIds[1]; } },
        { choice, 10, (float) themeIds.size(), {}, [&] { return theme::ensureLoaded().current.load() == themeIds[1]; } },
        { choice, 10, 0, {}, [&] { return theme::ensureLoaded().current.load() == themeIds[0]; } },
        { choice, 70, 1, {}, [&] { return modalTitle() == "Sing through speakers" && ! e.isSpeakerModeOn(); } },
        { choice, 70, 1, speakerOn, [&] { return e.isSpeakerModeOn() && e.getShownSettingsPanel() != nullptr; } },
        { choice, 70, 0, speakerOn, [&] { return ! e.isSpeakerModeOn(); } },
        { slider, 71, 37.5f, {}, afs (37.5f) },
        { slider, 71, 140.0f, {}, afs (100.0f) },
        { slider, 71, -8.0f, {}, afs (0.0f) },
        { choice, 60, 1, {}, [&] { return readFloatingRecorderMode (*rig.processor) == 1 && e.getFloatingRecorder()->isVisible(); } },
        { choice, 60, 7, {}, [&] { return readFloatingRecorderMode (*rig.processor) == 2 && ! e.getFloatingRecorder()->isVisible(); } },
        { choice, 61, 9, {}, [&] { return (int) rig.property ("floatingRecorderSize") == 3 && e.getFloatingRecorder()->getHeight() == 87; } },
        { choice, 61, -2, {}, prop ("floatingRecorderSize", 0) },
        { choice, 62, 0, {}, prop ("floatingRecorderSnap", false) },
        { choice, 62, 1, {}, prop ("floatingRecorderSnap", true) },
        { slider, 63, 0.05f, {}, prop ("floatingRecorderOpacity", 0.2) },
        { slider, 63, 0.55f, {}, [&] { return std::abs ((double) rig.property ("floatingRecorderOpacity") - 0.55) < 1e-6; } },
        { choice, 80, 4, {}, [&] { return placement().edge == edgebar::Free; } },
        { choice, 80, 11, {}, [&] { return placement().edge == edgebar::Free; } },
        { choice, 80, -1, {}, [&] { return placement().edge == edgebar::Left; } },
        { choice, 81, 2, {}, [&] { return placement().align == edgebar::End; } },
        { choice, 82, 1, {}, [&] { return ! placement().freeVertical; } },
        { choice, 82, 0, {}, [&] { return placement().freeVertical; } },
        { choice, 83, 5, {}, [&] { return edgebar::readEdgeBarSize (*rig.processor) == 3; } },
        { choice, 84, 1, {}, [&] { return edgebar::readEdgeBarLabels (*rig.processor); } },
        { choice, 85, 1, {}, prop ("edgeBarWheel", "modifier") },
        { choice, 85, 6, {}, prop ("edgeBarWheel", "off") },
        { choice, 85, -3, {}, prop ("edgeBarWheel", "on") },
        { slider, 86, 3.0f, {}, prop ("edgeBarOpacity", 1.0) },
        { choice, 99, 1, {}, [&] { return shows (edgebar::Karaoke); } },
        { choice, 99, 0, {}, [&] { return ! shows (edgebar::Karaoke); } },
        { choice, 90, 0, {}, [&] { return ! shows (edgebar::Talk) && ! shows (edgebar::Karaoke); } },
        { choice, 103, 1, {}, [&] { return shows (edgebar::Rec); } },
    };
    for (const auto& c : cases)
    {
        const auto label = juce::String ("row ") + juce::String (c.id) + " with " + juce::String (c.arg);
        // Menus and windows left by the previous case go first. Otherwise they could make the next
        // check true without any reaction.
        juce::PopupMenu::dismissAllActiveMenus();
        e.getModal().close();
        mireltest::pumpFor (20);
        // Cleared after the pump, which may still run work of the last case. Rows 20 and 21 are
        // checked by the names found in here.
        e.pendingActions().clear();
        if (c.prepare)
            c.prepare();
        // The page opens on section 0 even for rows of other sections: a reaction goes by the
        // row's id, not by the section on show.
        e.openSettings (0);
        ASSERT_NE (e.getShownSettingsPanel(), nullptr) << label;
        // Taken before the reaction, which may close the page.
        const auto area = e.getShownSettingsPanel()->getScreenBounds();
        if (c.act == click)
            Editor::settingsRowClicked (&e, c.id, area);
        else if (c.act == choice)
            Editor::settingsChoiceMade (&e, c.id, (int) c.arg);
        else
            Editor::settingsSliderMoved (&e, c.id, c.arg);
        // Polled rather than checked once, because a reaction may finish only when the message
        // loop runs.
        EXPECT_TRUE (mireltest::pumpUntil (c.done, 3000)) << label;
    }
    e.getModal().close();
    // The calibration rows bring the overlay up, so it is ended here, while the editor still
    // exists.
    if (overlay->isVisible())
        overlay->finish (false);

    // Reactions through a window that is gone do nothing.
    const Editor::WeakEditor gone (rig.editor.get());
    singerRig.reset();
    Editor::settingsRowClicked (gone, 88, {});
    Editor::settingsChoiceMade (gone, 30, 1);
    Editor::settingsSliderMoved (gone, 71, 10.0f);
    // Gives anything the three calls may have posted the chance to run now, inside this test, with
    // the editor already destroyed.
    mireltest::pumpFor (50);
}

TEST (EditorSettings, EnglishReopensTheSameSectionInEnglish)
{
    // False selects Vietnamese, which is option 0 of row 30; English is option 1.
    i18n::setLanguage (false);
    Rig rig (programContext());
    rig.editor->openSettings (1);
    auto* first = rig.editor->getShownSettingsPanel();
    ASSERT_NE (first, nullptr);
    // A copy, as the panel it comes from goes away with the language change.
    const auto vietnamese = first->getTabs()[1].title;
    EXPECT_NE (vietnamese, "Appearance");
    EXPECT_EQ (rig.row (30)->selectedIndex, 0);
    EXPECT_EQ (rig.row (30)->options[0], juce::String (juce::CharPointer_UTF8 ("Ti\xe1\xba\xbfng Vi\xe1\xbb\x87t")));

    Editor::settingsChoiceMade (rig.editor.get(), 30, 1);
    // Has to be checked before any pumping: closing happens within the call, while opening again
    // waits for the message loop.
    EXPECT_EQ (rig.editor->getShownSettingsPanel(), nullptr) << "the language change closes the page";
    ASSERT_TRUE (mireltest::pumpUntil ([&] {
        auto* p = rig.editor->getShownSettingsPanel();
        return p != nullptr && p->getTabs()[1].title == "Appearance";
    })) << "the page closes and opens again, in English";
    auto* reopened = rig.editor->getShownSettingsPanel();
    EXPECT_EQ (reopened->getSelectedSection(), 1);
    EXPECT_EQ (rig.editor->getModal().getTitle(), "Settings");
    EXPECT_EQ (rig.row (30)->selectedIndex, 1);
    // Each language is listed under its own name, so this option reads the same before and after
    // the switch.
    EXPECT_EQ (rig.row (30)->options[0], juce::String (juce::CharPointer_UTF8 ("Ti\xe1\xba\xbfng Vi\xe1\xbb\x87t")));
    rig.editor->getModal().close();
}

TEST (EditorSettings, TextSizeNamesTheSizeInUse)
{
    i18n::setLanguage (true);
    // The text size is shared by the process and outlasts the Rig, so it is put back at the end.
    const int chosenBefore = getTextSize();
    Rig rig (programContext());
    for (int chosen : { 0, 1, 2 })
    {
        setTextSize (chosen);
        const auto* r = rig.row (31);
        ASSERT_NE (r, nullptr);
        // The screen may not have room for the chosen size. The row then selects the size in use
        // and names it: with 2 chosen and 1 in use, index 1 is selected and the text quotes
        // options[1].
        const int inUse = effectiveTextSize();
        EXPECT_EQ (r->selectedIndex, inUse) << chosen;
        if (inUse == chosen)
            EXPECT_EQ (r->description, "For the whole app. Pick Extra large if small text is hard to read") << chosen;
        else
            EXPECT_EQ (r->description, "This screen has no room for a larger size: " + r->options[inUse] + " is in use")
                << chosen;
    }

    // A new size is stored and the page comes back at the window's width.
    setTextSize (0);
    rig.editor->openSettings (1);
    const int width = rig.editor->getWidth();
    // Kept only to compare addresses. The change replaces this panel, so it must not be read
    // afterwards.
    auto* first = rig.editor->getShownSettingsPanel();
    Editor::settingsChoiceMade (rig.editor.get(), 31, 2);
    EXPECT_EQ (getTextSize(), 2);
    ASSERT_TRUE (mireltest::pumpUntil ([&] {
        auto* p = rig.editor->getShownSettingsPanel();
        return p != nullptr && p != first;
    }));
    EXPECT_EQ (rig.editor->getWidth(), width);
    // An index below the list ends at the first size.
    Editor::settingsChoiceMade (rig.editor.get(), 31, -4);
    EXPECT_EQ (getTextSize(), 0);
    rig.editor->getModal().close();
    setTextSize (chosenBefore);
}

TEST (EditorSettings, CompactModeRowsDimByPosition)
{
    i18n::setLanguage (true);
    Rig rig (programContext());
    // Positions 0 to 3 are the window's edges, where the point along the edge (row 81) can be
    // chosen. Position 4 is the free one, where only the direction (row 82) applies. One of the
    // two rows is therefore dimmed in each case.
    struct Case
    {
        int edge;
        bool pointEnabled, directionEnabled;
    };
    const Case cases[] = { { 0, true, false }, { 1, true, false }, { 2, true, false }, { 3, true, false }, { 4, false, true } };
    for (const auto& c : cases)
    {
        Editor::settingsChoiceMade (rig.editor.get(), 80, c.edge);
        EXPECT_EQ (rig.row (80)->selectedIndex, c.edge);
        EXPECT_EQ (rig.row (81)->enabled, c.pointEnabled) << c.edge;
        EXPECT_EQ (rig.row (82)->enabled, c.directionEnabled) << c.edge;
    }
    const auto tabs = rig.sections();
    const auto& compact = rig.section (tabs, "Compact mode");
    std::vector<int> expected { 88, 80, 81, 82, 83, 84, 85, 86 };
    // Fourteen button rows with consecutive ids; the two titles below pin ids inside that range to
    // their buttons.
    for (int id = 90; id <= 103; ++id)
        expected.push_back (id);
    EXPECT_EQ (rowIds (compact), expected);
    EXPECT_EQ (rig.row (99)->title, "Button: Karaoke");
    EXPECT_EQ (rig.row (101)->title, "Button: Headphones");
    // The opacity row, 63, stands before the snap row, 62, so the order on the page differs from
    // the order of the ids.
    EXPECT_EQ (rowIds (rig.section (rig.sections(), "Audio recording")), (std::vector<int> { 60, 61, 63, 62 }));
}

TEST (EditorSettings, OpacityReachesTheWaitingButtonOnly)
{
    i18n::setLanguage (true);
    Rig rig (programContext());
    auto* floating = rig.editor->getFloatingRecorder();
    ASSERT_NE (floating, nullptr);
    Editor::settingsChoiceMade (rig.editor.get(), 60, 1);
    // The opacity is read from the recorder's own X window, which exists only while it is on the
    // desktop.
    ASSERT_TRUE (floating->isOnDesktop());
    // Asks the X server for what was really set on the window, not the component for what it
    // believes. Returns -1 when the property is missing or has another form, so the comparisons
    // fail.
    const auto windowOpacity = [floating] {
        auto* display = xserver.connection();
        const auto w = (::Window) (juce::pointer_sized_uint) floating->getWindowHandle();
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;
        double result = -1.0;
        if (XGetWindowProperty (display, w, XInternAtom (display, "_NET_WM_WINDOW_OPACITY", False), 0, 1, False,
                                XA_CARDINAL, &type, &format, &count, &remaining, &data)
                == Success
            && data != nullptr)
        {
            // Xlib delivers 32-bit properties as an array of long, which has 64 bits on 64-bit
            // Linux. The value is read as long and cut to 32 bits; full scale, 0xFFFFFFFF, gives
            // 1.0.
            if (format == 32 && count == 1)
                result = (double) (std::uint32_t) *(long*) data / (double) 0xFFFFFFFFul;
            // Xlib allocated the data, so it is released here whether or not the format matched.
            XFree (data);
        }
        return result;
    };
    // The recorder's ticks step the window's opacity towards the setting.
    const auto ticks = [floating] {
        for (int i = 0; i < 20; ++i)
            floating->tick();
    };
    Editor::settingsSliderMoved (rig.editor.get(), 63, 0.4f);
    ticks();
    // 0.4 of 255 is exactly 102, a whole alpha step, so the setting can be compared directly. 0.7
    // gives about 178.5 and has to be rounded in the last check.
    EXPECT_NEAR (windowOpacity(), 0.4, 1e-6);
    EXPECT_EQ (rig.row (63)->valueText, "40%");

    // Only the state is set; no take is started. The new setting must be stored all the same, and
    // reach the window once the state is idle again.
    floating->state = FloatingRecorder::recording;
    Editor::settingsSliderMoved (rig.editor.get(), 63, 0.7f);
    ticks();
    EXPECT_NEAR (windowOpacity(), 1.0, 1e-6) << "a take records: the button stays fully opaque";
    EXPECT_NEAR ((double) rig.property ("floatingRecorderOpacity"), 0.7, 1e-6);
    floating->state = FloatingRecorder::idle;
    ticks();
    EXPECT_NEAR (windowOpacity(), juce::roundToInt (255.0f * 0.7f) / 255.0, 1e-6) << "whole steps of an alpha byte";
    // Mode 2 hides the recorder, so its window does not stay on the desktop after the test.
    Editor::settingsChoiceMade (rig.editor.get(), 60, 2);
}
