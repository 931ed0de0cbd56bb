// Gallery pages of the notification panel, the update popover and the update dialog.

#include "Gallery.h"

#include "services/NotificationCenter.h"
#include "services/UpdateManager.h"
#include "I18n.h"
#include "services/ui/NotificationPanel.h"
#include "ui/StudioToast.h"
#include "services/ui/UpdateModal.h"
#include "services/ui/UpdatePopover.h"

#include <cstdlib>

namespace
{
// Keeps the manager's state files out of the user's folders.
void useScratchFolders()
{
    static const juce::File scratch = [] {
        auto f = juce::File::createTempFile ("mirel-gallery-update");
        f.createDirectory();
        return f;
    }();
    ::setenv ("XDG_CONFIG_HOME", scratch.getChildFile ("config").getFullPathName().toRawUTF8(), 1);
    ::setenv ("XDG_DATA_HOME", scratch.getChildFile ("data").getFullPathName().toRawUTF8(), 1);
}

// A strip of window with a header button and the popover dropped from it.
class PopoverFrame : public juce::Component
{
public:
    PopoverFrame (ModernLookAndFeel& l, int w, int h) : lf (l) { setSize (w, h); }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (lf.palette.windowBgTop);
        g.setColour (lf.palette.sidebarBg);
        g.fillRect (0, 0, getWidth(), 52);
        g.setColour (lf.palette.comboBg);
        g.fillRoundedRectangle (anchor.toFloat(), 8.0f);
    }

    ModernLookAndFeel& lf;
    juce::Rectangle<int> anchor;
};

NotificationCenter::Item local (const juce::String& id, const juce::String& icon, const char* title, const char* body,
                                juce::int64 createdAt)
{
    NotificationCenter::Item i;
    i.id = id;
    i.icon = icon;
    i.title = title;
    i.body = body != nullptr ? juce::String (body) : juce::String();
    i.createdAt = createdAt;
    return i;
}

class PanelFrame : public PopoverFrame
{
public:
    PanelFrame (const gallery::Context& ctx, bool filled) : PopoverFrame (ctx.lookAndFeel, 460, 620),
        centre (juce::File(), [now = ctx.now.toMilliseconds() / 1000] { return now; })
    {
        const auto now = ctx.now.toMilliseconds() / 1000;
        if (filled)
        {
            auto pinned = local ("pin", "gift", "Free voice pack this week", "Twelve new voices for singers.", now - 7200);
            pinned.pinned = true;
            pinned.ctaLabel = "Open";
            pinned.ctaAction = "open_url";
            pinned.ctaUrl = "https://mirel.example/pack";
            centre.upsertLocal (pinned);
            auto update = local ("upd", "update", "Mirel Studio 2.4.0 is ready", "Faster start and a clearer tuner.", now - 90);
            update.ctaLabel = TRANS ("Update now");
            update.ctaAction = "start_update";
            update.linkLabel = TRANS ("See what's new");
            update.linkAction = "open_update";
            centre.upsertLocal (update);
            centre.upsertLocal (local ("acc", "account", "Your studio profile was saved", nullptr, now - 4000));
            centre.upsertLocal (local ("read", "maintenance", "Service maintenance on Sunday", "Sign-in may pause for ten minutes.", now - 90000));
            centre.upsertLocal (local ("gone", "info", "Welcome to Mirel Studio", nullptr, now - 300000));
            centre.markRead ("read");
            centre.dismissItem ("gone");
        }
        anchor = { 390, 10, 36, 32 };
        panel = std::make_unique<NotificationPanel> (lf, centre, [now] { return now; });
        panel->showAt (*this, anchor, true);
        if (filled)
        {
            // "See all", so the dismissed row shows too.
            const auto p = panel->getFooterBounds().getCentre().toFloat();
            const auto t = juce::Time::getCurrentTime();
            panel->mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, {}, 1.0f, 0.0f,
                                                0.0f, 0.0f, 0.0f, panel.get(), panel.get(), t, p, t, 1, false));
        }
    }

    ~PanelFrame() override { panel.reset(); }

    NotificationCenter centre;
    std::unique_ptr<NotificationPanel> panel;
};

class UpdatePopoverFrame : public PopoverFrame
{
public:
    UpdatePopoverFrame (const gallery::Context& ctx, bool highlights) : PopoverFrame (ctx.lookAndFeel, 400, 360)
    {
        anchor = { 40, 10, 70, 32 };
        popover = std::make_unique<UpdatePopover> (lf);
        popover->info.version = "2.4.0";
        popover->info.currentVersion = "2.3.1";
        popover->info.sizeBytes = 25480000;
        if (highlights)
            popover->info.highlights = { "Faster start and a clearer tuner.",
                                         "Karaoke lyrics follow the song's tempo changes without drifting.",
                                         "Fixed a crash when the microphone was unplugged." };
        else
            popover->info.sizeBytes = 0;
        popover->showAt (*this, anchor, false);
    }

