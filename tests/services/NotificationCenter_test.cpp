/*
 * Feeds a NotificationCenter with hand-written items under a clock that the tests set, and checks
 * what it keeps, shows, counts and saves. Service items come in through mergeServerItems and
 * mergeAccountItems, the program's own notices through upsertLocal and postUpdateNotice. Reading
 * calls such as markRead then raise an item's state and collect events. The fixture clears the
 * store folder before a test, and a second make() on the same file plays the part of a restart.
 * Change messages are delivered later by the message loop, so a test that counts them calls pump()
 * first.
 */
#include "services/NotificationCenter.h"
#include "TestEnv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>

namespace juce
{
// Declared by hand so that pump() can call it. The signature must match JUCE's own definition, or
// the test program won't link.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

using NC = NotificationCenter;

namespace
{
// The centre's times are in whole seconds, so a day is 24 * 60 * 60.
constexpr juce::int64 day = 86400;
constexpr juce::int64 t0 = 1800000000;

// Runs the messages that are waiting and returns once the queue is empty; the argument true makes
// the call come back instead of waiting for the next message. Call it on the message thread.
void pump()
{
    while (juce::dispatchNextMessageOnSystemQueue (true))
    {
    }
}

juce::var json (const juce::String& text)
{
    juce::var v;
    EXPECT_TRUE (juce::JSON::parse (text, v).wasOk()) << text;
    return v;
}

// The extra text is pasted in as it stands after the body, so it must begin with a comma, as in ,
// "pinned": true. The id isn't escaped and must not contain quotes or backslashes.
juce::var feedItem (const juce::String& id, const juce::String& extra = {})
{
    return json ("{\"id\": \"" + id + "\", \"title\": \"Title " + id + "\", \"body\": \"Body\"" + extra + "}");
}

juce::var feed (std::initializer_list<juce::var> items)
{
    return juce::var (juce::Array<juce::var> (items));
}

// Counts deliveries, not changes: a ChangeBroadcaster may merge several messages sent before the
// loop runs into one callback. Tests can therefore ask for none or for at least one, but not for
// an exact number.
struct Counter : juce::ChangeListener
{
    int changes = 0;
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++changes; }
};

class NotificationCenterTest : public ::testing::Test
{
protected:
    // The centres read this through a lambda that holds the fixture's address, so they must not
    // outlive the test. It is atomic because a worker thread also merges feeds and may ask for the
    // time.
    std::atomic<juce::int64> now { t0 };
    juce::File store = mireltest::testHome().getChildFile (".config/Mirel Studio/notifications.json");

    // The whole folder goes, not just the store, because a broken store leaves a second file
    // beside it that would upset the file count of a later test.
    void SetUp() override { store.getParentDirectory().deleteRecursively(); }

    // Builds a centre on the shared store file, so what an earlier centre saved is loaded again.
    // The fixed client, Linux with 1.13.0, makes the audience checks independent of the machine
    // the tests run on.
    std::unique_ptr<NC> make()
    {
        auto c = std::make_unique<NC> (store, [this] { return now.load(); });
        c->setClientProvider ([] { return NC::Client { "Linux", "1.13.0", 0 }; });
        return c;
    }

    // The pointer goes into the vector that was passed in. With a temporary such as
    // c->storedItems() it is good until the end of that statement, so keep the vector in a
    // variable or copy the item to use it longer. It is null when the id isn't there.
    static const NC::Item* find (const std::vector<NC::Item>& items, const juce::String& id)
    {
        for (const auto& i : items)
            if (i.id == id)
                return &i;
        return nullptr;
    }

    // Keeps the order of the items, so comparing the result checks the order as well as the
    // contents.
    static juce::StringArray ids (const std::vector<NC::Item>& items)
    {
        juce::StringArray out;
        for (const auto& i : items)
            out.add (i.id);
        return out;
    }
};
} // namespace

