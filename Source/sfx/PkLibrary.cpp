#include "sfx/PkLibrary.h"
#include "platform/NumberText.h"

#include "sfx/PkLibraryTransfers.h"

#include "I18n.h"
#include "Resources.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/SafePaths.h"
#include "platform/XmlReader.h"
#include "services/JsonFields.h"
#include "sfx/SoundDataFolders.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <mutex>

namespace
{
constexpr double maxLibrarySeconds = 600.0;
constexpr juce::int64 maxCatalogBytes = 4 * 1024 * 1024;

// Group names of the built-in catalogue, for the translation table.
[[maybe_unused]] const char* const builtInGroupNames[] = { NEEDS_TRANS ("Sound effects"), NEEDS_TRANS ("PK music"),
                                                          NEEDS_TRANS ("Memes & quotes") };

juce::File stateFile() { return pkLibraryFolder().getChildFile ("state.xml"); }

// The bytes of the first resource made from that file name, in table order.
const char* resourceMadeFrom (const juce::String& fileName, int& size)
{
    size = 0;
    for (int i = 0; i < mirel::resourceCount(); ++i)
    {
        const char* name = mirel::resourceName (i);
        const char* file = mirel::resourceFileName (name);
        if (file != nullptr && fileName == juce::String::fromUTF8 (file))
            return mirel::getNamedResource (name, size);
    }
    return nullptr;
}

juce::var builtInCatalog()
{
    int size = 0;
    const char* data = resourceMadeFrom ("catalog.json", size);
    juce::var catalog;
    if (data != nullptr)
        (void) parseJsonSafely (data, (size_t) size, catalog);
    return catalog;
}

// The texts between commas; empty and blank ones are dropped, the others kept as they are.
juce::StringArray splitIds (const juce::String& text)
{
    juce::StringArray ids;
    for (const auto& token : juce::StringArray::fromTokens (text, ",", ""))
        if (token.trim().isNotEmpty())
            ids.addIfNotAlreadyThere (token);
    return ids;
}

bool isXmlCharacter (juce::juce_wchar c)
{
    return c == '\t' || c == '\n' || c == '\r' || (c >= 0x20 && c != 0xfffe && c != 0xffff);
}

// The text without the characters that XML 1.0 cannot hold (JUCE's writer escapes them as
// references that no reader takes, so "state.xml" would not read back).
juce::String xmlText (const juce::String& text)
{
    juce::String clean;
    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        if (isXmlCharacter (*p))
            clean += *p;
    return clean;
}

// The ids that "state.xml" can hold as they are (a comma would split one); others could never
// match an item again.
juce::String xmlIdList (const juce::StringArray& ids)
{
    juce::StringArray kept;
    for (const auto& id : ids)
        if (xmlText (id) == id && ! id.containsChar (',') && id.trim().isNotEmpty())
            kept.add (id);
    return kept.joinIntoString (",");
}

juce::String secondsText (double seconds)
{
    char buffer[32];
    const auto end = std::to_chars (buffer, buffer + sizeof (buffer), seconds).ptr;
    return juce::String (buffer, (size_t) (end - buffer));
}

double finiteSeconds (double seconds) { return std::isfinite (seconds) && seconds > 0.0 ? seconds : 0.0; }

// The elements of a JSON array that are objects (each holds its object).
std::vector<juce::var> objectsOf (const juce::var& array)
{
    std::vector<juce::var> objects;
    if (const auto* list = array.getArray())
        for (const auto& element : *list)
            if (isJsonObject (element))
                objects.push_back (element);
    return objects;
}

PkLibrary::Item itemFrom (const juce::var& object)
{
    PkLibrary::Item item;
    item.id = jsonString (object, "id", {});
    item.name = jsonString (object, "name", {});
    item.group = jsonString (object, "group", {});
    item.sha256 = jsonString (object, "sha256", {});
    item.pack = jsonString (object, "pack", {});
    item.seconds = finiteSeconds (jsonDouble (object, "seconds", 0.0));
    return item;
}

PkLibrary::Pack packFrom (const juce::var& object)
{
    PkLibrary::Pack pack;
    pack.id = jsonString (object, "id", {});
    pack.group = jsonString (object, "group", {});
    pack.key = jsonString (object, "key", {});
    pack.sha256 = jsonString (object, "sha256", {});
    pack.bytes = jsonInt64 (object, "bytes", 0);
    if (const auto* ids = object["items"].getArray())
        for (const auto& id : *ids)
            pack.items.add (id.toString());
    return pack;
}
} // namespace

