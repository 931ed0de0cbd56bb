#include "UpdateTestRig.h"
#include "services/JsonFields.h"

#include <gtest/gtest.h>

using mireltest::pumpUntil;
using Reply = mireltest::TestWebServer::Reply;

namespace
{
struct CheckResult
{
    bool done = false, hasUpdate = false, mandatory = false;
    UpdateManager::ReleaseInfo info;
};

CheckResult checkAndWait (UpdateManager& m, bool manual)
{
    CheckResult r;
    m.checkAsync (manual, [&] (bool has, bool must, const UpdateManager::ReleaseInfo& info) {
        r = { true, has, must, info };
    });
    EXPECT_TRUE (pumpUntil ([&] { return r.done; }, 20000));
    return r;
}

Reply serviceReply (const juce::var& v) { Reply r; r.body = UpdateTestRig::json (v); return r; }
} // namespace

TEST (UpdateManager, StartsWithTheRunningVersionsInformation)
{
    UpdateTestRig rig;
    UpdateManager m (rig.endpoints());
    const auto info = m.getReleaseInfo();
    EXPECT_EQ (info.latestVersion, "1.13.0");
    EXPECT_EQ (info.tag, "v1.13.0");
    EXPECT_EQ (info.title, "Mirel Studio v1.13.0");
    EXPECT_EQ (info.noteLines.size(), 3);
    EXPECT_EQ (info.notesText, info.noteLines.joinIntoString ("\n"));
    EXPECT_EQ (info.installerUrl, rig.endpoints().repositoryWebUrl + "/releases/latest/download/Mirel-Studio-Setup.deb");
    EXPECT_EQ (info.sizeBytes, 25480000);
    EXPECT_EQ (m.state.load(), UpdateManager::Idle);
}

TEST (UpdateManager, ManifestReadsTheSecondKeyAndClampsItsValues)
{
    UpdateTestRig rig;
    UpdateManager m (rig.endpoints());
    using O = UpdateTestRig;
    struct Case
    {
        juce::var manifest;
        const char* latest;
        bool hasUpdate, mandatory;
        int skipHours;
    };
    const Case cases[] = {
        { O::object ({ { "latest_version", "1.14.0" }, { "force_update", true }, { "is_mandatory", false } }), "1.14.0", true, false, 24 },
        { O::object ({ { "latest_version", "v1.14.0" }, { "is_mandatory", true } }), "1.14.0", true, true, 24 },
        { O::object ({ { "latest_version", "1.15.0" }, { "min_required_version", "1.14.0" } }), "1.15.0", true, true, 24 },
        { O::object ({ { "latest_version", "1.15.0" }, { "min_supported_version", "1.14.0" }, { "min_required_version", "1.0.0" } }), "1.15.0", true, false, 24 },
        { O::object ({ { "latest_version", "1.14" }, { "is_mandatory", true } }), "1.13.0", false, false, 24 },
        { O::object ({ { "latest_version", "1.14.0" }, { "skip_hours", 0 } }), "1.14.0", true, false, 1 },
        { O::object ({ { "latest_version", "1.14.0" }, { "skip_hours", 12 }, { "skip_interval_hours", 500 } }), "1.14.0", true, false, 168 },
        { O::object ({ { "latest_version", "1.12.9" }, { "skip_hours", 12 } }), "1.12.9", false, false, 12 },
    };
    for (const auto& c : cases)
    {
        m.applyManifest (c.manifest, false);
        const auto info = m.getReleaseInfo();
        SCOPED_TRACE (UpdateTestRig::json (c.manifest));
        EXPECT_EQ (info.latestVersion, c.latest);
        EXPECT_EQ (m.hasUpdate.load(), c.hasUpdate);
        EXPECT_EQ (m.mandatory.load(), c.mandatory);
        EXPECT_EQ (info.skipHours, c.skipHours);
        EXPECT_EQ (m.state.load(), c.hasUpdate ? UpdateManager::UpdateAvailable : UpdateManager::UpToDate);
    }

    m.applyManifest (O::object ({ { "latest_version", "1.14.0" }, { "title", juce::String (juce::CharPointer_UTF8 ("A \xe2\x80\x94 B")) },
                                  { "release_notes", "- one\\n\\n**two**" },
                                  { "release_page_url", "https://evil.example/releases" },
                                  { "installer_url", rig.endpoints().repositoryWebUrl + "/releases/download/v1.14.0/x.deb" } }),
                     false);
    auto info = m.getReleaseInfo();
    EXPECT_EQ (info.title, "A - B");
    EXPECT_EQ (info.noteLines, juce::StringArray ({ "one", "two" }));
    EXPECT_EQ (info.releasePageUrl, rig.endpoints().releasesPageUrl());
    EXPECT_EQ (info.installerSources, juce::StringArray (info.installerUrl));

    m.applyManifest (O::object ({ { "latest_version", "1.14.0" } }), false);
    EXPECT_EQ (m.getReleaseInfo().noteLines, juce::StringArray ({ "one", "two" })) << "notes without new ones stay";
    EXPECT_EQ (m.getReleaseInfo().installerUrl,
               rig.endpoints().repositoryWebUrl + "/releases/download/v1.14.0/Mirel-Studio-Setup-v1.14.0.deb");
}

