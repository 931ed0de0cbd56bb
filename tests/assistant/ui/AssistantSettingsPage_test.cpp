// The assistant's settings page against chat services on 127.0.0.1 and a private keyring: the model
// list, the connection test, the custom-provider form, the layout and the key-guide link.

#include "assistant/ui/AssistantSettingsPage.h"

#include "ChatPeer.h"
#include "I18n.h"
#include "FileManagerStub.h"
#include "MessagePump.h"
#include "PrivateKeyring.h"
#include "TempFolder.h"
#include "assistant/AssistantSettings.h"
#include "services/HttpClient.h"
#include "assistant/HttpTransport.h"
#include "assistant/KeyStore.h"
#include "assistant/ProviderCatalog.h"
#include "platform/JobQueue.h"
#include "support/InstalledLookAndFeel.h"
#include "support/XServerWithWindowManager.h"
#include "support/ScreenInput.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <stdexcept>
#include <typeinfo>

namespace
{
using assistant::ui::AssistantSettingsPage;
using mireltest::ChatPeer;
using mireltest::TestWebServer;
using Status = AssistantSettingsPage::StatusKind;
using Region = AssistantSettingsPage::HitRegion;
namespace chatreply = mireltest::chatreply;

// Looks the editor up by component ID rather than by name or position, so the IDs used in the
// tests, such as "key", "model" and "formAddress", must match those the page sets. The ID is
// printed with a failure to show which lookup went wrong.
juce::TextEditor& editor (AssistantSettingsPage& page, const char* id)
{
    auto* e = dynamic_cast<juce::TextEditor*> (page.findChildWithID (id));
    EXPECT_NE (e, nullptr) << id;
    return *e;
}

// Gives null when no direct child has the ID. It returns the plain component, which is enough for
// tests that ask about a button's visibility or position.
juce::Component* child (AssistantSettingsPage& page, const char* id) { return page.findChildWithID (id); }

// Settings holding one custom provider at the address, chosen.
void chooseCustom (const juce::String& baseUrl, const juce::String& model = "m-1")
{
    // Starts from default settings, so the save replaces whatever was stored before, including
    // models remembered by an earlier case in a loop.
    assistant::Settings s;
    auto p = assistant::makeCustomProvider ("Peer", baseUrl, model);
    s.customProviders = { p };
    // The id is made by makeCustomProvider, so it has to be copied from the provider for the
    // choice to refer to it.
    s.provider = p.id;
    assistant::saveSettings (s);
}

// Reads the id back from the saved settings. at() throws when no custom provider is stored, so
// chooseCustom must have run first.
juce::String customId() { return assistant::loadSettings().customProviders.at (0).id; }

// Sends a built-in provider's requests to a peer: its base address is replaced by the peer's.
class PointedTransport : public assistant::HttpTransport
{
public:
    // Both addresses are kept as copies, so the transport does not depend on the test's variables
    // while a job is still using it.
    PointedTransport (juce::String fromBase, juce::String toBase) : from (std::move (fromBase)), to (std::move (toBase)) {}

    assistant::HttpResponse post (const assistant::HttpRequest& request, const std::atomic<bool>* stop) override
    {
        auto pointed = request;
        if (pointed.url.startsWith (from))
            pointed.url = to + pointed.url.substring (from.length());
        else
            pointed.url = "https://127.0.0.1:9/unexpected"; // the peer never sees it; the test does
        return inner.post (pointed, stop);
    }

    // The request runs in the inner transport, so the cancel must be passed on to it. Otherwise
    // destroying a page would not interrupt a request that is waiting there.
    void cancel() override { inner.cancel(); }

private:
    juce::String from, to;
    assistant::JuceHttpTransport inner;
};

// The open pop-up menu's window, once it shows; null when none appeared within the time.
juce::Component* waitForMenuWindow (int ms = 10000)
{
    juce::Component* found = nullptr;
    // The menu opens through the message loop, so the desktop is searched again on each check
    // until the window shows or the time runs out.
    mireltest::runMessageLoopUntil (
        [&] {
            auto& desktop = juce::Desktop::getInstance();
            // JUCE keeps its menu window class private, so it can't be named in a cast. The
            // run-time type name is searched instead, and contains() copes with the mangling and
            // enclosing scopes around the class name.
            for (int i = 0; i < desktop.getNumComponents() && found == nullptr; ++i)
                if (auto* c = desktop.getComponent (i); c->isShowing() && juce::String (typeid (*c).name()).contains ("MenuWindow"))
                    found = c;
            return found != nullptr;
        },
        ms);
    return found;
}

// Returns the catalogue's own entry, not a copy, and callers keep a reference or pointer to it. An
// unknown id throws, which ends the test at the lookup instead of letting it go on with a wrong
// provider.
const assistant::ProviderInfo& builtIn (const char* id)
{
    for (const auto& p : assistant::builtInProviders())
        if (p.id == id)
            return p;
    throw std::runtime_error ("no built-in provider " + std::string (id));
}

// Gives each test a fresh private keyring, no key file and default settings. Tests store the
// settings and keys they need first and then call makePage, so the page starts from that state.
struct AssistantSettingsPageTest : mireltest::InstalledLookAndFeel
{
    mireltest::PrivateKeyring keyring;
    // Counts onSettingsChanged calls from the pages made by makePage. GoogleTest builds a new
    // fixture for each test, so it starts at zero.
    int notified = 0;

