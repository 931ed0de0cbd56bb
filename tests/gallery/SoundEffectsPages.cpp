// Gallery pages of the sound effects window and its pads panel, drawn inside the page.

#include "Gallery.h"

#include "PluginProcessor.h"
#include "quick/QuickActions.h"
#include "sfx/PkLibrary.h"
#include "sfx/ui/SoundEffectsPanel.h"
#include "sfx/ui/SoundEffectsWindow.h"
#include "ui/StudioModal.h"

#include "support/MenuWindows.h"
#include "support/SyntheticMouse.h"

#include <functional>

namespace
{
// The window on the default pads, on a tab, with the states the setup gives them.
class WindowPage : public juce::Component
{
public:
    // Brings the quick actions to a known state first, lets the setup change it, and only then
    // builds the window, so the first layout already sees the final pads and tab.
    WindowPage (ModernLookAndFeel& lf, int tab, std::function<void (LarimonAudioProcessor&)> setup = {})
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        processor = std::make_unique<LarimonAudioProcessor>();
        // With the timer stopped, its callback cannot change the hand-set states while the page
        // turns the message loop.
        processor->stopTimer();
        auto& quick = *processor->quickActions;
        quick.globalHotkeys = false;
        quick.restoreDefaultPads();
        // Emptied after the pads are restored, so the failed slots shown are the ones the setup
        // inserts.
        quick.failedSlots.clear();
        // The tab is kept in the quick actions, not in the window, so it can be chosen before the
        // window is made.
        quick.fxTab = tab;
        // Comes after the defaults because setups such as padStates reach pads by index and would
        // otherwise have their changes overwritten.
        if (setup)
            setup (*processor);
        // Made before the window, which takes a reference to it, and anchored to this page.
        modal = std::make_unique<StudioModal> (lf);
        modal->anchor = this;
        window = std::make_unique<SoundEffectsWindow> (*processor, lf, *modal);
        addAndMakeVisible (*window);
    }

    // Menus and the dialog go first, then the message loop runs for 20 ms so that their
    // asynchronous endings arrive while the window still exists. The modal and the processor
    // follow as members, in reverse order of declaration.
    ~WindowPage() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        modal->close();
        gallery::runMessageLoopFor (20);
        window.reset();
    }

    void resized() override { window->setBounds (getLocalBounds()); }

    SoundEffectsPanel& panel() { return window->getContent(); }
    // The library belongs to the processor's quick actions, so the reference lasts as long as this
    // page.
    PkLibrary& library() { return processor->quickActions->getLibrary(); }
    StudioModal& getModal() { return *modal; }

private:
    std::unique_ptr<LarimonAudioProcessor> processor;
    std::unique_ptr<StudioModal> modal;
    std::unique_ptr<SoundEffectsWindow> window;
};

// One pad playing, one missing, one loading, one whose hotkey failed, and a file pad.
void padStates (LarimonAudioProcessor& processor)
{
    // Needs at least seven default pads, since indexes up to 6 are written without a check.
    auto& quick = *processor.quickActions;
    // A stored progress of 0.4 stands for a sound 40 % played; no audio has to run for it.
    processor.sfxEngine.slotProgress[1].store (0.4f);
    quick.pads[2].missing = true;
    quick.pads[3].loading = true;
    // Failed hotkeys are kept by slot number, not by pad index, so pad 4 is entered as
    // firstPadSlot + 4, whereas the pads themselves are indexed directly.
    quick.failedSlots.insert (QuickActions::firstPadSlot + 4);
    quick.pads[5].gain = 0.5f;
    quick.pads[6].name = "Win with a very long name that does not fit";
    // The path is only put together; no file is made for it, and the missing flag is set by hand.
    // Appended last, so the indexes used above stay as they were.
    QuickActions::Pad file;
    file.source = QuickActions::soundsFolder().getChildFile ("Intro sting.wav").getFullPathName();
    file.missing = true;
    quick.pads.push_back (file);
}

// The library's own state: two new sounds, a pinned one, a hidden one; one sound previewing.
void libraryStates (LarimonAudioProcessor& processor)
{
    auto& library = processor.quickActions->getLibrary();
    library.pin ("cuoi-ha-he");
    library.moveToTop ("cuoi-ha-he");
    library.hide ("open");
    // The two lines belong together: entry 0 of the preview ids names the sound, and the slot at
    // firstPreviewSlot carries its progress, here 55 %.
    processor.quickActions->previewIds[0] = "vo-tay";
    processor.sfxEngine.slotProgress[QuickActions::firstPreviewSlot].store (0.55f);
}

