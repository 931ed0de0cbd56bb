// The take voice panel on a real processor: switches raised with their rows, the enable rules and
// notes, clean-up values, undo steps of gestures and of changes that change nothing, the columns,
// the current settings, and the preset box with its picker over a private home's user presets,
// favourites and a catalogue of the test's own.
#include "takes/editor/ui/TakeVoicePanel.h"

#include "I18n.h"
#include "PluginProcessor.h"
#include "presets/PresetFavorites.h"
#include "presets/UserPresets.h"
#include "takes/analysis/CleanupSettings.h"
#include "takes/editor/TakeChain.h"
#include "takes/ui/RecordingsBrowser.h"
#include "ui/TextMeasure.h"

#include "support/InstalledLookAndFeel.h"
#include "support/ParsedJson.h"
#include "support/PreparedEditor.h"
#include "support/SyntheticMouse.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
using mireltest::parsedJson;

// Stands in for the editor around the panel: the callbacks set here keep the last values handed
// out, count the calls and feed the values back, so a test can follow a change from a control to
// the stored chain and back into the rows.
class TakeVoicePanelTest : public mireltest::InstalledLookAndFeel
{
protected:
    void SetUp() override
    {
        InstalledLookAndFeel::SetUp();
        // True is English, false Vietnamese. Several tests switch to Vietnamese, and this puts
        // each new test back to English.
        i18n::setLanguage (true);
        // Both files go before the processor and the panel are made, so no preset or favourite
        // left by an earlier run can turn up in a list.
        userPresetsFile().deleteFile();
        presetFavoritesFile().deleteFile();
        rig = std::make_unique<mireltest::PreparedEditor>();
        panel = std::make_unique<TakeVoicePanel> (lf, *rig->processor);
        panel->setBounds (0, 0, 860, 640);
        panel->onBeforeChange = [this] { ++undoSteps; };
        // As the editor does: store, then hand the stored values back.
        panel->onChainChanged = [this] (const juce::var& v) {
            stored = v;
            ++changes;
            // The chain has to be in place before the refresh, because the rows take their values
            // from it.
            panel->chain = stored;
            panel->refreshControls();
        };
        panel->onCleanupChanged = [this] (const juce::var& v) {
            cleanup = v;
            ++changes;
            panel->setCleanup (cleanup, {});
        };
        // Later tests lean on these numbers: Tune starts off and at 0, Reverb falls back to 20
        // without a chain, and the gate threshold shows whether the recorded set was copied.
        // Loading them counts as no change and no undo step.
        record (R"({"TUNE_ON": 0, "AUTOTUNE_AMOUNT": 0, "HARMONY_ON": 1, "REVERB_MIX": 20, "GATE_THRESH_DB": -50})");
    }

    void TearDown() override
    {
        // The panel was built on the rig's processor, so it has to go first.
        panel.reset();
        rig.reset();
        userPresetsFile().deleteFile();
        presetFavoritesFile().deleteFile();
        InstalledLookAndFeel::TearDown();
    }

    // Replaces the recorded set and the chain together; a call with one argument drops any chain
    // the panel had. The member stored is left as it was, so it still holds the last value a
    // callback delivered.
    void record (const juce::String& params, const juce::String& chain = {})
    {
        panel->recordingParams = parsedJson (params);
        panel->chain = parsedJson (chain);
        panel->refreshControls();
        panel->setCleanup ({}, {});
    }

    // Looks the row up anew at each call, so it stays right when a test replaces the panel.
    TakeVoicePanel::SliderRow& row (const juce::String& id)
    {
        auto* r = panel->findRow (id);
        EXPECT_NE (r, nullptr) << id;
        return *r;
    }

    // A change without a drag, as a key or the wheel makes it.
    void move (const juce::String& id, double value) { row (id).slider.setValue (value, juce::sendNotificationSync); }

    // Sends only a press, with no release, at the centre of the area the panel itself reports. The
    // click therefore follows the layout, and the panel has to act on the press.
    void click (int target)
    {
        const auto r = panel->targetArea (target);
        panel->mouseDown (mireltest::mouseEventAt (*panel, r.getCentreX(), r.getCentreY()));
    }

