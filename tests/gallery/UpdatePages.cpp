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
    // A static local, so the folder is made on the first call and shared by all later dialogs of
    // the same run.
    static const juce::File scratch = [] {
        // createTempFile only picks an unused name and creates nothing, hence the createDirectory
        // call after it.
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
    // The look and feel is kept by reference and must outlive the frame. The size is set here, so
    // a derived constructor can already place its popover against a frame with real bounds.
    PopoverFrame (ModernLookAndFeel& l, int w, int h) : lf (l) { setSize (w, h); }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (lf.palette.windowBgTop);
        g.setColour (lf.palette.sidebarBg);
        // The header is 52 high. Both derived frames put their button at y = 10 with a height of
        // 32, so it ends at 42, inside the strip.
        g.fillRect (0, 0, getWidth(), 52);
        g.setColour (lf.palette.comboBg);
        g.fillRoundedRectangle (anchor.toFloat(), 8.0f);
    }

    ModernLookAndFeel& lf;
    // Empty until a derived constructor sets it. That has to happen before showAt, which gets the
    // same rectangle that paint draws as the button.
    juce::Rectangle<int> anchor;
};

// A fixture text as the service sends it in the page's language (UTF-8).
juce::String inLanguage (bool english, const char* en, const char* vi)
{
    // fromUTF8 is needed because juce::String's plain char constructor is meant for ASCII and
    // would not decode the Vietnamese bytes.
    return juce::String::fromUTF8 (english ? en : vi);
}

// Fills in what all the panel's rows share. createdAt is in seconds, as the centre's clock is, and
// the pin, button and link fields keep the Item's defaults unless the caller sets them afterwards.
NotificationCenter::Item local (const juce::String& id, const juce::String& icon, const juce::String& title,
                                const juce::String& body, juce::int64 createdAt)
{
    NotificationCenter::Item i;
    i.id = id;
    i.icon = icon;
    i.title = title;
    i.body = body;
    i.createdAt = createdAt;
    return i;
}

