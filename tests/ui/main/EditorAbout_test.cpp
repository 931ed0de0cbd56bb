// The About page the main window makes: its information, the update line against the local
// update server, the links that may reach the desktop's opener, the Livestream notice and the
// report action.
#include "ui/main/PluginEditor.h"

#include "LiveStudioHooks.h"
#include "MessagePump.h"
#include "PluginProcessor.h"
#include "XServerWithoutWindowManager.h"
#include "ScopedEnvironmentVariable.h"
#include "TestEnv.h"
#include "services/UpdateTestRig.h"
#include "ui/AboutPage.h"
#include "I18n.h"
#include "ui/main/EditorAboutParts.h"
#include "ui/SettingsPanel.h"
#include "services/ui/SupportReportPage.h"
#include "ProcessorHarness.h"

#include <gtest/gtest.h>

namespace
{
using Editor = LarimonAudioProcessorEditor;
using Reply = mireltest::TestWebServer::Reply;

// The answer is fixed, so the notice test does not depend on the graphics card of the machine that
// runs it. A plain function is needed because its address goes into the probe hook.
LivestreamAvailability unavailableHere()
{
    return { false, "This computer's graphics card cannot run the Livestream studio.", "test GPU" };
}

// The notice test needs a factory to register, not a page: it stores this address in makeLivePage,
// and the empty pointer returned here builds nothing.
std::unique_ptr<mrlive::LivePageBase> noLivePage (LarimonAudioProcessor&, ModernLookAndFeel&)
{
    return {};
}

// The rig is declared first and so destroyed last: the update manager inside the processor is
// built on the rig's endpoints and must not outlive its server.
struct AboutTest : ::testing::Test
{
    void SetUp() override
    {
        // The expected texts below are English literals, so the language is set before the editor
        // is built.
        i18n::setLanguage (true);
        processor = ProcessorHarness::make();
        // The manager is swapped before the editor exists, so nothing in the window can keep a
        // pointer to the one it replaces, and checks go to the rig's server.
        processor->updateManager = std::make_unique<UpdateManager> (rig.endpoints());
        editor = std::make_unique<Editor> (*processor, Editor::Context { true, true });
    }
    void TearDown() override
    {
        // The editor was built on a reference to the processor and has to go first. The short run
        // of the message loop then delivers what their destruction left queued, while the rig
        // still stands.
        editor.reset();
        processor.reset();
        mireltest::runMessageLoopFor (10);
        // This setting is static and would outlast the fixture, so it is put back to empty for the
        // tests that follow.
        HttpClient::setTestCertificateAuthority ({});
    }

    juce::String status() { return Editor::aboutUpdateStatus (editor.get()); }

    UpdateTestRig rig;
    std::unique_ptr<LarimonAudioProcessor> processor;
    std::unique_ptr<Editor> editor;
};
} // namespace

TEST_F (AboutTest, PageInformationAndAGoneWindow)
{
    auto page = Editor::makeAboutPage (editor.get());
    auto* about = dynamic_cast<AboutPage*> (page.get());
    ASSERT_NE (about, nullptr);
    about->layout (640);
    // The version is a literal and has to move with the program's own, as do the manifests in the
    // update test, where 1.13.0 means up to date and 1.14.0 means newer. No check has run yet, so
    // nothing follows the platform.
    EXPECT_EQ (about->computeVersionLine(), "Version v1.13.0 · Linux");
    // The link and report tests call these callbacks without checking them, and calling an unset
    // one would throw.
    EXPECT_TRUE (about->onCheckForUpdates && about->onOpenLink && about->onReportProblem);

    // A default SafePointer is null, just as one is after its editor was deleted, so this stands
    // for a page asked for by a window that has closed.
    juce::Component::SafePointer<Editor> gone;
    EXPECT_EQ (Editor::makeAboutPage (gone), nullptr);
    EXPECT_EQ (Editor::aboutUpdateStatus (gone), "");

    i18n::setLanguage (false);
    page = Editor::makeAboutPage (editor.get());
    // Only the ending is compared, because the words before the platform depend on the language.
    EXPECT_TRUE (dynamic_cast<AboutPage*> (page.get())->computeVersionLine().endsWith ("Linux"));
    i18n::setLanguage (true);
}

