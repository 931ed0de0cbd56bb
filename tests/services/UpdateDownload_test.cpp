/*
 * Checks how an update package is fetched, verified, stored and handed to the desktop, against a
 * local server and a stub xdg-open that logs its calls. The first test drives the source-by-source
 * download function directly; nearly all the others go through UpdateManager, which gets a
 * manifest, starts a run and reports through callbacks while the test pumps the message loop. A
 * stub has to exist before a run that can open something, since it works by changing PATH. State,
 * message, stub log and folder content are then compared, so a failure must also leave no stray
 * files or calls.
 */
#include "UpdateTestRig.h"
#include "ScopedEnvironmentVariable.h"
#include "TestEnv.h"
#include "services/UpdateDownload.h"
#include "platform/Folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using mireltest::pumpUntil;
using Reply = mireltest::TestWebServer::Reply;

namespace
{
// An xdg-open first on PATH that notes "<argument count>|<arguments>" per call and exits with
// the status in XDG_OPEN_STUB_STATUS.
struct XdgOpenStub
{
    // The order of these members matters: the variables below are built from `folder` and `log`,
    // so both must be declared first.
    juce::File folder = mireltest::testHome().getChildFile ("stub-bin");
    juce::File log = mireltest::testHome().getChildFile ("xdg-open.log");
    // The stub's folder goes in front of the old PATH, so the stub is found before any real
    // xdg-open while the shell and other tools stay reachable.
    mireltest::ScopedEnvironmentVariable path { "PATH", folder.getFullPathName() + ":" + juce::SystemStats::getEnvironmentVariable ("PATH", "/usr/bin:/bin") };
    mireltest::ScopedEnvironmentVariable logVar { "XDG_OPEN_STUB_LOG", log.getFullPathName() };
    mireltest::ScopedEnvironmentVariable statusVar;

    explicit XdgOpenStub (int status) : statusVar ("XDG_OPEN_STUB_STATUS", juce::String (status))
    {
        folder.createDirectory();
        // Calls logged by an earlier stub must not count for this one.
        log.deleteFile();
        const auto script = folder.getChildFile ("xdg-open");
        // The argument count shows that a path arrived as a single argument; a path split at a
        // space would be logged as "2|" and not "1|".
        script.replaceWithText ("#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$*\" >> \"$XDG_OPEN_STUB_LOG\"\nexit \"$XDG_OPEN_STUB_STATUS\"\n", false, false, "\n");
        ::chmod (script.getFullPathName().toRawUTF8(), 0755);
    }

    // Reads the log afresh on each call, so it can be polled while waiting. A log that does not
    // exist yet gives an empty list.
    juce::StringArray calls() const
    {
        juce::StringArray lines;
        lines.addLines (log.loadFileAsString());
        lines.removeEmptyStrings();
        return lines;
    }
};

struct DownloadResult
{
    // `done` is separate from `ok`, so a failed run can be told from one that has not ended.
    bool done = false, ok = false;
    juce::String message;
    int progressCalls = 0;
};

constexpr const char* packagePath = "/gh/mirel-studio/mirel-studio/releases/download/v1.14.0/Mirel-Studio-Setup-v1.14.0.deb";

// Offers 1.14.0 with a package of `size` bytes served at packagePath.
std::string offerPackage (UpdateTestRig& rig, UpdateManager& m, size_t size = 100000, int delayMs = 0)
{
    const auto body = UpdateTestRig::bytes (size, 7);
    auto reply = UpdateTestRig::binary (body);
    reply.delayMs = delayMs;
    rig.server.reply (packagePath, reply);
    // The digest is offered in capitals, so the tests using this helper also need the comparison
    // to ignore case.
    m.applyManifest (UpdateTestRig::object ({ { "latest_version", "1.14.0" },
                                              { "installer_url", rig.server.baseUrl() + packagePath },
                                              { "installer_sha256", UpdateTestRig::sha (body).toUpperCase() },
                                              { "installer_size_bytes", (juce::int64) size } }),
                     false);
    // The caller gets the served bytes back to compare sizes or to build a tampered copy.
    return body;
}

void startAndWait (UpdateManager& m, DownloadResult& r, int timeoutMs = 20000)
{
    // Both callbacks write into `r` through a reference, so `r` has to stay alive until the run
    // has ended.
    m.startDownload ([&] (float) { ++r.progressCalls; },
                     [&] (bool ok, const juce::String& message) { r.done = true; r.ok = ok; r.message = message; });
    EXPECT_TRUE (pumpUntil ([&] { return r.done; }, timeoutMs));
}

// Uses lstat, so a link reports itself and not its target. The result is -1 when nothing is there,
// which matches no real mode.
int modeOf (const juce::File& f)
{
    struct stat s {};
    return ::lstat (f.getFullPathName().toRawUTF8(), &s) == 0 ? (int) (s.st_mode & 07777) : -1;
}
} // namespace

