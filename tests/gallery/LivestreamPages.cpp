// Gallery pages of the Livestream page: the loading panel, the page on each tab (the screens are
// placeholders for now) at 1240 px with the first-time chips and at 800 px without them, the strip
// with a hovered tab and a hovered detach button, the page in its own window, and the live preview
// waiting for a picture and with a fixed picture and a live badge.
#include "Gallery.h"

#include "PluginProcessor.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/TempFolder.h"
#include "ui/live/LivePage.h"
#include "ui/live/LivePreview.h"
#include "ui/live/LiveWindow.h"
#include "ui/live/LoadingPanel.h"

namespace
{
// A processor and a live studio context over a data folder of the page's own; the engine never starts.
class LiveHolder : public juce::Component
{
public:
    // Creates just the processor. The page is made separately by makePage(), so that a derived
    // page can use the processor with contexts of its own.
    explicit LiveHolder (ModernLookAndFeel& lookAndFeel) : lf (lookAndFeel)
    {
        // Read by the AudioProcessor constructor, so it has to be set before the next line.
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        processor = std::make_unique<LarimonAudioProcessor>();
        processor->stopTimer();
    }

    ~LiveHolder() override
    {
        // Window, page and processor go in this order because the page holds a reference to the
        // processor it was built with.
        window.reset();
        page.reset();
        processor.reset();
    }

    // Creates the page and keeps it; the caller gets a reference and decides whether to add it as
    // a child. A second call would destroy the first page and leave earlier references dangling.
    mrlive::LivePage& makePage()
    {
        mrlive::LiveContext::Options options;
        options.startEngine = false;
        page = std::make_unique<mrlive::LivePage> (*processor, lf, options);
        page->createViews();
        return *page;
    }

    void paint (juce::Graphics& g) override { g.fillAll (lf.palette.windowBgTop); }
    void resized() override
    {
        // The page may not exist, as in the previews page, or may have another parent, as when it
        // sits in its own window. In both cases its bounds are not this component's business.
        if (page != nullptr && page->getParentComponent() == this)
            page->setBounds (getLocalBounds());
    }

    ModernLookAndFeel& lf;
    mireltest::ScopedTempFolder folder { "mirel-gallery-live" };
    mireltest::ScopedEnvironmentVariable data { "MIREL_CAMERA_DATA", folder.folder.getChildFile ("Camera").getFullPathName() };
    std::unique_ptr<LarimonAudioProcessor> processor;
    std::unique_ptr<mrlive::LivePage> page;
    std::unique_ptr<mrlive::LiveWindow> window;
};

// Shows the page on one tab. The hovered item is written directly instead of moving a mouse, and
// -1 stands for none. The reference p stays valid on return, since the holder is handed over by
// pointer.
gallery::Page pageOnTab (const gallery::Context& ctx, mrlive::Screen screen, int hovered = -1)
{
    auto holder = std::make_unique<LiveHolder> (ctx.lookAndFeel);
    auto& p = holder->makePage();
    holder->addAndMakeVisible (p);
    p.showScreen (screen);
    p.hoveredItem = hovered;
    return holder;
}

class LoadingPage : public juce::Component
{
public:
    explicit LoadingPage (ModernLookAndFeel& lf) : panel (lf)
    {
        // A fixed angle, so the panel is drawn the same way each time.
        panel.angle = 1.0f;
        addAndMakeVisible (panel);
    }
    void resized() override { panel.setBounds (getLocalBounds()); }

private:
    mrlive::LoadingPanel panel;
};

// A fixed picture: a gradient sky over a stage floor with a figure in the middle.
juce::Image fixedPicture (int w, int h)
{
    // The software image type keeps the pixels in ordinary memory instead of the platform's native
    // image type.
    juce::Image image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    // The gradient reaches its second colour at 0.7 of the height, where the floor begins. The sky
    // is painted over the full picture first and the floor then covers the lower part.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff3a2a78), 0.0f, 0.0f, juce::Colour (0xffe0709a), 0.0f,
                                             (float) h * 0.7f, false));
    g.fillRect (0, 0, w, h);
    g.setColour (juce::Colour (0xff1d1630));
    g.fillRect (0, (int) ((float) h * 0.7f), w, h);
    g.setColour (juce::Colour (0xfff3d2b0));
    // The radius follows the shorter side, so the figure keeps its shape in portrait and
    // landscape. At 123 by 220 it is 123 * 0.12, about 14.8.
    const float r = (float) juce::jmin (w, h) * 0.12f;
    g.fillEllipse ((float) w / 2 - r, (float) h * 0.35f - r, r * 2, r * 2);
    g.setColour (juce::Colour (0xff2f6fd0));
    // The body is 3.2 radii wide and starts 1.6 to the left of the middle, which centres it. It
    // begins 0.2 radii below the head and is as tall as the picture, so it runs out at the bottom.
    g.fillRoundedRectangle ((float) w / 2 - r * 1.6f, (float) h * 0.35f + r * 1.2f, r * 3.2f, (float) h, r * 0.6f);
    return image;
}

