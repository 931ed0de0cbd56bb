// The assistant in the program's main window: a turn against a chat service on 127.0.0.1, the
// messages and cards it leaves, the cards' buttons, and the failures and settings changes.
#include "ui/main/PluginEditor.h"

#include "AppSettings.h"
#include "ChatPeer.h"
#include "FreshEditorSettings.h"
#include "I18n.h"
#include "MessagePump.h"
#include "PluginProcessor.h"
#include "PrivateKeyring.h"
#include "XServerWithWindowManager.h"
#include "TempFolder.h"
#include "SyntheticMouse.h"
#include "assistant/AssistantSession.h"
#include "assistant/AssistantSettings.h"
#include "assistant/KeyStore.h"
#include "assistant/PatchApplier.h"
#include "assistant/ProviderCatalog.h"
#include "assistant/ProviderClient.h"
#include "assistant/ui/AssistantController.h"
#include "assistant/ui/AssistantPanel.h"
#include "assistant/ui/PatchCard.h"
#include "presets/BuiltinStudioPresets.h"
#include "presets/StudioPresets.h"
#include "PresetParameterLists.h"
#include "ProcessorHarness.h"
#include "dsp/ParamIDs.h"
#include "ui/StudioModal.h"

#include <gtest/gtest.h>

namespace
{
using Editor = LarimonAudioProcessorEditor;
using mireltest::ChatPeer;
using mireltest::TestWebServer;
using assistant::ApplyMode;
using assistant::AssistantController;
using assistant::ToolResult;
using assistant::TurnOutcome;
using assistant::ui::PatchCard;
using Kind = assistant::ui::AssistantPanel::ItemKind;
namespace chatreply = mireltest::chatreply;

// Builds the arguments of a propose_patch call as text. std::to_string writes six decimals, so {
// "EQ5_GAIN", -3.0 } becomes {"id": "EQ5_GAIN", "value": -3.000000}. IDs are not escaped and must
// hold no quotes or backslashes.
std::string patchJson (std::initializer_list<std::pair<const char*, double>> changes)
{
    std::string list;
    for (const auto& [id, value] : changes)
        list += std::string (list.empty() ? "" : ", ") + "{\"id\": \"" + id + "\", \"value\": " + std::to_string (value) + "}";
    return "{\"title\": \"Softer highs\", \"reason\": \"Asked for.\", \"changes\": [" + list + "]}";
}

// Tests either script replies on the peer and send a message, which exercises the whole turn, or
// hand a made-up TurnOutcome to the controller, which needs no server. Settings travel through the
// saved file, so a test calls configure() before open(), or reloadConnection() after it.
struct AssistantTurnsTest : ::testing::Test
{
    void SetUp() override
    {
        processor = mireltest::processorOnFreshSettings();
        configure (ApplyMode::confirm);
    }
    void TearDown() override
    {
        // The order matters: the editor refers to the processor, and both must be gone before the
        // peer, a member, is destroyed. The peer's complaints are read last, so those of the final
        // request count too.
        editor.reset();
        processor.reset();
        mireltest::runMessageLoopFor (10);
        EXPECT_TRUE (peer.violations().isEmpty()) << peer.violations().joinIntoString ("\n");
    }

    // The peer as the chosen provider, keyless as the user's own providers are.
    void configure (ApplyMode mode, ChatPeer* to = nullptr)
    {
        // Without a second argument the fixture's own peer is used; a test that switches providers
        // passes another one.
        auto provider = assistant::makeCustomProvider ("Peer", (to != nullptr ? *to : peer).baseUrl(), "m-1");
        assistant::Settings s;
        // The same ID has to appear as the chosen provider, in the list of custom providers and as
        // the key of the model, or the choice would point at nothing.
        s.provider = provider.id;
        s.customProviders = { provider };
        s.models[provider.id] = "m-1";
        s.mode = mode;
        // This only saves. A window already open keeps its client until reloadConnection() is
        // called.
        assistant::saveSettings (s);
    }

    // The controller returned belongs to the editor, so the reference dies with editor.reset() or
    // with another call of open().
    AssistantController& open()
    {
        editor = std::make_unique<Editor> (*processor, Editor::Context { true, false });
        editor->setSize (920, editor->getHeight());
        editor->showAssistantPanel (true);
        auto* c = editor->getAssistantController();
        EXPECT_NE (c, nullptr);
        return *c;
    }

    // Runs the message loop until the panel is idle, which covers the tool call and the request
    // that follows it. False means the turn was still running after 20 seconds. A message refused
    // at once leaves the panel idle and gives true, so callers check the items as well.
    bool send (AssistantController& c, const juce::String& text)
    {
        c.sendMessage (text);
        return mireltest::pumpUntil ([&c] { return ! c.getPanel().isBusy(); }, 20000);
    }

    // Gives the texts of one kind in the order of the chat, so the last entry is the newest.
    static juce::StringArray itemsOf (AssistantController& c, Kind kind)
    {
        juce::StringArray out;
        auto& list = c.getPanel().getChatList();
        for (int i = 0; i < list.getNumItems(); ++i)
            if (list.getItemKind (i) == kind)
                out.add (list.getItemText (i));
        return out;
    }

    // Reads the value in the parameter's own units, not the host's 0 to 1. The ID must exist,
    // because JUCE returns null for an unknown one.
    float value (const char* id) const { return processor->parameters.getRawParameterValue (id)->load(); }