TEST (UpdateDownload, SourcesAreTriedUntilOneGivesTheRightFile)
{
    UpdateTestRig rig;
    const auto ep = rig.endpoints();
    const auto good = UpdateTestRig::bytes (100000, 1);
    const auto base = rig.server.baseUrl();
    rig.server.reply ("/good", UpdateTestRig::binary (good));
    // As long as the good file but with other content, so only the digest can tell them apart.
    rig.server.reply ("/wrong", UpdateTestRig::binary (UpdateTestRig::bytes (100000, 2)));
    rig.server.reply ("/small", UpdateTestRig::binary (UpdateTestRig::bytes (65536, 3)));
    auto shortBody = UpdateTestRig::binary (good.substr (0, 70000));
    // Announces 100000 bytes and ends after 70000, like a connection that breaks off.
    shortBody.declaredLength = good.size();
    rig.server.reply ("/short", shortBody);
    Reply toHttp;
    toHttp.status = 302;
    // A redirect from HTTPS to plain HTTP must be refused even though the good file waits at the
    // other end. The redirect that stays on HTTPS is followed.
    toHttp.location = "http://127.0.0.1:" + std::to_string (rig.server.port()) + "/good";
    rig.server.reply ("/to-http", toHttp);
    Reply toGood = toHttp;
    toGood.location = (base + "/good").toStdString();
    rig.server.reply ("/to-good", toGood);

    struct Case
    {
        juce::StringArray paths;
        juce::int64 sizeBytes;
        bool ok, hashMismatch;
        juce::String used;
    };
    // A mismatch stays recorded even when a later source succeeds, as the first row shows. The
    // small file is turned down for its size and so does not count as a mismatch. With 40000 bytes
    // announced, the 100000 on offer exceed twice that size, 80000, and are refused.
    const Case cases[] = {
        { { "/wrong", "/good" }, 100000, true, true, "/good" },
        { { "/small" }, 100000, false, false, {} },
        { { "/short", "/good" }, 100000, true, false, "/good" },
        { { "/missing", "/good" }, 100000, true, false, "/good" },
        { { "/good" }, 40000, false, false, {} }, // over twice the announced size
        { { "/to-http" }, 100000, false, false, {} },
        { { "/to-good" }, 100000, true, false, "/to-good" },
        // the stand-in below announces 100000 bytes and delivers 70000 through a finished call
        { { "/announced-short", "/good" }, 100000, true, false, "/good" },
    };
    const auto folder = mireltest::testHome().getChildFile ("dl");
    folder.createDirectory();
    const auto partial = folder.getChildFile ("x.deb.part"), target = folder.getChildFile ("x.deb");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.paths.joinIntoString (" "));
        // Otherwise the file from the case before could pass for this one's result.
        target.deleteFile();
        juce::StringArray sources;
        for (auto& p : c.paths)
            sources.add (base + p);
        int written = 0;
        const auto outcome = updatedownload::downloadFromSources (
            sources, UpdateTestRig::sha (good), partial, target, c.sizeBytes,
            [&] (const juce::String& url, juce::int64 cap, const auto& sink) {
                // Bypasses the HTTP client, which could notice a short body itself. The response
                // reports success after 70000 of 100000 bytes, so the download function has to
                // find the gap on its own.
                if (url.endsWith ("/announced-short"))
                {
                    HttpClient::Response r;
                    r.status = 200;
                    // The sink returns false to stop the transfer, which is passed on as a
                    // cancelled response.
                    if (! sink (200, (juce::int64) good.size(), good.data(), 70000))
                        r.failure = HttpClient::Failure::cancelled;
                    return r;
                }
                return updatedownload::openDownloadStream (url, cap, sink, ep, nullptr);
            },
            [] { return false; }, [&] (juce::int64, juce::int64) { ++written; });
        EXPECT_EQ (outcome.ok, c.ok);
        EXPECT_EQ (outcome.hashMismatch, c.hashMismatch);
        EXPECT_FALSE (outcome.saveFailed);
        // The address reported is the one that was asked for, so after a redirect it is /to-good
        // and not /good.
        EXPECT_EQ (outcome.usedUrl, c.used.isEmpty() ? juce::String() : base + c.used);
        // In each case the last source listed decides the outcome, so the attempts equal the
        // number of sources.
        EXPECT_EQ (outcome.attempts, c.paths.size());
        EXPECT_FALSE (partial.exists());
        EXPECT_EQ (target.existsAsFile(), c.ok);
        if (c.ok)
        {
            EXPECT_EQ (target.getSize(), (juce::int64) good.size());
        }
        if (c.sizeBytes == 40000)
        {
            EXPECT_EQ (written, 0) << "a larger announced length is refused before anything is written";
        }
    }
}

