// The crafted inputs that broke the JSON layer (copied from shared/repro/json into
// tests/fuzz/seeds/jsonreader and presetcode) through each entry of the program that reads them: a
// pasted share code, the notification feed, the periodic exchange, the preset catalogue, the
// update check, the support answer and each store read at start. Nothing crashes, the refusal is
// clear, a refused store starts empty and keeps its file aside; numbers the program took in are
// written so that the next start reads them.
#include "BuildPaths.h"
#include "../support/ParameterHost.h"
#include "presets/CommunityLibrary.h"
#include "presets/JsonStoreFile.h"
#include "presets/PresetFavorites.h"
#include "presets/PresetShareCodes.h"
#include "presets/StudioPresetCatalog.h"
#include "presets/UserPresets.h"
#include "presets/VoiceProfiles.h"
#include "services/HttpClient.h"
#include "services/JsonFields.h"
#include "services/NotificationCenter.h"
#include "services/SupportUpload.h"
#include "MessagePump.h"
#include "../presets/StoreFiles.h"
#include "TestWebServer.h"
#include "UpdateTestRig.h"

#include <gtest/gtest.h>

#include <limits>

using mireltest::TestWebServer;

namespace
{
// The build gives the absolute source folder, so the seeds are found whatever working directory
// the test runs from.
const juce::File seeds (juce::File (MIREL_SOURCE_DIR).getChildFile ("tests/fuzz/seeds"));

juce::File crafted (const char* name) { return seeds.getChildFile ("jsonreader").getChildFile (name); }

// Reads the file with its length, so NUL bytes and damaged UTF-8 arrive unchanged. A file that
// cannot be read fails the test but still gives back a string, so the caller goes on.
std::string bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    EXPECT_TRUE (file.loadFileAsData (bytes)) << file.getFullPathName();
    return std::string (static_cast<const char*> (bytes.getData()), bytes.getSize());
}

// The crafted texts that no reader may take.
const char* const refusedInputs[] = {
    "user_presets-hidden-nesting.json", "voice_profiles-hidden-nesting.json", "notifications-hidden-nesting.json",
    "feed-hidden-nesting.json", "feed-nul-hidden-nesting.json", "catalog-hidden-nesting.json",
    "update-check-hidden-nesting.json", "share-code-json-hidden-nesting.json", "long-exponent.json",
    "reply-embedded-nul.json", "reply-lone-continuation-bytes.json", "reply-long-exponent.json",
    "user-presets-lone-continuation-bytes.json",
};

// For inputs the reader has to take: a refusal is recorded as a failure with the file name, and
// the void value goes back to the caller.
juce::var parsed (const juce::File& file)
{
    juce::var v;
    const auto r = parseJsonFile (file, v);
    EXPECT_TRUE (r.wasOk()) << file.getFileName() << ": " << r.getErrorMessage();
    return v;
}

// A constant clock handed to NotificationCenter, so that no result here depends on the day the
// test runs.
juce::int64 fixedNow() { return 1700000000; }

// The smallest exchange answer that announces a system revision. The var holds the object by
// reference count, so nothing has to delete it.
juce::var revision (int sysRev)
{
    auto* o = new juce::DynamicObject();
    o->setProperty ("sys_rev", sysRev);
    return juce::var (o);
}
} // namespace