    void SetUp() override
    {
        InstalledLookAndFeel::SetUp();
        // The peers serve https with certificates from the test authority, so the client has to
        // know that authority before the first request.
        HttpClient::setTestCertificateAuthority (TestWebServer::caFile());
        // Skipping here also skips the test body, but TearDown still runs.
        if (! mireltest::PrivateKeyring::isInstalled())
            GTEST_SKIP() << "dbus-daemon or gnome-keyring-daemon is not installed";
        juce::String error;
        ASSERT_TRUE (keyring.start (error)) << error;
        // Keys and settings are stored outside the fixture object, so leftovers from an earlier
        // test would change which provider is chosen and whether it has a key.
        assistant::keyFile().deleteFile();
        assistant::saveSettings (assistant::Settings {});
    }

    void TearDown() override
    {
        assistant::keyFile().deleteFile();
        InstalledLookAndFeel::TearDown();
    }

    // The page is created with the fixture's look and feel and its callback captures the fixture,
    // so it must be destroyed before the fixture is. The tests ensure this by holding it in a
    // local variable.
    std::unique_ptr<AssistantSettingsPage> makePage (int width = 900)
    {
        auto page = std::make_unique<AssistantSettingsPage> (lf);
        // Only the width is imposed; the height passed is the one the page already has.
        page->setSize (width, page->getHeight());
        page->onSettingsChanged = [this] { ++notified; };
        return page;
    }

    // Waits for the end of an operation, whatever its outcome, and returns false on timeout. A
    // page that is not busy satisfies the condition already, so the operation must have been
    // started first.
    static bool waitForStatus (AssistantSettingsPage& page, int ms = 15000)
    {
        return mireltest::runMessageLoopUntil ([&] { return page.statusKind() != Status::busy; }, ms);
    }
};

TEST_F (AssistantSettingsPageTest, TheModelListShowsAtMost200NamesWithTheCurrentTicked)
{
    juce::StringArray names;
    std::vector<std::string> ids;
    // 250 names are more than the menu may hold, so both the pure menu builder and the list
    // fetched from the peer are tried beyond the limit.
    for (int i = 0; i < 250; ++i)
    {
        names.add ("m-" + juce::String (i));
        ids.push_back (names[i].toStdString());
    }
    // The current model is passed with spaces around it: the tick must still land on "m-1", so the
    // comparison has to ignore them.
    const auto menu = AssistantSettingsPage::modelMenu (names, " m-1 ");
    int items = 0, ticked = 0;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        ++items;
        // Item ids count from 1 in menu order. Zero can't be used for an item because JUCE reports
        // it when a menu is dismissed without a choice.
        EXPECT_EQ (it.getItem().itemID, items);
        if (it.getItem().isTicked)
        {
            EXPECT_EQ (it.getItem().text, "m-1") << ++ticked;
        }
    }
    EXPECT_EQ (items, AssistantSettingsPage::maxMenuModels);

    ChatPeer peer (ChatPeer::Dialect::openai, TestWebServer::Kind::https);
    peer.scriptModels (chatreply::modelData (ids));
    chooseCustom (peer.baseUrl());
    auto page = makePage();
    page->fetchModelList();
    // The busy status is set before fetchModelList returns, which is what lets waitForStatus tell
    // a running request from a finished one.
    EXPECT_EQ (page->statusKind(), Status::busy);
    ASSERT_TRUE (waitForStatus (*page));
    EXPECT_EQ (page->statusKind(), Status::none) << page->statusText();
    // One fetch makes one request for the list.
    EXPECT_EQ (peer.server().requestCount (peer.modelsPath()), 1u);
    ASSERT_NE (waitForMenuWindow(), nullptr);
    juce::PopupMenu::dismissAllActiveMenus();
    // The result of a dismissed menu is delivered through the message loop, so it needs time to
    // arrive before the editor is checked.
    mireltest::runMessageLoopFor (100);
    EXPECT_EQ (editor (*page, "model").getText(), "m-1"); // dismissing changes nothing