    // The chain rows' count per column, by their left edges.
    std::vector<int> columns()
    {
        // The map sorts by left edge, so the counts come out from left to right: eight rows split
        // evenly over two columns give 4, 4.
        std::map<int, int> byX;
        for (const auto* id : { "AUTOTUNE_AMOUNT", "COMP_AMOUNT", "DEESS_AMOUNT", "HARSH_REDUCE", "REVERB_MIX",
                                "REVERB_SHORT_MIX", "ECHO_MIX", "HARMONY_MIX" })
            ++byX[row (id).bounds.getX()];
        std::vector<int> counts;
        for (auto& [x, n] : byX)
            counts.push_back (n);
        return counts;
    }

    std::unique_ptr<mireltest::PreparedEditor> rig;
    std::unique_ptr<TakeVoicePanel> panel;
    // The last values from the two callbacks, void until the first change of their kind.
    juce::var stored, cleanup;
    // One counter for undo steps, and one for delivered values that chain and clean-up changes
    // share.
    int undoSteps = 0, changes = 0;
};

// Takes the values as given, without a range check, so a test can store one that is out of range,
// such as a reverb of 150.
UserPreset userPreset (const juce::String& name, std::initializer_list<std::pair<const char*, double>> values)
{
    UserPreset p;
    p.name = name;
    for (const auto& [id, value] : values)
        p.values.set (id, value);
    return p;
}

// Finds an entry by its own number, not its place, since hidden presets leave gaps. Null means not
// listed. The pointer leads into the given vector and lasts only as long as that does.
const PresetPicker::Entry* itemNumbered (const std::vector<PresetPicker::Entry>& items, int number)
{
    for (const auto& item : items)
        if (item.index == number)
            return &item;
    return nullptr;
}
} // namespace

// The fixture's recorded set has TUNE_ON at 0 and no chain exists yet, so the first move must both
// create a chain and turn the switch on. Going back to 0 then leaves the switch at 1.
TEST_F (TakeVoicePanelTest, RaisingARowTurnsItsSwitchOnAndLoweringLeavesIt)
{
    move ("AUTOTUNE_AMOUNT", 35.0);
    EXPECT_EQ (chainNumber (stored, "AUTOTUNE_AMOUNT", -1.0f), 35.0f);
    EXPECT_EQ (chainNumber (stored, "TUNE_ON", -1.0f), 1.0f);
    EXPECT_EQ (chainSource (stored), "recorded");
    EXPECT_TRUE (isChainEdited (stored));
    EXPECT_EQ (chainNumber (stored, "GATE_THRESH_DB", 0.0f), -50.0f) << "the recorded set comes along";
    move ("AUTOTUNE_AMOUNT", 0.0);
    EXPECT_EQ (chainNumber (stored, "AUTOTUNE_AMOUNT", -1.0f), 0.0f);
    EXPECT_EQ (chainNumber (stored, "TUNE_ON", -1.0f), 1.0f);
    // Without a drag around them, the two moves are two steps of their own.
    EXPECT_EQ (undoSteps, 2);
    EXPECT_EQ (changes, 2);

    struct Case
    {
        const char *id, *switchId;
    };
    for (const auto& c : { Case { "REVERB_SHORT_MIX", "REVERB_ON" }, Case { "ECHO_MIX", "ECHO_ON" } })
    {
        // Starts each case with the switch explicitly at 0, so the 1 read afterwards can only come
        // from the move. The source is set to "live" to show that a move keeps the source of a
        // chain that already exists.
        panel->chain = deriveChain (panel->recordingParams, { { c.switchId, 0.0f } }, "live");
        move (c.id, 12.4);
        EXPECT_FLOAT_EQ (chainNumber (stored, c.id, -1.0f), 12.4f) << "continuous rows keep the fraction";
        EXPECT_EQ (chainNumber (stored, c.switchId, -1.0f), 1.0f) << c.id;
        EXPECT_EQ (chainSource (stored), "live");
    }
    // One value rounds up, 33.6 to 34, and the other down, 20.4 to 20, so cutting off the fraction
    // or always rounding up would fail one of them.
    move ("HARSH_REDUCE", 33.6);
    EXPECT_EQ ((double) stored["HARSH_REDUCE"], 34.0) << "a whole number";
    move ("X_DOUBLER", 20.4);
    EXPECT_EQ ((double) stored["X_DOUBLER"], 20.0);
}