    // Every change of the card reached (after) or left (before) the parameter tree.
    bool holds (const AssistantController::CardData& card, bool after, const std::map<juce::String, float>& before)
    {
        // Applied changes may take time to arrive, so the values are polled for up to three
        // seconds. With a target of 55.0, a reading of 54.9 is off by 0.1, more than the 0.001
        // allowed, and the wait goes on. The map must contain each ID of the card, since at()
        // throws for a missing one.
        return mireltest::pumpUntil ([&] {
            for (const auto& ch : card.changes)
                if (std::abs (value (ch.id.toRawUTF8()) - (after ? (float) ch.value : before.at (ch.id))) > 1.0e-3f)
                    return false;
            return true;
        }, 3000);
    }

    // IDs the parameter tree does not know are left out, so the map can be smaller than the list.
    std::map<juce::String, float> valuesOf (const juce::StringArray& ids) const
    {
        std::map<juce::String, float> out;
        for (const auto& id : ids)
            if (auto* v = processor->parameters.getRawParameterValue (id))
                out[id] = v->load();
        return out;
    }

    std::unique_ptr<LarimonAudioProcessor> processor;
    std::unique_ptr<Editor> editor;
    ChatPeer peer { ChatPeer::Dialect::openai, TestWebServer::Kind::http };
};

TEST_F (AssistantTurnsTest, AWholeExchangeAndTheSoundCardButtons)
{
    auto& c = open();
    auto* eq5 = processor->parameters.getParameter ("EQ5_GAIN");
    // The host interface takes 0 to 1, so 2.5 is converted first. The odd value lets the request
    // body below prove that it carries live values.
    eq5->setValueNotifyingHost (eq5->convertTo0to1 (2.5f));
    // Taken after the tweak: Undo has to bring back 2.5, not the parameter's default.
    const auto before = valuesOf ({ "EQ5_GAIN", "DEESS_AMOUNT" });

    // Of the five changes two can be accepted. GAIN and KEY exist but are closed to the assistant,
    // and SPARKLE does not exist, so both kinds of refusal appear on one card.
    peer.script (chatreply::openAiToolCall ("propose_patch", patchJson ({ { "EQ5_GAIN", -3.0 }, { "DEESS_AMOUNT", 55.0 }, { "GAIN", 6.0 },
                                                                          { "KEY", 2.0 }, { "SPARKLE", 1.0 } })));
    // A tool call is followed by a second request with its result, which this reply answers; the
    // replies are used in the order they are scripted.
    peer.script (chatreply::openAiText ("I took a little brightness off."));
    ASSERT_TRUE (send (c, "My voice sounds a bit harsh"));

    // The request carries the state of the live values last.
    const auto requests = peer.chatRequestsMade();
    // The first request is the one to look at: it was built before the patch came back.
    ASSERT_GE (requests.size(), 1u);
    const auto body = juce::JSON::parse (juce::String::fromUTF8 (requests[0].body.c_str()));
    const auto system = body["messages"][0]["content"].toString();
    ASSERT_TRUE (system.contains ("# Mirel state now\n"));
    // Cutting at the last heading leaves only the state block, even if the instructions before it
    // mention the same heading.
    const auto state = juce::JSON::parse (system.fromLastOccurrenceOf ("# Mirel state now\n", false, false));
    EXPECT_TRUE (state["sound"]["EQ5_GAIN"].toString().contains ("2.5")) << state["sound"]["EQ5_GAIN"].toString();
    EXPECT_TRUE (system.endsWithChar ('\n'));

    EXPECT_TRUE (itemsOf (c, Kind::assistant).contains ("I took a little brightness off."));
    EXPECT_TRUE (itemsOf (c, Kind::error).isEmpty()) << itemsOf (c, Kind::error).joinIntoString ("\n");
    ASSERT_EQ (c.getCards().size(), 1u);
    const auto& data = c.getCards()[0];
    auto& card = *data.card;
    // Five proposed changes less the three refused ones leave two rows.
    EXPECT_EQ (card.getContent().rows.size(), 2u);
    // Refused controls by the names the window gives them; an invented ID is never shown.
    EXPECT_TRUE (card.getContent().notes.contains ("Some changes named controls Mirel does not have; they were left out."));
    EXPECT_FALSE (card.getContent().notes.joinIntoString ("\n").contains ("SPARKLE"));
    EXPECT_TRUE (card.getContent().notes.joinIntoString ("\n").contains ("Not changed (the assistant may not touch these): Output, Key for Tune"))
        << card.getContent().notes.joinIntoString ("\n");
    EXPECT_TRUE (card.isButtonShown (PatchCard::applyButton));
    EXPECT_FALSE (card.isApplied());
    // In confirm mode a card is only an offer, so the value is compared exactly: nothing may have
    // moved it before Apply.
    EXPECT_EQ (value ("EQ5_GAIN"), before.at ("EQ5_GAIN"));

    // Apply, then A/B twice, then Undo, then Apply again.
    card.onApply();
    EXPECT_TRUE (holds (data, true, before));
    EXPECT_EQ (card.statusText(), "Changes applied");
    ASSERT_TRUE (card.isButtonShown (PatchCard::listenButton));
    // A copy, because applying again replaces the card's list and the two are compared at the end.
    const auto firstIds = data.changeIds;
    ASSERT_FALSE (firstIds.empty());

    // The button toggles: the first press goes back to the old values, the second returns to the
    // applied ones. The card counts as applied all the while.
    card.onListen();
    EXPECT_TRUE (card.isHearingBefore());
    EXPECT_TRUE (holds (data, false, before));
    card.onListen();
    EXPECT_FALSE (card.isHearingBefore());
    EXPECT_TRUE (holds (data, true, before));

    card.onUndo();
    EXPECT_TRUE (card.isUndone());
    EXPECT_EQ (card.statusText(), "Undone");
    EXPECT_TRUE (holds (data, false, before));
    EXPECT_EQ (card.buttonLabel (PatchCard::applyButton), "Apply again");

    card.onApply();
    EXPECT_TRUE (holds (data, true, before));
    // Undo used up the first change, so applying again has to record a new one, with its own ID to
    // undo by.
    EXPECT_NE (data.changeIds, firstIds);
    EXPECT_FALSE (card.isUndone());
}

// Preset-only outcomes and patches by apply mode and the live flag.
TEST_F (AssistantTurnsTest, DecisionTable)
{
    // One row of the table. For a patch the decision is given, and the rows show its meaning: 0
    // applies at once, 1 waits on the card, 2 is a suggestion without buttons. For a preset it is
    // ignored, and the outcome follows from the mode and the live flag.
    struct Case
    {
        ApplyMode mode;
        bool live, patch;
        int decision; // the session's for a patch
        bool buttons, appliedAtOnce;
    };
    // The second row of automatic presets is the telling one: the same mode that applies a preset
    // at once only offers it while live.
    const Case cases[] = {
        { ApplyMode::suggest, false, false, 0, false, false },  { ApplyMode::confirm, false, false, 0, true, false },
        { ApplyMode::automatic, false, false, 0, true, true },  { ApplyMode::automatic, true, false, 0, true, false },
        { ApplyMode::automatic, false, true, 0, true, true },   { ApplyMode::confirm, true, true, 1, true, false },
        { ApplyMode::suggest, false, true, 2, false, false },
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE (juce::String ((int) k.mode) + (k.live ? " live" : "") + (k.patch ? " patch" : " preset"));
        configure (k.mode);
        auto& c = open();
        // The outcome is made by hand and handed straight to the controller, so no row of the
        // table sends a request.
        TurnOutcome o;
        if (k.patch)
        {
            o.hasPatch = true;
            o.patch.kind = ToolResult::proposePatch;
            o.patch.ok = true;
            o.patch.level = 2;
            o.patch.accepted = { { "DEESS_AMOUNT", 40.0 } };
            o.patchDecision = k.decision;
        }
        else
        {
            o.hasPreset = true;
            o.preset.kind = ToolResult::loadStudioPreset;
            o.preset.ok = true;
            // A different preset from the one in the snapshot, so the card has a real change to
            // show.
            o.preset.name = builtinStudioPresets[3].name;
        }
        assistant::AppState snapshot;
        snapshot.live = k.live;
        snapshot.studio = builtinStudioPresets[0].name;
        c.onTurnOutcome (o, snapshot);

        ASSERT_EQ (c.getCards().size(), 1u);
        auto& card = *c.getCards()[0].card;
        // An applied card shows Undo where a waiting one shows Apply, so either of them counts as
        // having buttons.
        EXPECT_EQ (card.isButtonShown (PatchCard::applyButton) || card.isButtonShown (PatchCard::undoButton), k.buttons);
        EXPECT_EQ (card.isApplied(), k.appliedAtOnce);
        EXPECT_EQ (card.statusText(), k.appliedAtOnce ? "Changes applied" : "");
        // The note explains why there is nothing to press, so it must appear exactly when the
        // buttons do not.
        EXPECT_EQ (card.getContent().notes.contains (
                       "Suggestion only: change the mode in Settings > AI Assistant to apply it from here."),
                   ! k.buttons);
        EXPECT_EQ (card.getContent().chip, k.live ? "Live, smooth change" : "Sound");
        EXPECT_EQ (card.getContent().chipWarning, k.live);
        if (! k.patch)
        {
            ASSERT_EQ (card.getContent().rows.size(), 1u);
            EXPECT_EQ (card.getContent().rows[0].label, "Preset");
        }
        // Closed before the next row, because open() builds the new editor before it lets go of
        // the old one and two would exist at once.
        editor.reset();
    }
}

// While a recording runs the window's snapshot is live: even in automatic mode a patch waits on its card.
TEST_F (AssistantTurnsTest, ARecordingKeepsAnAutomaticPatchOnItsCard)
{
    configure (ApplyMode::automatic);
    auto& c = open();
    mireltest::ScopedTempFolder takes ("assistant-live");
    juce::String error;
    // A running recording is what makes the snapshot live here; nothing else in the test sets the
    // flag.
    ASSERT_TRUE (processor->recorder.start (48000.0, takes.folder, error, 0)) << error;
    const float deEsser = value ("DEESS_AMOUNT");

    // The target is relative to the present value, so the patch is a real change whatever the
    // default is.
    peer.script (chatreply::openAiToolCall ("propose_patch", patchJson ({ { "DEESS_AMOUNT", deEsser + 5.0 } })));
    peer.script (chatreply::openAiText ("Gently."));
    // The result is kept and checked only after stop(): a failed ASSERT leaves the function and
    // would leave the recorder running.
    const bool done = send (c, "My voice sounds a bit harsh");
    processor->recorder.stop();
    ASSERT_TRUE (done);

    ASSERT_EQ (c.getCards().size(), 1u);
    auto& card = *c.getCards()[0].card;
    EXPECT_EQ (card.getContent().chip, "Live, smooth change");
    EXPECT_TRUE (card.getContent().chipWarning);
    EXPECT_FALSE (card.isApplied());
    EXPECT_TRUE (card.isButtonShown (PatchCard::applyButton));
    EXPECT_EQ (value ("DEESS_AMOUNT"), deEsser);
}

TEST_F (AssistantTurnsTest, PresetAppliedAtOnceUndoesEveryDescribedParameter)
{
    configure (ApplyMode::automatic);
    auto& c = open();
    // All parameters described to the assistant are recorded, not just those a preset sets, so
    // that Undo is also caught disturbing an unrelated one.
    const auto& ids = c.getTools().params;
    juce::StringArray described;
    for (const auto& [id, d] : ids)
        described.add (id);
    const auto before = valuesOf (described);

    peer.script (chatreply::openAiToolCall ("load_studio_preset", "{\"name\": \"" + std::string (builtinStudioPresets[5].name) + "\"}"));
    peer.script (chatreply::openAiText ("Loaded."));
    ASSERT_TRUE (send (c, "Make me sound like a ballad"));
    ASSERT_EQ (c.getCards().size(), 1u);
    const auto& data = c.getCards()[0];
    EXPECT_TRUE (data.card->isApplied());
    // The parameter holds the row counted from 0, the same number as the index into the built-in
    // list.
    EXPECT_EQ ((int) value ("STUDIO_PRESET"), 5);
    // Without this check a preset that changed nothing would let the Undo test pass.
    EXPECT_NE (valuesOf (described), before);

    data.card->onUndo();
    // The values may still be moving after Undo; finishAll() settles what is left, so that the
    // comparison sees final values.
    mireltest::pumpFor (500);
    c.getApplier().finishAll();
    for (const auto& [id, v] : before)
        EXPECT_NEAR (value (id.toRawUTF8()), v, 1.0e-3f) << id;
}

// A preset card loads its preset even when the window already shows it (the fresh start's, then
// tweaked), and Apply again after Undo loads it once more.
TEST_F (AssistantTurnsTest, APresetCardLoadsThePresetTheWindowShows)
{
    configure (ApplyMode::automatic);
    auto& c = open();
    const auto& ids = studioPresetParameterIds();
    // The values a preset sets, read from a processor that loaded it.
    const auto presetValues = [this] (int row) {
        // The expected values come from a second processor that really loaded the preset, so they
        // include whatever the parameters do to a value when it is set. applyPresetByIndex counts
        // from 1, hence row 0 is passed as 1.
        auto reference = ProcessorHarness::make();
        studiopresets::applyPresetByIndex (*reference, row + 1, {});
        std::map<juce::String, float> out;
        for (const auto& entry : studioPresetParameters (processor->getStudioPreset (row)))
            if (auto* v = reference->parameters.getRawParameterValue (entry.id))
                out[entry.id] = v->load();
        return out;
    };
    const auto expectPreset = [&] (int row, const char* how) {
        SCOPED_TRACE (how);
        // Settled first, since a value read while it still moves would miss the 0.001 tolerance.
        c.getApplier().finishAll();
        EXPECT_EQ ((int) value ("STUDIO_PRESET"), row);
        for (const auto& [id, v] : presetValues (row))
            EXPECT_NEAR (value (id.toRawUTF8()), v, 1.0e-3f) << id;
    };
    const auto tweak = [&] {
        // Each value jumps to the other half of its range: 0.49 goes to 0.8 and 0.5 to 0.2, a step
        // of at least 0.3. The preset parameter is left alone, so the window goes on showing the
        // preset whose values no longer hold.
        for (const auto& id : ids)
            if (auto* p = processor->parameters.getParameter (id); p != nullptr && id != ParamIDs::STUDIO_PRESET)
                p->setValueNotifyingHost (p->getValue() < 0.5f ? 0.8f : 0.2f);
    };
    const auto presetOutcome = [] (int row) {
        TurnOutcome o;
        o.hasPreset = true;
        o.preset.kind = ToolResult::loadStudioPreset;
        o.preset.ok = true;
        o.preset.name = builtinStudioPresets[(size_t) row].name;
        return o;
    };
    // The combo's IDs start at 1, so this is row 0, the preset the first card will ask for again.
    ASSERT_EQ (editor->getPresetCombo().getSelectedId(), 1);
    // An empty or nearly empty map would let the loop in expectPreset pass without comparing much.
    ASSERT_GE (presetValues (0).size(), 12u);
    tweak();
    assistant::AppState snapshot;
    snapshot.studio = builtinStudioPresets[0].name;
    // The snapshot names the very preset the outcome asks for. Treating that as nothing to do
    // would leave the tweaked values in place.
    c.onTurnOutcome (presetOutcome (0), snapshot);
    ASSERT_EQ (c.getCards().size(), 1u);
    EXPECT_TRUE (c.getCards()[0].card->isApplied());
    expectPreset (0, "the preset shown");

    c.onTurnOutcome (presetOutcome (5), snapshot);
    ASSERT_EQ (c.getCards().size(), 2u);
    auto& card = *c.getCards()[1].card;
    expectPreset (5, "another preset");
    card.onUndo();
    c.getApplier().finishAll();
    // Moves the values away again, so that Apply again can only pass by loading the preset in
    // full.
    tweak();
    card.onApply();
    expectPreset (5, "apply again after undo");
}

// A card with a preset, a speaker profile and changes of the preset's own parameters: Undo
// takes back the changes, the profile and the preset, and every described value is as before.
TEST_F (AssistantTurnsTest, UndoOfPresetProfileAndChangesTogether)
{
    configure (ApplyMode::automatic);
    auto& c = open();
    juce::StringArray described;
    for (const auto& [id, d] : c.getTools().params)
        described.add (id);
    const auto before = valuesOf (described);

    // The three parts arrive in one outcome and must end up on a single card.
    TurnOutcome o;
    o.hasPreset = true;
    o.preset.kind = ToolResult::loadStudioPreset;
    o.preset.ok = true;
    o.preset.name = builtinStudioPresets[2].name;
    o.hasProfile = true;
    o.profile.kind = ToolResult::loadMusicProfile;
    o.profile.ok = true;
    o.profile.name = c.getCallbacks().musicProfileKeys[1];
    o.hasPatch = true;
    o.patch.kind = ToolResult::proposePatch;
    o.patch.ok = true;
    o.patch.level = 2;
    // The preset may set these as well. The patch therefore has to go on top of it, or the -4.0
    // expected below would be overwritten.
    o.patch.accepted = { { "EQ5_GAIN", -4.0 }, { "REVERB_MIX", 12.0 } };
    o.patchDecision = 0;
    assistant::AppState snapshot;
    snapshot.studio = builtinStudioPresets[0].name;
    c.onTurnOutcome (o, snapshot);

    ASSERT_EQ (c.getCards().size(), 1u);
    const auto& data = c.getCards()[0];
    // One change each for the preset, the profile and the patch; a single Undo has to take back
    // all three.
    EXPECT_EQ (data.changeIds.size(), 3u);
    EXPECT_EQ (data.card->getContent().rows[0].label, "Preset");
    EXPECT_EQ (data.card->getContent().rows[1].label, "Speaker profile");
    EXPECT_EQ (data.card->getContent().rows[1].before, "None");
    c.getApplier().finishAll();
    EXPECT_NEAR (value ("EQ5_GAIN"), -4.0f, 1.0e-3f);

    // The order of the steps back matters, as the changes overlap: with the preset restored before
    // the patch, a value of the preset could be what remains.
    data.card->onUndo();
    c.getApplier().finishAll();
    EXPECT_TRUE (data.card->isUndone());
    for (const auto& [id, v] : before)
        EXPECT_NEAR (value (id.toRawUTF8()), v, 1.0e-3f) << id;
}

// The chips, the note and the greeting follow a change of language at once, and back.
TEST_F (AssistantTurnsTest, TheWelcomeFollowsTheLanguage)
{
    // Set before the window opens, so the welcome is first built in Vietnamese and the later
    // switches have to change texts already shown.
    i18n::setLanguage (false);
    auto& c = open();
    // Reads the panel anew on each call: first the chips, then the notes, then the assistant's
    // messages. The list of expected texts follows the same order.
    const auto texts = [&c] {
        auto all = c.getPanel().getQuickPrompts();
        all.addArray (itemsOf (c, Kind::note));
        all.addArray (itemsOf (c, Kind::assistant));
        return all;
    };
    const juce::StringArray english { "My voice sounds a bit harsh", "Less reverb", "My voice sounds thin",
                                      "The assistant only reads Mirel's settings. Sound changes are always shown first for you to approve.",
                                      "Hello. Describe the voice you want or what you do not like yet, and I will suggest how to set Mirel." };
    juce::StringArray vietnamese;
    // The English text is the key of the translation. This works only while Vietnamese is the
    // current language, so it comes before the first switch.
    for (const auto& t : english)
        vietnamese.add (TRANS (t));
    // If the translations were missing both lists would be equal, and the comparisons below would
    // prove nothing.
    ASSERT_NE (vietnamese, english);
    EXPECT_EQ (texts(), vietnamese);
    i18n::setLanguage (true);
    EXPECT_EQ (texts(), english);
    i18n::setLanguage (false);
    EXPECT_EQ (texts(), vietnamese);
    // The language is shared by the whole process, and other tests compare English texts.
    i18n::setLanguage (true);
}

TEST_F (AssistantTurnsTest, OtherToolResults)
{
    // Starting in Vietnamese makes the switch to English a real change, and gives Undo something
    // to go back to.
    i18n::setLanguage (false);
    auto& c = open();

    peer.script (chatreply::openAiToolCall ("set_ui", "{\"language\": \"en\"}"));
    peer.script (chatreply::openAiText ("Done."));
    ASSERT_TRUE (send (c, "English please"));
    EXPECT_TRUE (i18n::instance().english.load());
    auto& list = c.getPanel().getChatList();
    PatchCard* look = nullptr;
    // The appearance card is looked up in the chat list by the kind of its content; the last match
    // wins.
    for (int i = 0; i < list.getNumItems(); ++i)
        if (auto* card = list.getItemCard (i); card != nullptr && card->getContent().kind == assistant::ui::CardContent::Kind::appearance)
            look = card;
    ASSERT_NE (look, nullptr);
    ASSERT_EQ (look->getContent().rows.size(), 1u);
    EXPECT_EQ (look->getContent().rows[0].after, "English");
    look->onUndo();
    EXPECT_FALSE (i18n::instance().english.load());
    EXPECT_TRUE (look->isUndone());
    // Undo went back to Vietnamese, while the notes checked below are in English.
    i18n::setLanguage (true);

    peer.script (chatreply::openAiToolCall ("open_page", "{\"page\": \"eq_music\"}"));
    peer.script (chatreply::openAiText ("There it is."));
    ASSERT_TRUE (send (c, "Show me the music EQ"));
    EXPECT_NE (editor->getModal().getContent(), nullptr);
    // The page opens in the modal, and the state property shows that its music tab was the one
    // chosen.
    EXPECT_EQ (processor->parameters.state.getProperty ("eqLastTab").toString(), "music");

    // A tool that does not exist must not end the turn with an error: the note appears and the
    // second reply is still fetched.
    peer.script (chatreply::openAiToolCall ("make_coffee", "{}"));
    peer.script (chatreply::openAiText ("Sorry."));
    ASSERT_TRUE (send (c, "Coffee"));
    EXPECT_TRUE (itemsOf (c, Kind::note).contains (
        "Mirel has no tool for that. The assistant can adjust the sound and the look, and open pages for you."));

    // Three tool calls with no closing text are enough for the turn to give up with a note. Should
    // it be allowed more rounds, this loop has to script more replies.
    for (int i = 0; i < 3; ++i)
        peer.script (chatreply::openAiToolCall ("open_page", "{\"page\": \"tune\"}"));
    ASSERT_TRUE (send (c, "Keep going"));
    EXPECT_TRUE (itemsOf (c, Kind::note).contains ("The assistant did not finish. Try asking for one thing at a time."));
}

TEST_F (AssistantTurnsTest, ErrorsAndSettings)
{
    auto& c = open();
    // The server's refusal has to become the fixed advice about the key, and the panel has to be
    // idle again, or send() would time out.
    peer.script (chatreply::openAiError (401, "bad key"));
    ASSERT_TRUE (send (c, "Hello"));
    EXPECT_TRUE (itemsOf (c, Kind::error).contains ("The API key was refused. Check it in Settings > AI Assistant."));

    // Two quick sends: one turn, one text.
    peer.script (chatreply::delayed (chatreply::openAiText ("One."), 300));
    // Counted from here, because the refused turn above has already reached the peer.
    const size_t requestsBefore = peer.chatRequests();
    c.sendMessage ("first");
    // The delayed reply keeps the first turn running, so this message meets a busy panel and is
    // dropped: one more request and no second user item.
    c.sendMessage ("second");
    ASSERT_TRUE (mireltest::pumpUntil ([&c] { return ! c.getPanel().isBusy(); }, 20000));
    EXPECT_EQ (peer.chatRequests(), requestsBefore + 1);
    EXPECT_TRUE (itemsOf (c, Kind::user).contains ("first"));
    EXPECT_FALSE (itemsOf (c, Kind::user).contains ("second"));

    // A settings change during a turn: nothing of it shows, and the next turn goes to the new client.
    ChatPeer other (ChatPeer::Dialect::openai, TestWebServer::Kind::http);
    peer.script (chatreply::hang());
    c.sendMessage ("slow");
    // "first" brought the count to requestsBefore + 1, so anything above that means the slow
    // request has arrived. Reloading earlier could cancel a turn that had not been sent yet.
    ASSERT_TRUE (mireltest::pumpUntil ([this, requestsBefore] { return peer.chatRequests() > requestsBefore + 1; }, 5000));
    // The thinking mark is the last item, so the count less one is both its index and the number
    // expected once it is gone. With 8 items that is 7, and the mark sits at index 7.
    const int itemsBefore = c.getPanel().getChatList().getNumItems() - 1; // less the thinking mark
    ASSERT_EQ (c.getPanel().getChatList().getItemKind (itemsBefore), Kind::thinking);
    configure (ApplyMode::confirm, &other);
    c.reloadConnection();
    EXPECT_FALSE (c.getPanel().isBusy());
    // Gives a late callback of the dropped turn the chance to add something, which the unchanged
    // count then rules out.
    mireltest::pumpFor (200);
    EXPECT_EQ (c.getPanel().getChatList().getNumItems(), itemsBefore);
    other.script (chatreply::openAiText ("From the other one."));
    ASSERT_TRUE (send (c, "again"));
    EXPECT_EQ (other.chatRequests(), 1u);
    EXPECT_TRUE (itemsOf (c, Kind::assistant).contains ("From the other one."));
    EXPECT_TRUE (other.violations().isEmpty());

    // A model the provider replaced: the note, and the settings keep the new model.
    TurnOutcome o;
    o.modelBefore = "m-1";
    o.modelAfter = "m-2";
    // A cancelled turn adds no error item of its own, so exactly one new item, the note about the
    // model, is expected.
    o.error.kind = assistant::ProviderErrorKind::cancelled;
    const int itemsThen = c.getPanel().getChatList().getNumItems();
    c.onTurnOutcome (o, {});
    EXPECT_EQ (c.getPanel().getChatList().getNumItems(), itemsThen + 1);
    EXPECT_TRUE (itemsOf (c, Kind::note).contains ("m-1 is no longer available. Mirel switched to m-2."));
    // Read back from storage, so this shows that the new model was saved and not merely used by
    // the open window.
    const auto saved = assistant::loadSettings();
    EXPECT_EQ (saved.models.at (c.getClient()->provider().id), "m-2");
}

// A server that never answers: the send button is a Stop button, which ends the request at once
// and says nothing changed; a message typed meanwhile stays in the box.
TEST_F (AssistantTurnsTest, StopEndsATurnTheServerNeverAnswers)
{
    // In automatic mode a patch would be applied without a click, so an unchanged value after the
    // stop says more than it would in confirm mode.
    configure (ApplyMode::automatic);
    auto& c = open();
    auto& panel = c.getPanel();
    const auto before = valuesOf ({ "EQ5_GAIN" });
    peer.script (chatreply::hang());
    c.sendMessage ("Brighter please");
    // Waits until the server holds the request, so that Stop ends one in flight.
    ASSERT_TRUE (mireltest::pumpUntil ([this] { return peer.chatRequests() == 1; }, 5000));
    ASSERT_TRUE (panel.isBusy());
    panel.getInputBox().setText ("and less reverb", false);
    const auto started = juce::Time::getMillisecondCounter();
    // Goes straight to the panel's own mouse handler at the middle of the send button. No messages
    // are run before the checks that follow, so the stop must be complete when this call returns.
    panel.mouseUp (mireltest::mouseEventAt (panel, panel.getSendBounds().getCentre().toFloat()));
    EXPECT_FALSE (panel.isBusy());
    // A generous limit: it tells an immediate stop from one that waits for the request to time
    // out.
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, 5000u);
    EXPECT_FALSE (c.getSession()->isBusy());
    EXPECT_TRUE (itemsOf (c, Kind::note).contains ("Stopped. Nothing was changed."));
    EXPECT_EQ (panel.getInputBox().getText(), "and less reverb");
    // Anything the stopped turn still delivers would arrive now and show up as a card or a changed
    // value.
    mireltest::pumpFor (200);
    EXPECT_TRUE (c.getCards().empty());
    EXPECT_EQ (valuesOf ({ "EQ5_GAIN" }), before);