TEST (NotificationRules, AddressesAndCallsToAction)
{
    struct Case
    {
        const char* action;
        juce::String argument;
        bool allowed;
    };
    const Case cases[] = {
        { "open_url", "https://mirel.studio/news", true },
        { "open_url", "https://Help.MIREL.studio/a?b#c", true },
        { "open_url", "https://a.b.mirel.studio", true },
        { "open_url", "http://mirel.studio/news", false },
        { "open_url", "HTTPS://mirel.studio/news", false },
        { "open_url", "https://example.com/mirel.studio", false },
        { "open_url", "https://mirel.studio:8443/", false },
        { "open_url", "https://evil@mirel.studio/", false },
        { "open_url", "https://mirel.studio\\@evil.com", false },
        { "open_url", "https://.mirel.studio/", false },
        { "open_url", "https://evilmirel.studio/", false },
        { "open_url", "https://mirel.studio.evil.com/", false },
        { "open_url", "https://mirel.studio/" + juce::String::repeatedString ("a", 479), true },
        { "open_url", "https://mirel.studio/" + juce::String::repeatedString ("a", 480), false },
        { "open_support", "BL-23456Z", true },
        { "open_support", "BL-ABCDEF", true },
        { "open_support", "BL-23450Z", false },
        { "open_support", "BL-2345IZ", false },
        { "open_support", "BL-2345LZ", false },
        { "open_support", "BL-2345OZ", false },
        { "open_support", "BL-2345UZ", false },
        { "open_support", "BL-2345 1", false },
        { "open_support", "bl-23456Z", false },
        { "open_support", "BL-abcdef", false },
        { "open_support", "BL-23456ZZ", false },
        { "open_update", "", true },
        { "open_library", "anything", true },
        { "start_update", "", false },
        { "", "", false },
        { "run", "rm -rf /", false },
    };
    // start_update is refused here although the update notice carries it: this check is for calls
    // to action from a feed, and the program's own notices may use more.
    for (const auto& c : cases)
        EXPECT_EQ (NC::isAllowedCta (c.action, c.argument), c.allowed) << c.action << " " << c.argument;
}

