// The main window's side of the notification and update services, against the local web server:
// the bell, toasts, the update notice, the two header popovers and the actions that open links.
#include "ui/main/PluginEditor.h"

#include "AppSettings.h"
#include "MessagePump.h"
#include "PluginProcessor.h"
#include "XServerWithoutWindowManager.h"
#include "ScopedEnvironmentVariable.h"
#include "TestEnv.h"
#include "services/ServiceAddress.h"
#include "services/UpdateTestRig.h"
#include "I18n.h"
#include "services/ui/NotificationPanel.h"
#include "ui/StudioToast.h"
#include "services/ui/UpdatePopover.h"
#include "ProcessorHarness.h"

#include <gtest/gtest.h>

namespace
{
using Editor = LarimonAudioProcessorEditor;
using NC = NotificationCenter;
using Reply = mireltest::TestWebServer::Reply;

// The window without its own refresh timer: the test runs the sync itself, so every repaint
// counted between two calls is the sync's.
class QuietEditor : public Editor
{
public:
    using Editor::Editor;

private:
    void timerCallback() override {}
};

// The canned reply and the request count both use this path, so deliverFeed() counts the very
// requests it answers.
constexpr const char* feedPath = "/api/v1/notifications";

// Only the body is set; the other fields of Reply keep their defaults.
Reply json (const juce::String& text)
{
    Reply r;
    r.body = text.toStdString();
    return r;
}

// A parse error is recorded as a failure but does not stop the test, which goes on with whatever
// is left in v.
juce::var parsed (const juce::String& text)
{
    juce::var v;
    EXPECT_TRUE (juce::JSON::parse (text, v).wasOk()) << text;
    return v;
}

struct NotificationSyncTest : ::testing::Test
{
    void SetUp() override
    {
        // The settings file goes before the processor is made, so nothing saved by an earlier case
        // can reach it. English is set because the tests compare English titles.
        settingsFileLocation().deleteFile();
        i18n::setLanguage (true);
        base = std::make_unique<mireltest::ScopedEnvironmentVariable> ("MIREL_API_BASE_URL", rig.server.baseUrl());
        processor = ProcessorHarness::make();
        // The update manager is replaced before the window is built, so the window meets only the
        // one that talks to the rig's server.
        processor->updateManager = std::make_unique<UpdateManager> (rig.endpoints());
        centre().setBaseUrl (apiBaseUrl());
        editor = std::make_unique<QuietEditor> (*processor, Editor::Context { true, false });
        editor->setSize (1100, editor->getHeight());
        // The callback writes to a member of the fixture. Members are destroyed in reverse order,
        // toasts before editor, so TearDown() resets the window first and the callback cannot
        // outlive its list.
        editor->pagesState().onNotificationToast = [this] (const NC::Item& item) { toasts.push_back (item); };
    }
    void TearDown() override
    {
        // The window was built on a reference to the processor, so it has to go first. The short
        // run of the message loop then handles what the two left queued, before the next case
        // starts.
        editor.reset();
        processor.reset();
        mireltest::runMessageLoopFor (10);
        // The certificate authority belongs to no object of the fixture, so it is emptied by hand.
        HttpClient::setTestCertificateAuthority ({});
    }

    NC& centre() { return *processor->notificationCenter; }

    // The feed's items at a new revision, fetched by the centre as the periodic exchange asks.
    void deliverFeed (const juce::String& items)
    {
        // The items are spliced in as text and must be a complete JSON array: "[]" gives {"ok":
        // true, "items": []}.
        rig.server.reply (feedPath, json (R"({"ok": true, "items": )" + items + "}"));
        // Read before the exchange is triggered, so that a request from an earlier delivery cannot
        // satisfy the wait below.
        const auto before = rig.server.requestCount (feedPath);
        // The revision rises with each call, 1 for the first delivery and 2 for the second, so the
        // centre is told of a number it has not had before.
        centre().applySessionNotifications (parsed ("{\"sys_rev\": " + juce::String (++revision) + "}"), true);
        // The request's arrival does not mean that the items are stored, so the second wait pumps
        // messages until the centre has finished its fetch. A failed ASSERT leaves only this
        // helper; the test itself goes on.
        ASSERT_TRUE (rig.server.waitForRequests (feedPath, before + 1, 10000));
        ASSERT_TRUE (mireltest::pumpUntil ([this] { return ! centre().isFetchInFlight(); }, 10000));
    }

