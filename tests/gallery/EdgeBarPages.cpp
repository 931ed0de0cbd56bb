// Gallery pages of the edge bar: lying and upright, with and without names, at two sizes, with
// the Rec button idle, recording and just saved, and the highlight at its peak.

#include "Gallery.h"

#include "PluginProcessor.h"
#include "quick/EdgeBarSettings.h"
#include "quick/QuickActions.h"
#include "quick/ui/EdgeBar.h"
#include "quick/ui/EdgeBarDropGuide.h"
#include "quick/ui/EdgeBarFlyout.h"

namespace
{
// The settings of one picture, written by position in the page lists: { true, 1, 2, false } is a
// Medium bar with names, just after a take was saved, without highlight.
struct Variant
{
    bool labels;
    int size;        // 0 Small, 1 Medium
    int rec;         // 0 idle, 1 recording, 2 just saved
    bool highlight;  // at its peak
};

// Pictures of one bar in several states, drawn side by side (lying) or next to each other (upright).
class EdgeBarsPage : public juce::Component
{
public:
    // Takes all pictures here from a single bar that is changed between shots and dropped at the
    // end; paint() only lays out the finished images. The bar refers to the processor member,
    // which is built before this body runs.
    EdgeBarsPage (ModernLookAndFeel& lf, bool vertical, std::vector<Variant> variants) : vertical (vertical)
    {
        auto bar = std::make_unique<EdgeBar> (processor, lf);
        const double now = 1.0e7;
        // The clock stands still, so the deadlines set below keep the same distance from now in
        // each picture.
        bar->clock = [now] { return now; };
        juce::Array<juce::Displays::Display> displays;
        juce::Displays::Display d;
        // A fixed single display keeps the layout independent of the screens of the machine that
        // runs the gallery.
        d.totalArea = d.userArea = { 0, 0, 1920, 1080 };
        d.isMain = true;
        displays.add (d);
        bar->listDisplays = [displays] { return displays; };

        auto& state = processor.parameters.state;
        state.setProperty ("edgeBarEdge", vertical ? "right" : "bottom", nullptr);
        if (auto* quick = processor.quickActions.get())
        {
            quick->setToggle (QuickActions::Reverb, false);
            quick->setToggle (QuickActions::Music, false);
        }
        for (const auto& v : variants)
        {
            // Each turn writes all the fields of its variant, including the "off" values, because
            // the bar and processor still hold the state of the previous picture.
            state.setProperty ("edgeBarLabels", v.labels, nullptr);
            state.setProperty ("edgeBarSize", v.size, nullptr);
            processor.recorder.sampleRate = 48000.0;
            // 65 seconds at 48 kHz is 3,120,000 samples, a recording time of 1:05.
            processor.recorder.samplesWritten = (juce::int64) 65 * 48000;
            processor.recorder.recording = v.rec == 1;
            // A deadline of 0 lies far before the frozen time and so counts as over; 3000 ms ahead
            // keeps the saved state current.
            bar->takeSavedUntil = v.rec == 2 ? now + 3000.0 : 0.0;
            bar->highlightUntil = v.highlight ? now + 1200.0 : 0.0;
            // The new labels and size have to be laid out before the snapshot reads the bounds.
            // The timer callback is called by hand because the message loop doesn't run between
            // the shots in this constructor.
            bar->relayout();
            bar->timerCallback();
            pictures.push_back (bar->createComponentSnapshot (bar->getLocalBounds(), true, 1.0f));
        }
        // Clears the pretended recording and lets the bar notice it before the bar and, later, the
        // processor are destroyed.
        processor.recorder.recording = false;
        bar->timerCallback();
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0xFF59606B));
        // Runs along x for upright bars and along y for lying ones. Two lying pictures 60 high are
        // drawn at y = 16 and y = 96.
        int pos = 16;
        for (const auto& picture : pictures)
        {
            if (vertical)
            {
                g.drawImageAt (picture, pos, 16);
                pos += picture.getWidth() + 24;
            }
            else
            {
                g.drawImageAt (picture, 16, pos);
                pos += picture.getHeight() + 20;
            }
        }
    }

private:
    LarimonAudioProcessor processor;
    bool vertical;
    std::vector<juce::Image> pictures;
};
} // namespace

MIREL_GALLERY_PAGE ("edgebar/horizontal", 980, 330)
{
    return std::make_unique<EdgeBarsPage> (ctx.lookAndFeel, false,
                                           std::vector<Variant> { { false, 1, 0, false },
                                                                  { true, 1, 2, false },
                                                                  { false, 0, 1, false },
                                                                  { true, 0, 0, true } });
}