    ~UpdatePopoverFrame() override { popover.reset(); }

    std::unique_ptr<UpdatePopover> popover;
};

// The dialog drawn inside the page (not as a window of its own).
class DialogFrame : public juce::Component
{
public:
    DialogFrame (const gallery::Context& ctx, int state, bool has, bool mandatory, const juce::String& notes)
        : lf (ctx.lookAndFeel)
    {
        useScratchFolders();
        manager = std::make_unique<UpdateManager>();
        if (has)
        {
            auto* o = new juce::DynamicObject();
            o->setProperty ("latest_version", "9.4.0");
            o->setProperty ("published_date", "2026-12-01");
            o->setProperty ("is_mandatory", mandatory);
            o->setProperty ("release_notes", notes);
            manager->applyManifest (juce::var (o), false);
        }
        manager->state = state;
        manager->downloadProgress = 0.42f;
        manager->downloadSpeedMiBps = 3.4;
        dialog = std::make_unique<UpdateModal> (*manager);
        dialog->relayout(); // reads the notes
        const int h = dialog->preferredHeight ({ 0, 0, 1920, 1080 });
        setSize (520, h + 20);
        dialog->setBounds (10, 10, 500, h);
        dialog->setVisible (true);
        dialog->relayout();
        addAndMakeVisible (*dialog);
        if (state == UpdateManager::DownloadFailed)
            StudioToast::show (StudioToast::failure, TRANS ("Couldn't download automatically"),
                               TRANS ("Couldn't download the installer automatically. Press %button% to download it yourself.")
                                   .replace ("%button%", "\"" + TRANS ("View on GitHub") + "\""),
                               600000, dialog.get());
    }

    ~DialogFrame() override
    {
        dialog.reset();
        manager.reset();
    }

    void paint (juce::Graphics& g) override { g.fillAll (lf.palette.windowBgTop); }

    ModernLookAndFeel& lf;
    std::unique_ptr<UpdateManager> manager;
    std::unique_ptr<UpdateModal> dialog;
};

const char* const releaseNotes =
    "## Highlights\n- Faster start on older computers\n- A clearer tuner display\n"
    "## Fixes\n1. No crash when the microphone is unplugged\n2. Karaoke lyrics stay in time\n"
    "See [the full list](https://example.org) for everything else.";
} // namespace

MIREL_GALLERY_PAGE ("notifications/panel", 460, 620)
{
    return std::make_unique<PanelFrame> (ctx, true);
}

MIREL_GALLERY_PAGE ("notifications/panel-empty", 460, 320)
{
    return std::make_unique<PanelFrame> (ctx, false);
}

MIREL_GALLERY_PAGE ("update/popover", 400, 260)
{
    return std::make_unique<UpdatePopoverFrame> (ctx, false);
}

MIREL_GALLERY_PAGE ("update/popover-highlights", 400, 360)
{
    return std::make_unique<UpdatePopoverFrame> (ctx, true);
}

MIREL_GALLERY_PAGE ("update/dialog-checking", 520, 302)
{
    return std::make_unique<DialogFrame> (ctx, UpdateManager::Checking, false, false, "");
}

MIREL_GALLERY_PAGE ("update/dialog-not-checked", 520, 302)
{
    return std::make_unique<DialogFrame> (ctx, UpdateManager::CheckFailed, false, false, "");
}

MIREL_GALLERY_PAGE ("update/dialog-uptodate", 520, 302)
{
    return std::make_unique<DialogFrame> (ctx, UpdateManager::UpToDate, false, false, "");
}

MIREL_GALLERY_PAGE ("update/dialog-available", 520, 380)
{
    return std::make_unique<DialogFrame> (ctx, UpdateManager::UpdateAvailable, true, false, releaseNotes);
}

MIREL_GALLERY_PAGE ("update/dialog-required", 520, 380)
{
    return std::make_unique<DialogFrame> (ctx, UpdateManager::UpdateAvailable, true, true, releaseNotes);
}

MIREL_GALLERY_PAGE ("update/dialog-downloading", 520, 296)
{
    return std::make_unique<DialogFrame> (ctx, UpdateManager::Downloading, true, false, releaseNotes);
}

MIREL_GALLERY_PAGE ("update/dialog-downloaded", 520, 296)
{
    return std::make_unique<DialogFrame> (ctx, UpdateManager::Downloaded, true, false, releaseNotes);
}

MIREL_GALLERY_PAGE ("update/dialog-failed", 520, 380)
{
    return std::make_unique<DialogFrame> (ctx, UpdateManager::DownloadFailed, true, false, releaseNotes);
}
