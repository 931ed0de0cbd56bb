/*
 * Runs the library's network side: catalogue fetches and group downloads work on queues of their
 * own, and their results are taken in on the message thread. A job shares a Work object with its
 * owner, fills it in, sets a finished flag last and posts an asynchronous update.
 * handleAsyncUpdate then takes a newer catalogue, or moves unpacked sounds from the staging folder
 * into "items" and records them as installed. A pack is fetched to a zip, checked for length and
 * digest, and unpacked before the next one starts. Destroying a CatalogFetch or Download cancels
 * its job and waits for it, for a limited time.
 */
#include "sfx/PkLibraryTransfers.h"

#include "I18n.h"
#include "platform/Files.h"
#include "platform/PrivateFiles.h"
#include "platform/SafePaths.h"
#include "services/JsonFields.h"
#include "services/JsonWriter.h"
#include "services/ServiceAddress.h"
#include "services/Sha256.h"
#include "sfx/PkPackUnpack.h"

#include <fcntl.h>
#include <unistd.h>

namespace
{
// Longest waits, in milliseconds, for a cancelled job when its owner is destroyed. That happens on
// the message thread, so they also bound how long the interface can stall.
constexpr int catalogWaitMs = 12000;
constexpr int downloadWaitMs = 15000;
constexpr juce::int64 maxCatalogReplyBytes = 4 * 1024 * 1024;

juce::String& catalogAddressOverride()
{
    static juce::String address; // message thread only
    return address;
}

std::pair<int, int>& packTimeoutsOverride()
{
    static std::pair<int, int> timeouts { 0, 0 }; // message thread only
    return timeouts;
}

juce::String catalogAddress()
{
    const auto& test = catalogAddressOverride();
    return test.isNotEmpty() ? test : juce::String (defaultApiBaseUrl) + "/api/v1/public/pk-library";
}

// The catalogue object of a reply: its "catalog" member when that is an object, else the whole.
juce::var catalogOfReply (const HttpClient::Response& response)
{
    // A failed request, a status other than 200 or unreadable JSON gives a void value, which
    // parseCatalog turns down, so the catalogue in force stays.
    juce::var reply;
    if (! response.succeeded() || response.status != 200 || parseJsonSafely (response.body, reply).failed())
        return {};
    const auto& inner = reply["catalog"];
    return isJsonObject (reply) && isJsonObject (inner) ? inner : reply;
}

void deleteFolder (const juce::File& folder)
{
    if (folder != juce::File())
        folder.deleteRecursively();
}
} // namespace

PkLibrary::CatalogFetch::CatalogFetch (juce::WeakReference<PkLibrary> library)
{
    // The address is worked out here and captured by value because the override belongs to the
    // message thread. The job holds its own share of work, so that outlives this object if the
    // wait in the destructor runs out.
    queue.post ([work = work, library, address = catalogAddress()] (mirel::platform::JobQueue::Control&) {
        HttpClient::Request request;
        request.url = address;
        request.connectTimeoutMs = 8000;
        request.totalTimeoutMs = 20000;
        request.maxRedirects = 5;
        request.maxBodyBytes = maxCatalogReplyBytes;
        request.cancel = work->cancel;
        const auto response = HttpClient::send (request);
        if (! work->cancel->isCancelled())
            work->result = catalogOfReply (response);
        // Set after result, since handleAsyncUpdate reads result as soon as it sees done.
        work->done = true;
        PkLibrary::updateLater (library);
    });
}

PkLibrary::CatalogFetch::~CatalogFetch()
{
    work->cancel->cancel();
    queue.shutdown (catalogWaitMs);
}