TEST (JsonCraftedInputs, EveryCraftedTextIsRefusedWithAClearMessage)
{
    for (const auto* name : refusedInputs)
    {
        SCOPED_TRACE (name);
        const auto file = crafted (name);
        // Without this check a renamed or missing seed could pass as a refusal, since a file that
        // cannot be read gives no value either.
        ASSERT_TRUE (file.existsAsFile());
        juce::var v;
        const auto r = parseJsonFile (file, v);
        ASSERT_FALSE (r.wasOk());
        // A refusal must leave no half-read value behind, or a caller that ignores the result
        // would work with part of the text.
        EXPECT_TRUE (v.isVoid());
        EXPECT_TRUE (r.getErrorMessage().startsWith ("JSON ")) << r.getErrorMessage();
        // through the text overload as well (what a juce::String of the bytes holds)
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        // Only the refusal is checked on this path: turning the bytes into a String may change
        // them, so the reason can differ from the one for the file.
        EXPECT_FALSE (parseJsonSafely (textFromUtf8Bytes (bytes.getData(), bytes.getSize()), v).wasOk());
    }
    // the hidden nesting is refused where it starts, not by a count of brackets
    juce::var v;
    EXPECT_TRUE (parseJsonFile (crafted ("feed-hidden-nesting.json"), v).getErrorMessage().contains ("at byte 1"))
        << parseJsonFile (crafted ("feed-hidden-nesting.json"), v).getErrorMessage();
    // A NUL is reported by name instead of by the library's byte position, so the word is what is
    // looked for.
    EXPECT_TRUE (parseJsonFile (crafted ("feed-nul-hidden-nesting.json"), v).getErrorMessage().contains ("NUL"));
}

TEST (JsonCraftedInputs, APastedCodeOrTextIsRefused)
{
    // The import takes the parameter tree as well as the text, and this host supplies one without
    // the whole plug-in.
    mireltest::ParameterHost host;
    for (const auto* name : { "mr2-hidden-nesting.txt", "json-hidden-nesting.txt" })
    {
        SCOPED_TRACE (name);
        const auto text = seeds.getChildFile ("presetcode").getChildFile (name).loadFileAsString();
        // loadFileAsString gives an empty text for a missing file, and that would be refused too,
        // for the wrong reason.
        ASSERT_TRUE (text.isNotEmpty());
        SharedPreset preset;
        juce::String error;
        EXPECT_FALSE (importPresetCode (text, host.tree, preset, error));
        EXPECT_TRUE (error.isNotEmpty());
    }
}