MIREL_GALLERY_PAGE ("edgebar/vertical", 440, 720)
{
    return std::make_unique<EdgeBarsPage> (ctx.lookAndFeel, true,
                                           std::vector<Variant> { { false, 1, 0, false },
                                                                  { true, 1, 2, false },
                                                                  { false, 0, 1, false },
                                                                  { true, 0, 0, true } });
}

// The bar's flyouts and its drop guide, each drawn at its size on a grey desktop.
namespace
{
std::vector<PresetPicker::Entry> galleryPresets()
{
    static const char* const names[] = { "Warm ballad", "Bright pop", "Bolero night", "Clean talk", "Stadium rock",
                                         "Soft acoustic", "Deep radio voice with a long smooth tail", "Jazz club",
                                         "Dance floor", "Lullaby", "Cải lương stage", "Quan họ duet", "Chèo court",
                                         "Church hall", "Small room", "Karaoke classic", "Live stream",
                                         "Rap booth", "Podcast", "Choir", "Opera house", "Folk guitar",
                                         "Night drive", "Big band", "Whisper", "Robot", "Telephone", "Megaphone",
                                         "My evening mix", "My duet with Lan" };
    std::vector<PresetPicker::Entry> list;
    // The count must match the names array, as the loop reads names[i] without a check of its own.
    for (int i = 0; i < 30; ++i)
    {
        PresetPicker::Entry e;
        // Gives 5 entries in group 0, 17 in group 1 and 8 in group 4. The indices run from 1 to 22
        // and then from 1023 to 1030, so the last group's numbers stay clear of the others.
        e.group = i < 5 ? 0 : i < 22 ? 1 : 4;
        e.index = i < 22 ? i + 1 : 1001 + i;
        // Some names hold Vietnamese letters, so the bytes have to be read as UTF-8.
        e.name = juce::String::fromUTF8 (names[i]);
        list.push_back (e);
    }
    return list;
}

juce::Array<juce::Displays::Display> galleryDisplays()
{
    juce::Array<juce::Displays::Display> displays;
    juce::Displays::Display d;
    // The user area equals the total area, so no strip is held back for a taskbar or dock.
    d.totalArea = d.userArea = { 0, 0, 1920, 1080 };
    d.isMain = true;
    displays.add (d);
    return displays;
}

// One value per picture. MusicChangeUp is the one shot with the bar on the bottom edge; the others
// have it on the right.
enum class Shot { MusicChange, MusicChangeUp, Mic, Karaoke, Preset, Pad, RecRunning, RecSaved, Grip, Logo, Guide };

class EdgeBarFlyoutsPage : public juce::Component
{
public:
    EdgeBarFlyoutsPage (ModernLookAndFeel& lf, std::vector<Shot> shots)
    {
        for (auto shot : shots)
            pictures.push_back (take (lf, shot));
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0xFF59606B));
        int x = 16;
        for (const auto& picture : pictures)
        {
            g.drawImageAt (picture, x, 16);
            x += picture.getWidth() + 16;
        }
    }