juce::File pkLibraryFolder()
{
    return mirel::platform::localAppDataProductFolder().getChildFile ("PkLibrary");
}

bool isUsablePkId (const juce::String& id)
{
    // One path part: isSafeRelativePath refuses "", ".", "..", "~x", "\", ":" and control characters.
    return ! id.containsChar ('/') && mirel::platform::isSafeRelativePath (id);
}

juce::File pkSoundFile (const juce::String& id)
{
    if (! isUsablePkId (id))
        return {};
    return mirel::platform::safeChildFile (pkLibraryFolder().getChildFile ("items"), id + ".ogg");
}

PkLibrary::PkLibrary()
{
    sfxfolders::moveFromConfigFolder();
    loadState();
    registerBuiltInSounds();
    parseCatalog (builtInCatalog());

    const auto cached = pkLibraryFolder().getChildFile ("catalog.json");
    if (cached.existsAsFile())
        if (const auto bytes = mirel::platform::readSmallRegularFile (cached, maxCatalogBytes))
        {
            juce::var catalog;
            if (parseJsonSafely (*bytes, catalog).wasOk())
                parseCatalog (catalog);
        }
}

PkLibrary::~PkLibrary()
{
    masterReference.clear();
    cancelPendingUpdate();
    // Every transfer is told to stop first, so the waits below end together.
    if (catalogFetch != nullptr)
        catalogFetch->work->cancel->cancel();
    for (auto& [group, download] : downloads)
        download->work->cancel->cancel();
    catalogFetch.reset();
    // Waiting jobs go; one still decoding ends on its own thread, its result dropped.
    pool.shutdown (20000);
    downloads.clear();
}

void PkLibrary::registerBuiltInSounds()
{
    const auto catalog = builtInCatalog();
    for (const auto& object : objectsOf (catalog["items"]))
    {
        if (! jsonBool (object, "embedded", false))
            continue;
        const auto id = jsonString (object, "id", {});
        BuiltInSound sound;
        sound.data = resourceMadeFrom (id + ".ogg", sound.size);
        if (sound.data == nullptr || id.isEmpty())
            continue;
        builtInSounds[id] = sound;
        builtInDigests[id] = jsonString (object, "sha256", {});
    }
}

const PkLibrary::Item* PkLibrary::findItem (const juce::String& id) const
{
    for (const auto& item : items)
        if (item.id == id)
            return &item;
    return nullptr;
}

std::vector<const PkLibrary::Item*> PkLibrary::listItems (const juce::String& group, bool includeHidden) const
{
    std::vector<const Item*> list;
    const auto entry = order.find (group);
    if (entry == order.end())
        return list;
    for (const bool pinnedPass : { true, false })
        for (const auto& id : entry->second)
        {
            if (isPinned (id) != pinnedPass || (! includeHidden && isHidden (id)))
                continue;
            if (const auto* item = findItem (id))
                list.push_back (item);
        }
    return list;
}

int PkLibrary::countHidden (const juce::String& group) const
{
    int count = 0;
    for (const auto& id : hidden)
        if (const auto* item = findItem (id); item != nullptr && item->group == group)
            ++count;
    return count;
}