PkLibrary::Download::Download (juce::WeakReference<PkLibrary> library, const juce::String& group, std::vector<Pack> packs,
                               const juce::String& base)
    : work (std::make_shared<Work>()), queue (std::make_unique<mirel::platform::JobQueue> (("PK pack " + group).toStdString()))
{
    // Everything the job reads from work is filled in before the post; afterwards the job uses it
    // on its own thread.
    work->group = group;
    work->packs = std::move (packs);
    work->base = base;
    work->staging = mirel::platform::safeChildFile (pkLibraryFolder(), "staging-" + group);
    // Clamped so that a negative or oversized entry cannot distort the total that progress is
    // divided by; a pack over the limit is refused in fetchPack anyway.
    for (const auto& pack : work->packs)
        work->total += juce::jlimit ((juce::int64) 0, maxPackDownloadBytes, pack.bytes);
    // Both values must be above 0 to replace the defaults, so the pair 0, 0 changes nothing.
    if (const auto [connectMs, totalMs] = packTimeoutsOverride(); connectMs > 0 && totalMs > 0)
        work->connectTimeoutMs = connectMs, work->totalTimeoutMs = totalMs;
    queue->post ([work = work, library] (mirel::platform::JobQueue::Control&) {
        work->error = pktransfer::downloadPacks (*work);
        if (work->error.isNotEmpty())
            deleteFolder (work->staging);
        work->finished = true;
        PkLibrary::updateLater (library);
    });
}

PkLibrary::Download::~Download()
{
    // Cancelling first keeps the wait short. If the wait runs out, the folder is left alone,
    // because the job may still be writing to it.
    work->cancel->cancel();
    // An unfinished job deletes its own folder; a finished one that nobody installs leaves its
    // unpacked sounds, which go here.
    if (queue->shutdown (downloadWaitMs) && work->finished)
        deleteFolder (work->staging);
}