// The line follows a manual check: "Checking...", then the answer of the server.
TEST_F (AboutTest, UpdateStatusFollowsAManualCheck)
{
    auto& updates = *processor->updateManager;
    EXPECT_EQ (status(), "") << "before any check";
    const struct
    {
        // A void manifest marks the failing case; the reply built in the loop takes both its
        // status code and its "ok" field from that.
        juce::var manifest;
        juce::String answer;
    } cases[] = {
        { {}, "Could not check for updates" }, // the service fails, the repository answers 404
        { UpdateTestRig::object ({ { "latest_version", "1.13.0" } }), "Latest version installed" },
        { UpdateTestRig::object ({ { "latest_version", "1.14.0" }, { "release_notes", "- Faster" } }), "New version v1.14.0" },
    };
    for (auto& c : cases)
    {
        // With a void manifest this is a 500 with "ok" false, otherwise a 200 with "ok" true. The
        // 600 holds the answer back, so that the line can be seen at "Checking..." before the
        // result replaces it.
        Reply slow (c.manifest.isVoid() ? 500 : 200,
                    UpdateTestRig::json (UpdateTestRig::object ({ { "ok", ! c.manifest.isVoid() }, { "update", c.manifest } })),
                    "application/json", 600);
        // The reply serves one request, so each turn of the loop queues its own, and does so
        // before the check starts.
        rig.server.replyOnce (UpdateTestRig::servicePath, slow);
        bool done = false;
        // The callback writes to a local of this loop turn, which is why the turn waits for it
        // before going on.
        updates.checkAsync (true, [&] (bool, bool, const UpdateManager::ReleaseInfo&) { done = true; });
        EXPECT_TRUE (mireltest::pumpUntil ([&] { return status() == "Checking..."; }, 2000));
        ASSERT_TRUE (mireltest::pumpUntil ([&] { return done; }, 20000));
        EXPECT_EQ (status(), c.answer);
        // A new page is made after the answer, since the point is that the status gets into the
        // version line a page computes.
        auto page = Editor::makeAboutPage (editor.get());
        EXPECT_TRUE (dynamic_cast<AboutPage*> (page.get())->computeVersionLine().contains (c.answer));
    }
}

