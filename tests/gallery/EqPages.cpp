/*
 * Shows the EQ window on its voice, music and tools tabs, with the processor brought into a chosen
 * state first. EqWindowPage runs one hook on the processor before the window is built and another
 * on the window once it is laid out; the pages differ mainly in the tab and these hooks. The XDG
 * folders are redirected before the processor is made, so that later lookups through them land in
 * a scratch directory.
 */
#include "Gallery.h"

#include "dsp/ParamIDs.h"
#include "PluginProcessor.h"
#include "ParameterLayout.h"
#include "presets/PresetFavorites.h"
#include "presets/ui/PresetPicker.h"
#include "ui/pages/EqPage.h"
#include "ui/pages/EqWindow.h"

#include <cstdlib>

namespace
{
// Keeps the favourites file out of the user's folders.
void useScratchFolders()
{
    // Made once per run and shared by the pages built here, so a favourite saved by one page is
    // still there for the next.
    static const juce::File scratch = [] {
        auto f = juce::File::createTempFile ("mirel-gallery-eq");
        f.createDirectory();
        return f;
    }();
    ::setenv ("XDG_CONFIG_HOME", scratch.getChildFile ("config").getFullPathName().toRawUTF8(), 1);
    ::setenv ("XDG_DATA_HOME", scratch.getChildFile ("data").getFullPathName().toRawUTF8(), 1);
}

// Takes the value in the parameter's own units and converts it to the 0 to 1 range that JUCE
// expects. An unknown id does nothing.
void set (LarimonAudioProcessor& p, const juce::String& id, float plain)
{
    if (auto* param = p.parameters.getParameter (id))
        param->setValueNotifyingHost (param->convertTo0to1 (plain));
}

// The EQ window on one tab, with the processor set up by the page.
class EqWindowPage : public juce::Component
{
public:
    EqWindowPage (const gallery::Context& ctx, EqWindow::Tab tab, std::function<void (LarimonAudioProcessor&)> setUp = {},
                  std::function<void (EqWindow&)> after = {}, int width = 860)
    {
        useScratchFolders();
        processor = std::make_unique<LarimonAudioProcessor>();
        // Both hooks may be empty, and calling an empty std::function throws.
        if (setUp)
            setUp (*processor);
        window = std::make_unique<EqWindow> (*processor, ctx.lookAndFeel, tab);
        addAndMakeVisible (*window);
        // Leaves 20 px at each side and 22 above and below, as 22 + 606 + 22 = 650. A width of 720
        // gives the 760 of the headphones page.
        setSize (width + 40, 650);
        window->setBounds (20, 22, width, 606);
        if (after)
            after (*window);
    }

    ~EqWindowPage() override
    {
        // The window was built on a reference to the processor, so it goes first.
        window.reset();
        processor.reset();
    }

    void paint (juce::Graphics& g) override { g.fillAll (findColour (juce::ResizableWindow::backgroundColourId)); }

    std::unique_ptr<LarimonAudioProcessor> processor;
    std::unique_ptr<EqWindow> window;
};

void musicEqOn (LarimonAudioProcessor& p)
{
    p.equaliserBands.applyMusicEqProfile ("earbuds");
}
} // namespace

MIREL_GALLERY_PAGE ("eq/voice", 900, 650)
{
    return std::make_unique<EqWindowPage> (ctx, EqWindow::Tab::voice);
}

MIREL_GALLERY_PAGE ("eq/music", 900, 650)
{
    return std::make_unique<EqWindowPage> (ctx, EqWindow::Tab::music, musicEqOn);
}

MIREL_GALLERY_PAGE ("eq/music-off", 900, 650)
{
    return std::make_unique<EqWindowPage> (ctx, EqWindow::Tab::music, [] (LarimonAudioProcessor& p) {
        set (p, ParamIDs::MUSIC_EQ_ON, 0.0f);
    });
}

// Narrower than the dialog, so that the edited profile name wraps.
MIREL_GALLERY_PAGE ("eq/music-headphones", 760, 650)
{
    return std::make_unique<EqWindowPage> (
        ctx, EqWindow::Tab::music,
        [] (LarimonAudioProcessor& p) {
            p.equaliserBands.applyMusicEqProfile ("pa_sub");
            // Has to follow the profile: the changed band gain is what makes the profile count as
            // edited.
            set (p, musicEqParamId (4, ParamIDs::BAND_GAIN), 2.0f);
            p.controls.outputRoute.store (LarimonAudioProcessor::routeMusicDirect);
            set (p, ParamIDs::MUSIC_LEVEL_ON, 1.0f);
        },
        std::function<void (EqWindow&)> {}, 720);
}

MIREL_GALLERY_PAGE ("eq/voice-speaker-notches", 900, 650)
{
    return std::make_unique<EqWindowPage> (ctx, EqWindow::Tab::voice, [] (LarimonAudioProcessor& p) {
        set (p, ParamIDs::SPEAKER_MODE, 1.0f);
        auto& fs = p.feedbackSuppressor;
        fs.prepare (48000.0);
        FeedbackSuppressor::SavedNotches saved;
        saved[0] = { 2500.0f, -9.0f, 0.1f, 1, 1 };
        saved[1] = { 630.0f, -24.0f, 0.2f, 1, 1 };
        saved[2] = { 5200.0f, -6.0f, 0.15f, 1, 1 };
        saved[3] = {};
        fs.postSavedNotches (saved);
        // No audio runs here, so one silent block is processed by hand after the notches are
        // posted, giving the suppressor a chance to take them up.
        std::vector<float> silence (1024, 0.0f);
        fs.process (silence.data(), (int) silence.size());
    });
}

MIREL_GALLERY_PAGE ("eq/tools", 900, 650)
{
    return std::make_unique<EqWindowPage> (ctx, EqWindow::Tab::tools, [] (LarimonAudioProcessor& p) {
        set (p, ParamIDs::MUSIC_SPACE_ON, 1.0f);
        set (p, ParamIDs::MUSIC_SPK_ON, 1.0f);
        set (p, ParamIDs::MUSIC_SPK_WIDTH, 0.0f);
    });
}

MIREL_GALLERY_PAGE ("eq/profile-picker", 900, 650)
{
    return std::make_unique<EqWindowPage> (ctx, EqWindow::Tab::music, musicEqOn, [] (EqWindow& w) {
        if (auto* page = w.getEqPage())
        {
            // toggleFavorite() flips the entry, so without this check a second visit in the same
            // run would remove the favourite again.
            if (! loadFavorites (presetFavoritesFile()).contains ("musiceq:laptop"))
                toggleFavorite ("musiceq:laptop", presetFavoritesFile());
            page->toggleProfilePicker();
        }
    });
}