namespace pktransfer
{
namespace
{
juce::String unreachable() { return TRANS ("Could not reach the Mirel server - check the internet connection"); }
juce::String interrupted() { return TRANS ("The download was interrupted - try again"); }
juce::String cannotWrite() { return TRANS ("Could not write to the Mirel folder"); }
juce::String cancelled() { return TRANS ("Download cancelled"); }
} // namespace

juce::String damagedOnServer() { return TRANS ("This pack is damaged on the server. Try again later."); }

namespace
{

// Hex SHA-256 of the file, or an empty string when it cannot be opened. The cancel token is polled
// while reading, so a caller must check for cancellation before taking a mismatch for damage.
juce::String digestOf (const juce::File& file, const HttpClient::CancelToken& cancel)
{
    const int fd = mirel::platform::openOwnRegularFile (file);
    if (fd < 0)
        return {};
    auto digest = sha256HexOfDescriptor (fd, [&cancel] { return cancel.isCancelled(); });
    ::close (fd);
    return digest;
}

// One pack into its zip in the staging folder; the error text, or empty.
juce::String fetchPack (PkLibrary::Download::Work& work, const PkLibrary::Pack& pack, const juce::File& zip,
                        juce::int64& written)
{
    // The catalogue's own figure rules the pack out, so a retry cannot help: damagedForSure makes
    // noteDamage count it as damaged at once.
    if (pack.bytes > PkLibrary::maxPackDownloadBytes)
    {
        work.damagedPack = pack.id, work.damagedForSure = true;
        return damagedOnServer();
    }
    std::unique_ptr<mirel::platform::BufferedFdWriter> out;
    juce::String sinkError;
    juce::int64 packBytes = 0;
    bool answered = false;

    HttpClient::Request request;
    // Plain concatenation: no separator is put between the base address and the key.
    request.url = work.base + pack.key;
    request.connectTimeoutMs = work.connectTimeoutMs;
    request.totalTimeoutMs = work.totalTimeoutMs;
    request.maxRedirects = 5;
    request.maxBodyBytes = juce::jmax ((juce::int64) 0, pack.bytes);
    request.cancel = work.cancel;
    request.bodySink = [&] (int status, juce::int64, const void* data, size_t size) {
        answered = true;
        if (status != 200)
            return (sinkError = unreachable()), false;
        // The zip is created with the first bytes of a 200 reply, so an error page never leaves a
        // file.
        if (out == nullptr)
        {
            out = std::make_unique<mirel::platform::BufferedFdWriter> (mirel::platform::createPrivateFile (zip), 16384);
            if (! out->isOpen())
                return (sinkError = cannotWrite()), false;
        }
        // A reply longer than the catalogue says is refused before it can fill the disk.
        if (packBytes + (juce::int64) size > pack.bytes)
            return (sinkError = interrupted()), false;
        if (! out->write (data, size))
            return (sinkError = TRANS ("Not enough disk space")), false;
        packBytes += (juce::int64) size;
        written += (juce::int64) size;
        // Counts bytes over all packs of the group: 1 MB written of a 4 MB total gives 0.25. It
        // stops at 0.99 because unpacking is still to come, and an unknown total shows 0.5.
        work.progress = work.total < 1 ? 0.5f : juce::jlimit (0.0f, 0.99f, (float) written / (float) work.total);
        return true;
    };

    const auto response = HttpClient::send (request);
    // Closed before any check, so that buffered bytes are in the file when its size and digest are
    // read.
    const bool closed = out == nullptr || out->close();
    // Cancellation is tested first, as it also makes the request fail. The sink's own error comes
    // next, because refusing data ends the request too and would hide the real reason.
    if (work.cancel->isCancelled())
        return cancelled();
    if (sinkError.isNotEmpty())
        return sinkError;
    if (! closed)
        return TRANS ("Not enough disk space");
    if (response.failure == HttpClient::Failure::tooLarge)
        return interrupted();
    // Broken off after a 200 (or within the body) is an interrupted read, not an unreachable server.
    if (! response.succeeded())
        return answered || response.status == 200 ? interrupted() : unreachable();
    // The sink sees a status only along with body data; a 404 without a body is caught here.
    if (response.status != 200)
        return unreachable();
    // A 200 without a body never reached the sink. An empty file stands in for it, so the length
    // check below decides: any listed size above 0 is reported as interrupted.
    if (out == nullptr && ! mirel::platform::writeFileAtomically (zip, juce::String(), 0600))
        return cannotWrite();
    if (zip.getSize() != pack.bytes)
        return interrupted();
    if (digestOf (zip, *work.cancel) != pack.sha256)
    {
        if (work.cancel->isCancelled())
            return cancelled();
        // All of it came, as long as the catalogue says, and it is not the pack it lists.
        work.damagedPack = pack.id;
        return interrupted();
    }
    return {};
}
} // namespace

juce::String downloadPacks (PkLibrary::Download::Work& work)
{
    // Clears what an earlier run may have left, so old sounds cannot mix with the new ones.
    deleteFolder (work.staging);
    if (work.staging == juce::File() || ! work.staging.createDirectory())
        return cannotWrite();
    juce::int64 written = 0;
    for (const auto& pack : work.packs)
    {
        const auto zip = mirel::platform::safeChildFile (work.staging, pack.id + ".zip");
        const auto folder = mirel::platform::safeChildFile (work.staging, pack.id);
        if (zip == juce::File() || folder == juce::File())
            return cannotWrite();
        if (const auto error = fetchPack (work, pack, zip, written); error.isNotEmpty())
            return error;
        // Unpacks to staging/<pack id>, where installDownloaded looks for <sound id>.ogg. The zip
        // then goes at once, so at most one zip takes up disk space at a time.
        if (! pkunpack::unpackPack (zip, folder, [&work] { return work.cancel->isCancelled(); }))
            return work.cancel->isCancelled() ? cancelled() : TRANS ("Could not unpack the sounds");
        zip.deleteFile();
    }
    work.progress = 1.0f;
    return {};
}
} // namespace pktransfer

void PkLibrary::setCatalogAddressForTest (const juce::String& url)
{
    catalogAddressOverride() = url;
}

void PkLibrary::setPackTimeoutsForTest (int connectMs, int totalMs)
{
    packTimeoutsOverride() = { connectMs, totalMs };
}

void PkLibrary::updateLater (juce::WeakReference<PkLibrary> library)
{
    // The weak reference is looked up on the message thread, where the library also lives and
    // dies. Several triggers may merge into one update, which is why handleAsyncUpdate goes
    // through all downloads.
    juce::MessageManager::callAsync ([library] {
        if (auto* self = library.get())
            self->triggerAsyncUpdate();
    });
}

void PkLibrary::refreshCatalog()
{
    catalogFetchStarted = true;
    if (catalogFetch == nullptr)
        catalogFetch = std::make_unique<CatalogFetch> (juce::WeakReference<PkLibrary> (this));
}

