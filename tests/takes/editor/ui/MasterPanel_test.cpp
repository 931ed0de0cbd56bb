// The master panel on a real processor: presets and the amount, undo steps of gestures, the Music
// EQ menu, its columns and labels, the main window's music settings, the leveller chips and a take
// with only its mix.
#include "takes/editor/ui/MasterPanel.h"

#include "I18n.h"
#include "ParameterLayout.h"
#include "PluginProcessor.h"
#include "dsp/MusicEqProfiles.h"
#include "dsp/ParamIDs.h"
#include "takes/export/MasterColour.h"

#include "support/InstalledLookAndFeel.h"
#include "support/MenuWindows.h"
#include "support/MessagePump.h"
#include "support/ParsedJson.h"
#include "support/PreparedEditor.h"
#include "support/SyntheticMouse.h"

#include <gtest/gtest.h>

namespace
{
class MasterPanelTest : public mireltest::InstalledLookAndFeel
{
protected:
    // The base class goes first here and last in TearDown, since the panel is built with `lf`,
    // which this class inherits. English is set because the label checks compare against English
    // literals.
    void SetUp() override
    {
        InstalledLookAndFeel::SetUp();
        i18n::setLanguage (true);
        rig = std::make_unique<mireltest::PreparedEditor>();
        panel = std::make_unique<MasterPanel> (lf, *rig->processor);
        panel->setBounds (0, 0, 806, 500);
        panel->onBeforeChange = [this] { ++undoSteps; };
        // As the editor does: store, then hand the stored values back.
        panel->onMasterChanged = [this] (const juce::var& v) {
            // The new value is stored before the panel gets it back. In the other order the panel
            // would be handed the old master and jump back.
            master = v;
            ++changes;
            panel->setSettings (master, music, lines);
        };
        panel->onMusicChanged = [this] (const juce::var& v) {
            music = v;
            ++changes;
            panel->setSettings (master, music, lines);
        };
        panel->setSettings (master, music, lines);
    }

    void TearDown() override
    {
        // The panel was built on the processor that the rig owns, so it has to go before the rig.
        panel.reset();
        rig.reset();
        InstalledLookAndFeel::TearDown();
    }

    // Sends a press without a release: the chips, the button and the EQ box are expected to act on
    // mouseDown.
    void click (juce::Rectangle<int> r) { panel->mouseDown (mireltest::mouseEventAt (*panel, r.getCentreX(), r.getCentreY())); }

