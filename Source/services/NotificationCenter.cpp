/*
 * Keeps one list of notices from three sources, each with its own reading state, and mirrors it to
 * a JSON file. Feeds enter through mergeFeed and local notices through upsertLocal; both carry an
 * earlier reading state over to the new copy. The mark and dismiss methods change states and queue
 * event bits, while visibleItems filters and sorts copies for the caller. Changes are made under
 * the recursive lock, which these methods release before calling save, so that the disk write does
 * not hold up other threads. The change message, where there is one, follows the save.
 */
#include "services/NotificationCenter.h"
#include "LifecycleTrace.h"
#include "services/ServiceAddress.h"
#include "platform/Files.h"
#include "services/JsonFields.h"
#include "services/JsonWriter.h"
#include "I18n.h"

#include <algorithm>
#include <limits>

namespace
{
// The icon names parseItem accepts; an item with another name falls back to "info".
const char* const iconKinds[] = { "info", "account", "library", "maintenance", "gift", "update" };
// Marks the ids of update notices. postUpdateNotice finds its older notices by this prefix, so ids
// already in store files depend on it.
const char* const updatePrefix = "local:update:";

// These words go into the store file and sourceFrom reads them back. Changing one would make items
// in existing files load under another source.
const char* sourceName (NotificationCenter::Source s)
{
    switch (s)
    {
        case NotificationCenter::Source::Account: return "account";
        case NotificationCenter::Source::Local: return "local";
        case NotificationCenter::Source::System: break;
    }
    return "system";
}

// Unknown or missing text becomes System, so such an item gets the action check in parseItem and
// the audience filter in visibleItems.
NotificationCenter::Source sourceFrom (const juce::String& text)
{
    if (text == "account")
        return NotificationCenter::Source::Account;
    if (text == "local")
        return NotificationCenter::Source::Local;
    return NotificationCenter::Source::System;
}

// The counterpart of stateFrom: both must use the same words, or a stored reading state is lost at
// the next load.
const char* stateName (NotificationCenter::State s)
{
    switch (s)
    {
        case NotificationCenter::State::Seen: return "seen";
        case NotificationCenter::State::Read: return "read";
        case NotificationCenter::State::Clicked: return "clicked";
        case NotificationCenter::State::Dismissed: return "dismissed";
        case NotificationCenter::State::New: break;
    }
    return "new";
}

// Unknown text counts as New, so a damaged state shows the notice again instead of hiding it.
NotificationCenter::State stateFrom (const juce::String& text)
{
    if (text == "seen")
        return NotificationCenter::State::Seen;
    if (text == "read")
        return NotificationCenter::State::Read;
    if (text == "clicked")
        return NotificationCenter::State::Clicked;
    if (text == "dismissed")
        return NotificationCenter::State::Dismissed;
    return NotificationCenter::State::New;
}

// Relies on the numeric order of the State values, New 0 up to Dismissed 4. Raising a Clicked item
// (3) to Read (2) leaves it Clicked, so a late or repeated call cannot undo progress.
void raise (NotificationCenter::State& state, NotificationCenter::State atLeast)
{
    if (static_cast<int> (state) < static_cast<int> (atLeast))
        state = atLeast;
}

// Seen still counts as unread: showing an item in a list is not the same as reading it.
bool isUnread (NotificationCenter::State s)
{
    return s == NotificationCenter::State::New || s == NotificationCenter::State::Seen;
}

// An item without a creation time, stored as 0, is ordered by the time it was received.
juce::int64 displayTime (const NotificationCenter::Item& item)
{
    return item.createdAt > 0 ? item.createdAt : item.receivedAt;
}

// The first three numeric parts; a part that does not begin with a digit counts as 0.
void versionParts (const juce::String& text, int parts[3])
{
    auto t = text.trim();
    while (t.startsWithChar ('v') || t.startsWithChar ('V'))
        t = t.substring (1);
    // Cuts any pre-release suffix: "v1.4.0-beta.2" becomes "1.4.0" and so compares equal to the
    // release itself.
    t = t.upToFirstOccurrenceOf ("-", false, false);
    juce::StringArray pieces;
    pieces.addTokens (t, ".", "");
    for (int i = 0; i < 3; ++i)
    {
        parts[i] = 0;
        if (i >= pieces.size())
            continue;
        auto piece = pieces[i].trimStart();
        bool negative = false;
        if (piece.startsWithChar ('+') || piece.startsWithChar ('-'))
        {
            negative = piece.startsWithChar ('-');
            piece = piece.substring (1);
        }
        if (piece.isEmpty() || ! juce::CharacterFunctions::isDigit (piece[0]))
            continue;
        juce::int64 value = 0;
        // Reads digits up to the first other character, so "3rc1" gives 3. The value is capped at
        // the largest int after each digit; the 64-bit type has room for the multiplication before
        // the cap, so a very long number cannot overflow.
        for (auto p = piece.getCharPointer(); ! p.isEmpty() && juce::CharacterFunctions::isDigit (*p); ++p)
            value = juce::jmin<juce::int64> (value * 10 + (*p - '0'), std::numeric_limits<int>::max());
        parts[i] = static_cast<int> (negative ? -value : value);
    }
}

} // namespace

