// The download, verification and hand-off half of UpdateManager.
#include "services/UpdateManager.h"
#include "services/SettingsBackup.h"
#include "services/Sha256.h"
#include "services/UpdateDownload.h"
#include "platform/Folders.h"
#include "platform/PrivateFiles.h"
#include "platform/Process.h"
#include "StandaloneHost.h"

#include <juce_events/juce_events.h>
#include <unistd.h>

namespace
{
juce::String quoted (const juce::String& buttonName) { return "\"" + buttonName + "\""; }

// Names the finished file and, with ".part" added, the file in progress. normalizeVersion drops a
// leading "v", so "v1.4.0" and "1.4.0" both end in "-v1.4.0.deb". downloadRun clears old downloads
// by the start of this name, so its pattern has to change along with it.
juce::String installerFileName (const juce::String& version)
{
    return "Mirel-Studio-Setup-v" + normalizeVersion (version) + ".deb";
}

juce::String changedMessage()
{
    return TRANS ("The downloaded installer has changed since it was checked. Press %button% to download it again.")
        .replace ("%button%", quoted (TRANS ("Update now")));
}

juce::String backgroundTaskMessage()
{
    return TRANS ("Mirel Studio couldn't start a background task. Please try again.");
}
} // namespace

void UpdateManager::startDownload (ProgressCallback progress, Completion completion)
{
    if (isBusyWithInstaller())
        return;

    auto info = getReleaseInfo();
    // Without a well-formed checksum there would be nothing to compare the file with, so a missing
    // or malformed one rules out the automatic way just as a foreign address or another file type
    // does.
    bool verifiable = isTrustedDownloadUrl (info.installerUrl, endpoints) && isSha256Hex (info.sha256)
                      && hasInstallerExtension (info.installerUrl);
    // One source outside the permitted addresses rejects the whole set; it is not skipped in
    // favour of the others.
    for (auto& source : info.installerSources)
        verifiable = verifiable && isTrustedDownloadUrl (source, endpoints);

    if (! verifiable)
    {
        auto page = info.releasePageUrl;
        // The manifest's page is opened only if it lies below the repository's address. The added
        // "/" matters: without it a repository whose name merely begins the same would pass too.
        if (page.isEmpty() || ! page.toLowerCase().startsWith (endpoints.repositoryWebUrl.toLowerCase() + "/"))
            page = endpoints.releasesPageUrl();
        mirel::platform::openWithDefaultApp (page);
        {
            const juce::ScopedLock sl (lock);
            statusMessage = TRANS ("This update can't be verified for automatic install, so the GitHub download page has been opened.");
            state.store (UpdateAvailable);
        }
        postCompletion (std::move (completion), false);
        return;
    }

    // A cancel flag left from an earlier run would make shouldCancel end the new one at its first
    // question.
    cancelRequested.store (false);
    downloadProgress.store (0.0f);
    downloadSpeedMiBps.store (0.0);
    {
        const juce::ScopedLock sl (lock);
        state.store (Downloading);
    }
    settingsbackup::backupSettings (mirel::platform::appDataFolder());
    {
        const juce::ScopedLock sl (lock);
        // The release is kept apart from releaseInfo, so that startInstaller still names the
        // version that was downloaded if releaseInfo changes in the meantime.
        downloadInfo = releaseInfo;
        info = downloadInfo;
    }

    if (startWorker ([this, life = lifetime, s = shared, info, progress, completion] {
            downloadRun (life, s, info, progress, completion);
        }))
        return;
    {
        // No worker exists to end the run, so the state has to leave Downloading here, and before
        // a manifest that was held back during the run is applied.
        const juce::ScopedLock sl (lock);
        statusMessage = backgroundTaskMessage();
        state.store (DownloadFailed);
    }
    applyPendingManifest();
    postCompletion (std::move (completion), false);
}

