#pragma once

#include "dsp/SfxEngine.h"
#include "platform/JobQueue.h"
#include "sfx/PkPackUnpack.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

// The PK sound library: the catalogue in force (built in, or a newer one from the web service),
// the sounds built into the program, the downloaded ones in its "items" folder and the user's
// state ("state.xml": installed, hidden, pinned and new sounds, and each group's order).
// Message thread only; decoding jobs of the load calls run on the "PK sounds" queue. Change
// messages are asynchronous.
class PkLibrary : public juce::ChangeBroadcaster, private juce::AsyncUpdater
{
public:
    struct Group
    {
        juce::String id, name;
        bool embedded = false;
    };

    struct Pack
    {
        juce::String id, group, key, sha256;
        juce::int64 bytes = 0;
        juce::StringArray items;
    };

    struct Item
    {
        juce::String id, name, group, sha256, pack;
        double seconds = 0.0;
    };

    // The largest pack a catalogue may list: what unpacks within the pack limit, with room for
    // the zip's own records. A pack listed larger is refused without a request.
    static constexpr juce::int64 maxPackDownloadBytes = pkunpack::maxPackBytes + 16LL * 1024 * 1024;

    PkLibrary();
    ~PkLibrary() override;

    const std::vector<Group>& getGroups() const { return groups; }
    const std::vector<Pack>& getPacks() const { return packs; }
    const std::vector<Item>& getItems() const { return items; }
    const juce::String& getBaseUrl() const { return baseUrl; }
    juce::int64 getCatalogVersion() const { return catalogVersion; }

    // The first item with the id, or null.
    const Item* findItem (const juce::String& id) const;
    // The group's sounds in display order, pinned ones first. Pointers stay valid until a
    // catalogue is taken or a group removed.
    std::vector<const Item*> listItems (const juce::String& group, bool includeHidden) const;
    int countHidden (const juce::String& group) const;
    bool isHidden (const juce::String& id) const { return hidden.contains (id); }
    bool isPinned (const juce::String& id) const { return pinned.contains (id); }
    bool isNew (const juce::String& id) const { return newIds.contains (id); }
    juce::String downloadError (const juce::String& group) const;
    // The catalogue's version of the sound is here (built in or downloaded).
    bool isUpToDate (const Item& item) const;
    // The packs that bring the group's visible sounds that are not up to date, each once; sounds
    // whose id names no file and packs found damaged on the server are left out.
    std::vector<const Pack*> packsToDownload (const juce::String& group) const;
    // The pack's zip failed its digest check twice with the catalogue in force (or the catalogue
    // lists it too large): it is not offered again until a newer catalogue comes.
    bool isPackDamaged (const Pack& pack) const;

    void hide (const juce::String& id);
    void unhideGroup (const juce::String& group);
    void pin (const juce::String& id);
    void unpin (const juce::String& id);
    // Moves the sound one visible place up (direction < 0) or down among those pinned like it.
    void moveItem (const juce::String& id, int direction);
    void moveToTop (const juce::String& id);
    void markSeen (const juce::String& id);
    // Deletes the group's downloaded sounds and forgets them.
    void removeGroup (const juce::String& group);

    // Fetches the online catalogue unless a fetch is under way; a newer one is taken and cached.
    void refreshCatalog();
    // Whether a catalogue fetch was started in this run.
    bool hasFetchedCatalog() const { return catalogFetchStarted; }
    // Downloads the packs of the group's visible sounds that are not up to date.
    void downloadGroup (const juce::String& group);
    // Ends the group's download (its unfinished staging folder goes); notifies when there was one.
    void cancelDownload (const juce::String& group);
    bool isDownloading (const juce::String& group) const { return downloads.count (group) > 0; }
    // 0 to 1, or -1 when the group is not downloading.
    float downloadProgress (const juce::String& group) const;