// Takes each text through the stores in turn: place writes it as the store, the load must come
// back empty, a save follows, and keptAside then looks for the damaged bytes beside a store that
// reads again.
TEST (JsonCraftedInputs, EachStoreReadAtStartRefusesStartsEmptyAndKeepsTheFileAside)
{
    const auto folder = mireltest::freshStoreFolder ("crafted");
    for (const auto* name : refusedInputs)
    {
        SCOPED_TRACE (name);
        const auto original = crafted (name);
        const auto bytes = bytesOf (original);
        // All the texts share one folder, so the copies of the round before are deleted first.
        // Otherwise the second text could find two copies where keptAside expects one.
        const auto place = [&] (const char* store) {
            const auto file = folder.getChildFile (store);
            for (const auto& copy : mireltest::brokenCopies (file))
                copy.deleteFile();
            EXPECT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
            const auto read = presetstore::read (file);
            EXPECT_TRUE (read.broken);
            EXPECT_TRUE (read.error.startsWith ("JSON ")) << read.error;
            return file;
        };
        // Has to run after a write to the store, because it also expects the store itself to read
        // again. The ASSERT leaves only this lambda, so after a failure the test still goes on to
        // the next store.
        const auto keptAside = [&] (const juce::File& file) {
            const auto copies = mireltest::brokenCopies (file);
            ASSERT_EQ (copies.size(), 1);
            // The copy must match byte for byte: it is all that is left of what the user had in
            // the store.
            EXPECT_EQ (bytesOf (copies[0]), bytes);
            EXPECT_FALSE (presetstore::read (file).broken);
        };

        const auto presets = place ("user_presets.json");
        EXPECT_TRUE (loadUserPresets (presets).empty());
        const UserPreset mine { "Mine", {} };
        // Adding one preset reads the store and writes it back. The damaged file counts as empty,
        // so exactly one preset is expected afterwards.
        ASSERT_TRUE (mine.saveTo (presets));
        keptAside (presets);
        EXPECT_EQ (loadUserPresets (presets).size(), 1u);

        const auto singers = place ("voice_profiles.json");
        auto profiles = loadVoiceProfiles (singers);
        EXPECT_TRUE (profiles.singers.empty());
        EXPECT_TRUE (profiles.main.isEmpty());
        // Saving profiles that hold no singer is enough to put the damaged file aside: the copy
        // does not depend on there being something new to keep.
        ASSERT_TRUE (profiles.save (singers));
        keptAside (singers);

        const auto favourites = place ("preset_favorites.json");
        EXPECT_TRUE (loadFavorites (favourites).isEmpty());
        ASSERT_TRUE (toggleFavorite ("mirel:warm", favourites));
        keptAside (favourites);

        {
            const auto library = place ("community_library.json");
            // The library is given the folder, not the file, so the name passed to place has to be
            // the one the library uses itself.
            CommunityLibrary lib (folder);
            lib.loadBuiltins();
            // Built-in presets are in the same list as the stored ones. Their count is taken
            // before load, so that anything read out of the damaged file would show as a larger
            // number.
            const auto builtins = lib.presets.size();
            lib.load();
            EXPECT_EQ (lib.presets.size(), builtins);
            ASSERT_TRUE (lib.save());
            keptAside (library);
        }

        // the notification store is moved aside as it is read
        const auto notifications = place ("notifications.json");
        {
            // The constructor reads the store, so the refusal has already happened when the next
            // line looks at the items.
            NotificationCenter centre (notifications, fixedNow);
            EXPECT_TRUE (centre.storedItems().empty());
            EXPECT_EQ (centre.getSysRev(), 0);
            // No save has run yet: unlike the stores above, this one must be gone from its place
            // as soon as the centre exists.
            EXPECT_FALSE (notifications.exists());
            const auto copies = mireltest::brokenCopies (notifications);
            ASSERT_EQ (copies.size(), 1);
            EXPECT_EQ (bytesOf (copies[0]), bytes);
        }
        // Gives messages that are still queued a turn after the centre has gone, before the next
        // part begins.
        mireltest::pumpFor (0);

        // the update state: read as no postponement
        {
            UpdateTestRig rig;
            // Writing a file does not create its folder, so the folder of the state file is made
            // first.
            ASSERT_TRUE (UpdateManager::stateFile().getParentDirectory().createDirectory());
            ASSERT_TRUE (UpdateManager::stateFile().replaceWithData (bytes.data(), bytes.size()));
            // The damaged state is on disk before the manager exists, so the manager meets it
            // whether it reads early or late.
            UpdateManager m (rig.endpoints());
            m.applyManifest (UpdateTestRig::object ({ { "latest_version", "1.14.0" } }), true);
            // A postponement found in the state would hold the prompt back, so a pending prompt
            // shows that nothing in the damaged text was taken for one.
            EXPECT_TRUE (m.promptPending.load());
        }
    }
}