TEST_F (TakeVoicePanelTest, EnableRulesAndNotes)
{
    // In Vietnamese a note that skipped the translation would still be the English text, which the
    // unequal check below catches.
    i18n::setLanguage (false);
    // Set before record, whose refresh is what applies the rule to the rows.
    panel->notesFixedByHand = true;
    // Here the switch is a JSON boolean where other tests use 0 and 1; it has to count as off all
    // the same.
    record (R"({"HARMONY_ON": false, "AUTOTUNE_AMOUNT": 70})");
    EXPECT_FALSE (row ("AUTOTUNE_AMOUNT").enabled);
    EXPECT_EQ (row ("AUTOTUNE_AMOUNT").note, TRANS ("Off: notes fixed by hand on the Pitch tab"));
    EXPECT_NE (row ("AUTOTUNE_AMOUNT").note, "Off: notes fixed by hand on the Pitch tab") << "translated";
    EXPECT_EQ (row ("AUTOTUNE_AMOUNT").slider.getValue(), 70.0) << "the chain's value still shows";
    EXPECT_FALSE (row ("AUTOTUNE_AMOUNT").slider.isEnabled());
    // Both harmony rows are off here but for different reasons, so each needs its own note: one
    // goes by the recorded switch, the other by the interval, which is not chosen yet.
    EXPECT_EQ (row ("HARMONY_MIX").note, TRANS ("Harmony was off in this take"));
    EXPECT_EQ (row ("X_HARMONY_MIX").note, TRANS ("Pick a harmony first"));
    EXPECT_FALSE (row ("X_HARMONY_MIX").enabled);
    EXPECT_TRUE (row ("COMP_AMOUNT").enabled);
    // Disabling a slider stops the mouse but not setValue, so the notification still goes out and
    // the panel itself has to ignore it.
    move ("AUTOTUNE_AMOUNT", 10.0);
    EXPECT_EQ (changes, 0) << "a disabled row changes nothing";

    // An interval chosen: the two "Harmony level" rows swap.
    panel->notesFixedByHand = false;
    record (R"({"HARMONY_ON": 1})");
    EXPECT_TRUE (row ("HARMONY_MIX").enabled);
    // An interval above 0 hands the harmony level from HARMONY_MIX to X_HARMONY_MIX; 0 hands it
    // back. Just one of the two rows is enabled while the take had harmony on.
    panel->setHarmonyInterval (3);
    EXPECT_EQ ((double) stored["X_HARMONY"], 3.0);
    EXPECT_FALSE (row ("HARMONY_MIX").enabled);
    EXPECT_EQ (row ("HARMONY_MIX").note, TRANS ("Off: the harmony follows the notes (below)"));
    EXPECT_TRUE (row ("X_HARMONY_MIX").enabled);
    EXPECT_TRUE (row ("X_HARMONY_MIX").note.isEmpty());
    // The chain has no X_HARMONY_MIX at this point, so the slider shows the value assumed for a
    // missing one.
    EXPECT_EQ (row ("X_HARMONY_MIX").slider.getValue(), 50.0) << "the level read when absent";
    panel->setHarmonyInterval (0);
    EXPECT_TRUE (row ("HARMONY_MIX").enabled);
    EXPECT_FALSE (row ("X_HARMONY_MIX").enabled);

    // Without a dry voice nothing moves and no note tells a rule.
    panel->hasDryVoice = false;
    // Setting the flag alone moves no control, so the chain rows and the clean-up rows are both
    // brought up to date before they are checked.
    panel->chain = stored;
    panel->refreshControls();
    panel->setCleanup ({}, {});
    // The interval changes above have already been counted, so the checks at the end compare with
    // these totals, not with zero.
    const int steps = undoSteps, changed = changes;
    for (const auto* id : { "AUTOTUNE_AMOUNT", "HARSH_REDUCE", "HARMONY_MIX", "dereverb", "breath", "X_DOUBLER", "X_HARMONY_MIX" })
    {
        EXPECT_FALSE (row (id).enabled) << id;
        EXPECT_TRUE (row (id).note.isEmpty()) << id;
    }
    // Counts on the targets being consecutive numbers; one placed outside this span would not be
    // clicked here.
    for (int target = TakeVoicePanel::presetTarget; target <= TakeVoicePanel::intervalTarget; ++target)
        click (target);
    // Called directly as well, because the rule has to hold in these methods and not only in the
    // mouse handling.
    panel->applyPreset (2);
    panel->setHarmonyInterval (4);
    EXPECT_EQ (panel->getPresetPicker(), nullptr);
    EXPECT_EQ (undoSteps, steps);
    EXPECT_EQ (changes, changed);
}