    // A pick from the menu (its keys: the first item, then Return) goes into the editor and the settings.
    page->fetchModelList();
    ASSERT_TRUE (waitForStatus (*page));
    auto* menuWindow = waitForMenuWindow();
    ASSERT_NE (menuWindow, nullptr);
    // No item is highlighted when the menu opens, so Down goes to the first one, "m-0", even
    // though "m-1" is the ticked model.
    menuWindow->keyPressed (juce::KeyPress (juce::KeyPress::downKey));
    menuWindow->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (mireltest::runMessageLoopUntil ([&] { return editor (*page, "model").getText() == "m-0"; }, 5000))
        << editor (*page, "model").getText();
    // The choice is stored under the provider's id, so each provider has its own remembered model.
    EXPECT_EQ (assistant::loadSettings().models[customId()], "m-0");
    // The count covers the whole test: two fetches, a dismissal and a pick give one notification,
    // which belongs to the pick.
    EXPECT_EQ (notified, 1);
    EXPECT_TRUE (peer.violations().isEmpty()) << peer.violations().joinIntoString ("\n");
}

TEST_F (AssistantSettingsPageTest, AFailedOrEmptyModelListWarns)
{
    struct Case
    {
        TestWebServer::Reply reply;
        const char* endsWith;
    };
    // The first case is a refused request, the second a successful one with an empty list. Both
    // leave the user to type the name, so both are warnings rather than errors.
    const Case cases[] = {
        { chatreply::openAiError (401, "bad key"), "You can still type the model name." },
        { chatreply::modelData ({}), "This provider gave no model list. Type the model name." },
    };
    for (const auto& c : cases)
    {
        ChatPeer peer (ChatPeer::Dialect::openai, TestWebServer::Kind::https);
        peer.scriptModels (c.reply);
        chooseCustom (peer.baseUrl());
        auto page = makePage();
        page->fetchModelList();
        ASSERT_TRUE (waitForStatus (*page)) << c.endsWith;
        EXPECT_EQ (page->statusKind(), Status::warning);
        EXPECT_TRUE (page->statusText().endsWith (c.endsWith)) << page->statusText();
        // Checks both directions at once. With status 200 the hint must be the whole text; with
        // 401 the text must be longer, because the reason for the failure comes before the hint.
        EXPECT_EQ (page->statusText() == c.endsWith, c.reply.status == 200) << page->statusText();
    }
}

TEST_F (AssistantSettingsPageTest, TheConnectionTestReportsToolCallsTextAnswersAndAReplacedModel)
{
    struct Case
    {
        const char* name;
        std::vector<TestWebServer::Reply> replies;
        std::vector<std::string> models;
        Status kind;
        const char* text;
        const char* modelAfter;
        const char* builtInId = nullptr; // a built-in provider (with a key) pointed at the peer
    };
    // Chat replies are scripted in the order they are needed. In "model gone" the 404 makes the
    // page fetch the model list, pick "gpt-9-mini" as the name containing "mini", and try again;
    // the second reply then answers that attempt with a tool call.
    const Case cases[] = {
        { "tool call", { chatreply::openAiToolCall ("ping", R"({"ok": "true"})") }, {}, Status::ok,
          "Connected. The model can call tools.", "m-1" },
        { "text only", { chatreply::openAiText ("pong") }, {}, Status::warning,
          "Connected, but this model does not call tools: Mirel will use its fallback mode. A model with tool calling works better.",
          "m-1" },
        // Only built-in providers name words for a replacement model ("mini" here).
        { "model gone",
          { chatreply::openAiError (404, "The model `gpt-4.1-mini` does not exist", "model_not_found"),
            chatreply::openAiToolCall ("ping", R"({"ok": "true"})") },
          { "gpt-9", "gpt-9-mini", "text-embedding-9" }, Status::ok, "Connected. The model can call tools.", "gpt-9-mini",
          "openai" },
    };
    for (const auto& c : cases)
    {
        ChatPeer peer (ChatPeer::Dialect::openai, TestWebServer::Kind::https);
        for (const auto& r : c.replies)
            peer.script (r);
        // The list is scripted only where the test should need it, which is when the first model
        // is refused.
        if (! c.models.empty())
            peer.scriptModels (chatreply::modelData (c.models));
        // Runs for built-in cases too, where it resets the stored settings, so the model replaced
        // in one case can't carry over to another. The choice of provider is then changed below.
        chooseCustom (peer.baseUrl());
        const assistant::ProviderInfo* pointed = nullptr;
        if (c.builtInId != nullptr)
        {
            pointed = &builtIn (c.builtInId);
            auto s = assistant::loadSettings();
            s.provider = pointed->id;
            assistant::saveSettings (s);
            ASSERT_TRUE (assistant::setKey (pointed->id, "sk-test-0123456789"));
            // The peer compares each request with these values and records differences as
            // violations, checked at the end of the case. This proves that the built-in provider's
            // own headers and extra body fields survive the redirection.
            ChatPeer::Expected expected;
            expected.apiKey = "sk-test-0123456789";
            expected.providerHeaders = pointed->headers;
            expected.extraBody = pointed->extraBody;
            peer.expect (expected);
        }
        auto page = makePage();
        if (pointed != nullptr)
            page->makeTransport = [from = pointed->baseUrl, to = peer.baseUrl()] {
                return std::make_shared<PointedTransport> (from, to);
            };
        page->testConnection();
        ASSERT_TRUE (waitForStatus (*page)) << c.name;
        EXPECT_EQ (page->statusKind(), c.kind) << c.name << ": " << page->statusText();
        EXPECT_EQ (page->statusText(), c.text) << c.name;
        EXPECT_EQ (editor (*page, "model").getText(), c.modelAfter) << c.name;
        // A custom provider's id differs from run to run, so it is taken from the page's settings;
        // a built-in one comes from the catalogue.
        const auto& provider = pointed != nullptr ? *pointed : page->currentSettings().customProviders.at (0);
        // The editor and the stored settings are checked separately, since a replacement shown on
        // the page but not saved would be lost with the page.
        EXPECT_EQ (assistant::modelFor (assistant::loadSettings(), provider), c.modelAfter) << c.name;
        // A lower bound, because the number of attempts differs by case: a replaced model takes at
        // least two chat requests.
        EXPECT_GE (peer.chatRequests(), 1u) << c.name;
        EXPECT_TRUE (peer.violations().isEmpty()) << c.name << peer.violations().joinIntoString ("\n");
    }
}