// Each block loads a file with an extreme number, saves it and loads it again. If the writer used
// a form that the reader refuses, the whole store would be set aside at the next start, not just
// the one number.
TEST (JsonCraftedInputs, NumbersTheStoresTookComeBackAtTheNextStart)
{
    const auto folder = mireltest::freshStoreFolder ("crafted-numbers");
    {
        SCOPED_TRACE ("singer measured 1e18");
        const auto file = folder.getChildFile ("voice_profiles.json");
        ASSERT_TRUE (crafted ("voice_profiles-measured-1e18.json").copyFileTo (file));
        const auto first = loadVoiceProfiles (file);
        ASSERT_EQ (first.singers.size(), 1u);
        // 1e18 lies below the largest 64-bit whole number, about 9.22e18, so it must arrive
        // exactly and not clamped.
        EXPECT_EQ (first.singers[0].measured, 1000000000000000000LL);
        ASSERT_TRUE (first.save (file));
        const auto again = loadVoiceProfiles (file);
        ASSERT_EQ (again.singers.size(), 1u);
        EXPECT_EQ (again.singers[0].measured, first.singers[0].measured);
        EXPECT_EQ (again.main, first.main);
        const auto saved = bytesOf (file);
        ASSERT_TRUE (again.save (file));
        // Loading and saving once more must not change a byte, or the file would drift a little
        // with each start.
        EXPECT_EQ (bytesOf (file), saved);
        EXPECT_TRUE (mireltest::brokenCopies (file).isEmpty());
    }
    {
        SCOPED_TRACE ("singer range 1e30");
        // A name of its own keeps this block apart from the voice_profiles.json that the block
        // before left in the same folder.
        const auto file = folder.getChildFile ("voice_profiles-range.json");
        ASSERT_TRUE (crafted ("voice_profiles-range-1e30.json").copyFileTo (file));
        const auto first = loadVoiceProfiles (file);
        ASSERT_EQ (first.singers.size(), 2u);
        // A float reaches about 3.4e38, so 1e30 fits and is kept as it is, however odd it is as a
        // range.
        EXPECT_EQ (first.singers[0].range.high, 1e30f);
        ASSERT_TRUE (first.save (file));
        const auto again = loadVoiceProfiles (file);
        // The sizes are asserted before the loop, which indexes both lists with the same i.
        ASSERT_EQ (again.singers.size(), first.singers.size());
        for (size_t i = 0; i < first.singers.size(); ++i)
        {
            EXPECT_EQ (again.singers[i].range.high, first.singers[i].range.high);
            EXPECT_EQ (again.singers[i].range.low, first.singers[i].range.low);
        }
        EXPECT_TRUE (mireltest::brokenCopies (file).isEmpty());
    }
    {
        SCOPED_TRACE ("user preset value 1e30");
        const auto file = folder.getChildFile ("user_presets.json");
        ASSERT_TRUE (crafted ("user_presets-value-1e30.json").copyFileTo (file));
        const auto first = loadUserPresets (file);
        ASSERT_EQ (first.size(), 2u);
        // The float nearest to 1e30 is not the double nearest to it. The stored double is narrowed
        // first, because comparing it directly with 1e30f would fail.
        EXPECT_EQ ((float) (double) first[0].values["GAIN"], 1e30f);
        ASSERT_TRUE (saveUserPresets (first, file));
        // Checks the text on disk as well: an exponent, not a 1 followed by 30 zeros.
        EXPECT_TRUE (file.loadFileAsString().contains ("\"GAIN\": 1e30")) << file.loadFileAsString();
        const auto again = loadUserPresets (file);
        ASSERT_EQ (again.size(), 2u);
        EXPECT_EQ (again[0].name, "Old one");
        EXPECT_EQ ((float) (double) again[0].values["GAIN"], 1e30f);
        EXPECT_EQ (again[1].name, "Second");
        const auto saved = bytesOf (file);
        ASSERT_TRUE (saveUserPresets (again, file));
        EXPECT_EQ (bytesOf (file), saved);
        EXPECT_TRUE (mireltest::brokenCopies (file).isEmpty());
    }
    {
        SCOPED_TRACE ("the exchange's acct_rev 1e20");
        const auto file = folder.getChildFile ("notifications.json");
        {
            NotificationCenter centre (file, fixedNow);
            centre.applySessionNotifications (parsed (crafted ("exchange-acct-rev-1e20.json"))["notifications"], true);
            // 1e20 is past the largest 64-bit whole number, so the centre must hold the limit
            // itself, 9223372036854775807.
            EXPECT_EQ (centre.getAcctRev(), std::numeric_limits<juce::int64>::max());
        }
        // The first centre went out of scope before this one opens the same file, as between two
        // runs of the program.
        NotificationCenter again (file, fixedNow);
        EXPECT_EQ (again.getAcctRev(), std::numeric_limits<juce::int64>::max());
        EXPECT_TRUE (mireltest::brokenCopies (file).isEmpty());
        mireltest::pumpFor (0);
    }
}

// Tests that fetch over https from a local server. The server is a member, so it is up before
// SetUp and outlives TearDown, and each test gets a fresh one with its request counts at zero.
class JsonCraftedReplies : public ::testing::Test
{
protected:
    // The certificate authority is a static setting of HttpClient, so it holds for the whole
    // process and not just for this fixture.
    void SetUp() override { HttpClient::setTestCertificateAuthority (TestWebServer::caFile()); }
    // Has to be taken back here, or later tests in the same process would go on with the test
    // authority.
    void TearDown() override { HttpClient::setTestCertificateAuthority ({}); }