TEST (UpdateManager, ServiceReplyGivesTheInnerUpdateOrTheWholeManifest)
{
    UpdateTestRig rig;
    using O = UpdateTestRig;
    struct Case { juce::var reply; const char* latest; };
    const Case cases[] = {
        { O::object ({ { "ok", true }, { "latest_version", "1.16.0" }, { "update", O::object ({ { "latest_version", "1.14.2" } }) } }), "1.14.2" },
        { O::object ({ { "ok", true }, { "latest_version", "1.14.3" } }), "1.14.3" },
    };
    for (const auto& c : cases)
    {
        rig.server.replyOnce (O::servicePath, serviceReply (c.reply));
        UpdateManager m (rig.endpoints());
        const auto r = checkAndWait (m, true);
        EXPECT_TRUE (r.hasUpdate);
        EXPECT_EQ (r.info.latestVersion, c.latest);
    }
    const auto request = rig.server.requests().back();
    EXPECT_EQ (request.query, "current_version=1.13.0&version=1.13.0&os_platform=Linux");
    EXPECT_EQ (rig.server.requestCount (O::githubPath), 0u);
}

TEST (UpdateManager, FallsBackToTheRepositoryWhichPicksThePackageAsset)
{
    UpdateTestRig rig;
    using O = UpdateTestRig;
    const auto ep = rig.endpoints();
    const auto digest = juce::String::repeatedString ("ab", 32);
    const auto assetApi = ep.githubApiBaseUrl + "/repos/mirel-studio/mirel-studio/releases/assets/77";
    const auto release = O::object ({
        { "tag_name", "v1.14.0" }, { "name", "Release 1.14" }, { "body", "Fixes.\r\nMANDATORY: TRUE" },
        { "assets", juce::Array<juce::var> {
                        O::object ({ { "name", "Mirel-Studio-Portable.zip" }, { "browser_download_url", ep.repositoryWebUrl + "/releases/download/v1.14.0/p.zip" } }),
                        O::object ({ { "name", "Mirel-Studio-Setup.DEB" }, { "browser_download_url", ep.repositoryWebUrl + "/releases/download/v1.14.0/Mirel-Studio-Setup.DEB" },
                                     { "digest", "SHA256: " + digest }, { "url", assetApi }, { "size", 123456 } }) } } });

    const Reply notOk = serviceReply (O::object ({ { "ok", false }, { "latest_version", "1.20.0" } }));
    const Reply noOk = serviceReply (O::object ({ { "latest_version", "1.20.0" } }));
    Reply notJson;
    notJson.body = "<html>down</html>";
    for (const auto& first : { notOk, noOk, notJson })
    {
        rig.server.replyOnce (O::servicePath, first);
        rig.server.replyOnce (O::githubPath, serviceReply (release));
        UpdateManager m (rig.endpoints());
        const auto r = checkAndWait (m, true);
        EXPECT_TRUE (r.hasUpdate);
        EXPECT_TRUE (r.mandatory);
        EXPECT_EQ (r.info.latestVersion, "1.14.0");
        EXPECT_EQ (r.info.title, "Release 1.14");
        EXPECT_EQ (r.info.installerUrl, ep.repositoryWebUrl + "/releases/download/v1.14.0/Mirel-Studio-Setup.DEB");
        EXPECT_EQ (r.info.sha256, digest);
        EXPECT_EQ (r.info.sizeBytes, 123456);
        const juce::String sources[] = { r.info.installerUrl, assetApi, ep.mirrorBaseUrl + "/download/v1.14.0/Mirel-Studio-Setup.DEB" };
        EXPECT_EQ (r.info.installerSources.joinIntoString (" "), juce::StringArray (sources, 3).joinIntoString (" "));
    }
    const auto ghRequest = rig.server.requests().back();
    EXPECT_EQ (ghRequest.path, O::githubPath);
    EXPECT_EQ (ghRequest.headers.at ("accept"), "application/vnd.github+json");
    EXPECT_EQ (ghRequest.headers.at ("user-agent"), "Mirel-Studio-Updater");
}