// The cases run one after another on the same clean-up value, so each also checks that the
// settings made before it survive: the denoise case still expects dereverb at 42 and breath at -6.
TEST_F (TakeVoicePanelTest, CleanupRowsAndSwitches)
{
    struct Case
    {
        const char* id;
        double value;
        float dereverb, denoise, breathDb;
        const char* shown;
    };
    // The panel writes negative numbers with a real minus sign. The table uses a plain hyphen,
    // which is swapped before comparing.
    const auto minus = juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x92"));
    // The breath slider holds the reduction as a positive number and the setting stores it
    // negated: 6 becomes -6 dB. At 1 it still counts as off, stored as 0.
    for (const auto& c : { Case { "breath", 1.0, 0, 0, 0.0f, "Off" }, Case { "breath", 6.0, 0, 0, -6.0f, "-6 dB" },
                           Case { "dereverb", 42.0, 42, 0, -6.0f, "42 %" }, Case { "denoise", 7.0, 42, 7, -6.0f, "7 %" } })
    {
        move (c.id, c.value);
        const auto s = CleanupSettings::fromVar (cleanup);
        EXPECT_EQ (s.breathDb, c.breathDb) << c.id << " " << c.value;
        EXPECT_EQ (s.dereverb, c.dereverb);
        EXPECT_EQ (s.denoise, c.denoise);
        EXPECT_EQ (panel->valueText (row (c.id)), juce::String (c.shown).replace ("-", minus));
    }
    // Two clicks bring the plosives switch back to where it began, while the single click leaves
    // the other one on.
    click (TakeVoicePanel::plosivesTarget);
    click (TakeVoicePanel::clicksTarget);
    click (TakeVoicePanel::plosivesTarget);
    const auto s = CleanupSettings::fromVar (cleanup);
    EXPECT_FALSE (s.plosives);
    EXPECT_TRUE (s.clicks);
    // Four slider moves and three clicks, one step each.
    EXPECT_EQ (undoSteps, 7);

    // Values set from outside run the breath mapping backwards, -12 dB to 12 on the slider.
    panel->setCleanup (parsedJson (R"({"dereverb": 30, "breathDb": -12})"), "RT60 0.4 s");
    EXPECT_EQ (row ("dereverb").slider.getValue(), 30.0);
    EXPECT_EQ (row ("breath").slider.getValue(), 12.0);
    EXPECT_EQ (undoSteps, 7) << "the host's values make no step";
    // Neither ID is in the chain, yet the texts differ, as a missing doubler reads as 0 and a
    // missing harmony level as 50.
    EXPECT_EQ (panel->valueText (row ("X_DOUBLER")), "Off");
    EXPECT_EQ (panel->valueText (row ("X_HARMONY_MIX")), "50 %");
}

TEST_F (TakeVoicePanelTest, ChangesThatChangeNothingMakeNoUndoStep)
{
    // With no chain the take is already as recorded, and an absent interval already means 0, so
    // neither call may report anything.
    panel->useAsRecorded();
    panel->setHarmonyInterval (0);
    EXPECT_EQ (undoSteps, 0);
    EXPECT_EQ (changes, 0);

    panel->setHarmonyInterval (2);
    panel->setHarmonyInterval (2);
    EXPECT_EQ (undoSteps, 1);
    // Item IDs are the interval plus one, since a popup menu returns 0 when it is dismissed.
    // Interval 2 is therefore the item with ID 3, and the one that is ticked.
    const auto menu = panel->harmonyMenu();
    int items = 0;
    // The counter moves with the iterator and doubles as the interval of the current item, ending
    // at 6 for intervals 0 to 5.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next(); ++items)
    {
        EXPECT_EQ (it.getItem().itemID, items + 1);
        EXPECT_EQ (it.getItem().isTicked, items == 2);
        EXPECT_EQ (it.getItem().text, harmonyIntervalName (items));
    }
    EXPECT_EQ (items, 6);

    // "As recorded" with a chain: void, one step, and the rows read the recorded set again.
    move ("REVERB_MIX", 70.0);
    // The third step, after the choice of the interval and the reverb move.
    panel->useAsRecorded();
    EXPECT_TRUE (stored.isVoid());
    EXPECT_EQ (undoSteps, 3);
    EXPECT_EQ (row ("REVERB_MIX").slider.getValue(), 20.0);
    EXPECT_EQ (panel->chainSourceLabel(), "As recorded");
}