class PanelFrame : public PopoverFrame
{
public:
    // The centre gets an empty juce::File, so no path to a file on disk, and a clock frozen at
    // ctx.now. A row's age then depends on the context and not on when the picture is taken.
    PanelFrame (const gallery::Context& ctx, bool filled) : PopoverFrame (ctx.lookAndFeel, 460, 620),
        centre (juce::File(), [now = ctx.now.toMilliseconds() / 1000] { return now; })
    {
        // Milliseconds to seconds, the unit of the offsets below: 7200 is two hours ago, 90000 is
        // 25 hours and 300000 about three and a half days.
        const auto now = ctx.now.toMilliseconds() / 1000;
        if (filled)
        {
            const bool en = ctx.english;
            auto pinned = local ("pin", "gift", inLanguage (en, "Free voice pack this week", "G\xc3\xb3i gi\xe1\xbb\x8dng mi\xe1\xbb\x85n ph\xc3\xad tu\xe1\xba\xa7n n\xc3\xa0y"),
                                 inLanguage (en, "Twelve new voices for singers.", "M\xc6\xb0\xe1\xbb\x9di hai gi\xe1\xbb\x8dng m\xe1\xbb\x9bi cho ca s\xc4\xa9."), now - 7200);
            // The extra fields are filled in before upsertLocal, since that call is what hands the
            // item to the centre.
            pinned.pinned = true;
            pinned.ctaLabel = inLanguage (en, "Open", "M\xe1\xbb\x9f");
            pinned.ctaAction = "open_url";
            pinned.ctaUrl = "https://mirel.example/pack";
            centre.upsertLocal (pinned);
            auto update = local ("upd", "update", inLanguage (en, "Mirel Studio 2.4.0 is ready", "Mirel Studio 2.4.0 \xc4\x91\xc3\xa3 s\xe1\xba\xb5n s\xc3\xa0ng"),
                                 inLanguage (en, "Faster start and a clearer tuner.", "Kh\xe1\xbb\x9fi \xc4\x91\xe1\xbb\x99ng nhanh h\xc6\xa1n, Tune d\xe1\xbb\x85 xem h\xc6\xa1n."), now - 90);
            // The button and link labels are the app's own texts and go through TRANS, while the
            // title and body stand for text from the service and go through inLanguage.
            update.ctaLabel = TRANS ("Update now");
            update.ctaAction = "start_update";
            update.linkLabel = TRANS ("See what's new");
            update.linkAction = "open_update";
            centre.upsertLocal (update);
            // A hex escape takes in every hex digit that follows it, so the literal is cut where
            // the next letter is one of a to f: without the cut, \xa7 followed by "a" would be
            // read as a single, too large escape.
            centre.upsertLocal (local ("acc", "account", inLanguage (en, "Your studio profile was saved", "H\xe1\xbb\x93 s\xc6\xa1 ph\xc3\xb2ng thu c\xe1\xbb\xa7" "a b\xe1\xba\xa1n \xc4\x91\xc3\xa3 \xc4\x91\xc6\xb0\xe1\xbb\xa3" "c l\xc6\xb0u"), {}, now - 4000));
            centre.upsertLocal (local ("read", "maintenance", inLanguage (en, "Service maintenance on Sunday", "B\xe1\xba\xa3o tr\xc3\xac d\xe1\xbb\x8b" "ch v\xe1\xbb\xa5 v\xc3\xa0o Ch\xe1\xbb\xa7 nh\xe1\xba\xadt"),
                                       inLanguage (en, "Sign-in may pause for ten minutes.", "\xc4\x90\xc4\x83ng nh\xe1\xba\xadp c\xc3\xb3 th\xe1\xbb\x83 t\xe1\xba\xa1m d\xe1\xbb\xabng m\xc6\xb0\xe1\xbb\x9di ph\xc3\xbat."), now - 90000));
            centre.upsertLocal (local ("gone", "info", inLanguage (en, "Welcome to Mirel Studio", "Ch\xc3\xa0o m\xe1\xbb\xabng \xc4\x91\xe1\xba\xbfn Mirel Studio"), {}, now - 300000));
            // Both calls find their item by id, so they come after the upserts and must use the
            // same ids.
            centre.markRead ("read");
            centre.dismissItem ("gone");
        }
        anchor = { 390, 10, 36, 32 };
        // The panel gets the same frozen time as the centre, so the two agree on how old a row is.
        panel = std::make_unique<NotificationPanel> (lf, centre, [now] { return now; });
        panel->showAt (*this, anchor, true);
        // Without items there is no dismissed row to reveal, so the empty page gets no click.
        if (filled)
        {
            // "See all", so the dismissed row shows too.
            const auto p = panel->getFooterBounds().getCentre().toFloat();
            const auto t = juce::Time::getCurrentTime();
            // The click is made by hand and passed straight to the panel's handler. The point is
            // in the panel's own coordinates, as the panel is the event's component, and press
            // position and time equal the current ones: one click, no drag. It has to follow
            // showAt, because the footer's bounds are read from the panel as shown.
            panel->mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), p, {}, 1.0f, 0.0f,
                                                0.0f, 0.0f, 0.0f, panel.get(), panel.get(), t, p, t, 1, false));
        }
    }

    // The panel was built on the centre and shown inside this frame, so it is destroyed while both
    // still exist.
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
        // The release details are written straight into the popover's info, so all of them must be
        // in place before showAt.
        popover->info.version = "2.4.0";
        popover->info.currentVersion = "2.3.1";
        popover->info.sizeBytes = 25480000;
        // Without highlights the size set above goes back to 0 as well, so that page shows a
        // release with neither.
        if (highlights)
            popover->info.highlights = {
                inLanguage (ctx.english, "Faster start and a clearer tuner.",
                            "Kh\xe1\xbb\x9fi \xc4\x91\xe1\xbb\x99ng nhanh h\xc6\xa1n, Tune d\xe1\xbb\x85 xem h\xc6\xa1n."),
                inLanguage (ctx.english, "Karaoke lyrics follow the song's tempo changes without drifting.",
                            "L\xe1\xbb\x9di karaoke theo k\xe1\xbb\x8bp khi b\xc3\xa0i h\xc3\xa1t \xc4\x91\xe1\xbb\x95i nh\xe1\xbb\x8bp, kh\xc3\xb4ng b\xe1\xbb\x8b l\xe1\xbb\x87" "ch."),
                inLanguage (ctx.english, "Fixed a crash when the microphone was unplugged.",
                            "S\xe1\xbb\xad" "a l\xe1\xbb\x97i v\xc4\x83ng khi r\xc3\xbat micro.") };
        else
            popover->info.sizeBytes = 0;
        popover->showAt (*this, anchor, false);
    }

    // Takes the popover down before the base class and the anchor it was shown at are gone.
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
        // Must run before the manager is constructed, so that any folder it looks up from the
        // environment is already the scratch one.
        useScratchFolders();
        manager = std::make_unique<UpdateManager>();
        // Without a manifest the manager is told of no release. The checking, not-checked and
        // up-to-date pages use it this way, and their notes argument is then ignored.
        if (has)
        {
            auto* o = new juce::DynamicObject();
            o->setProperty ("latest_version", "9.4.0");
            o->setProperty ("published_date", "2026-12-01");
            o->setProperty ("is_mandatory", mandatory);
            o->setProperty ("release_notes", notes);
            manager->applyManifest (juce::var (o), false);
        }
        // Assigned after applyManifest, so the state the page asks for replaces whatever state the
        // manifest led to.
        manager->state = state;
        // A finished download has its whole bar.
        manager->downloadProgress = state == UpdateManager::Downloaded ? 1.0f : 0.42f;
        // Set in every state, like the progress. Together they give the downloading page fixed
        // figures, with no transfer running.
        manager->downloadSpeedMiBps = 3.4;
        dialog = std::make_unique<UpdateModal> (*manager);
        dialog->relayout(); // reads the notes
        // The height depends on the notes, so they are read first. The fixed 1920 by 1080 area
        // keeps it independent of the screen of the machine that draws the page.
        const int h = dialog->preferredHeight ({ 0, 0, 1920, 1080 });
        // Leaves a margin of 10 on each side: 500 + 20 is the width of 520, and the height is h +
        // 20 in the same way.
        setSize (520, h + 20);
        dialog->setBounds (10, 10, 500, h);
        dialog->setVisible (true);
        // The first relayout ran before the dialog had bounds, so the layout is done again at the
        // final size.
        dialog->relayout();
        addAndMakeVisible (*dialog);
        // The toast is given the dialog as its last argument, so it comes after the dialog has
        // been sized and added. The button's label is translated on its own and put in place of
        // %button%, which lets each language set it where its sentence needs it.
        if (state == UpdateManager::DownloadFailed)
            StudioToast::show (StudioToast::failure, TRANS ("Couldn't download automatically"),
                               TRANS ("Couldn't download the installer automatically. Press %button% to download it yourself.")
                                   .replace ("%button%", "\"" + TRANS ("View on GitHub") + "\""),
                               600000, dialog.get());
    }

    ~DialogFrame() override
    {
        // The dialog was built on the manager, so it has to go first.
        dialog.reset();
        manager.reset();
    }

    void paint (juce::Graphics& g) override { g.fillAll (lf.palette.windowBgTop); }

    ModernLookAndFeel& lf;
    std::unique_ptr<UpdateManager> manager;
    std::unique_ptr<UpdateModal> dialog;
};