private:
    // Builds a new processor and bar for each shot, so nothing carries over from the one before,
    // and returns an image that doesn't need either of them.
    juce::Image take (ModernLookAndFeel& lf, Shot shot)
    {
        LarimonAudioProcessor processor;
        auto& state = processor.parameters.state;
        const bool up = shot == Shot::MusicChangeUp;
        state.setProperty ("edgeBarEdge", up ? "bottom" : "right", nullptr);
        auto bar = std::make_unique<EdgeBar> (processor, lf);
        double now = 1.0e7;
        // Captured by reference, unlike in EdgeBarsPage, so that moving now forward below also
        // moves the bar's time.
        bar->clock = [&now] { return now; };
        bar->listDisplays = [] { return galleryDisplays(); };
        // A pointer outside the display and a button that is never down keep the real mouse from
        // changing the picture.
        bar->pointerPosition = [] { return juce::Point<int> (-100, -100); };
        bar->isMouseButtonDown = [] { return false; };
        bar->getPresets = [] { return galleryPresets(); };
        int currentPreset = 3;
        bar->getCurrentPreset = [&currentPreset] { return currentPreset; };
        // Writes to the same variable that getCurrentPreset reads, so a preset applied through the
        // bar becomes the current one.
        bar->onApplyPreset = [&currentPreset] (int index) { currentPreset = index; };
        bar->isKaraokeOpen = [] { return true; };
        bar->relayout();
        bar->placeOnScreen();
        auto* quick = processor.quickActions.get();
        // Cuts the pads down to eight at most; a shorter list stays as it is.
        if (quick != nullptr)
            while (quick->pads.size() > 8)
                quick->pads.pop_back();
        QuickActions::setParameterValue (processor.parameters, "MUSIC_VOLUME", 80.0f);

        int code = edgebar::Music;
        switch (shot)
        {
            case Shot::MusicChange:
            case Shot::MusicChangeUp:
                // Hovers over Music, lets 400 ms pass, then turns the wheel and ends the change.
                // code stays Music, so the check further down opens that flyout only if these
                // steps have not left it open.
                bar->setHoverItem (edgebar::Music);
                now += 400.0;
                bar->wheelOverButton (edgebar::Music, -0.9f, false, false, false, now);
                bar->endLevelChange();
                break;
            case Shot::Mic: code = edgebar::Mic; break;
            case Shot::Karaoke: code = edgebar::Karaoke; break;
            case Shot::Preset: code = edgebar::Preset; break;
            case Shot::Pad: code = edgebar::Pad; break;
            case Shot::RecRunning:
            case Shot::RecSaved:
                code = edgebar::Rec;
                processor.recorder.sampleRate = 48000.0;
                // 3725 seconds is 1:02:05, a time that needs an hours part.
                processor.recorder.samplesWritten = (juce::int64) 3725 * 48000;
                processor.recorder.recording = shot == Shot::RecRunning;
                bar->takeSavedUntil = shot == Shot::RecSaved ? now + 3000.0 : 0.0;
                bar->timerCallback();
                break;
            case Shot::Grip: code = EdgeBar::gripCode; break;
            case Shot::Logo: code = EdgeBar::logoCode; break;
            case Shot::Guide: break;
        }

        juce::Image picture;
        if (shot == Shot::Guide)
        {
            // The drop point (1900, 500) is 20 px from the right edge of the 1920-wide display.
            // Bar and guide are separate components, so their snapshots are joined in one image.
            bar->setTopLeftPosition (1740, 240);
            bar->updateDropGuide ({ 1900, 500 });
            auto* guide = bar->getDropGuide();
            const auto barShot = bar->createComponentSnapshot (bar->getLocalBounds(), true, 1.0f);
            const auto guideShot = guide->createComponentSnapshot (guide->getLocalBounds(), true, 1.0f);
            // Screen positions become image positions by subtracting the corner of the union: with
            // the guide at x = 1700 and the bar at 1740, they are drawn at 0 and 40. The bar is
            // drawn second and lies on top.
            const auto area = guide->getBounds().getUnion (bar->getBounds());
            picture = juce::Image (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
            juce::Graphics g (picture);
            g.drawImageAt (guideShot, guide->getX() - area.getX(), guide->getY() - area.getY());
            g.drawImageAt (barShot, bar->getX() - area.getX(), bar->getY() - area.getY());
        }
        else
        {
            if (shot == Shot::Preset)
                bar->clickButton (edgebar::Preset);
            else if (bar->getFlyoutCode() != code)
                bar->openFlyout (code);
            if (shot == Shot::Preset)
                bar->choosePreset (5);
            auto* flyout = bar->getFlyout();
            // The snapshot comes before closeFlyout(), while the flyout is still there to be
            // drawn.
            picture = flyout->createComponentSnapshot (flyout->getLocalBounds(), true, 1.0f);
            bar->closeFlyout();
        }
        processor.recorder.recording = false;
        // The bar's callbacks refer to now and currentPreset, which were declared after it and
        // would be destroyed first. Dropping the bar here means it never outlives them.
        bar.reset();
        return picture;
    }

    std::vector<juce::Image> pictures;
};
} // namespace

MIREL_GALLERY_PAGE ("edgebar/flyouts", 1140, 250)
{
    return std::make_unique<EdgeBarFlyoutsPage> (ctx.lookAndFeel,
                                                 std::vector<Shot> { Shot::MusicChange, Shot::MusicChangeUp, Shot::Mic, Shot::Karaoke });
}

MIREL_GALLERY_PAGE ("edgebar/flyout-lists", 1140, 500)
{
    return std::make_unique<EdgeBarFlyoutsPage> (ctx.lookAndFeel, std::vector<Shot> { Shot::Preset, Shot::Pad, Shot::RecRunning, Shot::RecSaved });
}

MIREL_GALLERY_PAGE ("edgebar/flyout-hints", 900, 620)
{
    return std::make_unique<EdgeBarFlyoutsPage> (ctx.lookAndFeel, std::vector<Shot> { Shot::Grip, Shot::Logo, Shot::Guide });
}