// Runs on its own thread: touches the manager only through the alive guard.
void UpdateManager::downloadRun (Life life, std::shared_ptr<Shared> s, ReleaseInfo info, ProgressCallback progress,
                                 Completion completion)
{

    // Common end for failed runs: message and state change together under the lock, then comes the
    // held-back manifest, then the completion. It captures by reference and so must not outlive
    // this call. If the manager has gone, nothing is reported.
    const auto fail = [&] (const juce::String& message) {
        life->runIfAlive ([&] {
            {
                const juce::ScopedLock sl (lock);
                statusMessage = message;
                state.store (DownloadFailed);
            }
            applyPendingManifest();
            postCompletion (completion, false);
        });
    };

    const auto folder = updatedownload::installerFolder();
    if (folder == juce::File())
    {
        fail (TRANS ("Mirel Studio can't save files in any download folder on this computer. Press %button% to download the installer yourself.")
                  .replace ("%button%", quoted (TRANS ("View on GitHub"))));
        return;
    }

    const auto name = installerFileName (info.latestVersion);
    const auto target = folder.getChildFile (name);
    const auto partial = folder.getChildFile (name + ".part");
    partial.deleteFile();
    // The pattern also matches a finished installer of the same version, so that one goes too. The
    // ".part" file is left out of the loop because it has just been deleted.
    for (const auto& old : folder.findChildFiles (juce::File::findFiles, false, "Mirel-Studio-*"))
        if (old != partial)
            old.deleteFile();

    const auto startMs = juce::Time::getMillisecondCounterHiRes();
    juce::StringArray sources = info.installerSources;
    if (sources.isEmpty() && info.installerUrl.isNotEmpty())
        sources.add (info.installerUrl);

    bool ownerGone = false;
    // Answers true unless a living manager says otherwise: the guarded read is skipped once the
    // manager has gone, cancel keeps its initial true, and ownerGone records why. That lets the
    // code after the download tell a vanished manager from a cancel request.
    const auto shouldCancel = [&] {
        bool cancel = true;
        if (! life->runIfAlive ([&] { cancel = cancelRequested.load(); }))
            ownerGone = true;
        return cancel;
    };
    const auto onProgress = [&] (juce::int64 received, juce::int64 expected) {
        // An unknown size shows as half done. Otherwise the share is kept between 0.02 and 0.99:
        // 100000 of 25480000 bytes is 0.004 and shows as 0.02. The full 1.0 is stored once the
        // download has succeeded.
        const float fraction = expected < 1 ? 0.5f : juce::jlimit (0.02f, 0.99f, (float) ((double) received / (double) expected));
        life->runIfAlive ([&] {
            downloadProgress.store (fraction);
            // The speed is an average since the start of the run: 10485760 bytes after 4 seconds
            // give 10 MiB / 4 = 2.5. The lower limit of 0.1 seconds keeps the first reports from
            // dividing by almost nothing.
            const double seconds = juce::jmax (0.1, (juce::Time::getMillisecondCounterHiRes() - startMs) / 1000.0);
            downloadSpeedMiBps.store (((double) received / 1048576.0) / seconds);
            if (progress)
                juce::MessageManager::callAsync ([life, progress, fraction] {
                    if (life->isAlive())
                        progress (fraction);
                });
        });
    };
    const auto open = [&] (const juce::String& url, juce::int64 cap, const decltype (HttpClient::Request::bodySink)& sink) {
        return updatedownload::openDownloadStream (url, cap, sink, s->endpoints, s->cancel);
    };

    const auto outcome = updatedownload::downloadFromSources (sources, info.sha256.trim(), partial, target,
                                                              info.sizeBytes, open, shouldCancel, onProgress);
    if (ownerGone || ! life->isAlive())
    {
        partial.deleteFile();
        return;
    }

    if (outcome.cancelled)
    {
        // Cancelling is not a failure: the state returns to UpdateAvailable, so the release can be
        // downloaded again, and the completion is not called.
        partial.deleteFile();
        life->runIfAlive ([&] {
            {
                const juce::ScopedLock sl (lock);
                state.store (UpdateAvailable);
            }
            applyPendingManifest();
        });
        return;
    }
    if (outcome.ok)
    {
        life->runIfAlive ([&] {
            {
                const juce::ScopedLock sl (lock);
                installerPath = target.getFullPathName();
                installerSha256 = info.sha256.trim();
                downloadProgress.store (1.0f);
                state.store (Downloaded);
            }
            applyPendingManifest();
            juce::MessageManager::callAsync ([this, life, completion] {
                if (! life->isAlive())
                    return;
                // The completion is handed on to startInstaller. A false result means that no
                // worker took it over, so it is called here with the reason.
                if (! startInstaller (completion) && completion)
                    completion (false, getStatusMessage());
            });
        });
        return;
    }

    partial.deleteFile();
    if (outcome.hashMismatch && ! outcome.saveFailed)
        fail (TRANS ("The SHA-256 checksum doesn't match. Please download it again."));
    else if (outcome.saveFailed)
        fail (TRANS ("The installer couldn't be saved in %folder%. Check that your antivirus allows Mirel Studio, or press %button% to download it yourself.")
                  .replace ("%folder%", folder.getFullPathName())
                  .replace ("%button%", quoted (TRANS ("View on GitHub"))));
    else
        fail (TRANS ("Couldn't download the installer automatically. Press %button% to download it yourself.")
                  .replace ("%button%", quoted (TRANS ("View on GitHub"))));
}

