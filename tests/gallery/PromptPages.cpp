// Gallery pages of the main window's prompt card (each kind, narrow and wide) and the three
// confirmations of singing through speakers, removing blocked frequencies and the camera off.

#include "Gallery.h"

#include "AppSettings.h"
#include "PluginProcessor.h"
#include "audio/DeviceGuardian.h"
#include "ui/main/PluginEditor.h"

namespace
{
// Device names without devices behind them: the guardian finds the preferred microphone missing.
class NamesOnlyType : public juce::AudioIODeviceType
{
public:
    // The name has to equal the type in the saved setup and the one passed to
    // setCurrentAudioDeviceType below, or the manager would not select this type.
    NamesOnlyType() : juce::AudioIODeviceType ("ALSA") {}
    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool wantInputs) const override
    {
        // Inputs and outputs get the same single name. The setup saved for kind 4 therefore finds
        // its output in the list but not its input.
        juce::ignoreUnused (wantInputs);
        return { "Built-in Audio Analog Stereo" };
    }
    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice*, bool) const override { return -1; }
    bool hasSeparateInputsAndOutputs() const override { return true; }
    // With no device object to open, no audio callback ever runs through this type, which is the
    // silence that kind 3 shows.
    juce::AudioIODevice* createDevice (const juce::String&, const juce::String&) override { return nullptr; }
};

// An editor showing one prompt kind; the guardian kinds come from a real guardian on fixture devices.
class PromptPage : public juce::Component
{
public:
    // The kind picks the prompt: 1 the welcome, 2 the loudspeakers, 3 the silent driver, 4 the
    // lost device. Kind 0 prepares none of them and serves the confirmation pages.
    PromptPage (int kind, int width)
    {
        // The delete comes before the write for kind 4; the other way round would throw the saved
        // microphone away. It also keeps settings left by an earlier page out of this one.
        settingsFileLocation().deleteFile();
        if (kind == 4)
            setSettingsValue ("preferredAudioSetup",
                              "<PREFERREDAUDIO type=\"ALSA\" input=\"Focusrite USB Audio\" output=\"Built-in Audio Analog "
                              "Stereo\" rate=\"48000\" buffer=\"256\" inChans=\"11\" outChans=\"11\"/>");
        // JUCE reads this type while an AudioProcessor is being constructed, so setting it after
        // the next line would have no effect on this processor.
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        processor = std::make_unique<LarimonAudioProcessor>();
        devices = std::make_unique<juce::AudioDeviceManager>();
        devices->addAudioDeviceType (std::make_unique<NamesOnlyType>());
        // False tells the manager that this type was not chosen by the user.
        devices->setCurrentAudioDeviceType ("ALSA", false);
        editor = std::make_unique<LarimonAudioProcessorEditor> (*processor, LarimonAudioProcessorEditor::Context { true, false });
        editor->setSize (width, editor->getHeight());
        editor->setWelcomePendingForTesting (kind == 1);
        if (kind == 3 || kind == 4)
        {
            editor->useDeviceManagerForTesting (devices.get());
            // The guardian reads the time through this lambda, so it starts at 0.0 and the
            // addition below moves it to 5.0 without any waiting. The tick is then called by hand,
            // because the constructor does not return to the message loop for a timer to fire.
            editor->startDeviceGuardian ([this] { return now; });
            now += 5.0; // no sound for longer than the guardian waits
            editor->getDeviceGuardian()->timerCallback();
        }
        // Runs after the guardian's tick, so that the prompt is chosen from what the tick found.
        editor->refreshPrompt();
        if (kind == 2)
        {
            // Written after refreshPrompt, so that the refresh cannot replace the forced kind. The
            // window size is then worked out again for the changed card.
            editor->layoutInputs().promptKind = 2; // loudspeakers need a sound server
            editor->updateWindowSize();
        }
        addAndMakeVisible (*editor);
    }

    ~PromptPage() override
    {
        // The editor goes first, since it refers to the processor and, for kinds 3 and 4, to the
        // device manager and the clock. The settings file is deleted last, so that nothing written
        // during the teardown reaches the next page.
        editor.reset();
        devices.reset();
        processor.reset();
        settingsFileLocation().deleteFile();
    }

    // Moves the editor to the corner but keeps its own size, which comes from the width given to
    // the constructor and the editor's own height.
    void resized() override { editor->setBounds (0, 0, editor->getWidth(), editor->getHeight()); }
    LarimonAudioProcessorEditor& getEditor() { return *editor; }

private:
    double now = 0.0;
    std::unique_ptr<LarimonAudioProcessor> processor;
    std::unique_ptr<juce::AudioDeviceManager> devices;
    std::unique_ptr<LarimonAudioProcessorEditor> editor;
};

gallery::Page confirmationPage (std::function<void (LarimonAudioProcessorEditor&)> open)
{
    auto page = std::make_unique<PromptPage> (0, 920);
    auto* raw = page.get();
    gallery::Page result (std::move (page));
    // The raw pointer stays good after the move, as the page object itself does not move and the
    // result owns it. The dialog opens once the page is shown, and the capture gives null while
    // the modal is not visible.
    result.afterShown = [raw, open] { open (raw->getEditor()); };
    result.capture = [raw] {
        auto& modal = raw->getEditor().getModal();
        return modal.isVisible() ? static_cast<juce::Component*> (&modal) : nullptr;
    };
    return result;
}
} // namespace

MIREL_GALLERY_PAGE ("prompts/welcome-760", 760, 518) { return std::make_unique<PromptPage> (1, 760); }
MIREL_GALLERY_PAGE ("prompts/welcome-1440", 1440, 518) { return std::make_unique<PromptPage> (1, 1440); }
MIREL_GALLERY_PAGE ("prompts/speakers-760", 760, 534) { return std::make_unique<PromptPage> (2, 760); }
MIREL_GALLERY_PAGE ("prompts/speakers-1440", 1440, 518) { return std::make_unique<PromptPage> (2, 1440); }
MIREL_GALLERY_PAGE ("prompts/silent-driver-760", 760, 522) { return std::make_unique<PromptPage> (3, 760); }
MIREL_GALLERY_PAGE ("prompts/silent-driver-1440", 1440, 518) { return std::make_unique<PromptPage> (3, 1440); }
MIREL_GALLERY_PAGE ("prompts/device-lost-760", 760, 518) { return std::make_unique<PromptPage> (4, 760); }
MIREL_GALLERY_PAGE ("prompts/device-lost-1440", 1440, 518) { return std::make_unique<PromptPage> (4, 1440); }

MIREL_GALLERY_PAGE ("prompts/confirm-speakers", 920, 476)
{
    return confirmationPage ([] (LarimonAudioProcessorEditor& e) { e.confirmSpeakerMode(); });
}
MIREL_GALLERY_PAGE ("prompts/confirm-blocked-frequencies", 920, 476)
{
    return confirmationPage ([] (LarimonAudioProcessorEditor& e) { e.confirmRemoveBlockedFrequencies(); });
}
MIREL_GALLERY_PAGE ("prompts/confirm-camera-off", 920, 476)
{
    return confirmationPage ([] (LarimonAudioProcessorEditor& e) { e.confirmCameraOff(); });
}