// A keyring locked through the Secret Service, or none running: the page names the keyring, not the
// settings folder; a save asks the keyring to unlock (its own prompt) and the key file stays as it was.
TEST_F (AssistantSettingsPageTest, ALockedOrAbsentKeyringIsNamedAndAskedToUnlock)
{
    const juce::String keyringText = "The system keyring is locked or not running: unlock it and try again";
    const auto provider = assistant::builtInProviders().front().id;
    // The key must be saved while the keyring is still open. It gives the key file contents that a
    // failed save could damage, and these are compared byte for byte below.
    ASSERT_TRUE (assistant::setKey (provider, "k-saved-0123456789"));
    const auto kept = assistant::keyFile().loadFileAsString();
    ASSERT_TRUE (keyring.lockDefaultCollection());

    // Runs the same checks for both states of the keyring. Only a locked keyring can show a
    // prompt; without a running service there is nothing to ask, so the prompt check is left out.
    const auto expectNamed = [&] (const char* how, bool prompts) {
        SCOPED_TRACE (how);
        // Counted before the page exists, so the comparison after its destruction shows whether
        // the page left a thread behind, whatever earlier tests left.
        const int lingering = mirel::platform::JobQueue::lingeringThreads();
        auto page = makePage();
        EXPECT_EQ (page->keyLineText(), "Keyring locked or off");
        editor (*page, "key").setText ("k-typed-0123456789", juce::dontSendNotification);
        page->saveKey();
        // Checked without running the message loop: the failure is reported at once, and the page
        // does not wait for the user to answer the prompt.
        EXPECT_EQ (page->statusKind(), Status::error);
        EXPECT_EQ (page->statusText(), keyringText);
        if (prompts)
            EXPECT_TRUE (mireltest::runMessageLoopUntil ([&] { return mireltest::promptRunsOn (keyring.busAddress()); }, 10000));
        EXPECT_EQ (assistant::keyFile().loadFileAsString(), kept);
        EXPECT_EQ (notified, 0);
        page.reset(); // ends the unanswered prompt's wait
        EXPECT_EQ (mirel::platform::JobQueue::lingeringThreads(), lingering);
        EXPECT_EQ (assistant::keyFile().loadFileAsString(), kept);
    };
    expectNamed ("locked", true);
    {
        // The bus counts as closed only while this object lives, so the locked case, which needs
        // the real bus, has to run first.
        const mireltest::ClosedBus closed;
        expectNamed ("not running", false);
    }
}

TEST_F (AssistantSettingsPageTest, ATestWithoutANeededKeyFailsBeforeAnyRequest)
{
    auto page = makePage(); // the first built-in provider needs a key; none is saved
    ASSERT_TRUE (assistant::getKey (page->currentSettings().provider).isEmpty());
    page->testConnection();
    // The missing key is found before any job starts, so the result is there without waiting for
    // the page.
    EXPECT_EQ (page->statusKind(), Status::error);
    EXPECT_EQ (page->statusText(), "No key yet");
    // Gives a request started by mistake time to report back and overwrite the status.
    mireltest::runMessageLoopFor (100);
    EXPECT_EQ (page->statusKind(), Status::error);
    page->fetchModelList();
    // The same missing key is an error for the connection test but only a warning here, because a
    // model name can be typed without the list.
    EXPECT_EQ (page->statusKind(), Status::warning);
    EXPECT_EQ (page->statusText(), "No key yet");
    mireltest::runMessageLoopFor (100);
    EXPECT_EQ (page->statusText(), "No key yet");
}