// On false the completion has not been called and stays the caller's concern. On true handOff
// reports through it, unless the manager goes first.
bool UpdateManager::startInstaller (Completion completion)
{
    if (isBusyWithInstaller())
        return false;

    saveStandalonePluginState();
    settingsbackup::backupSettings (mirel::platform::appDataFolder());

    juce::String path, expected, version;
    {
        const juce::ScopedLock sl (lock);
        path = installerPath;
        expected = installerSha256;
        version = downloadInfo.latestVersion;
    }
    const juce::File installer = path.isNotEmpty() ? juce::File (path) : juce::File();
    if (path.isEmpty() || ! installer.existsAsFile())
    {
        const juce::ScopedLock sl (lock);
        // A remembered path without a file means that the file vanished after the download. An
        // empty path means that none was recorded or that handOff cleared it after a mismatch.
        // Both cases go back to UpdateAvailable so that a new download can start.
        statusMessage = path.isNotEmpty()
                            ? TRANS ("The installer was removed from %folder% right after downloading, most likely by antivirus software. Allow Mirel Studio in your antivirus and press %update% again, or press %github%.")
                                  .replace ("%folder%", installer.getParentDirectory().getFullPathName())
                                  .replace ("%update%", quoted (TRANS ("Update now")))
                                  .replace ("%github%", quoted (TRANS ("View on GitHub")))
                            : TRANS ("The downloaded installer is missing. Press %button% to download it again.")
                                  .replace ("%button%", quoted (TRANS ("Update now")));
        state.store (UpdateAvailable);
        return false;
    }

    {
        const juce::ScopedLock sl (lock);
        statusMessage = TRANS ("Downloaded v%version%. Starting the installer...").replace ("%version%", version);
        state.store (LaunchingInstaller);
    }
    if (startWorker ([this, life = lifetime, s = shared, installer, expected, completion] {
            handOff (life, s, installer, expected, completion);
        }))
        return true;

    // The file is still in place, so the state falls back to Downloaded and a later call can try
    // again.
    const juce::ScopedLock sl (lock);
    statusMessage = backgroundTaskMessage();
    state.store (Downloaded);
    return false;
}

// Runs on its own thread: checks the file once more from one descriptor and gives its path to
// the desktop. The program never runs the package itself.
void UpdateManager::handOff (Life life, std::shared_ptr<Shared> s, juce::File installer, juce::String expected,
                             Completion completion)
{
    const auto stop = [s] { return s->cancel->isCancelled(); };

    juce::String digest;
    // A malformed expected checksum leaves the digest empty, which counts as a mismatch below.
    if (isSha256Hex (expected))
        digest = updatedownload::sha256OfOwnFile (installer, stop);
    // Asked before the digest is judged, so that a shutdown during hashing does not lead into the
    // branch that deletes the installer.
    if (stop())
        return;

    if (digest.isEmpty() || ! digest.equalsIgnoreCase (expected.trim()))
    {
        installer.deleteFile(); // a planted link goes, not what it points to
        life->runIfAlive ([&] {
            {
                const juce::ScopedLock sl (lock);
                statusMessage = changedMessage();
                installerPath.clear();
                state.store (UpdateAvailable);
            }
            applyPendingManifest();
            postCompletion (completion, false);
        });
        return;
    }

    const auto run = mirel::platform::runProgramAndWait ("xdg-open", { installer.getFullPathName() }, 5000, stop);
    if (stop())
        return;

    // Success means that xdg-open took the file within 5 seconds, not that the installation is
    // complete. Otherwise the folder is opened instead.
    const bool opened = run.exited && run.exitStatus == 0;
    if (! opened)
        mirel::platform::openWithDefaultApp (installer.getParentDirectory().getFullPathName());

    life->runIfAlive ([&] {
        {
            const juce::ScopedLock sl (lock);
            if (opened)
                statusMessage = TRANS ("The installer has opened. When it has finished, restart Mirel Studio.");
            else
            {
                // The tests go from the earliest failure to the latest, because an exit status
                // means something only for a program that started and ended.
                const auto reason = ! run.started ? TRANS ("xdg-open was not found")
                                    : ! run.exited ? TRANS ("no answer within 5 seconds")
                                                   : TRANS ("exit status %status%").replace ("%status%", juce::String (run.exitStatus));
                statusMessage = TRANS ("The desktop couldn't open the installer (%reason%). It has been shown in its folder so you can open it yourself.")
                                    .replace ("%reason%", reason);
            }
            state.store (Downloaded);
        }
        applyPendingManifest();
        postCompletion (completion, opened);
    });
}
