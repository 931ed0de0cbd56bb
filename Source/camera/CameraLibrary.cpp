/*
 * Holds the catalogue in memory, finds the file on disk that stands for an item, and works out
 * what still has to be fetched. The cached catalogue and a fresh one both go through parseCatalog,
 * so they meet the same checks and the same version rule. Lookups run from item id and orientation
 * to a variant key, then to a file name that carries part of the variant's hash. New content thus
 * gets a new name, and an older download can serve until it is replaced.
 */
#include "camera/CameraLibraryTransfers.h"

#include "I18n.h"
#include "platform/Files.h"
#include "platform/SafePaths.h"
#include "services/JsonFields.h"
#include "services/Sha256.h"

#include <fcntl.h>
#include <set>
#include <unistd.h>

namespace mrcam
{
namespace
{
constexpr juce::int64 maxVariantBytes = 200LL * 1024 * 1024;
constexpr juce::int64 maxCachedCatalogBytes = 8 * 1024 * 1024;
constexpr size_t basicSetSize = 12;

// Empty text passes as well; readVariant checks the length separately.
bool isLowerHex (const juce::String& text)
{
    return text.containsOnly ("0123456789abcdef");
}

// A variant object as the catalogue gives it; the key, hash and size checked.
bool readVariant (const juce::var& object, CameraLibrary::Variant& variant)
{
    // The fields are filled even when the result is false, so a caller must discard the variant
    // then.
    variant.key = jsonString (object, "key", {});
    variant.sha256 = jsonString (object, "sha256", {}).toLowerCase();
    variant.bytes = jsonInt64 (object, "bytes", 0);
    variant.isSigned = jsonBool (object, "signed", false);
    variant.url = jsonString (object, "url", {});
    // The key is joined to the base address later, so it must stay a plain relative path.
    return variant.key.isNotEmpty() && ! variant.key.contains ("..") && ! variant.key.containsChar ('\\')
           && ! variant.key.startsWithChar ('/') && variant.sha256.length() == 64 && isLowerHex (variant.sha256)
           && variant.bytes >= 1 && variant.bytes <= maxVariantBytes;
}

juce::String digestOfFile (const juce::File& file)
{
    // O_NONBLOCK keeps the open from waiting for a writer if the path is a named pipe.
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return {};
    auto digest = sha256HexOfDescriptor (fd);
    ::close (fd);
    return digest;
}
} // namespace

CameraLibrary::CameraLibrary (juce::File folderToUse) : libraryFolder (std::move (folderToUse))
{
    // Fixed here for the life of the object; a test address set later does not reach it.
    catalogAddress = library::catalogAddressInForce();
    loadCachedCatalog();
}

void CameraLibrary::loadCachedCatalog()
{
    const auto file = libraryFolder.getChildFile ("catalog.json");
    if (! file.existsAsFile())
        return;
    juce::var catalog;
    // A missing file has returned above and does not count as broken. One that cannot be read or
    // is not accepted does, and collectCatalog then moves it aside before writing.
    cachedCatalogBroken = parseJsonFile (file, catalog, maxCachedCatalogBytes).failed() || ! parseCatalog (catalog);
}

bool CameraLibrary::isValidId (const juce::String& text)
{
    // Ids become folder names and variant names begin file names, hence the narrow set. "fg.cat-1"
    // passes; "Cat", ".cat" and "a..b" do not.
    return text.length() >= 1 && text.length() <= 64 && text.containsOnly ("abcdefghijklmnopqrstuvwxyz0123456789.-")
           && ! text.startsWithChar ('.') && ! text.contains ("..");
}

bool CameraLibrary::parseCatalog (const juce::var& catalog)
{
    const auto* itemArray = isJsonObject (catalog) ? catalog["items"].getArray() : nullptr;
    const auto newVersion = jsonInt64 (catalog, "version", 0);
    // The same version is refused too: with 7 held, 7 gives false and 8 replaces it. As version
    // starts at -1, a first catalogue without a version (read as 0) is still taken.
    if (itemArray == nullptr || newVersion <= version)
        return false;

    // Everything is built in local lists and moved into place at the end, so no early return can
    // leave a half-changed library.
    std::vector<Group> newGroups;
    if (const auto* groupArray = catalog["groups"].getArray())
        for (const auto& group : *groupArray)
            newGroups.push_back ({ jsonString (group, "id", {}), jsonString (group, "name", {}) });

    std::vector<Item> newItems;
    std::set<juce::String> ids;
    for (const auto& object : *itemArray)
    {
        Item item;
        item.id = jsonString (object, "id", {});
        item.name = jsonString (object, "name", {});
        item.group = jsonString (object, "group", {});
        item.sticker = jsonString (object, "kind", {}) == "sticker";
        item.basic = jsonBool (object, "basic", false);
        const auto variants = object["variants"];
        if (auto* members = isJsonObject (variants) ? variants.getDynamicObject() : nullptr)
            for (const auto& member : members->getProperties())
            {
                Variant variant;
                const auto name = member.name.toString();
                // One bad variant is left out on its own; the item stays as long as another one
                // passed.
                if (readVariant (member.value, variant) && isValidId (name))
                    item.variants[name] = variant;
            }
        if (! readVariant (object["thumb"], item.thumb))
            item.thumb = {};
        // The id is entered last, so an item that fails its checks does not use it up. Of two good
        // items with one id, the first stays.
        if (isValidId (item.id) && ! item.variants.empty() && ids.insert (item.id).second)
            newItems.push_back (std::move (item));
    }

    version = newVersion;
    baseAddress = jsonString (catalog, "baseUrl", {});
    groupList = std::move (newGroups);
    // Replacing the list ends the life of pointers to its items and variants, such as those from
    // findItem and basicItems.
    itemList = std::move (newItems);
    return true;
}

const CameraLibrary::Item* CameraLibrary::findItem (const juce::String& id) const
{
    for (const auto& item : itemList)
        if (item.id == id)
            return &item;
    return nullptr;
}

juce::String CameraLibrary::variantKeyFor (const juce::String& id, bool landscape) const
{
    const auto* item = findItem (id);
    // An id that is not in the catalogue is judged by its prefix, so files downloaded under an
    // earlier catalogue can still be found.
    if (item != nullptr ? item->sticker : id.startsWith ("fg."))
        return "image";
    return landscape ? "landscape" : "portrait";
}

juce::File CameraLibrary::itemFolder (const juce::String& id) const
{
    return mirel::platform::safeChildFile (libraryFolder, id);
}

juce::File CameraLibrary::variantFile (const juce::String& id, const juce::String& variantKey, const Variant& variant) const
{
    // For example "landscape-", 16 hash digits and ".mp4". Because the name follows the content,
    // the file's existence alone tells whether the current version was downloaded.
    return mirel::platform::safeChildFile (itemFolder (id), variantKey + "-" + variant.sha256.substring (0, 16) + "."
                                                                + fileExtensionFor (variant.key));
}

juce::String CameraLibrary::fileExtensionFor (const juce::String& key)
{
    const auto extension = key.fromLastOccurrenceOf (".", false, false).toLowerCase();
    // "clips/a.MP4" gives "mp4", while "a.torrent" has seven characters after the dot and gives
    // "bin".
    if (extension.isEmpty() || extension.length() > 5 || ! extension.containsOnly ("abcdefghijklmnopqrstuvwxyz0123456789"))
        return "bin";
    return extension;
}

const CameraLibrary::Variant* CameraLibrary::neededVariant (const juce::String& id, bool landscape, juce::String& key) const
{
    // The key is set before any return of null; downloadedPath goes on using it for items without
    // such a variant.
    key = variantKeyFor (id, landscape);
    const auto* item = findItem (id);
    if (item == nullptr)
        return nullptr;
    const auto found = item->variants.find (key);
    return found != item->variants.end() ? &found->second : nullptr;
}

bool CameraLibrary::isVariantDownloaded (const juce::String& id, bool landscape) const
{
    juce::String key;
    const auto* variant = neededVariant (id, landscape, key);
    return variant != nullptr && variantFile (id, key, *variant).existsAsFile();
}

juce::String CameraLibrary::downloadedPath (const juce::String& id, bool landscape) const
{
    if (! isValidId (id))
        return {};
    juce::String key;
    if (const auto* variant = neededVariant (id, landscape, key))
        if (const auto file = variantFile (id, key, *variant); file.existsAsFile())
            return file.getFullPathName();
    if (auto newest = newestVariantFile (id, key); newest.isNotEmpty())
        return newest;
    // A sticker has one picture for both orientations, so there is no other one to fall back on.
    if (key == "image")
        return {};
    return newestVariantFile (id, key == "landscape" ? "portrait" : "landscape");
}

juce::String CameraLibrary::newestVariantFile (const juce::String& id, const juce::String& variantKey) const
{
    if (! isValidId (id))
        return {};
    juce::File newest;
    juce::Time newestTime;
    for (const auto& file : itemFolder (id).findChildFiles (juce::File::findFiles, false, variantKey + "-*"))
    {
        // Part files belong to unfinished downloads and must not be offered to a scene.
        if (file.hasFileExtension ("part"))
            continue;
        const auto time = file.getLastModificationTime();
        if (newest == juce::File() || time > newestTime)
            newest = file, newestTime = time;
    }
    return newest == juce::File() ? juce::String() : newest.getFullPathName();
}

juce::String CameraLibrary::thumbnailFile (const juce::String& id) const
{
    if (const auto* item = findItem (id); item != nullptr && item->thumb.key.isNotEmpty())
        if (const auto file = variantFile (id, "thumb", item->thumb); file.existsAsFile())
            return file.getFullPathName();
    return newestVariantFile (id, "thumb");
}

bool CameraLibrary::isLibraryFile (const juce::File& file) const
{
    // A missing file gets size 0, which no variant can have, so it ends below without hashing.
    const auto size = file.existsAsFile() ? file.getSize() : 0;
    juce::StringArray digests;
    for (const auto& item : itemList)
        for (const auto& [key, variant] : item.variants)
            if (variant.bytes == size)
                digests.addIfNotAlreadyThere (variant.sha256);
    // The size comparison above spares the reading of large files that cannot match.
    if (digests.isEmpty() || ! mirel::platform::isRegularFile (file))
        return false;
    return digests.contains (digestOfFile (file));
}

juce::String CameraLibrary::folderError (const juce::File& where) const
{
    return TRANS ("Could not write to the Mirel folder") + " (" + where.getFullPathName() + ")";
}

juce::String CameraLibrary::checkFolderWritable() const
{
    if (! library::makeFolder (libraryFolder))
        return folderError (libraryFolder);
    const auto probe = libraryFolder.getChildFile (".write-test");
    // Writing a real file shows what permission bits alone would not, such as a full or read-only
    // disk.
    const bool written = mirel::platform::writeFileAtomically (probe, juce::String ("ok"));
    probe.deleteFile();
    return written ? juce::String() : folderError (libraryFolder);
}

std::vector<const CameraLibrary::Item*> CameraLibrary::basicItems() const
{
    std::vector<const Item*> basic;
    for (const auto& item : itemList)
        if (item.basic && basic.size() < basicSetSize)
            basic.push_back (&item);
    return basic;
}

std::vector<CameraLibrary::DownloadRequest> CameraLibrary::pendingDownloadsFor (const Item& item, bool landscape) const
{
    const juce::String key = item.sticker ? "image" : (landscape ? "landscape" : "portrait");
    const auto found = item.variants.find (key);
    // An empty list means either already downloaded or no variant of this key, so
    // isBasicSetComplete passes over an item that lacks the orientation.
    if (found == item.variants.end())
        return {};
    const auto target = variantFile (item.id, key, found->second);
    if (target.existsAsFile())
        return {};
    return { DownloadRequest { found->second, target, item.id, key } };
}

bool CameraLibrary::isBasicSetComplete (bool landscape) const
{
    const auto basic = basicItems();
    // Without a catalogue or any basic item the answer is false, not an empty "all done".
    if (version < 0 || basic.empty())
        return false;
    for (const auto* item : basic)
        if (! pendingDownloadsFor (*item, landscape).empty())
            return false;
    return true;
}
} // namespace mrcam
