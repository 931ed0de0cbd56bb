// The version chip's and the bell's popovers, the update dialog, notification actions and the
// periodic sync of the update and notification state.
#include "ui/main/PluginEditor.h"

#include "PluginProcessor.h"
#include "platform/Process.h"
#include "services/ui/NotificationPanel.h"
#include "ui/StudioToast.h"
#include "services/ui/UpdateModal.h"
#include "services/ui/UpdatePopover.h"
#include "ui/main/MainWindowFunctions.h"

namespace
{
// An empty area stays empty. Expanding it by 8 would turn 0 by 0 into 16 by 16 and repaint a patch
// for a button that has no place in the layout.
juce::Rectangle<int> grownBy (juce::Rectangle<int> r, int d) { return r.isEmpty() ? r : r.expanded (d); }
} // namespace

// Tries three sources and returns the first that gives anything, without mixing them: the ready
// note lines, the bullets parsed from the notes text, then the first paragraph alone. The first
// two stop at three entries, so five note lines give the first three that are not blank. With
// nothing usable the list is empty.
juce::StringArray LarimonAudioProcessorEditor::summariseReleaseNotes (const UpdateManager::ReleaseInfo& info)
{
    juce::StringArray lines;
    for (const auto& line : info.noteLines)
        if (lines.size() < 3 && line.trim().isNotEmpty())
            lines.add (line.trim());
    if (! lines.isEmpty())
        return lines;
    const auto parsed = UpdateModal::parseReleaseNotes (info.notesText);
    for (const auto& line : parsed)
        if (lines.size() < 3 && line.kind == UpdateModal::NoteLine::Bullet)
            lines.add (line.text);
    if (! lines.isEmpty())
        return lines;
    for (const auto& line : parsed)
        if (line.kind == UpdateModal::NoteLine::Paragraph)
            return { line.text };
    return {};
}

void LarimonAudioProcessorEditor::repaintHeaderAndTabs()
{
    requestRepaint (layout.tabBar.isEmpty() ? layout.headerBar : layout.headerBar.getUnion (layout.tabBar));
}

// Meant to be called again and again: the update notice, the header and the bell are each compared
// with what was last passed on, and only a difference causes work. The centre and the update
// manager can be missing independently, so each part tests the one it needs.
void LarimonAudioProcessorEditor::syncNotifications()
{
    auto* centre = processor.notificationCenter.get();
    auto* updates = mainwindow::updateManager (processor);

    // 1. the Livestream tab, for the centre's audience rules
    if (centre != nullptr)
        centre->liveStudioAvailable = isLivestreamTabOffered();

    // 2, 3. the update state, passed on once per change
    const bool available = updates != nullptr && updates->hasUpdate.load();
    // A mandatory flag counts only while there is an update, so required is never true without
    // available.
    const bool required = available && updates->mandatory.load();
    if (updates != nullptr)
    {
        const auto info = updates->getReleaseInfo();
        // Joins both flags and the version: for 2.1.0, a required update gives 1f2.1.0, an
        // optional one 12.1.0 and none 02.1.0. A change in any of the three posts the notice
        // again; otherwise the same key keeps it from repeating on each sync.
        const auto key = juce::String (available ? "1" : "0") + (required ? "f" : "") + info.latestVersion;
        if (key != pages.lastUpdateKey)
        {
            pages.lastUpdateKey = key;
            if (centre != nullptr)
                centre->postUpdateNotice (available, required, info.latestVersion,
                                          summariseReleaseNotes (info).joinIntoString (", "));
            // The popover offers an update that is no longer there, so it is closed.
            if (! available && updatePopover != nullptr)
                updatePopover->dismiss();
        }
    }

    // 4. the header follows the update state
    if (available != updateAvailable || required != updateRequired)
    {
        // Stored before resized(), so the layout it runs works with the new state, and the next
        // sync finds no difference.
        updateAvailable = available;
        updateRequired = required;
        ++pages.headerRelayouts;
        resized();
        repaintHeaderAndTabs();
    }

    if (centre != nullptr)
    {
        // 5. unread count on the bell
        int unread = 0;
        // Only items in the New state count. The bell is repainted when the number differs from
        // the one last drawn, with a margin of 8 around the button.
        for (const auto& item : centre->visibleItems (NotificationCenter::Category::All, false))
            if (item.state == NotificationCenter::State::New)
                ++unread;
        if (unread != paintState.unreadNotifications)
        {
            paintState.unreadNotifications = unread;
            ++pages.bellRepaints;
            requestRepaint (grownBy (layout.notificationsButton, 8));
        }

        // 6. new notifications as toasts, in the centre's order
        for (const auto& item : centre->takeToasts())
        {
            StudioToast::show (0, item.title, item.body, 7000, nullptr);
            if (pages.onNotificationToast)
                pages.onNotificationToast (item);
        }
    }

    // 7. the one-time notice that takes keep four files
    if (processor.stateFollow.stemsNoticePending.exchange (false))
    {
        // Before the first prepare the device picture's rate stands in.
        const double rate = processor.getSampleRate() > 0.0 ? processor.getSampleRate() : deviceSampleRate;
        // The exchange above cleared the flag in the same step that read it, so the notice appears
        // once each time the flag is set, even if another thread sets it.
        const int mb = mainwindow::takeMegabytesPerMinute (15, rate);
        StudioToast::show (0, TRANS ("Takes now keep 4 files"),
                           TRANS ("So notes and the voice can be fixed after singing, each take keeps Mix, Voice, "
                                  "Music and the raw mic (about %mb% MB per minute). Change it in Audio Rec.")
                               .replace ("%mb%", juce::String (mb)),
                           9000, nullptr);
    }
}

