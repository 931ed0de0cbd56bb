#include "services/UpdateManager.h"
#include "services/JsonFields.h"
#include "services/JsonWriter.h"
#include "services/SettingsBackup.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "LifecycleTrace.h"

#include <juce_events/juce_events.h>
#include <system_error>
#include <thread>

namespace
{
juce::String defaultNoteLine (int index)
{
    switch (index)
    {
        // English: the dialog translates them when it shows them.
        case 0: return NEEDS_TRANS ("Faster, very low latency pitch & Autotune processing.");
        case 1: return NEEDS_TRANS ("AI Key, a graphic EQ and community preset sharing.");
        default: return NEEDS_TRANS ("Your settings and presets are kept when you update.");
    }
}

juce::int64 nowSeconds() { return juce::Time::currentTimeMillis() / 1000; }

bool isInstallerState (int s)
{
    return s >= UpdateManager::Downloading && s <= UpdateManager::DownloadFailed;
}
} // namespace

UpdateManager::UpdateManager (UpdateEndpoints e)
    : endpoints (std::move (e)), shared (std::make_shared<Shared> (endpoints))
{
    settingsbackup::restoreMissingFromBackup (mirel::platform::appDataFolder());

    {
        const juce::ScopedLock sl (lock);
        auto& r = releaseInfo;
        const juce::String running (updateversion::running);
        r.title = "Mirel Studio v" + running;
        for (int i = 0; i < 3; ++i)
            r.noteLines.add (defaultNoteLine (i));
        r.notesText = r.noteLines.joinIntoString ("\n");
        r.installerUrl = endpoints.repositoryWebUrl + "/releases/latest/download/Mirel-Studio-Setup.deb";
        r.portableUrl = endpoints.repositoryWebUrl + "/releases/latest/download/Mirel-Studio-Portable.zip";
        r.releasePageUrl = endpoints.releasesPageUrl();
    }
    loadSkipState();
    lifecycle::note ("UpdateManager made");
}

