/*
 * Shows and edits the assistant's settings: provider, key, model, connection test and how changes
 * are applied. The state sits in settings, in the providers list built from it and in a few cached
 * strings; layOut turns it into child bounds plus the regions and labels that paint draws and the
 * mouse handlers search. An action changes the state first and lays out afterwards, because layOut
 * measures the texts it will show. Network calls and the keyring unlock run on two job queues and
 * return through MessageManager::callAsync, where alive and a SafePointer are checked before the
 * page is touched.
 */
#include "assistant/ui/AssistantSettingsPage.h"

#include "ModernLookAndFeel.h"
#include "assistant/BaseUrl.h"
#include "assistant/HttpTransport.h"
#include "assistant/KeyStore.h"
#include "assistant/ModelList.h"
#include "assistant/ProviderCatalog.h"
#include "assistant/ProviderClient.h"
#include "assistant/ProviderErrorText.h"
#include "platform/JobQueue.h"
#include "platform/Process.h"
#include "platform/SecretStore.h"
#include "services/JsonFields.h"
#include "ui/Icons.h"

namespace assistant::ui
{
namespace
{
// Where the content column starts in the wide layout; with labels 200 wide this leaves a gap of
// 16.
constexpr int wideLabelColumn = 216;
constexpr int labelWidthWide = 200;
// Below this width labels go above their content. At 619 the content gets the full 619, at 620 it
// gets 620 - 216 = 404.
constexpr int narrowBelow = 620;
constexpr int jobWaitMs = 200;

juce::Font titleFont() { return juce::Font (13.0f, juce::Font::bold); }
juce::Font smallFont() { return juce::Font (12.0f); }
juce::Font smallBoldFont() { return juce::Font (12.0f, juce::Font::bold); }
juce::Font chipFont() { return juce::Font (12.5f, juce::Font::bold); }
juce::Font monoFont() { return juce::Font (juce::Font::getDefaultMonospacedFontName(), 12.0f, juce::Font::plain); }

// Shared by textHeight and drawWrapped, so that text is measured with the same wrapping it is
// drawn with.
juce::AttributedString wrapped (const juce::String& text, const juce::Font& font, juce::Colour colour,
                                juce::Justification justification = juce::Justification::topLeft)
{
    juce::AttributedString s;
    s.setWordWrap (juce::AttributedString::byWord);
    s.setJustification (justification);
    s.append (text, font, colour);
    return s;
}

// Empty text or a width of zero or less gives 0, so such a text takes no room in a row. The height
// is rounded up, 30.2 to 31, to keep the last line from being cut.
int textHeight (const juce::String& text, const juce::Font& font, int width)
{
    if (text.isEmpty() || width <= 0)
        return 0;
    juce::TextLayout layout;
    layout.createLayout (wrapped (text, font, juce::Colours::black), (float) width);
    return (int) std::ceil (layout.getHeight());
}

void drawWrapped (juce::Graphics& g, const juce::String& text, const juce::Font& font, juce::Colour colour,
                  juce::Rectangle<int> area)
{
    wrapped (text, font, colour).draw (g, area.toFloat());
}

// Measured with titleFont plus 14 on each side: a text 60.4 wide gives 60 + 28 = 88. The width
// follows the translated text, so it is asked for again in each layout.
int buttonWidth (const juce::TextButton& b)
{
    return juce::roundToInt (titleFont().getStringWidthFloat (b.getButtonText())) + 28;
}

// One choice of the apply mode. The id must be one that modeId can return, since paint compares
// the two to find the chosen option, and setApplyMode hands it to parseApplyMode.
struct ModeText
{
    const char* id;
    const char* title;
    const char* description;
};

// NEEDS_TRANS only marks the texts for translation. The table keeps the English ones, and layOut
// and paint call TRANS on them at each use.
const ModeText modeTexts[] = {
    { "suggest", NEEDS_TRANS ("Suggest only"), NEEDS_TRANS ("The assistant explains, nothing changes.") },
    { "confirm", NEEDS_TRANS ("Suggest, I press Apply"),
      NEEDS_TRANS ("Recommended. You see the list of changes first and can listen A/B.") },
    { "auto", NEEDS_TRANS ("Apply by itself when not live"),
      NEEDS_TRANS ("While live or recording it still asks first. Volume changes always ask.") },
};

// Any mode other than suggest and automatic is shown as "confirm".
const char* modeId (ApplyMode mode)
{
    return mode == ApplyMode::suggest ? "suggest" : mode == ApplyMode::automatic ? "auto" : "confirm";
}

// The host of an address: after "://" up to the first "/" or ":".
juce::String hostOf (const juce::String& url)
{
    auto rest = url.fromFirstOccurrenceOf ("://", false, false);
    if (rest.isEmpty())
        rest = url;
    const int slash = rest.indexOfChar ('/');
    if (slash >= 0)
        rest = rest.substring (0, slash);
    const int colon = rest.indexOfChar (':');
    return colon >= 0 ? rest.substring (0, colon) : rest;
}

void styleEditor (juce::TextEditor& e, const ThemePalette& p, bool mono, const juce::String& hint,
                  bool password)
{
    e.setFont (mono ? monoFont() : juce::Font (13.0f));
    e.setIndents (8, 7);
    e.setColour (juce::TextEditor::backgroundColourId, p.inputBg);
    e.setColour (juce::TextEditor::outlineColourId, p.comboBorder);
    // The cast picks the overload that takes 0 to 255 instead of the one for a fraction; 0xB2 is
    // 178 of 255, about 70 percent.
    e.setColour (juce::TextEditor::focusedOutlineColourId, p.catViolet.withAlpha ((juce::uint8) 0xB2));
    e.setColour (juce::TextEditor::textColourId, p.textPrimary);
    e.setTextToShowWhenEmpty (hint, p.textMuted);
    // 0x2022 is the bullet, drawn in place of each typed character. Editors that are not for keys
    // keep showing their text.
    if (password)
        e.setPasswordCharacter ((juce::juce_wchar) 0x2022);
}
} // namespace

// Used both as the hint in the address box and as the example in the message for an address that
// is not valid.
const char* const AssistantSettingsPage::exampleBaseUrl = "https://api.example.com/v1";

// The order matters: the controls are styled and wired first, then the settings, provider, model
// and key state are read, and setSize comes last because it runs layOut, which needs all of these.
// Unlock jobs have their own queue, apart from the one for network calls.
AssistantSettingsPage::AssistantSettingsPage (ModernLookAndFeel& paletteOwner)
    : lookAndFeel (paletteOwner),
      jobs (std::make_unique<mirel::platform::JobQueue> ("Assistant page")),
      keyringJobs (std::make_unique<mirel::platform::JobQueue> ("Assistant keyring"))
{
    // makeClient calls this once for each client, so a client does not share its transport with
    // another.
    makeTransport = [] { return std::make_shared<JuceHttpTransport>(); };

    const auto& p = lookAndFeel.palette;
    styleEditor (keyEditor, p, false, TRANS ("Paste the API key"), true);
    styleEditor (modelEditor, p, true, TRANS ("Model name"), false);
    styleEditor (formNameEditor, p, false, TRANS ("Name, e.g. Groq or LM Studio"), false);
    styleEditor (formAddressEditor, p, true, exampleBaseUrl, false);
    styleEditor (formModelEditor, p, true, TRANS ("Model name"), false);
    styleEditor (formKeyEditor, p, false, TRANS ("API key (leave empty if not needed)"), true);

    keyEditor.setComponentID ("key");
    modelEditor.setComponentID ("model");
    formNameEditor.setComponentID ("formName");
    formAddressEditor.setComponentID ("formAddress");
    formModelEditor.setComponentID ("formModel");
    formKeyEditor.setComponentID ("formKey");

    const std::pair<juce::TextButton*, const char*> buttons[] = {
        { &saveKeyButton, NEEDS_TRANS ("Save key") },  { &deleteKeyButton, NEEDS_TRANS ("Delete key") },
        { &modelListButton, NEEDS_TRANS ("Model list") }, { &testButton, NEEDS_TRANS ("Test connection") },
        { &saveButton, NEEDS_TRANS ("Save") },         { &cancelButton, NEEDS_TRANS ("Cancel") },
        { &editButton, NEEDS_TRANS ("Edit") },         { &removeButton, NEEDS_TRANS ("Remove") },
    };
    for (auto& [button, text] : buttons)
    {
        button->setButtonText (TRANS (text));
        // The id is the English text and not the translated one, so it stays the same in every
        // language.
        button->setComponentID (text);
        // addChildComponent adds the button hidden; layOut decides which controls are visible. The
        // editors below are added the same way.
        addChildComponent (*button);
    }
    saveKeyButton.onClick = [this] { saveKey(); };
    deleteKeyButton.onClick = [this] { deleteSavedKey(); };
    modelListButton.onClick = [this] { fetchModelList(); };
    testButton.onClick = [this] { testConnection(); };
    saveButton.onClick = [this] { saveCustomProvider(); };
    cancelButton.onClick = [this] { closeForm(); };
    editButton.onClick = [this] { openEditForm(); };
    removeButton.onClick = [this] { removeCustomProvider(); };

    // The destructor removes the listener from the same six editors, so an editor added here must
    // be added there too.
    for (auto* e : { &keyEditor, &modelEditor, &formNameEditor, &formAddressEditor, &formModelEditor, &formKeyEditor })
    {
        e->addListener (this);
        addChildComponent (*e);
    }

    settings = loadSettings();
    providers = allProviders (settings.customProviders);
    // The stored id may match no provider in the list; the first one is then taken. This changes
    // only the settings in memory, and they are written with the next saveAndNotify.
    if (currentProvider() == nullptr && ! providers.empty())
        settings.provider = providers.front().id;
    if (const auto* provider = currentProvider())
        modelEditor.setText (modelFor (settings, *provider), juce::dontSendNotification);
    keyEditor.clear();
    keyEditor.repaint();
    // Reads the key of settings.provider, so it must come after the fallback above.
    readKeyState();

    // 600 is below narrowBelow, so the first layout is the narrow one. The height is only a start:
    // resized replaces it with the one layOut returns.
    setSize (600, 600);
}

AssistantSettingsPage::~AssistantSettingsPage()
{
    // Set first, so that callbacks already waiting on the message thread return without using the
    // page while it is taken apart.
    alive->store (false);
    for (auto* e : { &keyEditor, &modelEditor, &formNameEditor, &formAddressEditor, &formModelEditor, &formKeyEditor })
        e->removeListener (this);
    // The page holds weak pointers, so a client whose job has ended gives null here. Those still
    // running are cancelled before the queues are shut down.
    for (auto& weak : clients)
        if (auto client = weak.lock())
            client->cancel();
    jobs->shutdown (jobWaitMs);
    keyringJobs->shutdown (jobWaitMs);
}

// The result points into providers and is no longer valid once saveAndNotify has rebuilt that
// list. It is null when the list has no entry with the chosen id, so callers test it.
const ProviderInfo* AssistantSettingsPage::currentProvider() const
{
    for (const auto& p : providers)
        if (p.id == settings.provider)
            return &p;
    return nullptr;
}

// Caches what layOut and keyLineText show about the key, so it must run again after the provider
// changes or a key is stored or deleted. The page keeps the masked form, not the key itself.
// Without a provider, how stays noFile, which reads as neither saved nor locked.
void AssistantSettingsPage::readKeyState()
{
    const auto* provider = currentProvider();
    auto how = KeyRead::noFile;
    const auto key = provider != nullptr ? getKey (provider->id, &how) : juce::String();
    keySaved = key.isNotEmpty();
    keyringLocked = how == KeyRead::keyringUnavailable;
    maskedKey = keySaved ? maskKey (key) : juce::String();
}

// A failed save: the keyring's own text when it was the cause, and once per save a request that
// the keyring unlock itself (its own prompt), after which the key is saved again.
void AssistantSettingsPage::keyNotSaved (KeySave outcome, bool askToUnlock)
{
    if (outcome != KeySave::keyringUnavailable)
    {
        setStatus (StatusKind::error, TRANS ("Could not save the key. Check that Mirel can write to its settings folder."));
        return;
    }
    // If an earlier key could still be read, the key line goes on showing it and is not marked as
    // locked.
    keyringLocked = ! keySaved;
    setStatus (StatusKind::error, TRANS ("The system keyring is locked or not running: unlock it and try again"));
    // One unlock request at a time: further failed saves show the error but post no second job
    // until the callback clears unlockPending.
    if (! askToUnlock || unlockPending)
        return;
    unlockPending = true;
    juce::Component::SafePointer<AssistantSettingsPage> page (this);
    // The job itself only waits for the unlock. Everything that touches the page is done in the
    // callback, on the message thread.
    keyringJobs->post ([page, flag = alive] (mirel::platform::JobQueue::Control& control) {
        const bool unlocked = mirel::platform::unlockDefaultCollection (control.cancelled);
        juce::MessageManager::callAsync ([page, flag, unlocked] {
            // The flag covers a page whose destructor has begun, the pointer one that is already
            // gone.
            if (! flag->load() || page == nullptr)
                return;
            page->unlockPending = false;
            // Read again even when the unlock failed, so the key line shows the keyring as it is
            // now.
            page->readKeyState();
            page->refresh();
            // The typed key is still in the box because saveKey clears it only on success. If the
            // user emptied the box or chose another provider meanwhile, which clears it too, there
            // is nothing to save again.
            if (unlocked && page->keyEditor.getText().trim().isNotEmpty())
                page->saveKey();
        });
    });
}

// The tests run in order of weight: a saved key wins over a locked keyring, and that wins over
// whether the provider needs a key. With no provider the line says that no key is needed.
juce::String AssistantSettingsPage::keyLineText() const
{
    // The placeholder is replaced after translation, so each language can put the key where its
    // sentence needs it.
    if (keySaved)
        return TRANS ("Saved: %key%").replace ("%key%", maskedKey);
    if (keyringLocked)
        return TRANS ("Keyring locked or off"); // the whole sentence is the status of a save
    const auto* provider = currentProvider();
    return provider != nullptr && provider->needsKey ? TRANS ("No key yet") : TRANS ("No key needed");
}

// Writes the settings, rebuilds providers from them and only then tells the owner, who thus finds
// the new state in place. Pointers from currentProvider must be fetched again after this call.
void AssistantSettingsPage::saveAndNotify()
{
    saveSettings (settings);
    providers = allProviders (settings.customProviders);
    if (onSettingsChanged)
        onSettingsChanged();
}

// resized is called directly because a change of state can move rows without any change of size,
// and JUCE would then not call it. The repaint covers text that changed in the same place.
void AssistantSettingsPage::refresh()
{
    resized();
    repaint();
}

// The text must be stored before refresh, since layOut measures it and may make the page taller
// for it.
void AssistantSettingsPage::setStatus (StatusKind kind, const juce::String& text)
{
    status = kind;
    statusMessage = text;
    refresh();
}

void AssistantSettingsPage::selectProvider (const juce::String& id)
{
    // A click on the chosen provider does nothing, except with a form open: then it goes on and
    // closes the form.
    if (id == settings.provider && form == FormMode::closed)
        return;
    form = FormMode::closed;
    settings.provider = id;
    if (const auto* provider = currentProvider())
        modelEditor.setText (modelFor (settings, *provider), juce::dontSendNotification);
    // The typed key was meant for the previous provider and must not be saved or tried with this
    // one.
    keyEditor.clear();
    readKeyState();
    status = StatusKind::none;
    statusMessage.clear();
    refresh();
    saveAndNotify();
    // Laid out again because saveAndNotify has rebuilt providers and run the owner's callback.
    refresh();
}

void AssistantSettingsPage::saveKey()
{
    // Spaces and line ends that came along with a paste are dropped; a box with nothing else in it
    // counts as empty and saves nothing.
    const auto key = keyEditor.getText().trim();
    const auto* provider = currentProvider();
    if (key.isEmpty() || provider == nullptr)
        return;
    const auto outcome = storeKey (provider->id, key);
    if (outcome == KeySave::saved)
    {
        keyEditor.clear();
        readKeyState();
        setStatus (StatusKind::ok, TRANS ("Key saved on this computer."));
        if (onSettingsChanged)
            onSettingsChanged();
    }
    else
    {
        // The text stays in the box, so that the callback of a successful unlock can save it
        // again.
        keyNotSaved (outcome, true);
    }
    refresh();
}

void AssistantSettingsPage::deleteSavedKey()
{
    const auto* provider = currentProvider();
    if (provider == nullptr)
        return;
    deleteKey (provider->id);
    // The state is read back from the store, not assumed, so the key line shows what is there
    // after the delete.
    readKeyState();
    status = StatusKind::none;
    statusMessage.clear();
    refresh();
    if (onSettingsChanged)
        onSettingsChanged();
    refresh();
}

// Runs on Return, on loss of focus, after a pick from the menu and before a test. The settings are
// written only when the name differs from the one in use, so leaving the box untouched saves
// nothing.
void AssistantSettingsPage::commitModel()
{
    const auto* provider = currentProvider();
    if (provider == nullptr)
        return;
    const auto model = stripModelsPrefix (modelEditor.getText());
    if (model != modelFor (settings, *provider))
    {
        // The id is used before saveAndNotify, which makes provider invalid.
        settings.models[provider->id] = model;
        saveAndNotify();
    }
}

// Uses the model in the settings, so a name just typed counts only after commitModel. The caller's
// job owns the client through the shared pointer; the page keeps a weak one, just to be able to
// cancel it in the destructor.
std::shared_ptr<ProviderClient> AssistantSettingsPage::makeClient (const ProviderInfo& provider)
{
    forgetFinishedClients();
    // A key typed but not saved yet is the one tried.
    const auto typed = keyEditor.getText().trim();
    auto client = ProviderClient::make (provider, modelFor (settings, provider), typed.isNotEmpty() ? typed : getKey (provider.id),
                                        makeTransport());
    clients.push_back (client);
    return client;
}

// Called for each new client, which keeps the list from growing with every test or model list.
void AssistantSettingsPage::forgetFinishedClients()
{
    clients.erase (std::remove_if (clients.begin(), clients.end(), [] (const auto& w) { return w.expired(); }),
                   clients.end());
}

juce::PopupMenu AssistantSettingsPage::modelMenu (const juce::StringArray& names, const juce::String& current)
{
    juce::PopupMenu menu;
    const auto ticked = current.trim();
    // Item ids start at 1 because a JUCE menu gives 0 when it is closed without a choice: the
    // third name has id 3 and is names[2]. The tick needs an exact match with the trimmed text of
    // the box.
    for (int i = 0; i < juce::jmin (names.size(), maxMenuModels); ++i)
        menu.addItem (i + 1, names[i], true, names[i] == ticked);
    return menu;
}

void AssistantSettingsPage::fetchModelList()
{
    const auto* provider = currentProvider();
    if (provider == nullptr)
        return;
    auto client = makeClient (*provider);
    // Only a missing key stops here. Any other result of the check lets the request go on, and its
    // own error is shown by the callback.
    if (const auto check = client->checkSettings(); check.kind == ProviderErrorKind::missingSetting && check.message == "apiKey")
        return setStatus (StatusKind::warning, TRANS ("No key yet"));
    setStatus (StatusKind::busy, TRANS ("Loading the model list..."));
    juce::Component::SafePointer<AssistantSettingsPage> page (this);
    // Name and address are copied into the job, because provider may be invalid by the time the
    // answer comes.
    jobs->post ([client, page, flag = alive, name = provider->name, url = provider->baseUrl] (mirel::platform::JobQueue::Control& control) {
        ProviderError error;
        // A job cancelled before it starts skips the request and yields an empty list.
        auto names = control.cancelled ? juce::StringArray() : client->listModels (error, &control.cancelled);
        juce::MessageManager::callAsync ([page, flag, names, error, name, url] {
            if (! flag->load() || page == nullptr)
                return;
            auto& self = *page.getComponent();
            if (! names.isEmpty())
            {
                // Removes the loading message before the menu opens.
                self.setStatus (StatusKind::none, {});
                modelMenu (names, self.modelEditor.getText())
                    .showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&self.modelListButton),
                                    [page, names] (int result) {
                                        // 0 means the menu was closed without a choice. The page
                                        // is tested again because it can go away while the menu is
                                        // open.
                                        if (result <= 0 || page == nullptr)
                                            return;
                                        page->modelEditor.setText (names[result - 1], juce::dontSendNotification);
                                        // Needed because setText without notification saves
                                        // nothing by itself.
                                        page->commitModel();
                                    });
            }
            else if (error.kind != ProviderErrorKind::none)
                self.setStatus (StatusKind::warning,
                                providerErrorText (error, name, url) + " " + TRANS ("You can still type the model name."));
            else
                self.setStatus (StatusKind::warning, TRANS ("This provider gave no model list. Type the model name."));
        });
    });
}