TEST_F (TakeVoicePanelTest, ADragIsOneUndoStep)
{
    // The chain puts the slider at 10, the same value the press below aims at, so pressing brings
    // no jump of its own.
    record (R"({"HARMONY_ON": 1})", R"({"REVERB_MIX": 10, "_source": "live"})");
    auto& s = row ("REVERB_MIX").slider;
    const auto b = s.getLocalBounds();
    // Turns a value into a pixel on a track inset by 11 on both sides. With a width of 222 the
    // track is 200 long, so 10 lies at 11 + 20 = 31.
    const auto xAt = [&b] (double value) {
        return (float) b.getX() + 11.0f + (float) (value / 100.0) * ((float) b.getWidth() - 22.0f);
    };
    const float y = (float) b.getCentreY();
    s.mouseDown (mireltest::mouseEventAt (s, xAt (10.0), y));
    // Leaves out of the count whatever the press itself may have changed.
    const int afterDown = changes;
    // Ten drag events, from 15 to 60 in steps of 5, of which at least nine must each reach the
    // chain, though the whole gesture is one undo step.
    for (double v = 15.0; v <= 60.0; v += 5.0)
        s.mouseDrag (mireltest::mouseEventAt (s, { xAt (v), y }, juce::ModifierKeys::leftButtonModifier, { xAt (10.0), y }, true));
    s.mouseUp (mireltest::mouseEventAt (s, { xAt (60.0), y }, {}, { xAt (10.0), y }, true));
    EXPECT_EQ (undoSteps, 1);
    EXPECT_GE (changes - afterDown, 9) << "one chain change per value step";
    EXPECT_NEAR (chainNumber (stored, "REVERB_MIX", 0.0f), 60.0f, 1.5f);
    EXPECT_TRUE (isChainEdited (stored));
}

// Checks both sides of the limit: 1100 gives three columns and a single pixel less gives two.
TEST_F (TakeVoicePanelTest, ThreeColumnsFrom1100Pixels)
{
    panel->setSize (1100, 640);
    EXPECT_EQ (columns(), (std::vector<int> { 3, 3, 2 }));
    // De-ess is third in the first column, two rows below Tune, which makes a row 46 pixels high.
    EXPECT_EQ (row ("DEESS_AMOUNT").bounds.getY(), row ("AUTOTUNE_AMOUNT").bounds.getY() + 92);
    panel->setSize (1099, 640);
    EXPECT_EQ (columns(), (std::vector<int> { 4, 4 }));
    EXPECT_EQ (row ("REVERB_MIX").bounds.getY(), row ("AUTOTUNE_AMOUNT").bounds.getY()) << "Reverb heads the second column";

    // The narrowest panel still holds every Vietnamese text.
    i18n::setLanguage (false);
    // A new panel made after the language change, so its labels are Vietnamese from the start. It
    // has none of the fixture's callbacks and is used for its layout alone.
    panel = std::make_unique<TakeVoicePanel> (lf, *rig->processor);
    panel->setSize (TakeVoicePanel::preferredWidth(), 640);
    const juce::Font label (13.0f, juce::Font::bold);
    for (const auto* id : { "AUTOTUNE_AMOUNT", "COMP_AMOUNT", "DEESS_AMOUNT", "HARSH_REDUCE", "REVERB_MIX", "REVERB_SHORT_MIX",
                            "ECHO_MIX", "HARMONY_MIX", "dereverb", "denoise", "breath", "X_DOUBLER", "X_EXCITER", "X_HARMONY_MIX" })
    {
        const auto& r = row (id);
        EXPECT_GE (r.bounds.getWidth(), 174 + 56 + 60) << id;
        EXPECT_LE (textmeasure::lineCount (r.label, label, 150), 2) << id;
    }
    EXPECT_LE (textmeasure::lineCount (TRANS ("Harmony by the notes"), label, 150), 2);
    EXPECT_GE (panel->targetArea (TakeVoicePanel::presetTarget).getWidth(), 200);
    const auto plosives = panel->targetArea (TakeVoicePanel::plosivesTarget);
    // An exact match shows that the chip is neither squeezed nor stretched at the smallest width.
    EXPECT_EQ (plosives.getWidth(), RecordingsBrowser::chipWidthFor (TRANS ("Reduce plosives")));
    EXPECT_LE (panel->targetArea (TakeVoicePanel::clicksTarget).getRight(), panel->getWidth() - 12);
}