TEST (UpdateDownload, AStalledDownloadFailsAndLeavesTheFolderClean)
{
    UpdateTestRig rig;
    XdgOpenStub stub (0);
    auto ep = rig.endpoints();
    // The limits are set before the manager is built from these endpoints. At 20 bytes a second
    // the body stays far below 1024 for the whole second allowed. Without the stall rule it would
    // need 5000 s, far beyond the 20 s the test waits.
    ep.stallBytesPerSecond = 1024;
    ep.stallSeconds = 1;
    UpdateManager m (ep);
    const auto body = UpdateTestRig::bytes (100000, 7);
    auto drip = UpdateTestRig::binary (body);
    drip.dripIntervalMs = 50; // 20 bytes a second
    rig.server.reply (packagePath, drip);
    m.applyManifest (UpdateTestRig::object ({ { "latest_version", "1.14.0" },
                                              { "installer_url", rig.server.baseUrl() + packagePath },
                                              { "installer_sha256", UpdateTestRig::sha (body) },
                                              { "installer_size_bytes", (juce::int64) body.size() } }),
                     false);

    DownloadResult r;
    startAndWait (m, r);
    EXPECT_FALSE (r.ok);
    EXPECT_EQ (r.message, "Couldn't download the installer automatically. Press \"View on GitHub\" to download it yourself.");
    EXPECT_EQ (m.state.load(), UpdateManager::DownloadFailed);
    EXPECT_TRUE (stub.calls().isEmpty());
    const auto folder = mirel::platform::localAppDataProductFolder().getChildFile ("updates");
    // Neither a partial file nor any other leftover may remain after the failure.
    EXPECT_TRUE (folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*").isEmpty());
}

TEST (UpdateDownload, DownloadedPackageIsHandedToTheDesktopOnce)
{
    UpdateTestRig rig;
    XdgOpenStub stub (0);
    UpdateManager m (rig.endpoints());
    const auto body = offerPackage (rig, m);

    DownloadResult r;
    startAndWait (m, r);
    EXPECT_TRUE (r.ok) << r.message;
    EXPECT_EQ (r.message, "The installer has opened. When it has finished, restart Mirel Studio.");
    EXPECT_EQ (m.state.load(), UpdateManager::Downloaded);
    EXPECT_GT (r.progressCalls, 0);
    EXPECT_FLOAT_EQ (m.downloadProgress.load(), 1.0f);

    const auto installer = m.getInstallerFile();
    const auto folder = mirel::platform::localAppDataProductFolder().getChildFile ("updates");
    EXPECT_EQ (installer, folder.getChildFile ("Mirel-Studio-Setup-v1.14.0.deb"));
    // Exactly one call with one argument, the full path of the package.
    EXPECT_EQ (stub.calls(), juce::StringArray ("1|" + installer.getFullPathName()));
    EXPECT_EQ (modeOf (folder), 0700);
    // The package is readable and writable by the owner alone, and so is its folder. Nobody else
    // can swap the file between the check and the opening.
    EXPECT_EQ (modeOf (installer), 0600);
    EXPECT_EQ (installer.getSize(), (juce::int64) body.size());
    EXPECT_EQ (folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*").size(), 1) << "no probe or part left";
}

TEST (UpdateDownload, AFailedHandOffShowsTheFolderAndKeepsThePackage)
{
    UpdateTestRig rig;
    // Exit status 3 makes the hand-off fail after a good download. The run reports failure, yet
    // the state stays Downloaded and the package is kept, so the user can still open it.
    XdgOpenStub stub (3);
    UpdateManager m (rig.endpoints());
    offerPackage (rig, m);

    DownloadResult r;
    startAndWait (m, r);
    EXPECT_FALSE (r.ok);
    EXPECT_EQ (r.message, "The desktop couldn't open the installer (exit status 3). It has been shown in its folder so you can open it yourself.");
    EXPECT_EQ (m.state.load(), UpdateManager::Downloaded);
    const auto installer = m.getInstallerFile();
    EXPECT_TRUE (installer.existsAsFile());
    // Showing the folder is a second xdg-open call that may be logged after the completion has
    // run, so it is waited for. The order is fixed: the package first, then its folder.
    ASSERT_TRUE (pumpUntil ([&] { return stub.calls().size() == 2; }));
    const juce::String expected[] = { "1|" + installer.getFullPathName(), "1|" + installer.getParentDirectory().getFullPathName() };
    EXPECT_EQ (stub.calls(), juce::StringArray (expected, 2));
}

TEST (UpdateDownload, AnInstallerChangedAfterTheDownloadIsDeletedAndNotOpened)
{
    UpdateTestRig rig;
    XdgOpenStub stub (0);
    // The swap keeps the size, so only a new digest check can find it. The link leads to identical
    // bytes, so a digest alone would accept it and the link itself has to be detected.
    for (const bool plantLink : { false, true })
    {
        SCOPED_TRACE (plantLink ? "symlink" : "same-size swap");
        UpdateManager m (rig.endpoints());
        const auto body = offerPackage (rig, m);
        DownloadResult first;
        startAndWait (m, first);
        ASSERT_TRUE (first.ok);
        const auto installer = m.getInstallerFile();
        // Drops the call logged by the successful first hand-off, so an empty log later proves
        // that nothing was opened again.
        stub.log.deleteFile();

        if (plantLink)
        {
            // even a link to the very same bytes is refused
            const auto elsewhere = mireltest::testHome().getChildFile ("elsewhere.deb");
            elsewhere.replaceWithData (body.data(), body.size());
            installer.deleteFile();
            ASSERT_EQ (::symlink (elsewhere.getFullPathName().toRawUTF8(), installer.getFullPathName().toRawUTF8()), 0);
        }
        else
        {
            auto swapped = UpdateTestRig::bytes (body.size(), 99);
            installer.replaceWithData (swapped.data(), swapped.size());
        }

        DownloadResult r;
        // True means only that the attempt has begun; the verdict on the changed file comes
        // through the callback.
        ASSERT_TRUE (m.startInstaller ([&] (bool ok, const juce::String& message) { r = { true, ok, message, 0 }; }));
        ASSERT_TRUE (pumpUntil ([&] { return r.done; }));
        EXPECT_FALSE (r.ok);
        EXPECT_EQ (r.message, "The downloaded installer has changed since it was checked. Press \"Update now\" to download it again.");
        EXPECT_EQ (m.state.load(), UpdateManager::UpdateAvailable);
        // Both tests are needed, because exists() follows a link and would be false for one whose
        // target is gone.
        EXPECT_FALSE (installer.exists() || installer.isSymbolicLink());
        EXPECT_TRUE (stub.calls().isEmpty());
        // With the file deleted there is nothing left to check, so the call fails at once and
        // leaves its reason in the status message.
        EXPECT_FALSE (m.startInstaller());
        EXPECT_EQ (m.getStatusMessage(), "The downloaded installer is missing. Press \"Update now\" to download it again.");
    }
}

TEST (UpdateDownload, UnverifiableUpdatesOpenTheReleasesPage)
{
    UpdateTestRig rig;
    XdgOpenStub stub (0);
    UpdateManager m (rig.endpoints());
    const auto ep = rig.endpoints();
    const auto sha = juce::String::repeatedString ("0", 64);
    struct Case { juce::String url, sha; };
    // Each row breaks one condition: the extension is .exe, the host is not the project's, or the
    // digest has 3 characters where 64 are needed. One failing condition is enough to open the
    // releases page instead of downloading.
    const Case cases[] = {
        { ep.repositoryWebUrl + "/releases/download/v1.14.0/Mirel-Studio-Setup.exe", sha },
        { "https://evil.example/Mirel-Studio-Setup.deb", sha },
        { ep.repositoryWebUrl + "/releases/download/v1.14.0/Mirel-Studio-Setup.deb", "abc" },
    };
    for (const auto& c : cases)
    {
        // Cleared per case, so that waiting for exactly one call works each time.
        stub.log.deleteFile();
        m.applyManifest (UpdateTestRig::object ({ { "latest_version", "1.14.0" }, { "installer_url", c.url }, { "installer_sha256", c.sha } }), false);
        DownloadResult r;
        startAndWait (m, r);
        EXPECT_FALSE (r.ok);
        EXPECT_EQ (r.message, "This update can't be verified for automatic install, so the GitHub download page has been opened.");
        EXPECT_EQ (m.state.load(), UpdateManager::UpdateAvailable);
        ASSERT_TRUE (pumpUntil ([&] { return stub.calls().size() == 1; }));
        EXPECT_EQ (stub.calls()[0], "1|" + ep.releasesPageUrl());
    }
    // a query with the right extension in capitals is fine
    EXPECT_TRUE (hasInstallerExtension (ep.repositoryWebUrl + "/releases/download/v1.14.0/Setup.DEB?x=1"));
}

TEST (UpdateDownload, ACheckEndingDuringTheDownloadWaitsForIt)
{
    UpdateTestRig rig;
    XdgOpenStub stub (0);
    UpdateManager m (rig.endpoints());
    // The reply is held back for 1.5 s, which leaves time for the update check to finish while the
    // download still runs.
    offerPackage (rig, m, 100000, 1500);

    DownloadResult r;
    m.startDownload ({}, [&] (bool ok, const juce::String& message) { r = { true, ok, message, 0 }; });
    // The state changes inside startDownload itself, before any message is pumped. That is what
    // lets a second start be recognised below.
    ASSERT_EQ (m.state.load(), UpdateManager::Downloading);

    Reply newer;
    newer.body = UpdateTestRig::json (UpdateTestRig::object ({ { "ok", true }, { "latest_version", "1.15.0" } }));
    rig.server.reply (UpdateTestRig::servicePath, newer);
    bool checked = false;
    m.checkAsync (true, [&] (bool, bool, const UpdateManager::ReleaseInfo&) { checked = true; });
    ASSERT_TRUE (pumpUntil ([&] { return checked; }));
    // The check has ended, but its release is held back. Applying 1.15.0 now would change the
    // version and file name under the running download.
    EXPECT_EQ (m.state.load(), UpdateManager::Downloading);
    EXPECT_EQ (m.getReleaseInfo().latestVersion, "1.14.0");

    // A second start during a run is ignored without calling back. The single request counted at
    // the end shows that it fetched nothing either.
    m.startDownload ({}, [&] (bool, const juce::String&) { ADD_FAILURE() << "a second run started"; });
    ASSERT_TRUE (pumpUntil ([&] { return r.done; }, 20000));
    EXPECT_TRUE (r.ok) << r.message;
    EXPECT_EQ (m.getInstallerFile().getFileName(), "Mirel-Studio-Setup-v1.14.0.deb");
    EXPECT_EQ (m.getReleaseInfo().latestVersion, "1.15.0") << "the check's result comes after the run";
    // The late result updates the release details but does not undo the finished download, whose
    // installer is still the one for 1.14.0.
    EXPECT_EQ (m.state.load(), UpdateManager::Downloaded);
    EXPECT_EQ (rig.server.requestCount (packagePath), 1u);
}

TEST (UpdateDownload, DestructionMidDownloadDropsTheCallbacksAndThePartialFile)
{
    UpdateTestRig rig;
    XdgOpenStub stub (0);
    // Held by pointer so that the manager can be destroyed at a chosen moment.
    auto m = std::make_unique<UpdateManager> (rig.endpoints());
    const auto body = UpdateTestRig::bytes (100000, 5);
    auto drip = UpdateTestRig::binary (body);
    // At one byte per millisecond the 100000 bytes need at least 100 s, so the run is certainly
    // unfinished when the manager goes away.
    drip.dripIntervalMs = 1;
    rig.server.reply (packagePath, drip);
    m->applyManifest (UpdateTestRig::object ({ { "latest_version", "1.14.0" }, { "installer_url", rig.server.baseUrl() + packagePath },
                                               { "installer_sha256", UpdateTestRig::sha (body) } }),
                      false);

    bool called = false;
    m->startDownload ([&] (float) { called = true; }, [&] (bool, const juce::String&) { called = true; });
    const auto partial = mirel::platform::localAppDataProductFolder().getChildFile ("updates/Mirel-Studio-Setup-v1.14.0.deb.part");
    // Waits for the partial file, so the destruction hits a transfer that is already writing and
    // there is something to clean up.
    ASSERT_TRUE (pumpUntil ([&] { return partial.existsAsFile(); }, 10000));
    mireltest::pumpFor (100);
    // Progress may rightly have been reported until now. Resetting the flag just before the
    // destruction makes only later calls count.
    called = false;
    m.reset();
    EXPECT_TRUE (pumpUntil ([&] { return ! partial.exists(); }, 2000));
    // Pumps on so that a callback still queued at the destruction would have time to run and be
    // caught.
    mireltest::pumpFor (300);
    EXPECT_FALSE (called);
    EXPECT_TRUE (stub.calls().isEmpty());
}