    // The next message goes out as usual.
    peer.script (chatreply::openAiText ("Here."));
    ASSERT_TRUE (send (c, "again"));
    EXPECT_TRUE (itemsOf (c, Kind::assistant).contains ("Here."));
}

TEST_F (AssistantTurnsTest, WithoutAKeyTheSetupCardAndNothingSent)
{
    assistant::Settings s; // a provider that needs a key, and none stored
    // Replaces the keyless peer that SetUp saved; the window then opens without a usable
    // connection.
    assistant::saveSettings (s);
    auto& c = open();
    ASSERT_NE (c.getSetupCard(), nullptr);
    // No waiting is needed: the message is refused before any request, and the error is in the
    // chat when the call returns.
    c.sendMessage ("Hello");
    EXPECT_TRUE (itemsOf (c, Kind::error).contains ("Add your API key in Settings > AI Assistant."));
    ASSERT_NE (c.getSetupCard(), nullptr);
    // The refused message must leave the one setup card that opening the panel made, not add a
    // second.
    int setupCards = 0;
    auto& list = c.getPanel().getChatList();
    for (int i = 0; i < list.getNumItems(); ++i)
        if (auto* card = list.getItemCard (i); card != nullptr && card->getContent().kind == assistant::ui::CardContent::Kind::setup)
            ++setupCards;
    EXPECT_EQ (setupCards, 1);
    EXPECT_FALSE (c.getPanel().isBusy());
    EXPECT_EQ (peer.chatRequests(), 0u);

    // Connected later: the card goes, with the note.
    configure (ApplyMode::confirm);
    c.reloadConnection();
    EXPECT_EQ (c.getSetupCard(), nullptr);
    EXPECT_TRUE (itemsOf (c, Kind::note).contains ("Connected: Peer, m-1. Describe the voice you want."));
}