// A key typed but not saved is the one the connection test and the model list send.
TEST_F (AssistantSettingsPageTest, TheTestAndTheModelListUseATypedKey)
{
    ChatPeer peer (ChatPeer::Dialect::openai, TestWebServer::Kind::https);
    const auto& pointed = builtIn ("openai");
    ChatPeer::Expected expected;
    // The expected key has no spaces while the typed one below has them on both sides, so an
    // untrimmed key would be recorded as a violation.
    expected.apiKey = "sk-typed-0123456789";
    expected.providerHeaders = pointed.headers;
    expected.extraBody = pointed.extraBody;
    peer.expect (expected);
    peer.script (chatreply::openAiToolCall ("ping", R"({"ok": "true"})"));
    peer.scriptModels (chatreply::modelData ({ "gpt-9" }));
    auto s = assistant::loadSettings();
    s.provider = pointed.id;
    assistant::saveSettings (s);

    auto page = makePage();
    page->makeTransport = [from = pointed.baseUrl, to = peer.baseUrl()] { return std::make_shared<PointedTransport> (from, to); };
    editor (*page, "key").setText ("  sk-typed-0123456789 ", juce::dontSendNotification);
    page->testConnection();
    ASSERT_TRUE (waitForStatus (*page));
    EXPECT_EQ (page->statusText(), "Connected. The model can call tools.");
    page->fetchModelList();
    ASSERT_TRUE (waitForStatus (*page));
    // The list was really requested from the peer with the typed key, not answered from somewhere
    // else.
    EXPECT_EQ (peer.server().requestCount (peer.modelsPath()), 1u);
    EXPECT_TRUE (peer.violations().isEmpty()) << peer.violations().joinIntoString ("\n");
    EXPECT_TRUE (assistant::getKey (pointed.id).isEmpty()); // tried, not saved
    // The fetched list opens a menu, which is closed here so that it doesn't stay open after the
    // page is gone.
    juce::PopupMenu::dismissAllActiveMenus();
}

TEST_F (AssistantSettingsPageTest, APageDestroyedDuringAHangingTestEndsItsJobAndTouchesNothing)
{
    ChatPeer peer (ChatPeer::Dialect::openai, TestWebServer::Kind::https);
    peer.script (chatreply::hang());
    chooseCustom (peer.baseUrl());
    // Taken before the page exists, so anything the page writes during its life or while being
    // destroyed shows up as a difference.
    const auto before = assistant::settingsToJson (assistant::loadSettings());
    const int lingering = mirel::platform::JobQueue::lingeringThreads();
    auto page = makePage();
    page->testConnection();
    // The page must be destroyed while the request is in progress. Without this wait the job might
    // not have reached the server yet, and the cancel would be tried on an easier state.
    ASSERT_TRUE (mireltest::runMessageLoopUntil ([&] { return peer.chatRequests() == 1; }, 10000));
    page.reset(); // cancels the client and waits for its job
    EXPECT_EQ (mirel::platform::JobQueue::lingeringThreads(), lingering);
    // Runs callbacks that may still be queued. One that used the destroyed page, or saved a late
    // result, would have its chance to do so here.
    mireltest::runMessageLoopFor (300);
    // Compared as text, because two JUCE object values are equal only when they are the same
    // object.
    EXPECT_EQ (juce::JSON::toString (assistant::settingsToJson (assistant::loadSettings())), juce::JSON::toString (before));
    EXPECT_EQ (notified, 0);
}

TEST_F (AssistantSettingsPageTest, APageDestroyedDuringAHangingModelListEndsItsJob)
{
    ChatPeer peer (ChatPeer::Dialect::openai, TestWebServer::Kind::https);
    peer.scriptModels (chatreply::hang());
    chooseCustom (peer.baseUrl());
    const int lingering = mirel::platform::JobQueue::lingeringThreads();
    auto page = makePage();
    page->fetchModelList();
    // As with the chat request, the list request has to be under way at the peer before the page
    // goes, or the cancel would not meet a hanging read.
    ASSERT_TRUE (mireltest::runMessageLoopUntil ([&] { return peer.server().requestCount (peer.modelsPath()) == 1; }, 10000));
    page.reset();
    EXPECT_EQ (mirel::platform::JobQueue::lingeringThreads(), lingering);
}

