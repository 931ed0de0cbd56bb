// Gallery pages of the sound effects window, drawn inside the page at two widths.

#include "Gallery.h"

#include "PluginProcessor.h"
#include "sfx/ui/SoundEffectsWindow.h"
#include "ui/StudioModal.h"

namespace
{
class WindowPage : public juce::Component
{
public:
    explicit WindowPage (ModernLookAndFeel& lf)
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        processor = std::make_unique<LarimonAudioProcessor>();
        processor->stopTimer();
        modal = std::make_unique<StudioModal> (lf);
        window = std::make_unique<SoundEffectsWindow> (*processor, lf, *modal);
        addAndMakeVisible (*window);
    }

    ~WindowPage() override { window.reset(); }

    void resized() override { window->setBounds (getLocalBounds()); }

private:
    std::unique_ptr<LarimonAudioProcessor> processor;
    std::unique_ptr<StudioModal> modal;
    std::unique_ptr<SoundEffectsWindow> window;
};
} // namespace

MIREL_GALLERY_PAGE ("sfx/window", 640, 430)
{
    return std::make_unique<WindowPage> (ctx.lookAndFeel);
}

// The header without its subtitle.
MIREL_GALLERY_PAGE ("sfx/window-narrow", 300, 260)
{
    return std::make_unique<WindowPage> (ctx.lookAndFeel);
}