juce::String PkLibrary::downloadError (const juce::String& group) const
{
    const auto entry = downloadErrors.find (group);
    return entry != downloadErrors.end() ? entry->second : juce::String();
}

bool PkLibrary::isUpToDate (const Item& item) const
{
    const auto builtIn = builtInDigests.find (item.id);
    if ((builtIn != builtInDigests.end() && builtIn->second == item.sha256) || item.pack.isEmpty())
        return true;
    const auto here = installed.find (item.id);
    return here != installed.end() && here->second.sha256 == item.sha256;
}

std::vector<const PkLibrary::Pack*> PkLibrary::packsToDownload (const juce::String& group) const
{
    std::vector<const Pack*> needed;
    for (const auto* item : listItems (group, false))
    {
        // A sound whose id names no file could never be installed.
        if (item->pack.isEmpty() || ! isUsablePkId (item->id) || isUpToDate (*item))
            continue;
        for (const auto& pack : packs)
            if (pack.id == item->pack && isUsablePkId (pack.id) && ! isPackDamaged (pack)
                && std::find (needed.begin(), needed.end(), &pack) == needed.end())
                needed.push_back (&pack);
    }
    return needed;
}

bool PkLibrary::isPackDamaged (const Pack& pack) const
{
    const auto entry = packDigestFailures.find (damageKey (pack));
    return entry != packDigestFailures.end() && entry->second >= 2;
}

void PkLibrary::hide (const juce::String& id)
{
    if (isHidden (id))
        return;
    hidden.add (id);
    saveState();
    notify();
}

void PkLibrary::unhideGroup (const juce::String& group)
{
    for (int i = hidden.size(); --i >= 0;)
    {
        const auto* item = findItem (hidden[i]);
        if (item == nullptr || item->group == group)
            hidden.remove (i);
    }
    saveState();
    notify();
}

void PkLibrary::pin (const juce::String& id)
{
    if (isPinned (id))
        return;
    pinned.add (id);
    moveToTop (id);
}

void PkLibrary::unpin (const juce::String& id)
{
    if (! isPinned (id))
        return;
    pinned.removeString (id);
    saveState();
    notify();
}

void PkLibrary::moveItem (const juce::String& id, int direction)
{
    const auto* item = findItem (id);
    if (item == nullptr)
        return;
    auto& list = order[item->group];
    const int from = list.indexOf (id);
    if (from < 0)
        return;
    const int step = direction < 0 ? -1 : 1;
    const bool movedPinned = isPinned (id);
    for (int to = from + step; juce::isPositiveAndBelow (to, list.size()); to += step)
    {
        if (isHidden (list[to]) || isPinned (list[to]) != movedPinned)
            continue;
        list.move (from, to);
        saveState();
        notify();
        return;
    }
}

void PkLibrary::moveToTop (const juce::String& id)
{
    const auto* item = findItem (id);
    if (item == nullptr)
        return;
    const auto entry = order.find (item->group);
    if (entry != order.end())
        if (const int index = entry->second.indexOf (id); index > 0)
            entry->second.move (index, 0);
    saveState();
    notify();
}

void PkLibrary::markSeen (const juce::String& id)
{
    if (! isNew (id))
        return;
    newIds.removeString (id);
    saveState();
    notify();
}

void PkLibrary::removeGroup (const juce::String& group)
{
    cancelDownload (group);
    for (auto entry = installed.begin(); entry != installed.end();)
    {
        if (entry->second.group != group)
        {
            ++entry;
            continue;
        }
        if (const auto file = pkSoundFile (entry->first); file != juce::File())
            file.deleteFile();
        newIds.removeString (entry->first);
        entry = installed.erase (entry);
    }
    items.erase (std::remove_if (items.begin(), items.end(),
                                 [this] (const Item& item) {
                                     return item.pack.isEmpty() && builtInSounds.count (item.id) == 0
                                            && installed.count (item.id) == 0;
                                 }),
                 items.end());
    downloadErrors.erase (group);
    syncOrder (group);
    saveState();
    notify();
}

