// The Audio Routing panel's steady state: one 66 ms timer tick without a new layout (the list
// refresh of every 30th tick included in the average), and one full paint at 820 px.

#include "ModernLookAndFeel.h"
#include "PluginProcessor.h"
#include "audio/ui/AudioRoutingPanel.h"

#include <benchmark/benchmark.h>

namespace
{
// A device type with fixed names, so the lists hold the same entries on any machine and no
// hardware is touched. It can only be listed: createDevice returns null, so no device can be
// opened through it.
class NamedDevices : public juce::AudioIODeviceType
{
public:
    NamedDevices() : juce::AudioIODeviceType ("ALSA") {}
    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool inputs) const override
    {
        return inputs ? juce::StringArray { "USB Audio CODEC", "Built-in Audio", "CABLE Output (VB-Audio Virtual Cable)" }
                      : juce::StringArray { "Built-in Audio", "USB Audio CODEC", "Soundcore (Bluetooth)" };
    }
    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice*, bool) const override { return -1; }
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice (const juce::String&, const juce::String&) override { return nullptr; }
};

// Owns everything the panel refers to. The panel is built last and reset first, because it holds
// references to the processor, the device manager and the look and feel.
struct PanelRig
{
    PanelRig()
    {
        installDefaultLookAndFeel (&lf);
        // Added before anything asks the manager for its types: JUCE creates the system's own
        // types only while its list is empty, so the real ones stay out.
        devices.addAudioDeviceType (std::make_unique<NamedDevices>());
        // The name has to match the one NamedDevices passes to its base class, or the manager
        // finds no type to select.
        devices.setCurrentAudioDeviceType ("ALSA", true);
        processor.captureStatus.store (0);
        panel = std::make_unique<AudioRoutingPanel> (processor, devices, lf, AudioRoutingPanel::Callbacks {}, nullptr);
        panel->setSize (820, panel->getHeight());
    }
    ~PanelRig()
    {
        panel.reset();
        removeInstalledLookAndFeel (&lf);
    }

    juce::ScopedJuceInitialiser_GUI gui;
    ModernLookAndFeel lf;
    LarimonAudioProcessor processor;
    juce::AudioDeviceManager devices;
    std::unique_ptr<AudioRoutingPanel> panel;
};

// Calls tick directly and runs no message loop, so no timer callback can slip in between the
// measured calls.
void BM_AudioRoutingTick (benchmark::State& state)
{
    PanelRig rig;
    for (auto _ : state)
        rig.panel->tick();
}
BENCHMARK (BM_AudioRoutingTick)->Unit (benchmark::kMicrosecond);

void BM_AudioRoutingPaint (benchmark::State& state)
{
    PanelRig rig;
    // One image serves all the paints, so allocating it is not part of the measured time.
    juce::Image image (juce::Image::ARGB, 820, rig.panel->getHeight(), true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        rig.panel->paintEntireComponent (g, false);
    }
}
BENCHMARK (BM_AudioRoutingPaint)->Unit (benchmark::kMicrosecond);
} // namespace
