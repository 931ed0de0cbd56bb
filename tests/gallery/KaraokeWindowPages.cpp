// Gallery pages of the karaoke window: its title bar at rest, with the close button hovered, in a
// narrow window that hides the status pill and with each route status; the whole window with its
// content, in full screen, and with the close confirmation over it.

#include "Gallery.h"

#include "PluginProcessor.h"
#include "karaoke/PageFeed.h"
#include "karaoke/ui/KaraokeContent.h"
#include "karaoke/ui/KaraokeWindow.h"
#include "support/SyntheticMouse.h"

namespace
{
std::unique_ptr<LarimonAudioProcessor> makeProcessor()
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    auto p = std::make_unique<LarimonAudioProcessor>();
    p->stopTimer();
    return p;
}

std::unique_ptr<KaraokeWindow::Content> pictureContent (LarimonAudioProcessor& p, ModernLookAndFeel& lf)
{
    KaraokeWindow::Content::Options o;
    o.withWebView = false;
    return std::make_unique<KaraokeWindow::Content> (p, lf, o);
}

// Title bars stacked: each a window without content whose status pill shows one route status.
class TitleBarsPage : public juce::Component
{
public:
    explicit TitleBarsPage (ModernLookAndFeel& lf) : processor (makeProcessor())
    {
        const struct
        {
            bool ad, feeding, direct;
            const char* tap;
            int width;
            bool hoverClose;
        } rows[] = {
            { false, true, false, "running", 1280, false },  // at rest: the song from the page
            { false, true, false, "running", 1280, true },   // close hovered
            { false, true, false, "running", 620, false },   // narrow: the status pill gives way
            { true, false, false, "running", 1280, false },  // an ad
            { true, true, false, "running", 1280, false },   // an ad, muted
            { false, false, false, "suspended", 1280, false }, // the page waits for a click
            { false, false, true, "running", 1280, false },  // system audio straight to the headphones
            { false, false, false, "running", 1280, false }, // system audio through the program
        };
        int y = 0;
        for (const auto& r : rows)
        {
            auto& w = *windows.emplace_back (std::make_unique<KaraokeWindow> (
                *processor, lf, [] (LarimonAudioProcessor&, ModernLookAndFeel&) { return nullptr; }));
            processor->controls.karaokeActive = r.feeding;
            processor->blockStatus.transposeApplies = ! r.direct;
            karaoke::PageFeed feed (*processor);
            auto* report = new juce::DynamicObject();
            report->setProperty ("ad", r.ad);
            report->setProperty ("tap", r.tap);
            feed.onPageState (juce::var (report));
            const auto status = feed.routeStatus();
            using C = karaoke::PageFeed::RouteColour;
            const auto& pal = lf.palette;
            w.getStatusPill().set (status.label,
                                   status.colour == C::amber ? pal.accentAmber : status.colour == C::muted ? pal.textMuted : pal.accentGreen,
                                   status.detail);
            w.setBounds (0, y, r.width, KaraokeWindow::titleHeight);
            if (r.hoverClose)
                w.mouseMove (mireltest::mouseAt (w, w.getButtonBounds (KaraokeWindow::close).getCentre()));
            addAndMakeVisible (w);
            y += KaraokeWindow::titleHeight + 8;
        }
        processor->controls.karaokeActive = false;
    }

    ~TitleBarsPage() override
    {
        windows.clear();
        processor.reset();
    }

private:
    std::unique_ptr<LarimonAudioProcessor> processor;
    std::vector<std::unique_ptr<KaraokeWindow>> windows;
};

// The whole window with its content, and the close confirmation over it when asked.
class WindowPage : public juce::Component
{
public:
    WindowPage (ModernLookAndFeel& lf, bool confirm) : processor (makeProcessor())
    {
        window = std::make_unique<KaraokeWindow> (*processor, lf, pictureContent);
        addAndMakeVisible (*window);
        if (confirm)
        {
            closeConfirm = std::make_unique<KaraokeWindow::CloseConfirm> (lf, [] (bool) {});
            closeConfirm->roundedCorners = false;
            addAndMakeVisible (*closeConfirm);
        }
    }

    ~WindowPage() override
    {
        closeConfirm.reset();
        window.reset();
        processor.reset();
    }

    void resized() override
    {
        window->setBounds (getLocalBounds());
        if (closeConfirm != nullptr)
            closeConfirm->setBounds (getLocalBounds());
    }

private:
    std::unique_ptr<LarimonAudioProcessor> processor;
    std::unique_ptr<KaraokeWindow> window;
    std::unique_ptr<KaraokeWindow::CloseConfirm> closeConfirm;
};
// The window on the desktop in full screen (the button shows its leave icon and is lit).
class FullScreenPage : public juce::Component
{
public:
    explicit FullScreenPage (ModernLookAndFeel& lf) : processor (makeProcessor())
    {
        window = std::make_unique<KaraokeWindow> (*processor, lf, pictureContent);
    }

    ~FullScreenPage() override
    {
        if (juce::Desktop::getInstance().getKioskModeComponent() == window.get())
            juce::Desktop::getInstance().setKioskModeComponent (nullptr);
        window.reset();
        processor.reset();
    }

    void open()
    {
        window->showNear (nullptr);
        window->toggleFullScreen();
    }
    KaraokeWindow* getWindow() const { return window.get(); }

private:
    std::unique_ptr<LarimonAudioProcessor> processor;
    std::unique_ptr<KaraokeWindow> window;
};
} // namespace

MIREL_GALLERY_PAGE ("karaoke/window-full-screen", 1280, 800)
{
    auto page = std::make_unique<FullScreenPage> (ctx.lookAndFeel);
    auto* p = page.get();
    gallery::Page result (std::move (page));
    result.afterShown = [p] { p->open(); };
    result.capture = [p]() -> juce::Component* { return p->getWindow(); };
    return result;
}

MIREL_GALLERY_PAGE ("karaoke/window-titles", 1280, 8 * 46)
{
    return std::make_unique<TitleBarsPage> (ctx.lookAndFeel);
}

MIREL_GALLERY_PAGE ("karaoke/window", 1280, 800)
{
    return std::make_unique<WindowPage> (ctx.lookAndFeel, false);
}

MIREL_GALLERY_PAGE ("karaoke/close-confirm", 1280, 800)
{
    return std::make_unique<WindowPage> (ctx.lookAndFeel, true);
}