// A key saved through the user's Secret Service: the next reload connects and the setup card goes.
TEST_F (AssistantTurnsTest, AKeyInTheKeyringConnects)
{
    if (! mireltest::PrivateKeyring::isInstalled())
        GTEST_SKIP() << "dbus-daemon or gnome-keyring-daemon is not installed";
    // Started before the window opens, so that looking for a key finds this empty keyring.
    mireltest::PrivateKeyring keyring;
    juce::String error;
    ASSERT_TRUE (keyring.start (error)) << error;
    assistant::Settings s;
    assistant::saveSettings (s);
    auto& c = open();
    ASSERT_NE (c.getSetupCard(), nullptr);
    juce::String missing;
    // When the answer is no, the argument names what is lacking.
    EXPECT_FALSE (c.isReady (missing));
    EXPECT_EQ (missing, "apiKey");

    const juce::String key = "AIza-test-key-0123456789";
    // Stored under the same provider ID as the saved settings, since that is the one the
    // controller will look up.
    ASSERT_TRUE (assistant::setKey (s.provider, key));
    c.reloadConnection();
    EXPECT_TRUE (c.isReady (missing)) << missing;
    EXPECT_EQ (c.getSetupCard(), nullptr);
    const auto notes = itemsOf (c, Kind::note);
    // For an index outside the array JUCE gives an empty string, so with no notes this fails as a
    // check and does not crash.
    EXPECT_TRUE (notes[notes.size() - 1].startsWith ("Connected: " + c.getClient()->provider().name + ", "))
        << notes.joinIntoString ("\n");
    auto& list = c.getPanel().getChatList();
    // The key itself must not turn up in any item of the chat, whatever its kind.
    for (int i = 0; i < list.getNumItems(); ++i)
        EXPECT_FALSE (list.getItemText (i).contains (key));
    // Removed while the private keyring is still running.
    assistant::deleteKey (s.provider);
}