// The state file the library reads when it is made: four sounds marked new, two in view.
void markNew()
{
    // Has to run before the processor is made, or the library has already read its state. The
    // folder may not exist yet, and the text replaces whatever an earlier page left there.
    const auto file = pkLibraryFolder().getChildFile ("state.xml");
    file.getParentDirectory().createDirectory();
    file.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PkLibrary><New>cuoi-d-ong,cuoi-4,tat,wow</New></PkLibrary>");
}

// A web server on 127.0.0.1 that answers one request with the first `sent` bytes of a body of
// `length` and then holds the connection until it goes: a download stopped at a fixed point.
class StalledDownload : private juce::Thread
{
public:
    // Port 0 lets the system pick a free port, so the address is known only after this has run.
    // Without a listening socket no thread is started.
    StalledDownload (int bodyLength, int bytesSent) : juce::Thread ("stalled download"), length (bodyLength), sent (bytesSent)
    {
        if (listener.createListener (0, "127.0.0.1"))
            startThread();
    }

    // The order matters: the flag is set first, then closing the listener ends a wait for a
    // connection that has no time limit of its own, and run() then sees the flag and leaves. The
    // last call waits without limit for the thread, so the members it uses outlive it.
    ~StalledDownload() override
    {
        signalThreadShouldExit();
        listener.close();
        stopThread (-1);
    }

    // Asks the listener for the port the system picked; the catalogue's pack keys are meant to
    // follow the trailing slash.
    juce::String baseUrl() const { return "http://127.0.0.1:" + juce::String (listener.getBoundPort()) + "/m/"; }

private:
    // Serves a single connection in three stages: read the request's headers, send the reply with
    // its shortened body, then keep the socket open until the object goes.
    void run() override
    {
        std::unique_ptr<juce::StreamingSocket> client (listener.waitForNextConnection());
        // Null means that the wait ended without a client. The flag is checked as well, so that a
        // connection arriving during shutdown is not served.
        if (client == nullptr || threadShouldExit())
            return;
        juce::MemoryBlock request;
        char buffer[1024];
        // An empty line ends the headers of an HTTP request. The text is gathered across reads
        // because that line may arrive split between two of them.
        while (! threadShouldExit() && ! request.toString().contains ("\r\n\r\n"))
        {
            // Waits in steps of 50 ms, so the exit flag is noticed soon even if the client sends
            // nothing.
            if (client->waitUntilReady (true, 50) != 1)
                continue;
            const int n = client->read (buffer, (int) sizeof (buffer), false);
            if (n <= 0)
                return;
            request.append (buffer, (size_t) n);
        }
        // Announces the full length although fewer bytes follow, so the client goes on waiting and
        // measures its progress against the whole: 1008000 of 2400000 bytes is 42 %.
        const auto head = "HTTP/1.1 200 OK\r\nContent-Type: application/zip\r\nContent-Length: " + juce::String (length) + "\r\n\r\n";
        std::vector<char> reply (head.toRawUTF8(), head.toRawUTF8() + head.getNumBytesAsUTF8());
        // The body is zeros, not a real archive. That is enough, as the download does not reach
        // the point of being unpacked.
        reply.resize (reply.size() + (size_t) sent, 0);
        for (size_t done = 0; done < reply.size() && ! threadShouldExit();)
        {
            // A send may take only part of it.
            if (client->waitUntilReady (false, 50) != 1)
                continue;
            const int n = client->write (reply.data() + done, (int) (reply.size() - done));
            if (n <= 0)
                return;
            done += (size_t) n;
        }
        // Returning here would destroy the client socket and close the connection, which would end
        // the download instead of leaving it stalled.
        while (! threadShouldExit())
            wait (50);
    }

    juce::StreamingSocket listener;
    const int length, sent;
};

// Says what the picture is taken of: the page itself, the open popup menu, or the page's modal
// dialog.
enum class Capture { none, menu, modal };