bool PkLibrary::parseCatalog (const juce::var& catalog)
{
    const auto& itemList = catalog["items"];
    const auto version = jsonInt64 (catalog, "version", 0);
    if (! itemList.isArray() || version <= catalogVersion)
        return false;

    catalogVersion = version;
    packDigestFailures.clear();
    baseUrl = jsonString (catalog, "baseUrl", {});
    groups.clear();
    packs.clear();
    items.clear();
    for (const auto& group : objectsOf (catalog["groups"]))
        groups.push_back ({ jsonString (group, "id", {}), jsonString (group, "name", {}), jsonBool (group, "embedded", false) });
    for (const auto& pack : objectsOf (catalog["packs"]))
        packs.push_back (packFrom (pack));
    // An item without an id cannot be ordered, stored or played.
    for (const auto& item : objectsOf (itemList))
        if (auto parsed = itemFrom (item); parsed.id.trim().isNotEmpty())
            items.push_back (std::move (parsed));

    // A downloaded sound that the catalogue no longer lists stays while its group exists.
    for (const auto& entry : installed)
    {
        const auto& record = entry.second;
        const bool groupExists = std::any_of (groups.begin(), groups.end(), [&record] (const Group& g) { return g.id == record.group; });
        if (groupExists && findItem (entry.first) == nullptr)
            items.push_back (record);
    }
    for (const auto& group : groups)
        syncOrder (group.id);
    saveState();
    return true;
}

void PkLibrary::syncOrder (const juce::String& group)
{
    auto& list = order[group];
    juce::StringArray synced;
    for (const auto& id : list)
        if (const auto* item = findItem (id); item != nullptr && item->group == group)
            synced.addIfNotAlreadyThere (id);
    // An id names its first item: one repeated in another group is listed there only.
    for (const auto& item : items)
        if (item.group == group && findItem (item.id) == &item)
            synced.addIfNotAlreadyThere (item.id);
    list = synced;
}

void PkLibrary::loadState()
{
    const auto file = stateFile();
    if (! file.existsAsFile())
        return;
    auto root = mirel::platform::readXml (file).element;
    if (root == nullptr || ! root->hasTagName ("PkLibrary"))
    {
        // Cut short or written by another build: kept for the user, the state starts empty.
        mirel::platform::keepBrokenFileAside (file);
        return;
    }

    for (auto* child : root->getChildWithTagNameIterator ("Installed"))
    {
        Item item;
        item.id = child->getStringAttribute ("id");
        item.name = child->getStringAttribute ("name");
        item.group = child->getStringAttribute ("group");
        item.sha256 = child->getStringAttribute ("sha256");
        item.seconds = finiteSeconds (mirel::platform::numberAttribute (*child, "seconds"));
        if (pkSoundFile (item.id).existsAsFile())
            installed[item.id] = item;
    }
    auto listOf = [&root] (const char* tag) {
        const auto* child = root->getChildByName (tag);
        return child != nullptr ? splitIds (child->getAllSubText()) : juce::StringArray();
    };
    hidden = listOf ("Hidden");
    pinned = listOf ("Pinned");
    newIds = listOf ("New");
    for (auto* child : root->getChildWithTagNameIterator ("Order"))
        order[child->getStringAttribute ("group")] = splitIds (child->getAllSubText());
}