// Changes that fell out of the applier's history: the card says so and keeps its applied state.
TEST_F (AssistantTurnsTest, UndoOfACardTooOldToUndo)
{
    auto& c = open();
    // The loop runs once more than the history holds. With a depth of 3, i would go from 0 to 3
    // and make four cards, and the change of the first would have dropped out.
    for (int i = 0; i <= (int) assistant::PatchApplier::undoDepth; ++i)
    {
        TurnOutcome o;
        o.hasPatch = true;
        o.patch.kind = ToolResult::proposePatch;
        o.patch.ok = true;
        o.patch.level = 2;
        // Each turn has another value, so none of the changes is empty.
        o.patch.accepted = { { "DEESS_AMOUNT", 10.0 + i } };
        // The decision rules here, not the saved mode: these patches are applied at once although
        // SetUp chose confirm.
        o.patchDecision = 0;
        c.onTurnOutcome (o, {});
    }
    ASSERT_EQ (c.getCards().size(), assistant::PatchApplier::undoDepth + 1);
    auto& oldest = *c.getCards()[0].card;
    ASSERT_TRUE (oldest.isApplied());
    // Without this the value could still be moving, and the comparison after the refused Undo
    // would fail for the wrong reason.
    c.getApplier().finishAll();
    const float now = value ("DEESS_AMOUNT");
    oldest.onUndo();
    EXPECT_FALSE (oldest.isUndone());
    EXPECT_EQ (oldest.statusText(), "Changes applied");
    // The button goes too, so the user is not offered an Undo that cannot work.
    EXPECT_FALSE (oldest.isButtonShown (PatchCard::undoButton));
    EXPECT_TRUE (oldest.getContent().notes.contains ("This change is too old to undo."));
    EXPECT_EQ (value ("DEESS_AMOUNT"), now);

    // The newest still undoes, and only it offers A/B.
    auto& newest = *c.getCards().back().card;
    EXPECT_TRUE (newest.isListenAvailable());
    // The second card is still within the history, but later changes lie on top of it, so it does
    // not offer the comparison.
    EXPECT_FALSE (c.getCards()[1].card->isListenAvailable());
    newest.onUndo();
    EXPECT_TRUE (newest.isUndone());
}
} // namespace