    // The status is 200, so that the body alone can be the reason for a refusal.
    static TestWebServer::Reply replyOf (const char* name)
    {
        return { 200, bytesOf (crafted (name)) };
    }

    TestWebServer server { TestWebServer::Kind::https };
};

TEST_F (JsonCraftedReplies, TheFeedRefusesCraftedRepliesAndKeepsWhatItTook)
{
    const std::string feedPath = "/api/v1/notifications";
    const auto folder = mireltest::freshStoreFolder ("crafted-feed");
    // One store serves all the rounds and the restarts below, so anything a refused reply wrote
    // would show up in the next centre.
    const auto store = folder.getChildFile ("notifications.json");
    for (const auto* name : { "feed-hidden-nesting.json", "feed-nul-hidden-nesting.json", "reply-lone-continuation-bytes.json",
                              "reply-long-exponent.json", "reply-embedded-nul.json", "long-exponent.json" })
    {
        SCOPED_TRACE (name);
        server.reply (feedPath, replyOf (name));
        NotificationCenter centre (store, fixedNow);
        centre.setBaseUrl (server.baseUrl());
        // The server goes on counting through the loop, so each round compares with the count at
        // its own start.
        const auto before = server.requestCount (feedPath);
        // The new centre holds revision 0, so announcing 2 makes it fetch the feed in the
        // background.
        centre.applySessionNotifications (revision (2), true);
        ASSERT_TRUE (mireltest::pumpUntil ([&] { return ! centre.isFetchInFlight(); }));
        // Proves that the reply really was fetched, without which the two checks below would pass
        // for nothing, and that a refusal is not followed by a second try.
        EXPECT_EQ (server.requestCount (feedPath), before + 1);
        // The announced revision must not be taken over with a refused feed. Staying at 0, the
        // centre still sees 2 as news at the next exchange.
        EXPECT_EQ (centre.getSysRev(), 0);
        EXPECT_TRUE (centre.storedItems().empty());
    }

    // An expiry the program clamps is written so that the next start reads the store: the
    // notification toasts once, not at every start.
    server.reply (feedPath, replyOf ("feed-expires-1e19.json"));
    {
        // This run is 10 past the fixed clock and the restarts below are 20 past it, so time moves
        // forward from one start to the next.
        NotificationCenter centre (store, [] { return fixedNow() + 10; });
        centre.setBaseUrl (server.baseUrl());
        centre.applySessionNotifications (revision (3), true);
        ASSERT_TRUE (mireltest::pumpUntil ([&] { return ! centre.isFetchInFlight(); }));
        ASSERT_EQ (centre.getSysRev(), 3);
        ASSERT_EQ (centre.storedItems().size(), 3u);
        // 1e19 is above the 64-bit limit of about 9.22e18, so the expiry is held at that limit.
        EXPECT_EQ (centre.storedItems()[0].expiresAt, std::numeric_limits<juce::int64>::max());
        const auto toasts = centre.takeToasts();
        ASSERT_EQ (toasts.size(), 1u);
        EXPECT_EQ (toasts[0].id, "n1");
        // Changes the store after the toast was taken, so the restarts have to find both facts in
        // the file: n1 shown and n2 read.
        centre.markRead ("n2");
    }
    // Two starts, because the first may write the store itself and the second then reads what the
    // first left.
    for (int start = 0; start < 2; ++start)
    {
        NotificationCenter next (store, [] { return fixedNow() + 20; });
        EXPECT_TRUE (mireltest::brokenCopies (store).isEmpty());
        EXPECT_EQ (next.getSysRev(), 3);
        ASSERT_EQ (next.storedItems().size(), 3u);
        EXPECT_TRUE (next.takeToasts().empty()) << "start " << start;
        EXPECT_EQ (next.storedItems()[1].state, NotificationCenter::State::Read);
    }
    mireltest::pumpFor (0);
}