// load runs in the body because it needs the file and the clock already in place: its final prune
// asks for the current time.
NotificationCenter::NotificationCenter (const juce::File& file, Clock c) : storeFile (file), clock (std::move (c))
{
    load();
    lifecycle::note ("NotificationCenter made");
}

// The lifetime marker and the cancel token are shared objects, and a FetchJob that holds them can
// outlive this one. Both are told here, before any member is destroyed.
NotificationCenter::~NotificationCenter()
{
    alive->markDead();
    fetchCancel->cancel();
    lifecycle::note ("NotificationCenter deleted");
}

// The injected clock already returns seconds; the system time comes in milliseconds and is divided
// down.
juce::int64 NotificationCenter::nowSeconds() const
{
    return clock ? clock() : juce::Time::currentTimeMillis() / 1000;
}

void NotificationCenter::setClientProvider (std::function<Client()> provider)
{
    const juce::ScopedLock sl (lock);
    clientProvider = std::move (provider);
}

// Without a provider, platform and version stay empty. Items limited to certain platforms are then
// hidden, and so are those with a minimum version such as "1.0", since an empty version reads as
// 0.0.0.
NotificationCenter::Client NotificationCenter::getClient() const
{
    std::function<Client()> provider;
    {
        const juce::ScopedLock sl (lock);
        // The provider is copied under the lock but called after its release, so it may call back
        // into this object or take locks of its own without risking a deadlock.
        provider = clientProvider;
    }
    Client client;
    if (provider)
        client = provider();
    if (client.now == 0)
        client.now = nowSeconds();
    return client;
}

void NotificationCenter::setBaseUrl (const juce::String& base)
{
    const juce::ScopedLock sl (lock);
    baseUrl = base;
}

juce::String NotificationCenter::getBaseUrl() const
{
    const juce::ScopedLock sl (lock);
    return baseUrl;
}

// Accepts only https addresses of at most 500 characters whose host is the product domain or a
// subdomain of it. The scheme test is case-sensitive, the host test is not.
bool NotificationCenter::isAllowedUrl (const juce::String& url)
{
    if (! url.startsWith ("https://") || url.length() > 500)
        return false;
    auto host = url.substring (8)
                    .upToFirstOccurrenceOf ("/", false, false)
                    .upToFirstOccurrenceOf ("?", false, false)
                    .upToFirstOccurrenceOf ("#", false, false)
                    .toLowerCase();
    // An "@" would make the text before it user information rather than the host, and a colon
    // would bring in a port; both are refused instead of parsed.
    if (host.containsAnyOf ("@:\\ "))
        return false;
    const juce::String domain (productWebDomain);
    if (host == domain)
        return true;
    // The leading dot matters: without it, a different domain that merely ends in the same letters
    // would pass as a subdomain.
    const auto suffix = "." + domain;
    return host.endsWith (suffix) && host.length() > suffix.length() && ! host.startsWithChar ('.');
}

// The argument counts only for open_url and open_support; the two actions in the last line ignore
// it. Any other action is refused, including the "start_update" that local notices use.
bool NotificationCenter::isAllowedCta (const juce::String& action, const juce::String& argument)
{
    if (action == "open_url")
        return isAllowedUrl (argument);
    // A support code is "BL-" and six characters from an alphabet without 0, 1, I, L, O and U.
    // "BL-7K2M9Q" passes; the same code in lower case does not.
    if (action == "open_support")
        return argument.length() == 9 && argument.startsWith ("BL-")
               && argument.substring (3).containsOnly ("23456789ABCDEFGHJKMNPQRSTVWXYZ");
    return action == "open_update" || action == "open_library";
}

