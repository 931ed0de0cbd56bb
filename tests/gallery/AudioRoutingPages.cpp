// Gallery pages of the Audio Routing panel.

#include "Gallery.h"

#include "PluginProcessor.h"
#include "support/StandInMixOutSink.h"
#include "audio/ui/AudioRoutingPanel.h"
#include "audio/ui/AudioSettingsPanel.h"

#include <juce_audio_utils/juce_audio_utils.h>

namespace
{
// A device type with fixed names and no devices behind them.
class FixtureDeviceType : public juce::AudioIODeviceType
{
public:
    // The constructor of the page selects this type by the same name, so the two strings must
    // match.
    FixtureDeviceType() : juce::AudioIODeviceType ("ALSA") {}
    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool inputs) const override
    {
        // No virtual cable is among the outputs here; the Mix Out choices come from
        // listMixOutEndpoints instead.
        return inputs ? juce::StringArray { "USB Audio CODEC", "Built-in Audio Analog Stereo", "CABLE Output (VB-Audio Virtual Cable)" }
                      : juce::StringArray { "Built-in Audio Analog Stereo", "USB Audio CODEC", "Soundcore Life Q30 (Bluetooth)" };
    }
    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice*, bool) const override { return -1; }
    bool hasSeparateInputsAndOutputs() const override { return true; }
    // Nothing can be opened from this type, so the meters and latencies shown are the values the
    // page writes itself.
    juce::AudioIODevice* createDevice (const juce::String&, const juce::String&) override { return nullptr; }
};

// Each value switches one part of the page's constructor; what it does not switch is the same on
// all the pages.
enum class State { mixOutOn, noVirtualCable, captureFailed, advancedOpen };

class RoutingPage : public juce::Component
{
public:
    // Prepares the processor first, then builds the panel on it, replaces its endpoint list,
    // refreshes, sizes it and only then clicks. The later steps use what the earlier ones left
    // behind.
    RoutingPage (ModernLookAndFeel& lf, State state, int width)
    {
        devices.addAudioDeviceType (std::make_unique<FixtureDeviceType>());
        devices.setCurrentAudioDeviceType ("ALSA", true);
        // 3 is stored for the failed capture and 0 for the other states.
        processor.captureStatus.store (state == State::captureFailed ? 3 : 0);
        processor.meters.micMeter.store (0.42f);
        processor.meters.musicMeterLeft.store (0.3f);
        processor.meters.outputMeterLeft.store (0.9f);
        processor.meters.streamMeter.store (0.5f);
        if (state == State::mixOutOn)
        {
            processor.mixOut.mixOutSinkFactory = [] (const juce::String& name, MixOutRing&, juce::String&) {
                return std::unique_ptr<MixOutSink> (std::make_unique<StandInMixOutSink> (name, 48000.0, 105.0));
            };
            juce::String error;
            processor.setMixOutDevice ("CABLE Input (VB-Audio Virtual Cable)", error);
            // A song with a key change: the longest latency line.
            processor.musicRing.musicTargetMs.store (120.0f);
            // With the rate on the next line, a packet of 1024 frames lasts 1024 / 48000 s, about
            // 21.3 ms, beside the 120 ms target above and the 93 ms of transposing below.
            processor.musicRing.lastPacketFrames.store (1024);
            processor.musicRing.musicSourceRate.store (48000.0);
            processor.blockStatus.musicTransposeLatencyMs.store (93.0f);
        }
        // The panel keeps working on the processor and the device manager, takes over the settings
        // panel, and gets empty callbacks.
        panel = std::make_unique<AudioRoutingPanel> (processor, devices, lf, AudioRoutingPanel::Callbacks {},
                                                     std::make_unique<AudioSettingsPanel> (devices, &processor));
        // The sound server's playback endpoints: the virtual cable's input among them but on one page.
        panel->listMixOutEndpoints = [state] {
            juce::StringArray names { "Built-in Audio Analog Stereo", "USB Audio CODEC" };
            // Without the cable the list has two names, and with it three. The added name is the
            // one the Mix Out page selects above.
            if (state != State::noVirtualCable)
                names.add ("CABLE Input (VB-Audio Virtual Cable)");
            return names;
        };
        // Comes after the endpoint function was replaced; an earlier refresh would not see the
        // fixed names.
        panel->refreshDeviceLists (true);
        addAndMakeVisible (*panel);
        // The height is read after the refresh, and the row clicked below is placed by this
        // layout.
        panel->setBounds (0, 0, width, panel->getHeight());
        if (state == State::advancedOpen)
        {
            // A click on the Advanced row.
            const auto row = panel->areas().advancedRow.getCentre();
            const juce::ModifierKeys none;
            // A single click without a drag: the press and the release share the row's centre.
            // Only mouseUp is called, directly on the panel, so the real pointer plays no part.
            juce::MouseEvent up (juce::Desktop::getInstance().getMainMouseSource(), row.toFloat(), none, 0.0f, 0.0f, 0.0f,
                                 0.0f, 0.0f, panel.get(), panel.get(), juce::Time(), row.toFloat(), juce::Time(), 1, false);
            panel->mouseUp (up);
        }
    }
    // The panel uses both other members, so it is destroyed before them.
    ~RoutingPage() override { panel.reset(); }
    void paint (juce::Graphics& g) override { g.fillAll (findColour (juce::ResizableWindow::backgroundColourId)); }

private:
    LarimonAudioProcessor processor;
    juce::AudioDeviceManager devices;
    std::unique_ptr<AudioRoutingPanel> panel;
};
} // namespace

MIREL_GALLERY_PAGE ("routing/mix-out-on", 820, 504) { return std::make_unique<RoutingPage> (ctx.lookAndFeel, State::mixOutOn, 820); }
MIREL_GALLERY_PAGE ("routing/no-virtual-cable", 820, 504) { return std::make_unique<RoutingPage> (ctx.lookAndFeel, State::noVirtualCable, 820); }
MIREL_GALLERY_PAGE ("routing/capture-failed", 820, 504) { return std::make_unique<RoutingPage> (ctx.lookAndFeel, State::captureFailed, 820); }
MIREL_GALLERY_PAGE ("routing/advanced-open", 820, 691) { return std::make_unique<RoutingPage> (ctx.lookAndFeel, State::advancedOpen, 820); }
// Same state as the capture-failed page at 600 instead of 820; the narrow layout needs 533 of
// height where the wide one takes 504.
MIREL_GALLERY_PAGE ("routing/narrow-600", 600, 533) { return std::make_unique<RoutingPage> (ctx.lookAndFeel, State::captureFailed, 600); }