    // Repaints the funnel counted during one sync: their number and area.
    std::pair<juce::int64, juce::int64> sync()
    {
        // This is a copy, so the counting done during the sync cannot change it. Both results are
        // differences, and a sync without a repaint gives { 0, 0 }.
        const auto before = editor->refreshCounts();
        editor->syncNotifications();
        const auto& after = editor->refreshCounts();
        return { after.repaints - before.repaints, after.repaintedArea - before.repaintedArea };
    }

    void checkForUpdate (const juce::var& manifest)
    {
        // The manifest is wrapped as the service's answer and served once, so each check needs a
        // call of its own.
        const auto reply = UpdateTestRig::object ({ { "ok", true }, { "update", manifest } });
        rig.server.replyOnce (UpdateTestRig::servicePath, json (UpdateTestRig::json (reply)));
        bool done = false;
        // The callback's arguments are ignored: done says only that the check has ended, not that
        // it found anything. The tests therefore assert hasUpdate or mandatory themselves.
        processor->updateManager->checkAsync (true, [&] (bool, bool, const UpdateManager::ReleaseInfo&) { done = true; });
        ASSERT_TRUE (mireltest::pumpUntil ([&] { return done; }, 20000));
    }

    // Declared first and so destroyed last: the server is still there while the other members go.
    UpdateTestRig rig;
    std::unique_ptr<mireltest::ScopedEnvironmentVariable> base;
    std::unique_ptr<LarimonAudioProcessor> processor;
    std::unique_ptr<QuietEditor> editor;
    std::vector<NC::Item> toasts;
    int revision = 0;
};

// The area one bell repaint is expected to cover: the button grown by 8 px on each side and cut at
// the window's edge. A button of 30 x 30 well inside the window would give 46 x 46.
juce::Rectangle<int> bellArea (const Editor& e)
{
    return e.getLayout().notificationsButton.expanded (8).getIntersection (e.getLocalBounds());
}

// One string for the whole list, such as "t1 t2 t3", checks ids and order together and shows both
// orders when they differ.
juce::String ids (const std::vector<NC::Item>& items)
{
    juce::StringArray s;
    for (const auto& i : items)
        s.add (i.id);
    return s.joinIntoString (" ");
}
} // namespace

TEST_F (NotificationSyncTest, NewItemsRepaintTheBellOnceAndToastInTheCentresOrder)
{
    sync(); // the first sync passes the update state on
    EXPECT_EQ (sync().first, 0);
    // With an empty bell area the area check below would compare with zero and prove nothing.
    ASSERT_FALSE (bellArea (*editor).isEmpty());

    deliverFeed (R"([{"id": "n1", "title": "One", "body": "First"}])");
    ASSERT_EQ (centre().storedItems().size(), 1u);
    const auto [repaints, area] = sync();
    EXPECT_EQ (repaints, 1);
    // The width is widened to 64 bits before the multiplication, which matches the type of the
    // counted area.
    EXPECT_EQ (area, (juce::int64) bellArea (*editor).getWidth() * bellArea (*editor).getHeight());
    EXPECT_EQ (editor->paintInputs().unreadNotifications, 1);
    EXPECT_EQ (editor->pagesState().bellRepaints, 1);
    EXPECT_EQ (sync().first, 0); // nothing new: no repaint
    EXPECT_TRUE (toasts.empty()); // not important: no toast

    // n1 comes a second time beside three new items, and the total must be 4, not 5. The creation
    // times 100, 300 and 200 differ from the feed's order, so the order of the toasts has
    // something to show.
    deliverFeed (R"([{"id": "n1", "title": "One", "body": "First"},
                     {"id": "t1", "title": "Alpha", "body": "a", "priority": "important", "created_at": 100},
                     {"id": "t2", "title": "Beta", "body": "b", "priority": "important", "created_at": 300},
                     {"id": "t3", "title": "Gamma", "body": "c", "priority": "important", "created_at": 200}])");
    const auto visible = centre().visibleItems (NC::Category::All, false);
    ASSERT_EQ (visible.size(), 4u);
    // Three items arriving together still cost a single repaint.
    EXPECT_EQ (sync().first, 1);
    EXPECT_EQ (editor->paintInputs().unreadNotifications, 4);
    ASSERT_EQ (toasts.size(), 3u);
    // The expected order is taken from the centre's own store, not written out here. Alpha,
    // checked separately below, has the earliest time, which rules out newest first.
    std::vector<NC::Item> expected;
    for (const auto& item : centre().storedItems())
        if (item.important)
            expected.push_back (item);
    EXPECT_EQ (ids (toasts), ids (expected));
    EXPECT_EQ (toasts[0].title, "Alpha");
    {
        // The toast state is shared, so its lock is held while the fields are read. It has one
        // current toast, hence the comparison with the last item reported.
        auto& toast = StudioToast::state();
        const juce::ScopedLock sl (toast.lock);
        EXPECT_EQ (toast.current.durationMs, 7000);
        EXPECT_EQ (toast.current.title, toasts.back().title);
        EXPECT_EQ (toast.current.message, toasts.back().body);
    }

    // Toasted once only; a read item leaves the bell's count.
    sync();
    EXPECT_EQ (toasts.size(), 3u);
    centre().markRead ("t2");
    EXPECT_EQ (sync().first, 1);
    EXPECT_EQ (editor->paintInputs().unreadNotifications, 3);
    // One repaint each for n1, for the group of three and for the read mark; the syncs without
    // news added none.
    EXPECT_EQ (editor->pagesState().bellRepaints, 3);
}

