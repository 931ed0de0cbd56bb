// The JSON stores read at start and the web replies merged into them, through their own load and
// save. The first byte picks the entry, the rest is the file or the reply. Checks: nothing crashes;
// a store that refuses its file starts empty and keeps the file aside (at once, or at its next
// save); what a store took in it writes so that it reads back: load, save, load, save gives the
// same file twice. The GCC build replays the seeds through the same entry point as an ordinary
// test (test_JsonStoresCorpus).
#include "presets/CommunityLibrary.h"
#include "presets/JsonStoreFile.h"
#include "presets/PresetFavorites.h"
#include "presets/ServerPresets.h"
#include "presets/UserPresets.h"
#include "presets/VoiceProfiles.h"
#include "services/JsonFields.h"
#include "services/NotificationCenter.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace jsonstoresfuzz
{
enum Entry
{
    userPresets,
    notificationStore,
    singers,
    favourites,
    communityLibrary,
    feedReply,
    exchangeReply,
    catalogueReply,
    entryCount
};

inline void check (bool ok, const char* what)
{
    if (! ok)
    {
        std::fprintf (stderr, "JSON stores fuzz: %s\n", what);
        std::abort();
    }
}

inline juce::File folder()
{
    static const juce::File made = [] {
        const juce::File shm ("/dev/shm");
        const auto base = shm.isDirectory() ? shm : juce::File::getSpecialLocation (juce::File::tempDirectory);
        auto f = base.getChildFile ("mirel-json-stores-fuzz-" + juce::String ((int) getpid()));
        f.createDirectory();
        // gone at exit, without JUCE, whose statics may be gone by then
        static const std::string path = f.getFullPathName().toStdString();
        std::atexit ([] {
            std::error_code ignored;
            std::filesystem::remove_all (path, ignored);
        });
        return f;
    }();
    return made;
}

inline void clearFolder()
{
    for (const auto& f : folder().findChildFiles (juce::File::findFiles, false))
        f.deleteFile();
}

inline juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

inline juce::Array<juce::File> brokenCopies (const juce::File& store)
{
    return store.getParentDirectory().findChildFiles (juce::File::findFiles, false, store.getFileName() + ".broken-*");
}

// The file a store refused is kept, byte for byte, beside the store.
inline void checkKeptAside (const juce::File& store, const juce::MemoryBlock& original)
{
    const auto copies = brokenCopies (store);
    check (copies.size() == 1, "a refused file was not kept aside");
    check (bytesOf (copies[0]) == original, "the kept file differs from the refused one");
}

inline bool refuses (const juce::MemoryBlock& bytes)
{
    juce::var parsed;
    return parseJsonSafely (bytes, parsed).failed() || ! isJsonObject (parsed);
}

// Load, save, load, save: the two saves write the same file, which the store's reader takes.
template <typename Load, typename Save>
void checkSaveLoadSave (const juce::File& file, Load&& load, Save&& save)
{
    const auto first = bytesOf (file);
    check (! refuses (first), "a saved store does not read back");
    const auto copies = brokenCopies (file).size();
    check (save (load()), "a store could not be saved again");
    check (bytesOf (file) == first, "load and save changed a saved store");
    check (brokenCopies (file).size() == copies, "a store's own file was moved aside");
}

// A store held in a file: it reads the bytes, and its next save keeps a refused file aside.
template <typename Load, typename Save, typename IsEmpty>
void fileStore (const juce::File& file, const juce::MemoryBlock& bytes, Load&& load, Save&& save, IsEmpty&& isEmpty)
{
    file.replaceWithData (bytes.getData(), bytes.getSize()); // no file at all for no bytes
    const bool refused = file.existsAsFile() && refuses (bytes);
    auto loaded = load();
    if (refused)
        check (isEmpty (loaded), "a refused store did not start empty");
    check (save (loaded), "a store could not be saved");
    if (refused)
        checkKeptAside (file, bytes);
    else
        check (brokenCopies (file).isEmpty(), "a store it read was moved aside");
    checkSaveLoadSave (file, load, save);
}

inline juce::int64 fixedNow() { return 1700000000; }

inline void drainMessages()
{
    while (juce::dispatchNextMessageOnSystemQueue (true))
    {
    }
}

// A change to nobody still writes the store (an unknown id changes no item).
inline void touch (NotificationCenter& centre) { centre.markRead ("json-stores-fuzz: no such item"); }

inline void notificationCycle (const juce::File& file)
{
    const auto copies = brokenCopies (file).size();
    {
        NotificationCenter again (file, fixedNow);
        check (brokenCopies (file).size() == copies, "the centre refused its own store");
        touch (again);
    }
    const auto first = bytesOf (file);
    check (! refuses (first), "a saved notification store does not read back");
    {
        NotificationCenter again (file, fixedNow);
        touch (again);
    }
    check (bytesOf (file) == first, "load and save changed a saved notification store");
    drainMessages();
}

inline void run (Entry entry, const juce::MemoryBlock& bytes)
{
    clearFolder();
    const auto dir = folder();
    switch (entry)
    {
        case userPresets:
        {
            const auto file = dir.getChildFile ("user_presets.json");
            fileStore (
                file, bytes, [&] { return loadUserPresets (file); },
                [&] (const UserPresetList& list) { return saveUserPresets (list, file); },
                [] (const UserPresetList& list) { return list.empty(); });
            break;
        }
        case singers:
        {
            const auto file = dir.getChildFile ("voice_profiles.json");
            fileStore (
                file, bytes, [&] { return loadVoiceProfiles (file); },
                [&] (const VoiceProfiles& profiles) { return profiles.save (file); },
                [] (const VoiceProfiles& profiles) { return profiles.singers.empty() && profiles.main.isEmpty(); });
            break;
        }
        case favourites:
        {
            const auto file = dir.getChildFile ("preset_favorites.json");
            fileStore (
                file, bytes, [&] { return loadFavorites (file); },
                [&] (const juce::StringArray& list) { return saveFavorites (list, file); },
                [] (const juce::StringArray& list) { return list.isEmpty(); });
            break;
        }
        case communityLibrary:
        {
            const auto file = dir.getChildFile ("community_library.json");
            const auto builtins = [&] {
                CommunityLibrary library (dir);
                library.loadBuiltins();
                return library.presets.size();
            }();
            fileStore (
                file, bytes,
                [&] {
                    CommunityLibrary library (dir);
                    library.loadBuiltins();
                    library.load();
                    return library;
                },
                [&] (const CommunityLibrary& library) { return library.save(); },
                [&] (const CommunityLibrary& library) {
                    for (const auto& p : library.presets)
                        if (! p.builtIn || p.userRating != 0)
                            return false;
                    return library.presets.size() == builtins;
                });
            break;
        }
        case notificationStore:
        {
            const auto file = dir.getChildFile ("notifications.json");
            file.replaceWithData (bytes.getData(), bytes.getSize());
            const bool refused = file.existsAsFile() && refuses (bytes);
            {
                NotificationCenter centre (file, fixedNow);
                if (refused)
                {
                    check (centre.storedItems().empty() && centre.getSysRev() == 0 && centre.getAcctRev() == 0
                               && centre.pendingEvents().empty(),
                           "a refused notification store did not start empty");
                    checkKeptAside (file, bytes); // at once: the file is gone from its place
                    check (! file.exists(), "a refused notification store stayed in its place");
                }
                touch (centre);
            }
            notificationCycle (file);
            break;
        }
        case feedReply:
        case exchangeReply:
        {
            const auto file = dir.getChildFile ("notifications.json");
            juce::var reply;
            const bool ok = parseJsonSafely (bytes, reply).wasOk() && isJsonObject (reply);
            {
                NotificationCenter centre (file, fixedNow);
                if (entry == feedReply)
                {
                    const auto flag = reply.getProperty ("ok", {});
                    if (ok && flag.isBool() && (bool) flag)
                        centre.mergeServerItems (reply.getProperty ("items", {}), 2);
                }
                else
                    centre.applySessionNotifications (ok ? reply.getProperty ("notifications", {}) : juce::var(), ok);
                touch (centre);
            }
            notificationCycle (file);
            break;
        }
        case catalogueReply:
        {
            juce::var reply;
            if (parseJsonSafely (bytes, reply).failed())
                break;
            juce::var object;
            const auto parsed = serverpresets::parseCatalog (reply, "1.13.0", &object);
            if (! parsed)
                break;
            // the cache the catalogue writes, read back at the next start
            const auto cache = dir.getChildFile ("studio_presets.json");
            check (presetstore::write (cache, object, JsonLayout::compact), "the catalogue cache could not be written");
            const auto stored = presetstore::read (cache);
            check (! stored.broken, "the catalogue cache does not read back");
            juce::var objectAgain;
            const auto again = serverpresets::parseCatalog (stored.root, "1.13.0", &objectAgain);
            check (again.has_value() && again->rev == parsed->rev && again->online.size() == parsed->online.size(),
                   "the catalogue cache reads back otherwise");
            const auto first = bytesOf (cache);
            check (presetstore::write (cache, objectAgain, JsonLayout::compact), "the catalogue cache could not be rewritten");
            check (bytesOf (cache) == first, "the catalogue cache changed in a second round");
            break;
        }
        case entryCount:
            break;
    }
    drainMessages();
}
} // namespace jsonstoresfuzz

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // never deleted: JUCE's statics are gone by the time an exit handler would run
    static auto* juceInitialiser = new juce::ScopedJuceInitialiser_GUI(); // a static, so the leak checker sees it in use
    juce::ignoreUnused (juceInitialiser);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    using namespace jsonstoresfuzz;
    if (size == 0)
        return 0;
    const auto entry = (Entry) (data[0] % entryCount);
    run (entry, juce::MemoryBlock (data + 1, size - 1));
    return 0;
}