TEST (UpdateManager, ACheckWithoutAnswerKeepsWhatWasKnown)
{
    UpdateTestRig rig;
    UpdateManager m (rig.endpoints());
    m.applyManifest (UpdateTestRig::object ({ { "latest_version", "1.14.0" } }), false);
    Reply broken;
    broken.status = 500;
    broken.body = "oops";
    rig.server.reply (UpdateTestRig::servicePath, broken);
    const auto r = checkAndWait (m, true); // the repository answers 404
    EXPECT_TRUE (r.hasUpdate);
    EXPECT_EQ (r.info.latestVersion, "1.14.0");
    EXPECT_EQ (m.state.load(), UpdateManager::UpdateAvailable);

    // "ok" with an "update" that is no object: no fallback, nothing applied
    rig.server.reply (UpdateTestRig::servicePath, serviceReply (UpdateTestRig::object ({ { "ok", true }, { "update", "none" } })));
    const auto before = rig.server.requestCount (UpdateTestRig::githubPath);
    checkAndWait (m, true);
    EXPECT_EQ (rig.server.requestCount (UpdateTestRig::githubPath), before);
    EXPECT_EQ (m.state.load(), UpdateManager::UpdateAvailable);
}

TEST (UpdateManager, APostponedVersionRaisesNoPromptButANewerOrMandatoryOneDoes)
{
    UpdateTestRig rig;
    using O = UpdateTestRig;
    const auto tomorrow = juce::Time::currentTimeMillis() / 1000 + 86400;
    ASSERT_TRUE (UpdateManager::stateFile().getParentDirectory().createDirectory());
    ASSERT_TRUE (UpdateManager::stateFile().replaceWithText (
        O::json (O::object ({ { "skipped_version", " v1.14.0" }, { "skipped_until_epoch", tomorrow } }))));

    struct Case { juce::var update; bool manual; bool prompt; };
    const Case cases[] = {
        { O::object ({ { "latest_version", "1.14.0" } }), false, false },
        { O::object ({ { "latest_version", "1.14.1" } }), false, true },
        { O::object ({ { "latest_version", "1.14.0" }, { "is_mandatory", true } }), false, true },
        { O::object ({ { "latest_version", "1.14.0" } }), true, false },
    };
    for (const auto& c : cases)
    {
        rig.server.replyOnce (O::servicePath, serviceReply (O::object ({ { "ok", true }, { "update", c.update } })));
        UpdateManager m (rig.endpoints());
        const auto r = checkAndWait (m, c.manual);
        EXPECT_TRUE (r.hasUpdate);
        EXPECT_EQ (m.promptPending.load(), c.prompt) << O::json (c.update) << (c.manual ? " manual" : "");
    }

    // "Later" on a found version writes the state file in one line, the keys in order
    UpdateManager m (rig.endpoints());
    m.applyManifest (O::object ({ { "latest_version", "1.15.0" }, { "skip_hours", 2 } }), true);
    EXPECT_TRUE (m.promptPending.load());
    m.postponeUpdate();
    EXPECT_FALSE (m.promptPending.load());
    const auto text = UpdateManager::stateFile().loadFileAsString();
    EXPECT_FALSE (text.containsChar ('\n'));
    EXPECT_TRUE (text.startsWith (R"({"current_version": "1.13.0", "latest_known_version": "1.15.0", "skipped_version": "1.15.0", "skipped_until_epoch": )")) << text;
    juce::var parsed;
    ASSERT_TRUE (parseJsonSafely (text, parsed).wasOk());
    EXPECT_NEAR ((double) jsonInt64 (parsed, "skipped_until_epoch", 0), (double) (juce::Time::currentTimeMillis() / 1000 + 7200), 5.0);
}

TEST (UpdateManager, DestructionDuringASlowCheckCallsNothing)
{
    UpdateTestRig rig;
    Reply slow = serviceReply (UpdateTestRig::object ({ { "ok", true }, { "latest_version", "1.14.0" } }));
    slow.delayMs = 1500;
    rig.server.reply (UpdateTestRig::servicePath, slow);

    bool called = false;
    auto m = std::make_unique<UpdateManager> (rig.endpoints());
    m->checkAsync (false, [&] (bool, bool, const UpdateManager::ReleaseInfo&) { called = true; });
    ASSERT_TRUE (rig.server.waitForRequests (UpdateTestRig::servicePath, 1, 5000));
    const auto before = juce::Time::getMillisecondCounterHiRes();
    m.reset();
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - before, 1000.0) << "the worker stops at once";
    mireltest::pumpFor (2000);
    EXPECT_FALSE (called);
}