// With checkNow false the dialog opens on what is already known; with true it also starts a check
// and is updated when the result arrives. An open studio dialog is closed first so the two do not
// stack.
void LarimonAudioProcessorEditor::openUpdateDialog (bool checkNow)
{
    if (studioModal != nullptr && studioModal->isShowing())
        studioModal->close();
    if (updateModal == nullptr)
        return;
    updateModal->show();
    if (! checkNow)
        return;
    updateModal->refresh();
    // The check can finish after the dialog is gone. The weak reference is null by then, the cast
    // of null gives null, and the result is dropped.
    if (auto* updates = mainwindow::updateManager (processor))
        updates->checkAsync (true, [weak = juce::WeakReference<juce::Component> (updateModal.get())] (
                                       bool hasUpdate, bool mandatory, const UpdateManager::ReleaseInfo& info) {
            if (auto* modal = dynamic_cast<UpdateModal*> (weak.get()))
                modal->onCheckFinished (hasUpdate, mandatory, info);
        });
}

// A second click closes the popover. The notification panel is dismissed before this one opens, so
// the two are not shown together.
void LarimonAudioProcessorEditor::toggleUpdatePopover()
{
    if (updatePopover != nullptr && updatePopover->isVisible())
        return updatePopover->dismiss();
    if (notificationPanel != nullptr && notificationPanel->isVisible())
        notificationPanel->dismiss();

    if (updatePopover == nullptr)
    {
        updatePopover = makeChild<UpdatePopover> (*lookAndFeel);
        updatePopover->getProperties().set ("headerPopover", true); // overlay painting keeps clear of it
        juce::Component::SafePointer<LarimonAudioProcessorEditor> safe (this);
        // The shown flag is cleared here and not in the toggle, so the version chip is also
        // redrawn when the popover closes in some other way.
        updatePopover->onDismiss = [safe] {
            if (safe != nullptr)
            {
                safe->paintState.updatePopoverShown = false;
                safe->requestRepaint (grownBy (safe->layout.versionChip, 2));
            }
        };
        updatePopover->onUpdateNow = [safe] {
            if (safe != nullptr)
            {
                // The start_update branch looks only at the action, so an almost blank item is
                // enough.
                NotificationCenter::Item blank;
                blank.icon = "info";
                safe->handleNotificationAction (blank, "start_update");
            }
        };
        updatePopover->onSeeWhatsNew = [safe] {
            if (safe != nullptr)
                safe->openUpdateDialog (false);
        };
    }

    UpdateManager::ReleaseInfo info;
    if (auto* updates = mainwindow::updateManager (processor))
        info = updates->getReleaseInfo();
    // Filled in on each opening because the popover is built once and kept, while the release may
    // have changed since. Without an update manager it shows a default, empty release.
    updatePopover->info = { info.latestVersion, info.currentVersion, info.sizeBytes, summariseReleaseNotes (info) };
    updatePopover->updatePosition();
    updatePopover->repaint();
    updatePopover->showAt (*this, layout.versionChip, false);
    paintState.updatePopoverShown = true;
    // The id carries the version, such as local:update:2.1.0, so only that release's item is
    // marked. The bell's count follows at the next syncNotifications().
    if (auto* centre = processor.notificationCenter.get())
        centre->markRead ("local:update:" + info.latestVersion);
    requestRepaint (grownBy (layout.versionChip, 2));
}