// Returns -1, 0 or 1. Parts compare as numbers, so 1.10 is newer than 1.9, and missing parts count
// as 0, so "2.0" equals "2.0.0".
int NotificationCenter::compareVersions (const juce::String& a, const juce::String& b)
{
    int x[3], y[3];
    versionParts (a, x);
    versionParts (b, y);
    for (int i = 0; i < 3; ++i)
        if (x[i] != y[i])
            return x[i] < y[i] ? -1 : 1;
    return 0;
}

// Used for feed elements and for items of the store file alike, so stored feed items pass the same
// limits again at load. Reading state, receipt time and the second link are not taken from the
// object here; the callers fill them in where they apply.
NotificationCenter::Item NotificationCenter::parseItem (const juce::var& o, Source source)
{
    Item item;
    item.source = source;
    item.id = jsonString (o, "id", {}).substring (0, 64);
    item.icon = jsonString (o, "icon", {});
    if (std::none_of (std::begin (iconKinds), std::end (iconKinds), [&] (const char* k) { return item.icon == k; }))
        item.icon = "info";
    item.title = jsonString (o, "title", {}).substring (0, 120);
    item.body = jsonString (o, "body", {}).substring (0, 400);
    item.ctaAction = jsonString (o, "cta_action", {});
    item.ctaUrl = jsonString (o, "cta_url", {});
    item.ctaLabel = jsonString (o, "cta_label", {}).substring (0, 30);
    // Local items are exempt because their "start_update" action is not on the allowed list; with
    // the check, an update notice would lose its button after a restart. For other sources a
    // refused action takes label and address with it, but the notice itself stays.
    if (source != Source::Local && ! isAllowedCta (item.ctaAction, item.ctaUrl))
    {
        item.ctaLabel.clear();
        item.ctaAction.clear();
        item.ctaUrl.clear();
    }
    // A button without a label cannot be shown, so its action goes too.
    if (item.ctaLabel.isEmpty())
        item.ctaAction.clear();
    item.important = jsonString (o, "priority", {}) == "important";
    item.pinned = jsonBool (o, "pinned", false);
    item.startsAt = jsonInt64 (o, "starts_at", 0);
    item.expiresAt = jsonInt64 (o, "expires_at", 0);
    item.createdAt = jsonInt64 (o, "created_at", 0);

    const auto audience = o.getProperty ("audience", {});
    if (auto* platforms = audience.getProperty ("platforms", {}).getArray())
        for (const auto& p : *platforms)
            item.audience.platforms.addIfNotAlreadyThere (p.toString());
    item.audience.minVer = jsonString (audience, "min_ver", {});
    item.audience.maxVer = jsonString (audience, "max_ver", {});
    return item;
}

// Returns copies, so callers may keep or change them without the lock. Filtering happens at each
// call, so an item can appear or expire purely by the passing of time, without a change to the
// store.
std::vector<NotificationCenter::Item> NotificationCenter::visibleItems (Category category, bool includeDismissed) const
{
    // Taken before the lock, since the provider must not run while the lock is held.
    const auto client = getClient();
    const auto now = client.now;
    std::vector<Item> kept;
    {
        const juce::ScopedLock sl (lock);
        for (const auto& item : items)
        {
            // The start is inclusive and the end exclusive: with starts_at 100 and expires_at 200
            // the item shows from 100 to 199. A value of 0 means no limit on that side.
            if (item.startsAt > 0 && now < item.startsAt)
                continue;
            if (item.expiresAt > 0 && now >= item.expiresAt)
                continue;
            // The audience limits system items only. Both version bounds are inclusive: a max_ver
            // of "2.1" still shows in 2.1.0 but no longer in 2.1.1. Platform names must match in
            // case as well.
            if (item.source == Source::System)
            {
                const auto& a = item.audience;
                if (! a.platforms.isEmpty() && ! a.platforms.contains (client.platform, false))
                    continue;
                if (a.minVer.isNotEmpty() && compareVersions (client.appVersion, a.minVer) < 0)
                    continue;
                if (a.maxVer.isNotEmpty() && compareVersions (client.appVersion, a.maxVer) > 0)
                    continue;
            }
            if (! includeDismissed && item.state == State::Dismissed)
                continue;
            if (category == Category::Account && item.source != Source::Account)
                continue;
            // The System category takes in local notices too; only account items are left out.
            if (category == Category::System && item.source == Source::Account)
                continue;
            kept.push_back (item);
        }
    }
    // Pinned items come first, then the newest. The sort is stable, so items with equal times keep
    // their order in the store and do not swap places between calls.
    std::stable_sort (kept.begin(), kept.end(), [] (const Item& a, const Item& b) {
        if (a.pinned != b.pinned)
            return a.pinned;
        return displayTime (a) > displayTime (b);
    });
    return kept;
}