TEST_F (AssistantSettingsPageTest, TheProviderFormChecksItsInputAndSavesCustomProviders)
{
    struct Case
    {
        const char* address;
        const char* model;
        const char* formError; // empty: saved
        Status status;
    };
    // Kept in a named string because the case table stores a raw pointer into its text.
    const juce::String invalid = juce::String ("The Base URL is not valid. Example: ") + AssistantSettingsPage::exampleBaseUrl;
    const Case cases[] = {
        { "", "m", "Enter the Base URL.", Status::none },
        { "example.com:8080/v1", "m", invalid.toRawUTF8(), Status::none },
        { "http://203.0.113.7/v1", "m",
          "Use https:// for a server on the internet. http:// is only for this computer or the local network.", Status::none },
        { "https://api.example.com/v1", "  ", "Enter the model name.", Status::none },
        { "http://192.168.1.20:8080/v1/", "m", "", Status::warning },
        { "https://api.example.com/v1", "m", "", Status::none },
    };
    for (const auto& c : cases)
    {
        // Each case starts without custom providers, so a refused form can be shown to save
        // nothing and an accepted one to save exactly one.
        assistant::saveSettings (assistant::Settings {});
        auto page = makePage();
        page->openAddForm();
        editor (*page, "formAddress").setText (c.address);
        editor (*page, "formModel").setText (c.model);
        page->saveCustomProvider();
        EXPECT_EQ (page->formError(), c.formError) << c.address;
        const auto saved = assistant::loadSettings();
        // After a refusal the form stays open for correction, and none of its input reaches the
        // settings.
        if (juce::String (c.formError).isNotEmpty())
        {
            EXPECT_EQ (page->formMode(), AssistantSettingsPage::FormMode::adding) << c.address;
            EXPECT_TRUE (saved.customProviders.empty()) << c.address;
            continue;
        }
        EXPECT_EQ (page->formMode(), AssistantSettingsPage::FormMode::closed) << c.address;
        EXPECT_EQ (page->statusKind(), c.status) << c.address;
        ASSERT_EQ (saved.customProviders.size(), 1u) << c.address;
        // Saving a new provider also chooses it.
        EXPECT_EQ (saved.provider, saved.customProviders[0].id);
        EXPECT_EQ (saved.customProviders[0].name, c.status == Status::warning ? "192.168.1.20" : "api.example.com");
    }
}

TEST_F (AssistantSettingsPageTest, AKeyForAPlainHttpServerOffThisComputerIsNeverSent)
{
    ChatPeer peer (ChatPeer::Dialect::openai, TestWebServer::Kind::http);
    chooseCustom (peer.baseUrl());
    // The saved key is what makes the connection a problem: the rule concerns sending a key over
    // plain http.
    ASSERT_TRUE (assistant::setKey (customId(), "sk-local-secret"));
    auto page = makePage();
    page->makeTransport = [] {
        auto t = std::make_shared<assistant::JuceHttpTransport>();
        // The peer really runs on this computer, where plain http is allowed. Reporting another
        // connected address makes the transport treat it as a second machine, so the decision
        // follows the address connected to and not the one in the URL.
        t->setConnectedAddressForTest ([] (const juce::String&) { return juce::String ("192.168.1.20"); });
        return t;
    };
    page->testConnection();
    ASSERT_TRUE (waitForStatus (*page));
    EXPECT_EQ (page->statusKind(), Status::error);
    EXPECT_TRUE (page->statusText().contains ("Use https:// to send a key to another computer")) << page->statusText();
    // The refusal comes before the request is sent, so the peer counts no chat request at all.
    EXPECT_EQ (peer.chatRequests(), 0u);
}