// Real input under openbox: Return in the input box sends, a click on the card's Apply applies.
TEST_F (AssistantTurnsTest, SendAndApplyThroughTheScreen)
{
    // Keyboard focus on a real window depends on a window manager, so without one the test is
    // skipped rather than failed.
    if (! xserver.hasWindowManager())
        GTEST_SKIP() << xserver.problem();
    editor = std::make_unique<Editor> (*processor, Editor::Context { true, false });
    editor->setSize (920, editor->getHeight());
    // The window is put on the screen before the panel opens, which open() does not do; a
    // component off the desktop cannot take the keyboard focus.
    editor->addToDesktop (0);
    editor->setVisible (true);
    editor->toFront (true);
    mireltest::runMessageLoopFor (300);
    editor->showAssistantPanel (true);
    auto& c = *editor->getAssistantController();
    mireltest::runMessageLoopFor (200);
    const auto before = valuesOf ({ "DEESS_AMOUNT" });

    peer.script (chatreply::openAiToolCall ("propose_patch", patchJson ({ { "DEESS_AMOUNT", before.at ("DEESS_AMOUNT") + 5.0 } })));
    peer.script (chatreply::openAiText ("Softer S sounds."));
    auto& input = c.getPanel().getInputBox();
    // The key goes to whatever has the focus, so pressing Return before the input box has it would
    // lose the message.
    ASSERT_TRUE (mireltest::runMessageLoopUntil ([&input] { return input.hasKeyboardFocus (true); }, 2000));
    // Only Return is typed for real; the text is set directly.
    input.setText ("My voice sounds a bit harsh");
    xserver.tapKey (0xff0d); // Return
    // Both conditions are needed: the card may be there while the turn is still waiting for its
    // closing text.
    ASSERT_TRUE (mireltest::runMessageLoopUntil ([&c] { return c.getCards().size() == 1 && ! c.getPanel().isBusy(); }, 20000));
    EXPECT_TRUE (itemsOf (c, Kind::user).contains ("My voice sounds a bit harsh"));

    const auto& data = c.getCards()[0];
    mireltest::runMessageLoopFor (300); // the list scrolls to its end
    // Screen coordinates are taken after the list has come to rest, or the click would land where
    // the button used to be.
    const auto target = data.card->localPointToGlobal (data.card->getButtonBounds (PatchCard::applyButton).getCentre());
    xserver.moveMouse (target.x, target.y);
    // The pauses let the window handle the move, the press and the release as separate events.
    mireltest::runMessageLoopFor (60);
    xserver.setMouseButtonDown (true);
    mireltest::runMessageLoopFor (60);
    xserver.setMouseButtonDown (false);
    // The click travels through the X server and comes back as an event, so the result is waited
    // for.
    ASSERT_TRUE (mireltest::runMessageLoopUntil ([&data] { return data.card->isApplied(); }, 2000));
    EXPECT_TRUE (holds (data, true, before));
}