TEST_F (TakeVoicePanelTest, UseCurrentSettingsTakesTheProcessorsValues)
{
    // Parameters take host values between 0 and 1, so 61 is converted first.
    auto* p = rig->processor->parameters.getParameter ("REVERB_MIX");
    p->setValueNotifyingHost (p->convertTo0to1 (61.0f));
    // The recorded set and the chain each hold an ID the other lacks, which shows the base of the
    // result: X_DOUBLER must stay and the gate threshold must not appear. The old source and the
    // edited mark have to go.
    record (R"({"REVERB_MIX": 5, "GATE_THRESH_DB": -45})", R"({"X_DOUBLER": 25, "_source": "user:Warm", "_edited": true})");
    click (TakeVoicePanel::useCurrentTarget);
    EXPECT_EQ (undoSteps, 1);
    EXPECT_EQ (chainSource (stored), "live");
    EXPECT_FALSE (isChainEdited (stored));
    EXPECT_FLOAT_EQ (chainNumber (stored, "REVERB_MIX", 0.0f), 61.0f);
    EXPECT_EQ ((double) stored["X_DOUBLER"], 25.0);
    EXPECT_FALSE (stored.hasProperty ("GATE_THRESH_DB")) << "the base is the chain, not the recorded set";
    EXPECT_EQ (row ("REVERB_MIX").slider.getValue(), 61.0);
    EXPECT_EQ (panel->chainSourceLabel(), "Current settings");
}

TEST_F (TakeVoicePanelTest, PresetBoxLabels)
{
    auto catalogue = serverpresets::Catalog::fresh();
    serverpresets::OnlinePreset online;
    online.key = "night-radio";
    online.nameEn = "Night Radio";
    online.nameVi = juce::String::fromUTF8 ("\xc4\x90\xc3\xaam");
    catalogue.online.push_back (online);
    rig->processor->studioPresets->publish (catalogue);
    // A failed save would make the rows about "Warm" fail for the wrong reason, so the test stops
    // here.
    ASSERT_TRUE (saveUserPresets ({ userPreset ("Warm", { { "REVERB_MIX", 30.0 } }) }, userPresetsFile()));

    struct Case
    {
        // FOLK and ONLINE_VI stand for names with Vietnamese letters and are swapped for the real
        // text in the loop.
        const char *chain, *english, *vietnamese;
        int number;
    };
    const auto folk = juce::String::fromUTF8 ("D\xc3\xa2n ca tr\xe1\xbb\xaf t\xc3\xacnh");
    // Built-in presets count from 1, user presets from 1001 and online ones from 2001; 0 means not
    // found. A preset that is gone still shows the name or key from its source, while a source of
    // no known kind gives an empty label.
    for (const auto& c : { Case { R"({"_source": "mirel:Folk Lyrical"})", "FOLK", "FOLK", 12 },
                           Case { R"({"_source": "mirel:Bolero"})", "Bolero", "Bolero", 7 },
                           Case { R"({"_source": "online:night-radio"})", "Night Radio", "ONLINE_VI", 2001 },
                           Case { R"({"_source": "online:gone-away"})", "gone-away", "gone-away", 0 },
                           Case { R"({"_source": "user:Warm", "_edited": true})", "Warm \xc2\xb7 edited", "", 1001 },
                           Case { R"({"_source": "user:Old name"})", "Old name", "Old name", 0 },
                           Case { R"({"_source": "nothing"})", "", "", 0 } })
    {
        // Only the chain is assigned, with no refresh, so the number and the label have to be
        // worked out from it when asked for.
        panel->chain = parsedJson (c.chain);
        EXPECT_EQ (panel->selectedPresetNumber(), c.number) << c.chain;
        for (const bool english : { true, false })
        {
            i18n::setLanguage (english);
            juce::String expected = juce::String::fromUTF8 (english ? c.english : c.vietnamese);
            if (expected == "FOLK")
                expected = folk;
            else if (expected == "ONLINE_VI")
                expected = online.nameVi;
            else if (! english && c.number == 1001)
                expected = "Warm" + textmeasure::separator() + TRANS ("edited");
            EXPECT_EQ (panel->chainSourceLabel(), expected) << c.chain << (english ? " en" : " vi");
        }
    }
}