// Only https and mailto addresses reach the desktop's opener (a stand-in xdg-open first on PATH).
TEST_F (AboutTest, OnlyHttpsAndMailLinksReachTheOpener)
{
    const auto bin = mireltest::testHome().getChildFile ("opener-bin");
    bin.createDirectory();
    const auto opened = mireltest::testHome().getChildFile ("opened.txt");
    // A list left by an earlier run would satisfy the wait below before any opener had run.
    opened.deleteFile();
    const auto opener = bin.getChildFile ("xdg-open");
    // The script appends its first argument as one line, so several launches add up in one file.
    // The line ending is given because JUCE would otherwise write "\r\n", and the carriage return
    // would become part of the interpreter's name.
    ASSERT_TRUE (opener.replaceWithText ("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + opened.getFullPathName() + "'\n",
                                         false, false, "\n"));
    ASSERT_TRUE (opener.setExecutePermission (true));
    // The folder goes in front of the old PATH, so the script is found before a real xdg-open
    // while other programs can still be found.
    mireltest::ScopedEnvironmentVariable path ("PATH", bin.getFullPathName() + ":"
                                                           + juce::SystemStats::getEnvironmentVariable ("PATH", "/usr/bin"));

    // The upper-case row shows that the scheme is compared without regard to case. The refused
    // https rows have no host or contain a space, so the scheme alone is not enough.
    const struct
    {
        const char* target;
        bool opens;
    } cases[] = {
        { "https://mirel.studio/community", true },
        { "mailto:support@mirel.studio", true },
        { "HTTPS://mirel.studio/x", true },
        { "file:///etc/passwd", false },
        { "javascript:alert(1)", false },
        { "http://mirel.studio/", false },
        { "mirel-internal:support", false },
        { "/usr/bin/xterm", false },
        { "https://", false },
        { "https://mirel.studio/a b", false },
        { "", false },
    };
    auto page = Editor::makeAboutPage (editor.get());
    auto* about = dynamic_cast<AboutPage*> (page.get());
    ASSERT_NE (about, nullptr);
    juce::String expected;
    for (auto& c : cases)
    {
        // The rule and the page's callback are both tried: a callback that skipped the rule would
        // leave an extra line in the file.
        EXPECT_EQ (mainwindow::isOpenableAboutLink (c.target), c.opens) << c.target;
        about->onOpenLink (c.target);
        if (c.opens)
            expected << c.target << "\n";
    }
    // The openers are separate processes and finish later. The three accepted targets have 30, 27
    // and 22 characters, so with a newline each the wait ends at 82.
    ASSERT_TRUE (mireltest::pumpUntil ([&] { return opened.loadFileAsString().length() >= expected.length(); }, 15000));
    // The extra time lets a refused target that was opened after all reach the file and fail the
    // comparison.
    mireltest::pumpFor (300);
    juce::StringArray got, want;
    got.addLines (opened.loadFileAsString().trimEnd());
    want.addLines (expected.trimEnd());
    // Processes started one after the other may write in any order, so both lists are sorted
    // before they are compared.
    got.sort (false);
    want.sort (false);
    EXPECT_EQ (got, want);

    // The page's own links are all accepted ones (or its report entry).
    about->layout (640);
    for (auto& link : about->getLinks())
        EXPECT_TRUE (mainwindow::isOpenableAboutLink (link.target) || link.target == AboutPage::reportTarget) << link.target;
}

TEST_F (AboutTest, ReportAProblemOpensTheSupportPage)
{
    auto page = Editor::makeAboutPage (editor.get());
    // This page belongs to the test and sits in no dialog, so the panel found next must have been
    // opened by the callback.
    dynamic_cast<AboutPage*> (page.get())->onReportProblem();
    // A sub-page of the same Settings dialog, in its "About" section.
    auto* panel = editor->getShownSettingsPanel();
    ASSERT_NE (panel, nullptr);
    EXPECT_NE (dynamic_cast<SupportReportPage*> (panel->getSubPage()), nullptr);
    EXPECT_EQ (panel->getSubPageTitle(), "Report a problem to support");
    EXPECT_EQ (panel->getSelectedSection(), editor->getAboutSection());
}

// The notice: empty in the plug-in and where the live studio is not registered; the
// availability answer's reason in the program. Runs last: the answer is kept for the process.
TEST_F (AboutTest, ZLivestreamNoticeShowsTheAvailabilityReason)
{
    // This has to come before the hooks are stored, since it checks the state in which nothing is
    // registered.
    EXPECT_EQ (mainwindow::livestreamNotice (true), "") << "no live studio registered";
    livestreamAvailabilityProbe.store (&unavailableHere);
    makeLivePage.store (&noLivePage);
    // The hooks are set by now, so the empty text comes from the plug-in argument alone.
    EXPECT_EQ (mainwindow::livestreamNotice (false), "") << "plug-in";
    EXPECT_EQ (mainwindow::livestreamNotice (true), unavailableHere().reason);

    auto page = Editor::makeAboutPage (editor.get());
    auto* about = dynamic_cast<AboutPage*> (page.get());
    about->layout (640);
    EXPECT_FALSE (about->notice.isEmpty());
    // The hook is global and would leave a live studio registered for whatever runs later in this
    // process.
    makeLivePage.store (nullptr);
}