TEST_F (AssistantSettingsPageTest, EditingAndRemovingACustomProvider)
{
    chooseCustom ("https://api.example.com/v1", "m-1");
    const auto id = customId();
    ASSERT_TRUE (assistant::setKey (id, "sk-0123456789abcdefXYZ"));
    auto page = makePage();
    // A saved key is shown by its first four and last three characters around an ellipsis, written
    // here as its UTF-8 bytes: "sk-0123456789abcdefXYZ" becomes "sk-0…XYZ".
    EXPECT_EQ (page->keyLineText(), juce::String::fromUTF8 ("Saved: sk-0\xe2\x80\xa6XYZ"));
    // The saved key is not put back into the editor, neither here nor in the edit form below.
    EXPECT_TRUE (editor (*page, "key").isEmpty());
    EXPECT_TRUE (child (*page, "Delete key")->isVisible());

    page->openEditForm();
    EXPECT_EQ (page->formMode(), AssistantSettingsPage::FormMode::editing);
    EXPECT_TRUE (editor (*page, "formKey").isEmpty());
    // A name of spaces counts as no name, so the new host, without its port 8443, becomes the
    // name.
    editor (*page, "formName").setText ("  ");
    editor (*page, "formAddress").setText ("https://llm.example.org:8443/v1");
    editor (*page, "formModel").setText ("m-9");
    page->saveCustomProvider();
    auto saved = assistant::loadSettings();
    ASSERT_EQ (saved.customProviders.size(), 1u);
    EXPECT_EQ (saved.customProviders[0].name, "llm.example.org");
    // The lookup uses the id taken before the edit: changing name, address and model keeps the id,
    // and with it the link to the saved key.
    EXPECT_EQ (saved.models[id], "m-9");

    page->removeCustomProvider();
    saved = assistant::loadSettings();
    EXPECT_TRUE (saved.customProviders.empty());
    // Removing the chosen provider must leave a valid choice, so the first built-in provider takes
    // over. The removed provider's key is deleted as well.
    EXPECT_EQ (saved.provider, assistant::builtInProviders().front().id);
    EXPECT_TRUE (assistant::getKey (id).isEmpty());
    EXPECT_FALSE (child (*page, "Delete key")->isVisible());
}

TEST_F (AssistantSettingsPageTest, TheLayoutAtEachWidth)
{
    ASSERT_TRUE (assistant::setKey (assistant::builtInProviders().front().id, "abcdefghijklmnopqrst"));
    // 619 and 620 lie on either side of the point where the layout changes; 380 and 900 are well
    // inside the narrow and the wide form.
    for (const int width : { 380, 619, 620, 900 })
    {
        auto page = makePage (width);
        const bool narrow = width < 620;
        // In the wide form the content starts at 216, to the right of the labels. In the narrow
        // form it starts at the left edge, below them.
        const int column = narrow ? 0 : 216;
        for (const auto& label : page->rowLabels())
            EXPECT_EQ (label.area.getX(), 0) << width;
        std::vector<int> chipRows;
        for (const auto& r : page->hitRegions())
        {
            if (r.kind != Region::Kind::providerChip && r.kind != Region::Kind::addChip)
                continue;
            EXPECT_GE (r.area.getX(), column) << width;
            EXPECT_LE (r.area.getRight(), width) << width;
            // Chips on one row share a y position and follow one another in the list, so a new
            // value marks the start of the next row.
            if (chipRows.empty() || chipRows.back() != r.area.getY())
                chipRows.push_back (r.area.getY());
        }
        ASSERT_FALSE (chipRows.empty());
        // With a single row there is no distance to check and the loop does nothing.
        for (size_t i = 1; i < chipRows.size(); ++i)
            EXPECT_EQ (chipRows[i] - chipRows[i - 1], 34) << width;
        EXPECT_EQ (child (*page, "key")->getX(), column) << width;
        if (narrow)
        {
            // In the narrow form the editor has to sit below its row label, since both start at x
            // 0 and would otherwise overlap.
            EXPECT_GT (child (*page, "key")->getY(), page->rowLabels()[1].area.getY() + 6) << width;
        }
        EXPECT_TRUE (child (*page, "Delete key")->isVisible()) << width;
        EXPECT_EQ (page->keyLineText(), juce::String::fromUTF8 ("Saved: abcd\xe2\x80\xa6rst")) << width;
        EXPECT_GT (page->getHeight(), 300) << width;
    }

    // A chip wider than the content is cut to it.
    chooseCustom ("https://api.example.com/v1");
    auto settings = assistant::loadSettings();
    // 15 characters repeated 20 times give a name of 300, far too wide for a page of 380.
    settings.customProviders[0].name = juce::String::repeatedString ("Very long name ", 20);
    assistant::saveSettings (settings);
    auto page = makePage (380);
    int widest = 0;
    for (const auto& r : page->hitRegions())
        if (r.kind == Region::Kind::providerChip)
            widest = juce::jmax (widest, r.area.getWidth());
    // The narrow form has no label column, so the full page width of 380 is the limit for the
    // chip.
    EXPECT_EQ (widest, 380);
}

