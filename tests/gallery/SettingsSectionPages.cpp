// Gallery pages of the main window's Settings page: every section as the program and the plug-in
// build it from a fresh processor.

#include "Gallery.h"

#include "dsp/ParamIDs.h"
#include "PluginProcessor.h"
#include "ui/main/PluginEditor.h"

namespace
{
// Owns a processor and a hidden main window, and shows the window's Settings sections.
class SettingsSectionPage : public juce::Component
{
public:
    // The section number counts within the list built for that kind of window, so the same number
    // can mean different sections: 3 is the assistant in the program but the about section in the
    // plug-in.
    SettingsSectionPage (bool program, int section, std::function<void (LarimonAudioProcessor&)> setUp = {})
    {
        // JUCE reads this value inside the AudioProcessor constructor, so it has to be set before
        // the processor is made.
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        processor = std::make_unique<LarimonAudioProcessor>();
        // Runs before the window exists, so the sections are built from the changed state. The
        // test is needed because calling an empty std::function throws.
        if (setUp)
            setUp (*processor);
        editor = std::make_unique<LarimonAudioProcessorEditor> (*processor,
                                                                LarimonAudioProcessorEditor::Context { program, program });
        // The panel's callback holds a weak handle, so it does not own the window it builds the
        // sections from.
        const LarimonAudioProcessorEditor::WeakEditor weak (editor.get());
        panel = std::make_unique<SettingsPanel> (
            editor->getModernLookAndFeel(), [weak] { return LarimonAudioProcessorEditor::buildSettingsSections (weak); },
            section);
        // A still picture: the half-second reload would grow the panel to its tallest section.
        panel->stopTimer();
        addAndMakeVisible (*panel);
    }

    // Takes things down against the order they were made: the panel uses the editor's look and
    // feel, and the editor refers to the processor.
    ~SettingsSectionPage() override
    {
        panel.reset();
        editor.reset();
        processor.reset();
    }

    // The panel exists from the constructor on, so it is there by the time the page gets a size.
    void resized() override { panel->setBounds (getLocalBounds()); }

private:
    std::unique_ptr<LarimonAudioProcessor> processor;
    std::unique_ptr<LarimonAudioProcessorEditor> editor;
    std::unique_ptr<SettingsPanel> panel;
};

void speakersOn (LarimonAudioProcessor& p)
{
    // The value is normalised, so 1.0 is the top of the parameter's range. An unknown ID would
    // give a null pointer here.
    p.parameters.getParameter (ParamIDs::SPEAKER_MODE)->setValueNotifyingHost (1.0f);
}
} // namespace

MIREL_GALLERY_PAGE ("settings-page/audio", 960, 640) { return std::make_unique<SettingsSectionPage> (true, 0); }
MIREL_GALLERY_PAGE ("settings-page/audio-speakers", 960, 900)
{
    return std::make_unique<SettingsSectionPage> (true, 0, speakersOn);
}
MIREL_GALLERY_PAGE ("settings-page/appearance", 960, 640) { return std::make_unique<SettingsSectionPage> (true, 1); }
MIREL_GALLERY_PAGE ("settings-page/community", 960, 420) { return std::make_unique<SettingsSectionPage> (true, 2); }
MIREL_GALLERY_PAGE ("settings-page/assistant", 960, 420) { return std::make_unique<SettingsSectionPage> (true, 3); }
MIREL_GALLERY_PAGE ("settings-page/recording", 960, 560) { return std::make_unique<SettingsSectionPage> (true, 4); }
MIREL_GALLERY_PAGE ("settings-page/compact-mode", 960, 1800) { return std::make_unique<SettingsSectionPage> (true, 5); }
MIREL_GALLERY_PAGE ("settings-page/session", 960, 420) { return std::make_unique<SettingsSectionPage> (true, 6); }
MIREL_GALLERY_PAGE ("settings-page/about", 960, 640) { return std::make_unique<SettingsSectionPage> (true, 7); }

// The plug-in pages count through a shorter list, where the about section is 3 instead of 7.
MIREL_GALLERY_PAGE ("settings-page/plugin-audio", 960, 640) { return std::make_unique<SettingsSectionPage> (false, 0); }
MIREL_GALLERY_PAGE ("settings-page/plugin-appearance", 960, 560) { return std::make_unique<SettingsSectionPage> (false, 1); }
MIREL_GALLERY_PAGE ("settings-page/plugin-community", 960, 420) { return std::make_unique<SettingsSectionPage> (false, 2); }
MIREL_GALLERY_PAGE ("settings-page/plugin-about", 960, 640) { return std::make_unique<SettingsSectionPage> (false, 3); }