TEST (NotificationRules, VersionComparison)
{
    struct Case
    {
        const char* a;
        const char* b;
        int result;
    };
    // The first three parts are compared as numbers, so 1.10.0 is above 1.9.0. Missing or
    // unreadable parts count as 0, a fourth part is ignored, and so are a leading v and a suffix
    // such as -beta. A release candidate is therefore equal to its release.
    const Case cases[] = {
        { "1.13.0", "1.13.0", 0 }, { "1.13", "1.13.0", 0 },   { "v1.13.0-beta", "1.13.0", 0 },
        { "VV2.0", "2.0.0", 0 },   { "1.10.0", "1.9.0", 1 },  { "1.9.9", "1.10.0", -1 },
        { " 1.2.3 ", "1.2.3", 0 }, { "", "0.0.0", 0 },        { "1.2.x", "1.2.0", 0 },
        { "1.2.3.9", "1.2.3", 0 }, { "2", "1.99.99", 1 },     { "1.+2.0", "1.2.0", 0 },
        { "1.13.1", "1.13.0", 1 }, { "1.13.0", "v1.14.0-rc1", -1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (NC::compareVersions (c.a, c.b), c.result) << c.a << " vs " << c.b;
}

TEST_F (NotificationCenterTest, FeedItemsAreReadLeniently)
{
    // One odd field must not cost the whole item or the whole feed: an entry is dropped when it
    // has no id, has no title or isn't an object, and other bad fields are replaced or cut.
    auto c = make();
    c->mergeServerItems (
        feed ({
            feedItem ("url-ok", R"(, "cta_label": "Read", "cta_action": "open_url", "cta_url": "https://news.mirel.studio/x")"),
            feedItem ("url-http", R"(, "cta_label": "Read", "cta_action": "open_url", "cta_url": "http://mirel.studio/x")"),
            feedItem ("no-label", R"(, "cta_action": "open_update")"),
            feedItem ("no-action", R"(, "cta_label": "Go")"),
            json (R"({"id": 7, "title": 5, "icon": "rocket", "pinned": 1, "created_at": "12", "priority": "Important"})"),
            json (R"({"id": "no-title"})"),
            json (R"({"title": "no id"})"),
            json ("{\"id\": \"" + juce::String::repeatedString ("i", 70) + "\", \"title\": \""
                  + juce::String::repeatedString ("t", 130) + "\", \"body\": \"" + juce::String::repeatedString ("b", 410)
                  + "\", \"cta_label\": \"" + juce::String::repeatedString ("l", 40)
                  + "\", \"cta_action\": \"open_update\", \"icon\": \"gift\"}"),
            juce::var (42),
        }),
        3);

    const auto items = c->storedItems();
    // Nine entries went in. The one without a title, the one without an id and the bare 42 are
    // dropped, which leaves six.
    ASSERT_EQ (items.size(), 6u) << ids (items).joinIntoString (",");
    EXPECT_EQ (c->getSysRev(), 3);

    const auto* ok = find (items, "url-ok");
    EXPECT_EQ (ok->ctaAction, "open_url");
    EXPECT_EQ (ok->ctaLabel, "Read");
    // An address that isn't allowed removes the label, action and address together, so no button
    // without a target is left, but the notice itself stays. A label without an action, or the
    // reverse, is treated the same way.
    const auto* http = find (items, "url-http");
    EXPECT_EQ (http->title, "Title url-http");
    EXPECT_TRUE (http->ctaLabel.isEmpty() && http->ctaAction.isEmpty() && http->ctaUrl.isEmpty());
    EXPECT_TRUE (find (items, "no-label")->ctaAction.isEmpty());
    EXPECT_TRUE (find (items, "no-action")->ctaLabel.isEmpty());

    // Numbers are taken as texts and texts as numbers where the field needs it: id 7 becomes "7"
    // and created_at "12" becomes 12. An unknown icon falls back to info. The priority is compared
    // with its exact spelling, so "Important" doesn't count.
    const auto* numbers = find (items, "7");
    ASSERT_NE (numbers, nullptr);
    EXPECT_EQ (numbers->title, "5");
    EXPECT_EQ (numbers->icon, "info");
    EXPECT_TRUE (numbers->pinned);
    EXPECT_EQ (numbers->createdAt, 12);
    EXPECT_FALSE (numbers->important);
    // The arrival time comes from the centre's clock, not from the feed. Ageing depends on it.
    EXPECT_EQ (numbers->receivedAt, t0);

    // The long item was the last valid one in the feed and the store keeps feed order, so it is at
    // the back. Its fields of 70, 130, 410 and 40 characters are cut, not refused.
    const auto& longOne = items.back();
    EXPECT_EQ (longOne.id.length(), 64);
    EXPECT_EQ (longOne.title.length(), 120);
    EXPECT_EQ (longOne.body.length(), 400);
    EXPECT_EQ (longOne.ctaLabel.length(), 30);
    EXPECT_EQ (longOne.icon, "gift");
}

TEST_F (NotificationCenterTest, PruningByAgeExpiryAndCount)
{
    auto c = make();
    NC::Item item;
    item.title = "t";
    // The one item is reused, so the default arguments also reset pinned and expiresAt from the
    // call before. Each upsertLocal prunes the store, which is why the order of the calls matters
    // below.
    auto add = [&] (const juce::String& id, juce::int64 receivedAt, bool pinned = false, juce::int64 expiresAt = 0) {
        item.id = id;
        item.receivedAt = receivedAt;
        item.pinned = pinned;
        item.expiresAt = expiresAt;
        c->upsertLocal (item);
    };
    // The age limit itself still counts as young enough; one second more doesn't. Pinning protects
    // against age but not against expiry, and an item whose expiry time equals the present is
    // already gone.
    add ("exactly-30-days", t0 - NC::maxAgeSeconds);
    add ("older", t0 - NC::maxAgeSeconds - 1);
    add ("pinned-old", t0 - 400 * day, true);
    add ("pinned-expired", t0 - 1, true, t0);
    add ("fresh", t0);
    EXPECT_EQ (ids (c->storedItems()), juce::StringArray ({ "exactly-30-days", "pinned-old", "fresh" }));

    // 60 items: the pinned ones and then the most recently received stay.
    for (int i = 0; i < 57; ++i)
        add ("n" + juce::String (i), t0 - 1000 + i);
    // Three items and 57 more make 60, and ten have to go. The oldest unpinned ones leave first:
    // exactly-30-days, then n0 to n8. That leaves the two at the top and the 48 from n56 down to
    // n9, now sorted by arrival with the pinned one in front.
    const auto kept = c->storedItems();
    ASSERT_EQ (kept.size(), 50u);
    EXPECT_EQ (kept[0].id, "pinned-old");
    EXPECT_EQ (kept[1].id, "fresh");
    EXPECT_EQ (kept[2].id, "n56");
    EXPECT_EQ (kept.back().id, "n9");
    EXPECT_EQ (find (kept, "exactly-30-days"), nullptr);

    // With 50 or fewer the store order stays as it was.
    auto d = std::make_unique<NC> (juce::File(), [this] { return now.load(); });
    // An empty juce::File gives a centre without a store, so this part isn't mixed up with the
    // items saved above.
    for (int i = 0; i < 50; ++i)
    {
        NC::Item x;
        x.id = "s" + juce::String (i);
        // Odd items arrive later than even ones. Sorting by arrival would put s1 in front, so s0
        // at the front shows that 50 items are left unsorted.
        x.receivedAt = t0 - (i % 2 == 0 ? 10 : 5);
        d->upsertLocal (x);
    }
    EXPECT_EQ (d->storedItems().front().id, "s0");
    EXPECT_EQ (d->storedItems().back().id, "s49");
}

TEST_F (NotificationCenterTest, VisibilityFiltersAndOrder)
{
    auto c = make();
    // Without created_at an item is shown at its arrival time, here t0, the same as "today". Of
    // the twelve items five are hidden: min-above, max-below, other-platform, later and expired.
    // The suffix in v1.13.0-rc2 is ignored, so that limit still includes 1.13.0.
    c->mergeServerItems (feed ({
                             feedItem ("today", ", \"created_at\": " + juce::String (t0)),
                             feedItem ("pinned-last-month", ", \"pinned\": true, \"created_at\": " + juce::String (t0 - 30 * day)),
                             feedItem ("same-1", ", \"created_at\": " + juce::String (t0 - day)),
                             feedItem ("same-2", ", \"created_at\": " + juce::String (t0 - day)),
                             feedItem ("by-received"),
                             feedItem ("min-above", R"(, "audience": {"min_ver": "1.14.0"})"),
                             feedItem ("max-v-suffix", R"(, "audience": {"max_ver": "v1.13.0-rc2"})"),
                             feedItem ("max-below", R"(, "audience": {"max_ver": "1.12.9"})"),
                             feedItem ("other-platform", R"(, "audience": {"platforms": ["Windows", "Windows"]})"),
                             feedItem ("this-platform", R"(, "audience": {"platforms": ["Windows", "Linux"]})"),
                             feedItem ("later", ", \"starts_at\": " + juce::String (t0 + 10)),
                             feedItem ("expired", ", \"expires_at\": " + juce::String (t0 - 10) + ", \"pinned\": true"),
                         }),
                         1);
    // received now (t0): same display time as "today"
    c->mergeAccountItems (feed ({ feedItem ("acct-min-above", R"(, "audience": {"min_ver": "9.0"}, "created_at": 5)") }));

    // Pinned items come first, then newer before older, and equal times keep the store order, as
    // same-1 and same-2 show. The account item is there despite its min_ver of 9.0, so the version
    // limit doesn't hide it, and its created_at of 5 puts it last.
    EXPECT_EQ (ids (c->visibleItems (NC::Category::All, false)),
               juce::StringArray ({ "pinned-last-month", "today", "by-received", "max-v-suffix", "this-platform", "same-1",
                                    "same-2", "acct-min-above" }));
    EXPECT_EQ (ids (c->visibleItems (NC::Category::Account, false)), juce::StringArray ({ "acct-min-above" }));
    EXPECT_EQ (c->visibleItems (NC::Category::System, false).size(), 7u);
    // A category outside the enum behaves like All: seven system items and one account item.
    EXPECT_EQ (c->visibleItems ((NC::Category) 9, false).size(), 8u);

    // Only the clock moves, with no new merge, so the start time is checked when the list is asked
    // for. An item is visible from the very second of starts_at.
    now = t0 + 10;
    EXPECT_NE (find (c->visibleItems (NC::Category::All, false), "later"), nullptr);

    // Without a client provider a platform list hides the item.
    c->setClientProvider (nullptr);
    EXPECT_EQ (find (c->visibleItems (NC::Category::All, false), "this-platform"), nullptr);
}

TEST_F (NotificationCenterTest, ReadingStatesOnlyRiseAndRecordEventsOnce)
{
    auto c = make();
    Counter counter;
    c->addChangeListener (&counter);
    c->mergeServerItems (feed ({ feedItem ("a"), feedItem ("b"), feedItem ("c") }), 1);
    // Delivers the merge's message before the counter is reset. Otherwise that callback would
    // arrive later and the final check could pass without the calls under test.
    pump();
    counter.changes = 0;

    // Dismissing comes first on purpose: the markRead and markSeen calls that follow must not
    // lower the state, though markRead still adds its event to the record.
    c->dismissItem ("a");
    c->markRead ("a");
    c->markRead ("a");
    c->markSeen ({ "a", "b" });
    c->markSeen ({ "b" }); // no change: no broadcast
    c->markClicked ("c");
    c->markRead ("nobody"); // saves and broadcasts all the same
    pump();

    const auto items = c->storedItems();
    EXPECT_EQ (find (items, "a")->state, NC::State::Dismissed);
    EXPECT_EQ (find (items, "a")->sentEvents, NC::seenEvent | NC::dismissEvent | NC::readEvent);
    EXPECT_EQ (find (items, "b")->state, NC::State::Seen);
    EXPECT_EQ (find (items, "c")->state, NC::State::Clicked);
    // The events are bits: seen 1, read 2, click 4, dismiss 8. Item a was dismissed (1 + 8) and
    // then read (2), which gives 11, and the second markRead adds nothing. A click includes seen
    // and read, so c has 1 + 2 + 4 = 7.
    const std::map<juce::String, int> expected { { "a", 11 }, { "b", 1 }, { "c", 7 } };
    EXPECT_EQ (c->pendingEvents(), expected);
    EXPECT_GE (counter.changes, 1);

    // Raises b from seen to read. The dismissed and the clicked item are already past that state
    // and don't count as unread.
    c->markAllRead (NC::Category::All);
    EXPECT_EQ (find (c->storedItems(), "b")->state, NC::State::Read);
    EXPECT_EQ (c->unreadCount (NC::Category::All), 0);

    // Local items never produce events for the service.
    NC::Item local;
    local.id = "local:x";
    local.title = "x";
    c->upsertLocal (local);
    c->markClicked ("local:x");
    EXPECT_EQ (c->pendingEvents().count ("local:x"), 0u);
    // The counter was declared after the centre and is destroyed before it, so it has to be taken
    // off the listener list while both still exist.
    c->removeChangeListener (&counter);
}

// A worker merges feeds while the message thread marks, reads and adds: every change goes through
// the one lock and the store that is left reads back whole.
TEST_F (NotificationCenterTest, AWorkerAndTheMessageThreadChangeTheStoreAtOnce)
{
    auto c = make();
    // Set by the worker as its first step. The main loop waits for it, so that the two loops have
    // a good chance to overlap instead of running one after the other.
    std::atomic<bool> started { false };
    std::thread worker ([&] {
        started = true;
        for (int i = 0; i < 60; ++i)
            c->mergeServerItems (feed ({ feedItem ("s" + juce::String (i % 5)), feedItem ("t") }), i + 1);
    });
    while (! started)
        std::this_thread::yield();
    for (int i = 0; i < 60; ++i)
    {
        // The worker may not have merged this id yet, or may have replaced it already. Marking an
        // id that isn't there must be harmless.
        c->markRead ("s" + juce::String (i % 5));
        c->visibleItems (NC::Category::All, false);
        NC::Item local;
        local.id = "local:" + juce::String (i % 3);
        local.title = juce::String (i);
        c->upsertLocal (local);
        c->takeToasts();
    }
    // The store has to be quiet before it is compared: join ends the merges, and pump() then
    // delivers the messages still waiting.
    worker.join();
    pump();
    c->markClicked ("t");
    const auto before = ids (c->storedItems());
    // Destroys the first centre, so the next one can get its items from the file alone.
    c.reset();
    EXPECT_EQ (ids (make()->storedItems()), before);
    // A server feed replaces the system items of the one before. The last round, i = 59, brings s4
    // and t, since 59 % 5 is 4; local:0 to local:2 aren't touched by feeds.
    EXPECT_EQ (before.size(), 5) << "the last feed's two and the three local notices";
}

// Each change is in the file afterwards: a second centre reading the same file sees it while the
// first one still runs.
TEST_F (NotificationCenterTest, EachChangeIsInTheFileAfterwards)
{
    using Items = std::vector<NC::Item>;
    // One way to change the store and a test for its effect. The predicate must be false before
    // the change, or the row would prove nothing.
    struct Row
    {
        const char* what;
        std::function<void (NC&)> change;
        std::function<bool (const Items&)> seen;
    };
    // A missing item gives New instead of a null access. No row waits for New, so a lost item
    // makes its row fail.
    auto stateOf = [] (const Items& items, const char* id) { auto* i = find (items, id); return i != nullptr ? i->state : NC::State::New; };
    // The first feed repeats a and b beside n because a server merge drops system items that
    // aren't in the new feed.
    const Row rows[] = {
        { "mergeServerItems", [] (NC& c) { c.mergeServerItems (feed ({ feedItem ("a"), feedItem ("b"), feedItem ("n") }), 2); },
          [] (const Items& i) { return find (i, "n") != nullptr; } },
        { "mergeAccountItems", [] (NC& c) { c.mergeAccountItems (feed ({ feedItem ("acct") })); },
          [] (const Items& i) { return find (i, "acct") != nullptr; } },
        { "markSeen", [] (NC& c) { c.markSeen ({ "a" }); }, [&] (const Items& i) { return stateOf (i, "a") == NC::State::Seen; } },
        { "markRead", [] (NC& c) { c.markRead ("a"); }, [&] (const Items& i) { return stateOf (i, "a") == NC::State::Read; } },
        { "markAllRead", [] (NC& c) { c.markAllRead (NC::Category::All); },
          [&] (const Items& i) { return stateOf (i, "a") == NC::State::Read && stateOf (i, "b") == NC::State::Read; } },
        { "markClicked", [] (NC& c) { c.markClicked ("b"); }, [&] (const Items& i) { return stateOf (i, "b") == NC::State::Clicked; } },
        { "dismissItem", [] (NC& c) { c.dismissItem ("b"); }, [&] (const Items& i) { return stateOf (i, "b") == NC::State::Dismissed; } },
        { "upsertLocal", [] (NC& c) { NC::Item l; l.id = "local:x"; l.title = "x"; c.upsertLocal (l); },
          [] (const Items& i) { return find (i, "local:x") != nullptr; } },
        { "postUpdateNotice", [] (NC& c) { c.postUpdateNotice (true, false, "9.1.0", "Faster"); },
          [] (const Items& i) { return std::any_of (i.begin(), i.end(), [] (const NC::Item& x) { return x.id.endsWith ("9.1.0"); }); } },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        // Each row starts from an empty folder; otherwise the states saved by the row before would
        // be loaded by make().
        store.getParentDirectory().deleteRecursively();
        auto c = make();
        c->mergeServerItems (feed ({ feedItem ("a"), feedItem ("b") }), 1);
        pump();
        ASSERT_FALSE (row.seen (c->storedItems()));
        row.change (*c);
        ASSERT_TRUE (row.seen (c->storedItems()));
        // The first centre is still alive here, so the change must have been saved by the call
        // itself and not by the destructor.
        EXPECT_TRUE (row.seen (make()->storedItems()));
    }
}

TEST_F (NotificationCenterTest, LocalNoticesAndTheUpdateNotice)
{
    auto c = make();
    Counter counter;
    c->addChangeListener (&counter);

    NC::Item scenes;
    scenes.id = "local:scenes";
    scenes.title = "New scenes";
    scenes.body = "3 new";
    scenes.ctaLabel = "Open";
    scenes.ctaAction = "open_library";
    c->upsertLocal (scenes);
    pump();
    // Taken after the first save, as the state that an unchanged notice must leave alone. The text
    // is compared as well as the time.
    const auto written = store.getLastModificationTime();
    const auto text = store.loadFileAsString();
    counter.changes = 0;

    // Title and body are the same, so the notice counts as unchanged even though label, pinning
    // and source differ: nothing is sent or written, and the old label stays.
    auto same = scenes;
    same.ctaLabel = "Another label";
    same.pinned = true;
    same.source = NC::Source::System;
    c->upsertLocal (same);
    pump();
    EXPECT_EQ (counter.changes, 0);
    EXPECT_EQ (store.loadFileAsString(), text);
    EXPECT_EQ (store.getLastModificationTime(), written);
    EXPECT_EQ (c->storedItems()[0].ctaLabel, "Open");

    // A new body updates the notice but keeps its reading state, so a notice that was already read
    // doesn't become unread when its count goes from 3 to 4.
    c->markRead ("local:scenes");
    auto changed = scenes;
    changed.body = "4 new";
    c->upsertLocal (changed);
    EXPECT_EQ (c->storedItems()[0].body, "4 new");
    EXPECT_EQ (c->storedItems()[0].state, NC::State::Read);
    EXPECT_EQ (c->storedItems()[0].source, NC::Source::Local);

    // The first flag says whether there is an update and the second whether it is required. The
    // version becomes part of the id, which lets a later call find the same notice.
    c->postUpdateNotice (true, false, "1.14.0", "Faster, Quieter");
    // Copied out of the temporary vector, because the pointer from find() would be dangling in the
    // next statement.
    auto notice = *find (c->storedItems(), "local:update:1.14.0");
    EXPECT_EQ (notice.title, "New version 1.14.0");
    EXPECT_EQ (notice.body, "Faster, Quieter");
    EXPECT_TRUE (notice.pinned);
    EXPECT_EQ (notice.ctaAction, "start_update");
    EXPECT_EQ (notice.linkAction, "open_update");
    EXPECT_EQ (notice.icon, "update");

    // The same version keeps its id, so the changed title updates the notice in place and it stays
    // read.
    c->markRead ("local:update:1.14.0");
    c->postUpdateNotice (true, true, "1.14.0", "Faster, Quieter");
    notice = *find (c->storedItems(), "local:update:1.14.0");
    EXPECT_EQ (notice.title, "Update required: 1.14.0");
    EXPECT_EQ (notice.state, NC::State::Read);

    // Another version gives another id. The old notice has to go, or two updates would be offered
    // side by side, and the new one starts unread.
    c->postUpdateNotice (true, false, "1.15.0", "");
    EXPECT_EQ (find (c->storedItems(), "local:update:1.14.0"), nullptr);
    EXPECT_EQ (find (c->storedItems(), "local:update:1.15.0")->state, NC::State::New);

    // Without an update the notice is removed, and the other local notices are left as they are.
    c->postUpdateNotice (false, false, "1.15.0", "");
    EXPECT_EQ (ids (c->storedItems()), juce::StringArray ({ "local:scenes" }));
    c->removeChangeListener (&counter);
}

TEST_F (NotificationCenterTest, ToastsOnceAlsoAcrossARestart)
{
    {
        auto c = make();
        // Only important items that haven't been read make a toast. That rules out "small" for its
        // priority and "acct-read" because the service already reports it as read.
        c->mergeServerItems (feed ({ feedItem ("big", R"(, "priority": "important")"), feedItem ("small") }), 1);
        c->mergeAccountItems (feed ({ feedItem ("acct-read", R"(, "priority": "important", "read": true)"),
                                      feedItem ("acct-new", R"(, "priority": "important")") }));
        EXPECT_EQ (ids (c->takeToasts()), juce::StringArray ({ "big", "acct-new" }));
        // Taking the toasts marks them as shown, so asking again at once gives none.
        EXPECT_TRUE (c->takeToasts().empty());
        const auto stored = c->storedItems();
        const auto* read = find (stored, "acct-read");
        ASSERT_NE (read, nullptr);
        EXPECT_EQ (read->state, NC::State::Read);
        // The read state came from the service, so there is no event to report back to it.
        EXPECT_EQ (c->pendingEvents().count ("acct-read"), 0u);
    }
    // The first centre is gone at the end of the block above. The toasted mark must come from the
    // file, or the same toasts would appear again after a restart.
    auto again = make();
    EXPECT_TRUE (again->takeToasts().empty());
    EXPECT_TRUE (find (again->storedItems(), "big")->toasted);
}

TEST_F (NotificationCenterTest, TheStoreComesBackWhole)
{
    {
        auto c = make();
        c->mergeServerItems (feed ({ feedItem ("s", R"(, "audience": {"platforms": ["Linux"], "min_ver": "1.0"})") }), 4);
        c->mergeAccountItems (feed ({ feedItem ("a") }));
        NC::Item local;
        local.id = "local:l";
        local.title = juce::CharPointer_UTF8 ("Cảnh mới");
        local.linkLabel = "More";
        local.linkAction = "open_update";
        c->upsertLocal (local);
        // Click and dismiss leave two different states and two event sets, which are compared
        // after loading.
        c->markClicked ("s");
        c->dismissItem ("a");
    }
    const auto text = store.loadFileAsString();
    EXPECT_TRUE (text.contains (juce::CharPointer_UTF8 ("Cảnh mới")));
    // Fixes the order of the members and the indent of two spaces. acct_rev stays 0 because the 4
    // belongs to the server feed alone.
    EXPECT_TRUE (text.startsWith ("{\n  \"version\": 1,\n  \"sys_rev\": 4,\n  \"acct_rev\": 0,\n  \"items\": ["));

    auto c = make();
    EXPECT_EQ (c->getSysRev(), 4);
    const auto items = c->storedItems();
    ASSERT_EQ (ids (items), juce::StringArray ({ "s", "a", "local:l" }));
    EXPECT_EQ (items[0].state, NC::State::Clicked);
    EXPECT_EQ (items[0].audience.platforms, juce::StringArray ({ "Linux" }));
    EXPECT_EQ (items[1].source, NC::Source::Account);
    EXPECT_EQ (items[1].state, NC::State::Dismissed);
    EXPECT_EQ (items[2].linkAction, "open_update");
    // The local notice was added without an arrival time, so the centre filled in its clock.
    EXPECT_EQ (items[2].receivedAt, t0);
    // Dismissing records seen and dismiss, 1 + 8 = 9, without read; the click on s gives 1 + 2 + 4
    // = 7.
    const std::map<juce::String, int> pending { { "a", 9 }, { "s", 7 } };
    EXPECT_EQ (c->pendingEvents(), pending);
}

TEST_F (NotificationCenterTest, PendingEventsAndStoredCallsToActionAreReadBack)
{
    store.getParentDirectory().createDirectory();
    // Written by hand to hold entries that need checking on load: an address that isn't allowed,
    // an empty id, an unknown state, and events for an item that isn't in the list.
    store.replaceWithText (R"({"sys_rev": 2, "items": [
        {"id": "x", "source": "system", "title": "X", "cta_label": "Go", "cta_action": "open_url", "cta_url": "https://evil.com"},
        {"id": "", "title": "no id"},
        {"id": "y", "source": "local", "title": "Y", "cta_label": "Go", "cta_action": "start_update", "state": "weird"}],
        "pending_events": {"x": 6, "gone": 1, "zero": 0}})");
    auto c = make();
    const auto items = c->storedItems();
    ASSERT_EQ (items.size(), 2u);
    // The rules for calls to action apply to the file as well as to a feed, so a system item loses
    // its address here. The local notice may keep start_update.
    EXPECT_TRUE (items[0].ctaAction.isEmpty());
    EXPECT_EQ (items[1].ctaAction, "start_update");
    EXPECT_EQ (items[1].state, NC::State::New);
    // Events wait for the service independently of the items, so "gone" is kept although no such
    // item exists, while an entry with no bits set is dropped. The 6 is read 2 and click 4.
    const std::map<juce::String, int> pending { { "gone", 1 }, { "x", NC::readEvent | NC::clickEvent } };
    EXPECT_EQ (c->pendingEvents(), pending);
}

TEST_F (NotificationCenterTest, BrokenStoresAreKeptAsideAndTheCentreStartsEmpty)
{
    // The first four can't be used as a store: cut off, an array, nested too deep, a plain text.
    // The last is a proper object whose members have the wrong types, so it counts as readable and
    // its members are ignored.
    const juce::String broken[] = {
        R"({"items": [{"id": "a", "title": "A"})",
        "[1, 2, 3]",
        juce::String::repeatedString ("[", 200000),
        "\"just text\"",
        R"({"items": "not a list", "pending_events": [1], "sys_rev": "x"})",
    };
    for (const auto& text : broken)
    {
        SCOPED_TRACE (text.substring (0, 30));
        store.getParentDirectory().deleteRecursively();
        store.getParentDirectory().createDirectory();
        store.replaceWithText (text);
        auto c = make();
        EXPECT_TRUE (c->storedItems().empty());
        EXPECT_EQ (c->getSysRev(), 0);
        // True for the last text alone. The first one also begins with "items", but a bracket
        // follows there and not a quote.
        const bool isObject = text.startsWith ("{\"items\": \"");
        // An unreadable store is moved aside, never overwritten.
        EXPECT_EQ (store.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles), 1);
        // The folder holds one file either way: the store itself when it was readable, or the copy
        // moved aside when it wasn't.
        EXPECT_EQ (store.existsAsFile(), isObject);
        // Marking an unknown id still saves, which writes a new store where the broken one had
        // been moved away.
        c->markRead ("x");
        EXPECT_TRUE (store.existsAsFile());
    }
}

TEST_F (NotificationCenterTest, PrunedFeedItemsDoNotComeBackAsNew)
{
    const auto announce = feed ({ feedItem ("old", R"(, "priority": "important")"), feedItem ("keep") });
    {
        auto c = make();
        c->mergeServerItems (announce, 1);
        ASSERT_EQ (c->takeToasts().size(), 1u);
        c->markRead ("old");

        // 31 days is past the age limit of 30. Merging the same ids again doesn't renew their
        // arrival time, so both items are pruned although the feed still contains them.
        now = t0 + 31 * day;
        c->mergeServerItems (announce, 2); // both keep their first arrival and age out
        EXPECT_TRUE (c->storedItems().empty());
        // A pruned feed item leaves its id behind as a tombstone. Without it the next merge would
        // take the item for a new one and show its toast again.
        EXPECT_EQ (c->tombstoneCount(), 2);
        c->mergeServerItems (announce, 3);
        EXPECT_TRUE (c->storedItems().empty());
    }
    // A restart in the middle: the tombstones must have been saved too, or the old announcement
    // would come back now.
    auto c = make();
    c->mergeServerItems (announce, 4);
    EXPECT_TRUE (c->storedItems().empty());
    EXPECT_TRUE (c->takeToasts().empty());

    // The number of tombstones is bounded.
    juce::Array<juce::var> many;
    // All 260 arrive in one merge and 50 of them stay. The other 210 become tombstones beside the
    // two from before, which gives the count something to be limited.
    for (int i = 0; i < 260; ++i)
        many.add (feedItem ("m" + juce::String (i)));
    c->mergeServerItems (juce::var (many), 5);
    EXPECT_EQ (c->storedItems().size(), 50u);
    EXPECT_LE (c->tombstoneCount(), NC::maxTombstones);
    EXPECT_GE (c->tombstoneCount(), 200);
}