int NotificationCenter::unreadCount (Category category) const
{
    const auto visible = visibleItems (category, false);
    return static_cast<int> (std::count_if (visible.begin(), visible.end(), [] (const Item& i) { return isUnread (i.state); }));
}

// Picks important items that are visible, still New and not yet toasted, and marks them so that
// later calls do not return them again. The mark is saved and therefore survives a restart. No
// change message is sent.
std::vector<NotificationCenter::Item> NotificationCenter::takeToasts()
{
    juce::StringArray ids;
    for (const auto& item : visibleItems (Category::All, false))
        if (item.important && ! item.toasted && item.state == State::New)
            ids.add (item.id);
    if (ids.isEmpty())
        return {};

    std::vector<Item> toasts;
    {
        const juce::ScopedLock sl (lock);
        for (auto& item : items)
        {
            if (! ids.contains (item.id))
                continue;
            item.toasted = true;
            toasts.push_back (item);
        }
    }
    save();
    return toasts;
}

// The caller must hold the lock. Only bits not yet in sentEvents are queued: an item with seen (1)
// that is clicked gets 1 + 2 + 4 = 7, of which 6 is fresh. Repeating the click then queues
// nothing. Local items keep their bits but queue none, as the service does not know them.
void NotificationCenter::recordEvents (Item& item, int bits)
{
    const int fresh = bits & ~item.sentEvents;
    item.sentEvents |= bits;
    if (fresh != 0 && item.source != Source::Local)
        newEvents[item.id] |= fresh;
}

// Shared path of the methods that change one item by id. The callable runs under the lock, which
// recordEvents needs; saving and notifying come after its release.
template <typename Change>
void NotificationCenter::changeState (const juce::String& id, Change&& change)
{
    {
        const juce::ScopedLock sl (lock);
        for (auto& item : items)
            if (item.id == id)
                change (item);
    }
    save();
    sendChangeMessage();
}

// Touches only New items, so a list may report the same ids again and again without causing a disk
// write or a message each time.
void NotificationCenter::markSeen (const juce::StringArray& ids)
{
    bool changed = false;
    {
        const juce::ScopedLock sl (lock);
        for (auto& item : items)
        {
            if (item.state != State::New || ! ids.contains (item.id))
                continue;
            item.state = State::Seen;
            recordEvents (item, seenEvent);
            changed = true;
        }
    }
    if (! changed)
        return;
    save();
    sendChangeMessage();
}

// Reading implies seeing, so both bits are passed; recordEvents leaves out the one already
// recorded.
void NotificationCenter::markRead (const juce::String& id)
{
    changeState (id, [this] (Item& item) {
        raise (item.state, State::Read);
        recordEvents (item, seenEvent | readEvent);
    });
}

// Works on what the category currently shows, so items hidden by date or audience stay unread. The
// ids are gathered before the lock is taken again; raise keeps an item that was clicked or
// dismissed in between at its higher state.
void NotificationCenter::markAllRead (Category category)
{
    juce::StringArray ids;
    for (const auto& item : visibleItems (category, false))
        if (isUnread (item.state))
            ids.add (item.id);
    if (ids.isEmpty())
        return;
    {
        const juce::ScopedLock sl (lock);
        for (auto& item : items)
        {
            if (! ids.contains (item.id))
                continue;
            raise (item.state, State::Read);
            recordEvents (item, seenEvent | readEvent);
        }
    }
    save();
    sendChangeMessage();
}