void AssistantSettingsPage::testConnection()
{
    // Comes first for two reasons: the test must use the name now in the box, and saving may
    // rebuild providers, so the pointer below is fetched afterwards.
    commitModel();
    const auto* provider = currentProvider();
    if (provider == nullptr)
        return;
    auto client = makeClient (*provider);
    const auto check = client->checkSettings();
    // Unlike in fetchModelList, any problem in the settings ends the test before a request is
    // made.
    if (check.kind != ProviderErrorKind::none)
    {
        setStatus (StatusKind::error, check.message == "apiKey" ? TRANS ("No key yet") : providerErrorText (check, provider->name));
        return;
    }
    setStatus (StatusKind::busy, TRANS ("Testing..."));

    ChatRequest request;
    ChatMessage system, user;
    system.role = ChatMessage::Role::system;
    system.content = "You are testing a connection. Call the tool ping with ok = true.";
    user.role = ChatMessage::Role::user;
    user.content = "ping";
    request.messages = { system, user };
    juce::var pingSchema;
    // Describes one required field. The callback looks only at whether a tool was called and how,
    // not at the value passed.
    parseJsonSafely (juce::String (R"({"type":"object","properties":{"ok":{"type":"string"}},"required":["ok"]})"), pingSchema);
    request.tools.push_back ({ "ping", "Answer the connection test", pingSchema });
    // The test is to find out whether the model calls tools in the regular way, so the text form
    // is not asked for. The reply says in usedTextTools if it was used after all.
    request.textTools = false;
    request.maxTokens = 1024;
    request.useExtraBody = true;

    juce::Component::SafePointer<AssistantSettingsPage> page (this);
    jobs->post ([client, request, page, flag = alive, name = provider->name, url = provider->baseUrl] (mirel::platform::JobQueue::Control& control) {
        auto reply = client->chat (request, &control.cancelled);
        juce::MessageManager::callAsync ([page, flag, reply, name, url] {
            if (! flag->load() || page == nullptr)
                return;
            auto& self = *page.getComponent();
            // When the reply names a model, that name replaces the one in the box and is saved, so
            // later requests use it.
            if (reply.modelAfter.isNotEmpty())
            {
                self.modelEditor.setText (reply.modelAfter, juce::dontSendNotification);
                self.commitModel();
            }
            // An error is looked at first, since a failed reply says nothing about tools. A reply
            // with one tool call gives ok, but the same reply with usedTextTools set gives the
            // warning.
            if (reply.error.kind != ProviderErrorKind::none)
                self.setStatus (StatusKind::error, providerErrorText (reply.error, name, url));
            else if (reply.toolCalls.empty() || reply.usedTextTools)
                self.setStatus (StatusKind::warning,
                                TRANS ("Connected, but this model does not call tools: Mirel will use its fallback mode. A model with tool calling works better."));
            else
                self.setStatus (StatusKind::ok, TRANS ("Connected. The model can call tools."));
        });
    });
}