TEST_F (TakeVoicePanelTest, PickerItems)
{
    auto catalogue = serverpresets::Catalog::fresh();
    // Index 3 is preset number 4, as the numbers start at 1; index 6 below is likewise number 7,
    // Bolero.
    catalogue.builtins[3].hidden = true;
    serverpresets::OnlinePreset hidden, shown;
    hidden.key = "old";
    hidden.hidden = true;
    shown.key = "night-radio";
    shown.nameEn = "Night Radio";
    shown.nameVi = juce::String::fromUTF8 ("\xc4\x90\xc3\xaam");
    // The hidden preset comes first and uses up 2001. If hidden ones were not counted, the numbers
    // of the others would shift whenever one was hidden.
    catalogue.online = { hidden, shown };
    catalogue.builtins[6].descriptionEn = "Catalogue words";
    rig->processor->studioPresets->publish (catalogue);
    // Chosen for the rounding in the detail text: 42.4 shows as 42 and 18.6 as 19, a tune of 0.4
    // reads as off, and a reverb of 0.5 is left out.
    ASSERT_TRUE (saveUserPresets ({ userPreset ("Tuned", { { "AUTOTUNE_AMOUNT", 42.4 }, { "REVERB_MIX", 18.6 } }),
                                    userPreset ("Plain", { { "AUTOTUNE_AMOUNT", 0.4 } }),
                                    userPreset ("Dry", { { "AUTOTUNE_AMOUNT", 50.0 }, { "REVERB_MIX", 0.5 } }) },
                                  userPresetsFile()));
    // Stored in a different case from the preset's ID; the match must still be found, and the
    // entry keeps its own spelling.
    toggleFavorite ("MIREL:bolero", presetFavoritesFile());

    auto items = panel->buildPresetItems();
    EXPECT_EQ (itemNumbered (items, 4), nullptr) << "a hidden built-in preset the take does not use";
    EXPECT_EQ (itemNumbered (items, 2001), nullptr);
    ASSERT_NE (itemNumbered (items, 2002), nullptr) << "online numbers count hidden ones";
    EXPECT_EQ (itemNumbered (items, 2002)->name, "Night Radio");
    EXPECT_EQ (itemNumbered (items, 2002)->id, "online:night-radio");
    EXPECT_EQ (itemNumbered (items, 2002)->group, 3);
    EXPECT_EQ (itemNumbered (items, 7)->detail, "Catalogue words");
    EXPECT_TRUE (itemNumbered (items, 7)->favourite) << "any case";
    EXPECT_EQ (itemNumbered (items, 7)->id, "mirel:Bolero");
    EXPECT_EQ (itemNumbered (items, 11)->group, 1);
    EXPECT_EQ (itemNumbered (items, 12)->group, 2);
    EXPECT_EQ (itemNumbered (items, 1001)->detail, juce::String::fromUTF8 ("Tune 42 % \xc2\xb7 Reverb 19 %"));
    EXPECT_EQ (itemNumbered (items, 1002)->detail, "Tune off");
    EXPECT_EQ (itemNumbered (items, 1003)->detail, "Tune 50 %");
    EXPECT_EQ (itemNumbered (items, 1003)->id, "user:Dry");
    EXPECT_EQ (itemNumbered (items, 1003)->group, 4);

    panel->chain = parsedJson (R"({"_source": "mirel:Trap / Hard Tune"})");
    EXPECT_NE (itemNumbered (panel->buildPresetItems(), 4), nullptr) << "listed while the take uses it";

    i18n::setLanguage (false);
    // Entries hold finished texts, so the list has to be built again after the language changes.
    items = panel->buildPresetItems();
    EXPECT_EQ (itemNumbered (items, 2002)->name, shown.nameVi);
    EXPECT_EQ (itemNumbered (items, 12)->name, juce::String::fromUTF8 ("D\xc3\xa2n ca tr\xe1\xbb\xaf t\xc3\xacnh"));
}

