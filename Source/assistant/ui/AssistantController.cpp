/*
 * Turns the user's text into an assistant turn, and a finished turn into chat messages, cards and
 * changes to the sound or the look. sendMessage takes a snapshot of the settings and starts the
 * session; the result returns through onTurnOutcome, which builds sound cards and passes look
 * changes to the applier. Sound cards are kept in a vector and addressed by index, and their
 * buttons lead to applyCard, undoCard and listenCard. The panel owns the card components, so the
 * raw pointers held here are valid only while the panel keeps those items.
 */
#include "assistant/ui/AssistantController.h"

#include "ModernLookAndFeel.h"
#include "assistant/AssistantSession.h"
#include "assistant/HttpTransport.h"
#include "assistant/KeyStore.h"
#include "assistant/ParameterDisplayName.h"
#include "assistant/ParameterValueText.h"
#include "assistant/PatchApplier.h"
#include "assistant/ProviderCatalog.h"
#include "assistant/ProviderClient.h"
#include "assistant/ProviderErrorText.h"
#include "assistant/ui/AssistantPanel.h"
#include "assistant/ui/PatchCard.h"

namespace assistant
{
namespace
{
using ui::AssistantPanel;
using ui::CardContent;
using Kind = AssistantPanel::ItemKind;

// Anything other than "normal" and "large" gets the extra large label, so a new size key needs its
// own branch here.
juce::String textSizeLabel (const juce::String& size)
{
    if (size == "normal")
        return TRANS ("Normal text");
    return size == "large" ? TRANS ("Large text") : TRANS ("Extra large text");
}

// Both names are left untranslated, so a user finds their own language whatever the window
// currently shows. Codes other than "vi" come out as English.
juce::String languageLabel (const juce::String& code)
{
    return code == "vi" ? juce::String::fromUTF8 ("Ti\xe1\xba\xbfng Vi\xe1\xbb\x87t") : juce::String ("English");
}

// Builds the list afresh on every call, so TRANS picks the language in force; languageChanged
// relies on that when it sets the prompts again.
juce::StringArray quickPrompts()
{
    return { TRANS ("My voice sounds a bit harsh"), TRANS ("Less reverb"), TRANS ("My voice sounds thin") };
}

// A function rather than a constant because it is also handed to the panel as the text source that
// is called again after a language change.
juce::String welcomeNote()
{
    return TRANS ("The assistant only reads Mirel's settings. Sound changes are always shown first for you to approve.");
}

juce::String greeting()
{
    return TRANS ("Hello. Describe the voice you want or what you do not like yet, and I will suggest how to set Mirel.");
}

// Tells whether the applier can still take a change back: an ID that is no longer in its history
// has nothing left to undo.
bool isHeld (const PatchApplier& applier, int id)
{
    for (const auto& e : applier.getHistory())
        if (e.id == id)
            return true;
    return false;
}
} // namespace

// The order in the body matters: the tool descriptions must be complete before reloadConnection
// creates a session with them, and the panel must exist because reloadConnection writes its
// connection label. The arguments have been moved from by then, so the body reads the members
// instead.
AssistantController::AssistantController (ModernLookAndFeel& lf, juce::AudioProcessorValueTreeState& tree,
                                          juce::StringArray sound, juce::StringArray presets, juce::StringArray themes,
                                          Callbacks hooks, UiHost* uiHost)
    : lookAndFeel (lf),
      parameters (tree),
      callbacks (std::move (hooks)),
      host (uiHost),
      soundIds (std::move (sound)),
      presetNames (std::move (presets)),
      themeKeys (std::move (themes))
{
    // These IDs serve three purposes: they are described to the model, read into each turn's
    // snapshot, and covered by the undo step when a studio preset is loaded.
    describedIds = soundIds;
    describedIds.addArray (extraSoundParameters());
    describedIds.addArray (levelParameters());
    describedIds.addArray (musicParameters());
    tools.params = buildParamDescriptions (parameters, describedIds);
    tools.soundIds = soundIds;
    tools.studioPresets = presetNames;
    tools.themeKeys = themeKeys;
    tools.musicProfiles = callbacks.musicProfileKeys;

    applier = std::make_unique<PatchApplier> (parameters, host);

    panel = std::make_unique<AssistantPanel> (lookAndFeel);
    panel->onSend = [this] (const juce::String& text) { sendMessage (text); };
    panel->onStop = [this] { stopTurn(); };
    panel->onClose = [this] {
        if (callbacks.closePanel)
            callbacks.closePanel();
    };
    panel->onSettings = [this] {
        if (callbacks.openAssistantSettings)
            callbacks.openAssistantSettings();
    };
    panel->setQuickPrompts (quickPrompts());

    reloadConnection();
    // Registered last, since languageChanged uses the panel without checking that it exists.
    i18n::addListener (this);
}

// Language changes are cut off first so that none arrives during teardown. The session goes before
// the panel because its turn callback writes to the panel, the card pointers are dropped before
// the panel destroys the cards, and the applier goes last because the buttons on those cards call
// it.
AssistantController::~AssistantController()
{
    i18n::removeListener (this);
    session.reset();
    cards.clear();
    setupCard = nullptr;
    panel.reset();
    applier.reset();
}

ui::AssistantPanel& AssistantController::getPanel() { return *panel; }

juce::String AssistantController::providerName() const
{
    return client != nullptr ? client->provider().name : juce::String();
}

// Safe to call repeatedly: an existing session is kept and only its client is swapped, while the
// first usable client creates the session. It also returns the panel to idle and, once the
// settings are complete, replaces the setup card with a note.
void AssistantController::reloadConnection()
{
    settings = loadSettings();
    const auto providers = allProviders (settings.customProviders);
    // Points into the local provider list, so it must not be kept beyond this function. A stored
    // provider ID that matches nothing falls back to the first entry; with an empty list it stays
    // null and no client is made.
    const ProviderInfo* chosen = nullptr;
    for (const auto& p : providers)
        if (p.id == settings.provider)
            chosen = &p;
    if (chosen == nullptr && ! providers.empty())
        chosen = &providers.front();

    client = chosen != nullptr ? ProviderClient::make (*chosen, modelFor (settings, *chosen), getKey (chosen->id),
                                                       std::make_shared<JuceHttpTransport>())
                               : nullptr;
    // Without a client the session keeps the one it had.
    if (client != nullptr)
    {
        if (session != nullptr)
            session->setClient (client);
        else
            session = std::make_unique<AssistantSession> (client, tools);
    }

    juce::String missing;
    const bool ready = isReady (missing);
    panel->setConnection (client != nullptr ? client->model() : juce::String(), ready);
    panel->setBusy (false);

    if (ready && setupCard != nullptr)
    {
        removeSetupCard();
        // The name and model are captured by value, so when the panel calls this again after a
        // language change the note still names the connection it was written for, even if the
        // client has been replaced since.
        const auto connected = [name = client->provider().name, model = client->model()] {
            return TRANS ("Connected: %provider%, %model%. Describe the voice you want.")
                .replace ("%provider%", name)
                .replace ("%model%", model);
        };
        panel->addMessage (Kind::note, connected(), connected);
    }
}

// The welcome, the greeting and the setup check run once per controller; opening the panel again
// just moves the keyboard focus to the input.
void AssistantController::panelOpened()
{
    if (! welcomed)
    {
        welcomed = true;
        panel->addMessage (Kind::note, welcomeNote(), welcomeNote);
        panel->addAssistantMessage (greeting(), greeting);
        juce::String missing;
        if (! isReady (missing))
            showSetupCard();
    }
    panel->focusInput();
}

// Asks the client to check its settings and reports the outcome in missingField: "provider"
// without a client, the check's message when something is missing, and an empty string when ready.
bool AssistantController::isReady (juce::String& missingField) const
{
    if (client == nullptr)
    {
        missingField = "provider";
        return false;
    }
    const auto check = client->checkSettings();
    missingField = check.kind == ProviderErrorKind::none ? juce::String() : check.message;
    return check.kind == ProviderErrorKind::none;
}

// The setup card is built from strings that are already translated, so it is made anew rather than
// refreshed, which also moves it to the end of the chat.
void AssistantController::languageChanged()
{
    panel->setQuickPrompts (quickPrompts());
    panel->retranslate();
    if (setupCard != nullptr)
        showSetupCard();
}

// Removing the old card first keeps at most one setup card in the chat. It is not entered in the
// cards vector, so the indices of the sound cards are unaffected.
void AssistantController::showSetupCard()
{
    removeSetupCard();
    CardContent c;
    c.kind = CardContent::Kind::setup;
    c.title = TRANS ("Connect an AI provider first");
    c.notes.add (TRANS ("Choose a provider (Gemini has a free tier), paste your API key and pick a model. The key stays on this computer."));
    c.actionLabel = TRANS ("Open Settings > AI Assistant");
    setupCard = &panel->addCard (std::move (c));
    setupCard->onAction = [this] {
        if (callbacks.openAssistantSettings)
            callbacks.openAssistantSettings();
    };
}

void AssistantController::removeSetupCard()
{
    if (setupCard == nullptr)
        return;
    // The member is cleared before the panel destroys the card, so nothing reached during the
    // removal can find a dangling pointer in setupCard.
    auto* card = setupCard;
    setupCard = nullptr;
    panel->removeCard (*card);
}

// Does nothing without a session or while a turn runs. The user's text enters the chat before the
// settings are checked, so an error about a missing setting appears beneath the message that
// caused it.
void AssistantController::sendMessage (const juce::String& text)
{
    if (session == nullptr || session->isBusy() || panel->isBusy())
        return;
    panel->addMessage (Kind::user, text);

    juce::String missing;
    if (! isReady (missing))
    {
        panel->addMessage (Kind::error, providerErrorText ({ ProviderErrorKind::missingSetting, 0, missing }, providerName()));
        showSetupCard();
        return;
    }

    // Runs before the parameter values are read, so the snapshot describes the state the applier
    // leaves behind after finishing.
    applier->finishAll();
    auto snapshot = callbacks.makeAppState ? callbacks.makeAppState() : AppState();
    if (callbacks.studioPresetLabel)
        for (const auto& name : presetNames)
        {
            const auto label = callbacks.studioPresetLabel (name);
            // Only labels that differ from the stored name are passed on; a preset shown under its
            // own name needs no entry.
            if (label != name)
                snapshot.presetNameLabels[name] = label;
        }
    // Whatever the hook put in params is dropped and refilled from the parameter tree, so the
    // values in the snapshot belong to the described IDs alone.
    snapshot.params.clear();
    const auto values = PatchApplier::snapshotValues (parameters, describedIds);
    for (const auto& v : values)
        snapshot.params[v.name.toString()] = (double) v.value;
    if (callbacks.musicProfileLabel)
        for (const auto& key : callbacks.musicProfileKeys)
            snapshot.musicProfileLabels[key] = callbacks.musicProfileLabel (key);

    panel->setBusy (true);
    // The snapshot is captured by value: the cards built at the end of the turn show as "before"
    // what the model was told at its start, even if the user moved a control meanwhile. Busy is
    // cleared first, so the thinking bubble is gone before the results are added.
    session->startTurn (text, snapshot, settings.mode, [this, snapshot] (const TurnOutcome& outcome) {
        panel->setBusy (false);
        onTurnOutcome (outcome, snapshot);
    });
}

// The panel is set idle here because a cancelled turn delivers no outcome that would do it.
// Without a running turn the call has no effect, so no stray note appears.
void AssistantController::stopTurn()
{
    if (session == nullptr || ! panel->isBusy())
        return;
    session->cancelTurn();
    panel->setBusy (false);
    panel->addMessage (Kind::note, TRANS ("Stopped. Nothing was changed."));
}

juce::String AssistantController::presetLabel (const juce::String& name) const
{
    return callbacks.studioPresetLabel ? callbacks.studioPresetLabel (name) : TRANS (name);
}

juce::String AssistantController::profileLabel (const juce::String& key) const
{
    return callbacks.musicProfileLabel ? callbacks.musicProfileLabel (key) : key;
}

// Handles the parts of a turn in a fixed order: model switch, error, answer text, sound card, look
// changes, pages and closing notes. A cancelled or failed turn stops after the model switch, so
// nothing else of it is acted on.
void AssistantController::onTurnOutcome (const TurnOutcome& outcome, const AppState& snapshot)
{
    // Comes before the error checks so that a replacement model is stored for this provider even
    // when the turn itself ended in an error.
    if (outcome.modelAfter.isNotEmpty() && client != nullptr)
    {
        settings.models[client->provider().id] = outcome.modelAfter;
        saveSettings (settings);
        panel->setConnection (outcome.modelAfter, true);
        panel->addMessage (Kind::note, TRANS ("%old% is no longer available. Mirel switched to %new%.")
                                           .replace ("%old%", outcome.modelBefore)
                                           .replace ("%new%", outcome.modelAfter));
    }
    if (outcome.error.kind == ProviderErrorKind::cancelled)
        return;
    if (outcome.error.kind != ProviderErrorKind::none)
    {
        panel->addMessage (Kind::error, providerErrorText (outcome.error, providerName(),
                                                           client != nullptr ? client->provider().baseUrl : juce::String()));
        return;
    }

    panel->addAssistantMessage (outcome.text);
    if (outcome.hasPatch || outcome.hasPreset || outcome.hasProfile)
        addSoundCard (outcome, snapshot);

    // The current look is read again for every change, just before it is applied, so with two
    // changes in one turn the second card compares against the result of the first. An ID of 0
    // means there is nothing to undo and no card is added.
    for (const auto& change : outcome.uiChanges)
    {
        const auto theme = host != nullptr ? host->theme() : juce::String();
        const auto textSize = host != nullptr ? host->textSize() : juce::String();
        const auto language = host != nullptr ? host->language() : juce::String();
        if (const int id = applier->applyLook (change); id != 0)
            addAppearanceCard (id, change, theme, textSize, language);
    }
    for (const auto& page : outcome.pages)
        if (callbacks.openPage)
            callbacks.openPage (page.page);

    for (const auto& f : outcome.failed)
        if (f.kind == ToolResult::unknownTool)
        {
            panel->addMessage (Kind::note, TRANS ("Mirel has no tool for that. The assistant can adjust the sound and the look, and open pages for you."));
            // One note is enough, however many unknown tools the model called.
            break;
        }
    if (outcome.roundsExhausted)
        panel->addMessage (Kind::note, TRANS ("The assistant did not finish. Try asking for one thing at a time."));
}

// Merges the patch, preset and profile of one turn into a single card, so they are applied and
// undone together. The visible content goes into CardContent and what Apply needs goes into
// CardData.
void AssistantController::addSoundCard (const TurnOutcome& outcome, const AppState& snapshot)
{
    const auto& patch = outcome.patch;
    CardContent c;
    c.kind = CardContent::Kind::sound;
    if (outcome.hasPatch && patch.title.isNotEmpty())
        c.title = patch.title;
    else if (outcome.hasPreset)
        c.title = presetLabel (outcome.preset.name);
    else if (outcome.hasProfile)
        c.title = profileLabel (outcome.profile.name);
    else
        c.title = TRANS ("Sound change");

    // Live takes precedence over the level: a level 3 patch during a live session gets the live
    // chip, and the warning colour applies in either case.
    if (snapshot.live)
        c.chip = TRANS ("Live, smooth change");
    else if (outcome.hasPatch && patch.level == 3)
        c.chip = TRANS ("Levels");
    else
        c.chip = TRANS ("Sound");
    c.chipWarning = snapshot.live || (outcome.hasPatch && patch.level == 3);

    if (outcome.hasPreset)
        c.rows.push_back ({ TRANS ("Preset"), presetLabel (snapshot.studio), presetLabel (outcome.preset.name) });
    if (outcome.hasProfile)
        c.rows.push_back ({ TRANS ("Speaker profile"),
                            snapshot.musicProfile.isEmpty() ? TRANS ("None") : profileLabel (snapshot.musicProfile),
                            profileLabel (outcome.profile.name) });

    CardData data;
    if (outcome.hasPatch)
    {
        for (const auto& change : patch.accepted)
        {
            const auto found = tools.params.find (change.id);
            if (found == tools.params.end())
                continue;
            // An ID the snapshot does not hold leaves the old value blank instead of showing a
            // made-up one.
            const auto before = snapshot.params.find (change.id);
            CardContent::Row row { parameterDisplayName (change.id),
                                   before != snapshot.params.end() ? formatParameterValue (found->second, before->second)
                                                                   : juce::String(),
                                   formatParameterValue (found->second, change.value) };
            for (const auto& clamp : patch.clamped)
                row.clamped = row.clamped || clamp.id == change.id;
            c.rows.push_back (row);
        }
        data.changes = patch.accepted;
        if (! patch.clamped.empty())
            c.notes.add (TRANS ("Values in amber were kept smaller than asked, so the change stays safe."));
        if (! patch.rejected.empty())
        {
            // Named as the window names them; an ID Mirel has no control for is never shown.
            juce::StringArray names;
            bool unknown = false;
            for (const auto& r : patch.rejected)
            {
                // An unchanged result from parameterDisplayName is taken to mean that the window
                // has no such control, so the raw ID counts as unknown and stays out of the note.
                const auto name = parameterDisplayName (r.field);
                if (name != r.field)
                    names.addIfNotAlreadyThere (name);
                else
                    unknown = true;
            }
            if (! names.isEmpty())
                c.notes.add (TRANS ("Not changed (the assistant may not touch these): %names%").replace ("%names%", names.joinIntoString (", ")));
            if (unknown)
                c.notes.add (TRANS ("Some changes named controls Mirel does not have; they were left out."));
        }
    }
    if (outcome.hasPreset)
        data.preset = outcome.preset.name;
    if (outcome.hasProfile)
        data.profile = outcome.profile.name;

    // A patch brings its own decision. For a preset or profile alone it follows from the mode:
    // suggest gives 2, automatic gives 0, or 1 when live, and any other mode gives 1.
    int decision = outcome.patchDecision;
    if (! outcome.hasPatch)
        decision = settings.mode == ApplyMode::suggest     ? 2
                   : settings.mode == ApplyMode::automatic ? (snapshot.live ? 1 : 0)
                                                           : 1;
    if (decision == 2)
        c.notes.add (TRANS ("Suggestion only: change the mode in Settings > AI Assistant to apply it from here."));
    else
        c.canApply = c.canListen = c.canUndo = c.canSave = true;
    if (outcome.decisionRaised)
        c.notes.add (TRANS ("Some of these changes still need your Apply."));

    // The buttons capture the position rather than a reference, because push_back may move the
    // entries. With two cards present the index is 2, which is where push_back then puts the new
    // one.
    const size_t index = cards.size();
    data.card = &panel->addCard (std::move (c));
    data.card->onApply = [this, index] { applyCard (index); };
    data.card->onListen = [this, index] { listenCard (index); };
    data.card->onUndo = [this, index] { undoCard (index); };
    data.card->onSavePreset = [this] {
        if (callbacks.savePreset)
            callbacks.savePreset();
    };
    cards.push_back (std::move (data));
    // Must follow push_back, as applyCard ignores an index that is not yet in the vector.
    if (decision == 0)
        applyCard (index);
}

// The change is already in effect when this card appears, so it starts as applied and offers undo
// but no Apply. Rows are added only for keys that are set and differ from the previous look. The
// undo handler uses the change ID directly, since these cards are not in the cards vector.
void AssistantController::addAppearanceCard (int changeId, const ToolResult& change, const juce::String& theme,
                                             const juce::String& textSize, const juce::String& language)
{
    CardContent c;
    c.kind = CardContent::Kind::appearance;
    c.title = TRANS ("Appearance");
    const auto themeName = [this] (const juce::String& key) {
        return callbacks.themeLabel ? callbacks.themeLabel (key) : key;
    };
    if (change.theme.isNotEmpty() && change.theme != theme)
        c.rows.push_back ({ TRANS ("Colour theme"), themeName (theme), themeName (change.theme) });
    if (change.textSize.isNotEmpty() && change.textSize != textSize)
        c.rows.push_back ({ TRANS ("Text size"), textSizeLabel (textSize), textSizeLabel (change.textSize) });
    if (change.language.isNotEmpty() && change.language != language)
        c.rows.push_back ({ TRANS ("Language"), languageLabel (language), languageLabel (change.language) });
    c.startsApplied = true;
    c.canUndo = true;
    auto& card = panel->addCard (std::move (c));
    auto* cardPointer = &card;
    card.onUndo = [this, changeId, cardPointer] {
        if (applier->undo (changeId))
            cardPointer->setUndone (true);
    };
}

// Applies preset, then profile, then single changes, so that the values the model asked for land
// on top of what the preset and profile load. A card with a preset and a patch can thus store two
// change IDs, oldest first. Applying again starts a new list.
void AssistantController::applyCard (size_t index)
{
    if (index >= cards.size())
        return;
    auto& data = cards[index];
    data.changeIds.clear();
    const auto keep = [&data] (int id) {
        if (id != 0)
            data.changeIds.push_back (id);
    };
    if (data.preset.isNotEmpty() && callbacks.loadStudioPreset)
    {
        const int presetIndex = presetNames.indexOf (data.preset);
        // Loading a preset sets parameters through the window, so the applier is given the
        // described IDs along with the action and returns one change ID for the whole load.
        if (presetIndex >= 0)
            keep (applier->applyWithAction (describedIds, [this, presetIndex] { callbacks.loadStudioPreset (presetIndex); }));
    }
    if (data.profile.isNotEmpty() && callbacks.loadMusicProfile)
        keep (applier->applyWithAction (musicParameters(), [this, key = data.profile] { callbacks.loadMusicProfile (key); }));
    if (! data.changes.empty())
        keep (applier->apply (data.changes));

    data.card->setApplied (true);
    data.card->setUndone (false);
    data.card->setHearingBefore (false);
    refreshCards();
    glow (data);
}

// Every change of the card is checked before any is undone, so a card is never taken back halfway.
void AssistantController::undoCard (size_t index)
{
    if (index >= cards.size())
        return;
    auto& data = cards[index];
    // Changes that fell out of the applier's history can no longer be taken back: the card says
    // so rather than claim the sound went back.
    for (const int id : data.changeIds)
        if (! isHeld (*applier, id))
        {
            data.card->setUndoOffered (false);
            data.card->addNote (TRANS ("This change is too old to undo."));
            refreshCards();
            return;
        }
    // Runs backwards, newest first: the single changes come off before the preset beneath them,
    // which retraces the states in between.
    for (auto id = data.changeIds.rbegin(); id != data.changeIds.rend(); ++id)
        applier->undo (*id);
    data.card->setUndone (true);
    data.card->setHearingBefore (false);
    refreshCards();
    glow (data);
}

// A card that has not been applied has no change IDs and nothing to compare. The label is set from
// the applier's state after the toggle, not from a flag kept here.
void AssistantController::listenCard (size_t index)
{
    if (index >= cards.size() || cards[index].changeIds.empty())
        return;
    auto& data = cards[index];
    applier->toggleAudition (data.changeIds);
    data.card->setHearingBefore (applier->isAuditioning() && applier->isLatestPatch (data.changeIds));
    glow (data);
}

// Listening is offered only on the card that holds the latest patch, so this runs after each apply
// and undo to withdraw it from older cards.
void AssistantController::refreshCards()
{
    for (auto& data : cards)
    {
        const bool latest = ! data.changeIds.empty() && applier->isLatestPatch (data.changeIds);
        data.card->setListenAvailable (latest);
        if (! latest)
            data.card->setHearingBefore (false);
    }
    panel->resized();
}

// Names the controls to highlight: the preset selector for a preset, and the parameters of a
// patch. A card with just a profile passes an empty list.
void AssistantController::glow (const CardData& data)
{
    if (! callbacks.glowChanged)
        return;
    juce::StringArray ids;
    if (data.preset.isNotEmpty())
        ids.add ("STUDIO_PRESET");
    for (const auto& c : data.changes)
        ids.add (c.id);
    callbacks.glowChanged (ids);
}
} // namespace assistant
