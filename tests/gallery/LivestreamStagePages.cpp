// Gallery pages of the Stage screen inside the Livestream page: a standard scene, a stage scene
// with three log entries (one without effect), the quality warning and the shortcut failure line,
// and corner editing over a fixed picture with a shot button's tooltip; wide and at the page's
// smallest width.
#include "Gallery.h"

#include "PluginProcessor.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/TempFolder.h"
#include "ui/live/LivePage.h"
#include "ui/live/StageView.h"

namespace
{
// Positions are fractions of the size, so the picture keeps its composition at any resolution.
// Sizes below 1 are raised to 1, which keeps the image valid.
juce::Image stagePicture (int w, int h)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (w, 1), juce::jmax (h, 1), true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xff141a3a), 0.0f, 0.0f, juce::Colour (0xff3b1d5c), 0.0f,
                                             (float) h, false));
    g.fillAll();
    g.setColour (juce::Colour (0xff2a8fd8));
    g.fillRect (juce::Rectangle<float> ((float) w * 0.2f, (float) h * 0.12f, (float) w * 0.6f, (float) h * 0.5f));
    g.setColour (juce::Colour (0xfff3d2b0));
    const float r = (float) h * 0.09f;
    g.fillEllipse ((float) w / 2 - r, (float) h * 0.3f - r, 2 * r, 2 * r);
    g.setColour (juce::Colour (0xff0d0d18));
    // The ellipses start at 0.04 of the width and step by 0.07, so the last (i = 13) starts at
    // 0.95 and may run past the right edge.
    for (int i = 0; i < 14; ++i)
        g.fillEllipse ((float) w * (0.04f + 0.07f * (float) i), (float) h * 0.78f, (float) h * 0.08f, (float) h * 0.08f);
    return image;
}

// Draws a tooltip as an ordinary child component, so it appears in the page without a mouse
// resting on a button.
class TooltipSample : public juce::Component
{
public:
    TooltipSample (ModernLookAndFeel& l, const juce::String& t) : lf (l), text (t)
    {
        // The 4000 x 4000 area leaves the text room, so its size does not depend on the page. Only
        // width and height are used; StagePage::resized sets the position.
        setSize (lf.getTooltipBounds (text, { 0, 0 }, { 0, 0, 4000, 4000 }).getWidth(),
                 lf.getTooltipBounds (text, { 0, 0 }, { 0, 0, 4000, 4000 }).getHeight());
        setInterceptsMouseClicks (false, false);
    }
    void paint (juce::Graphics& g) override { lf.drawTooltip (g, text, getWidth(), getHeight()); }

private:
    ModernLookAndFeel& lf;
    juce::String text;
};

// standard selects scene mode 0; the other two select mode 1.
enum class Look
{
    standard,
    events,
    corners
};

class StagePage : public juce::Component
{
public:
    // Builds the whole Livestream page, then forces the state each look needs. The views must be
    // created before the stage view is looked up, and the refresh comes last so that it picks up
    // everything set before it.
    StagePage (ModernLookAndFeel& lookAndFeel, Look pageLook) : lf (lookAndFeel), look (pageLook)
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        processor = std::make_unique<LarimonAudioProcessor>();
        processor->stopTimer();
        mrlive::LiveContext::Options options;
        options.startEngine = false;
        page = std::make_unique<mrlive::LivePage> (*processor, lf, options);
        page->createViews();
        addAndMakeVisible (*page);
        page->showScreen (mrlive::Screen::stage);
        // The pointer is used unchecked from here on, so the stage screen has to be a StageView.
        stage = dynamic_cast<mrlive::StageView*> (page->view (mrlive::Screen::stage));