void AssistantSettingsPage::openAddForm()
{
    form = FormMode::adding;
    formErrorText.clear();
    for (auto* e : { &formNameEditor, &formAddressEditor, &formModelEditor, &formKeyEditor })
        e->clear();
    // Must come before the focus is taken: until layOut has placed the editor it is hidden, and
    // JUCE gives focus only to a component that is showing.
    refresh();
    if (isShowing())
        formNameEditor.grabKeyboardFocus();
}

void AssistantSettingsPage::openEditForm()
{
    const auto* provider = currentProvider();
    // Built-in providers cannot be edited; the button is shown only for custom ones, and this
    // keeps the rule for other callers.
    if (provider == nullptr || ! provider->custom)
        return;
    form = FormMode::editing;
    formErrorText.clear();
    formNameEditor.setText (provider->name, juce::dontSendNotification);
    formAddressEditor.setText (provider->baseUrl, juce::dontSendNotification);
    formModelEditor.setText (modelFor (settings, *provider), juce::dontSendNotification);
    // The stored key is not put into the form. Leaving the box empty keeps that key, because
    // saveCustomProvider stores only a key that was typed.
    formKeyEditor.clear();
    refresh();
}

// The boxes keep their text, which does no harm: both ways of opening the form fill or clear all
// four.
void AssistantSettingsPage::closeForm()
{
    form = FormMode::closed;
    formErrorText.clear();
    refresh();
}