void PkLibrary::saveState()
{
    juce::XmlElement root ("PkLibrary");
    for (const auto& [id, item] : installed)
    {
        if (xmlText (id) != id)
            continue;
        auto* child = root.createNewChildElement ("Installed");
        child->setAttribute ("id", item.id);
        child->setAttribute ("name", xmlText (item.name));
        child->setAttribute ("group", xmlText (item.group));
        child->setAttribute ("sha256", xmlText (item.sha256));
        child->setAttribute ("seconds", secondsText (item.seconds));
    }
    root.createNewChildElement ("Hidden")->addTextElement (xmlIdList (hidden));
    root.createNewChildElement ("Pinned")->addTextElement (xmlIdList (pinned));
    root.createNewChildElement ("New")->addTextElement (xmlIdList (newIds));
    for (const auto& [group, ids] : order)
    {
        if (xmlText (group) != group)
            continue;
        auto* child = root.createNewChildElement ("Order");
        child->setAttribute ("group", group);
        child->addTextElement (xmlIdList (ids));
    }
    // A failed write keeps the state in memory; the next change writes it again.
    (void) mirel::platform::writeFileAtomically (stateFile(), root.toString());
}

bool PkLibrary::useEmbedded (const juce::String& id) const
{
    const auto builtIn = builtInDigests.find (id);
    if (builtIn == builtInDigests.end())
        return false;
    const auto* item = findItem (id);
    if (item == nullptr || item->sha256 == builtIn->second)
        return true;
    const auto here = installed.find (id);
    return here == installed.end() || here->second.sha256 != item->sha256;
}

bool PkLibrary::isAvailable (const juce::String& id) const
{
    return builtInSounds.count (id) > 0 || pkSoundFile (id).existsAsFile();
}

SfxEngine::SamplePtr PkLibrary::loadSample (const juce::String& id, juce::String& error) const
{
    if (useEmbedded (id))
    {
        const auto& sound = builtInSounds.at (id);
        return SfxEngine::decodeSample (std::make_unique<juce::MemoryInputStream> (sound.data, (size_t) sound.size, false),
                                        error, maxLibrarySeconds);
    }
    const auto file = pkSoundFile (id);
    if (! file.existsAsFile())
    {
        error = TRANS ("This sound is not downloaded yet");
        return nullptr;
    }
    return SfxEngine::loadSampleFile (file, error, maxLibrarySeconds);
}

void PkLibrary::loadSampleAsync (const juce::String& id, std::function<void (SfxEngine::SamplePtr)> callback)
{
    BuiltInSound sound;
    if (useEmbedded (id))
        sound = builtInSounds.at (id);
    decodeOnQueue ([sound, file = pkSoundFile (id)] {
        juce::String error;
        if (sound.data != nullptr)
            return SfxEngine::decodeSample (std::make_unique<juce::MemoryInputStream> (sound.data, (size_t) sound.size, false),
                                            error, maxLibrarySeconds);
        return SfxEngine::loadSampleFile (file, error, maxLibrarySeconds);
    }, std::move (callback));
}

void PkLibrary::loadFileAsync (const juce::File& file, double maxSeconds,
                               std::function<void (SfxEngine::SamplePtr)> callback)
{
    decodeOnQueue ([file, maxSeconds] {
        juce::String error;
        return SfxEngine::loadSampleFile (file, error, maxSeconds);
    }, std::move (callback));
}

void PkLibrary::decodeOnQueue (std::function<SfxEngine::SamplePtr()> decode,
                               std::function<void (SfxEngine::SamplePtr)> callback)
{
    // The job holds copies only; the weak reference is read on the message thread.
    juce::WeakReference<PkLibrary> self (this);
    pool.post ([self, decode = std::move (decode), callback = std::move (callback)] (mirel::platform::JobQueue::Control&) {
        auto sample = decode();
        juce::MessageManager::callAsync ([self, sample = std::move (sample), callback] {
            if (self != nullptr && callback)
                callback (sample);
        });
    });
}

juce::String PkLibrary::displayName (const Group& group)
{
    return TRANS (group.name);
}

std::shared_ptr<PkLibrary> sharedPkLibrary()
{
    static std::mutex lock;
    static std::weak_ptr<PkLibrary> current;
    const std::lock_guard<std::mutex> guard (lock);
    if (auto library = current.lock())
        return library;
    auto library = std::make_shared<PkLibrary>();
    current = library;
    return library;
}
