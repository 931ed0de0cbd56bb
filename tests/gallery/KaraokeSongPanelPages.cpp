// Gallery pages of the karaoke song panel: without a video, a song with its key row, markers of
// every kind and the editor (while recording), a narrow panel, the collapsed bar wide and narrow,
// and the "Tracks per take" and add-marker menus.

#include "Gallery.h"

#include "MenuWindows.h"
#include "KaraokeContentRig.h"
#include "PluginProcessor.h"
#include "karaoke/ui/KaraokeContent.h"

#include <memory>
#include <vector>

namespace
{
// Stacks karaoke song panels, each frozen in a chosen state, and opens menus from a single panel.
// SongPanelPage turns each PanelCase into a PanelStrip, whose constructor writes the state
// straight into the content and processor of its own rig before the content becomes visible. The
// page then sets sizes from the case each strip keeps. The menu pages use one default strip, and
// their menu opens only from the callback that runs after the page is shown.
struct PanelCase
{
    int width = 1200;
    bool video = true, recording = false, collapsed = false;
    int selected = -1;          // the selected marker
    juce::Point<int> mouse { -1, -1 }; // the pointer in the content, (-1, -1) none
};

// One content without its web view and side panel, only as high as its song panel.
class PanelStrip : public juce::Component
{
public:
    PanelStrip (ModernLookAndFeel& lf, const PanelCase& c) : theCase (c)
    {
        rig.makeContent (lf);
        auto& k = rig.content;
        auto& proc = rig.processor;
        k->library.sideHidden = true;
        k->library.timelineCollapsed = c.collapsed;
        if (c.video)
        {
            const KaraokeLibrary::QueueEntry entry { "song1", juce::String::fromUTF8 ("Mưa Chiều Miền Trung - Karaoke Beat Tone Nữ"),
                                                     "Channel", 200.0 };
            // A reference, so the key, scale, transpose and markers set below land in the
            // library's own song entry.
            auto& song = k->library.songFor (entry);
            song.originalKey = 9;
            song.originalScale = 1;
            song.transpose = 3;
            song.markers = { { 12.0, 2, 40.0f }, { 30.0, 0, 2.0f }, { 64.0, 4, 20.0f }, { 96.0, 1, 3.0f },
                             { 120.0, 3, 4.0f }, { 150.0, 0, -1.0f } };
            k->pageVideoId = k->currentSongId = "song1";
            k->pageTitle = entry.title;
            k->songDuration = 200.0;
            // One second past the marker at 64.0, and equal to the 65 seconds of samples used for
            // a recording.
            k->songTime = 65.0;
            k->selectedMarker = c.selected;
        }
        if (c.recording)
        {
            proc->recorder.sampleRate = 48000.0;
            // 65 s at 48000 Hz is 3,120,000 samples; the cast comes first, so the product is
            // computed in 64 bits.
            proc->recorder.samplesWritten = (juce::int64) 65 * 48000;
            proc->recorder.recording = true;
        }
        proc->setRecordStems (11);
        addAndMakeVisible (*k);
    }

    ~PanelStrip() override
    {
        // Ends the posed recording before the content is released; the rig itself is destroyed
        // after this body.
        rig.processor->recorder.recording = false;
        rig.releaseContent();
    }

    void resized() override
    {
        rig.content->setBounds (getLocalBounds());
        rig.content->mousePos = theCase.mouse;
    }

    KaraokeWindow::Content& content() { return *rig.content; }

    const PanelCase theCase;
    mireltest::KaraokeContentRig rig;
};

class SongPanelPage : public juce::Component
{
public:
    SongPanelPage (ModernLookAndFeel& lf, std::vector<PanelCase> cases)
    {
        // Each strip is held by pointer, so its address stays valid as a child when the vector
        // grows.
        for (const auto& c : cases)
            addAndMakeVisible (*strips.emplace_back (std::make_unique<PanelStrip> (lf, c)));
    }

    void paint (juce::Graphics& g) override { g.fillAll (findColour (juce::ResizableWindow::backgroundColourId)); }

    void resized() override
    {
        int y = 0;
        for (auto& s : strips)
        {
            // Gives 78 pixels collapsed and 256 expanded. The page height of 4 * 256 + 2 * 78
            // rests on these sums and on allCases() having four expanded and two collapsed cases,
            // so change them together.
            const int h = (s->theCase.collapsed ? 58 : 236) + 20;
            s->setBounds (0, y, s->theCase.width, h);
            // setBounds calls resized only when the size changes, so the content is laid out
            // explicitly here; the strip's resized then puts the posed pointer back.
            s->content().resized();
            s->resized();
            y += h;
        }
    }

    std::vector<std::unique_ptr<PanelStrip>> strips;
};

std::vector<PanelCase> allCases()
{
    PanelCase none;
    none.video = false;
    PanelCase recording;
    recording.width = 1440;
    recording.recording = true;
    recording.selected = 2;
    recording.mouse = { 1390, 120 }; // over the marker track's right end
    PanelCase keyChange;
    keyChange.width = 1100;
    keyChange.selected = 1;
    PanelCase narrow;
    narrow.width = 720;
    PanelCase wide;
    wide.width = 1440;
    wide.collapsed = true;
    wide.recording = true;
    PanelCase tight;
    tight.width = 760;
    tight.collapsed = true;
    return { none, recording, keyChange, narrow, wide, tight };
}
// One panel and a menu opened from it once shown.
gallery::Page menuPage (const gallery::Context& ctx, std::function<void (KaraokeWindow::Content&)> open)
{
    auto page = std::make_unique<SongPanelPage> (ctx.lookAndFeel, std::vector<PanelCase> { PanelCase {} });
    // Taken before the move: the callback needs the page after its ownership has gone to the
    // result.
    auto* raw = page.get();
    gallery::Page result (std::move (page));
    result.afterShown = [raw, open] { open (raw->strips.front()->content()); };
    result.capture = [] { return mireltest::openMenuWindow(); };
    return result;
}
} // namespace

MIREL_GALLERY_PAGE ("karaoke/song-panel", 1440, 4 * 256 + 2 * 78)
{
    return std::make_unique<SongPanelPage> (ctx.lookAndFeel, allCases());
}

MIREL_GALLERY_PAGE ("karaoke/song-panel-tracks-menu", 1300, 300)
{
    return menuPage (ctx, [] (KaraokeWindow::Content& c) {
        for (auto& h : c.hotspots)
            if (h.bounds.getWidth() == 44 && c.songPanelBounds.contains (h.bounds))
            {
                c.tracksPerTakeMenu (h.bounds);
                return;
            }
    });
}

MIREL_GALLERY_PAGE ("karaoke/song-panel-add-menu", 1200, 340)
{
    return menuPage (ctx, [] (KaraokeWindow::Content& c) {
        const auto at = c.markerTrackBounds.getCentre();
        // Moves the real pointer to the centre of the marker track. The marker time comes from the
        // same point, so both agree.
        juce::Desktop::getInstance().getMainMouseSource().setScreenPosition (c.localPointToGlobal (at).toFloat());
        c.addMarkerMenu (c.timeAtX (at.x));
    });
}