TEST_F (JsonCraftedReplies, TheCatalogueRefusesACraftedReplyAndACraftedCache)
{
    const std::string path = "/api/v1/public/studio-presets";
    const auto cache = mireltest::freshStoreFolder ("crafted-catalogue").getChildFile ("studio_presets.json");
    // The cache starts at revision 2 and not at nothing, so that keeping the old catalogue can be
    // told from starting afresh at 0.
    ASSERT_TRUE (cache.replaceWithText ("{\"rev\": 2, \"presets\": []}"));
    {
        StudioPresetCatalog catalog (cache);
        ASSERT_EQ (catalog.getSnapshot()->rev, 2);
        server.reply (path, replyOf ("catalog-hidden-nesting.json"));
        // Asks for a revision above the 2 in the cache, which makes a fetch necessary.
        catalog.requestRevision (server.baseUrl(), 9);
        ASSERT_TRUE (mireltest::pumpUntil ([&] { return server.requestCount (path) > 0; }, 3000));
        // A refusal changes nothing that could be waited for, so the reply gets a fixed time to be
        // handled. Without it the checks could run before the reply was read.
        mireltest::pumpFor (300);
        EXPECT_EQ (catalog.getSnapshot()->rev, 2);
        EXPECT_EQ (cache.loadFileAsString(), "{\"rev\": 2, \"presets\": []}");
    }

    // read at start: refused, the catalogue starts fresh and the next cache write keeps it aside
    ASSERT_TRUE (crafted ("catalog-hidden-nesting.json").copyFileTo (cache));
    StudioPresetCatalog catalog (cache);
    // Revision 0 shows that the constructor took nothing from the damaged cache.
    EXPECT_EQ (catalog.getSnapshot()->rev, 0);
    server.reply (path, { 200, "{\"rev\": 4, \"presets\": []}" });
    catalog.requestRevision (server.baseUrl(), 4);
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return catalog.getSnapshot()->rev == 4; }, 5000));
    // The snapshot may change before the file is written, so the write gets a little time before
    // the folder is looked at.
    mireltest::pumpFor (100);
    const auto copies = mireltest::brokenCopies (cache);
    ASSERT_EQ (copies.size(), 1);
    EXPECT_EQ (bytesOf (copies[0]), bytesOf (crafted ("catalog-hidden-nesting.json")));
    EXPECT_FALSE (presetstore::read (cache).broken);
}

TEST_F (JsonCraftedReplies, TheUpdateCheckRefusesCraftedReplies)
{
    UpdateTestRig rig;
    // Both sources answer with the same refused text, so neither can make up for the other.
    for (const auto* path : { UpdateTestRig::servicePath, UpdateTestRig::githubPath })
        rig.server.reply (path, replyOf ("update-check-hidden-nesting.json"));
    UpdateManager m (rig.endpoints());
    // found starts as true, so that false afterwards can only have come from the callback.
    bool done = false, found = true;
    m.checkAsync (true, [&] (bool has, bool, const UpdateManager::ReleaseInfo&) {
        done = true;
        found = has;
    });
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return done; }, 20000));
    EXPECT_FALSE (found);
    // Each source is asked exactly once: refusing one answer does not stop the other from being
    // asked, and neither is asked again.
    EXPECT_EQ (rig.server.requestCount (UpdateTestRig::servicePath), 1u);
    EXPECT_EQ (rig.server.requestCount (UpdateTestRig::githubPath), 1u);
}

TEST (JsonCraftedInputs, TheSupportAnswerRefusesCraftedReplies)
{
    for (const auto* name : { "reply-embedded-nul.json", "reply-lone-continuation-bytes.json", "reply-long-exponent.json" })
    {
        SCOPED_TRACE (name);
        juce::MemoryBlock bytes;
        ASSERT_TRUE (crafted (name).loadFileAsData (bytes));
        // The answer is read straight from the text, so no server is needed. Status 200 would mean
        // success, which leaves the body as the reason for the refusal.
        const auto answer = support::readReportAnswer (200, bytes.toString(), true);
        EXPECT_FALSE (answer.ok);
        EXPECT_TRUE (answer.code.isEmpty());
    }
}