UpdateManager::~UpdateManager()
{
    cancelRequested.store (true);
    shared->cancel->cancel();
    lifetime->markDead();
    lifetime.reset();
    // The workers see the cancel within milliseconds; let them leave before the process might end.
    for (int i = 0; i < 200 && shared->runningWorkers.load() > 0; ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    lifecycle::note ("UpdateManager deleted");
}

bool UpdateManager::startWorker (std::function<void()> work)
{
    auto s = shared;
    ++s->runningWorkers;
    try
    {
        std::thread ([s, work = std::move (work)] {
            work();
            --s->runningWorkers;
        }).detach();
        return true;
    }
    catch (const std::system_error&)
    {
        --s->runningWorkers;
        return false;
    }
}

UpdateManager::ReleaseInfo UpdateManager::getReleaseInfo() const
{
    const juce::ScopedLock sl (lock);
    return releaseInfo;
}

juce::String UpdateManager::getStatusMessage() const
{
    const juce::ScopedLock sl (lock);
    return statusMessage;
}

juce::File UpdateManager::getInstallerFile() const
{
    const juce::ScopedLock sl (lock);
    return installerPath.isNotEmpty() ? juce::File (installerPath) : juce::File();
}

void UpdateManager::setStatus (const juce::String& message)
{
    const juce::ScopedLock sl (lock);
    statusMessage = message;
}

void UpdateManager::postCompletion (Completion completion, bool ok)
{
    if (! completion)
        return;
    auto life = lifetime;
    juce::MessageManager::callAsync ([this, life, completion = std::move (completion), ok] {
        if (life->isAlive())
            completion (ok, getStatusMessage());
    });
}

bool UpdateManager::isBusyWithInstaller() const
{
    const int s = state.load();
    return s == Downloading || s == LaunchingInstaller;
}

// ------------------------------------------------------------------------------------------ check

void UpdateManager::checkAsync (bool manual, CheckCompletion completion)
{
    lifecycle::note (manual ? "UpdateManager manual check" : "UpdateManager start-up check");
    {
        const juce::ScopedLock sl (lock);
        if (! isInstallerState (state.load()))
            state.store (Checking);
    }
    if (startWorker ([this, life = lifetime, s = shared, manual, completion] { runCheck (life, s, manual, completion); }))
        return;

    setStatus (TRANS ("Mirel Studio couldn't start a background task. Please try again."));
    {
        const juce::ScopedLock sl (lock);
        finishCheckWithoutAnswer();
    }
    if (completion)
    {
        auto life = lifetime;
        juce::MessageManager::callAsync ([this, life, completion] {
            if (life->isAlive())
                completion (hasUpdate.load(), mandatory.load(), getReleaseInfo());
        });
    }
}

void UpdateManager::finishCheckWithoutAnswer()
{
    if (! isInstallerState (state.load()))
        state.store (hasUpdate.load() ? UpdateAvailable : CheckFailed);
}

// Runs on its own thread: touches the manager only through the alive guard.
void UpdateManager::runCheck (Life life, std::shared_ptr<Shared> s, bool manual, CheckCompletion completion)
{
    const auto& ep = s->endpoints;
    bool applied = false;

    const auto v = juce::URL::addEscapeChars (updateversion::running, true);
    HttpClient::Request request;
    request.url = ep.serviceBaseUrl + "/api/v1/update/check?current_version=" + v + "&version=" + v
                  + "&os_platform=Linux";
    request.connectTimeoutMs = 4000;
    request.totalTimeoutMs = 10000;
    request.maxRedirects = 5;
    request.cancel = s->cancel;
    const auto serviceReply = HttpClient::send (request);

    bool serviceAnswered = false;
    if (serviceReply.succeeded())
    {
        juce::var reply;
        if (parseJsonSafely (serviceReply.body, reply).wasOk() && reply.getDynamicObject() != nullptr
            && jsonBool (reply, "ok", false))
        {
            serviceAnswered = true;
            const auto manifest = reply.getDynamicObject()->hasProperty ("update") ? reply["update"] : reply;
            if (manifest.getDynamicObject() != nullptr)
                applied = life->runIfAlive ([&] { applyManifest (manifest, ! manual); });
        }
    }

    if (! serviceAnswered && life->isAlive())
    {
        HttpClient::Request gh;
        gh.url = ep.latestReleaseApiUrl();
        gh.headers.set ("Accept", "application/vnd.github+json");
        gh.headers.set ("User-Agent", "Mirel-Studio-Updater");
        gh.connectTimeoutMs = 4000;
        gh.totalTimeoutMs = 10000;
        gh.maxRedirects = 5;
        gh.cancel = s->cancel;
        const auto ghReply = HttpClient::send (gh);

        juce::var release;
        if (ghReply.succeeded() && parseJsonSafely (ghReply.body, release).wasOk()
            && release.getDynamicObject() != nullptr && jsonString (release, "tag_name", {}).isNotEmpty())
        {
            const auto tag = jsonString (release, "tag_name", {});
            const auto latest = normalizeVersion (tag);
            const auto body = jsonString (release, "body", {});
            const bool forced = body.containsIgnoreCase ("[FORCE_UPDATE]") || body.containsIgnoreCase ("mandatory: true");

            auto installer = ep.repositoryWebUrl + "/releases/download/" + tag + "/Mirel-Studio-Setup-" + tag + ".deb";
            juce::String digest, assetName, assetApi;
            juce::int64 size = 25480000;
            if (const auto* assets = release["assets"].getArray())
                for (const auto& asset : *assets)
                {
                    const auto address = jsonString (asset, "browser_download_url", {});
                    const auto name = jsonString (asset, "name", {});
                    if (address.isEmpty() || ! name.endsWithIgnoreCase (".deb"))
                        continue;
                    installer = address;
                    const auto d = jsonString (asset, "digest", {});
                    digest = d.startsWithIgnoreCase ("sha256:") ? d.fromFirstOccurrenceOf (":", false, false).trim() : juce::String();
                    assetName = name;
                    assetApi = jsonString (asset, "url", {});
                    size = jsonInt64 (asset, "size", 25480000);
                    break;
                }

            juce::Array<juce::var> sources;
            sources.add (installer);
            if (assetApi.isNotEmpty())
                sources.add (assetApi);
            if (assetName.isNotEmpty())
                sources.add (ep.mirrorBaseUrl + "/download/" + tag + "/" + assetName);

            auto* m = new juce::DynamicObject();
            m->setProperty ("latest_version", latest);
            m->setProperty ("tag_name", tag);
            m->setProperty ("release_title", jsonString (release, "name", "Mirel Studio " + tag));
            m->setProperty ("release_notes_vi", body);
            m->setProperty ("installer_url", installer);
            m->setProperty ("installer_sha256", digest);
            m->setProperty ("installer_sources", sources);
            m->setProperty ("installer_size_bytes", size);
            m->setProperty ("has_update", compareReleaseVersions (updateversion::running, latest) < 0);
            m->setProperty ("is_mandatory", forced);
            const juce::var manifest (m);
            applied = life->runIfAlive ([&] { applyManifest (manifest, ! manual); });
        }
    }

    life->runIfAlive ([&] {
        ReleaseInfo copy;
        {
            const juce::ScopedLock sl (lock);
            if (! applied)
                finishCheckWithoutAnswer();
            copy = releaseInfo;
        }
        if (completion)
            juce::MessageManager::callAsync ([this, life, completion, copy] {
                if (life->isAlive())
                    completion (hasUpdate.load(), mandatory.load(), copy);
            });
    });
}

// --------------------------------------------------------------------------------------- manifest

void UpdateManager::applyManifest (const juce::var& manifest, bool automatic)
{
    if (manifest.getDynamicObject() == nullptr)
        return;
    const juce::ScopedLock sl (lock);
    // A download or hand-off is running: its release stays as it is until the run ends.
    if (isBusyWithInstaller())
    {
        pendingManifest = PendingManifest { manifest, automatic };
        return;
    }
    const int s = state.load();
    applyManifestLocked (manifest, automatic, s == Downloaded || s == DownloadFailed);
}

void UpdateManager::applyPendingManifest()
{
    const juce::ScopedLock sl (lock);
    if (! pendingManifest.has_value())
        return;
    const auto pending = std::move (*pendingManifest);
    pendingManifest.reset();
    const int s = state.load();
    applyManifestLocked (pending.manifest, pending.automatic, s == Downloaded || s == DownloadFailed);
}

void UpdateManager::applyManifestLocked (const juce::var& m, bool automatic, bool keepState)
{
    const juce::String running (updateversion::running);
    auto latest = normalizeVersion (jsonString (m, "latest_version", running));
    if (! isStrictVersion (latest))
        latest = running;
    auto minimum = normalizeVersion (jsonString (m, "min_required_version", jsonString (m, "min_supported_version", "1.0.0")));
    if (! isStrictVersion (minimum))
        minimum = "1.0.0";

    const bool newer = compareReleaseVersions (running, latest) < 0;
    const bool forced = jsonBool (m, "is_mandatory", jsonBool (m, "force_update", false));
    const bool required = newer && (forced || compareReleaseVersions (running, minimum) < 0);

    auto& r = releaseInfo;
    const auto repo = endpoints.repositoryWebUrl;
    r.currentVersion = running;
    r.latestVersion = latest;
    r.minSupportedVersion = minimum;
    r.tag = jsonString (m, "tag_name", "v" + latest);
    r.title = jsonString (m, "release_title", jsonString (m, "title", "Mirel Studio v" + latest))
                  .replace (juce::CharPointer_UTF8 ("\xe2\x80\x94"), "-")
                  .replace (juce::CharPointer_UTF8 ("\xe2\x80\x93"), "-");
    r.publishedDate = jsonString (m, "published_date", updateversion::buildDate);
    r.installerUrl = jsonString (m, "installer_url",
                                 repo + "/releases/download/v" + latest + "/Mirel-Studio-Setup-v" + latest + ".deb");
    r.portableUrl = jsonString (m, "portable_zip_url", jsonString (m, "portable_url",
                                repo + "/releases/download/v" + latest + "/Mirel-Studio-Portable-v" + latest + ".zip"));
    r.sha256 = jsonString (m, "installer_sha256", jsonString (m, "sha256", {}));
    r.sizeBytes = jsonInt64 (m, "installer_size_bytes", jsonInt64 (m, "file_size_bytes", 25480000));
    r.installerSources = installerSourceList (m["installer_sources"], r.installerUrl, endpoints);

    r.releasePageUrl = jsonString (m, "release_page_url", endpoints.releasesPageUrl()).trim();
    if (! r.releasePageUrl.toLowerCase().startsWith (repo.toLowerCase() + "/"))
        r.releasePageUrl = endpoints.releasesPageUrl();

    const int hours = jsonInt (m, "skip_interval_hours", jsonInt (m, "skip_hours", 24));
    r.skipHours = hours <= 0 ? 1 : juce::jmin (hours, 168);
    r.hasUpdate = newer;
    r.mandatory = required;

    const auto notes = unescapeNotes (jsonString (m, "release_notes_vi", jsonString (m, "release_notes", {})));
    if (notes.isNotEmpty())
    {
        r.notesText = notes;
        juce::StringArray lines;
        lines.addTokens (notes, "\n", {});
        r.noteLines.clear();
        for (auto& line : lines)
            if (auto cleaned = cleanNoteLine (line); cleaned.isNotEmpty())
                r.noteLines.add (cleaned);
    }

    hasUpdate.store (newer);
    mandatory.store (required);
    if (! keepState)
        state.store (newer ? UpdateAvailable : UpToDate);

    if (automatic && newer)
    {
        const bool postponed = ! required && skippedVersion.isNotEmpty() && skippedUntilEpoch > 0
                               && compareReleaseVersions (skippedVersion, latest) >= 0 && nowSeconds() < skippedUntilEpoch;
        if (! postponed)
            promptPending.store (true);
    }
}

// ----------------------------------------------------------------------------------- skip state

juce::File UpdateManager::stateFile() { return mirel::platform::appDataFolder().getChildFile ("update_state.json"); }

void UpdateManager::postponeUpdate()
{
    if (mandatory.load())
        return;
    {
        const juce::ScopedLock sl (lock);
        const int hours = releaseInfo.skipHours < 1 ? 24 : juce::jmin (releaseInfo.skipHours, 168);
        skippedVersion = normalizeVersion (releaseInfo.latestVersion);
        skippedUntilEpoch = nowSeconds() + (juce::int64) hours * 3600;
    }
    promptPending.store (false);
    saveState();
}

void UpdateManager::loadSkipState()
{
    const auto file = stateFile();
    if (! file.existsAsFile())
        return;
    juce::var parsed;
    if (! parseJsonFile (file, parsed).wasOk() || parsed.getDynamicObject() == nullptr)
        return;
    const juce::ScopedLock sl (lock);
    skippedVersion = normalizeVersion (jsonString (parsed, "skipped_version", {}));
    skippedUntilEpoch = jsonInt64 (parsed, "skipped_until_epoch", 0);
}

void UpdateManager::saveState()
{
    auto* o = new juce::DynamicObject();
    {
        const juce::ScopedLock sl (lock);
        o->setProperty ("current_version", updateversion::running);
        o->setProperty ("latest_known_version", releaseInfo.latestVersion);
        o->setProperty ("skipped_version", skippedVersion);
        o->setProperty ("skipped_until_epoch", skippedUntilEpoch);
        o->setProperty ("updated_at", nowSeconds());
    }
    // A failed write only loses the postponement.
    mirel::platform::writeFileAtomically (stateFile(), writeJson (juce::var (o), JsonLayout::oneLine));
}