// The real pointer and keys, through XTest: a chip, a mode, the model committed when its editor
// loses the focus, and Return saving the provider form.
TEST_F (AssistantSettingsPageTest, RealClicksAndKeys)
{
    // Real input needs an X server with a window manager; without one the test is skipped, not
    // failed.
    if (! xserver.available())
        GTEST_SKIP() << xserver.problem();
    auto page = makePage (900);
    mireltest::InputWindow window (920, page->getHeight() + 20);
    ASSERT_TRUE (window.waitUntilShown());
    window.place (*page);
    // Reads the regions anew on each call, because a click can change the layout. An empty id
    // matches the first region of the kind. When nothing matches, the failure is recorded and an
    // empty rectangle returned.
    const auto regionOf = [&] (Region::Kind kind, const juce::String& id) {
        for (const auto& r : page->hitRegions())
            if (r.kind == kind && (id.isEmpty() || r.id == id))
                return r.area;
        ADD_FAILURE() << "no region " << id;
        return juce::Rectangle<int>();
    };

    ASSERT_TRUE (mireltest::clickAt (xserver, window, *page, regionOf (Region::Kind::providerChip, "openai").getCentre()));
    EXPECT_EQ (assistant::loadSettings().provider, "openai");
    ASSERT_TRUE (mireltest::clickAt (xserver, window, *page, regionOf (Region::Kind::modeOption, "auto").getCentre()));
    EXPECT_EQ (assistant::loadSettings().mode, assistant::ApplyMode::automatic);

    auto& model = editor (*page, "model");
    const auto before = model.getText();
    ASSERT_TRUE (mireltest::clickAt (xserver, window, model, model.getLocalBounds().getCentre()));
    // A click puts the caret where the pointer is, so End moves it behind the last character and
    // the 9 is appended.
    ASSERT_TRUE (mireltest::tapAndSettle (xserver, window, XK_End));
    ASSERT_TRUE (mireltest::tapAndSettle (xserver, window, XK_9));
    EXPECT_EQ (assistant::modelFor (assistant::loadSettings(), builtIn ("openai")), before); // not yet
    auto& key = editor (*page, "key");
    // The click moves the focus from the model editor to the key editor, and that loss of focus is
    // what commits the typed model.
    ASSERT_TRUE (mireltest::clickAt (xserver, window, key, key.getLocalBounds().getCentre()));
    EXPECT_EQ (assistant::modelFor (assistant::loadSettings(), builtIn ("openai")), before + "9");

    ASSERT_TRUE (mireltest::clickAt (xserver, window, *page, regionOf (Region::Kind::addChip, {}).getCentre()));
    ASSERT_EQ (page->formMode(), AssistantSettingsPage::FormMode::adding);
    editor (*page, "formAddress").setText ("https://llm.example.org/v1");
    auto& formModel = editor (*page, "formModel");
    formModel.setText ("m-5");
    // The texts were set by code, so the editor still needs a real click to get the focus before
    // Return can reach it.
    ASSERT_TRUE (mireltest::clickAt (xserver, window, formModel, formModel.getLocalBounds().getCentre()));
    ASSERT_TRUE (mireltest::tapAndSettle (xserver, window, XK_Return));
    EXPECT_EQ (page->formMode(), AssistantSettingsPage::FormMode::closed) << page->formError();
    const auto saved = assistant::loadSettings();
    ASSERT_EQ (saved.customProviders.size(), 1u);
    EXPECT_EQ (saved.customProviders[0].name, "llm.example.org");
    EXPECT_EQ (saved.provider, saved.customProviders[0].id);
}
} // namespace

// Stands outside the fixture because it needs no keyring or chat peer, so it also runs where the
// keyring daemon is not installed. It therefore sets its own default settings.
TEST (AssistantSettingsPageLink, TheKeyGuideOpensWithOneArgument)
{
    i18n::applyTranslation (true);
    const mireltest::ScopedTempFolder temp ("aiset-link");
    // Stands in for the desktop's file manager and records what it is asked to open, so no real
    // browser starts.
    mireltest::FileManagerStub stub (temp.folder);
    ASSERT_TRUE (stub.isRunning());
    ModernLookAndFeel lf;
    assistant::saveSettings (assistant::Settings {});
    AssistantSettingsPage page (lf);
    page.setSize (900, page.getHeight());
    const Region* link = nullptr;
    for (const auto& r : page.hitRegions())
        if (r.kind == Region::Kind::keyLink)
            link = &r;
    ASSERT_NE (link, nullptr);
    // The address and position are copied out first, so nothing reads through the region pointer
    // once the click has been handled.
    const auto address = link->id;
    const auto centre = link->area.getCentre();
    // Calls the handler directly with a single click, not a drag, at the middle of the link.
    // Component and screen coordinates don't matter here, since the event's position is already
    // relative to the page.
    page.mouseUp (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), centre.toFloat(), {}, 0.0f, 0.0f,
                                    0.0f, 0.0f, 0.0f, &page, &page, juce::Time::getCurrentTime(), centre.toFloat(),
                                    juce::Time::getCurrentTime(), 1, false));
    ASSERT_TRUE (stub.waitForOpened (1));
    // Comparing the whole list checks the count and the content together: one entry, equal to the
    // full address, so it was neither split nor joined with other arguments.
    EXPECT_EQ (stub.openedPaths(), juce::StringArray (address));
}