// The release notes as the release page gives them, in the page's language.
juce::String releaseNotes (bool english)
{
    // Both languages have the same structure: two headings, a bulleted list, a numbered list and a
    // closing line with a link. Keep them alike, so that each language exercises the same kinds of
    // markup and the pages stay comparable.
    return inLanguage (english,
                       "## Highlights\n- Faster start on older computers\n- A clearer tuner display\n"
                       "## Fixes\n1. No crash when the microphone is unplugged\n2. Karaoke lyrics stay in time\n"
                       "See [the full list](https://example.org) for everything else.",
                       "## \xc4\x90i\xe1\xbb\x83m n\xe1\xbb\x95i b\xe1\xba\xadt\n- Kh\xe1\xbb\x9fi \xc4\x91\xe1\xbb\x99ng nhanh h\xc6\xa1n tr\xc3\xaan m\xc3\xa1y c\xc5\xa9\n- Tune d\xe1\xbb\x85 xem h\xc6\xa1n\n## S\xe1\xbb\xad" "a l\xe1\xbb\x97i\n1. Kh\xc3\xb4ng c\xc3\xb2n v\xc4\x83ng khi r\xc3\xbat micro\n2. L\xe1\xbb\x9di karaoke lu\xc3\xb4n kh\xe1\xbb\x9bp nh\xe1\xbb\x8bp\nXem [danh s\xc3\xa1" "ch \xc4\x91\xe1\xba\xa7y \xc4\x91\xe1\xbb\xa7](https://example.org) cho m\xe1\xbb\x8di thay \xc4\x91\xe1\xbb\x95i kh\xc3\xa1" "c.");
}
} // namespace

MIREL_GALLERY_PAGE ("notifications/panel", 460, 620)
{
    return std::make_unique<PanelFrame> (ctx, true);
}

MIREL_GALLERY_PAGE ("notifications/panel-empty", 460, 320)
{
    // PanelFrame gives itself a height of 620 in both cases; the smaller height of this page is
    // set only here, in the registration.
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
    return std::make_unique<DialogFrame> (ctx, UpdateManager::UpdateAvailable, true, false, releaseNotes (ctx.english));
}

MIREL_GALLERY_PAGE ("update/dialog-required", 520, 380)
{
    // Differs from the available page only in the manifest's is_mandatory value.
    return std::make_unique<DialogFrame> (ctx, UpdateManager::UpdateAvailable, true, true, releaseNotes (ctx.english));
}

MIREL_GALLERY_PAGE ("update/dialog-downloading", 520, 296)
{
    return std::make_unique<DialogFrame> (ctx, UpdateManager::Downloading, true, false, releaseNotes (ctx.english));
}

MIREL_GALLERY_PAGE ("update/dialog-downloaded", 520, 296)
{
    // The one state that gets a progress of 1; the other dialog pages carry 0.42, whether or not
    // their state has a use for it.
    return std::make_unique<DialogFrame> (ctx, UpdateManager::Downloaded, true, false, releaseNotes (ctx.english));
}

MIREL_GALLERY_PAGE ("update/dialog-failed", 520, 380)
{
    // The only page whose state also raises the toast over the dialog.
    return std::make_unique<DialogFrame> (ctx, UpdateManager::DownloadFailed, true, false, releaseNotes (ctx.english));
}