// A window on a tab whose panel, once shown, gets the action; the picture takes in the popup
// menu or the modal dialog that opened.
gallery::Page shownPage (ModernLookAndFeel& lf, int tab, std::function<void (LarimonAudioProcessor&)> setup,
                         std::function<void (SoundEffectsPanel&)> action, Capture capture)
{
    // The result owns the page, and the callbacks keep a plain pointer to it, so they may be
    // called only while the result's page exists.
    auto page = std::make_unique<WindowPage> (lf, tab, std::move (setup));
    auto* raw = page.get();
    gallery::Page result (std::move (page));
    result.afterShown = [raw, action] {
        // Menus open at the pointer, as after a click near the page's top left.
        juce::Desktop::setMousePosition (raw->localPointToGlobal (juce::Point<int> (40, 80)));
        // Gives the pointer's move time to be handled before the action opens something at its
        // position.
        gallery::runMessageLoopFor (20);
        action (raw->panel());
    };
    // With Capture::none the capture callback stays unset.
    if (capture == Capture::menu)
        result.capture = [] { return mireltest::openMenuWindow(); };
    else if (capture == Capture::modal)
        result.capture = [raw] {
            // Looked up when the picture is taken, after the action has run; null if no dialog is
            // showing by then.
            return raw->getModal().isVisible() ? static_cast<juce::Component*> (&raw->getModal()) : nullptr;
        };
    return result;
}

gallery::Page openedPage (ModernLookAndFeel& lf, int tab, std::function<void (LarimonAudioProcessor&)> setup,
                          std::function<void (SoundEffectsPanel&)> open, bool menu)
{
    return shownPage (lf, tab, std::move (setup), std::move (open), menu ? Capture::menu : Capture::modal);
}

// The Library tab with the library's states, the panel then handled by the action.
gallery::Page libraryPage (ModernLookAndFeel& lf, std::function<void (SoundEffectsPanel&)> action)
{
    // The window page makes the processor and with it the library, so the state file must be
    // written before shownPage is called.
    markNew();
    return shownPage (lf, SoundEffectsPanel::libraryTab, libraryStates, std::move (action), Capture::none);
}

// Hovers a point of the panel's content.
void hoverContent (SoundEffectsPanel& panel, juce::Point<int> contentPoint)
{
    // The point counts from the content area's corner, but mouseMove takes panel coordinates. With
    // the area at (0, 90), the content point (1, 1) becomes (1, 91).
    const auto area = panel.getContentArea();
    panel.mouseMove (mireltest::mouseEventAt (panel, contentPoint.x + area.getX(), contentPoint.y + area.getY()));
}

void sixteenPads (LarimonAudioProcessor& processor)
{
    auto& quick = *processor.quickActions;
    // Fills up whatever the defaults left free. The loop ends only because each call adds a pad,
    // even though the sound is the same one every time.
    while ((int) quick.pads.size() < QuickActions::maxPads)
        quick.addLibraryPad ("wow");
}

void noFilePads (LarimonAudioProcessor& processor)
{
    auto& quick = *processor.quickActions;
    // Keeps the first three default pads. The pages that show an empty list of own sounds rely on
    // none of these being a file pad.
    quick.pads.resize (3);
}

// The panel's library takes the catalogue (UTF-8 JSON), then a download of the group runs to its end.
void downloadToTheEnd (SoundEffectsPanel& panel, const char* catalogue, const char* group)
{
    // The action is handed only the panel, so the page and its library are found through the
    // panel's parents.
    auto* page = panel.findParentComponentOfClass<WindowPage>();
    if (page == nullptr)
        return;
    auto& library = page->library();
    // Must come before the download, which looks for the group in the catalogue. The text is read
    // as UTF-8 because the names contain letters beyond ASCII.
    library.parseCatalog (juce::JSON::parse (juce::String::fromUTF8 (catalogue)));
    library.downloadGroup (group);
    // Waits 250 turns of 20 ms, about five seconds, and turns the message loop meanwhile so that
    // posted messages are handled. When the time runs out the page shows the state reached so far.
    for (int i = 0; i < 250 && library.isDownloading (group); ++i)
        gallery::runMessageLoopFor (20);
    // Lays the rows out again from the state the library has now, so the picture does not show the
    // old groups.
    panel.updateLayout();
}
} // namespace

MIREL_GALLERY_PAGE ("sfx/window", 640, 430)
{
    return std::make_unique<WindowPage> (ctx.lookAndFeel, SoundEffectsPanel::padsTab, padStates);
}

// The header without its subtitle, the tabs without labels but the selected one.
MIREL_GALLERY_PAGE ("sfx/window-narrow", 300, 260)
{
    return std::make_unique<WindowPage> (ctx.lookAndFeel, SoundEffectsPanel::padsTab, padStates);
}

