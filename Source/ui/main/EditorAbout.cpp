// The About section's page: version, platform, publisher, the Livestream notice and the update line.
#include "ui/main/PluginEditor.h"

#include "AppVersion.h"
#include "BuiltinTexts.h"
#include "LiveStudioHooks.h"
#include "PluginProcessor.h"
#include "platform/Process.h"
#include "ui/AboutPage.h"
#include "ui/main/EditorAboutParts.h"
#include "ui/main/MainWindowFunctions.h"

using Self = juce::Component::SafePointer<LarimonAudioProcessorEditor>;

namespace mainwindow
{
bool isOpenableAboutLink (const juce::String& target)
{
    // A target holding white space, a quote, an angle bracket or a backslash is refused wherever
    // the character stands, so an accepted link is one unbroken word.
    if (target.containsAnyOf (" \t\r\n\"'<>\\"))
        return false;
    const auto lower = target.toLowerCase();
    return (lower.startsWith ("https://") && target.length() > 8) || (lower.startsWith ("mailto:") && target.length() > 7);
}

juce::String livestreamNotice (bool application)
{
    // Only where the program registered the live studio.
    if (makeLivePage.load() == nullptr || ! application)
        return {};
    const auto& availability = getLivestreamAvailability();
    if (! availability.available)
        return TRANS (availability.reason);
    // Asked only when the computer itself can run it, so a local reason wins over the server's
    // pause.
    if (livestreamOffByServer())
        return TRANS ("Livestream is paused on this computer while a problem is fixed. It comes back with an update.");
    return {};
}

bool openAboutLink (const juce::String& target)
{
    // The check stands first in the &&, so a refused target never reaches the opener.
    return isOpenableAboutLink (target) && mirel::platform::openWithDefaultApp (target);
}
} // namespace mainwindow

juce::String LarimonAudioProcessorEditor::aboutUpdateStatus (Self window)
{
    auto* e = window.getComponent();
    if (e == nullptr)
        return {};
    auto* updates = mainwindow::updateManager (e->processor);
    if (updates == nullptr)
        return {};
    // Tested before the state: a found update is shown even while another check runs or after one
    // fails.
    if (updates->hasUpdate.load())
        return TRANS ("New version") + " v" + updates->getReleaseInfo().latestVersion;
    const int state = updates->state.load();
    if (state == UpdateManager::Checking)
        return TRANS ("Checking...");
    if (state == UpdateManager::UpToDate)
        return TRANS ("Latest version installed");
    if (state == UpdateManager::CheckFailed)
        return TRANS ("Could not check for updates");
    // Any other state leaves the status line empty.
    return {};
}

std::unique_ptr<juce::Component> LarimonAudioProcessorEditor::makeAboutPage (Self window)
{
    auto* e = window.getComponent();
    if (e == nullptr)
        return {};

    AboutPage::Info info;
    info.version = TRANS (juce::String (appVersion));
    info.platform = TRANS ("Linux");
    info.publisher = builtinTexts::publisherName;
    info.notice = mainwindow::livestreamNotice (e->context.application);
    // The text is worked out at each call, through a weak pointer: once the window is gone
    // aboutUpdateStatus returns an empty string.
    info.statusText = [window] { return aboutUpdateStatus (window); };

    auto page = std::make_unique<AboutPage> (*e->lookAndFeel, std::move (info));
    page->onCheckForUpdates = [window] {
        if (auto* w = window.getComponent())
            w->openUpdateDialog (true);
    };
    page->onOpenLink = [] (const juce::String& target) { mainwindow::openAboutLink (target); };
    page->onReportProblem = [window] {
        if (auto* w = window.getComponent())
            w->openSupportPage ({});
    };
    return page;
}