    // Tests: the catalogue's address in place of the web service's, and shorter pack time-outs
    // (0: the normal 15 s to connect and 30 min in all).
    static void setCatalogAddressForTest (const juce::String& url);
    static void setPackTimeoutsForTest (int connectMs, int totalMs);

    // Takes a catalogue object whose version is greater than the one in force; false, and nothing
    // changed, otherwise. Saves the state; sends no change message.
    bool parseCatalog (const juce::var& catalog);

    void loadState();
    void saveState();

    // The built-in copy is the one to play: there is one, and the catalogue's version of the sound
    // is not installed in its place.
    bool useEmbedded (const juce::String& id) const;
    // Built in, or its downloaded file exists.
    bool isAvailable (const juce::String& id) const;

    // Decodes the sound now (at most 600 s); null with a text for the user when it cannot.
    SfxEngine::SamplePtr loadSample (const juce::String& id, juce::String& error) const;
    // Decodes on the "PK sounds" queue and calls back on the message thread while the library
    // lives (a null sample on failure).
    void loadSampleAsync (const juce::String& id, std::function<void (SfxEngine::SamplePtr)> callback);
    // The same for a sound file of the user's, decoded to at most maxSeconds.
    void loadFileAsync (const juce::File& file, double maxSeconds, std::function<void (SfxEngine::SamplePtr)> callback);

    // The group's name for the user.
    static juce::String displayName (const Group& group);

    struct CatalogFetch;
    struct Download;

private:
    struct BuiltInSound
    {
        const char* data = nullptr;
        int size = 0;
    };

    void registerBuiltInSounds();
    void syncOrder (const juce::String& group);
    void notify() { sendChangeMessage(); }
    void handleAsyncUpdate() override;
    void installDownloaded (const Download& download);
    // Counts a digest failure of the finished download's pack; true when the pack now counts as
    // damaged.
    bool noteDamage (const Download& download);
    static juce::String damageKey (const Pack& pack) { return pack.id + "\n" + pack.key + "\n" + pack.sha256; }
    // Posts the asynchronous update from a worker, unless the library is gone.
    static void updateLater (juce::WeakReference<PkLibrary> library);
    void decodeOnQueue (std::function<SfxEngine::SamplePtr()> decode, std::function<void (SfxEngine::SamplePtr)> callback);

    std::vector<Group> groups;
    std::vector<Pack> packs;
    std::vector<Item> items;
    juce::String baseUrl;
    juce::int64 catalogVersion = -1;
    std::map<juce::String, BuiltInSound> builtInSounds;
    std::map<juce::String, juce::String> builtInDigests;
    std::map<juce::String, Item> installed;
    juce::StringArray hidden, pinned, newIds;
    std::map<juce::String, juce::StringArray> order;
    std::map<juce::String, juce::String> downloadErrors;
    std::map<juce::String, int> packDigestFailures; // by pack id, key and digest; cleared by a new catalogue
    std::map<juce::String, std::unique_ptr<Download>> downloads;
    std::unique_ptr<CatalogFetch> catalogFetch;
    bool catalogFetchStarted = false;
    mirel::platform::JobQueue pool { "PK sounds", 1 };

    JUCE_DECLARE_WEAK_REFERENCEABLE (PkLibrary)
    JUCE_DECLARE_NON_COPYABLE (PkLibrary)
};

// "PkLibrary" in the program's data folder ($XDG_DATA_HOME/Mirel Studio), beside the pads'
// "Sounds" folder.
juce::File pkLibraryFolder();

// The downloaded file of a sound in the library's "items" folder; the empty file for an id that
// is not one plain file name ("", ".", "..", "/", "\", ":", a leading "~", control characters).
juce::File pkSoundFile (const juce::String& id);

// An id from a catalogue or "state.xml" that may name a file or folder of the library.
bool isUsablePkId (const juce::String& id);

// The one library of the process while anybody holds it.
std::shared_ptr<PkLibrary> sharedPkLibrary();