// Checks address and model before it changes anything, so a failed check leaves the settings as
// they were and the form open with its message. A key that cannot be stored does not stop the
// rest: the provider is saved and the error is shown afterwards.
void AssistantSettingsPage::saveCustomProvider()
{
    // The cleaned address is the one both checked and stored, not the text as typed.
    const auto address = cleanBaseUrl (formAddressEditor.getText(), ProviderApi::openai);
    const auto check = checkBaseUrl (address);
    // Refreshes as well, because the message takes room above the buttons.
    const auto fail = [this] (const juce::String& text) {
        formErrorText = text;
        refresh();
    };
    if (check == BaseUrlStatus::empty)
        return fail (TRANS ("Enter the Base URL."));
    if (check == BaseUrlStatus::insecureRemote)
        return fail (TRANS ("Use https:// for a server on the internet. http:// is only for this computer or the local network."));
    if (check == BaseUrlStatus::missingScheme || check == BaseUrlStatus::malformed)
        return fail (TRANS ("The Base URL is not valid. Example: ") + exampleBaseUrl);
    const auto model = formModelEditor.getText().trim();
    if (model.isEmpty())
        return fail (TRANS ("Enter the model name."));

    const auto key = formKeyEditor.getText().trim();
    auto keyOutcome = KeySave::saved;
    if (form == FormMode::adding)
    {
        auto provider = makeCustomProvider (formNameEditor.getText(), address, model);
        settings.customProviders.push_back (provider);
        // The new provider becomes the chosen one, so the page shows it once the form closes.
        settings.provider = provider.id;
        if (key.isNotEmpty())
            keyOutcome = storeKey (provider.id, key);
    }
    else if (form == FormMode::editing)
    {
        for (auto& p : settings.customProviders)
        {
            // The provider being edited is still the chosen one, since choosing another closes the
            // form. Its id does not change, so its key and its entry in settings.models stay tied
            // to it.
            if (p.id != settings.provider)
                continue;
            const auto name = formNameEditor.getText().trim();
            // An empty name falls back to the host of the address, such as "localhost".
            p.name = name.isNotEmpty() ? name : hostOf (address);
            p.baseUrl = address;
            p.defaultModel = model;
            // Set together with the default, so that a model chosen earlier does not remain beside
            // the new one.
            settings.models[p.id] = model;
            if (key.isNotEmpty())
                keyOutcome = storeKey (p.id, key);
        }
    }
    formKeyEditor.clear();
    form = FormMode::closed;
    formErrorText.clear();
    // Must run before currentProvider is asked, as a provider just added is not in the list until
    // it is rebuilt.
    saveAndNotify();
    if (const auto* provider = currentProvider())
        modelEditor.setText (modelFor (settings, *provider), juce::dontSendNotification);
    keyEditor.clear();
    readKeyState();
    // A key that was not stored matters more than the note on an unencrypted connection, so it is
    // tested first. No unlock is asked for: both key boxes are already empty, and nothing would be
    // left to save again.
    if (keyOutcome != KeySave::saved)
        keyNotSaved (keyOutcome, false);
    else if (check == BaseUrlStatus::localHttp)
        setStatus (StatusKind::warning, TRANS ("Unencrypted connection: fine on this computer or a trusted local network."));
    else
        setStatus (StatusKind::none, {});
}