// Pads as one column of rows.
MIREL_GALLERY_PAGE ("sfx/window-single-column", 260, 420)
{
    return std::make_unique<WindowPage> (ctx.lookAndFeel, SoundEffectsPanel::padsTab, padStates);
}

MIREL_GALLERY_PAGE ("sfx/my-sounds-empty", 640, 300)
{
    return std::make_unique<WindowPage> (ctx.lookAndFeel, SoundEffectsPanel::mySoundsTab, noFilePads);
}

MIREL_GALLERY_PAGE ("sfx/my-sounds-empty-narrow", 340, 300)
{
    return std::make_unique<WindowPage> (ctx.lookAndFeel, SoundEffectsPanel::mySoundsTab, noFilePads);
}

MIREL_GALLERY_PAGE ("sfx/manage", 640, 430)
{
    return std::make_unique<WindowPage> (ctx.lookAndFeel, SoundEffectsPanel::manageTab, padStates);
}

// Sixteen pads: "Add from computer" dimmed, no Add tile.
MIREL_GALLERY_PAGE ("sfx/manage-full", 640, 430)
{
    return std::make_unique<WindowPage> (ctx.lookAndFeel, SoundEffectsPanel::manageTab, sixteenPads);
}

MIREL_GALLERY_PAGE ("sfx/manage-compact", 420, 430)
{
    return std::make_unique<WindowPage> (ctx.lookAndFeel, SoundEffectsPanel::manageTab, padStates);
}

MIREL_GALLERY_PAGE ("sfx/library", 640, 430)
{
    // Hovers the third row, so the library must lay out at least three.
    return libraryPage (ctx.lookAndFeel, [] (SoundEffectsPanel& panel) { hoverContent (panel, panel.getLibraryRowRects()[2].getCentre()); });
}

MIREL_GALLERY_PAGE ("sfx/library-single-column", 260, 430)
{
    return libraryPage (ctx.lookAndFeel, [] (SoundEffectsPanel& panel) {
        const auto tile = panel.getLibraryRowRects()[3];
        // Points 12 pixels inside the tile's right edge rather than at its middle, so the hover
        // falls on the tile's right end.
        hoverContent (panel, { tile.getRight() - 12, tile.getCentreY() });
    });
}

MIREL_GALLERY_PAGE ("sfx/pad-menu", 640, 600)
{
    // Pad 5 is the one padStates sets to half gain, so the menu opens on a pad whose level is not
    // the default.
    return openedPage (ctx.lookAndFeel, SoundEffectsPanel::padsTab, padStates, [] (SoundEffectsPanel& p) { p.showPadMenu (5); }, true);
}

MIREL_GALLERY_PAGE ("sfx/sound-menu", 640, 600)
{
    return openedPage (ctx.lookAndFeel, SoundEffectsPanel::libraryTab, libraryStates,
                       [] (SoundEffectsPanel& p) { p.showSoundMenu ("tat"); }, true);
}

MIREL_GALLERY_PAGE ("sfx/group-menu", 640, 600)
{
    return openedPage (ctx.lookAndFeel, SoundEffectsPanel::libraryTab, libraryStates,
                       [] (SoundEffectsPanel& p) { p.showGroupMenu (1); }, true);
}

MIREL_GALLERY_PAGE ("sfx/add-sound-menu", 640, 600)
{
    // An empty setup is skipped, which leaves the plain default pads.
    return openedPage (ctx.lookAndFeel, SoundEffectsPanel::padsTab, {}, [] (SoundEffectsPanel& p) { p.showAddSoundMenu(); }, true);
}

MIREL_GALLERY_PAGE ("sfx/library-chooser", 640, 600)
{
    return openedPage (ctx.lookAndFeel, SoundEffectsPanel::padsTab, {},
                       [] (SoundEffectsPanel& p) { p.showLibraryChooser (TRANS ("Add sound"), "wow", {}); }, true);
}

MIREL_GALLERY_PAGE ("sfx/shortcut-options", 640, 600)
{
    return openedPage (ctx.lookAndFeel, SoundEffectsPanel::manageTab, {}, [] (SoundEffectsPanel& p) { p.showShortcutOptions(); }, true);
}

MIREL_GALLERY_PAGE ("sfx/restore-defaults", 640, 600)
{
    return openedPage (ctx.lookAndFeel, SoundEffectsPanel::manageTab, {}, [] (SoundEffectsPanel& p) { p.confirmRestoreDefaults(); }, true);
}