void NotificationCenter::markClicked (const juce::String& id)
{
    changeState (id, [this] (Item& item) {
        raise (item.state, State::Clicked);
        recordEvents (item, seenEvent | readEvent | clickEvent);
    });
}

// Dismissed is the highest state, so later read or click calls cannot bring the item back into the
// list. No read bit is recorded, because dismissing does not mean the notice was read.
void NotificationCenter::dismissItem (const juce::String& id)
{
    changeState (id, [this] (Item& item) {
        item.state = State::Dismissed;
        recordEvents (item, seenEvent | dismissEvent);
    });
}

// Gives an item that returns in a feed its old state and its first receipt time. With that time it
// still counts as old, so prune drops it again instead of letting it live for another full period.
// The caller must hold the lock.
void NotificationCenter::restoreFromTombstone (Item& item)
{
    for (auto it = tombstones.begin(); it != tombstones.end(); ++it)
    {
        if (it->id != item.id || it->source != item.source)
            continue;
        item.state = it->state;
        item.sentEvents = it->sentEvents;
        item.toasted = it->toasted;
        item.receivedAt = it->receivedAt;
        // The item is live again, so its tombstone goes; prune makes a new one if needed. The
        // erase invalidates the iterator, hence the return right after it.
        tombstones.erase (it);
        return;
    }
}

// A feed is taken as the complete list of its source: items of that source missing from it
// disappear without a tombstone, while items of other sources are carried over untouched.
void NotificationCenter::mergeFeed (const juce::var& feed, Source source, juce::int64 rev)
{
    {
        const juce::ScopedLock sl (lock);
        const auto now = nowSeconds();
        std::vector<Item> merged;
        for (const auto& item : items)
            if (item.source != source)
                merged.push_back (item);

        if (auto* elements = feed.getArray())
        {
            for (const auto& element : *elements)
            {
                auto item = parseItem (element, source);
                if (item.id.isEmpty() || item.title.isEmpty())
                    continue;
                // Points into items, which must stay unchanged until the merged list replaces it
                // after the loop.
                const Item* previous = nullptr;
                for (const auto& old : items)
                    if (old.source == source && old.id == item.id)
                        previous = &old;
                if (previous != nullptr)
                {
                    item.state = previous->state;
                    item.sentEvents = previous->sentEvents;
                    item.toasted = previous->toasted;
                    item.receivedAt = previous->receivedAt;
                }
                else
                    restoreFromTombstone (item);
                // Only an item met for the first time gets the current time, so its age runs from
                // first receipt and not from the latest feed.
                if (item.receivedAt == 0)
                    item.receivedAt = now;

                // The account feed can say that an item was already read. The bits are set
                // directly and not through recordEvents, so the service is not told what it has
                // just reported, and no toast appears. The isUnread test keeps a Clicked or
                // Dismissed item from falling back to Read.
                if (source == Source::Account && jsonBool (element, "read", false) && isUnread (item.state))
                {
                    item.state = State::Read;
                    item.sentEvents |= seenEvent | readEvent;
                    item.toasted = true;
                }
                merged.push_back (std::move (item));
            }
        }
        items = std::move (merged);
        // Set under the same lock as the items, so a saved snapshot never pairs a revision with
        // the wrong list. The account path passes 0, which is ignored.
        if (source == Source::System)
            sysRev = rev;
        prune (now);
    }
    save();
    sendChangeMessage();
}

void NotificationCenter::mergeServerItems (const juce::var& feed, juce::int64 rev)
{
    mergeFeed (feed, Source::System, rev);
}

void NotificationCenter::mergeAccountItems (const juce::var& feed)
{
    mergeFeed (feed, Source::Account, 0);
}