void AssistantSettingsPage::removeCustomProvider()
{
    const auto* provider = currentProvider();
    if (provider == nullptr || ! provider->custom)
        return;
    // A copy, because it is needed after the entry it came from is removed.
    const auto id = provider->id;
    // The key and the chosen model go along with the provider, so no entry remains under an id
    // that is no longer in the list.
    deleteKey (id);
    auto& custom = settings.customProviders;
    custom.erase (std::remove_if (custom.begin(), custom.end(), [&id] (const auto& p) { return p.id == id; }), custom.end());
    settings.models.erase (id);
    const auto& builtIn = builtInProviders();
    // Falls back to the first built-in provider. If there were none, the id would be empty and the
    // page would show no provider rows.
    settings.provider = builtIn.empty() ? juce::String() : builtIn.front().id;
    saveAndNotify();
    if (const auto* current = currentProvider())
        modelEditor.setText (modelFor (settings, *current), juce::dontSendNotification);
    keyEditor.clear();
    readKeyState();
    refresh();
}

void AssistantSettingsPage::setApplyMode (const juce::String& id)
{
    settings.mode = parseApplyMode (id);
    saveAndNotify();
    // No new layout is needed: layOut measures the titles in bold whether chosen or not, so the
    // choice does not change any height.
    repaint();
}

// The height follows from the width, whatever height was set from outside. With a width of 600 and
// a layout 742 high the page becomes 600 by 742.
void AssistantSettingsPage::resized()
{
    // setSize below calls resized again at once. That inner call returns here, and the bounds just
    // placed stay right because the width is the same.
    if (laying)
        return;
    const juce::ScopedValueSetter<bool> guard (laying, true);
    const int height = layOut (getWidth());
    if (height != getHeight())
        setSize (getWidth(), height);
}

