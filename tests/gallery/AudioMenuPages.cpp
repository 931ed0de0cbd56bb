// Gallery pages of the main window's audio menus, the Audio Routing page it opens, the plug-in's
// host card and the device settings with the sound-server notice.

#include "Gallery.h"
#include "support/MenuWindows.h"
#include "support/MessagePump.h"
#include "support/ScopedEnvironmentVariable.h"
#include "support/StandInMixOutSink.h"

#include "PluginProcessor.h"
#include "platform/SoundServerDeviceType.h"
#include "audio/ui/AudioSettingsPanel.h"
#include "ui/main/PluginEditor.h"

namespace
{
// A device type with fixed names and one silent device that opens at 48 kHz.
class FixtureType : public juce::AudioIODeviceType
{
public:
    // This type name is what setCurrentAudioDeviceType looks up below; change both together.
    FixtureType() : juce::AudioIODeviceType ("ALSA") {}
    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool inputs) const override
    {
        // A virtual cable names its ends from the other side: programs play into "CABLE Input" and
        // record from "CABLE Output", so each list holds the opposite word.
        return inputs ? juce::StringArray { "USB Audio CODEC", "Built-in Audio Analog Stereo", "CABLE Output (VB-Audio Virtual Cable)" }
                      : juce::StringArray { "Built-in Audio Analog Stereo", "USB Audio CODEC", "CABLE Input (VB-Audio Virtual Cable)" };
    }
    // Index 0 is a different device in each direction: "USB Audio CODEC" for inputs, "Built-in
    // Audio Analog Stereo" for outputs.
    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice*, bool) const override { return -1; }
    bool hasSeparateInputsAndOutputs() const override { return true; }
    // The names can be listed and chosen, but no device object is ever made from them, so the
    // pages do not depend on the machine's hardware.
    juce::AudioIODevice* createDevice (const juce::String&, const juce::String&) override { return nullptr; }
};

// A Mix Out whose device went away.
struct StoppedMixOut : StandInMixOutSink
{
    using StandInMixOutSink::StandInMixOutSink;
    bool isRunning() const override { return false; }
};

// An editor of the program on the fixture devices, the picture filled as after a refresh.
class AudioMenuPage : public juce::Component
{
public:
    explicit AudioMenuPage (bool program, bool mixOutStopped = false, bool centred = false) : centre (centred)
    {
        // JUCE's AudioProcessor constructor picks up this type, so it must be set before the
        // processor is made.
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        devices.addAudioDeviceType (std::make_unique<FixtureType>());
        devices.setCurrentAudioDeviceType ("ALSA", true);
        processor = std::make_unique<LarimonAudioProcessor>();
        if (mixOutStopped)
        {
            processor->mixOut.mixOutSinkFactory = [] (const juce::String& name, MixOutRing&, juce::String&) {
                return std::unique_ptr<MixOutSink> (std::make_unique<StoppedMixOut> (name));
            };
            juce::String error;
            processor->setMixOutDevice ("CABLE Input (VB-Audio Virtual Cable)", error);
        }
        editor = std::make_unique<LarimonAudioProcessorEditor> (
            *processor, LarimonAudioProcessorEditor::Context { program, program });
        // Only the program's editor is given the fixture devices; the plug-in's editor is left
        // without them.
        if (program)
            editor->useDeviceManagerForTesting (&devices);
        editor->refreshDeviceStatus();
        // The sound server's answer comes through the message loop.
        mireltest::pumpUntil ([this] { return editor->deviceWatch().namesAnswered == editor->deviceWatch().namesRequested; },
                              2000);
        editor->setWelcomePendingForTesting (false); // the prompt card has pages of its own
        editor->refreshPrompt();
        // Fixes the width at 920 and keeps the height the editor has by now, so it comes after the
        // prompt was refreshed.
        editor->setSize (920, editor->getHeight());
        addAndMakeVisible (*editor);
    }

    ~AudioMenuPage() override
    {
        // The editor works on the processor by reference and must be destroyed before it.
        editor.reset();
        processor.reset();
    }

    // A modal is centred on the window: a centred window keeps it inside the page.
    void resized() override
    {
        // With centre set, the spare height is split evenly above and below. An editor taller than
        // the page gets a negative top: 700 in a page of 520 would start at -90, losing 90 at both
        // ends.
        editor->setBounds (0, centre ? (getHeight() - editor->getHeight()) / 2 : 0, editor->getWidth(), editor->getHeight());
    }
    LarimonAudioProcessorEditor& getEditor() { return *editor; }

private:
    // Declared first and so destroyed last, after the editor that may be using it.
    juce::AudioDeviceManager devices;
    std::unique_ptr<LarimonAudioProcessor> processor;
    std::unique_ptr<LarimonAudioProcessorEditor> editor;
    bool centre = false;
};