// Adds a local notice or replaces the one with the same id. The source is forced to Local whatever
// the caller set.
void NotificationCenter::upsertLocal (const Item& incoming)
{
    {
        const juce::ScopedLock sl (lock);
        auto item = incoming;
        item.source = Source::Local;
        if (item.receivedAt == 0)
            item.receivedAt = nowSeconds();
        if (item.createdAt == 0)
            item.createdAt = item.receivedAt;

        auto found = std::find_if (items.begin(), items.end(), [&] (const Item& i) { return i.id == item.id; });
        if (found != items.end())
        {
            // Posting the same notice again is cheap: if these four fields match, there is no save
            // and no message. A difference in another field alone does not replace the stored
            // notice.
            if (found->title == item.title && found->body == item.body && found->important == item.important
                && found->ctaAction == item.ctaAction)
                return;
            // New wording does not make a notice unread again, nor does it move it in the list,
            // since state and both times come from the stored one.
            item.state = found->state;
            item.sentEvents = found->sentEvents;
            item.toasted = found->toasted;
            item.receivedAt = found->receivedAt;
            item.createdAt = found->createdAt;
            *found = item;
        }
        else
        {
            items.push_back (item);
            prune (nowSeconds());
        }
    }
    save();
    sendChangeMessage();
}

// Keeps at most one update notice, the one for the offered version. Offering 2.1 after 2.0 removes
// "local:update:2.0" and adds "local:update:2.1", which starts as New; offering 2.1 again keeps
// its reading state. With nothing offered, or an empty version, update notices are removed.
void NotificationCenter::postUpdateNotice (bool available, bool mandatory, const juce::String& version,
                                           const juce::String& summary)
{
    const bool offered = available && version.isNotEmpty();
    const auto id = updatePrefix + version;
    bool removed = false;
    {
        const juce::ScopedLock sl (lock);
        const auto before = items.size();
        items.erase (std::remove_if (items.begin(), items.end(),
                                     [&] (const Item& i) {
                                         return i.source == Source::Local && i.id.startsWith (updatePrefix)
                                                && (! offered || i.id != id);
                                     }),
                     items.end());
        removed = items.size() != before;
    }

    if (! offered)
    {
        // Calls without an update are harmless to repeat: the store is written only if a notice
        // really went.
        if (removed)
        {
            save();
            sendChangeMessage();
        }
        return;
    }

    Item notice;
    notice.id = id;
    notice.icon = "update";
    notice.title = (mandatory ? TRANS ("Update required: %version%") : TRANS ("New version %version%"))
                       .replace ("%version%", version);
    notice.body = summary;
    notice.pinned = true;
    notice.ctaLabel = TRANS ("Update");
    notice.ctaAction = "start_update";
    notice.linkLabel = TRANS ("See what's new");
    notice.linkAction = "open_update";
    upsertLocal (notice);
    if (removed)
    {
        // the old notice went even when this one was already there unchanged
        save();
        sendChangeMessage();
    }
}

// The caller must hold the lock. Drops expired and aged items, then cuts the list to maxItems, and
// leaves tombstones for the feed items that went.
void NotificationCenter::prune (juce::int64 now)
{
    std::vector<Item> kept;
    std::vector<Item> dropped;
    for (auto& item : items)
    {
        // Expiry applies to pinned items too, while the age limit of 2592000 seconds, or 30 days,
        // spares them.
        const bool expired = item.expiresAt > 0 && now >= item.expiresAt;
        const bool aged = ! item.pinned && item.receivedAt > 0 && now - item.receivedAt > maxAgeSeconds;
        (expired || aged ? dropped : kept).push_back (std::move (item));
    }
    if (kept.size() > static_cast<size_t> (maxItems))
    {
        // Only an overfull list is reordered: pinned items first, then the latest received. With
        // 53 items left, the last three in this order are dropped.
        std::stable_sort (kept.begin(), kept.end(), [] (const Item& a, const Item& b) {
            if (a.pinned != b.pinned)
                return a.pinned;
            return a.receivedAt > b.receivedAt;
        });
        for (size_t i = maxItems; i < kept.size(); ++i)
            dropped.push_back (std::move (kept[i]));
        kept.resize (maxItems);
    }
    items = std::move (kept);

    for (const auto& item : dropped)
    {
        // No feed can bring a local notice back, so it needs no tombstone.
        if (item.source == Source::Local)
            continue;
        // Removing an older entry first keeps one tombstone per id and source and puts the fresh
        // one at the back. The front is therefore the oldest, which is what the size limit below
        // takes away.
        tombstones.erase (std::remove_if (tombstones.begin(), tombstones.end(),
                                          [&] (const Tombstone& t) { return t.id == item.id && t.source == item.source; }),
                          tombstones.end());
        tombstones.push_back ({ item.id, item.source, item.state, item.sentEvents, item.toasted, item.receivedAt });
    }
    while (tombstones.size() > static_cast<size_t> (maxTombstones))
        tombstones.pop_front();
}

