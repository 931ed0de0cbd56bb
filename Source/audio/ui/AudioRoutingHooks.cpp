// The main window's Audio Routing hooks: device changes with their toasts.
#include "audio/ui/AudioRoutingPanel.h"

#include "PluginProcessor.h"
#include "audio/DeviceRouting.h"
#include "I18n.h"
#include "ui/StudioToast.h"
#include "ui/main/EditorAudioNames.h"

namespace
{
// Builds the callbacks through which the routing panel changes devices. The processor, the device
// manager, the owning component and the after-change function sit in one shared context that the
// callbacks keep alive; the processor and the manager are held by reference, so they must outlive
// the callbacks. A call does nothing once the owner is gone; otherwise it runs its hook and then
// the after-change function, even when the hook refused the change. The output hooks first refuse
// a device that shares hardware with the microphone, and after the change they drop a music source
// that has become the program's own output.
struct HookContext
{
    LarimonAudioProcessor& processor;
    juce::AudioDeviceManager& devices;
    juce::Component::SafePointer<juce::Component> owner;
    std::function<void()> afterChange;

    void toast (int kind, const juce::String& title, const juce::String& message, int ms) const
    {
        StudioToast::show (kind, title, message, ms, owner.getComponent());
    }

    bool isAsio() const { return mainwindow::isSingleDriverType (devices.getCurrentAudioDeviceType()); }

    // Applies the setup; an error becomes a toast.
    void apply (const juce::AudioDeviceManager::AudioDeviceSetup& setup) const
    {
        // The true marks the setup as the user's explicit choice, so the device manager includes
        // it in the state it saves. The returned text is empty on success.
        const auto error = devices.setAudioDeviceSetup (setup, true);
        if (error.isNotEmpty())
            toast (StudioToast::failure, TRANS ("Audio Device Error"), error, 6000);
    }

    void endDawMode() const
    {
        // Without this test, each music pick would send an end request even when no cable is in
        // use. The error text is dropped, so a failure here shows no toast.
        if (processor.getDawMusicCable().isNotEmpty())
        {
            juce::String ignored;
            processor.setDawMusicCable ({}, ignored);
        }
    }

    bool refuseMicHardware (const juce::String& name) const
    {
        return refuseOutputOnMicrophone (processor, devices, owner.getComponent(), name);
    }

    void checkMusicSource() const { releaseOwnOutputMusicSource (processor, owner.getComponent()); }

    void done() const
    {
        if (afterChange)
            afterChange();
    }
};

// Takes its argument by value on purpose: the panel passes an element of its own name lists, and
// those can be replaced while the hook runs. The generic parameter lets one wrapper serve both the
// index hooks and the name hooks.
template <typename Fn>
auto guarded (std::shared_ptr<HookContext> c, Fn fn)
{
    return [c, fn] (auto arg) {
        if (c->owner == nullptr)
            return;
        fn (*c, arg);
        c->done();
    };
}
} // namespace

// Returns true when the change was refused and the toast shown. An unknown microphone or a
// single-driver type, where input and output belong together, is let through.
bool refuseOutputOnMicrophone (LarimonAudioProcessor& processor, juce::AudioDeviceManager& devices,
                               juce::Component* toastOwner, const juce::String& name)
{
    // The microphone as the window last handed it to the processor (a sound-server PCM resolved).
    auto mic = processor.getInputDeviceName();
    if (mic.isEmpty())
        mic = devices.getAudioDeviceSetup().inputDeviceName;
    const auto type = devices.getCurrentAudioDeviceType();
    if (mic.isEmpty() || mainwindow::isSingleDriverType (type) || ! routing::isSameAudioHardware (name, mic, type))
        return false;
    StudioToast::show (StudioToast::failure, TRANS ("Output not changed"),
                       TRANS ("%name% is also your microphone, so Mirel would record itself. Pick your real microphone first.")
                           .replace ("%name%", name),
                       6000, toastOwner);
    return true;
}

// Returns true when the source was put back to automatic. Only a device picked by hand is
// released; an automatic source is left as it is.
bool releaseOwnOutputMusicSource (LarimonAudioProcessor& processor, juce::Component* toastOwner)
{
    auto* capture = processor.musicCapture.get();
    if (capture == nullptr || ! capture->manualDevice.load())
        return false;
    const int index = capture->targetDeviceIndex.load();
    const auto endpoints = processor.getMusicCaptureDevices();
    // The index and the list are read separately, so the range test covers a list that became
    // shorter as well as -1.
    if (! juce::isPositiveAndBelow (index, endpoints.size()) || ! processor.isOwnOutputEndpoint (endpoints[index]))
        return false;
    processor.selectMusicCaptureDevice (-1);
    StudioToast::show (StudioToast::notice, TRANS ("Music source set back to Auto"),
                       TRANS ("%name% now carries Mirel's own output, so recording it as music would feed back.")
                           .replace ("%name%", endpoints[index]),
                       6000, toastOwner);
    return true;
}