// Opens a menu over the program's editor and captures the menu instead of the editor. The work
// waits for afterShown because the anchor needs the editor's position on the screen.
gallery::Page menuPage (std::function<void (LarimonAudioProcessorEditor&)> open, bool mixOutStopped = false)
{
    auto page = std::make_unique<AudioMenuPage> (true, mixOutStopped);
    // Taken before the page is moved into result. It stays valid as long as result owns the
    // component, which is what the callbacks rely on.
    auto* raw = page.get();
    gallery::Page result (std::move (page));
    result.afterShown = [raw, open] {
        auto& editor = raw->getEditor();
        // Stands in for the button that would open the menu: a 220 by 28 area, 24 right of and 8
        // below the editor's top left corner. An editor at (100, 100) gives an anchor at (124,
        // 108).
        editor.setAudioMenuAnchor (editor.getScreenBounds().withTrimmedTop (8).withSize (220, 28).translated (24, 0));
        open (editor);
    };
    result.capture = [] { return mireltest::openMenuWindow(); };
    return result;
}

// Shows the editor centred and opens the routing view in its modal; program decides whether that
// is the program's or the plug-in's.
gallery::Page modalPage (bool program)
{
    auto page = std::make_unique<AudioMenuPage> (program, false, true);
    auto* raw = page.get();
    gallery::Page result (std::move (page));
    result.afterShown = [raw] { raw->getEditor().openAudioRouting(); };
    // Captures the modal alone, and gives null while it is not visible. The return type is written
    // out because the two branches have different pointer types.
    result.capture = [raw]() -> juce::Component* {
        auto& modal = raw->getEditor().getModal();
        return modal.isVisible() ? &modal : nullptr;
    };
    return result;
}

// The device settings while no sound server answers: the sound-server type with no server behind it.
class SettingsNoticePage : public juce::Component
{
public:
    explicit SettingsNoticePage (ModernLookAndFeel&)
    {
        server = std::make_unique<mirel::platform::SoundServerDeviceType>();
        // Ownership moves to the device manager here, so the server member is null from this line
        // on.
        devices.addAudioDeviceType (std::move (server));
        devices.addAudioDeviceType (std::make_unique<FixtureType>());
        // The fixture type is the current one; the sound-server type is only registered beside it.
        devices.setCurrentAudioDeviceType ("ALSA", true);
        panel = std::make_unique<AudioSettingsPanel> (devices);
        addAndMakeVisible (*panel);
        panel->setBounds (0, 0, 600, panel->getHeight());
    }
    // The panel holds a reference to the device manager, so it goes first.
    ~SettingsNoticePage() override { panel.reset(); }
    void paint (juce::Graphics& g) override { g.fillAll (findColour (juce::ResizableWindow::backgroundColourId)); }

private:
    // Must stay the first member: it points PulseAudio clients at a socket that does not exist
    // before the sound-server type is made, and restores the variable only after the other members
    // are gone.
    mireltest::ScopedEnvironmentVariable noServer { "PULSE_SERVER", "unix:/nonexistent/mirel-gallery" };
    std::unique_ptr<mirel::platform::SoundServerDeviceType> server;
    juce::AudioDeviceManager devices;
    std::unique_ptr<AudioSettingsPanel> panel;
};
} // namespace

MIREL_GALLERY_PAGE ("audio/microphone-menu", 920, 620)
{
    return menuPage ([] (LarimonAudioProcessorEditor& e) { e.showMicrophoneMenu(); });
}
MIREL_GALLERY_PAGE ("audio/sound-card-menu", 920, 620)
{
    return menuPage ([] (LarimonAudioProcessorEditor& e) { e.showSoundCardMenu(); });
}
MIREL_GALLERY_PAGE ("audio/status-menu", 920, 620)
{
    // The one menu page that runs with a stopped Mix Out.
    return menuPage ([] (LarimonAudioProcessorEditor& e) { e.showAudioStatusMenu(); }, true);
}
MIREL_GALLERY_PAGE ("audio/music-source-menu", 920, 620)
{
    return menuPage ([] (LarimonAudioProcessorEditor& e) { e.showMusicSourceMenu(); });
}
MIREL_GALLERY_PAGE ("audio/routing-page", 920, 578) { return modalPage (true); }
MIREL_GALLERY_PAGE ("audio/plugin-card", 920, 520) { return modalPage (false); }
MIREL_GALLERY_PAGE ("audio/settings-no-sound-server", 600, 460)
{
    return std::make_unique<SettingsNoticePage> (ctx.lookAndFeel);
}