TEST_F (NotificationSyncTest, TheSameUpdateStateReachesTheCentreOnce)
{
    sync();
    // Counted after the first sync, so the relayouts asserted below come from the update checks
    // alone.
    const int relayouts = editor->pagesState().headerRelayouts;
    checkForUpdate (UpdateTestRig::object ({ { "latest_version", "1.14.0" }, { "release_notes", "- Faster start\n- New themes" } }));
    ASSERT_TRUE (processor->updateManager->hasUpdate.load());

    sync();
    EXPECT_EQ (editor->pagesState().headerRelayouts, relayouts + 1);
    // Returns a copy of the first update notice, or an empty item if there is none, so that a
    // missing notice fails the comparisons instead of breaking the test.
    auto notice = [this] {
        for (const auto& item : centre().storedItems())
            if (item.id.startsWith ("local:update:"))
                return item;
        return NC::Item();
    };
    EXPECT_EQ (notice().id, "local:update:1.14.0");
    EXPECT_EQ (notice().title, "New version 1.14.0");
    // Kept for the end of the test, where the required notice has the same release notes and must
    // show the same body.
    const auto summary = notice().body;
    EXPECT_FALSE (summary.isEmpty());

    // A notice changed behind the window's back stays: the unchanged state is not passed again.
    centre().postUpdateNotice (true, false, "1.14.0", "changed elsewhere");
    // Passing the state again would put the summary back in place of this marker text.
    for (int i = 0; i < 3; ++i)
        sync();
    EXPECT_EQ (notice().body, "changed elsewhere");
    EXPECT_EQ (editor->pagesState().headerRelayouts, relayouts + 1);

    // A new state is passed on: now required.
    checkForUpdate (UpdateTestRig::object ({ { "latest_version", "1.14.0" }, { "is_mandatory", true },
                                             { "release_notes", "- Faster start\n- New themes" } }));
    ASSERT_TRUE (processor->updateManager->mandatory.load());
    sync();
    // Only the mandatory flag differs from the first check, and that alone must count as a new
    // state: new title, one more relayout.
    EXPECT_EQ (notice().title, "Update required: 1.14.0");
    EXPECT_EQ (notice().body, summary);
    EXPECT_EQ (editor->pagesState().headerRelayouts, relayouts + 2);
}