AudioRoutingPanel::Callbacks makeAudioRoutingCallbacks (LarimonAudioProcessor& processor, juce::AudioDeviceManager& devices,
                                                        juce::Component& owner, std::function<void()> afterChange)
{
    auto c = std::make_shared<HookContext> (HookContext { processor, devices, &owner, std::move (afterChange) });
    AudioRoutingPanel::Callbacks hooks;

    hooks.onInputDevice = guarded (c, [] (HookContext& h, const juce::String& name) {
        if (h.processor.isDeviceInUseAsOutput (name))
            return;
        // This is only a warning: the virtual device is still applied below.
        if (! h.isAsio() && routing::classifyDevice (name) != routing::DeviceClass::ordinary)
            h.toast (StudioToast::headsUp, TRANS ("%name% is a virtual device").replace ("%name%", name),
                     TRANS ("It isn't a microphone itself: make sure it carries your voice, not the music or Mirel's output."), 6000);
        auto setup = h.devices.getAudioDeviceSetup();
        setup.inputDeviceName = name;
        // A single ASIO driver serves both directions, so both names have to change together.
        if (h.isAsio())
            setup.outputDeviceName = name;
        h.apply (setup);
    });

    hooks.onInputChannelMode = guarded (c, [] (HookContext& h, int mode) { h.processor.setInputChannelMode (mode); });

    hooks.onMusicCaptureDevice = guarded (c, [] (HookContext& h, int index) {
        // DAW mode ends first, so the user's pick is the last request made about the source.
        h.endDawMode();
        h.processor.selectMusicCaptureDevice (index);
    });

    hooks.onMonitorOutput = guarded (c, [] (HookContext& h, const juce::String& name) {
        if (h.refuseMicHardware (name))
            return;
        auto setup = h.devices.getAudioDeviceSetup();
        setup.outputDeviceName = name;
        if (h.isAsio())
            setup.inputDeviceName = name;
        h.apply (setup);
        // Has to follow apply, because the question is whether the new output is what the music
        // source records.
        h.checkMusicSource();
    });

    hooks.onLivestreamOutput = guarded (c, [] (HookContext& h, const juce::String& name) {
        // An empty name is the panel's "Off" entry. It returns before the microphone and music
        // source checks, which only matter for a device being opened.
        if (name.isEmpty())
        {
            juce::String ignored;
            h.processor.setMixOutDevice ({}, ignored);
            h.toast (StudioToast::notice, TRANS ("Livestream output off"),
                     TRANS ("OBS / TikTok no longer receive Mirel. Your headphones are unchanged."), 4000);
            return;
        }
        if (h.refuseMicHardware (name))
            return;
        juce::String error;
        // The livestream output plays the program's sound too, so once it has started the music
        // source is checked just as for the monitor output.
        if (! h.processor.setMixOutDevice (name, error))
        {
            h.toast (StudioToast::failure, TRANS ("Livestream output not started"), error, 6000);
            return;
        }
        h.checkMusicSource();
        h.toast (StudioToast::done, TRANS ("Livestream output on"),
                 TRANS ("In OBS, TikTok, Facebook... choose the microphone: %name%").replace ("%name%", recordingSideName (name)),
                 6000);
    });

    hooks.onDawCable = guarded (c, [] (HookContext& h, const juce::String& name) {
        juce::String error;
        if (h.processor.setDawMusicCable (name, error))
            h.toast (StudioToast::done, TRANS ("DAW mode on"),
                     TRANS ("System audio now plays through %name% into Mirel. It goes back to your speakers when you leave DAW mode or quit Mirel.")
                         .replace ("%name%", name),
                     7000);
        else
            h.toast (StudioToast::failure, TRANS ("DAW mode not started"), error, 7000);
    });

    hooks.onMusicApp = guarded (c, [] (HookContext& h, const juce::String& name) {
        h.endDawMode();
        // The source goes back to automatic before the app is named, so neither a hand-picked
        // device nor a DAW cable stays requested.
        h.processor.selectMusicCaptureDevice (-1);
        h.processor.setMusicApp (name);
    });
    return hooks;
}