// Previews side by side: portrait waiting, portrait with a picture and a live badge, landscape
// with a picture and a live badge.
class PreviewsPage : public LiveHolder
{
public:
    explicit PreviewsPage (ModernLookAndFeel& lookAndFeel) : LiveHolder (lookAndFeel)
    {
        mrlive::LiveContext::Options options;
        options.startEngine = false;
        // Two contexts, because the orientation belongs to the active scene of a context and both
        // orientations are shown at once. They share the holder's processor.
        portrait = std::make_unique<mrlive::LiveContext> (*processor, lf, options);
        landscape = std::make_unique<mrlive::LiveContext> (*processor, lf, options);
        portrait->activeSceneRef().landscape = 0;
        landscape->activeSceneRef().landscape = 1;
        for (int i = 0; i < 3; ++i)
        {
            // The first two previews use the portrait context and the third the landscape one.
            // emplace_back returns the stored pointer, which is dereferenced right away.
            auto& p = *previews.emplace_back (std::make_unique<mrlive::LivePreview> (i < 2 ? *portrait : *landscape, 220));
            addAndMakeVisible (p);
        }
        // An empty image stands for a picture that hasn't arrived, which gives the waiting state.
        previews[0]->picture = [] (int) { return juce::Image(); };
        // The size is taken as the height: 220 gives 123 by 220, with the fraction dropped. The
        // landscape preview below turns the ratio round, and 220 gives 391 by 220.
        previews[1]->picture = [] (int size) { return fixedPicture (size * 9 / 16, size); };
        previews[1]->badgeText = TRANS ("Live");
        previews[1]->badgeLive = true;
        previews[2]->picture = [] (int size) { return fixedPicture (size * 16 / 9, size); };
        previews[2]->badgeText = TRANS ("Live");
        previews[2]->badgeLive = true;
    }

    ~PreviewsPage() override
    {
        // The previews refer to the contexts, so they go first. The processor is still there,
        // because the base class destructor runs after this one.
        previews.clear();
        landscape.reset();
        portrait.reset();
    }

    void paint (juce::Graphics& g) override { g.fillAll (lf.palette.cardBgTop); }

    void resized() override
    {
        // Both portrait previews have the same width, so one height serves for both.
        const int portraitHeight = previews[0]->getPreferredHeight (220);
        previews[0]->setBounds (16, 16, 220, portraitHeight);
        previews[1]->setBounds (252, 16, 220, portraitHeight);
        // The gaps are 16: the second preview starts at 16 + 220 + 16 = 252 and this one at 252 +
        // 220 + 16 = 488. It ends at 788, which leaves 16 to the page's edge at 804.
        previews[2]->setBounds (488, 16, 300, previews[2]->getPreferredHeight (300));
    }

    std::unique_ptr<mrlive::LiveContext> portrait, landscape;
    std::vector<std::unique_ptr<mrlive::LivePreview>> previews;
};
} // namespace

MIREL_GALLERY_PAGE ("livestream/loading", 260, 100) { return std::make_unique<LoadingPage> (ctx.lookAndFeel); }

MIREL_GALLERY_PAGE ("livestream/page-scenes", 1240, 820) { return pageOnTab (ctx, mrlive::Screen::scenes); }
MIREL_GALLERY_PAGE ("livestream/page-edit", 1240, 820) { return pageOnTab (ctx, mrlive::Screen::edit); }
MIREL_GALLERY_PAGE ("livestream/page-mask", 1240, 820) { return pageOnTab (ctx, mrlive::Screen::mask); }
MIREL_GALLERY_PAGE ("livestream/page-go-live", 1240, 820) { return pageOnTab (ctx, mrlive::Screen::output); }
MIREL_GALLERY_PAGE ("livestream/page-stage", 1240, 820) { return pageOnTab (ctx, mrlive::Screen::stage); }
MIREL_GALLERY_PAGE ("livestream/page-800", 800, 600) { return pageOnTab (ctx, mrlive::Screen::edit); }
MIREL_GALLERY_PAGE ("livestream/page-760", 760, 600) { return pageOnTab (ctx, mrlive::Screen::edit); }

MIREL_GALLERY_PAGE ("livestream/strip-hover-tab", 1240, 120) { return pageOnTab (ctx, mrlive::Screen::edit, 3); }
MIREL_GALLERY_PAGE ("livestream/strip-hover-chip", 1240, 120) { return pageOnTab (ctx, mrlive::Screen::edit, 11); }
MIREL_GALLERY_PAGE ("livestream/strip-hover-detach", 1240, 120)
{
    // Uses the page's own constant for the detach button, where the two pages above pass plain
    // item numbers.
    return pageOnTab (ctx, mrlive::Screen::edit, mrlive::LivePage::detachItem);
}

MIREL_GALLERY_PAGE ("livestream/window", 1040, 680)
{
    auto holder = std::make_unique<LiveHolder> (ctx.lookAndFeel);
    auto* h = holder.get();
    auto& p = h->makePage();
    // Written before the page is detached, so the saved bounds are in place when the window is
    // made.
    p.context->state.windowBounds = "0 0 1000 640";
    gallery::Page page (std::move (holder));
    // The page isn't added to the holder here; it is moved into its own window once the gallery
    // page is shown, and the tab is chosen after that.
    page.afterShown = [h] {
        h->page->detachToWindow();
        h->page->showScreen (mrlive::Screen::scenes);
    };
    // This is the window held by the LivePage, not the holder's member of the same name. It is
    // looked up when the picture is taken, since it doesn't exist before detachToWindow() has run.
    // The cast gives the lambda the general component type to return.
    page.capture = [h] { return (juce::Component*) h->page->window.get(); };
    return page;
}

MIREL_GALLERY_PAGE ("livestream/previews", 804, 423) { return std::make_unique<PreviewsPage> (ctx.lookAndFeel); }