MIREL_GALLERY_PAGE ("sfx/remove-pad", 640, 600)
{
    return openedPage (ctx.lookAndFeel, SoundEffectsPanel::manageTab, {}, [] (SoundEffectsPanel& p) { p.confirmRemovePad (2); }, true);
}

MIREL_GALLERY_PAGE ("sfx/load-error", 640, 430)
{
    return openedPage (ctx.lookAndFeel, SoundEffectsPanel::padsTab, {}, [] (SoundEffectsPanel& p) {
        juce::String error; // the decoder's own text
        // Loading a path that does not exist fills in the error text; the loaded sample itself is
        // not wanted and is dropped.
        SfxEngine::loadSampleFile (juce::File ("/nonexistent/broken take.wav"), error, 60.0);
        p.showLoadError (TRANS ("Could not load the sound"), "broken take.wav\n" + error);
    }, false);
}

MIREL_GALLERY_PAGE ("sfx/rename", 640, 430)
{
    return openedPage (ctx.lookAndFeel, SoundEffectsPanel::padsTab, {}, [] (SoundEffectsPanel& p) { p.showRenameBox (1); }, false);
}

MIREL_GALLERY_PAGE ("sfx/shortcut-capture", 640, 430)
{
    return openedPage (ctx.lookAndFeel, SoundEffectsPanel::padsTab, {}, [] (SoundEffectsPanel& p) {
        // The callback accepts whatever key it is given. It is only handed over here, as the page
        // presses no key.
        p.showShortcutCapture (TRANS ("Stop all sounds"), [] (const juce::KeyPress&) { return true; });
    }, false);
}

// Scrolled to the groups still to download: dimmed tiles, download buttons, new sounds.
MIREL_GALLERY_PAGE ("sfx/library-downloads", 640, 430)
{
    return libraryPage (ctx.lookAndFeel, [] (SoundEffectsPanel& panel) {
        const auto& groups = panel.getLibraryGroups();
        // The scroll aims at the second group's header; with fewer groups the page stays at the
        // top.
        if (groups.size() < 2)
            return;
        juce::MouseWheelDetails wheel {};
        // A negative delta scrolls down. With the header at y = 550 it is -(550 - 110) / 220 = -2.
        // The braces above set the other wheel fields to zero.
        wheel.deltaY = -(float) (groups[1].header.getY() - 110) / 220.0f;
        const auto centre = panel.getContentArea().getCentre();
        panel.mouseWheelMove (mireltest::mouseEventAt (panel, centre.x, centre.y), wheel);
        // Moves the hover to the content's corner, away from the centre where the wheel event took
        // place.
        hoverContent (panel, { 1, 1 });
    });
}

// A group whose download failed: its text under the header. Its packs come from a closed port.
MIREL_GALLERY_PAGE ("sfx/library-download-error", 640, 430)
{
    return libraryPage (ctx.lookAndFeel, [] (SoundEffectsPanel& panel) {
        // Both music sounds sit in the one pack, so its failure concerns the whole group. The
        // other group is marked as embedded and names no pack.
        downloadToTheEnd (panel,
            "{\"version\":1792661390,\"baseUrl\":\"http://127.0.0.1:9/m/\",\"groups\":["
            "{\"id\":\"music\",\"name\":\"PK music\"},{\"id\":\"sfx\",\"name\":\"Sound effects\",\"embedded\":true}],"
            "\"packs\":[{\"id\":\"p\",\"group\":\"music\",\"key\":\"k.zip\",\"sha256\":\"00\",\"bytes\":2400000,"
            "\"items\":[\"auxima\",\"drama\"]}],"
            "\"items\":[{\"id\":\"auxima\",\"name\":\"AUXIMA\",\"group\":\"music\",\"pack\":\"p\",\"sha256\":\"00\",\"seconds\":12},"
            "{\"id\":\"drama\",\"name\":\"DRAMA\",\"group\":\"music\",\"pack\":\"p\",\"sha256\":\"00\",\"seconds\":7},"
            "{\"id\":\"vo-tay\",\"name\":\"V\u1ede TAY\",\"group\":\"sfx\",\"seconds\":2}]}", "music");
    });
}