void LarimonAudioProcessorEditor::toggleNotificationPanel()
{
    auto* centre = processor.notificationCenter.get();
    if (notificationPanel != nullptr && notificationPanel->isVisible())
        return notificationPanel->dismiss();
    if (updatePopover != nullptr && updatePopover->isVisible())
        updatePopover->dismiss();
    // Tested only after the dismissals, so a click can still close an open popover when there is
    // no centre, although no panel opens then.
    if (centre == nullptr)
        return;

    if (notificationPanel == nullptr)
    {
        notificationPanel = makeChild<NotificationPanel> (*lookAndFeel, *centre);
        notificationPanel->getProperties().set ("headerPopover", true);
        juce::Component::SafePointer<LarimonAudioProcessorEditor> safe (this);
        notificationPanel->onDismiss = [safe] {
            if (safe != nullptr)
            {
                safe->paintState.notificationsShown = false;
                safe->requestRepaint (grownBy (safe->layout.notificationsButton, 8));
            }
        };
        notificationPanel->onAction = [safe] (const NotificationCenter::Item& item, const juce::String& action) {
            if (safe != nullptr)
                safe->handleNotificationAction (item, action);
        };
    }
    // Set again right before showing, as the Livestream tab may have come or gone since the last
    // sync.
    centre->liveStudioAvailable = isLivestreamTabOffered();
    notificationPanel->showAt (*this, layout.notificationsButton, true);
    paintState.notificationsShown = true;
    requestRepaint (grownBy (layout.notificationsButton, 8));
}

// Carries out a notification's action by its text; an unknown text does nothing. The item matters
// only for open_update, which reads its source, and for the two actions that open its ctaUrl.
void LarimonAudioProcessorEditor::handleNotificationAction (const NotificationCenter::Item& item,
                                                             const juce::String& action)
{
    if (action == "start_update")
    {
        if (studioModal != nullptr && studioModal->isShowing())
            studioModal->close();
        if (updateModal != nullptr)
        {
            // The dialog is shown before the install starts, so the user sees it from the
            // beginning.
            updateModal->show();
            updateModal->startInstall();
        }
    }
    else if (action == "open_update")
    {
        // A Local item opens the dialog with the state already known, while an item from another
        // source also starts a fresh check.
        openUpdateDialog (item.source != NotificationCenter::Source::Local);
    }
    else if (action == "open_library")
    {
        // The notification can outlast the tab's availability, so this is tested at the click.
        if (! isLivestreamTabOffered())
            return;
        showPage (1, false);
        if (livePage != nullptr)
            livePage->showScreen (mrlive::Screen::scenes);
    }
    else if (action == "open_support")
    {
        // The address comes with the notification, so it is tested together with the action, here
        // and for open_url. If it is refused, nothing opens and no message appears.
        if (NotificationCenter::isAllowedCta (action, item.ctaUrl))
            openSupportPage (item.ctaUrl);
    }
    else if (action == "open_url")
    {
        if (NotificationCenter::isAllowedCta (action, item.ctaUrl))
            mirel::platform::openWithDefaultApp (item.ctaUrl);
    }
}