// Places the controls for the width W and returns the height needed. L is the left edge of the
// content and C its width: W = 800 gives L = 216 and C = 584, W = 600 gives L = 0 and C = 600.
int AssistantSettingsPage::layOut (const int W)
{
    regions.clear();
    labels.clear();
    // Emptied first, because paint skips an empty rectangle; a part not laid out this time is then
    // not drawn either.
    addressRect = keyLineRect = statusRect = formErrorRect = formCardRect = {};

    const bool narrow = W < narrowBelow;
    const int L = narrow ? 0 : wideLabelColumn;
    const int C = W - L;
    const int labelWidth = narrow ? W : labelWidthWide;
    int y = 4;

    // Collects the controls used in this layout; the loop at the end hides the others.
    std::vector<juce::Component*> placed;
    const auto place = [&placed] (juce::Component& c, juce::Rectangle<int> r) {
        c.setBounds (r);
        placed.push_back (&c);
    };

    // Places the label and returns the content top; end (h) gives the row's end.
    int rowTop = 0, labelBottom = 0;
    // In the wide layout the content starts level with its label, in the narrow one 6 below it.
    // Sets rowTop and labelBottom for the rowEnd call that must follow.
    const auto row = [&] (const juce::String& title, const juce::String& subtitle) {
        int h = textHeight (title, titleFont(), labelWidth);
        if (subtitle.isNotEmpty())
            h += textHeight (subtitle, smallFont(), labelWidth) + 2;
        labels.push_back ({ { 0, y, labelWidth, h }, title, subtitle });
        labelBottom = y + h;
        rowTop = narrow ? labelBottom + 6 : y;
        return rowTop;
    };
    // In the wide layout the taller of label and content counts. With y = 100, a label 40 high and
    // content 30 high it gives max (140, 130) = 140; in the narrow layout the content starts at
    // 146 and ends at 176.
    const auto rowEnd = [&] (int h) { return narrow ? rowTop + h : juce::jmax (labelBottom, rowTop + h); };

    // Providers.
    {
        const int top = row (TRANS ("Provider"), TRANS ("Built in, or any OpenAI-compatible server you add."));
        int x = 0, line = 0;
        const auto chip = [&] (const juce::String& text, HitRegion::Kind kind, const juce::String& id) {
            const int w = juce::jmin (C, juce::roundToInt (chipFont().getStringWidthFloat (text)) + 24);
            // The test for x > 0 keeps the first chip of a line in place. With C = 300 and chips
            // 120, 100 and 90 wide, the second starts at 126, and the third would end at 232 + 90
            // = 322, so it opens a new line.
            if (x > 0 && x + w > C)
            {
                x = 0;
                ++line;
            }
            regions.push_back ({ { L + x, top + line * 34, w, 28 }, id, kind });
            x += w + 6;
        };
        for (const auto& p : providers)
            chip (p.name, HitRegion::Kind::providerChip, p.id);
        chip ("+ " + TRANS ("Add a provider"), HitRegion::Kind::addChip, {});
        // A line is a chip of 28 and a gap of 6, and the last gap is taken off: two lines take 2 *
        // 34 - 6 = 62.
        y = rowEnd ((line + 1) * 34 - 6) + 14;
    }

    // An open form takes the place of the address, key, model and connection rows. The apply mode
    // below is shown in both cases.
    if (form != FormMode::closed)
    {
        const int formTop = y;
        y += 12;
        const std::tuple<const char*, const char*, juce::TextEditor*> formRows[] = {
            { NEEDS_TRANS ("Name"), nullptr, &formNameEditor },
            { NEEDS_TRANS ("Base URL"),
              NEEDS_TRANS ("The address before /chat/completions, e.g. http://localhost:1234/v1 for LM Studio."),
              &formAddressEditor },
            { NEEDS_TRANS ("Model"), nullptr, &formModelEditor },
            { NEEDS_TRANS ("API key"), NEEDS_TRANS ("Optional. Stored only on this computer."), &formKeyEditor },
        };
        for (const auto& [title, subtitle, editor] : formRows)
        {
            const int top = row (TRANS (title), subtitle != nullptr ? TRANS (subtitle) : juce::String());
            place (*editor, { L, top, C - 12, 30 });
            y = rowEnd (30) + 10;
        }
        if (formErrorText.isNotEmpty())
        {
            const int h = textHeight (formErrorText, smallFont(), C - 12);
            formErrorRect = { L, y, C - 12, h };
            y += h + 8;
        }
        // Placed before Cancel, which takes its position from this button's right edge.
        place (saveButton, { L, y, buttonWidth (saveButton), 30 });
        place (cancelButton, { saveButton.getRight() + 8, y, buttonWidth (cancelButton), 30 });
        // Here y is still the top of the buttons: 42 is their height of 30 and a margin of 12. The
        // step of 56 that follows adds a gap of 14 below the card.
        formCardRect = { 0, formTop, W, y - formTop + 42 };
        y += 56;
    }
    else if (const auto* provider = currentProvider())
    {
        // Address.
        {
            const int top = row (TRANS ("Address"), provider->custom ? TRANS ("Your own provider") : juce::String());
            int free = C;
            // The 16 is the gap of 8 before each of the two buttons.
            if (provider->custom)
                free -= buttonWidth (editButton) + buttonWidth (removeButton) + 16;
            const int h = juce::jmax (24, textHeight (provider->baseUrl, monoFont(), free));
            addressRect = { L, top + 4, free, h };
            if (provider->custom)
            {
                place (editButton, { addressRect.getRight() + 8, top, buttonWidth (editButton), 30 });
                place (removeButton, { editButton.getRight() + 8, top, buttonWidth (removeButton), 30 });
            }
            // The address starts 4 below the row's top, hence h + 4. For a custom provider the
            // buttons count too: h = 24 gives max (28, 30) = 30.
            y = rowEnd (provider->custom ? juce::jmax (h + 4, 30) : h + 4) + 14;
        }
        // Key.
        {
            const int top = row (TRANS ("API key"), provider->needsKey
                                                       ? TRANS ("Get it from the provider's website. It never goes to Mirel's server.")
                                                       : TRANS ("Optional for this provider."));
            int editorWidth = C - buttonWidth (saveKeyButton) - 8;
            // The box gives up room for the delete button only while there is a saved key to
            // delete.
            if (keySaved)
                editorWidth -= buttonWidth (deleteKeyButton) + 8;
            place (keyEditor, { L, top, editorWidth, 30 });
            place (saveKeyButton, { keyEditor.getRight() + 8, top, buttonWidth (saveKeyButton), 30 });
            if (keySaved)
                place (deleteKeyButton, { saveKeyButton.getRight() + 8, top, buttonWidth (deleteKeyButton), 30 });
            keyLineRect = { L, top + 34, C, 20 };
            if (provider->keyUrl.isNotEmpty())
            {
                const auto text = provider->needsKey ? TRANS ("Where do I get a key?") : TRANS ("How do I set it up?");
                const int w = juce::roundToInt (smallBoldFont().getStringWidthFloat (text)) + 4;
                // For this kind the id holds the page to open. The region sits at the right end of
                // the key line, whose text paint keeps out of the last 160.
                regions.push_back ({ { keyLineRect.getRight() - w, keyLineRect.getY(), w, 20 }, provider->keyUrl,
                                     HitRegion::Kind::keyLink });
            }
            // 30 for the box, 4 of gap and 20 for the key line.
            y = rowEnd (54) + 14;
        }
        // Model.
        {
            const int top = row (TRANS ("Model"), TRANS ("A small, low-cost model is enough."));
            place (modelEditor, { L, top, C - buttonWidth (modelListButton) - 8, 30 });
            place (modelListButton, { modelEditor.getRight() + 8, top, buttonWidth (modelListButton), 30 });
            y = rowEnd (30) + 14;
        }
        // Connection.
        {
            const int top = row (TRANS ("Connection"), {});
            place (testButton, { L, top, buttonWidth (testButton), 30 });
            int h = 30;
            // This row alone sets statusRect, so a status set while a form is open is drawn only
            // once the form has closed.
            if (statusMessage.isNotEmpty())
            {
                // The 22 is the room for the icon and must match the trim in paint. A text 15 high
                // gives t = 23: the status runs from 38 to 53 and h becomes 53.
                const int t = textHeight (statusMessage, smallFont(), C - 22) + 8;
                statusRect = { L, top + 38, C, t - 8 };
                h += t;
            }
            y = rowEnd (h) + 14;
        }
    }

    // Apply mode.
    {
        int top = row (TRANS ("How automatic"),
                       TRANS ("For sound changes. The look (theme, text size) always changes at once and can be undone."));
        for (const auto& mode : modeTexts)
        {
            // The width of C - 28 must equal the one paint draws these texts with, or the wrapping
            // would not fit the height reserved here.
            const int h = textHeight (TRANS (mode.title), titleFont(), C - 28)
                          + textHeight (TRANS (mode.description), smallFont(), C - 28) + 10;
            regions.push_back ({ { L, top, C, h }, mode.id, HitRegion::Kind::modeOption });
            top += h;
        }
        y = rowEnd (top - rowTop) + 4;
    }

    for (auto* child : getChildren())
        child->setVisible (std::find (placed.begin(), placed.end(), child) != placed.end());
    // hovered is an index into regions, and the new list can be shorter than the old one.
    if (hovered >= (int) regions.size())
        hovered = -1;
    return y + 8;
}