// A group downloading: its button at "Cancel 42%" with the progress behind it. Its pack stops
// coming at 42 %.
MIREL_GALLERY_PAGE ("sfx/library-download-running", 640, 430)
{
    // Also written into the catalogue below, so that the size listed there and the length the
    // server announces agree.
    const int packBytes = 2400000;
    // Multiplied before it is divided, since 42 / 100 alone is 0 in whole numbers; 2400000 * 42
    // still fits an int. The pointer is shared because the action is copied into std::function,
    // and it keeps the server alive as long as that action.
    auto server = std::make_shared<StalledDownload> (packBytes, packBytes * 42 / 100);
    auto page = libraryPage (ctx.lookAndFeel, [server, packBytes] (SoundEffectsPanel& panel) {
        auto* window = panel.findParentComponentOfClass<WindowPage>();
        if (window == nullptr)
            return;
        auto& library = window->library();
        library.parseCatalog (juce::JSON::parse (juce::String::fromUTF8 (
            ("{\"version\":1792661390,\"baseUrl\":\"" + server->baseUrl() + "\",\"groups\":["
             "{\"id\":\"music\",\"name\":\"PK music\"},{\"id\":\"sfx\",\"name\":\"Sound effects\",\"embedded\":true}],"
             "\"packs\":[{\"id\":\"p\",\"group\":\"music\",\"key\":\"k.zip\",\"sha256\":\"00\",\"bytes\":" + juce::String (packBytes) + ","
             "\"items\":[\"auxima\",\"drama\",\"funny\"]}],"
             "\"items\":[{\"id\":\"auxima\",\"name\":\"AUXIMA\",\"group\":\"music\",\"pack\":\"p\",\"sha256\":\"00\",\"seconds\":12},"
             "{\"id\":\"drama\",\"name\":\"DRAMA\",\"group\":\"music\",\"pack\":\"p\",\"sha256\":\"00\",\"seconds\":7},"
             "{\"id\":\"funny\",\"name\":\"FUNNY\",\"group\":\"music\",\"pack\":\"p\",\"sha256\":\"00\",\"seconds\":5},"
             "{\"id\":\"vo-tay\",\"name\":\"V\u1ede TAY\",\"group\":\"sfx\",\"seconds\":2}]}").toRawUTF8())));
        library.downloadGroup ("music");
        // This download does not finish, so the loop watches its progress instead. The bound lies
        // just under 0.42 because the server sends no more than that share and a float may fall
        // slightly short of it.
        for (int i = 0; i < 250 && library.downloadProgress ("music") < 0.419f; ++i)
            gallery::runMessageLoopFor (20);
        panel.updateLayout();
    });
    return page;
}

// A group of one sound with a pack under 0.1 MB ("1 sound", the size in kB), and a group whose
// pack the catalogue lists too large: damaged on the server, no download button.
MIREL_GALLERY_PAGE ("sfx/library-small-and-damaged", 640, 430)
{
    return libraryPage (ctx.lookAndFeel, [] (SoundEffectsPanel& panel) {
        // The download is asked for the group with the oversized pack; the small group is only
        // listed. Its 900000000000 bytes are more than a 32-bit integer can hold.
        downloadToTheEnd (panel,
            "{\"version\":1792661390,\"baseUrl\":\"http://127.0.0.1:9/m/\",\"groups\":["
            "{\"id\":\"music\",\"name\":\"PK music\"},{\"id\":\"meme\",\"name\":\"Memes & quotes\"},"
            "{\"id\":\"sfx\",\"name\":\"Sound effects\",\"embedded\":true}],"
            "\"packs\":[{\"id\":\"p\",\"group\":\"music\",\"key\":\"k.zip\",\"sha256\":\"00\",\"bytes\":45000,\"items\":[\"auxima\"]},"
            "{\"id\":\"q\",\"group\":\"meme\",\"key\":\"q.zip\",\"sha256\":\"00\",\"bytes\":900000000000,\"items\":[\"yeah\",\"lalala\"]}],"
            "\"items\":[{\"id\":\"auxima\",\"name\":\"AUXIMA\",\"group\":\"music\",\"pack\":\"p\",\"sha256\":\"00\",\"seconds\":12},"
            "{\"id\":\"yeah\",\"name\":\"YEAH\",\"group\":\"meme\",\"pack\":\"q\",\"sha256\":\"00\",\"seconds\":3},"
            "{\"id\":\"lalala\",\"name\":\"LALALA\",\"group\":\"meme\",\"pack\":\"q\",\"sha256\":\"00\",\"seconds\":4},"
            "{\"id\":\"vo-tay\",\"name\":\"V\u1ede TAY\",\"group\":\"sfx\",\"seconds\":2}]}", "meme");
    });
}