TEST_F (TakeVoicePanelTest, PickerOpensTogglesStarsAndClosesOnASecondClick)
{
    // The picker is attached to the top-level component, not to the panel, so the test needs a
    // window. It ends with the test body, before TearDown would free the panel, hence the reset at
    // the end.
    juce::Component window;
    window.setSize (1000, 700);
    window.addAndMakeVisible (*panel);
    click (TakeVoicePanel::presetTarget);
    auto* picker = panel->getPresetPicker();
    ASSERT_NE (picker, nullptr);
    EXPECT_TRUE (picker->isVisible());
    EXPECT_EQ (picker->getParentComponent(), &window);

    // Reads the entries of the open picker at each call, so a changed result means its list was
    // renewed in place.
    const auto star = [picker] (const juce::String& key) {
        for (const auto& e : picker->getEntries())
            if (e.id == key)
                return e.favourite;
        return false;
    };
    EXPECT_FALSE (star ("mirel:Bolero"));
    picker->onToggleFavourite ("mirel:Bolero");
    EXPECT_TRUE (star ("mirel:Bolero"));
    EXPECT_TRUE (picker->isVisible());
    EXPECT_EQ (loadFavorites (presetFavoritesFile()), juce::StringArray ("mirel:Bolero"));

    click (TakeVoicePanel::presetTarget);
    // Hidden or taken out of the window both count as closed. The pointer is still read here, so
    // closing must not destroy the picker.
    EXPECT_FALSE (picker->isVisible() && picker->getParentComponent() != nullptr) << "a second click closes it";
    click (TakeVoicePanel::presetTarget);
    ASSERT_NE (panel->getPresetPicker(), nullptr);
    panel->getPresetPicker()->onChoose (7);
    EXPECT_EQ (chainSource (stored), "mirel:Bolero");
    EXPECT_EQ (undoSteps, 1);
    EXPECT_EQ (panel->getPresetPicker()->getParentComponent(), nullptr) << "choosing closes the picker";
    panel.reset(); // before the window
}

TEST_F (TakeVoicePanelTest, ApplyingPresets)
{
    // One value is out of range and the other ID does not belong in a studio preset, so the first
    // must be limited to 100 and the second dropped.
    ASSERT_TRUE (saveUserPresets ({ userPreset ("Only reverb", { { "REVERB_MIX", 150.0 }, { "GATE_THRESH_DB", -20.0 } }) },
                                  userPresetsFile()));
    record (R"({"REVERB_MIX": 20, "COMP_AMOUNT": 33})",
            R"({"REVERB_MIX": 20, "COMP_AMOUNT": 33, "X_EXCITER": 40, "_source": "recorded", "_edited": true})");
    // A user preset is laid over the chain: IDs it lacks keep their values, the source is replaced
    // and the edited mark goes.
    panel->applyPreset (1001);
    EXPECT_EQ (chainSource (stored), "user:Only reverb");
    EXPECT_FALSE (stored.hasProperty ("_edited"));
    EXPECT_EQ ((double) stored["REVERB_MIX"], 100.0) << "made legal";
    EXPECT_EQ ((double) stored["COMP_AMOUNT"], 33.0);
    EXPECT_EQ ((double) stored["X_EXCITER"], 40.0);
    EXPECT_FALSE (stored.hasProperty ("GATE_THRESH_DB")) << "only the studio preset's IDs";
    // Three parameters and the source, so nothing else slipped in.
    EXPECT_EQ (stored.getDynamicObject()->getProperties().size(), 4);

    // Preset number 2 is index 1 for the processor, which counts from 0.
    panel->applyPreset (2);
    EXPECT_EQ (chainSource (stored), "mirel:Pop Ballad");
    std::map<juce::String, float> last; // a later entry for an ID wins
    for (const auto& entry : studioPresetParameters (rig->processor->getStudioPreset (1)))
        last[entry.id] = entry.value;
    // Makes sure the loop below has something to check, since an empty list would pass without
    // testing anything.
    ASSERT_GT (last.size(), 40u);
    // The chain holds values moved to the steps the parameters allow, so the expected ones are
    // snapped too. The fallback of -999 makes a missing ID fail.
    for (const auto& [id, value] : last)
        EXPECT_FLOAT_EQ (chainNumber (stored, id, -999.0f), panel->snapToParameter (id, value)) << id;
    EXPECT_EQ ((double) stored["X_EXCITER"], 40.0);
    EXPECT_EQ (undoSteps, 2);

    // One number below the first preset, the rest past the end of the built-in, user and online
    // ranges; only one user preset exists, so 1002 is already too high.
    for (const int gone : { 0, 18, 999, 1002, 2001, 5000 })
        panel->applyPreset (gone);
    EXPECT_EQ (undoSteps, 2) << "numbers without a preset apply nothing";
}