void AssistantSettingsPage::paint (juce::Graphics& g)
{
    const auto& p = lookAndFeel.palette;

    if (! formCardRect.isEmpty())
    {
        // Moving in by half a pixel lets the outline, 1 wide, fall on whole pixels.
        const auto card = formCardRect.toFloat().reduced (0.5f);
        g.setColour (p.cardBgTop);
        g.fillRoundedRectangle (card, 10.0f);
        g.setColour (p.catViolet.withAlpha (0.45f));
        g.drawRoundedRectangle (card, 10.0f, 1.0f);
    }

    for (const auto& label : labels)
    {
        auto area = label.area.withTrimmedRight (12);
        // Labels inside the form card are moved off its edge. The 12 trimmed above makes room for
        // this: a label column of 200 then runs from 12 to 200.
        if (formCardRect.contains (label.area.getTopLeft()))
            area = area.translated (12, 0);
        const int titleHeight = textHeight (label.title, titleFont(), label.area.getWidth());
        drawWrapped (g, label.title, titleFont(), p.textPrimary, area.withHeight (titleHeight + 2));
        if (label.subtitle.isNotEmpty())
            drawWrapped (g, label.subtitle, smallFont(), p.textMuted, area.withTrimmedTop (titleHeight + 2));
    }

    const auto* provider = currentProvider();
    for (int i = 0; i < (int) regions.size(); ++i)
    {
        const auto& r = regions[(size_t) i];
        const bool over = i == hovered;
        const auto area = r.area.toFloat();
        switch (r.kind)
        {
            case HitRegion::Kind::providerChip:
            case HitRegion::Kind::addChip:
            {
                // While a provider is being added no chip is marked, since the form does not
                // belong to the current one.
                const bool selected = r.kind == HitRegion::Kind::providerChip && provider != nullptr
                                      && r.id == provider->id && form != FormMode::adding;
                const auto pill = area.reduced (0.5f);
                g.setColour (selected ? p.cardBgTop.interpolatedWith (p.catViolet, 0.18f) : over ? p.controlHover : p.inputBg);
                g.fillRoundedRectangle (pill, 14.0f);
                g.setColour (selected ? p.catViolet : p.comboBorder);
                g.drawRoundedRectangle (pill, 14.0f, 1.0f);
                // The text for the add chip; a provider chip replaces it with the name found by
                // its id.
                juce::String text = "+ " + TRANS ("Add a provider");
                if (r.kind == HitRegion::Kind::providerChip)
                    for (const auto& pr : providers)
                        if (pr.id == r.id)
                            text = pr.name;
                g.setColour (selected || over ? p.textPrimary : p.textSecondary);
                g.setFont (chipFont());
                // One line and a scale of 1 mean that a name too long for its chip is cut short,
                // not squeezed.
                g.drawFittedText (text, r.area.reduced (8, 0), juce::Justification::centred, 1, 1.0f);
                break;
            }
            case HitRegion::Kind::modeOption:
            {
                const bool chosen = r.id == modeId (settings.mode);
                const juce::Rectangle<float> ring (area.getX() + 1.0f, area.getY() + 2.0f, 14.0f, 14.0f);
                g.setColour (chosen ? p.catViolet : p.comboBorder);
                // Both rings have an outer width of 14. Chosen: 10 across with a line of 4 leaves
                // a hole of 6; otherwise 12.5 with a line of 1.5 leaves 11.
                g.drawEllipse (ring.reduced (chosen ? 2.0f : 0.75f), chosen ? 4.0f : 1.5f);
                for (const auto& mode : modeTexts)
                {
                    if (r.id != mode.id)
                        continue;
                    const int w = r.area.getWidth() - 28;
                    const auto titleFontUsed = chosen ? titleFont() : juce::Font (13.0f);
                    // Measured in bold even when drawn plain, as in layOut, so the description
                    // does not move when the choice changes.
                    const int th = textHeight (TRANS (mode.title), titleFont(), w);
                    drawWrapped (g, TRANS (mode.title), titleFontUsed, chosen || over ? p.textPrimary : p.textSecondary,
                                 { r.area.getX() + 26, r.area.getY(), w, th + 2 });
                    drawWrapped (g, TRANS (mode.description), smallFont(), p.textMuted,
                                 { r.area.getX() + 26, r.area.getY() + th, w, r.area.getHeight() - th });
                }
                break;
            }
            case HitRegion::Kind::keyLink:
            {
                // Must choose between the same two texts as layOut, which made the region as wide
                // as the one it chose.
                const auto text = provider != nullptr && provider->needsKey ? TRANS ("Where do I get a key?")
                                                                            : TRANS ("How do I set it up?");
                g.setColour (over ? p.accentText.brighter (0.2f) : p.accentText);
                g.setFont (smallBoldFont());
                g.drawText (text, r.area, juce::Justification::centredRight, true);
                break;
            }
        }
    }

    if (! addressRect.isEmpty() && provider != nullptr)
        drawWrapped (g, provider->baseUrl, monoFont(), p.textSecondary, addressRect);

    if (! keyLineRect.isEmpty())
    {
        const auto colour = keySaved ? p.okText : provider != nullptr && provider->needsKey ? p.warnText : p.textMuted;
        g.setColour (colour);
        g.setFont (smallBoldFont());
        // The trim leaves room for the link that shares this line.
        g.drawText (keyLineText(), keyLineRect.withTrimmedRight (160), juce::Justification::centredLeft, true);
    }

    if (! statusRect.isEmpty())
    {
        // Gives the icon and the colour for the status; 0 stands for no icon.
        const auto [icon, colour] = [&]() -> std::pair<int, juce::Colour> {
            switch (status)
            {
                case StatusKind::busy: return { 62, p.textSecondary };
                case StatusKind::ok: return { 63, p.okText };
                case StatusKind::warning: return { 56, p.warnText };
                case StatusKind::error: return { 25, p.errorText };
                case StatusKind::none: break;
            }
            return { 0, p.textSecondary };
        }();
        if (icon != 0)
            StudioIcons::drawIcon (g, icon, { (float) statusRect.getX(), (float) statusRect.getY() + 1.0f, 14.0f, 14.0f },
                                   colour, 1.8f);
        drawWrapped (g, statusMessage, smallFont(), colour, statusRect.withTrimmedLeft (22));
    }

    if (! formErrorRect.isEmpty())
        drawWrapped (g, formErrorText, smallFont(), p.errorText, formErrorRect);
}