TEST_F (NotificationSyncTest, VersionChipAndBellPopoversExcludeEachOther)
{
    auto& e = *editor;
    e.addToDesktop (0);
    e.setVisible (true);
    sync();
    // A popover may not exist before its first toggle, so null counts as not shown.
    auto shown = [] (juce::Component* c) { return c != nullptr && c->isVisible(); };

    e.toggleUpdatePopover();
    ASSERT_TRUE (shown (e.getUpdatePopover()));
    e.toggleNotificationPanel();
    EXPECT_TRUE (shown (e.getNotificationPanel()));
    EXPECT_FALSE (shown (e.getUpdatePopover()));
    e.toggleUpdatePopover();
    EXPECT_TRUE (shown (e.getUpdatePopover()));
    EXPECT_FALSE (shown (e.getNotificationPanel()));

    // A second click on the chip closes its popover; the bell's then opens alone.
    e.toggleUpdatePopover();
    EXPECT_FALSE (shown (e.getUpdatePopover()));
    e.toggleNotificationPanel();
    EXPECT_TRUE (shown (e.getNotificationPanel()));
    EXPECT_FALSE (shown (e.getUpdatePopover()));
    e.toggleNotificationPanel();
    EXPECT_FALSE (shown (e.getNotificationPanel()));
    // Messages still queued from the toggles are handled before the painted state is read.
    mireltest::pumpFor (50);
    EXPECT_FALSE (e.paintInputs().notificationsShown);
}

// "open_url" reaches the desktop's launcher only for targets the centre accepts. The launcher
// runs for real: a handler of its own is the default for https links in this test's home.
TEST_F (NotificationSyncTest, OpenUrlRunsTheLauncherOnlyForAcceptedTargets)
{
    const auto home = mireltest::testHome();
    // Where the variables are unset, the desktop standard's default folders under the test's home
    // are used.
    const juce::File config (juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", home.getFullPathName() + "/.config"));
    const juce::File data (juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", home.getFullPathName() + "/.local/share"));
    // The handler appends, so a file left by an earlier run would end the wait below at once.
    const auto opened = home.getChildFile ("opened-links.txt");
    opened.deleteFile();
    const auto handler = home.getChildFile ("link-handler.sh");
    // The line ending is given because JUCE writes "\r\n" by default, and a carriage return would
    // spoil the script's interpreter line. The two false arguments choose UTF-8 without a byte
    // order mark.
    auto write = [] (const juce::File& f, const juce::String& text) { return f.replaceWithText (text, false, false, "\n"); };
    // Each launch adds one line with the link it was given, so the file shows how many launches
    // there were as well as their targets.
    ASSERT_TRUE (write (handler, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + opened.getFullPathName() + "'\n"));
    ASSERT_TRUE (handler.setExecutePermission (true));
    ASSERT_TRUE (data.getChildFile ("applications").createDirectory());
    ASSERT_TRUE (write (data.getChildFile ("applications/mirel-test-links.desktop"),
                        "[Desktop Entry]\nType=Application\nName=Links\nExec=" + handler.getFullPathName()
                                       + " %u\nMimeType=x-scheme-handler/https;\n"));
    ASSERT_TRUE (config.createDirectory());
    ASSERT_TRUE (write (config.getChildFile ("mimeapps.list"),
                        "[Default Applications]\nx-scheme-handler/https=mirel-test-links.desktop\n"));
    // The generic desktop: the launcher asks the lists above, not a desktop's own opener.
    for (const char* name : { "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID",
                              "BROWSER" })
        ::unsetenv (name);

    NC::Item item;
    item.ctaAction = "open_url";
    // In turn: plain http, a host that merely begins with the accepted name, a user name before
    // the host, a host label starting with a hyphen, and no target at all.
    for (const char* refused : { "http://mirel.studio/news", "https://mirel.studio.evil.example/x",
                                 "https://user@mirel.studio/x", "https://-x.mirel.studio:8080/", "" })
    {
        item.ctaUrl = refused;
        editor->handleNotificationAction (item, "open_url");
    }
    item.ctaUrl = "https://mirel.studio/news?from=app";
    editor->handleNotificationAction (item, "open_support"); // not a support code
    editor->handleNotificationAction (item, "open_url");

    // Waits for the line's end, not for the file, since the shell creates the file before the text
    // is written.
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return opened.loadFileAsString().contains ("\n"); }, 15000))
        << "the launcher did not run the handler";
    // Leaves time for a late launch from one of the refused calls. The exact comparison then fails
    // on any second line.
    mireltest::pumpFor (300);
    EXPECT_EQ (opened.loadFileAsString(), "https://mirel.studio/news?from=app\n");
}