        auto& live = *page->context;
        live.activeSceneRef().mode = look == Look::standard ? 0 : 1;
        live.activeSceneRef().landscape = 1;
        if (look == Look::events)
        {
            live.stageHotkeysOn = true;
            live.stageHotkeyFailed = { true, false, false };
            // The last field tells whether the entry had an effect: the first entry is the one
            // without. The second has an empty name.
            live.stageLog = { { 2, "Lan", TRANS ("No free seat: the hall cheers instead"), false },
                              { 1, {}, TRANS ("Took seat %s").replace ("%s", "B4"), true },
                              { 0, "Minh", TRANS ("The whole hall claps and waves lightsticks"), true } };
            // No engine is started, so a fixed status takes its place; it supplies the values
            // behind the quality warning.
            stage->engineStatus = [] {
                mrcam::EngineStatus s;
                s.stageShaders = true;
                s.stageLevel = 1;
                s.stageLowerings = 1;
                s.tempoBpm = 96.0f;
                return s;
            };
        }
        // size is the height; the width follows as 16:9 in whole numbers, for example 360 gives
        // 640 x 360.
        stage->ui->preview.picture = [] (int size) { return stagePicture (size * 16 / 9, size); };
        if (look == Look::corners)
        {
            // Without a notification the button's own handler does not run, so the preview's
            // editing state is set by hand below.
            stage->ui->adjustCorners.setToggleState (true, juce::dontSendNotification);
            stage->ui->preview.editingCorners = true;
            stage->ui->preview.draggedCorner = 1;
            // Takes the text from the real button, so the sample follows any change to it. Being
            // added after the page, it is drawn on top.
            tip = std::make_unique<TooltipSample> (lf, stage->ui->shots[0]->getTooltip());
            addAndMakeVisible (*tip);
        }
        stage->refresh();
    }

    // The page was built on the processor and has to go first.
    ~StagePage() override
    {
        tip.reset();
        page.reset();
        processor.reset();
    }

    // The order counts: the layout gives the columns and buttons their bounds, the timer tick
    // updates the view, and only then can the columns be scrolled and the tooltip placed. It
    // expects the constructor to have finished, as page and stage are not checked.
    void resized() override
    {
        page->setBounds (getLocalBounds());
        stage->timerCallback();
        if (look == Look::events)
        {
            // The log and the quality warning lie at the ends of the columns.
            stage->ui->getViewport().setViewPosition (0, 100000);
            // The viewport limits the position to its range, so a value far too large lands at the
            // end.
            stage->ui->right.getViewport().setViewPosition (0, 100000);
        }
        if (tip != nullptr)
        {
            auto& shot = *stage->ui->shots[0];
            // Converts a point 4 pixels below the button's middle into this component's
            // coordinates; for a 100 x 30 button that is (50, 34) in the button's own.
            const auto at = getLocalPoint (&shot, juce::Point<int> (shot.getWidth() / 2, shot.getHeight() + 4));
            tip->setTopLeftPosition (at);
        }
    }

    void paint (juce::Graphics& g) override { g.fillAll (lf.palette.windowBgTop); }

private:
    ModernLookAndFeel& lf;
    Look look;
    mireltest::ScopedTempFolder folder { "mirel-gallery-stage" };
    // Initialised before the constructor body, so the processor and page are created with the
    // temporary data folder already in force.
    mireltest::ScopedEnvironmentVariable data { "MIREL_CAMERA_DATA", folder.folder.getChildFile ("Camera").getFullPathName() };
    std::unique_ptr<LarimonAudioProcessor> processor;
    std::unique_ptr<mrlive::LivePage> page;
    // Owned by page, and no longer valid once page is reset.
    mrlive::StageView* stage = nullptr;
    std::unique_ptr<TooltipSample> tip;
};

gallery::Page stagePage (const gallery::Context& ctx, Look look)
{
    auto content = std::make_unique<StagePage> (ctx.lookAndFeel, look);
    auto* p = content.get();
    // The page now owns the component; p stays usable in the callback for as long as it does.
    gallery::Page page (std::move (content));
    // The warning shows at a timer tick of a view that is on the screen.
    page.afterShown = [p] { p->resized(); };
    return page;
}
} // namespace

MIREL_GALLERY_PAGE ("livestream/stage-standard", 1240, 776) { return stagePage (ctx, Look::standard); }
MIREL_GALLERY_PAGE ("livestream/stage-events", 1240, 776) { return stagePage (ctx, Look::events); }
MIREL_GALLERY_PAGE ("livestream/stage-corners", 1240, 776) { return stagePage (ctx, Look::corners); }
// The same three looks at 760 wide, where only the layout differs.
MIREL_GALLERY_PAGE ("livestream/stage-standard-760", 760, 776) { return stagePage (ctx, Look::standard); }
MIREL_GALLERY_PAGE ("livestream/stage-events-760", 760, 776) { return stagePage (ctx, Look::events); }
MIREL_GALLERY_PAGE ("livestream/stage-corners-760", 760, 776) { return stagePage (ctx, Look::corners); }