void PkLibrary::downloadGroup (const juce::String& group)
{
    // The group id becomes part of the staging folder's name, so it must be usable as a file name.
    if (isDownloading (group) || ! isUsablePkId (group))
        return;
    std::vector<Pack> needed;
    // Copies, not pointers: a newer catalogue may replace the packs while the job is running.
    for (const auto* pack : packsToDownload (group))
        needed.push_back (*pack);
    if (needed.empty())
        return;
    downloadErrors.erase (group);
    downloads[group] = std::make_unique<Download> (juce::WeakReference<PkLibrary> (this), group, std::move (needed), baseUrl);
    notify();
}

void PkLibrary::cancelDownload (const juce::String& group)
{
    // Erasing runs the destructor, which waits for the job, so a new download of the group cannot
    // start in the same folder before that. With the entry gone, the "cancelled" text never
    // reaches downloadErrors.
    if (downloads.erase (group) > 0)
        notify();
}

float PkLibrary::downloadProgress (const juce::String& group) const
{
    const auto entry = downloads.find (group);
    return entry != downloads.end() ? entry->second->work->progress.load() : -1.0f;
}

void PkLibrary::handleAsyncUpdate()
{
    bool changed = false;
    if (catalogFetch != nullptr && catalogFetch->work->done)
    {
        // Copied out before the fetch is destroyed; the reset also lets refreshCatalog start
        // another one.
        const auto result = catalogFetch->work->result;
        catalogFetch.reset();
        if (parseCatalog (result))
        {
            pkLibraryFolder().createDirectory();
            (void) mirel::platform::writeFileAtomically (pkLibraryFolder().getChildFile ("catalog.json"),
                                                         writeJson (result, JsonLayout::multiLine, 15, JsonLineEnd::crlf));
            changed = true;
        }
    }
    for (auto entry = downloads.begin(); entry != downloads.end();)
    {
        const auto& work = *entry->second->work;
        if (! work.finished)
        {
            ++entry;
            continue;
        }
        // Must come before the erase, which destroys work and the key.
        if (work.error.isNotEmpty())
            downloadErrors[entry->first] = noteDamage (*entry->second) ? pktransfer::damagedOnServer() : work.error;
        else
            installDownloaded (*entry->second);
        entry = downloads.erase (entry);
        changed = true;
    }
    if (changed)
        notify();
}

bool PkLibrary::noteDamage (const Download& download)
{
    const auto& work = *download.work;
    for (const auto& pack : work.packs)
        if (pack.id == work.damagedPack)
        {
            auto& failures = packDigestFailures[damageKey (pack)];
            // A first mismatch counts 1 and the user is told to try again; a second makes 2 and
            // the pack is reported as damaged. An oversized pack adds 2 straight away.
            failures += work.damagedForSure ? 2 : 1;
            return isPackDamaged (pack);
        }
    return false;
}

void PkLibrary::installDownloaded (const Download& download)
{
    const auto& work = *download.work;
    pkLibraryFolder().getChildFile ("items").createDirectory();
    for (const auto& pack : work.packs)
        for (const auto& id : pack.items)
        {
            const auto* item = findItem (id);
            // The catalogue may have changed during the download; a sound that is gone or now
            // belongs to another pack is skipped.
            if (item == nullptr || item->pack != pack.id)
                continue;
            const auto source = mirel::platform::safeChildFile (mirel::platform::safeChildFile (work.staging, pack.id), id + ".ogg");
            const auto target = pkSoundFile (id);
            if (source == juce::File() || target == juce::File() || ! isUsablePkId (id) || ! source.existsAsFile())
                continue;
            // Worked out before installed is written, or it would always be false. An update of a
            // sound already here is not marked new.
            const bool isFresh = installed.count (id) == 0 && builtInSounds.count (id) == 0;
            // A sound that cannot be moved keeps its old record, and the others still go in.
            if (! mirel::platform::replaceFileAtomically (source, target))
                continue;
            installed[id] = *item;
            if (isFresh)
                newIds.addIfNotAlreadyThere (id);
        }
    deleteFolder (work.staging);
    saveState();
}