void AssistantSettingsPage::mouseMove (const juce::MouseEvent& e)
{
    int found = -1;
    for (int i = 0; i < (int) regions.size(); ++i)
        if (regions[(size_t) i].area.contains (e.getPosition()))
            found = i;
    // Repaints only when the pointer enters another region, not on each move.
    if (found != hovered)
    {
        hovered = found;
        repaint();
    }
    setMouseCursor (found >= 0 ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
}

void AssistantSettingsPage::mouseExit (const juce::MouseEvent&)
{
    if (hovered != -1)
    {
        hovered = -1;
        repaint();
    }
}

void AssistantSettingsPage::mouseUp (const juce::MouseEvent& e)
{
    // The region is copied because most actions lead to layOut, which clears regions while the id
    // is still being read. Returning at once also ends the loop before it could step on through
    // the changed list.
    for (const auto& r : regions)
        if (r.area.contains (e.getPosition()))
            return act (HitRegion (r));
}

// What the id holds depends on the kind: a provider id, a mode id or the address of a page. The
// add chip does not use it.
void AssistantSettingsPage::act (const HitRegion& region)
{
    switch (region.kind)
    {
        case HitRegion::Kind::providerChip: selectProvider (region.id); break;
        case HitRegion::Kind::addChip: openAddForm(); break;
        case HitRegion::Kind::modeOption: setApplyMode (region.id); break;
        case HitRegion::Kind::keyLink: mirel::platform::openWithDefaultApp (region.id); break;
    }
}

// Return in any of the four form boxes saves the whole form, like the Save button.
void AssistantSettingsPage::textEditorReturnKeyPressed (juce::TextEditor& editor)
{
    if (&editor == &keyEditor)
        saveKey();
    else if (&editor == &modelEditor)
        commitModel();
    else
        saveCustomProvider();
}

// A typed model name is kept when the user leaves the box. A key is not: it is saved only by
// Return or its button.
void AssistantSettingsPage::textEditorFocusLost (juce::TextEditor& editor)
{
    if (&editor == &modelEditor)
        commitModel();
}
} // namespace assistant::ui