    // Takes the value in the parameter's own units, such as 45 for an amount, and converts it to
    // the 0 to 1 range that setValueNotifyingHost expects. With an unknown id the ASSERT leaves
    // just this helper; the calling test runs on.
    void setParameter (const juce::String& id, float value)
    {
        auto* p = rig->processor->parameters.getParameter (id);
        ASSERT_NE (p, nullptr) << id;
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    std::unique_ptr<mireltest::PreparedEditor> rig;
    std::unique_ptr<MasterPanel> panel;
    juce::var master, music;
    // Goes back to the panel with each stored change, so a test of a take with only its mix must
    // clear it here too. Otherwise the first change would switch the music half on again.
    bool lines = true;
    int undoSteps = 0, changes = 0;
};
} // namespace

// Chip 0 is Off, 1 is Warm and 2 is Bright. The amount belongs to the master colour as a whole,
// not to one preset: Warm starts at 60, is moved to 35, and Bright then takes over the 35.
TEST_F (MasterPanelTest, PresetChipsCarryTheAmountOver)
{
    auto& amount = panel->getAmountSlider();
    EXPECT_FALSE (amount.isEnabled());
    EXPECT_EQ (amount.getValue(), 60.0);

    click (panel->presetChip (1));
    EXPECT_EQ (parseMasterColour (master).preset, 1);
    EXPECT_EQ (parseMasterColour (master).amount, 60.0f) << "Warm from Off starts at 60";
    EXPECT_TRUE (amount.isEnabled());

    amount.setValue (35.0, juce::sendNotificationSync); // as a key step: no gesture
    EXPECT_EQ (parseMasterColour (master).amount, 35.0f);
    click (panel->presetChip (2));
    EXPECT_EQ (parseMasterColour (master).preset, 2);
    EXPECT_EQ (parseMasterColour (master).amount, 35.0f) << "Bright keeps the amount of Warm";
    EXPECT_EQ (amount.getValue(), 35.0);

    // Compared twice from here. The repeated click must leave the count alone, and by the end of
    // the test the click on Off may be the one step added, so the amount moved without a preset
    // asks for none.
    const int steps = undoSteps;
    click (panel->presetChip (2));
    EXPECT_EQ (undoSteps, steps) << "the chosen chip again changes nothing";

    click (panel->presetChip (0));
    EXPECT_TRUE (master.isVoid()) << "Off stores no master";
    EXPECT_FALSE (amount.isEnabled());
    amount.setValue (80.0, juce::sendNotificationSync);
    EXPECT_TRUE (master.isVoid()) << "the amount without a preset is ignored";
    EXPECT_EQ (undoSteps, steps + 1);
}

TEST_F (MasterPanelTest, OneUndoStepPerGestureAndPerChangeWithout)
{
    // The amount slider is disabled until a preset is chosen, so Warm comes first. The undo step
    // of this click stays out of the counts, which start afresh for each slider.
    click (panel->presetChip (1));
    for (auto* slider : { &panel->getAmountSlider(), &panel->getVocalSlider() })
    {
        auto& s = *slider;
        const int before = undoSteps, changed = changes;
        const auto b = s.getLocalBounds();
        s.mouseDown (mireltest::mouseEventAt (s, (float) b.getX() + 20.0f, (float) b.getCentreY()));
        // The moves stop 40 px short of the right end. On the amount slider, 552 px wide in this
        // layout, that gives 16 moves from x = 40 to 490, enough to store several values within
        // one gesture.
        for (int x = 40; x < b.getWidth() - 40; x += 30)
            s.mouseDrag (mireltest::mouseEventAt (s, { (float) x, (float) b.getCentreY() }, juce::ModifierKeys::leftButtonModifier,
                                                  { 20.0f, (float) b.getCentreY() }, true));
        EXPECT_GT (changes - changed, 3) << "the drag moved the value";
        // The editor's refresh while dragging leaves the slider where the mouse has it.
        const double held = s.getValue();
        // Both settings say 10 here, so a refresh that overwrote the held slider would show in the
        // comparison below.
        panel->setSettings (masterColourToVar ({ 1, 10.0f }), mireltest::parsedJson ("{\"vocalReduce\": 10}"), true);
        EXPECT_EQ (s.getValue(), held);
        s.mouseUp (mireltest::mouseEventAt (s, { (float) b.getWidth() - 40.0f, (float) b.getCentreY() }, {},
                                            { 20.0f, (float) b.getCentreY() }, true));
        EXPECT_EQ (undoSteps, before + 1) << "one step for the whole gesture";
        // The refresh during the drag gave the panel values that were not stored, so the stored
        // ones are put back before the key steps.
        panel->setSettings (master, music, true);

        const int keyed = undoSteps;
        const double at = s.getValue();
        EXPECT_TRUE (s.keyPressed (juce::KeyPress (juce::KeyPress::leftKey)));
        EXPECT_TRUE (s.keyPressed (juce::KeyPress (juce::KeyPress::leftKey)));
        EXPECT_EQ (s.getValue(), at - 2.0);
        EXPECT_EQ (undoSteps, keyed + 2) << "one step per key step";
    }
    // The vocal reduction is stored as a whole number, so the slider's value is rounded before it
    // is compared.
    EXPECT_EQ (MusicEdit::fromVar (music).vocalReduce, (float) juce::roundToInt (panel->getVocalSlider().getValue()));
}

// An item's id is 100 plus its row in musicEqProfiles, while Off has the id 1. The first section
// has no title and holds just Off; each later section s holds rows of group s - 1, so section 1
// shows group 0, "Singing alone".
TEST_F (MasterPanelTest, MusicEqMenuAndLabels)
{
    const auto menu = panel->musicEqMenu();
    ASSERT_EQ (menu.sections.size(), 5u);
    EXPECT_TRUE (menu.sections[0].title.isEmpty());
    ASSERT_EQ (menu.sections[0].choices.size(), 1u);
    EXPECT_EQ (menu.sections[0].choices[0].id, 1);
    EXPECT_EQ (menu.sections[0].choices[0].label, "Off");
    EXPECT_TRUE (menu.sections[0].choices[0].ticked);
    const juce::StringArray headers { "Singing alone", "At home", "Events", "Music styles" };
    int profiles = 0, lastId = 0;
    for (size_t s = 1; s < menu.sections.size(); ++s)
    {
        EXPECT_EQ (menu.sections[s].title, headers[(int) s - 1]);
        for (const auto& c : menu.sections[s].choices)
        {
            const auto& row = musicEqProfiles[(size_t) (c.id - 100)];
            EXPECT_NE (juce::String (row.id), "flat");
            EXPECT_EQ (row.group, (int) s - 1);
            EXPECT_EQ (c.label, row.name);
            // `lastId` is not reset between sections, so the ids have to rise across the section
            // borders too.
            EXPECT_GT (c.id, lastId) << "table order";
            lastId = c.id;
            ++profiles;
        }
    }
    EXPECT_EQ (profiles, 20);

    // Choosing a profile copies its bands; the menu ticks it.
    panel->setMusicEqProfile ("laptop");
    auto edit = MusicEdit::fromVar (music);
    ASSERT_TRUE (edit.eq);
    EXPECT_EQ (edit.eqName, "laptop");
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (edit.bands[(size_t) i].frequency, findMusicEqProfile ("laptop")->bands[(size_t) i].frequency);
    int ticked = 0;
    for (const auto& s : panel->musicEqMenu().sections)
        for (const auto& c : s.choices)
            if (c.ticked)
            {
                ++ticked;
                EXPECT_EQ (c.label, "Laptop speakers");
            }
    EXPECT_EQ (ticked, 1);
    panel->setMusicEqProfile ({});
    EXPECT_FALSE (MusicEdit::fromVar (music).eq);

    struct Case
    {
        bool on;
        const char* name;
        const char* label;
    };
    // The on flag comes before the name, so a switched-off "laptop" reads Off. "live" is a
    // reserved name, and a name that is no profile id reads Custom. The match is case-sensitive,
    // as "Laptop" shows.
    for (const auto& c : { Case { false, "laptop", "Off" }, Case { true, "live", "Music EQ of the main window" },
                           Case { true, "laptop", "Laptop speakers" }, Case { true, "my curve", "Custom" },
                           Case { true, "Laptop", "Custom" }, Case { true, "", "Custom" } })
    {
        MusicEdit e;
        e.eq = c.on;
        e.eqName = c.name;
        EXPECT_EQ (MasterPanel::musicEqLabel (e), juce::String (c.label)) << c.name;
    }

    // The menu opens on a click on the box; choosing an item sets the profile.
    panel->addToDesktop (0);
    panel->setVisible (true);
    click (panel->eqBox());
    // The menu window may appear only once messages are handled, so they are pumped until it is
    // there. Dismissing it below keeps it from staying open past the test.
    mireltest::pumpUntil ([] { return mireltest::openMenuWindow() != nullptr; });
    auto* window = mireltest::openMenuWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_GE (window->getWidth(), panel->eqBox().getWidth());
    juce::PopupMenu::dismissAllActiveMenus();
}

TEST_F (MasterPanelTest, MusicEqMenuKeepsEachGroupInOneColumn)
{
    const auto section = [] (const char* title, int first, int count) {
        MenuSection s { title, {} };
        for (int i = 0; i < count; ++i)
            s.choices.push_back (MenuChoice::make (first + i, juce::String (title) + juce::String (i)));
        return s;
    };
    // Sections of 1, 2 and 6 items: the two short ones share the first column and the long one
    // stands alone in the second.
    ChoiceMenu uneven;
    uneven.sections = { section ("", 1, 1), section ("Few", 10, 2), section ("Many", 20, 6) };
    struct Case
    {
        const char* name;
        ChoiceMenu menu;
        std::vector<int> columns; // of each section
    };
    const Case cases[] = {
        { "the Music EQ menu: Off, Singing alone and At home, then Events and Music styles", panel->musicEqMenu(),
          { 0, 0, 0, 1, 1 } },
        { "a long last group alone", uneven, { 0, 0, 1 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto popup = MasterPanel::inTwoColumns (c.menu);
        // The column of every header and id, in menu order.
        std::vector<std::pair<juce::String, int>> shown;
        int column = 0;
        // The column is counted while walking the items: it goes up after each one flagged
        // shouldBreakAfter. Items that are neither a header nor carry an id stay out of the list,
        // but a break on one of them still counts.
        for (juce::PopupMenu::MenuItemIterator it (popup); it.next();)
        {
            const auto& item = it.getItem();
            if (item.isSectionHeader || item.itemID != 0)
                shown.push_back ({ item.isSectionHeader ? item.text : juce::String (item.itemID), column });
            if (item.shouldBreakAfter)
                ++column;
        }
        std::vector<std::pair<juce::String, int>> wanted;
        for (size_t k = 0; k < c.menu.sections.size(); ++k)
        {
            const auto& s = c.menu.sections[k];
            // A section without a title must not produce a header, so none is expected for it.
            if (s.title.isNotEmpty())
                wanted.push_back ({ s.title, c.columns[k] });
            for (const auto& choice : s.choices)
                wanted.push_back ({ juce::String (choice.id), c.columns[k] });
        }
        EXPECT_EQ (shown, wanted);
    }
}

// Takes over the main window's settings three times: with everything on, with one band moved and
// two switches off, and with the EQ switched off as well. The first time goes through the button,
// the others through the method directly.
TEST_F (MasterPanelTest, CurrentMusicSettingsOfTheMainWindow)
{
    auto& eq = rig->processor->equaliserBands;
    ASSERT_TRUE (eq.applyMusicEqProfile ("earbuds"));
    setParameter (ParamIDs::MUSIC_EQ_ON, 1.0f);
    setParameter (ParamIDs::MUSIC_VOX_ON, 1.0f);
    setParameter (ParamIDs::MUSIC_VOX_AMOUNT, 45.0f);
    setParameter (ParamIDs::MUSIC_LEVEL_ON, 1.0f);
    setParameter (ParamIDs::MUSIC_LEVEL_TARGET, 2.0f);

    click (panel->useCurrentButton());
    auto edit = MusicEdit::fromVar (music);
    EXPECT_EQ (undoSteps, 1);
    EXPECT_TRUE (edit.eq);
    EXPECT_EQ (edit.eqName, "earbuds") << "an unedited profile is stored by its id";
    EXPECT_EQ (edit.vocalReduce, 45.0f);
    // Target 2 gives -16 LUFS, while levellerChip (2) stands for -18: the chips begin with Off at
    // index 0, so target 2 corresponds to chip 3.
    EXPECT_EQ (edit.levelLufs, -16.0f);
    EXPECT_EQ (panel->getVocalSlider().getValue(), 45.0);
    EXPECT_EQ (MasterPanel::musicEqLabel (edit), "Earbuds");

    setParameter (musicEqParamId (2, "GAIN"), findMusicEqProfile ("earbuds")->bands[2].gain + 4.0f);
    // The amount parameter keeps its 45 and the target its 2. The switches alone bring both stored
    // values down to 0.
    setParameter (ParamIDs::MUSIC_VOX_ON, 0.0f);
    setParameter (ParamIDs::MUSIC_LEVEL_ON, 0.0f);
    panel->useCurrentMusicSettings();
    edit = MusicEdit::fromVar (music);
    EXPECT_EQ (edit.eqName, "live") << "a moved band makes it the main window's own EQ";
    EXPECT_EQ (edit.bands[2].gain, eq.getMusicEqBand (2).gain);
    EXPECT_EQ (edit.vocalReduce, 0.0f);
    EXPECT_EQ (edit.levelLufs, 0.0f);
    EXPECT_EQ (MasterPanel::musicEqLabel (edit), "Music EQ of the main window");

    setParameter (ParamIDs::MUSIC_EQ_ON, 0.0f);
    panel->useCurrentMusicSettings();
    EXPECT_TRUE (music.isVoid()) << "nothing on in the main window: no music edit";
}

TEST_F (MasterPanelTest, LevellerChips)
{
    EXPECT_EQ (MasterPanel::levellerLabel (0), "Off");
    // The label uses the minus sign U+2212, not a hyphen. The literal is split after its three
    // bytes because the last hex escape would otherwise run on into the digits of 18.
    EXPECT_EQ (MasterPanel::levellerLabel (2), juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x92" "18 LUFS")));
    click (panel->levellerChip (2));
    EXPECT_EQ (MusicEdit::fromVar (music).levelLufs, -18.0f);
    EXPECT_EQ (undoSteps, 1);
    click (panel->levellerChip (2));
    EXPECT_EQ (undoSteps, 1) << "the chosen chip again pushes no step";
    EXPECT_EQ (changes, 1);
    click (panel->levellerChip (0));
    // With the leveller off and nothing else set, the music edit is stored as void rather than as
    // an object full of zeros.
    EXPECT_TRUE (music.isVoid());

    i18n::setLanguage (false);
    EXPECT_EQ (MasterPanel::levellerLabel (0), juce::String (juce::CharPointer_UTF8 ("Tắt")));
    EXPECT_EQ (MasterPanel::levellerLabel (3), juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x92" "16 LUFS")));
    // The language is shared by the whole process, so it is put back for the tests that follow.
    i18n::setLanguage (true);
}

TEST_F (MasterPanelTest, MixOnlyTakeGreysTheMusicHalf)
{
    lines = false;
    panel->setSettings (master, music, false);
    EXPECT_FALSE (panel->getVocalSlider().isEnabled());
    for (auto r : { panel->eqBox(), panel->useCurrentButton(), panel->levellerChip (1) })
    {
        // Item 0 means that there is nothing to click at this point.
        EXPECT_EQ (panel->itemAt (r.getCentre()), 0);
        click (r);
    }
    // The methods are also called directly, so the refusal does not rest on hit testing alone.
    panel->setMusicEqProfile ("laptop");
    panel->useCurrentMusicSettings();
    panel->setLeveller (2);
    EXPECT_EQ (undoSteps, 0);
    EXPECT_TRUE (music.isVoid());

    click (panel->presetChip (4));
    EXPECT_EQ (parseMasterColour (master).preset, 4) << "the colour half still works";
    // Preset chips are items 100 plus their index.
    EXPECT_EQ (panel->itemAt (panel->presetChip (4).getCentre()), 104);
}

TEST_F (MasterPanelTest, LayoutRows)
{
    for (bool english : { true, false })
    {
        i18n::setLanguage (english);
        // The second pass arrives from the narrow size, so this change of size lays the panel out
        // again with the Vietnamese texts and their widths.
        panel->setBounds (0, 0, 806, 500);
        const auto first = panel->presetChip (0), last = panel->presetChip (5);
        EXPECT_EQ (first.getX(), 12);
        EXPECT_LE (last.getRight(), 806 - 12);
        EXPECT_EQ (first.getHeight(), 30);
        // A row has a 12 px margin and 174 px before its control. The amount slider also leaves 56
        // px free on its right, so it runs from 186 to 738.
        EXPECT_EQ (panel->getAmountSlider().getX(), 12 + 174);
        EXPECT_EQ (panel->getAmountSlider().getRight(), 806 - 12 - 56);
        EXPECT_EQ (panel->getAmountSlider().getHeight(), 28);
        EXPECT_EQ (panel->levellerChip (0).getX(), 12 + 174);
        EXPECT_EQ (panel->levellerChip (1).getX(), panel->levellerChip (0).getRight() + 8);
        EXPECT_EQ (panel->useCurrentButton().getRight(), 806 - 12);
        EXPECT_EQ (panel->eqBox().getX(), 12 + 174);
        EXPECT_EQ (panel->eqBox().getRight(), panel->useCurrentButton().getX() - 10);
        EXPECT_EQ (panel->useCurrentButton().getWidth(), MasterPanel::chipWidth (TRANS ("Use current music settings")) + 20);
        EXPECT_EQ (panel->presetChip (1).getWidth(), MasterPanel::chipWidth (TRANS ("Warm")) + 20);
        // Off has the bare chip width, while Warm and the button above are 20 px wider than
        // theirs.
        EXPECT_EQ (panel->presetChip (0).getWidth(), MasterPanel::chipWidth (TRANS ("Off")));

        // A narrow panel wraps the chips into rows 38 apart.
        panel->setBounds (0, 0, 420, 560);
        int rows = 1;
        for (int i = 1; i < 6; ++i)
        {
            // A chip either stays in the row of the one before it or starts the next row at the
            // margin. The step of 38 is the chip height of 30 plus 8, the same gap as between two
            // leveller chips.
            const auto c = panel->presetChip (i), before = panel->presetChip (i - 1);
            EXPECT_LE (c.getRight(), 420 - 12);
            if (c.getY() != before.getY())
            {
                EXPECT_EQ (c.getY(), before.getY() + 38);
                EXPECT_EQ (c.getX(), 12);
                ++rows;
            }
        }
        EXPECT_GT (rows, 1);
    }
    i18n::setLanguage (true);
}