// Must run under the lock, as save does it. Each new DynamicObject is reference-counted and owned
// by the var it is wrapped in.
juce::var NotificationCenter::storeObject() const
{
    auto* root = new juce::DynamicObject();
    root->setProperty ("version", 1);
    root->setProperty ("sys_rev", sysRev);
    root->setProperty ("acct_rev", acctRev);

    juce::Array<juce::var> list;
    for (const auto& item : items)
    {
        auto* o = new juce::DynamicObject();
        o->setProperty ("id", item.id);
        o->setProperty ("source", sourceName (item.source));
        o->setProperty ("icon", item.icon);
        o->setProperty ("title", item.title);
        o->setProperty ("body", item.body);
        o->setProperty ("cta_label", item.ctaLabel);
        o->setProperty ("cta_action", item.ctaAction);
        o->setProperty ("cta_url", item.ctaUrl);
        o->setProperty ("link_label", item.linkLabel);
        o->setProperty ("link_action", item.linkAction);
        o->setProperty ("priority", item.important ? "important" : "normal");
        o->setProperty ("pinned", item.pinned);
        o->setProperty ("starts_at", item.startsAt);
        o->setProperty ("expires_at", item.expiresAt);
        o->setProperty ("created_at", item.createdAt);
        o->setProperty ("received_at", item.receivedAt);
        auto* audience = new juce::DynamicObject();
        juce::Array<juce::var> platforms;
        for (const auto& p : item.audience.platforms)
            platforms.add (p);
        audience->setProperty ("platforms", platforms);
        audience->setProperty ("min_ver", item.audience.minVer);
        audience->setProperty ("max_ver", item.audience.maxVer);
        o->setProperty ("audience", juce::var (audience));
        o->setProperty ("state", stateName (item.state));
        o->setProperty ("sent", item.sentEvents);
        o->setProperty ("toasted", item.toasted);
        list.add (juce::var (o));
    }
    root->setProperty ("items", list);

    // Events waiting and events under way are stored as one set: 4 in newEvents and 3 in outbox
    // for the same id give 7. load puts them all into newEvents, so those without an answer at
    // exit are queued again and not lost.
    std::map<juce::String, int> pending = newEvents;
    for (const auto& [id, bits] : outbox)
        pending[id] |= bits;
    auto* events = new juce::DynamicObject();
    for (const auto& [id, bits] : pending)
        events->setProperty (id, bits);
    root->setProperty ("pending_events", juce::var (events));

    juce::Array<juce::var> pruned;
    for (const auto& t : tombstones)
    {
        auto* o = new juce::DynamicObject();
        o->setProperty ("id", t.id);
        o->setProperty ("source", sourceName (t.source));
        o->setProperty ("state", stateName (t.state));
        o->setProperty ("sent", t.sentEvents);
        o->setProperty ("toasted", t.toasted);
        o->setProperty ("received_at", t.receivedAt);
        pruned.add (juce::var (o));
    }
    root->setProperty ("pruned", pruned);
    return juce::var (root);
}

// Call it after releasing the lock. The lock is recursive, so a caller still holding it would keep
// it through the whole disk write.
void NotificationCenter::save()
{
    if (storeFile == juce::File())
        return;
    juce::String text;
    juce::uint64 sequence = 0;
    {
        const juce::ScopedLock sl (lock);
        text = writeJson (storeObject(), JsonLayout::multiLine);
        // Numbered under the same lock that covers the snapshot, so a higher number always means a
        // newer state.
        sequence = ++saveSequence;
    }
    const std::lock_guard<std::mutex> writing (writeMutex);
    // Threads may reach the disk out of order. If snapshot 8 is written before 7, the thread with
    // 7 stops here and does not overwrite the newer file.
    if (sequence < writtenSequence)
        return; // a newer state is already on disk
    // A failed write leaves writtenSequence as it was, so an older snapshot still waiting may be
    // written. Each save holds the full state, so the next success makes up for the failure.
    if (mirel::platform::writeFileAtomically (storeFile, text))
        writtenSequence = sequence;
}

void NotificationCenter::load()
{
    if (storeFile == juce::File() || ! storeFile.existsAsFile())
        return;

    juce::var root;
    constexpr juce::int64 largestStore = 4 * 1024 * 1024;
    // The size is tested first, so a file over 4 MiB is not parsed at all. A root that is not a
    // JSON object counts as unreadable too.
    const bool readable = storeFile.getSize() <= largestStore
                          && parseJsonFile (storeFile, root, largestStore).wasOk() && root.getDynamicObject() != nullptr;
    if (! readable)
    {
        // Kept for the user; the next save starts a fresh store.
        mirel::platform::keepBrokenFileAside (storeFile);
        return;
    }

    const juce::ScopedLock sl (lock);
    sysRev = jsonInt64 (root, "sys_rev", 0);
    acctRev = jsonInt64 (root, "acct_rev", 0);
    items.clear();
    if (auto* list = root.getProperty ("items", {}).getArray())
    {
        for (const auto& element : *list)
        {
            auto item = parseItem (element, sourceFrom (jsonString (element, "source", {})));
            if (item.id.isEmpty())
                continue;
            // Feed parsing does not read these two fields; they come only from notices the program
            // made and stored itself.
            item.linkLabel = jsonString (element, "link_label", {});
            item.linkAction = jsonString (element, "link_action", {});
            item.receivedAt = jsonInt64 (element, "received_at", 0);
            item.state = stateFrom (jsonString (element, "state", {}));
            // The mask 15 is 1 + 2 + 4 + 8, the four known event bits; other bits in the file are
            // dropped.
            item.sentEvents = jsonInt (element, "sent", 0) & 15;
            item.toasted = jsonBool (element, "toasted", false);
            items.push_back (std::move (item));
        }
    }
    if (auto* pending = root.getProperty ("pending_events", {}).getDynamicObject())
        for (const auto& property : pending->getProperties())
            if (const int bits = static_cast<int> (property.value) & 15; bits != 0)
                newEvents[property.name.toString()] = bits;
    if (auto* pruned = root.getProperty ("pruned", {}).getArray())
    {
        for (const auto& element : *pruned)
        {
            Tombstone t;
            t.id = jsonString (element, "id", {}).substring (0, 64);
            t.source = sourceFrom (jsonString (element, "source", {}));
            // Matches prune, which makes no tombstones for local items.
            if (t.id.isEmpty() || t.source == Source::Local)
                continue;
            t.state = stateFrom (jsonString (element, "state", {}));
            t.sentEvents = jsonInt (element, "sent", 0) & 15;
            t.toasted = jsonBool (element, "toasted", false);
            t.receivedAt = jsonInt64 (element, "received_at", 0);
            tombstones.push_back (t);
        }
        // The file lists tombstones from oldest to newest, so taking from the front drops the
        // oldest here as well.
        while (tombstones.size() > static_cast<size_t> (maxTombstones))
            tombstones.pop_front();
    }
    // Items that expired or aged while the program was closed go at once. Nothing is written here;
    // the result reaches the disk with the next save.
    prune (nowSeconds());
}

// A copy of the unfiltered list, with dismissed items and those outside their dates or audience
// still in it.
std::vector<NotificationCenter::Item> NotificationCenter::storedItems() const
{
    const juce::ScopedLock sl (lock);
    return items;
}

juce::int64 NotificationCenter::getSysRev() const
{
    const juce::ScopedLock sl (lock);
    return sysRev;
}

juce::int64 NotificationCenter::getAcctRev() const
{
    const juce::ScopedLock sl (lock);
    return acctRev;
}

juce::int64 NotificationCenter::getLatestSysRev() const
{
    const juce::ScopedLock sl (lock);
    return latestSysRev;
}

bool NotificationCenter::isFetchInFlight() const
{
    const juce::ScopedLock sl (lock);
    return fetchInFlight;
}

// Joins both sets the same way storeObject does, so this shows what a save would put under
// "pending_events".
std::map<juce::String, int> NotificationCenter::pendingEvents() const
{
    const juce::ScopedLock sl (lock);
    auto pending = newEvents;
    for (const auto& [id, bits] : outbox)
        pending[id] |= bits;
    return pending;
}

int NotificationCenter::tombstoneCount() const
{
    const juce::ScopedLock sl (lock);
    return static_cast<int> (tombstones.size());
}
